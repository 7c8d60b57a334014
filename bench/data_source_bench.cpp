// Loading a stored 30-day session and reading its day records plus the
// minute records of one day. Limit: 5 ms. Peer in the same run: the same
// reads done by reading the level files whole into memory.
#include "ArchiveFiles.h"
#include "MainSource.h"
#include "stored_session_30days.h"

#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench_session::kDays;
using bench_session::kSeconds;
using bench_session::Session;
using bench_session::TheSession;
constexpr std::uint32_t kDay = 17; // the day whose minutes are read

std::uint64_t SumRecords(const BYTE* view, std::uint32_t first, std::uint32_t count, std::uint32_t size) {
    std::uint64_t sum = 0;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const BYTE* rec = view + std::size_t(i) * size;
        std::uint32_t w;
        std::memcpy(&w, rec + 4, 4); // seconds accumulated (and neighbours)
        sum += rec[0] + w;
    }
    return sum;
}

void BM_LoadStored30DaysMapped(benchmark::State& state) {
    Session& s = TheSession();
    BYTE mode = 4;
    CMainSource ms;
    ms.m_pMode = &mode;
    for (auto _ : state) {
        int level = 0;
        const UINT seconds = ms.LoadSavedFile(s.ce, 0, 0, level);
        if (seconds != kSeconds || level != 4 || ms.GetRecCount(0, 4) != kDays)
            state.SkipWithError("session not loaded");
        std::uint64_t sum = SumRecords(ms.GetSavedView(0, 4), 0, kDays, 300);
        sum += SumRecords(ms.GetSavedView(0, 1), kDay * 1440, 1440, 108);
        benchmark::DoNotOptimize(sum);
        ms.UnloadSavedFile(0);
    }
    state.counters["limit_ms"] = 5;
}
BENCHMARK(BM_LoadStored30DaysMapped)->Unit(benchmark::kMillisecond);

// Peer: the day and minute files read whole, as a loader without mappings would.
void BM_LoadStored30DaysReadWhole(benchmark::State& state) {
    Session& s = TheSession();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (int level : {1, 4}) {
            std::ifstream in(s.Path(level), std::ios::binary);
            std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
            sum += level == 4 ? SumRecords(b.data(), 0, kDays, 300) : SumRecords(b.data(), kDay * 1440, 1440, 108);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LoadStored30DaysReadWhole)->Unit(benchmark::kMillisecond);

} // namespace
