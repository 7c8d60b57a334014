// Jitter masks and thresholds, scale steps, highlight colours and the
// general settings defaults.
#include "DataD.h"
#include "GeneralReg.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The limit is flat at 150 up to 2400, then falls as 360000/f: 72 at 5000, 60 at 6000, 20 at
// 18000. It stays at 20 up to 100000, and beyond that the answer is 188 again, as below the first
// point.
TEST(JitterMasks, ToleranceThreshold) {
    const std::pair<int, double> cases[] = {
        {10, 188}, {16, 188}, {20, 150}, {1000, 150}, {2400, 150},
        {5000, 72}, {6000, 60}, {18000, 20}, {100000, 20}, {200000, 188},
    };
    for (const auto& [f, expected] : cases)
        EXPECT_NEAR(CDataD::MTJGetThreshold(f), expected, 0.5) << f;
    // Between the first two points the line falls on log-log axes.
    EXPECT_LT(CDataD::MTJGetThreshold(18), 188);
    EXPECT_GT(CDataD::MTJGetThreshold(18), 150);
    EXPECT_EQ(CDataD::_dMTJ_MASK_POINTS_X(4), 100000);
    EXPECT_EQ(CDataD::_dMTJ_MASK_POINTS_Y(0), 188);
}

// Here the line between two points is straight in f itself, unlike the log-log jitter tolerance.
// For type 0, 220 is midway between 40 and 400, so the limit is midway between 0.5 and -19.5,
// which is -9.5. Outside the points the limit is 0.5.
TEST(JitterMasks, TransferThreshold) {
    struct Case {
        int f, type;
        double expected;
    } cases[] = {
        {220, 0, -9.5}, {16, 0, 0.5}, {10, 0, 0.5}, {40, 0, 0.5}, {400, 0, -19.5},
        {1400, 1, 0.5}, {7700, 1, -9.5}, {68000, 2, (0.5 - 8.4) / 2}, {200000, 2, 0.5},
        {220, 7, -9.5}, // unknown types use type 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CDataD::JTFGetThreshold(c.f, c.type), c.expected, 1e-9) << c.f << " type " << c.type;
    EXPECT_EQ(CDataD::JTFGetMaskPointsX(2)[2], 36000);
    EXPECT_EQ(CDataD::JTFGetMaskPointsY(2)[3], -8.4);
    // A type out of range gets the table of type 0, matching the threshold's fallback for type 7.
    EXPECT_EQ(CDataD::JTFGetMaskPointsX(-1), CDataD::JTFGetMaskPointsX(0));
}

TEST(ScaleSteps, FirstStepThatHoldsTheValue) {
    EXPECT_EQ(CDataD::GetAmpNumber_SG_J(0.09), 0);
    EXPECT_EQ(CDataD::GetAmpNumber_SG_J(0.1), 1);
    EXPECT_EQ(CDataD::GetAmpNumber_SG_J(500), 11);
    EXPECT_EQ(CDataD::GetAmpNumber_SG_S(9), 0);
    // In this scale 9 still belongs to step 0 and anything above it moves on; likewise 4500 gives
    // 14 and 4501 gives 15.
    EXPECT_EQ(CDataD::GetAmpNumber_SG_S(9.1), 1);
    EXPECT_EQ(CDataD::GetAmpNumber_SG_S(4500), 14);
    EXPECT_EQ(CDataD::GetAmpNumber_SG_S(4501), 15);
    EXPECT_EQ(CDataD::GetAmpNumber_PS(0.9), 0);
    EXPECT_EQ(CDataD::GetAmpNumber_PS(7.3), 8);

    // The step is chosen from the quotient of the two arguments, so 30 over 10 gives the same 3 as
    // 3 over 1.
    EXPECT_EQ(CDataD::fSignalScaleCount1(3, 1), 3);
    EXPECT_EQ(CDataD::fSignalScaleCount1(5000, 1), 12);
    EXPECT_EQ(CDataD::fSignalScaleCount1(1, 1), 1);
    EXPECT_EQ(CDataD::fSignalScaleCount1(30, 10), 3); // 3.0, in floating point
    EXPECT_EQ(CDataD::fSignalScaleCount1(5, 0), 12);  // no divide-by-zero trap
    // 0/0 is NaN and must end on step 1, whereas 5/0 is infinite and ends on 12 like 5000.
    EXPECT_EQ(CDataD::fSignalScaleCount1(0, 0), 1);
}

TEST(Colours, HighlightWrapsEachComponent) {
    const COLORREF c = RGB(64, 128, 192) | 0x01000000;
    // With 1 each component gains 64 modulo 256, so 192 becomes 0; with 0 it loses 64, so 10
    // becomes 202 and 63 becomes 255. No carry reaches the next component, and the top byte is
    // dropped.
    EXPECT_EQ(CDataD::HIGHLIGHT_COLOR(c, 1), RGB(128, 192, 0));
    EXPECT_EQ(CDataD::HIGHLIGHT_COLOR(c, 0), RGB(0, 64, 128));
    EXPECT_EQ(CDataD::HIGHLIGHT_COLOR(RGB(10, 250, 63), 0), RGB(202, 186, 255));
}

TEST(Colours, StopSymbol) {
    CString text(u"12.5");
    CDataD::AddStopSymbol(text);
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(text)), u"12.5 \u25CF");
}

TEST(GeneralRegDefaults, Bytes) {
    GeneralReg reg;
    // The fill pattern makes any byte that SetDefGeneralReg leaves unset show up in the comparison
    // below.
    std::memset(&reg, 0xA5, sizeof reg);
    CDataD::SetDefGeneralReg(reg);
    // The expected image, little-endian, written out byte by byte.
    const BYTE expected[40] = {
        0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
        0x50, 0x7F, 0x50, 0x00, 0xCC, 0xE8, 0xE8, 0x00, 0xFF, 0xFF, 0x7F, 0x00,
        0xFF, 0x00, 0xFF, 0x00, 0x6E, 0x00, 0xA0, 0x00, 0xC0, 0x50, 0x00, 0x00,
    };
    EXPECT_EQ(std::memcmp(&reg, expected, sizeof expected), 0);
}

} // namespace
