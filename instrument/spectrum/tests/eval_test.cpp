// Evaluation of bin powers as a test signal, and the round trip from each
// generated test signal to its own kind.
#include "SpectrC.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

namespace {

constexpr double kMissing = kSpectrMissing;

// Builds a block from (Hz, dBm0) pairs at 8000 samples a second. 0 dBm0 is an amplitude of 22921,
// so -10 gives 7248. noise is the peak-to-peak width of uniform noise in sample units, and the
// fixed seed makes a block repeatable. The sum is not clamped and must fit a short.
std::vector<short> Tones(int n, std::initializer_list<std::pair<double, double>> tones, double noise = 0,
                         unsigned seed = 1) {
    std::vector<short> b(n);
    std::srand(seed);
    for (int i = 0; i < n; ++i) {
        double v = 0;
        for (auto [hz, dbm0] : tones)
            v += 22921.0 * std::pow(10.0, dbm0 / 20) * std::sin(2 * M_PI * hz * i / 8000.0);
        v += noise * (std::rand() / double(RAND_MAX) - 0.5);
        b[i] = short(std::lround(v));
    }
    return b;
}

struct Evaluated {
    short code;
    tegE1VFCResult r;
};

// Runs one block through a fresh engine in the needed order: set-up, spectrum, result. The block's
// length is the point count, so it must be one the set-up accepts. refFreq and refLevel are what
// FreqShift and Atten are measured against.
Evaluated Evaluate(const std::vector<short>& block, short kind = 1, double refFreq = 1020,
                   double refLevel = 0) {
    CSpectrC s;
    s.InitCalcSpectr(short(block.size()), refFreq, refLevel);
    s.CalcSpectr(block.data());
    Evaluated e{};
    e.code = s.GetResult(kind, e.r);
    return e;
}

// Indexes of the fields that hold a value.
std::set<int> Filled(const tegE1VFCResult& r) {
    std::set<int> out;
    // Reads the result as 13 doubles in a row from Freq on; a field added, moved or of another
    // type would shift the indexes that the enum below names.
    const double* f = &r.Freq;
    for (int i = 0; i < 13; ++i)
        if (f[i] != kMissing) out.insert(i);
    return out;
}

enum { F = 0, F2, FS, L, L2, AT, N, NP, SN, SNP, A2, A3, A23 };

} // namespace

TEST(SpectrEval, SineAt1020Hz) {
    const auto e = Evaluate(Tones(4096, {{1020, -10}}, 2));
    ASSERT_EQ(e.code, kSignalSine);
    // 1020 Hz lies at bin 522.24, between two bins, so an error under 0.2 bin calls for more than
    // picking the strongest bin.
    EXPECT_NEAR(e.r.Freq, 1020, 0.2 * 1.953125);
    EXPECT_NEAR(e.r.Level, -10, 0.1);
    // The shift is reference minus measured value, and Atten likewise 0 - (-10) = 10.
    EXPECT_NEAR(e.r.FreqShift, 1020 - e.r.Freq, 1e-12);
    EXPECT_NEAR(e.r.Atten, 10, 0.1);
    EXPECT_GT(e.r.SN, 40);
    EXPECT_EQ(Filled(e.r), (std::set<int>{F, FS, L, AT, N, NP, SN, SNP, A2, A3, A23}));
}

TEST(SpectrEval, EdgeSignals) {
    // Which fields are filled depends on what fits the band from 300 to 3400 Hz: the third
    // harmonic of 1200 Hz is 3600 Hz and that of 1500 Hz is 4500 Hz, so A3 and A23 stay missing
    // there. A requested kind that the signal does not bear out gives way to the kind found.
    const struct {
        const char* name;
        std::vector<short> block;
        short kind;
        short code;
        std::set<int> filled;
    } cases[] = {
        {"1200 Hz: third harmonic above the band",
         Tones(4096, {{1200, -10}}, 2),
         1,
         kSignalSine,
         {F, FS, L, AT, N, NP, SN, SNP, A2}},
        {"forcing two tones on one sine",
         Tones(4096, {{1020, -10}}, 2),
         kSignalTwoSines,
         kSignalSine,
         {F, FS, L, AT, N, NP, SN, SNP, A2, A3, A23}},
        {"250 Hz lies below the band", Tones(4096, {{250, -10}}, 2), 1, kSignalNoise, {N, NP}},
        {"two tones",
         Tones(4096, {{1000, -10}, {1400, -10}}, 2),
         1,
         kSignalTwoSines,
         {F, F2, L, L2, N, SN, A3}},
        {"all zero", std::vector<short>(4096, 0), 1, kSignalNoise, {N, NP}},
        {"2048 points", Tones(2048, {{1500, -20}}, 2), 1, kSignalSine, {F, FS, L, AT, N, NP, SN, SNP, A2}},
    };
    for (const auto& c : cases) {
        const auto e = Evaluate(c.block, c.kind);
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_EQ(Filled(e.r), c.filled) << c.name;
    }
    const auto zero = Evaluate(std::vector<short>(4096, 0));
    // Bins 153 to 1741 make 1589 bins, each at the floor of 1e-14: about -108 dB.
    EXPECT_NEAR(zero.r.Noise, 10 * std::log10(1589e-14), 1e-9);
    const auto two = Evaluate(Tones(4096, {{1000, -10}, {1400, -10}}, 2));
    EXPECT_NEAR(two.r.Freq, 1000, 0.5);
    EXPECT_NEAR(two.r.Freq2, 1400, 0.5);
    EXPECT_NEAR(two.r.Level, -10, 0.1);
    EXPECT_NEAR(two.r.Level2, -10, 0.1);
    EXPECT_GT(two.r.A3, 40); // nothing at 600 Hz
}

TEST(SpectrEval, MissingReferencesStayMissing) {
    const auto e = Evaluate(Tones(4096, {{1020, -10}}, 2), 1, kMissing, kMissing);
    ASSERT_EQ(e.code, kSignalSine);
    EXPECT_EQ(e.r.FreqShift, kMissing);
    EXPECT_EQ(e.r.Atten, kMissing);
}

TEST(SpectrEval, WithoutSpectrumNothingIsEvaluated) {
    CSpectrC s;
    tegE1VFCResult r;
    // A stale value, to show that GetResult clears the field even when it has nothing to evaluate.
    r.Level = 5;
    EXPECT_EQ(s.GetResult(1, r), kSignalNone);
    EXPECT_EQ(r.Level, kMissing);
    double rel[38], sn[38];
    EXPECT_EQ(s.GetMTTS(rel, sn), 0);
}

class SpectrRoundTrip : public testing::Test {
protected:
    void SetUp() override {
        const std::string card = m_roots.CreateCard();
        std::filesystem::create_directories(card + "/Korvane/E1");
    }
    // A generated period repeated over n samples.
    std::vector<short> Generate(short kind, double level, double f1 = 0, double f2 = 0, int n = 4096) {
        std::vector<short> period(8000);
        const short count = m_gen.Gen_Signal(kind, level, f1, f2, period.data(), 8000);
        EXPECT_GT(count, 0);
        // The period is repeated without a gap, so 80 or 1280 samples fill a longer block.
        // std::max guards the modulo against a count of 0, since EXPECT_GT reports and goes on.
        std::vector<short> block(n);
        for (int i = 0; i < n; ++i)
            block[i] = period[i % std::max<int>(count, 1)];
        return block;
    }
    // Declared before m_gen, so it is built first and destroyed last.
    q5::test::TempRoots m_roots;
    CSpectrC m_gen;
};

TEST_F(SpectrRoundTrip, EveryGeneratedSignalIsItsOwnKind) {
    const struct {
        short kind;
        double level, f1, f2;
    } cases[] = {
        {kSignalNoise, -10, 0, 0},          {kSignalO131, -10, 0, 0},      {kSignalSine, -10, 1020, 0},
        {kSignalTwoSines, -10, 1000, 1400}, {kSignalMultiTone, -10, 0, 0}, {kSignalSine, 0, 3400, 0},
    };
    for (const auto& c : cases) {
        const auto e = Evaluate(Generate(c.kind, c.level, c.f1, c.f2), 1, 1020, 0);
        EXPECT_EQ(e.code, c.kind) << c.kind;
        // Noise leaves Level missing, and for two sines Level is that of one tone, not of the
        // whole signal.
        if (c.kind != kSignalNoise && c.kind != kSignalTwoSines) {
            EXPECT_NEAR(e.r.Level, c.level, 1.5) << c.kind;
        }
    }
}

TEST_F(SpectrRoundTrip, MultiToneResponse) {
    CSpectrC s;
    // With -10 as reference for a signal generated at -10, Atten must come out near 0; the missing
    // reference frequency does not hinder it.
    s.InitCalcSpectr(4096, kMissing, -10);
    auto block = Generate(kSignalMultiTone, -10);
    s.CalcSpectr(block.data());
    tegE1VFCResult r;
    ASSERT_EQ(s.GetResult(1, r), kSignalMultiTone);
    EXPECT_NEAR(r.Atten, 0.0, 1.0);
    std::array<double, 38> rel{}, sn{};
    ASSERT_EQ(s.GetMTTS(rel.data(), sn.data()), 38);
    for (int k = 0; k < 38; ++k) {
        EXPECT_NEAR(rel[k], 0.0, 1.0) << k; // equal tones: a flat response
        EXPECT_GT(sn[k], 10.0) << k;
    }
    // On 1024 points the tone bands are too narrow for the multi-tone test.
    CSpectrC small;
    small.InitCalcSpectr(1024, kMissing, -10);
    auto shortBlock = Generate(kSignalMultiTone, -10, 0, 0, 1024);
    small.CalcSpectr(shortBlock.data());
    EXPECT_NE(small.GetResult(1, r), kSignalMultiTone);
    EXPECT_EQ(small.GetMTTS(rel.data(), sn.data()), 0);
}
