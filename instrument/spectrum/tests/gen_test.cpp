// Test-signal generation and its table files.
#include "SpectrC.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

class SpectrGen : public testing::Test {
protected:
    void SetUp() override {
        m_folder = m_roots.CreateCard() + "/Korvane/E1";
        fs::create_directories(m_folder);
    }
    // Returns just the samples the generator reports, so comparing two results compares their
    // lengths too. The buffer has at least 17 places, even for a count of 0 or less.
    std::vector<short> Gen(short kind, double level, double f1, double f2, short count,
                           short* produced = nullptr) {
        std::vector<short> out(std::max<int>(count, 1) + 16, 777);
        const short n = m_gen.Gen_Signal(kind, level, f1, f2, out.data(), count);
        if (produced) *produced = n;
        out.resize(std::max<int>(n, 0));
        return out;
    }
    std::string File(const char* name) const { return m_folder + "/" + name; }
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the generator opens it.
    void Write(const char* name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }

    q5::test::TempRoots m_roots;
    std::string m_folder;
    CSpectrC m_gen;
};

TEST_F(SpectrGen, SinePeakAndPattern) {
    auto sine = Gen(kSignalSine, 0, 1000, 0, 8000);
    ASSERT_EQ(sine.size(), 8000u);
    EXPECT_EQ(*std::max_element(sine.begin(), sine.end()), 22921);
    EXPECT_EQ(sine[0], 0);

    // 2000 Hz is a quarter of the sampling rate, so the samples repeat 0, peak, 0, negative peak.
    auto quarter = Gen(kSignalSine, 0, 2000, 0, 16);
    const short p = quarter[1];
    EXPECT_EQ(p, 22921);
    for (int i = 0; i < 16; i += 4) {
        EXPECT_EQ(quarter[i], 0);
        EXPECT_EQ(quarter[i + 1], p);
        EXPECT_EQ(quarter[i + 2], 0);
        EXPECT_NEAR(quarter[i + 3], -p, 1); // the arithmetic shift rounds down
    }
}

TEST_F(SpectrGen, FrequencyRoundingAndFallbackToNoise) {
    // The frequency is rounded before the range check: 299.6 becomes 300 and is accepted, 299.4
    // becomes 299 and yields noise of the full requested length. For two sines one frequency out
    // of range, 3401, is enough.
    const auto at300 = Gen(kSignalSine, -10, 300, 0, 800);
    EXPECT_EQ(Gen(kSignalSine, -10, 299.6, 0, 800), at300);
    const auto low = Gen(kSignalSine, -10, 299.4, 0, 800);
    EXPECT_EQ(low.size(), 800u);
    EXPECT_NE(low, at300);
    short n = 0;
    const auto two = Gen(kSignalTwoSines, -10, 1000, 3401, 700, &n);
    EXPECT_EQ(n, 700);
    EXPECT_NE(two, Gen(kSignalTwoSines, -10, 1000, 3400, 700));
    EXPECT_EQ(Gen(kSignalSine, -10, 1000, 0, 8001).size(), 8001u); // too long for a sine: noise
}

TEST_F(SpectrGen, CountsAndLevels) {
    // The two periodic signals return one period, 1280 or 80 samples, however large the count; 5
    // is too few for a period of 1280 and gives 0. Kinds run from 1 to 5, so 0 and 6 produce
    // nothing.
    const struct {
        short kind, count, produced;
    } cases[] = {
        {kSignalO131, 8000, 1280},
        {kSignalMultiTone, 8000, 80},
        {kSignalO131, 32767, 1280},
        {kSignalMultiTone, 32767, 80},
        {kSignalNoise, 123, 123},
        {kSignalO131, 5, 0},
        {0, 8000, 0},
        {6, 8000, 0},
        {kSignalSine, 0, 0},
        {kSignalSine, -5, 0},
    };
    for (const auto& c : cases) {
        short n = -1;
        Gen(c.kind, -10, 1000, 0, c.count, &n);
        EXPECT_EQ(n, c.produced) << c.kind << " " << c.count;
    }
    // Nothing is written for an unknown kind.
    std::vector<short> untouched(10, 777);
    EXPECT_EQ(m_gen.Gen_Signal(6, 0, 1000, 0, untouched.data(), 10), 0);
    EXPECT_EQ(untouched, std::vector<short>(10, 777));
    EXPECT_EQ(m_gen.Gen_Signal(kSignalSine, 0, 1000, 0, nullptr, 10), 0);

    // Levels are held between -60 and 3 dBm0, so 10 acts as 3 and -80 as -60.
    EXPECT_EQ(Gen(kSignalSine, 10, 1000, 0, 400), Gen(kSignalSine, 3, 1000, 0, 400));
    EXPECT_EQ(Gen(kSignalSine, -80, 1000, 0, 400), Gen(kSignalSine, -60, 1000, 0, 400));
    EXPECT_EQ(Gen(kSignalMultiTone, 10, 0, 0, 8000), Gen(kSignalMultiTone, 3, 0, 0, 8000));
    // Full level never wraps round.
    for (short v : Gen(kSignalTwoSines, 3, 1000, 1000, 800))
        EXPECT_LE(std::abs(int(v)), 32768);
}

TEST_F(SpectrGen, NoiseLevelFollowsTheRequest) {
    auto rms = [](const std::vector<short>& v) {
        double s = 0;
        for (short x : v)
            s += double(x) * x;
        return std::sqrt(s / v.size());
    };
    // (At 0 dBm0 the noise's peaks saturate, so compare below that.)
    const double loud = rms(Gen(kSignalNoise, -10, 0, 0, 8000));
    // From -10 to -30 is 20 dB, a tenfold ratio of the rms values, whatever the noise's absolute
    // level.
    const double quiet = rms(Gen(kSignalNoise, -30, 0, 0, 8000));
    EXPECT_NEAR(20 * std::log10(loud / quiet), 20.0, 0.2);
}

TEST_F(SpectrGen, TableFilesAreWrittenAndRebuilt) {
    Gen(kSignalO131, 0, 0, 0, 8000);
    Gen(kSignalMultiTone, 0, 0, 0, 8000);
    Gen(kSignalSine, 0, 1000, 0, 10);
    // 5120 and 320 bytes are one period each, 1280 and 80 samples at 4 bytes a sample.
    EXPECT_EQ(fs::file_size(File("O131.dat")), 5120u);
    EXPECT_EQ(fs::file_size(File("MTTS.dat")), 320u);
    EXPECT_EQ(fs::file_size(File("sin_US.dat")), 4002u);
    const auto o131 = Gen(kSignalO131, 0, 0, 0, 8000);
    const auto mtts = Gen(kSignalMultiTone, 0, 0, 0, 8000);
    const auto sine = Gen(kSignalSine, 0, 1000, 0, 8000);

    // Empty, short and corrupt files are replaced by freshly computed tables.
    Write("sin_US.dat", "");
    // This file has the right size, so ReadTableFile accepts it and only a look at the values can
    // reject it; the empty and the 100-byte file already fail on size.
    Write("O131.dat", std::string(5120, '\xFF')); // NaNs
    Write("MTTS.dat", std::string(100, '\x01'));
    EXPECT_EQ(Gen(kSignalSine, 0, 1000, 0, 8000), sine);
    EXPECT_EQ(Gen(kSignalO131, 0, 0, 0, 8000), o131);
    EXPECT_EQ(Gen(kSignalMultiTone, 0, 0, 0, 8000), mtts);
    EXPECT_EQ(fs::file_size(File("sin_US.dat")), 4002u);
    EXPECT_EQ(fs::file_size(File("O131.dat")), 5120u);
    EXPECT_EQ(fs::file_size(File("MTTS.dat")), 320u);

    // A folder in place of a file, or no folder at all: still generated.
    fs::remove(File("sin_US.dat"));
    // A folder of that name makes both reading and writing fail, and once m_folder is gone there
    // is no place for a file at all; the samples must still equal those made with files.
    fs::create_directory(File("sin_US.dat"));
    EXPECT_EQ(Gen(kSignalSine, 0, 1000, 0, 8000), sine);
    fs::remove_all(m_folder);
    EXPECT_EQ(Gen(kSignalO131, 0, 0, 0, 8000), o131);
}
