// Signal measurement on synthetic blocks: tone, multi-tone, reflectogram,
// pulse shape, noise, overload and the set-up ranges.
#include "ondrel_internal.h"
#include "ondrel_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kSignalFs = 1024.0; // kHz: bin width 0.5 kHz at 2048 points
constexpr int kN = 2048;

short SetUpSignal(double fs = kSignalFs, double vref = 0.001) {
    return E1m_Sgn_Set(fs, 0.0, 0.0, kN, 12, vref, 100.0, fs / 1024, fs * 0.4, 200.0);
}

using ondrel_test::Results;

std::vector<short> Sine(double bin, double amplitude) {
    std::vector<short> b(kN);
    for (int i = 0; i < kN; ++i)
        b[i] = short(std::lround(2048 + amplitude * std::sin(2 * M_PI * bin * i / kN)));
    return b;
}

// A 12-bit block of the volts, at 2 mV a step around the middle code.
std::vector<short> Samples(const std::vector<double>& volts) {
    std::vector<short> block(volts.size());
    for (std::size_t i = 0; i < volts.size(); ++i)
        block[i] = short(std::lround(2048 + volts[i] / 0.002));
    return block;
}

} // namespace

TEST(OndrelSignalSetup, RangesOfEveryParameter) {
    struct Case {
        double fs, tavr, gain;
        int n, bits;
        double vref, r, fLow, fHigh, velocity;
        short expected;
    };
    const Case cases[] = {
        {1024, 0, 0, 2048, 12, 0.001, 100, 1, 409.6, 200, 1},
        {1024, 0, 0, 128, 12, 0.001, 100, 8, 409.6, 200, 1},
        {1024, 0, 0, 127, 12, 0.001, 100, 8, 409.6, 200, 0},
        {1024, 0, 0, 2049, 12, 0.001, 100, 1, 409.6, 200, 0},
        {1024, 0, 0, 1000, 12, 0.001, 100, 1, 409.6, 200, 0}, // not a power of two
        {1024, 0, 0, 2048, 5, 0.001, 100, 1, 409.6, 200, 0},
        {1024, 0, 0, 2048, 17, 0.001, 100, 1, 409.6, 200, 0},
        {1024, 0, 0, 2048, 12, 0.001, 0.5, 1, 409.6, 200, 0},
        {1024, 0, 0, 2048, 12, 0.001, 1001, 1, 409.6, 200, 0},
        {1024, 0, 0, 2048, 12, 0.001, 100, 1, 409.6, 300, 1},
        {1024, 0, 0, 2048, 12, 0.001, 100, 1, 409.6, 300.1, 0},
        {1024, 0, 0, 2048, 12, 0.001, 100, 1, 409.6, 0, 0},
        {0, 0, 0, 2048, 12, 0.001, 100, 1, 409.6, 200, 0},
        {1024, -1, 0, 2048, 12, 0.001, 100, 1, 409.6, 200, 0},
        {1024, 0, 61, 2048, 12, 0.001, 100, 1, 409.6, 200, 0},
        {1024, 0, 0, 2048, 12, 0.0, 100, 1, 409.6, 200, 0},
        {1024, 0, 0, 2048, 12, 0.001, 100, 0.1, 409.6, 200, 0}, // low bin 0
        {1024, 0, 0, 2048, 12, 0.001, 100, 1, 512, 200, 0},     // high bin at N/2
        {1024, 0, 0, 2048, 12, 0.001, 100, 300, 100, 200, 0},   // high below low
    };
    for (const Case& c : cases)
        EXPECT_EQ(E1m_Sgn_Set(c.fs, c.tavr, c.gain, c.n, c.bits, c.vref, c.r, c.fLow, c.fHigh, c.velocity),
                  c.expected)
            << "n=" << c.n << " bits=" << c.bits << " r=" << c.r << " v=" << c.velocity << " fs=" << c.fs;
}

TEST(OndrelSignal, SineGivesToneWithinAFractionOfABin) {
    ASSERT_EQ(SetUpSignal(), 1);
    for (double bin : {100.0, 100.3, 250.75, 401.5}) {
        auto block = Sine(bin, 1000);
        ASSERT_EQ(E1m_Sgn(block.data(), 0.0, 0), 1) << bin;
        Val* v = Results();
        EXPECT_EQ(v[kFreq_kHz].n, 1);
        EXPECT_NEAR(*v[kFreq_kHz].y, bin * 0.5, 0.5 * 0.05) << bin;
        // 1 V peak into 100 ohm: 5 mW.
        EXPECT_NEAR(*v[kSign_dBm].y, 10 * std::log10(5.0), 0.1) << bin;
        EXPECT_DOUBLE_EQ(*v[kAttn_dB].y, 10.0 - *v[kSign_dBm].y);
        EXPECT_GT(*v[kSNR_dB].y, 60.0);
        EXPECT_EQ(v[kOsc_V_us].n, kN);
        EXPECT_EQ(v[kS_dBm_kHz].n, kN / 8);
        EXPECT_DOUBLE_EQ(v[kS_dBm_kHz].y[0], -140.0);
        EXPECT_EQ(E1m_ADCovrld_Get(), 0);
    }
    // Harmonics in range: measured against a known second harmonic at -40 dB.
    std::vector<short> block(kN);
    for (int i = 0; i < kN; ++i)
        block[i] = short(std::lround(2048 + 1000 * std::sin(2 * M_PI * 100 * i / kN) +
                                     10 * std::sin(2 * M_PI * 200 * i / kN)));
    ASSERT_EQ(E1m_Sgn(block.data(), 0.0, 0), 1);
    EXPECT_EQ(Results()[kHD2_dB].n, 1);
    EXPECT_NEAR(*Results()[kHD2_dB].y, 40.0, 0.3);
}

TEST(OndrelSignal, OverloadLimits) {
    ASSERT_EQ(SetUpSignal(), 1);
    const struct {
        short sample;
        short overload;
    } cases[] = {{3892, 1}, {3891, 0}, {204, 1}, {205, 0}};
    for (const auto& c : cases) {
        std::vector<short> block(kN, 2048);
        block[77] = c.sample;
        E1m_Sgn(block.data(), 0.0, 0);
        EXPECT_EQ(E1m_ADCovrld_Get(), c.overload) << c.sample;
    }
}

TEST(OndrelSignal, MultiToneGeneratorGivesFrequencyResponse) {
    ASSERT_EQ(SetUpSignal(), 1);
    DSPE1ClbCoef(0, 0, 0); // flat calibration
    std::vector<short> period(1024);
    ASSERT_EQ(DSPE1G(period.data(), 2, 0, 600, 2048, 1024), 1024);
    std::vector<short> block(kN);
    for (int i = 0; i < kN; ++i)
        block[i] = period[i % 1024];
    for (short kind : {0, 2}) {
        ASSERT_EQ(E1m_Sgn(block.data(), 0.0, kind), 2) << kind;
        Val* v = Results();
        EXPECT_EQ(v[kAFC_dB_kHz].n, 102);
        EXPECT_EQ(v[kIFC_dB_kHz].n, 102);
        EXPECT_EQ(v[kOsc_V_us].n, 0);
        EXPECT_DOUBLE_EQ(v[kAFC_dB_kHz].x[0], 8 * 0.5);
        EXPECT_DOUBLE_EQ(v[kAFC_dB_kHz].x[101], 102 * 8 * 0.5);
        // Equal tones: a flat response.
        const auto [lo, hi] = std::minmax_element(v[kAFC_dB_kHz].y, v[kAFC_dB_kHz].y + 102);
        EXPECT_LT(*hi - *lo, 0.5);
        EXPECT_GT(*v[kSNR_dB].y, 30.0);
    }
}

TEST(OndrelSignal, DelayedEchoPlacesReflectogramPeaks) {
    ASSERT_EQ(SetUpSignal(), 1);
    std::int8_t chips[ondrel::kPrbsLength];
    ondrel::ProbeSequence(chips);
    for (int delay : {40, 300}) {
        std::vector<short> block(kN);
        for (int i = 0; i < kN; ++i)
            block[i] = short(2048 + 500 * chips[i % ondrel::kPrbsLength] +
                             150 * chips[(i - delay + 2 * ondrel::kPrbsLength) % ondrel::kPrbsLength]);
        ASSERT_EQ(E1m_Sgn(block.data(), 0.0, 0), 3) << delay;
        Val* v = Results();
        ASSERT_EQ(v[kRnd_pc_m].n, 1023);
        EXPECT_EQ(v[kOsc_V_us].n, 0);
        const double* y = v[kRnd_pc_m].y;
        EXPECT_EQ(std::max_element(y, y + 1023) - y, 8);
        EXPECT_NEAR(y[8], 100.0, 1e-3);
        // The echo: the strongest value away from the main peak.
        int echo = 0;
        for (int k = 0; k < 1023; ++k)
            if (std::abs(k - 8) > 2 && (echo == 0 || y[k] > y[echo])) echo = k;
        EXPECT_EQ(echo, 8 + delay);
        EXPECT_NEAR(y[echo], 30.0, 2.0);
        EXPECT_DOUBLE_EQ(v[kRnd_pc_m].x[6], 0.0);
        EXPECT_NEAR(v[kRnd_pc_m].x[7], 1000.0 / kSignalFs * 200.0, 1e-9);
    }
}

TEST(OndrelSignal, SilenceIsNoiseOnly) {
    ASSERT_EQ(SetUpSignal(), 1);
    std::vector<short> block(kN, 2048);
    EXPECT_EQ(E1m_Sgn(block.data(), 0.0, 0), 0);
    Val* v = Results();
    EXPECT_EQ(v[kNois_dBm].n, 1);
    EXPECT_EQ(v[kSign_dBm].n, 0);
    EXPECT_LT(*v[kNois_dBm].y, -100.0);
    EXPECT_DOUBLE_EQ(v[kS_dBm_kHz].y[0], -140.0);
}

TEST(OndrelSignal, FullScaleAndInvalidBlocks) {
    ASSERT_EQ(SetUpSignal(), 1);
    std::vector<short> full(kN);
    for (int i = 0; i < kN; ++i)
        full[i] = (i / 7) % 2 ? 4095 : 0;
    const short kind = E1m_Sgn(full.data(), 0.0, 0);
    EXPECT_GE(kind, 0);
    EXPECT_EQ(E1m_ADCovrld_Get(), 1);
    EXPECT_EQ(E1m_Sgn(nullptr, 0.0, 0), -1);
    std::vector<short> extreme(kN, -32768);
    EXPECT_GE(E1m_Sgn(extreme.data(), 0.0, 0), 0);
    // A rejected set-up leaves nothing to measure.
    EXPECT_EQ(E1m_Sgn_Set(1024, 0, 0, 100, 12, 0.001, 100, 1, 409, 200), 0);
    EXPECT_EQ(E1m_Sgn(full.data(), 0.0, 0), -1);
}

TEST(OndrelSignal, BipolarPulsesGiveShape) {
    // 32 samples per unit interval of the 2048 kHz line.
    const double fs = 65536.0;
    ASSERT_EQ(E1m_Sgn_Set(fs, 0.0, 0.0, kN, 12, 0.002, 120.0, fs / 1024, fs * 0.4, 100.0), 1);
    std::vector<double> volts(kN, 0.0);
    for (int ui = 0; ui < kN / 32; ++ui) {
        const double sign = ui % 2 ? -1.0 : 1.0;
        for (int j = 0; j < 16 + 2; ++j) {
            const int i = ui * 32 + 7 + j;
            const double edge = std::min({1.0, (j + 0.5) / 2.0, (17.5 - j) / 2.0});
            volts[i] = sign * 3.0 * edge;
        }
    }
    std::vector<short> block = Samples(volts);
    ASSERT_EQ(E1m_Sgn(block.data(), 0.0, 5), 5);
    Val* v = Results();
    const double ns = 1e6 / fs; // one sample
    EXPECT_EQ(v[kPls_V_ns].n, 64);
    EXPECT_NEAR(*v[kPls_AmpPP_V].y, 3.0, 0.05);
    EXPECT_NEAR(*v[kPls_AmpNP_V].y, 3.0, 0.05);
    EXPECT_NEAR(*v[kPls_AttPP_dB].y, 0.0, 0.2);
    EXPECT_NEAR(*v[kPls_WdtPP_ns].y, 16 * ns, ns);
    EXPECT_NEAR(*v[kPls_WdtNP_ns].y, 16 * ns, ns);
    EXPECT_NEAR(*v[kPls_RisPP_ns].y, 1.6 * ns, ns);
    EXPECT_NEAR(*v[kPls_FalNP_ns].y, 1.6 * ns, ns);
    EXPECT_NEAR(*v[kPls_BlncAmpl].y, 1.0, 0.02);
    EXPECT_NEAR(*v[kPls_BlncWidt].y, 1.0, 0.05);
    EXPECT_EQ(v[kPls_BlncEnrg].n, 1);
    EXPECT_NEAR(*v[kPls_BlncEnrg].y, 1.0, 0.05);

    std::vector<short> quiet(kN, 2048);
    ASSERT_EQ(E1m_Sgn(quiet.data(), 1.0, 5), 5);
    for (int i = kPls_AmpPP_V; i <= kPls_V_ns; ++i)
        EXPECT_EQ(Results()[i].n, 0) << i;
}

// Rise and fall times from 10 % to 90 % of pulses with straight edges of
// known length, slower on one side than the other and mirrored between the
// polarities, so that a swapped edge, a wrong threshold or a wrong polarity
// shows: an edge of L samples measures 0.8 L between its 10 % and 90 % points.
// Edges of ten samples and more keep both points a sample away from the
// corners, where interpolating across a corner would bend the measure.
TEST(OndrelSignal, RiseAndFallTimesOfStraightEdges) {
    const double fs = 65536.0; // 32 samples per unit interval
    ASSERT_EQ(E1m_Sgn_Set(fs, 0.0, 0.0, kN, 12, 0.002, 120.0, fs / 1024, fs * 0.4, 100.0), 1);
    // Edge lengths in samples (leading, trailing) and the flat top between them.
    const int lead[2] = {10, 12}, trail[2] = {12, 10}, top = 4;
    std::vector<double> volts(kN, 0.0);
    for (int ui = 0; ui < kN / 32; ++ui) {
        const int p = ui % 2; // 0 positive, 1 negative
        const int length = lead[p] + top + trail[p];
        for (int x = 0; x <= length; ++x) {
            const double level = std::min({1.0, double(x) / lead[p], double(length - x) / trail[p]});
            volts[ui * 32 + 5 + x] = (p ? -3.0 : 3.0) * level;
        }
    }
    std::vector<short> block = Samples(volts);
    ASSERT_EQ(E1m_Sgn(block.data(), 0.0, 5), 5);
    Val* v = Results();
    const double ns = 1e6 / fs; // one sample
    const struct {
        int key;
        double samples;
    } expected[] = {
        {kPls_RisPP_ns, 0.8 * 10}, {kPls_FalPP_ns, 0.8 * 12}, {kPls_RisNP_ns, 0.8 * 12}, {kPls_FalNP_ns, 0.8 * 10},
        {kPls_WdtPP_ns, 10 / 2.0 + top + 12 / 2.0}, {kPls_WdtNP_ns, 12 / 2.0 + top + 10 / 2.0},
    };
    for (const auto& e : expected) {
        ASSERT_EQ(v[e.key].n, 1) << e.key;
        EXPECT_NEAR(*v[e.key].y, e.samples * ns, 0.05 * ns) << e.key;
    }
}
