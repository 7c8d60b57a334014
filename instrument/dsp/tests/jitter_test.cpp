// Phase-jitter measurement on packed phase increments of known jitter.
#include "ondrel_internal.h"
#include "ondrel_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// The phase fields come at this rate, two per word, so a full block of 32768 words spans 64 ms.
constexpr double kFs = 1024.0;      // kHz, rate of the phase fields
constexpr double kFc = 2048.0 * 64; // 1/64 UI per count
constexpr int kWords = 32768;

using ondrel_test::Results;

// 8-bit phase increments of a sinusoidal jitter of the given peak-to-peak.
std::vector<unsigned short> Jitter(double peakToPeakUi, double freqKHz, int words = kWords) {
    // Differences are taken between rounded absolute phases, not rounded one by one, so rounding
    // errors do not add up into a drift.
    std::vector<unsigned short> out(words);
    long long previous = 0;
    for (int w = 0; w < words; ++w) {
        unsigned word = 0;
        for (int f = 0; f < 2; ++f) {
            // Counting starts at 1 because the phase at 0 is zero and already stands in previous.
            const int k = 2 * w + f + 1;
            const double phase = peakToPeakUi / 2 * std::sin(2 * M_PI * freqKHz * k / kFs);
            const long long counts = std::llround(phase * 64);
            const int inc = int(counts - previous);
            previous = counts;
            // Stores the increment in two's complement, low byte first, so -1 becomes 0xFF. It
            // must fit a signed byte: 2 UI at 40 kHz moves at most about 16 counts per field.
            word |= unsigned(inc & 0xFF) << (8 * f);
        }
        out[w] = static_cast<unsigned short>(word);
    }
    return out;
}

// Gain of the rate's low-pass section at a frequency.
double FilterGain(double freqKHz) {
    // z holds the delay of one sample, so the expression is the section's transfer function on the
    // unit circle. Its gain is about 0.997 at low frequencies, which is why slow jitter is
    // compared without it.
    const double b0 = 0.2227964, b1 = 0.3153133, b2 = 0.2227964, a1 = -0.4964654, a2 = 0.2596429;
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * freqKHz / kFs);
    return std::abs((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z));
}

} // namespace

// Sizes of 2048 and 32768 pass while 2047 and 32769 fail, which pins both ends. Selective
// frequencies of 0.005 and 150 are accepted by the setup.
TEST(OndrelJitterSetup, Ranges) {
    struct Case {
        double fs, fc, sel, tavr;
        int size;
        short pack, expected;
    };
    const Case cases[] = {
        {1024, 2048, 0, 0, 32768, 8, 1},    {1024, 2048, 0, 0, 2047, 8, 0},   {1024, 2048, 0, 0, 32769, 8, 0},
        {1024, 2048, 0, 0, 32768, 3, 0},    {1024, 2048, 0, 0, 32768, 17, 0}, {1024, 2048, 0, 0, 32768, 4, 1},
        {1024, 2048, 0.005, 0, 2048, 8, 1}, {1024, 2048, 150, 0, 2048, 8, 1}, {0, 2048, 0, 0, 2048, 8, 0},
        {1024, 0, 0, 0, 2048, 8, 0},        {1024, 2048, 0, -1, 2048, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(E1m_PHJ_Set(c.fs, c.fc, c.sel, c.tavr, c.size, c.pack), c.expected)
            << c.size << " " << c.pack << " " << c.fs;
}

TEST(OndrelJitter, AllZeroBlock) {
    ASSERT_EQ(E1m_PHJ_Set(kFs, kFc, 0, 0, kWords, 8), 1);
    std::vector<unsigned short> zero(kWords, 0);
    ASSERT_EQ(E1m_PHJ(zero.data(), 0.0, 0.0, 1), 4);
    Val* v = Results();
    ASSERT_EQ(v[kPHJ_tct_us].n, 32768);
    // The step is odd, so both even and odd positions are sampled.
    for (int k = 0; k < 32768; k += 511)
        EXPECT_EQ(v[kPHJ_tct_us].y[k], 0.0);
    // Two field periods at 1024 kHz, so the 65536 fields of the block come out as 32768 points.
    EXPECT_DOUBLE_EQ(v[kPHJ_tct_us].x[1], 1.953125);
    EXPECT_EQ(v[kPHJitter_tct].n, 1);
    EXPECT_EQ(*v[kPHJitter_tct].y, 0.0);
    // Without jitter there is no strongest component, so its frequency must be absent rather than
    // 0.
    EXPECT_EQ(v[kPHJ_max_Hz].n, 0);
    // 364 bands from 7.8125 Hz to just above 120 kHz.
    ASSERT_EQ(v[kPHJ_tct_lgHz].n, 364);
    EXPECT_NEAR(v[kPHJ_tct_lgHz].x[0], std::log10(7.8125), 1e-12);
    EXPECT_GT(std::pow(10.0, v[kPHJ_tct_lgHz].x[363]), 120000.0);
    EXPECT_LT(std::pow(10.0, v[kPHJ_tct_lgHz].x[362]), 120000.0);
}

TEST(OndrelJitter, SinusoidalJitterInBothBands) {
    ASSERT_EQ(E1m_PHJ_Set(kFs, kFc, 0, 0, kWords, 8), 1);
    const struct { double ppUi, freqKHz; } cases[] = {{0.5, 40.0}, {2.0, 40.0}, {1.0, 30.0}};
    for (const auto& c : cases) {
        auto block = Jitter(c.ppUi, c.freqKHz);
        ASSERT_EQ(E1m_PHJ(block.data(), 0.0, 0.0, 1), 4);
        Val* v = Results();
        const double expected = c.ppUi * FilterGain(c.freqKHz);
        // The fixed 0.02 covers the resolution of the input, since one count is 1/64 or about
        // 0.016 UI.
        EXPECT_NEAR(*v[kPHJitter_tct].y, expected, 0.05 * expected + 0.02) << c.freqKHz;
        EXPECT_NEAR(*v[kPHJ20Hz_tct].y, expected, 0.05 * expected + 0.02) << c.freqKHz;
        EXPECT_NEAR(*v[kPHJ18kHz_tct].y, expected, 0.1 * expected + 0.02) << c.freqKHz;
        ASSERT_EQ(v[kPHJ_max_Hz].n, 1);
        // The input frequency is in kHz and the result in Hz.
        EXPECT_NEAR(*v[kPHJ_max_Hz].y, c.freqKHz * 1000, 20.0);
    }
}

TEST(OndrelJitter, BandsRejectWhatLiesOutsideThem) {
    ASSERT_EQ(E1m_PHJ_Set(kFs, kFc, 0, 0, kWords, 8), 1);
    // 1 kHz: inside the wide band, mostly outside the 18 kHz band.
    auto slow = Jitter(1.0, 1.0);
    ASSERT_EQ(E1m_PHJ(slow.data(), 0.0, 0.0, 1), 4);
    Val* v = Results();
    EXPECT_NEAR(*v[kPHJitter_tct].y, 1.0, 0.03);
    EXPECT_NEAR(*v[kPHJ20Hz_tct].y, 1.0, 0.03);
    EXPECT_LT(*v[kPHJ18kHz_tct].y, 0.1);
    EXPECT_NEAR(*v[kPHJ_max_Hz].y, 1000.0, 5.0);
    // 10 Hz: a 12.6 ms window sees only part of a period.
    auto wander = Jitter(1.0, 0.01);
    ASSERT_EQ(E1m_PHJ(wander.data(), 0.0, 0.0, 0), 4);
    EXPECT_LT(*v[kPHJ20Hz_tct].y, 0.5);
    // The 64 ms block holds most of the 100 ms period, including its positive peak, so the wide
    // band must still read a large part of the swing.
    EXPECT_GT(*v[kPHJitter_tct].y, 0.6);
}

TEST(OndrelJitter, SelectiveValueAndDrift) {
    ASSERT_EQ(E1m_PHJ_Set(kFs, kFc, 10.0, 0, kWords, 8), 1);
    auto block = Jitter(1.0, 10.0);
    ASSERT_EQ(E1m_PHJ(block.data(), 0.0, 0.0, 1), 4);
    Val* v = Results();
    EXPECT_EQ(v[kPHJ_Fl_tct].n, 1);
    // The selective value reads about the peak-to-peak of the tone.
    EXPECT_NEAR(*v[kPHJ_Fl_tct].y, FilterGain(10.0), 0.05);
    EXPECT_EQ(v[kPHJitter_tct].n, 0); // no wideband values in a selective measurement
    const double atTone = *v[kPHJ_Fl_tct].y;
    // Only the selective frequency changes; the same block is measured again, so the drop below 5
    // percent shows how well a tone 15 kHz away is rejected.
    ASSERT_EQ(E1m_PHJ_Set(kFs, kFc, 25.0, 0, kWords, 8), 1);
    ASSERT_EQ(E1m_PHJ(block.data(), 0.0, 0.0, 1), 4);
    EXPECT_LT(*v[kPHJ_Fl_tct].y, atTone * 0.05);
}

TEST(OndrelJitter, AveragingRestartsOnARepeatedTime) {
    // An averaging time above 0 is needed here; the other measuring tests use 0 and so do not look
    // at the hold.
    ASSERT_EQ(E1m_PHJ_Set(kFs, kFc, 0, 1.0, kWords, 8), 1);
    auto big = Jitter(2.0, 40.0), small = Jitter(1.0, 40.0);
    ASSERT_EQ(E1m_PHJ(big.data(), 0.0, 0.0, 1), 4);
    const double first = *Results()[kPHJitter_tct].y;
    ASSERT_EQ(E1m_PHJ(small.data(), 0.0, 0.1, 1), 4);
    const double held = *Results()[kPHJitter_tct].y;
    EXPECT_GT(held, first * 0.9); // peak hold releases slowly
    // The time is the same as in the previous call, which discards the held peak. The smaller
    // block then reads its own value, half the first, as both have the same frequency and so the
    // same filter gain.
    ASSERT_EQ(E1m_PHJ(small.data(), 0.0, 0.1, 1), 4);
    EXPECT_NEAR(*Results()[kPHJitter_tct].y, first / 2, 0.05 * first);
}

TEST(OndrelJitter, StopAndInvalidInput) {
    ASSERT_EQ(E1m_PHJ_Set(kFs, kFc, 0, 0, kWords, 8), 1);
    EXPECT_EQ(E1m_PHJ(nullptr, 0.0, 0.0, 1), -1);
    // Odd field widths give sample counts that are no power of two.
    ASSERT_EQ(E1m_PHJ_Set(700.0, kFc, 0, 0, 3001, 5), 1);
    // Fifteen set bits fill all three fields of each word with ones and leave the spare top bit
    // clear.
    std::vector<unsigned short> block(3001, 0x7FFF);
    EXPECT_EQ(E1m_PHJ(block.data(), 1e-4, 0.0, 1), 4);
    EXPECT_EQ(Results()[kPHJ_tct_us].n, 9003);
}
