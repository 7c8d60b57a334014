/*
 * Checks the path of an image line from its text form to pixels: parsing points and colours,
 * attaching labels, measuring how far labels reach past the picture, splitting them into rows, and
 * drawing. The parsing tests start from text, while the measuring and drawing tests fill the line
 * fields by hand. The drawing tests share a fixture that puts a device context over a small white
 * raster in memory, so results are read back as single pixels or pixel counts.
 */
#include "ImageLine.h"

#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/msgbox.h>
#include <platform/raster.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ImageLine, ParsesPointsAndColours) {
    // The text gives the beginning, two middle points and the end, then an optional colour. The
    // second middle point has no column here and is not compared. Out-of-range numbers are clamped
    // to the field: 99999 becomes 32767, and for colours 300 becomes 255 and -5 becomes 0.
    struct Case {
        const char* text; // after the flags character
        bool ok;
        int bx, by, m1x, m1y, ex, ey;
        int r, g, b;
    } cases[] = {
        {" 10,20; 0,0; 0,0; 120,80;", true, 10, 20, 0, 0, 120, 80, 255, 128, 64},
        {" 10,20; 5,6; 0,0; 120,80; 255;0;0", true, 10, 20, 5, 6, 120, 80, 255, 0, 0},
        {" 1,2; 3,4; 5,6; 7,8; 255;255;255  ", true, 1, 2, 3, 4, 7, 8, 255, 255, 255},
        {" 1,2; 0,0; 0,0; 7,89", true, 1, 2, 0, 0, 7, 8, 255, 128, 64}, // last character not taken
        {" 1,2; 0,0; 7,8", false, 0, 0, 0, 0, 0, 0, 255, 128, 64},
        {" 1,2; ; ;3,4; 9", true, 1, 2, 0, 0, 3, 4, 9, 128, 64},       // only red given
        {" 99999,-99999; 0,0; 0,0; 1,1; 300;-5;7", true, 32767, -32768, 0, 0, 1, 1, 255, 0, 7},
        {"", false, 0, 0, 0, 0, 0, 0, 255, 128, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh line for each row, so a colour left out of the text shows the default 255, 128,
        // 64 and not the colour of the row before.
        tagImageLine line;
        ASSERT_EQ(ParseImageLine(c.text, line), c.ok);
        // For text that is refused just the result counts; the numbers in those rows are fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(line.nBegX, c.bx);
        EXPECT_EQ(line.nBegY, c.by);
        EXPECT_EQ(line.nMid1X, c.m1x);
        EXPECT_EQ(line.nMid1Y, c.m1y);
        EXPECT_EQ(line.nEndX, c.ex);
        EXPECT_EQ(line.nEndY, c.ey);
        EXPECT_EQ(std::tie(line.nRed, line.nGreen, line.nBlue), std::make_tuple(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)));
    }
}

// The first character of the text is the flags digit, and the rest goes through the same form as
// in the parsing test. At most two line-end characters come off a label, so "x" with three of them
// keeps one.
TEST(ImageLine, AddsLabelsWithoutTheLineEnd) {
    q5::test::MessageBoxRecorder boxes;
    CImageLineArray lines;
    AddImageLine("5 1,1; 0,0; 0,0; 2,2;", "label\r\n", lines);
    AddImageLine("2 1,1; 0,0; 0,0; 2,2;", "x\n\n\n", lines);
    AddImageLine("2 1,1; 2,2", "not a line", lines);
    AddImageLine("2 1,1; 0,0; 0,0; 2,2;", "\r\n", lines);
    const std::string longLabel(170, 'a');
    AddImageLine("2 1,1; 0,0; 0,0; 2,2;", longLabel.c_str(), lines);
    // Four of five calls add a line: the text with two points is dropped without a box, so index 2
    // is the label that was nothing but a line end. The 170-character label is kept whole, yet
    // reported.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].nFlags, 5);
    EXPECT_EQ(lines[0].strLabel, "label");
    EXPECT_EQ(lines[1].strLabel, "x\n");
    EXPECT_EQ(lines[2].strLabel, "");
    EXPECT_EQ(lines[3].strLabel, longLabel);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0].substr(0, 14), u"Длинный текст ");
    FreeImageLines(lines);
    EXPECT_TRUE(lines.empty());
}

// A label is centred on the end of its line. Three rows of 10 reach 15 up from y 4, which gives
// -11; one row at y 95 reaches 95 + 5 = 100, exactly the picture height, so nothing sticks out.
TEST(ImageLine, LabelExtentsAboveAndBelowThePicture) {
    CImageLineArray lines(2);
    lines[0].nEndY = 4;
    lines[0].strLabel = "a`b`c"; // 3 lines of 10: 15 above its end
    lines[1].nEndY = 95;
    lines[1].strLabel = "";     // 1 line: ends at the bottom edge
    int top = 0, bottom = 0;
    GetLabelExtents(lines, 100, 10, top, bottom);
    EXPECT_EQ(top, -11);
    EXPECT_EQ(bottom, 0);
    lines[1].nEndY = 97;
    GetLabelExtents(lines, 100, 10, top, bottom);
    EXPECT_EQ(bottom, 4); // 2 below, plus 2
    // The variables still hold -11 and 4 here, so this also shows that an empty array resets both.
    GetLabelExtents({}, 100, 10, top, bottom);
    EXPECT_EQ(std::tie(top, bottom), std::make_tuple(0, 0));
}

TEST(ImageLine, LabelsSplitAtGraveAccentsIntoSixteenLines) {
    // Twenty "x`" pairs. Fifteen cuts make fifteen pieces of "x", and the sixteenth takes the
    // remaining five pairs with their accents uncut.
    std::string label;
    for (int i = 0; i < 20; ++i)
        label += "x`";
    const auto pieces = SplitLabel(label);
    ASSERT_EQ(pieces.size(), 16u);
    EXPECT_EQ(pieces[15], u"x`x`x`x`x`");
}

class LineRaster : public ::testing::Test {
protected:
    LineRaster() : m_raster(std::make_shared<q5::Raster>(80, 60, 0xFFFFFF)) {
        m_dc.Attach(q5::CreateRasterDC(m_raster));
        // A negative height asks for the character height, not the cell height.
        m_font.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        m_old = m_dc.SelectObject(&m_font);
        m_dc.SetBkMode(TRANSPARENT);
    }
    // The old font goes back before the context is deleted, so m_font is no longer selected
    // anywhere when its own destructor runs after this body.
    ~LineRaster() override {
        m_dc.SelectObject(m_old);
        m_dc.DeleteDC();
    }
    // Counts pixels of one exact colour over the full height, in columns x0 up to but not
    // including x1.
    int Count(uint32_t pixel, int x0 = 0, int x1 = 80) const {
        int n = 0;
        for (int y = 0; y < m_raster->Height(); ++y)
            for (int x = x0; x < x1; ++x)
                n += m_raster->Get(x, y) == pixel;
        return n;
    }
    std::shared_ptr<q5::Raster> m_raster;
    CDC m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};

TEST_F(LineRaster, AWhiteLineDrawsOnlyItsLabel) {
    CImageLineArray lines(1);
    lines[0].nFlags = 4;
    lines[0].nBegX = 2;
    lines[0].nBegY = 2;
    lines[0].nEndX = 30;
    lines[0].nEndY = 30;
    lines[0].nRed = lines[0].nGreen = lines[0].nBlue = 255;
    lines[0].strLabel = "AB";
    DrawImageLines(lines, &m_dc, 0, 0, false);
    // The line ends at x 30 and its label starts to the right of that, so dark grey left of column
    // 32 would mean a misplaced label.
    EXPECT_EQ(Count(0x404040, 0, 32), 0);  // nothing left of the label
    EXPECT_GT(Count(0x404040, 32, 80), 0); // the label, in dark grey
    for (int y = 0; y < 60; ++y)
        EXPECT_EQ(m_raster->Get(30, y), 0xFFFFFFu) << "no side bar at y " << y;
}

TEST_F(LineRaster, AColouredLineSkipsAZeroMiddlePointAndMarksItsLabel) {
    CImageLineArray lines(1);
    lines[0].nFlags = 2; // width 1
    lines[0].nBegX = 0;
    lines[0].nBegY = 10;
    lines[0].nEndX = 20;
    lines[0].nEndY = 10;
    lines[0].nRed = 255;
    lines[0].nGreen = 0;
    lines[0].nBlue = 0;
    lines[0].strLabel = "A";
    // The offset 5, 5 moves the line to run from (5, 15) to (25, 15). A middle point of (0, 0)
    // taken as real would pull it through (5, 5), which is checked to be white.
    DrawImageLines(lines, &m_dc, 5, 5, false);
    EXPECT_EQ(m_raster->Get(10, 15), 0xFF0000u); // on the straight line
    EXPECT_EQ(m_raster->Get(5, 5), 0xFFFFFFu);   // (0, 0) is not a point of it
    // The bar stands at the line's end, x 25, and spans the label's height around y 15, hence the
    // probes at 12 and 19.
    EXPECT_EQ(m_raster->Get(25, 12), 0xFF0000u); // the side bar
    EXPECT_EQ(m_raster->Get(25, 19), 0xFF0000u);
}

} // namespace

namespace {

TEST_F(LineRaster, AWidePenDrawsAThickLineOnlyAlongItsPath) {
    CImageLineArray lines(1);
    lines[0].nFlags = 4; // width 2
    lines[0].nBegX = 5;
    lines[0].nBegY = 40;
    lines[0].nEndX = 70;
    lines[0].nEndY = 40;
    // The viewport origin lifts the output by 5, so the line at y 40 lands on row 35. No colour is
    // set, so it shows the default 255, 128, 64, which is 0xFF8040. Rows 20 and 50 lie 15 away and
    // stay white unless the pen is far too wide.
    m_dc.SetViewportOrg(0, -5);
    DrawImageLines(lines, &m_dc, 0, 0, false);
    EXPECT_EQ(m_raster->Get(30, 35), 0xFF8040u);
    EXPECT_EQ(m_raster->Get(30, 20), 0xFFFFFFu);
    EXPECT_EQ(m_raster->Get(30, 50), 0xFFFFFFu);
}

} // namespace
