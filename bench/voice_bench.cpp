// The speech-quality session's intake of one received second: the second
// goes through the search buffer and the DTMF marker search over its 16
// blocks of 512 samples (target under 1 ms a second).
#include "Address.h"
#include "CL.h"
#include "E1Data.h"
#include "P862Session.h"

#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Posts nowhere: the benchmark measures the session alone.
class QuietSink : public CP862Sink {
public:
    void ToWindows(UINT, WPARAM, LPARAM, DWORD) override {}
    void ToAcquisition(UINT, WPARAM, LPARAM) override {}
    bool SpectrumWanted() override { return false; }
};

void BM_P862AddDegradedSecond(benchmark::State& state) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\");
    tagInitSoundStruct snd{};
    snd.cSignal = 6;
    CP862Session session(nullptr, snd, std::make_shared<QuietSink>());
    // A voiced reference; the received seconds are taken from its middle,
    // where no marker lies, so every second is searched.
    std::vector<std::int16_t> ref(48000);
    for (size_t i = 0; i < ref.size(); ++i)
        ref[i] = std::int16_t(6000 * std::sin(0.11 * double(i)) * std::sin(0.0007 * double(i)));
    session.SetReference(ref.data(), int(ref.size()));
    session.StartSession(1);
    std::vector<std::int16_t> second(8000);
    const BYTE* test = session.GetTestSecond(4);
    for (int i = 0; i < 8000; ++i)
        second[size_t(i)] = E1Data::alaw_expandB(test[i]);
    for (auto _ : state) {
        session.AddDegradedSecond(second.data());
        benchmark::ClobberMemory();
    }
    state.counters["searching"] = session.GetBeginning() == INT_MAX ? 1 : 0;
}
BENCHMARK(BM_P862AddDegradedSecond)->Unit(benchmark::kMicrosecond);

} // namespace
