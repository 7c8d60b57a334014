// The stored-session readers of the archive browser and the analysis windows:
// - one graph of 800 points through the statistics readers at each level of
//   a stored 30-day E1 session (limit 1 ms);
// - the archive list's summary, description and check of the same kind of
//   session (limit 5 ms; peer: BM_LoadStored30DaysMapped of
//   data_source_bench.cpp in the same run);
// - the totals of an unchanged archive of 1,000 sessions from the folder
//   caches against the uncached walk of the same tree (at least 50 times faster).
#include "ArchiveFiles.h"
#include "DataD.h"
#include "E1Data.h"
#include "E1FandS.h"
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

using bench_session::kSeconds;
using bench_session::Session;
using bench_session::TheSession;
using bench_session::WriteBytes;
constexpr int kPoints = 800;

// One graph of up to 800 points at the level: chronology, a count graph and
// the level graph, as the error-analysis window fetches them.
void BM_StoredGraph800Points(benchmark::State& state) {
    Session& s = TheSession();
    const int level = int(state.range(0));
    BYTE mode = 4;
    CMainSource ms;
    ms.m_pMode = &mode;
    int loaded = 0;
    ms.LoadSavedFile(s.ce, 0, 0, loaded);
    ms.LoadCanalData(0, s.ce + u"ACanalSetup.ini", 4);
    const int records = level == 0 ? int(kSeconds) : int(ms.GetRecCount(0, level));
    const int count = std::min(kPoints, records);
    const int first = records - count;
    std::vector<USHORT> a1(count), a2(count);
    std::vector<double> base(count);
    std::vector<unsigned> bars(count);
    std::vector<int> lo(count), hi(count);
    tagE1GistoStruct los{};
    los.usGroup = 1;
    los.usGraph = 1;
    los.iEffVal = 1;
    ms.CreateMntForSec(kPoints);
    for (auto _ : state) {
        double value = 0;
        int c1 = 0, c2 = 0;
        ms.GetChronoData(0, level, first, count, a1.data(), a2.data());
        if (level == 0)
            ms.PrepareSecDataInMnt(0, first, count);
        ms.GetLogData(0, level, 1, first + count - 1, first, count, los, 0, 100, &value, bars.data(), base.data());
        ms.GetUINTData(0, 0, level, 1, first + count - 1, first, count, 0.5, &c1, &c2, lo.data(), hi.data());
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(a1.data());
        benchmark::DoNotOptimize(lo.data());
    }
    ms.UnloadSavedFile(0);
    ms.UnloadCD(4);
    state.counters["points"] = count;
    state.counters["limit_ms"] = 1;
}
BENCHMARK(BM_StoredGraph800Points)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_StoredSummaryAndCheck30Days(benchmark::State& state) {
    Session& s = TheSession();
    for (auto _ : state) {
        int ports = 0;
        TCHAR text[92];
        const int main = E1Data::GetMainData(s.ce, &ports);
        const int comment = E1Data::GetCommentTXT(s.ce, text);
        const int check = CE1FandS::E1SavedFileAnalyze(s.ce, 0, 1, false);
        if (main != 0 || comment != 0 || check != 0)
            state.SkipWithError("session not consistent");
    }
    state.counters["limit_ms"] = 5;
}
BENCHMARK(BM_StoredSummaryAndCheck30Days)->Unit(benchmark::kMillisecond);

// The three parts on their own.
void BM_StoredSummaryParts(benchmark::State& state) {
    Session& s = TheSession();
    for (auto _ : state) {
        TCHAR text[92];
        int ports = 0;
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(E1Data::GetMainData(s.ce, &ports)); break;
        case 1: benchmark::DoNotOptimize(E1Data::GetCommentTXT(s.ce, text)); break;
        default: benchmark::DoNotOptimize(CE1FandS::E1SavedFileAnalyze(s.ce, 0, 1, false)); break;
        }
    }
}
BENCHMARK(BM_StoredSummaryParts)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// 10 months x 10 days x 10 sessions of four small files each.
struct ArchiveTree {
    q5::test::TempRoots roots;
    CString ce{u"\\SD_CARD\\Korvane\\E1\\DATA\\"};
    ArchiveTree() {
        const std::string root = roots.CreateCard() + "/Korvane/E1/DATA";
        for (int m = 0; m < 10; ++m)
            for (int d = 0; d < 10; ++d)
                for (int s = 0; s < 10; ++s) {
                    const std::string dir = root + "/2026_" + std::to_string(m + 1) + "/d" + std::to_string(d) +
                                            "/" + std::to_string(10 + s) + "_00_00";
                    std::filesystem::create_directories(dir);
                    std::vector<std::uint8_t> tcd(88, 0);
                    tcd[4] = std::uint8_t(s % 4);
                    WriteBytes(dir + "/TwoCanalSetup.ini", tcd);
                    for (const char* name : {"/A_SEC.dat", "/A_MIN.dat", "/A_FULL.dat"})
                        WriteBytes(dir + name, std::vector<std::uint8_t>(100 + s, 1));
                }
        tagFolderParam t{};
        t.uMaxKind = 12;
        CDataD::GetFoldersParam(ce, &t, false, 0, nullptr);  // the caches are there before the first read
    }
};

ArchiveTree& TheTree() {
    static ArchiveTree* t = new ArchiveTree();
    return *t;
}

void BM_ArchiveTotalsFromCaches(benchmark::State& state) {
    ArchiveTree& t = TheTree();
    for (auto _ : state) {
        int sessions = 0;
        benchmark::DoNotOptimize(CDataD::GetFilesLengthNew(t.ce, &sessions, 0xFFFFFFFF));
        if (sessions != 1000)
            state.SkipWithError("wrong session count");
    }
}
BENCHMARK(BM_ArchiveTotalsFromCaches)->Unit(benchmark::kMicrosecond);

// Peer: the uncached walk of the same tree.
void BM_ArchiveTotalsWalk(benchmark::State& state) {
    ArchiveTree& t = TheTree();
    for (auto _ : state) {
        int sessions = 0;
        benchmark::DoNotOptimize(CDataD::GetFilesLengthOld(t.ce, &sessions, 0, nullptr, 0xFFFFFFFF));
        if (sessions != 1000)
            state.SkipWithError("wrong session count");
    }
}
BENCHMARK(BM_ArchiveTotalsWalk)->Unit(benchmark::kMicrosecond);

} // namespace
