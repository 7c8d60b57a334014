// Set-up, window, integer transform, bin powers and band spectrum.
#include "SpectrC.h"

#include <platform/msgbox.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <complex>
#include <random>
#include <type_traits>
#include <vector>

static_assert(!std::is_copy_constructible_v<CSpectrC>);
static_assert(!std::is_copy_assignable_v<CSpectrC>);

namespace {

// Samples a sine at 8000 Hz, starting at phase 0. The amplitude is in sample units and must not
// exceed 32767, since the cast does not clamp.
std::vector<short> Tone(int n, double hz, double amplitude) {
    std::vector<short> b(n);
    for (int i = 0; i < n; ++i)
        b[i] = short(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 8000.0)));
    return b;
}

} // namespace

TEST(SpectrSetup, BinIndexes) {
    // A bin is 8000 / n Hz wide. The edges do not share one rounding: with 4096 points 300 Hz
    // falls at 153.6 and gets index 153, while 3400 Hz at 1740.8 gets 1741. 4000 Hz would be 2048,
    // one past the last bin, and is held at 2047.
    const struct {
        short n;
        double width;
        short b16, b300, b3400, b4000, b350, b550;
    } cases[] = {
        {4096, 1.953125, 8, 153, 1741, 2047, 178, 281},
        {2048, 3.90625, 4, 76, 870, 1023, 89, 140},
    };
    for (const auto& c : cases) {
        CSpectrC s;
        s.InitCalcSpectr(c.n, 1020, 0);
        EXPECT_EQ(s.GetPointCount(), c.n);
        EXPECT_EQ(s.GetBinCount(), c.n / 2);
        EXPECT_DOUBLE_EQ(s.GetBinWidth(), c.width);
        EXPECT_EQ(s.GetBin16(), c.b16);
        EXPECT_EQ(s.GetBin300(), c.b300);
        EXPECT_EQ(s.GetBin3400(), c.b3400);
        EXPECT_EQ(s.GetBin4000(), c.b4000);
        EXPECT_EQ(s.GetBin350(), c.b350);
        EXPECT_EQ(s.GetBin550(), c.b550);
    }
}

TEST(SpectrSetup, CountsThatCannotBeTransformed) {
    CSpectrC s;
    std::vector<short> block(4096, 100);
    EXPECT_EQ(s.CalcSpectr(block.data()), nullptr); // not set up
    s.InitCalcSpectr(1000, 0, 0);                   // no power of two
    EXPECT_EQ(s.GetPointCount(), 0);
    EXPECT_EQ(s.CalcSpectr(block.data()), nullptr);
    s.InitCalcSpectr(512, 0, 0);
    double* first = s.CalcSpectr(block.data());
    ASSERT_NE(first, nullptr);
    // A copy is needed because later calls fill the same array: compared through first, the values
    // would be checked against themselves.
    const std::vector<double> before(first, first + 256);
    for (short refused : {1000, 2, 3}) { // refused set-up: the previous one keeps working
        s.InitCalcSpectr(refused, 300, -7);
        EXPECT_EQ(s.GetPointCount(), 512) << refused;
        EXPECT_DOUBLE_EQ(s.GetBinWidth(), 8000.0 / 512) << refused;
        double* again = s.CalcSpectr(block.data());
        ASSERT_EQ(again, first) << refused;
        EXPECT_EQ(std::vector<double>(again, again + 256), before) << refused;
    }
    EXPECT_EQ(s.CalcSpectr(nullptr), nullptr);
    s.InitCalcSpectr(512, 100, -5); // same count: arrays kept
    EXPECT_EQ(s.CalcSpectr(block.data()), first);
    s.InitCalcSpectr(0, 0, 0); // refresh only
    EXPECT_EQ(s.GetPointCount(), 512);
    s.UninitCalcSpectr();
    EXPECT_EQ(s.GetPointCount(), 0);
    EXPECT_EQ(s.CalcSpectr(block.data()), nullptr);
}

TEST(SpectrSetupDeathTest, MoreThan4096PointsEndsTheProcess) {
    // The recorder is set up before EXPECT_EXIT runs the block in a child process, so a message
    // box there does not wait for a click. 4097 is no power of two either, but beyond the limit
    // the process ends instead of refusing quietly as for 1000.
    q5::test::MessageBoxRecorder boxes;
    EXPECT_EXIT(
        {
            CSpectrC s;
            s.InitCalcSpectr(4097, 0, 0);
        },
        testing::ExitedWithCode(255), "");
}

TEST(SpectrEngine, PowersMatchDoubleOracle) {
    const int n = 512;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dist(-12000, 12000);
    std::vector<short> block(n);
    for (auto& x : block)
        x = short(dist(rng));
    CSpectrC s;
    s.InitCalcSpectr(n, 0, 0);
    const double* p = s.CalcSpectr(block.data());
    ASSERT_NE(p, nullptr);
    const double scale = std::pow(1.0 / n / 20924, 2) * 2.222499911685788;
    // The i + 1 in the window puts its peak of 2 at sample n / 2 - 1 and its zero at the last
    // sample, as the engine does.
    std::vector<double> w(n);
    for (int i = 0; i < n; ++i)
        w[i] = block[i] * (1 - std::cos(2 * M_PI * (i + 1) / n));
    double peak = 0;
    std::vector<double> ref(n / 2);
    for (int k = 0; k < n / 2; ++k) {
        std::complex<double> sum = 0;
        for (int i = 0; i < n; ++i)
            sum += w[i] * std::polar(1.0, 2 * M_PI * double((i * k) % n) / n);
        ref[k] = std::norm(sum) * scale;
        if (k == 0) { // DC squared plus Nyquist squared
            double nyq = 0;
            for (int i = 0; i < n; ++i)
                nyq += w[i] * (i % 2 ? -1 : 1);
            ref[0] = (sum.real() * sum.real() + nyq * nyq) * scale;
        }
        peak = std::max(peak, ref[k]);
    }
    // The tolerance hangs on the strongest bin because integer rounding errors do not shrink with
    // a weak bin's own power.
    for (int k = 0; k < n / 2; ++k)
        EXPECT_NEAR(p[k], ref[k], 1e-3 * peak) << k;
}

TEST(SpectrEngine, ZeroDbm0SineSumsToOne) {
    for (short n : {4096, 1024}) {
        CSpectrC s;
        s.InitCalcSpectr(n, 0, 0);
        // 1000 Hz falls exactly on bin 512 of 4096 points and on bin 128 of 1024, so the window
        // spreads the tone over just three bins. Their powers are about 0.1667, 0.6667 and 0.1667,
        // which add up to 1.
        const double bin = 1000.0 / s.GetBinWidth();
        auto block = Tone(n, 1000.0, 22921.0);
        const double* p = s.CalcSpectr(block.data());
        const int b = int(bin);
        EXPECT_NEAR(p[b - 1] + p[b] + p[b + 1], 1.0001, 2e-3) << n;
    }
}

TEST(SpectrEngine, AllZeroBlockAndBands) {
    CSpectrC s;
    s.InitCalcSpectr(4096, 0, 0);
    std::vector<short> zero(4096, 0);
    const double* p = s.CalcSpectr(zero.data());
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ(p[k], 1e-14);
    std::vector<double> out(600);
    double step = -1;
    // 2048 bins at 4 per value make 512 values, 4 * 1.953125 = 7.8125 Hz apart. The floor of 1e-14
    // is -140 dB per bin; value 0 has two bins and gains 3.01 dB, the others checked here have
    // four and gain 6.02 dB.
    ASSERT_EQ(s.GetSpectr(4, step, out.data(), 600), 512);
    EXPECT_DOUBLE_EQ(step, 7.8125);
    EXPECT_NEAR(out[0], -140 + 10 * std::log10(2.0), 1e-9); // bins 0 and 1
    EXPECT_NEAR(out[1], -133.979, 1e-3);
    EXPECT_NEAR(out[511], -133.979, 1e-3);
}

TEST(SpectrEngine, BandValueSumsItsBins) {
    CSpectrC s;
    s.InitCalcSpectr(4096, 0, 0);
    auto block = Tone(4096, 1000.0, 10000.0);
    const double* p = s.CalcSpectr(block.data());
    std::vector<double> out(512);
    double step = 0;
    ASSERT_EQ(s.GetSpectr(4, step, out.data(), 512), 512);
    // Value v covers bins 4v - 2 to 4v + 1. 128 takes 510 to 513 and with them the whole tone
    // around bin 512; 129 starts at 514, just past it.
    for (int v : {1, 128, 129, 300}) {
        double sum = 0;
        for (int k = 4 * v - 2; k <= 4 * v + 1; ++k)
            sum += p[k];
        EXPECT_NEAR(out[v], 10 * std::log10(sum), 1e-9) << v;
    }
}

TEST(SpectrEngine, BandRefusals) {
    CSpectrC s;
    s.InitCalcSpectr(4096, 0, 0);
    std::vector<short> zero(4096, 0);
    s.CalcSpectr(zero.data());
    std::vector<double> out(600, 1.0);
    double step = 5;
    q5::test::MessageBoxRecorder boxes;

    EXPECT_EQ(s.GetSpectr(0, step, out.data(), 600), 0);
    EXPECT_EQ(out[0], -140.0);
    EXPECT_EQ(step, 0.0);
    EXPECT_EQ(boxes.Count(), 0u);

    // 128 bins per value leave 2048 / 128 = 16 values and pass. 137 would leave 14 and raises the
    // first box; 4 needs 512 places, and offering 511 raises the second.
    EXPECT_EQ(s.GetSpectr(128, step, out.data(), 600), 16);
    EXPECT_EQ(s.GetSpectr(137, step, out.data(), 600), 0);
    EXPECT_EQ(s.GetSpectr(4, step, out.data(), 511), 0);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, u"Запрошен слишком короткий спектр");
    EXPECT_EQ(shown[0].caption, u"E1 spectr");
    EXPECT_EQ(shown[1].text, u"Недостаточно памяти для спектра дБ");
    EXPECT_EQ(shown[1].owner, nullptr);
    EXPECT_EQ(shown[1].type & MB_ICONSTOP, UINT(MB_ICONSTOP));
}

namespace {
// The engine's steps as plain 1-based loops, for a bit-exact comparison.
std::vector<double> ReferencePowers(const std::vector<short>& x) {
    // In these tables 1 is 2^26, the scale that mul shifts away. Column st holds cos a - 1 and sin
    // a for the angle a = pi / 2^st: column 0 is -2 and 0, column 1 is -1 and 1. The twelve
    // columns reach N = 2048, hence at most 4096 points.
    static const std::int32_t P[12] = {-134217728, -67108864, -19655731, -5108358, -1289478, -323147,
                                       -80835,     -20211,    -5053,     -1263,    -315,     -79};
    static const std::int32_t Q[12] = {0,       67108864, 47453132, 25681450, 13092289, 6577818,
                                       3292875, 1646933,  823528,   411772,   205887,   102944};
    const int m = int(x.size());
    // A quarter cosine wave, negated so that its extreme is -32768, which fits 16 bits where
    // +32768 would not.
    std::int16_t T[1025];
    for (int k = 0; k < 1024; ++k)
        T[k] = std::int16_t(std::lround(-32768.0 * std::cos(M_PI * k / 2048.0)));
    T[1024] = 0;
    int s = 1;
    while (s * m < 4096)
        s <<= 1;
    const int q = m / 4;
    std::vector<std::int64_t> f(m);
    // Four quarters filled from the end backwards, together 32768 * (1 - cos(2 pi (i + 1) / m)).
    // The peak is 65536, so f needs more than 16 bits. The stride s thins the table for shorter
    // blocks, 4 for 1024 points.
    for (int j = 0; j < q; ++j) {
        f[m - 1 - j] = 32768 + T[j * s];
        f[m - 1 - q - j] = 32768 - T[1024 - j * s];
        f[m - 1 - 2 * q - j] = 32768 - T[j * s];
        f[m - 1 - 3 * q - j] = 32768 + T[1024 - j * s];
    }
    std::vector<std::int32_t> d(m + 1);
    for (int i = 0; i < m; ++i)
        d[i + 1] = std::int32_t((x[i] * f[i]) >> 15);
    // The 64-bit parameters keep the products from overflowing. Both products are added before the
    // one shift, which rounds down; shifting each by itself could change the last bit.
    auto mul = [](std::int64_t ar, std::int64_t ai, std::int64_t br, std::int64_t bi) {
        return std::pair<std::int32_t, std::int32_t>{std::int32_t((ar * br - ai * bi) >> 26),
                                                     std::int32_t((ar * bi + ai * br) >> 26)};
    };
    const int N = m / 2, nn = 2 * N;
    // Reorders the complex pairs by reversed index bits. For m = 8, j runs 1, 5, 3, 7 while i runs
    // 1, 3, 5, 7; j > i lets the pairs at 3 and 5 swap once and not back.
    for (int i = 1, j = 1; i < nn; i += 2) {
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        int mm = N;
        while (mm >= 2 && j > mm) {
            j -= mm;
            mm >>= 1;
        }
        j += mm;
    }
    for (int mmax = 2, st = 0; mmax < nn; mmax <<= 1, ++st) {
        std::int32_t wr = 1 << 26, wi = 0;
        for (int mm = 1; mm < mmax; mm += 2) {
            for (int i = mm; i <= nn; i += 2 * mmax) {
                const int j = i + mmax;
                auto [tr, ti] = mul(wr, wi, d[j], d[j + 1]);
                d[j] = d[i] - tr;
                d[j + 1] = d[i + 1] - ti;
                d[i] += tr;
                d[i + 1] += ti;
            }
            // The next factor is rotated out of the last one, rounding errors included; exact
            // cosines here would break the bit-exact match.
            auto [dr, di] = mul(wr, wi, P[st], Q[st]);
            wr += dr;
            wi += di;
        }
    }
    int lg = 0;
    while ((1 << lg) < N)
        ++lg;
    std::int32_t wr = (1 << 26) + P[lg], wi = Q[lg];
    for (int i = 2; i <= N / 2; ++i) {
        // Separates the real block's spectrum from the half-length complex one by pairing a bin
        // with its mirror. For N = 4, i = 2 joins indexes 3, 4 with 7, 8; the middle bin at 5, 6
        // is its own mirror and stays, as only a sign would change.
        const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = 2 * N + 3 - i2, i4 = i3 + 1;
        const std::int32_t h1r = (d[i1] + d[i3]) >> 1, h1i = (d[i2] - d[i4]) >> 1;
        const std::int32_t h2r = (d[i2] + d[i4]) >> 1, h2i = (d[i3] - d[i1]) >> 1;
        auto [tr, ti] = mul(wr, wi, h2r, h2i);
        d[i1] = h1r + tr;
        d[i2] = h1i + ti;
        d[i3] = h1r - tr;
        d[i4] = ti - h1i;
        auto [dr, di] = mul(wr, wi, P[lg], Q[lg]);
        wr += dr;
        wi += di;
    }
    // The first slot packs two real values, DC as a + b and Nyquist as a - b, so p[0] sums both
    // powers.
    const std::int32_t a = d[1], b = d[2];
    d[1] = a + b;
    d[2] = a - b;
    const double scale = std::pow(1.0 / m / 20924, 2) * 2.222499911685788;
    std::vector<double> p(N);
    for (int k = 0; k < N; ++k) {
        const double re = d[2 * k + 1], im = d[2 * k + 2];
        p[k] = std::max((re * re + im * im) * scale, 1e-14);
    }
    return p;
}
} // namespace

TEST(SpectrEngine, BitExactAgainstPlainLoops) {
    std::mt19937 rng(9);
    for (short n : {8, 64, 1024, 4096}) {
        std::vector<short> block(n);
        for (auto& x : block)
            x = short(int(rng() % 65536) - 32768);
        CSpectrC s;
        s.InitCalcSpectr(n, 0, 0);
        const double* p = s.CalcSpectr(block.data());
        const auto ref = ReferencePowers(block);
        for (int k = 0; k < n / 2; ++k)
            ASSERT_EQ(p[k], ref[k]) << "n=" << n << " k=" << k;
    }
}

TEST(SpectrEngine, FullScaleBlocksStayFinite) {
    const std::vector<short> blocks[] = {
        std::vector<short>(4096, 32767),
        std::vector<short>(4096, -32768),
        [] {
            std::vector<short> b(4096);
            for (int i = 0; i < 4096; ++i)
                b[i] = (i / 3) % 2 ? 32767 : -32768;
            return b;
        }(),
    };
    for (const auto& block : blocks) {
        CSpectrC s;
        s.InitCalcSpectr(4096, 1020, 0);
        const double* p = s.CalcSpectr(block.data());
        ASSERT_NE(p, nullptr);
        for (int k = 0; k < 2048; ++k)
            ASSERT_TRUE(std::isfinite(p[k]) && p[k] >= 1e-14) << k;
        tegE1VFCResult r;
        const short code = s.GetResult(1, r);
        EXPECT_GE(code, 1);
        EXPECT_LE(code, 5);
    }
}

// The tables of the headers shared with the DSP library are this library's
// own: exported, one library's copy would serve both, and unloading the DSP
// library would free the transform's reversal lists under this one.
TEST(SpectrEngine, TablesOfSharedHeadersAreNotExported) {
    // dlsym also returns null for a name that exists nowhere, so these mangled strings have to
    // follow a rename or changed signature of the functions, or the test proves nothing.
    for (const char* name :
         {"_ZZN5q5fft15ReversalSwapsOfILi10EEERKSt6vectorIjSaIjEEvE5swaps", // the 1,024-point list
          "_ZZN5q5fft8HaveAvx2EvE4have", "kPeakRatio"})
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}
