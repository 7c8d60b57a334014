// Text output and measuring, on the fixed-metric test face so that layouts do
// not depend on the installed fonts.
#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

HFONT TestFont(int height) {
    return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        raster = std::make_shared<q5::Raster>(64, 32, 0x808080);
        dc = q5::CreateRasterDC(raster);
        font = TestFont(-8);  // cells of 4 x 8 pixels, ascent 6
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    void TearDown() override {
        DeleteDC(dc);
        DeleteObject(font);
    }
    int InkLeft(int y0, int y1) const {
        for (int x = 0; x < raster->Width(); ++x)
            for (int y = y0; y < y1; ++y)
                if (raster->Get(x, y) == 0) return x;
        return -1;
    }
    std::shared_ptr<q5::Raster> raster;
    HDC dc = nullptr;
    HFONT font = nullptr;
};

TEST_F(Text, ExtentsAndMetricsOfTheFixedFace) {
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, u"abc", 3, &s));
    EXPECT_EQ(s.cx, 12);
    EXPECT_EQ(s.cy, 8);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    int fit = 0, dx[5] = {};
    GetTextExtentExPoint(dc, u"abcde", 5, 10, &fit, dx, &s);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[4], 20);
}

TEST_F(Text, AlignmentPlacesTheRun) {
    struct Case {
        UINT align;
        int x, expectLeft;
    };
    for (const Case c : {Case{TA_LEFT, 10, 10}, Case{TA_RIGHT, 30, 18}, Case{TA_CENTER, 30, 24}}) {
        raster->Fill(0x808080);
        SetTextAlign(dc, c.align);
        TextOut(dc, c.x, 0, u"abc", 3);
        EXPECT_EQ(InkLeft(0, 8), c.expectLeft) << c.align;
    }
}

TEST_F(Text, OpaqueModeFillsTheCellWithTheBackground) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    TextOut(dc, 0, 0, u"a b", 3);
    EXPECT_EQ(raster->Get(5, 7), 0xFFFFFFu);  // the blank is painted
    EXPECT_EQ(raster->Get(12, 0), 0x808080u);  // right of the run
}

TEST_F(Text, DrawTextLayouts) {
    struct Case {
        const char16_t* text;
        UINT format;
        RECT rect;
        int height;   // returned
        int right;    // of the calculated rectangle, or -1
    };
    const Case cases[] = {
        {u"abc", DT_CALCRECT | DT_SINGLELINE, {0, 0, 100, 0}, 8, 12},
        {u"ab\ncdef", DT_CALCRECT, {0, 0, 100, 0}, 16, 16},
        {u"aa bb cc", DT_CALCRECT | DT_WORDBREAK, {0, 0, 16, 0}, 24, 8},
        {u"aa bb cc", DT_CALCRECT | DT_WORDBREAK, {0, 0, 20, 0}, 16, 20},
        {u"&File", DT_CALCRECT | DT_SINGLELINE, {0, 0, 100, 0}, 8, 16},
        {u"&File", DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, {0, 0, 100, 0}, 8, 20},
    };
    for (const Case& c : cases) {
        RECT r = c.rect;
        EXPECT_EQ(DrawText(dc, c.text, -1, &r, c.format), c.height);
        if (c.right >= 0) {
            EXPECT_EQ(r.right, c.right);
        }
    }
}

TEST_F(Text, DrawTextCentresClipsAndShortensWithEllipsis) {
    RECT r{0, 0, 40, 16};
    DrawText(dc, u"ab", 2, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(InkLeft(0, 16), 16);
    raster->Fill(0x808080);
    RECT narrow{0, 0, 14, 8};
    DrawText(dc, u"abcdefgh", 8, &narrow, DT_SINGLELINE);
    EXPECT_EQ(raster->Get(20, 4), 0x808080u);  // clipped at the rectangle
    raster->Fill(0x808080);
    RECT e{0, 0, 24, 8};
    DrawText(dc, u"abcdefgh", 8, &e, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    RECT calc = e;
    DrawText(dc, u"abcdefgh", 8, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(calc.right, 24);
}

// A run partly outside the clip draws what lies inside it and nothing
// beyond: one that starts left of the clip and runs into it, one that starts
// inside and runs out on the right, each far enough out that only its other
// end reaches the clip; clipped by the DC's clip region and by ExtTextOut's
// own rectangle. The test face's glyphs are boxes of 3 columns in 4, so the
// ink expected on a row is worked out column by column.
TEST_F(Text, APartlyClippedRunDrawsItsVisiblePart) {
    const RECT clip{20, 0, 44, 32};
    const char16_t* text = u"aaaaaaaaaaaa";  // 12 cells, 48 pixels
    struct Case {
        const char* side;
        int x;
        bool ownRectangle;  // ETO_CLIPPED, else the clip region
    };
    const Case cases[] = {{"left", -16, false}, {"left", -16, true}, {"right", 32, false}, {"right", 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.side) + (c.ownRectangle ? ", ExtTextOut's rectangle" : ", the clip region"));
        raster->Fill(0x808080);
        const int saved = SaveDC(dc);
        if (c.ownRectangle) {
            ExtTextOut(dc, c.x, 0, ETO_CLIPPED, &clip, text, 12, nullptr);
        } else {
            IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
            TextOut(dc, c.x, 0, text, 12);
        }
        RestoreDC(dc, saved);
        std::string expected, seen;
        for (int x = 0; x < raster->Width(); ++x) {
            const bool inRun = x >= c.x && x < c.x + 48 && (x - c.x) % 4 != 3;
            expected += inRun && x >= clip.left && x < clip.right ? '#' : '.';
            seen += raster->Get(x, 3) == 0 ? '#' : '.';
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST(Fonts, RealFacesRenderCyrillicAndBoldIsWider) {
    auto raster = std::make_shared<q5::Raster>(80, 24, 0xFFFFFF);
    HDC dc = q5::CreateRasterDC(raster);
    HFONT normal = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HFONT bold = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, u"Tahoma");
    SelectObject(dc, normal);
    SIZE n{}, b{};
    GetTextExtentPoint32(dc, u"Приказ", 6, &n);
    TextOut(dc, 0, 0, u"Приказ", 6);
    int ink = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) ink += raster->Get(x, y) == 0;
    EXPECT_GT(ink, 20);
    SelectObject(dc, bold);
    GetTextExtentPoint32(dc, u"Приказ", 6, &b);
    EXPECT_GT(b.cx, n.cx);
    EXPECT_GE(n.cy, 14);
    DeleteDC(dc);
    DeleteObject(normal);
    DeleteObject(bold);
}

} // namespace
