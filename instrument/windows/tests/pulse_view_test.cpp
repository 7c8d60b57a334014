// The pulse window's arithmetic: the block's extremes, the gate, the nominal
// amplitude and the mask fit, the amplitude step, the table rows, the result
// lines, the raw dump and the pulse record's layout.
#include "PulseView.h"

#include "Address.h"
#include "CL.h"
#include "PulseSignals.h"
#include "QentisFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

using namespace q5pulse;
using qentis_test::kPulsePeriodNs;
using qentis_test::Pulses;
using qentis_test::PulseResult;

namespace {

} // namespace

// Stored pulses are read back by these offsets, so moving a field would make existing records
// unreadable. The points take 780 - 140 = 640 bytes, 80 doubles, and the samples 4876 - 780 = 4096
// bytes, 2048 of two bytes. Offset 140 is no multiple of 8, so the struct has to stay packed.
TEST(PulseRecord, LayoutOfTheStoredPulse) {
    EXPECT_EQ(sizeof(tagADCPulseRecord), 4876u);
    EXPECT_EQ(sizeof(tagADCResult), 140u);
    EXPECT_EQ(offsetof(tagADCResult, iOverload), 24u);
    EXPECT_EQ(offsetof(tagADCResult, dParam), 28u);
    EXPECT_EQ(offsetof(tagADCResult, uPointsMark), 132u);
    EXPECT_EQ(offsetof(tagADCResult, iSec), 136u);
    EXPECT_EQ(offsetof(tagADCPulseRecord, dPoints), 140u);
    EXPECT_EQ(offsetof(tagADCPulseRecord, usSamples), 780u);
}

// Each extreme occurs twice, and the earlier index must win: 7 over 300 and 11 over 2000. A later
// equal sample therefore may not replace the one already found.
TEST(PulseBlock, ExtremesKeepTheirFirstIndex) {
    std::vector<std::int16_t> s(ADC_PULSE_SAMPLES, 0);
    s[7] = 900;
    s[300] = 900;
    s[11] = -5;
    s[2000] = -5;
    const BlockExtremes e = FindExtremes(s.data(), int(s.size()));
    EXPECT_EQ(e.max, 900);
    EXPECT_EQ(e.maxAt, 7);
    EXPECT_EQ(e.min, -5);
    EXPECT_EQ(e.minAt, 11);
}

// A result passes only with 80 points, a balance below 100, a non-zero mark and finite numbers
// throughout. Each row breaks at most one condition, so a failure names its cause.
TEST(PulseGate, OnlyWholeValidBalancedResultsAreFitted) {
    const std::vector<double> v = Pulses(3.0);
    struct Case {
        const char* what;
        int points;
        double balance;
        std::uint32_t mark;
        bool bad;
        bool passes;
    } cases[] = {
        {"a good result", 80, 1.0, ADC_POINTS_MARK, false, true},
        {"any non-zero mark counts as valid", 80, 99.99, 7, false, true},
        {"energy balance 100", 80, 100.0, ADC_POINTS_MARK, false, false},
        {"another point count", 40, 1.0, ADC_POINTS_MARK, false, false},
        {"not valid", 80, 1.0, 0, false, false},
        {"a value that is not finite", 80, 1.0, ADC_POINTS_MARK, true, false},
    };
    for (const Case& c : cases) {
        tagADCResult r = PulseResult(0.0, c.balance);
        r.iPoints = c.points;
        r.uPointsMark = c.mark;
        // A copy for each case, so that the NAN written for one doesn't reach the next.
        std::vector<double> values = v;
        if (c.bad)
            values[5] = NAN;
        EXPECT_EQ(PassesGate(r, values.data()), c.passes) << c.what;
    }
    // The attenuation has to be finite as well, even when all the points are good.
    tagADCResult r = PulseResult(NAN);
    EXPECT_FALSE(PassesGate(r, v.data()));
}

// The nominal amplitude is 3 V lowered by the attenuation: 6.0206 dB halves it, 3 x 10^(-6.0206 /
// 20) = 1.5. Each of the two pulses is judged against the mask on its own.
TEST(PulseFit, GoodPulseFitsAndOneOutsideTheMaskDoesNot) {
    const tagADCResult r = PulseResult(0.0);
    EXPECT_DOUBLE_EQ(NominalAmplitude(r), 3.0);
    EXPECT_NEAR(NominalAmplitude(PulseResult(6.0206)), 1.5, 1e-3);
    Fit fit;
    FitPulses(Pulses(3.0).data(), 3.0, kPulsePeriodNs, fit);
    EXPECT_EQ(fit.inMask[0], 1);
    EXPECT_EQ(fit.inMask[1], 1);
    EXPECT_NEAR(fit.shift[0], -0.5, 1.0);
    // 1.4 times the nominal amplitude rises above the mask's 1.2.
    FitPulses(Pulses(3.0, 4.2).data(), 3.0, kPulsePeriodNs, fit);
    EXPECT_EQ(fit.inMask[0], 1);
    EXPECT_EQ(fit.inMask[1], 0);
    EXPECT_EQ(fit.shift[1], -0.5);  // no fit: the shift stays
}

// Going up takes one value, going down normally three in a row. At step 4 the value 3.5 counts as
// small, and the third one leads to step 3 with the count back at 0, while 3.7 is not small and
// clears the count. A value of 2.0 is small against the step below that too and doesn't wait. NAN
// must leave even the count alone, although it compares as below nothing.
TEST(PulseAmpStep, HysteresisAndTheTopStep) {
    struct Case {
        const char* what;
        int step, count;
        double v;
        int times;
        int wantStep, wantCount;
    } cases[] = {
        {"one above the step jumps at once", 2, 0, 3.5, 1, 3, 0},
        {"above 7.2 V the top step stays", 4, 0, 7.5, 1, 7, 0},
        {"far above stays within the eight steps", 7, 0, 100.0, 1, 7, 0},
        {"three small ones step down once", 4, 0, 3.5, 3, 3, 0},
        {"two small ones keep the step", 4, 0, 3.5, 2, 4, 2},
        {"below 0.9 x step[-2] as well: down at once", 4, 0, 2.0, 1, 3, 0},
        {"not below 0.9 x step[-1] clears the count", 4, 2, 3.7, 1, 4, 0},
        {"step 0 stays", 0, 0, 0.1, 5, 0, 0},
        {"no amplitude changes nothing", 4, 1, NAN, 1, 4, 1},
    };
    for (const Case& c : cases) {
        AmpStep a;
        a.step = c.step;
        a.count = c.count;
        for (int i = 0; i < c.times; ++i)
            a.Update(c.v);
        EXPECT_EQ(a.step, c.wantStep) << c.what;
        EXPECT_EQ(a.count, c.wantCount) << c.what;
    }
    // 1.2 x 3.0 = 3.6: the step is chosen by the top of the mask, not by the nominal amplitude.
    EXPECT_NEAR(StepAmplitude(PulseResult(0.0)), 3.6, 1e-12);
}

// The values rise by 0.1 per point, so position 2.5 lies halfway between 0.2 and 0.3. Positions
// outside the pulse take the nearest end value instead of reading past the array.
TEST(PulseTable, RowsThroughInterpolation) {
    double v[kPointsPerPulse] = {};
    for (int j = 0; j < kPointsPerPulse; ++j)
        v[j] = j * 0.1;
    EXPECT_DOUBLE_EQ(ValueAt(v, kPointsPerPulse, 2.5), 0.25);
    EXPECT_DOUBLE_EQ(ValueAt(v, kPointsPerPulse, -3.0), 0.0);   // the first before the start
    EXPECT_DOUBLE_EQ(ValueAt(v, kPointsPerPulse, 45.0), 3.9);   // the last after the end
    // The shift is subtracted from the row: 2 - (-0.5) = 2.5 gives 0.25, at the time 2 x 12.5 =
    // 25.0. In the next check 0 - 0.5 lies before the start and gives the first value.
    EXPECT_EQ(TableRow(2, 12.5, v, -0.5), CString(u" 25.0         0.25"));
    EXPECT_EQ(TableRow(0, 12.5, v, 0.5), CString(u"  0.0         0.00"));
}

// Parameter k is set to 20 + k, so a printed number tells which parameter it came from: 24.0 is
// number 4 and 30.00 is number 10. The order depends on the orientation, with the balance second
// in landscape and fourth in portrait.
TEST(PulseLines, OrderOfLandscapeAndPortrait) {
    tagADCResult r = PulseResult(1.0);
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k)
        r.dParam[k] = 20 + k;
    r.iOverload = 1;
    const std::vector<CString> land = ResultLines(r, true);
    ASSERT_EQ(land.size(), 13u);
    // The parameters are whole numbers, so 22.5 can't be one of them copied; this line is
    // calculated.
    EXPECT_EQ(land[0], CString(u"Затухание,дБ=   22.5"));
    EXPECT_EQ(land[1].Left(14), CString(u"БалансЭнер,ед="));
    EXPECT_EQ(land[1].Right(6), CString(u" 30.00"));
    EXPECT_EQ(land[4].Left(14), CString(u"АмплитудаПИ,В="));
    EXPECT_EQ(land[5].Right(5), CString(u" 24.0"));
    EXPECT_EQ(land[12], CString(u"Перегрузка!"));
    // The twelve value lines must be equally long to stand in columns. The overload line comes
    // last and is left out of this rule.
    for (std::size_t i = 1; i < 12; ++i)
        EXPECT_EQ(land[i].GetLength(), land[0].GetLength()) << i;
    const std::vector<CString> port = ResultLines(r, false);
    EXPECT_EQ(port[1].Left(14), CString(u"АмплитудаПИ,В="));
    EXPECT_EQ(port[2].Left(14), CString(u"АмплитудаОИ,В="));
    EXPECT_EQ(port[3].Left(14), CString(u"БалансЭнер,ед="));
    r.iOverload = 0;
    EXPECT_EQ(ResultLines(r, false).size(), 12u);
}

class PulseDump : public qentis_test::QentisTest {};

// The first block after arming is skipped, the next three are written and the fifth is ignored.
// Each block is filled with its own number, so the file shows which ones arrived and in what
// order.
TEST_F(PulseDump, LengthThreeWritesBlocksTwoToFour) {
    roots.CreateCard();
    CPulseDump dump;
    dump.SetLength(3);
    dump.Arm();
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES);
    for (int b = 1; b <= 5; ++b) {
        std::fill(block.begin(), block.end(), std::int16_t(b));
        dump.Add(block.data());
    }
    EXPECT_EQ(dump.Countdown(), 0);
    // The offset counts bytes: 2048 samples of two bytes are 4096 per block.
    EXPECT_EQ(dump.Offset(), 3 * 4096);
    const CString path = dump.Path();
    dump.Close();
    HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetFileSize(h, nullptr), 12288u);
    std::vector<std::int16_t> bytes(3 * ADC_PULSE_SAMPLES);
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(h, bytes.data(), 12288, &read, nullptr));
    ::CloseHandle(h);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[ADC_PULSE_SAMPLES], 3);
    EXPECT_EQ(bytes[2 * ADC_PULSE_SAMPLES], 4);
}

// Two different failures, the mapping and the folder, must end the same way: the countdown drops
// to 0, no file is open, and the user is told once.
TEST_F(PulseDump, AFileThatCannotBeMadeStopsTheDumpAndTheProgramGoesOn) {
    roots.CreateCard();
    // A length too large for a mapping: the dump stops with the system's text.
    CPulseDump huge;
    // At 4096 bytes a block this asks for several terabytes.
    huge.SetLength(0x7FFFFFFF);
    huge.Arm();
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 1);
    huge.Add(block.data());
    EXPECT_EQ(huge.Countdown(), 0);
    EXPECT_FALSE(huge.Open());
    // A file where the folder must be: the same.
    const CString adc = CAddress::KORVANE_FOLDER() + u"\\ADC";
    CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\");
    // A plain file named ADC takes the name that the dump needs for its folder. The parent folder
    // is made first, since creating a file doesn't create the path to it.
    HANDLE h = ::CreateFileW(adc, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    CPulseDump blocked;
    blocked.SetLength(2);
    blocked.Arm();
    blocked.Add(block.data());
    EXPECT_FALSE(blocked.Open());
    EXPECT_EQ(blocked.Countdown(), 0);
    // Both failures were told as boxes of the main window, with the mapping named.
    qentis_test::Pump();
    int mapping = 0;
    for (const auto& t : main->Of(WM_MESSAGE_BOX)) {
        auto* text = reinterpret_cast<char16_t*>(t.l);
        mapping += std::u16string(text).find(u"ADCMapping") != std::u16string::npos;
        // The text travels as a pointer in the message and belongs to whoever receives it, so the
        // test frees it here in place of the main window.
        delete[] text;
    }
    EXPECT_EQ(mapping, 2);
}
