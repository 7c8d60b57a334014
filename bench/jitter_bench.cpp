// The jitter thread's work on one buffer: CJHandlingThread::MeasureBuffer
// on the imitation's sinusoidal jitter (1 UI at 1 kHz), the DSP library's
// measurement, the record's oscillogram quantisation and spectrum copy
// included (target under 15 ms). Read beside BM_DspPhaseJitter32768.
#include "ImitationInputs.h"
#include "JHandlingThread.h"
#include "JitterCollector.h"
#include "JitterResult.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_JitterMeasureBuffer(benchmark::State& state) {
    std::vector<BYTE> records(2 * sizeof(tagJitterResult));
    CJitterCollector collector(reinterpret_cast<tagJitterResult*>(records.data()), int(state.range(0)),
                               std::uint16_t(q5imit::kJitterRateCode));
    auto thread = std::make_unique<CJHandlingThread>();
    thread->m_bAutoDelete = FALSE;
    thread->SetCollector(&collector, collector.GetAdcClock());
    if (!thread->LoadPHJLib()) {
        state.SkipWithError("the DSP library could not be bound");
        return;
    }
    thread->RequestFrequency(int(state.range(0)));
    q5imit::MakeJitterSamples(q5imit::kJitterPeakToPeakUi, q5imit::kJitterHz, q5imit::kJitterRateCode,
                              collector.Shared()->buffer.get());
    for (auto _ : state) {
        thread->MeasureBuffer(0, 0.0, 0.0, 0);
        benchmark::DoNotOptimize(thread->Record(0)->dJitter);
    }
    state.SetLabel(state.range(0) ? "selective 1 kHz, limit 15 ms" : "wideband, limit 15 ms");
}
BENCHMARK(BM_JitterMeasureBuffer)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
