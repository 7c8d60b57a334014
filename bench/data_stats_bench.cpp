// One day of seconds (86,400 frames on both ports) through availability and
// every statistics level, in memory. Limit: 25 ms on one core.
#include "ArchiveFilesSession.h"
#include "E1Avail.h"
#include "E1FandS.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kDaySeconds = 86400;

// A day with some errors, defects and unavailable periods on both ports.
std::vector<tagErrorsFrame> MakeDay()
{
    std::vector<tagErrorsFrame> frames(2 * kDaySeconds);
    for (int s = 0; s < kDaySeconds; ++s) {
        for (int port = 0; port < 2; ++port) {
            tagErrorsFrame& f = frames[2 * s + port];
            f = {};
            f.uTimeSec = s + 1;
            f.uBits = 2048000;
            f.usLevel = static_cast<std::uint16_t>(100 + s % 7);
            f.iFreqDev = (s % 11) - 5;
            if (s % 97 == 0) f.uBitErrors = 3000;
            if (s % 131 == 0) f.usCRC4 = 320;
            if (s % 53 == 0) f.usEBit = 12;
            if (s % 3600 < 15) f.usDefects1 = port == 0 ? 0x001 : 0x040;
        }
    }
    return frames;
}

// The whole path the data thread runs: availability with write-back, the
// running minute, the provisional records of every level, the session file
// and the packed second records, into files held in memory.
// The day's files as the path leaves them: every second in the seconds file
// and counted by the session record of both ports.
bool DayWritten(const CE1MemoryArchive& archive)
{
    for (int port = 0; port < 2; ++port) {
        if (archive.GetFile(port, E1_LEVEL_SEC).size() != std::size_t(kDaySeconds) * sizeof(tagSecRecord))
            return false;
        const std::vector<std::uint8_t>& full = archive.GetFile(port, E1_LEVEL_FULL);
        tagErrorsStampMax session;
        if (full.size() < sizeof(session))
            return false;
        std::memcpy(&session, full.data(), sizeof(session));
        if (session.uCnt[E1C_SECONDS] != std::uint32_t(kDaySeconds))
            return false;
    }
    return true;
}

void BM_DayThroughAllLevels(benchmark::State& state)
{
    const std::vector<tagErrorsFrame> frames = MakeDay();
    {
        CE1MemoryArchive archive;
        CE1SessionStats stats(true, true, true, &archive);
        for (int s = 0; s < kDaySeconds; ++s)
            stats.HandleFrameData(&frames[2 * s]);
        stats.End();
        if (!DayWritten(archive)) {
            state.SkipWithError("the day's files do not hold the day");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        CE1MemoryArchive archive;
        archive.Reserve(kDaySeconds);
        state.ResumeTiming();
        CE1SessionStats stats(true, true, true, &archive);
        for (int s = 0; s < kDaySeconds; ++s)
            stats.HandleFrameData(&frames[2 * s]);
        stats.End();
        benchmark::DoNotOptimize(archive.GetFile(1, 4).data());
        state.PauseTiming();  // freeing the files is not part of the work
        archive = CE1MemoryArchive();
        state.ResumeTiming();
    }
    state.SetLabel("limit 25 ms");
}
BENCHMARK(BM_DayThroughAllLevels)->Unit(benchmark::kMillisecond);

// The accumulation alone: availability, each final second into its minute
// and each minute into the 15-minute, hour, day and session records.
void BM_DayAccumulationOnly(benchmark::State& state)
{
    const std::vector<tagErrorsFrame> frames = MakeDay();
    {
        // The final seconds reach the session record: all but the last few.
        CE1SessionStats stats(true, true, true, nullptr);
        for (int s = 0; s < kDaySeconds; ++s)
            stats.HandleFrameData(&frames[2 * s]);
        const std::uint32_t counted = stats.GetSessionRecord(1).uCnt[E1C_SECONDS];
        if (counted + 120 < std::uint32_t(kDaySeconds) || counted > std::uint32_t(kDaySeconds)) {
            state.SkipWithError("the seconds do not reach the session record");
            return;
        }
    }
    for (auto _ : state) {
        CE1SessionStats stats(true, true, true, nullptr);
        for (int s = 0; s < kDaySeconds; ++s)
            stats.HandleFrameData(&frames[2 * s]);
        benchmark::DoNotOptimize(stats.GetSessionRecord(1));
    }
    state.SetLabel("limit 50 ms");
}
BENCHMARK(BM_DayAccumulationOnly)->Unit(benchmark::kMillisecond);

} // namespace
