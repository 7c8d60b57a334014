// DSP and spectrum libraries: the integer transforms against FFTW's double
// transforms of the same size (aim: at most 3 times FFTW), the phase-jitter
// measurement of one 32,768-word buffer (limit 10 ms) and the evaluation of
// one voice-channel block (limit 1 ms).
#include "Ondrel.h"
#include "SpectrC.h"
#include "ondrel_internal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#ifdef Q5_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

// The generator has a fixed seed, so each run transforms the same data. Values lie from -amplitude
// to amplitude, both ends included.
std::vector<std::int32_t> RandomWords(int n, int amplitude) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> dist(-amplitude, amplitude);
    std::vector<std::int32_t> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// ---- Transforms ----------------------------------------------------------

void BM_DspOndrelComplexFFT4096(benchmark::State& state) {
    // Transformed in place again and again: the values wrap round, which
    // does not change the integer work.
    auto data = RandomWords(2 * 4096, 4096);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ondrel::FixedFFT(data.data(), 4096, 1));
        // The result stays in the buffer, so this makes the compiler treat those writes as seen
        // and keep them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DspOndrelComplexFFT4096);

void BM_DspOndrelRealFFT4096(benchmark::State& state) {
    auto data = RandomWords(4096, 4096);
    for (auto _ : state) {
        // The length passed is 2048 for 4096 real samples, half the number of words, while the
        // complex transform above gets 4096 for its 8192 words.
        benchmark::DoNotOptimize(ondrel::FixedRealFFT(data.data(), 2048, 1));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DspOndrelRealFFT4096);

// Window, transform and bin powers of 4096 samples.
void BM_DspSpectrCalc4096(benchmark::State& state) {
    CSpectrC s;
    // Setup runs once, outside the timed loop, so only the work per block is measured.
    s.InitCalcSpectr(4096, 0, 0);
    std::vector<short> block(4096);
    std::mt19937 rng(2);
    // The remainder 0..19999 fits a short before the shift, which gives -10000..9999. Seed and
    // formula match BM_DspFftwRealWindowPower4096, so both process the same block.
    for (auto& x : block)
        x = short(rng() % 20000) - 10000;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.CalcSpectr(block.data()));
}
BENCHMARK(BM_DspSpectrCalc4096);

#ifdef Q5_HAVE_FFTW
void BM_DspFftwComplex4096(benchmark::State& state) {
    fftw_complex* in = fftw_alloc_complex(4096);
    fftw_complex* out = fftw_alloc_complex(4096);
    // FFTW_MEASURE tries out transforms on the arrays and overwrites them, so the plan has to be
    // made before the input is filled.
    fftw_plan plan = fftw_plan_dft_1d(4096, in, out, FFTW_FORWARD, FFTW_MEASURE);
    std::mt19937 rng(1);
    for (int i = 0; i < 4096; ++i) {
        in[i][0] = double(rng() % 8192) - 4096;
        in[i][1] = double(rng() % 8192) - 4096;
    }
    // The transform is out of place and leaves its input as it was, so each pass works on the same
    // numbers, unlike the in-place integer transforms.
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(BM_DspFftwComplex4096);

void BM_DspFftwReal4096(benchmark::State& state) {
    double* in = fftw_alloc_real(4096);
    // A real transform of n samples yields n / 2 + 1 bins, here 4096 / 2 + 1 = 2049.
    fftw_complex* out = fftw_alloc_complex(2049);
    fftw_plan plan = fftw_plan_dft_r2c_1d(4096, in, out, FFTW_MEASURE);
    std::mt19937 rng(1);
    for (int i = 0; i < 4096; ++i)
        in[i] = double(rng() % 8192) - 4096;
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(BM_DspFftwReal4096);

// The peer of the spectrum engine's step: window, FFTW's real transform and
// bin powers, in doubles.
void BM_DspFftwRealWindowPower4096(benchmark::State& state) {
    double* in = fftw_alloc_real(4096);
    fftw_complex* out = fftw_alloc_complex(2049);
    fftw_plan plan = fftw_plan_dft_r2c_1d(4096, in, out, FFTW_MEASURE);
    std::vector<short> block(4096);
    std::vector<double> window(4096), power(2048);
    std::mt19937 rng(2);
    for (int i = 0; i < 4096; ++i) {
        block[i] = short(rng() % 20000) - 10000;
        // The window runs from nearly 0 up to 2 at i = 2047 and back to 0 at i = 4095; its mean is
        // 1.
        window[i] = 1 - std::cos(2 * M_PI * (i + 1) / 4096);
    }
    for (auto _ : state) {
        for (int i = 0; i < 4096; ++i)
            in[i] = block[i] * window[i];
        fftw_execute(plan);
        // Bins 0..2047 are evaluated; the last one, out[2048] at half the sample rate, is left
        // out, so power needs only 2048 places.
        for (int k = 0; k < 2048; ++k)
            power[k] = (out[k][0] * out[k][0] + out[k][1] * out[k][1]) * 1e-12;
        benchmark::DoNotOptimize(power.data());
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(BM_DspFftwRealWindowPower4096);
#endif

// ---- Phase jitter --------------------------------------------------------

void BM_DspPhaseJitter32768(benchmark::State& state) {
    const int words = 32768;
    std::vector<unsigned short> block(words);
    long long previous = 0;
    // Each word packs two steps of a two-tone curve, the earlier in the low byte. For w = 0 the
    // curve rounds to 3 at k = 1 and 5 at k = 2, so the steps are 3 and 2 and the word is 0x0203.
    for (int w = 0; w < words; ++w) {
        unsigned word = 0;
        for (int f = 0; f < 2; ++f) {
            const int k = 2 * w + f + 1;
            const long long counts = std::llround(32.0 * std::sin(2 * M_PI * 3.0 * k / 1024.0) +
                                                  8.0 * std::sin(2 * M_PI * 40.0 * k / 1024.0));
            // A negative step is kept as its low 8 bits, so -1 becomes 0xFF. The two tones change
            // by less than 2.6 per step, so the rounded difference fits a signed byte easily.
            word |= unsigned(int(counts - previous) & 0xFF) << (8 * f);
            // Keeping the rounded count, not the exact value, stops rounding errors from adding
            // up: the steps sum back to the curve's rounded counts.
            previous = counts;
        }
        block[w] = static_cast<unsigned short>(word);
    }
    E1m_PHJ_Set(1024.0, 2048.0 * 64, 0.0, 0.0, words, 8);
    for (auto _ : state)
        benchmark::DoNotOptimize(E1m_PHJ(block.data(), 1e-6, 0.0, 1));
    state.SetLabel("limit 10 ms");
}
BENCHMARK(BM_DspPhaseJitter32768)->Unit(benchmark::kMillisecond);

// ---- Voice-channel block -------------------------------------------------

void VoiceBlock(benchmark::State& state, std::vector<short> block) {
    // Shared by the three signals below, with the same setup for each, so their figures differ
    // only by the block's content. The timed part is the spectrum plus its evaluation, and
    // CalcSpectr has to come first so that GetResult works on this block.
    CSpectrC s;
    s.InitCalcSpectr(4096, 1020, 0);
    tegE1VFCResult r;
    for (auto _ : state) {
        s.CalcSpectr(block.data());
        benchmark::DoNotOptimize(s.GetResult(1, r));
    }
    state.SetLabel("limit 1 ms");
}

void BM_DspVoiceBlockSine(benchmark::State& state) {
    std::vector<short> block(4096);
    std::mt19937 rng(3);
    // A tone of amplitude 7000 with noise of -20..19 added. At 8000 samples per second, 4096
    // samples hold 522.24 periods, so the tone falls between two bins.
    for (int i = 0; i < 4096; ++i)
        block[i] = short(std::lround(7000 * std::sin(2 * M_PI * 1020 * i / 8000.0)) + int(rng() % 40) - 20);
    VoiceBlock(state, block);
}
BENCHMARK(BM_DspVoiceBlockSine)->Unit(benchmark::kMicrosecond);

void BM_DspVoiceBlockMultiTone(benchmark::State& state) {
    std::vector<short> block(4096);
    for (int i = 0; i < 4096; ++i) {
        double v = 0;
        // Tones at 100, 200 up to 3800 Hz, below half the sample rate of 8000. The k * k phases
        // keep the peaks from lining up, and even the worst sum, 38 * 800 = 30400, fits a short.
        for (int k = 1; k <= 38; ++k)
            v += 800 * std::sin(2 * M_PI * 100 * k * i / 8000.0 + k * k);
        block[i] = short(std::lround(v));
    }
    VoiceBlock(state, block);
}
BENCHMARK(BM_DspVoiceBlockMultiTone)->Unit(benchmark::kMicrosecond);

void BM_DspVoiceBlockNoise(benchmark::State& state) {
    std::vector<short> block(4096);
    std::mt19937 rng(4);
    for (auto& x : block)
        x = short(rng() % 8000) - 4000;
    VoiceBlock(state, block);
}
BENCHMARK(BM_DspVoiceBlockNoise)->Unit(benchmark::kMicrosecond);

} // namespace
