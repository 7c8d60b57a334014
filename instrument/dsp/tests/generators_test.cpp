// Generator settings, module-side generators and the auxiliary exports.
#include "ondrel_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// The base case passes and each other row changes one argument to a refused value, so a failure
// points at a single check. Word lengths of 5 and 17 bits lie just outside the range, as do loads
// of 29 and 1001.
TEST(OndrelGeneratorSetup, Ranges) {
    struct Case {
        double fs, offset;
        int bits;
        double lsb, r;
        short expected;
    };
    const Case cases[] = {
        {2048, 0, 12, 0.001, 120, 1},   {2048, 0, 5, 0.001, 120, 0},   {2048, 0, 17, 0.001, 120, 0},
        {2048, 0, 12, 0.001, 29, 0},    {2048, 0, 12, 0.001, 1001, 0}, {2048, 61, 12, 0.001, 120, 0},
        {2048, -61, 12, 0.001, 120, 0}, {0, 0, 12, 0.001, 120, 0},     {2048, 0, 12, 0.0, 120, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(E1G_Set(c.fs, c.offset, c.bits, c.lsb, c.r), c.expected)
            << c.bits << " " << c.r << " " << c.offset;
}

// Amplitude and frequency are passed by pointer and come back as the values really used. The large
// request at 1 kHz is lowered to about 37.8; at 0.016 kHz the same formula would allow far more,
// so the cap of 64 decides.
TEST(OndrelGenerators, PhaseJitterSettings) {
    ASSERT_EQ(E1G_Set(2048, 0, 12, 0.001, 120), 1);
    const struct {
        double amplitude, freq;
        short exponent, length;
        double freqOut, amplitudeOut;
    } cases[] = {
        {1.0, 1.0, 0, 2048, 1.0, 1.0},        {1.0, 0.016, 5, 4000, 0.016, 1.0},
        {100.0, 0.016, 5, 4000, 0.016, 64.0}, {100.0, 1.0, 0, 2048, 1.0, 2 * 2048 * 0.058 / 6.283185307},
        {1.0, 0.001, 5, 4000, 0.016, 1.0}, // frequency raised to its floor
    };
    for (const auto& c : cases) {
        double a = c.amplitude, f = c.freq;
        short exponent = -1, code = 0, reference = 0, limit = 0;
        std::uint32_t word = 0;
        EXPECT_EQ(E1PJG(&a, &f, &exponent, &word, &code, &reference, &limit), c.length);
        EXPECT_EQ(exponent, c.exponent);
        EXPECT_NEAR(f, c.freqOut, 1e-12);
        EXPECT_NEAR(a, c.amplitudeOut, 1e-9);
        EXPECT_LE(a, 64.0);
        EXPECT_EQ(reference, 2048);
        EXPECT_EQ(limit, 4095);
        // The exponent divides the sample clock by a power of two: 5 gives 64 kHz, where 4000
        // samples hold exactly one period of 0.016 kHz.
        const double clock = 2048.0 / (1 << exponent);
        // The constant is 2^32 / (2 pi), so the word is the fraction of a turn per sample scaled
        // to 32 bits. At 1 kHz and 2048 kHz it is 2097152.
        EXPECT_NEAR(word, 6.283185307 * f / clock * 683565275.6, 1.0);
        EXPECT_GE(code, 0);
    }
}

// Requests outside the range are adjusted, not refused: the call returns 1 and writes back what it
// will generate. The repetition rate equals 8000 / ticks, so 3000 becomes 2000 with 4 ticks, and a
// rate of 0 becomes the slowest one, 8388608 ticks.
TEST(OndrelGenerators, PulseSettings) {
    ASSERT_EQ(E1G_Set(2048, 0, 12, 0.001, 120), 1);
    const double period = 1.0 / (2048 * 1e-6); // ns per sample
    const struct {
        double amplitude, freq, width;
        double amplitudeOut, freqOut;
        std::uint32_t ticks;
        short samples;
    } cases[] = {
        {1.0, 3000.0, 1.0, 1.0, 2000.0, 4, 4},
        {5.0, 1000.0, 10 * period, 1.94, 1000.0, 8, 10},
        {-1.0, 0.0, 1e9, 0.0, 8000.0 / 8388608, 8388608, 512},
    };
    for (const auto& c : cases) {
        double a = c.amplitude, f = c.freq, w = c.width;
        std::uint32_t ticks = 0;
        short samples = 0, code = 0, fullScale = 0;
        EXPECT_EQ(E1PlsG(&a, &f, &w, &ticks, &samples, &code, &fullScale), 1);
        EXPECT_NEAR(a, c.amplitudeOut, 1e-12);
        EXPECT_NEAR(f, c.freqOut, 1e-9);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(samples, c.samples);
        // The width returned is a whole number of samples, so the 1 ns request comes back as 4
        // samples, 1953.125 ns.
        EXPECT_NEAR(w, samples * period, 1e-9);
        EXPECT_EQ(fullScale, 2048);
        // Repeats the truncating conversion on the returned amplitude, so rounding in the division
        // matches.
        EXPECT_EQ(code, short(a / 0.001));
    }
}

TEST(OndrelGenerators, SignalSettings) {
    ASSERT_EQ(E1G_Set(2048, 0, 12, 0.001, 120), 1);
    // Maximum level of 0.95 full scale into 120 ohm, in 0.1 dB steps.
    const double p = std::trunc(100 * std::log10(std::pow(0.95 * 2048 * 0.001, 2) / 0.12)) * 0.1;
    const struct {
        short kind;
        double level, levelOut;
    } cases[] = {
        {1, 30.0, p - 3.0}, {1, -90.0, std::max(p - 53.0, -40.0)}, {2, 30.0, p - 8.5}, {3, 30.0, p},
        {1, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        double level = c.level, f = 1000.0;
        std::uint32_t word = 0;
        short code = 0, fullScale = 0, length = 0;
        EXPECT_EQ(E1G(c.kind, &level, &f, &word, &code, &fullScale, &length), 1);
        EXPECT_NEAR(level, c.levelOut, 1e-9) << c.kind << " " << c.level;
        if (c.kind == 1) { // a sine peaks at most at 0.95 of full scale
            EXPECT_LE(code, 0.95 * 2048 * 1.0001);
        }
        EXPECT_EQ(fullScale, 2048);
    }
    // A sine above 0.45 Fs is lowered before the table search.
    double level = 0, f = 1000.0;
    std::uint32_t word = 0;
    short code = 0, fullScale = 0, length = 0;
    E1G(1, &level, &f, &word, &code, &fullScale, &length);
    EXPECT_NEAR(f, 0.45 * 2048, 1e-9);
    // 0.45 is 9/20, so 20 samples hold nine whole periods and the table repeats without a jump.
    EXPECT_EQ(length, 20);
    EXPECT_NEAR(word, 0.45 * 4294967296.0, 2.0);
    // Other kinds: no signal.
    level = 0;
    E1G(7, &level, &f, &word, &code, &fullScale, &length);
    EXPECT_EQ(code, 0);
}

TEST(OndrelModuleGenerators, WaveformCases) {
    // Sets the calibration before any amplitude is checked, so that values from another test
    // cannot affect the levels.
    DSPE1ClbCoef(0, 0, 0);
    // Sized for the longest output here, the 2046 samples of DSPE1GRnd. The fill value of 123
    // differs from the expected ones, so unwritten samples would show.
    std::vector<short> out(2046, 123);
    EXPECT_EQ(DSPE1G(out.data(), 9, 0, 10850, 100, 5), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[i], 100) << i;

    EXPECT_EQ(DSPE1Pls(out.data(), 0, 1, 10850, 7), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[i], 7) << i;
    EXPECT_EQ(DSPE1Pls(out.data(), 0, 10, 10850, 0), 1024);
    // A width of 10 covers samples 507 to 516, with the positive part first and the negative part
    // last; the neighbours on both sides stay at the offset of 0.
    EXPECT_EQ(out[506], 0);
    EXPECT_GT(out[507], 10000);
    EXPECT_LT(out[516], -10000);
    EXPECT_EQ(out[517], 0);

    // Multi-tone: 102 tones at bins 4, 8, ... 408 of 1024 samples; the tone of
    // ordinal 2 (bin 8) starts at phase pi, ordinals 1 and 3 at 0.
    ASSERT_EQ(DSPE1GMTTS(out.data(), 4, 4, 102), 1024);
    // Projects the output onto a sine of one bin. Over 1024 samples the tones are orthogonal, so
    // the result is that tone's amplitude, with a negative sign for a start phase of pi.
    auto sineComponent = [&](int bin) {
        double c = 0;
        for (int l = 0; l < 1024; ++l)
            c += out[l] * std::sin(2 * M_PI * bin * l / 1024);
        return c / 512;
    };
    const double g = std::trunc(10850 / std::sqrt(102.0)) * 8192 / 8192.0;
    EXPECT_NEAR(sineComponent(4), g, 0.02 * g);
    EXPECT_NEAR(sineComponent(8), -g, 0.02 * g);
    EXPECT_NEAR(sineComponent(12), g, 0.02 * g);
    EXPECT_NEAR(sineComponent(28), -g, 0.02 * g); // ordinal 7
    // Bin 412 would be ordinal 103, one past the last tone, and so must be empty.
    EXPECT_NEAR(sineComponent(412), 0, 0.02 * g);
    EXPECT_EQ(out[512], 0);
    // Sines starting at 0 or pi are odd about the middle of the block, so mirrored samples must
    // cancel exactly.
    for (int m = 1; m < 512; ++m)
        ASSERT_EQ(out[512 + m], -out[512 - m]);
    // No tone step: silence rather than a division by zero.
    ASSERT_EQ(DSPE1GMTTS(out.data(), 4, 0, 10), 1024);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 1024, 0), 1024);

    EXPECT_EQ(DSPE1GRnd(out.data()), 2046);
    const int a = int(float(8192 * 0.936538557045));
    for (int i = 0; i < 2046; ++i)
        ASSERT_EQ(std::abs(out[i]), a);

    // Quarter of the sampling rate: 0, +A, 0, -A.
    ASSERT_EQ(DSPE1GSin(out.data(), 0x40000000u, 8), 8);
    EXPECT_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 8192 * 1.3244595, 1);
    EXPECT_NEAR(out[3], -8192 * 1.3244595, 1);
    EXPECT_EQ(DSPE1GSin(out.data(), 0xFFFFFFFFu, 4), 4); // top of the calibration table
}

TEST(OndrelModuleGenerators, CalibrationAndPhaseAddresses) {
    const int bits = DSPE1ClbCoef(100, 1000, 100);
    float x;
    // The returned int carries the bit pattern of a float; copying the bytes reads it without
    // converting the number.
    std::memcpy(&x, &bits, 4);
    EXPECT_EQ(x, 0.5f);
    std::vector<short> out(1024);
    // Amplitude 0: every address sits on the centre.
    EXPECT_EQ(DSPE1PJ(out.data(), 16, 0x01000000u, 0, 512, 1023), 512);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0);
    DSPE1PJ(out.data(), 64, 0x04000000u, 50, 512, 1023);
    // Addresses index a table, so even with a nonzero amplitude they must stay between 0 and the
    // limit passed last.
    for (int i = 0; i < 64; ++i) {
        EXPECT_GE(out[i], 0);
        EXPECT_LE(out[i], 1023);
    }
    EXPECT_EQ(DSPE1PJ(out.data(), 4, 0x01000000u, 10, 0, 1023), 3); // no centre: no division by it
}

// The rows show that a higher reading replaces the held one at once, a slightly lower one pulls it
// down by the weight, and one far below, 1 against 5, also replaces it directly.
TEST(OndrelAux, PeakDetectAndTableLookup) {
    const struct {
        double n, held, w, expected;
    } peaks[] = {{1.0, 5.0, 0.5, 1.0}, {5.0, 1.0, 0.5, 5.0}, {1.0, 2.0, 0.5, 1.5}, {1.0, 2.0, 1.0, 1.0}};
    for (const auto& c : peaks)
        EXPECT_DOUBLE_EQ(PeakDetect(c.n, c.held, c.w), c.expected);

    double xs[4] = {0, 1, 2, 4}, ys[4] = {10, 20, -100000.0, 40};
    EXPECT_DOUBLE_EQ(noline01(-5, 4, xs, ys), 10);
    EXPECT_DOUBLE_EQ(noline01(0.25, 4, xs, ys), 12.5);
    // An entry of -100000 marks a gap: the lookup returns the marker itself, where plain
    // interpolation would give -49990. Outside the table the end values hold, and an empty table
    // gives 0.
    EXPECT_DOUBLE_EQ(noline01(1.5, 4, xs, ys), -100000.0);
    EXPECT_DOUBLE_EQ(noline01(9, 4, xs, ys), 40);
    EXPECT_DOUBLE_EQ(noline01(1, 0, xs, ys), 0.0);
}

TEST(OndrelAux, TemplateLeftovers) {
    // Compared as escaped bytes, so the result does not depend on the encoding of this source.
    EXPECT_STREQ(GetResult(), "\xC2\xF1\xE5 \xF0\xE0\xE1\xEE\xF2\xE0\xE5\xF2!");
    EXPECT_EQ(fnOndrel(), 42);
    EXPECT_EQ(nOndrel, 0);
    COndrel a, b;
    EXPECT_EQ(&(a = b), &a);
}
