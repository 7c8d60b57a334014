/*
 * Checks generated input blocks by running them through the real signal library and comparing the
 * evaluation code and measured values with what the generator put in. Each test builds a block in
 * memory, runs it, then reads the result table, so a reading belongs to the run before it. The
 * last test instead checks the files written from the same generator.
 */
#include "ImitationInputs.h"

#include "Address.h"
#include "E1Data.h"
#include "FFT.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The real DSP library, set up as the cable analysis sets it up at 10,240 kHz.
struct Dsp {
    CFFT fft;
    explicit Dsp(double fs = 10240.0) {
        EXPECT_TRUE(fft.IsLoadedFFT());
        // The last frequencies scale with the sampling rate: at 10,240 kHz, fs / 1024 is 10 kHz
        // and 0.4 * fs is 4,096 kHz.
        EXPECT_EQ(fft.__E1m_Sgn_Set(fs, 0.0, 0.0, 2048, 12, 0.003, 120.0, fs / 1024, 0.4 * fs, 100.0), 1);
    }
    short Run(std::vector<std::int16_t>& block, short kind = 0) {
        return fft.__E1m_Sgn(block.data(), 0.0, kind);
    }
    // Single value of a result key, NaN when the key holds none.
    double Value(int key) {
        Val* values = nullptr;
        Nam* names = nullptr;
        fft.__E1m_Res_Get(&values, &names);
        // NaN fails any EXPECT_NEAR, so a missing result cannot pass as a number.
        return values && values[key].n == 1 ? values[key].y[0] : std::nan("");
    }
};

std::vector<std::int16_t> Block(int kind, double gainDb = 0.0, int slice = 0) {
    std::vector<std::int16_t> b(q5imit::kBlockSamples);
    // Gain and slice swap places between this helper and MakeInputBlock. EXPECT is used because
    // ASSERT needs a function returning void.
    EXPECT_TRUE(q5imit::MakeInputBlock(kind, slice, gainDb, b.data()));
    return b;
}

TEST(ImitationInputs, EachCableInputIsRecognisedAsWhatItsKindMeasures) {
    Dsp dsp;
    struct Case {
        int kind;
        short evaluation;
    };
    // Noise only; single tone; multi-tone; reflectogram.
    const Case cases[] = {{6, 0}, {8, 1}, {9, 2}, {10, 3}};
    for (const Case& c : cases) {
        auto block = Block(c.kind);
        EXPECT_EQ(dsp.Run(block), c.evaluation) << "kind " << c.kind;
    }
    // The loop ended on the reflectogram, so the tone is run again before its frequency is read.
    auto tone = Block(8);
    ASSERT_EQ(dsp.Run(tone), 1);
    EXPECT_NEAR(dsp.Value(kFreq_kHz), 1000.0, 0.5);
}

TEST(ImitationInputs, TenDecibelsWeakerReadsTenDecibelsLower) {
    // Noise level (A_N), tone level (A_D) and E1 signal level (A_E).
    struct Case {
        int kind;
        int key;
    };
    const Case cases[] = {{6, kNois_dBm}, {8, kSign_dBm}, {7, kSign_dBm}};
    for (const Case& c : cases) {
        Dsp dsp;
        auto strong = Block(c.kind);
        dsp.Run(strong);
        Val* values = nullptr;
        Nam* names = nullptr;
        dsp.fft.__E1m_Res_Get(&values, &names);
        // Copied out as a number before the weaker block is run, because the same result table is
        // fetched again afterwards.
        const double a = values[c.key].y ? values[c.key].y[0] : std::nan("");
        auto weak = Block(c.kind, -10.0);
        dsp.Run(weak);
        dsp.fft.__E1m_Res_Get(&values, &names);
        const double b = values[c.key].y ? values[c.key].y[0] : std::nan("");
        EXPECT_NEAR(a - b, 10.0, 0.3) << "kind " << c.kind;
    }
}

TEST(ImitationInputs, LinePulsesGiveTheGeneratorsWidthAndAmplitude) {
    const double rate = E1Data::FR_KHZ_ADC(q5imit::kPulseRateCode);
    Dsp dsp(rate);
    auto block = Block(11);
    ASSERT_EQ(dsp.Run(block, 5), 5);
    // 20 samples at 81,920 kHz: 244 ns; codes times 0.003 V.
    EXPECT_NEAR(dsp.Value(kPls_WdtPP_ns), q5imit::kPulseWidth * 1e6 / rate, 15.0);
    // The 0.15 V tolerance equals 50 codes at 0.003 V each.
    EXPECT_NEAR(dsp.Value(kPls_AmpPP_V), q5imit::kPulseAmplitude * 0.003, 0.15);
    EXPECT_NEAR(dsp.Value(kPls_AmpNP_V), q5imit::kPulseAmplitude * 0.003, 0.15);
}

TEST(ImitationInputs, FilesHoldWholeSlicesAndOnlyMissingOnesAreWritten) {
    q5::test::TempRoots roots;
    const CString folder = CAddress::KORVANE_FOLDER();
    EXPECT_EQ(q5imit::WriteMissingInputs(folder), 6);
    // The second call finds all six files present and must write none.
    EXPECT_EQ(q5imit::WriteMissingInputs(folder), 0);
    CFile f;
    ASSERT_TRUE(f.Open(folder + _T("\\ImpulsSimul.Dat"), CFile::modeRead | CFile::typeBinary));
    EXPECT_EQ(f.GetLength(), ULONGLONG(q5imit::kBlockBytes) * q5imit::kSlicesPerFile);
    std::vector<std::int16_t> first(q5imit::kBlockSamples);
    ASSERT_EQ(f.Read(first.data(), q5imit::kBlockBytes), UINT(q5imit::kBlockBytes));
    // Slice 0 at 0 dB is generated afresh here, so the generator must give identical samples on
    // every call.
    EXPECT_EQ(first, Block(11));
}

} // namespace
