// Cable analysis: one block through the spectrum store with the real DSP
// library for each cable kind (one block arrives per second; compare with
// BM_DspOndrelRealFFT4096 of the same run), and one 800-point graph of a
// 30-day cable session through the data source's readers at each interval.
#include "AnalogData.h"
#include "CL.h"
#include "FFT.h"
#include "ImitationInputs.h"
#include "MainSource.h"
#include "SpAnalog.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The input block is made once and fed unchanged to each iteration, so its making is not timed.
// fft is declared before sp because sp is given its address and must not outlive it.
void BM_CableCalcAnalogSpectr(benchmark::State& state) {
    const int kind = int(state.range(0));
    CFFT fft;
    CSpAnalog sp;
    sp.SetFFT(&fft);
    sp.InitSpSg(q5imit::kCableRateCode, 0, 120, 0.003, 100.0, 15);
    std::vector<std::int16_t> block(q5imit::kBlockSamples);
    if (!fft.IsLoadedFFT() || !q5imit::MakeInputBlock(kind, 0, 0.0, block.data())) {
        state.SkipWithError("DSP library not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(sp.CalcAnalogSpectr(block.data(), 0));
}
BENCHMARK(BM_CableCalcAnalogSpectr)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMicrosecond);

// A 30-day A_D session written as the cable data thread leaves it.
struct CableSession {
    // Declared first, so it is built before the constructor writes any file and destroyed after
    // source.
    q5::test::TempRoots roots;
    CString folder{u"\\SD_CARD\\C30\\"};
    CMainSource source;
    BYTE mode = 4;
    CableSession() {
        constexpr int kSeconds = 30 * 86400;
        CL::MyCreateDirectory(folder);
        std::vector<tagASecD> sec(kSeconds);
        // Records are numbered from 1 and the values repeat in short cycles: s = 100 gives number
        // 101, 20.03 (100 % 97 = 3) and 39.1 (100 % 13 = 9).
        for (int s = 0; s < kSeconds; ++s)
            sec[s] = {std::uint32_t(s + 1), 1000.0f, 20.0f + float(s % 97) * 0.01f, 40.0f - float(s % 13) * 0.1f};
        Write(u"A_SEC.dat", sec.data(), sec.size() * sizeof(tagASecD));
        const int per[4] = {60, 900, 3600, 86400};
        const char16_t* names[4] = {u"A_MIN.dat", u"A_MIN15.dat", u"A_HOUR.dat", u"A_DAY.dat"};
        for (int t = 0; t < 4; ++t) {
            // The periods divide 30 days exactly, giving 43,200, 2,880, 720 and 30 records with no
            // seconds left over.
            std::vector<tagAMntD> m(kSeconds / per[t]);
            for (std::size_t i = 0; i < m.size(); ++i) {
                // The stamp is reset before seconds are added to it. Minute i = 1 takes sec[60] to
                // sec[119] and has number 2.
                CDataA::NullStampData(8, &m[i], std::uint32_t(i + 1), false);
                for (int s = int(i) * per[t]; s < int(i + 1) * per[t]; ++s)
                    CDataA::AddFrameToStampA_D(&sec[s], &m[i]);
            }
            Write(names[t], m.data(), m.size() * sizeof(tagAMntD));
        }
        // source keeps a pointer into this object, so a CableSession must not be copied or moved.
        source.m_pMode = &mode;
        int first = 0, last = 0;
        source.LoadSavedAnalog(folder, 247, first, last);
    }
    ~CableSession() { source.UnloadSavedAnalog(); }
    void Write(const char16_t* name, const void* data, std::size_t bytes) {
        CFile f;
        f.Open(folder + name, CFile::modeCreate | CFile::modeWrite);
        f.Write(data, UINT(bytes));
        f.Close();
    }
};

void BM_CableGraph800(benchmark::State& state) {
    // Static, because the library calls this function several times for each of the nine codes and
    // the 30-day session is built only once.
    static CableSession* session = new CableSession();
    const int code = int(state.range(0));
    std::vector<float> v[6];
    for (auto& a : v)
        a.resize(800);
    int first = 0;
    // The point count and first index are found before timing. The 800 asked for here must match
    // the size of the six arrays.
    const unsigned points = session->source.GetAPoints(code, 1, 0, 800, first);
    for (auto _ : state) {
        session->source.GetA_D_Data(0, first, int(points), code, v[0].data(), v[1].data(), v[2].data(),
                                    v[3].data(), v[4].data(), v[5].data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_CableGraph800)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace
