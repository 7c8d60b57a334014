// Set-up, window, integer transform, bin powers and band spectrum.
#include "SpectrC.h"

#include <platform/msgbox.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <type_traits>
#include <vector>

static_assert(!std::is_copy_constructible_v<CSpectrC>);
static_assert(!std::is_copy_assignable_v<CSpectrC>);

namespace {

std::vector<short> Tone(int n, double hz, double amplitude) {
    std::vector<short> b(n);
    for (int i = 0; i < n; ++i)
        b[i] = short(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 8000.0)));
    return b;
}

} // namespace

TEST(SpectrSetup, BinIndexes) {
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
    s.InitCalcSpectr(1000, 0, 0);                    // no power of two
    EXPECT_EQ(s.GetPointCount(), 0);
    EXPECT_EQ(s.CalcSpectr(block.data()), nullptr);
    s.InitCalcSpectr(512, 0, 0);
    double* first = s.CalcSpectr(block.data());
    ASSERT_NE(first, nullptr);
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
    for (int k = 0; k < n / 2; ++k)
        EXPECT_NEAR(p[k], ref[k], 1e-3 * peak) << k;
}

TEST(SpectrEngine, ZeroDbm0SineSumsToOne) {
    for (short n : {4096, 1024}) {
        CSpectrC s;
        s.InitCalcSpectr(n, 0, 0);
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
