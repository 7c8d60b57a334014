// The instrument stand-in records 24 hours of imitation session time on the
// stepped clock: the real time it takes (limit 60 s) and its memory, which
// must stay flat: resident size after the first ten minutes against the end,
// and the peak.
#include "HostProgram.h"

#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kDay = 86400;

// Resident size now, in MiB.
double ResidentMiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Peak resident size of the process so far, in MiB.
double PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_HostRecordsOneDay(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        q5::test::TempRoots roots;
        roots.CreateCard();
        double atTenMinutes = 0, peakAtTenMinutes = 0;
        q5host::HostOptions options;
        options.seconds = kDay;
        options.quiet = true;
        options.onSecond = [&](int second) {
            if (second == 600) {
                atTenMinutes = ResidentMiB();
                peakAtTenMinutes = PeakMiB();
            }
        };
        state.ResumeTiming();
        q5host::CHostProgram host(options);
        const q5host::HostResult r = host.Run();
        state.PauseTiming();
        if (!r.ok || r.secondsStored != kDay)
            state.SkipWithError("the day was not recorded");
        state.counters["rss_10min_MiB"] = atTenMinutes;
        state.counters["rss_end_MiB"] = ResidentMiB();
        state.counters["peak_10min_MiB"] = peakAtTenMinutes;
        state.counters["peak_end_MiB"] = PeakMiB();
        state.counters["seconds"] = r.secondsStored;
        state.counters["clock_steps"] = double(r.clockSteps);
        state.counters["power_frames"] = r.powerFrames;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HostRecordsOneDay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
