// The fixed-point kernels against double-precision oracles, the probe
// sequence, the result tables and the stop flag.
#include "ondrel_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

// A namespace of its own keeps the directive out of the sources compiled after
// this one in a batch.
namespace kernels_test {

using namespace ondrel;

namespace {

using Cd = std::complex<double>;

// X[k] = sum x[j] e^{+2 pi i jk / n}, the convention of the transforms,
// at the points k of the list (all points when it is empty).
std::vector<Cd> Dft(const std::vector<Cd>& x, std::vector<size_t> ks = {}) {
    const size_t n = x.size();
    if (ks.empty())
        for (size_t k = 0; k < n; ++k)
            ks.push_back(k);
    // The result keeps full length n with zeros at points left out of ks, so callers index it by
    // the original k and must read listed points only.
    std::vector<Cd> out(n);
    for (size_t k : ks) {
        Cd sum = 0;
        // Reducing j * k modulo n keeps the angle below one turn, where the sine and cosine lose
        // no accuracy to a large argument.
        for (size_t j = 0; j < n; ++j)
            sum += x[j] * std::polar(1.0, 2 * M_PI * double((j * k) % n) / double(n));
        out[k] = sum;
    }
    return out;
}

// Uniform words from -amplitude to amplitude, both ends included. The fixed seed repeats the same
// block on each run, so a failure can be reproduced.
std::vector<std::int32_t> RandomWords(size_t n, int amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-amplitude, amplitude);
    std::vector<std::int32_t> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// Clears the flag at scope exit, also when an ASSERT returns early. A flag left set would make the
// transforms of later tests return 0.
struct StopGuard {
    ~StopGuard() { g_stop.store(0); }
};

} // namespace

TEST(OndrelFft, ComplexTransformMatchesDoubleOracle) {
    for (int n : {2, 8, 64, 512, 1024}) {
        // Complex points are interleaved, re then im, hence 2 * n words. The transform works in
        // place, so the oracle's copy is taken before the call.
        auto words = RandomWords(2 * n, 1 << 20, n);
        std::vector<Cd> x(n);
        for (int i = 0; i < n; ++i)
            x[i] = Cd(words[2 * i], words[2 * i + 1]);
        ASSERT_EQ(FixedFFT(words.data(), n, 1), 1);
        const auto ref = Dft(x);
        double peak = 0, err = 0;
        for (int k = 0; k < n; ++k) {
            peak = std::max(peak, std::abs(ref[k]));
            err = std::max(err, std::abs(Cd(words[2 * k], words[2 * k + 1]) - ref[k]));
        }
        EXPECT_LT(err, 5e-5 * peak + 64) << "n=" << n;
    }
}

TEST(OndrelFft, InverseUndoesForwardUpToScale) {
    const int n = 256;
    auto words = RandomWords(2 * n, 1 << 16, 7);
    const auto original = words;
    ASSERT_EQ(FixedFFT(words.data(), n, 1), 1);
    ASSERT_EQ(FixedFFT(words.data(), n, -1), 1);
    // The round trip multiplies by n: a word of 65,536 comes back near 256 * 65,536 = 16,777,216.
    // Dividing by n leaves only the rounding of both passes.
    for (int i = 0; i < 2 * n; ++i)
        EXPECT_NEAR(words[i] / double(n), original[i], 4.0) << i;
}

TEST(OndrelFft, RealTransformMatchesDoubleOracle) {
    for (int real : {16, 256, 2048, 4096}) {
        auto words = RandomWords(real, 1 << 18, real);
        std::vector<Cd> x(real);
        for (int i = 0; i < real; ++i)
            x[i] = words[i];
        ASSERT_EQ(FixedRealFFT(words.data(), real / 2, 1), 1);
        // The oracle costs one full sum per point, so long blocks are sampled: 4,096 samples check
        // 158 inner points instead of 2,047. The comparison loop must step by the same stride,
        // since ref is zero elsewhere.
        const int stride = real > 256 ? 13 : 1;
        std::vector<size_t> ks{0, size_t(real / 2)};
        for (int k = 1; k < real / 2; k += stride)
            ks.push_back(k);
        const auto ref = Dft(x, ks);
        double peak = 0, err = 0;
        for (int k = 1; k < real / 2; k += stride) {
            peak = std::max(peak, std::abs(ref[k]));
            err = std::max(err, std::abs(Cd(words[2 * k], words[2 * k + 1]) - ref[k]));
        }
        // The twiddle recurrence drifts by up to about n * 2^-26 of the peak.
        EXPECT_LT(err, 5e-5 * peak + 64) << "n=" << real;
        // Point 0 packs DC and Nyquist.
        EXPECT_NEAR(words[0], ref[0].real(), 16);
        EXPECT_NEAR(words[1], ref[real / 2].real(), 16);
    }
}

TEST(OndrelFft, RealInverseRestoresTheSignal) {
    const int real = 512;
    auto words = RandomWords(real, 1 << 16, 3);
    const auto original = words;
    ASSERT_EQ(FixedRealFFT(words.data(), real / 2, 1), 1);
    ASSERT_EQ(FixedRealFFT(words.data(), real / 2, -1), 1);
    // The gain is real / 2 = 256, not 512, because the real samples pass through a complex
    // transform of half the length.
    for (int i = 0; i < real; ++i)
        EXPECT_NEAR(words[i] / double(real / 2), original[i], 4.0) << i;
}

TEST(OndrelFft, StopFlagEndsTransformWithZero) {
    StopGuard guard;
    auto words = RandomWords(2 * 64, 1000, 1);
    const auto original = words;
    // The flag stays set over the three calls below, so each kernel has to notice it and answer 0
    // instead of its normal result.
    EXPECT_EQ(E1m_Stop_Set(5), 1);
    EXPECT_EQ(FixedFFT(words.data(), 64, 1), 0);
    EXPECT_EQ(FixedRealFFT(words.data(), 64, 1), 0);
    std::vector<std::int32_t> w(16, 1000);
    EXPECT_EQ(ApplyHannWindow(w.data(), 16), 0);
}

TEST(OndrelWindow, MatchesHannFormula) {
    for (int n : {4, 64, 2048, 65536}) {
        std::vector<std::int32_t> x(n, 1 << 20);
        ASSERT_EQ(ApplyHannWindow(x.data(), n), n);
        for (int i = 0; i < n; i += std::max(1, n / 97)) {
            // The window is scaled to a mean of 1, not a peak of 1: it runs from 0 at i = 0 to 2
            // at i = n / 2, where 2^20 becomes 2^21.
            const double w = 1 - std::cos(2 * M_PI * i / n);
            EXPECT_NEAR(x[i], w * (1 << 20), 40) << "n=" << n << " i=" << i;
        }
    }
}

TEST(OndrelWindow, ShortAndOverlongBlocks) {
    std::vector<std::int32_t> three{5, 6, 7};
    EXPECT_EQ(ApplyHannWindow(three.data(), 3), 3);
    EXPECT_EQ(three, (std::vector<std::int32_t>{5, 6, 7}));

    // Only the first 65,536 words are windowed. The peak factor 2 falls at 32,768, giving 2000,
    // and the words from 65,536 on keep their 1000.
    std::vector<std::int32_t> big(100000, 1000);
    EXPECT_EQ(ApplyHannWindow(big.data(), 100000), 100000);
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[32768], 2000);
    for (int i = 65536; i < 100000; i += 1111)
        EXPECT_EQ(big[i], 1000) << i;
}

TEST(OndrelProbe, SequenceAndListCounts) {
    std::int8_t s[kPrbsLength];
    ProbeSequence(s);
    int plus = 0, minus = 0;
    for (int i = 0; i < kPrbsLength; ++i) {
        (s[i] > 0 ? plus : minus)++;
        if (i % 2) {
            EXPECT_EQ(s[i], s[i - 1]);
        }
    }
    // Each chip fills two samples: 512 positive and 511 negative chips give 1024 + 1022 = 2046
    // samples, one period.
    EXPECT_EQ(plus, 1024);
    EXPECT_EQ(minus, 1022);
    ASSERT_TRUE(BuildPrbsIndexLists());
    EXPECT_EQ(PositiveCount(), 512);
    EXPECT_EQ(NegativeCount(), 512);
    EXPECT_TRUE(std::is_sorted(PositiveList(), PositiveList() + 512));
    EXPECT_TRUE(std::is_sorted(NegativeList(), NegativeList() + 512));
}

TEST(OndrelProbe, SlidingCorrelationMatchesDirectSum) {
    ASSERT_TRUE(BuildPrbsIndexLists());
    std::int8_t s[kPrbsLength];
    ProbeSequence(s);
    // A chip less the one half a period later is -2, 0 or 2, so d / 2 below is exact. Half a
    // period on, the two change places and d changes sign, hence the negated second half of the
    // output.
    std::vector<int> d(kPrbsLength);
    for (int i = 0; i < kPrbsLength; ++i)
        d[i] = s[i] - s[(i + kPrbsHalf) % kPrbsLength];
    const auto buf = RandomWords(kPrbsLength, 2000, 11);
    std::vector<std::int32_t> out(kPrbsLength);
    SlidingCorrelate(buf.data(), out.data());
    for (int k = 0; k < kPrbsHalf; k += 37) {
        long long ref = 0;
        for (int i = 0; i < kPrbsLength; ++i)
            ref += (long long)(d[i] / 2) * buf[(i + k) % kPrbsLength];
        EXPECT_EQ(out[k], ref) << k;
        EXPECT_EQ(out[kPrbsHalf + k], -ref) << k;
    }
}

TEST(OndrelHelpers, RotateAndSmallRoutines) {
    std::vector<std::int32_t> a{0, 1, 2, 3, 4};
    RotateArray(a.data(), 5, 2);
    EXPECT_EQ(a, (std::vector<std::int32_t>{3, 4, 0, 1, 2}));
    // Positive shifts move values towards the end. -7 on five elements is a shift of -2, which
    // undoes the rotation above.
    RotateArray(a.data(), 5, -7);
    EXPECT_EQ(a, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));

    EXPECT_DOUBLE_EQ(PowerToDb(0), -140.0);
    EXPECT_DOUBLE_EQ(PowerToDb(1), 0.0);
    EXPECT_NEAR(Log2Floor(0.5), -1.0, 1e-9);
    EXPECT_DOUBLE_EQ(RatioFactor(3, 8), 1.6);
    EXPECT_DOUBLE_EQ(RatioFactor(8, 3), 1.0);
    EXPECT_DOUBLE_EQ(RatioFactor(0, 0), 1.0);
    double previous = 0;
    // The order of these three calls matters: state is carried between them, so the last two give
    // different weights for equal arguments. 2 / 2.6 corresponds to a time step of 3 - 1 = 2.
    EXPECT_DOUBLE_EQ(AverageWeight(previous, 1.0, 0.0, 0.6), 1.0);
    EXPECT_DOUBLE_EQ(AverageWeight(previous, 3.0, 1.0, 0.6), 2.0 / 2.6);
    EXPECT_DOUBLE_EQ(AverageWeight(previous, 3.0, 1.0, 0.6), 1.0); // same time: a new series
    // Intervals that merely touch, here at 2, count as overlapping.
    EXPECT_TRUE(IntervalsOverlap(0, 2, 2, 5));
    EXPECT_FALSE(IntervalsOverlap(2, 0, 2.5, 5));
    const float xs[3] = {0, 1, 2}, ys[3] = {10, 20, 40};
    // Outside the table the end values hold; inside, 1.5 lies midway between 20 and 40 and gives
    // 30.
    EXPECT_FLOAT_EQ(InterpFloat(-1, 3, xs, ys), 10);
    EXPECT_FLOAT_EQ(InterpFloat(1.5f, 3, xs, ys), 30);
    EXPECT_FLOAT_EQ(InterpFloat(9, 3, xs, ys), 40);
    // A plain cast of 1e300 or NAN to int is undefined in C++, so the routine has to define both:
    // the limit and 0.
    EXPECT_EQ(TruncInt(1e300), 2147483647);
    EXPECT_EQ(TruncInt(NAN), 0);
    EXPECT_EQ(TruncInt(-2.7), -2);
}

TEST(OndrelFrame, ResultTablesAndStopFlag) {
    StopGuard guard;
    Val* v1 = nullptr;
    Nam* n1 = nullptr;
    EXPECT_EQ(E1m_Res_Get(&v1, &n1), 34);
    Val* v2 = nullptr;
    Nam* n2 = nullptr;
    EXPECT_EQ(E1m_Res_Get(&v2, &n2), 34);
    // Both calls must hand out the same tables, not fresh copies; v1 is still read after
    // WireResults below.
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(n1, n2);
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(n1[i].index, i);
    EXPECT_EQ(std::u16string(n1[13].key), u"PHJitter_tct");
    EXPECT_EQ(std::u16string(n1[33].caption), u"ФормаИмпульса,В(нс)");

    WireResults();
    // The two frequency curves share one x axis, while a single value has a y but no x.
    EXPECT_EQ(v1[kAFC_dB_kHz].x, v1[kIFC_dB_kHz].x);
    EXPECT_EQ(v1[kFreq_kHz].x, nullptr);
    EXPECT_NE(v1[kFreq_kHz].y, nullptr);

    // An argument of 0 does not clear the flag: after -3 has set it, 0 still returns 1. That is
    // why StopGuard stores to g_stop directly. The flag must be clear on entry here.
    EXPECT_EQ(E1m_Stop_Set(0), 0);
    EXPECT_EQ(E1m_Stop_Set(0), 0);
    EXPECT_EQ(E1m_Stop_Set(-3), 1);
    EXPECT_EQ(E1m_Stop_Set(0), 1); // set to 1, not to the argument
}

namespace {
// The transform as a plain loop: position by position, the twiddle advanced
// after each position, every product with 64 bits and an arithmetic shift.
void ReferenceFFT(std::vector<std::int32_t>& data, int n, int d) {
    // j counts in bit-reversed order, for n = 8: 0, 4, 2, 6, 1, 5, 3, 7. Swapping only when j > i
    // exchanges each pair once; a second swap would undo it.
    for (int i = 0, j = 0; i < n; ++i) {
        if (j > i) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
        int m = n >> 1;
        // The test m >= 1 ends the carry after the last index, when all bits of j were set;
        // without it, j >= 0 would hold forever.
        while (m >= 1 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    int k = 0;
    for (int half = 1; half < n; half <<= 1, ++k) {
        // wp is the stage's rotation less one, in units of 2^-26, so w + w * wp turns w by one
        // step. d flips the sine and with it the direction.
        const Cplx32 wp{kTwiddleCos[k], d * kTwiddleSin[k]};
        Cplx32 w{1 << 26, 0};
        for (int pos = 0; pos < half; ++pos) {
            // With n = 8, half = 2 and pos = 1, lo takes 1 and 5, paired with 3 and 7. They share
            // one w, because its rounding depends on how often it has been advanced.
            for (int lo = pos; lo < n; lo += 2 * half) {
                std::int32_t* a = &data[2 * lo];
                std::int32_t* b = &data[2 * (lo + half)];
                const Cplx32 t = CMulShift(w, Cplx32{b[0], b[1]}, 26);
                // b is written before a, since both results need the old a.
                b[0] = SubW(a[0], t.re);
                b[1] = SubW(a[1], t.im);
                a[0] = AddW(a[0], t.re);
                a[1] = AddW(a[1], t.im);
            }
            const Cplx32 dw = CMulShift(w, wp, 26);
            w = {AddW(w.re, dw.re), AddW(w.im, dw.im)};
        }
    }
}
} // namespace

TEST(OndrelFft, BitExactAgainstPlainLoop) {
    for (int n : {2, 4, 8, 4096, 16384})
        for (int d : {1, -1}) {
            // Sums can leave the 32-bit range here: 16,384 words near 2^24 could add up to 2^38.
            // The two versions must agree bit for bit even then.
            auto fast = RandomWords(2 * n, 1 << 24, n + d);
            auto plain = fast;
            ASSERT_EQ(FixedFFT(fast.data(), n, d), 1);
            ReferenceFFT(plain, n, d);
            EXPECT_EQ(fast, plain) << "n=" << n << " d=" << d;
        }
}

TEST(OndrelFft, RealTransformBitExactAgainstPlainLoop) {
    for (int n : {4, 2048, 16384})
        for (int d : {1, -1}) {
            auto fast = RandomWords(2 * n, 1 << 24, 3 * n + d);
            auto plain = fast;
            ASSERT_EQ(FixedRealFFT(fast.data(), n, d), 1);
            // Forward, the half-length transform comes first and the spectra are separated after
            // it; inverse, the separation is undone first and the transform follows at the end.
            if (d == 1) ReferenceFFT(plain, n, 1);
            // k becomes log2(n), 11 for n = 2048, which selects the table entry one stage beyond
            // the last one ReferenceFFT uses at this n.
            int k = 0;
            while ((1 << k) < n)
                ++k;
            const Cplx32 wp{kTwiddleCos[k], d * kTwiddleSin[k]};
            // w starts one step on, at 1 + wp, because point 0 is handled separately after the
            // loop.
            Cplx32 w{AddW(1 << 26, wp.re), wp.im};
            // Point i is combined with its mirror n - i. The middle point n / 2 is its own mirror
            // and stays as it is; for n = 4 only the pair 1 and 3 is processed.
            for (int i = 1; i < n / 2; ++i) {
                std::int32_t* p = &plain[2 * i];
                std::int32_t* q = &plain[2 * (n - i)];
                const std::int32_t h1r = AddW(p[0], q[0]) >> 1, h1i = SubW(p[1], q[1]) >> 1;
                // The sign is applied after the shift, and this order affects the last bit: -3 >>
                // 1 is -2, but -(3 >> 1) is -1.
                const std::int32_t h2r = (AddW(p[1], q[1]) >> 1) * d, h2i = (SubW(q[0], p[0]) >> 1) * d;
                const Cplx32 t = CMulShift(w, Cplx32{h2r, h2i}, 26);
                p[0] = AddW(h1r, t.re);
                p[1] = AddW(h1i, t.im);
                // The mirror point receives the conjugate of h1 - t, hence the reversed
                // subtraction in its imaginary part.
                q[0] = SubW(h1r, t.re);
                q[1] = SubW(t.im, h1i);
                const Cplx32 dw = CMulShift(w, wp, 26);
                w = {AddW(w.re, dw.re), AddW(w.im, dw.im)};
            }
            // Both words are saved first, since each result needs both. Forward, 5 and 3 become DC
            // 8 and Nyquist 2; inverse, (8 + 2) >> 1 and (8 - 2) >> 1 give 5 and 3 back.
            const std::int32_t re = plain[0], im = plain[1];
            if (d == 1) {
                plain[0] = AddW(re, im);
                plain[1] = SubW(re, im);
            } else {
                plain[0] = AddW(re, im) >> 1;
                plain[1] = SubW(re, im) >> 1;
                ReferenceFFT(plain, n, -1);
            }
            EXPECT_EQ(fast, plain) << "n=" << n << " d=" << d;
        }
}

} // namespace kernels_test
