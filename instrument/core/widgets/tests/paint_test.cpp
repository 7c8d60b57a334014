// Plot painters: layout arithmetic, exact pixels of the drawing rules on
// small painters, the press-and-hold protocol, and drawing into other DCs.
#include "PaintKinds.h"
#include "plot_fixture.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using q5::test::Heard;
using q5::test::PlotTest;
using q5::test::PumpAll;

constexpr COLORREF kBack = 0x000000;
constexpr COLORREF kA = 0x0000FF;  // channel A, set 0
constexpr COLORREF kB = 0x00FF00;  // channel B, set 0
constexpr UINT kId = 500;

// Reaches the layout helpers a frame or window relies on.
template <class Kind>
struct Probe : Kind {
    using Kind::AnchorX;
    using Kind::FirstGridX;
    using Kind::m_nGraphHeight;
};

std::uint32_t Px(COLORREF c) { return q5::PixelFromColor(c); }

class PaintTest : public PlotTest {
protected:
    // A painter of w x h client pixels at the parent's origin: left margin
    // 20, 16 pixels for the X labels, header 17, the test font.
    template <class P>
    void Make(P& p, int w, int h, UINT pointWidth, UINT lw = 1, const wchar_t* = nullptr, const char16_t* name = u"Plot") {
        ASSERT_TRUE(p.Create(name, 0, CRect(0, 0, w, h), &m_parent, kId));
        DWORD back[2] = {kBack, 0xFFFFFF};
        tagTwoCanalColors colours{kA, kB, 0xFF0000, 0x008000};
        p.SetColorsAndLW(back, &colours, lw);
        p.SetExternalFont(&m_font);
        p.SetAxisShift(20, 16);
        p.SetAxisData(CString(), pointWidth, 0.0, 0, 1.0);
        p.SetGrid(0, 0);
        p.SetStartPointX(0, -1, 0);
    }
    // The painter drawn into a raster of its size.
    static std::shared_ptr<q5::Raster> Draw(CPaintBase& p) {
        CRect r;
        p.GetClientRect(&r);
        auto raster = std::make_shared<q5::Raster>(r.Width(), r.Height(), 0x123456);
        CDC dc;
        dc.Attach(q5::CreateRasterDC(raster));
        p.RePaint(&dc, 0, 0);
        ::DeleteDC(dc.Detach());
        return raster;
    }
};

// ---- layout ----------------------------------------------------------------------

TEST_F(PaintTest, LayoutTable) {
    struct Case {
        int w, h;
        UINT pointWidth, type, divY;
        double gridStep;
        int height, width, maxPoints, divHeight, linesY, stepsX;
    } cases[] = {
        // 100 - 17 header - 16 labels - 3 = 64 high, 200 - 20 = 180 wide.
        {200, 100, 2, 2, 4, 5.0, 64, 180, 89, 16, 5, 18},
        {200, 100, 2, 2, 3, 5.0, 63, 180, 89, 21, 4, 18},   // cut to whole divisions
        {200, 100, 2, 4, 5, 0.0, 60, 180, 89, 12, 6, 0},
        {200, 100, 3, 0, 0, 2.5, 64, 180, 59, 0, 0, 24},
        {200, 10, 2, 2, 4, 5.0, 0, 0, 0, 0, 5, 0},          // lower than the header: nothing else
        {200, 100, 400, 2, 4, 1.0, 64, 180, 0, 16, 5, 0},   // one point wider than the plot
        {200, 100, 0, 2, 4, 5.0, 64, 180, 179, 16, 5, 36},  // width 0 is stored as 1
    };
    for (const Case& c : cases) {
        Probe<CPaintTwo> p;
        Make(p, c.w, c.h, c.pointWidth);
        CString names[8];
        p.SetAxisType(c.type, 8, names, nullptr);
        p.SetAxisData(CString(), c.pointWidth, c.gridStep, c.divY, 1.0);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " w " << c.pointWidth << " type " << c.type);
        EXPECT_EQ(p.m_nGraphHeight, c.height);
        EXPECT_EQ(p.m_nGraphWidth, c.width);
        EXPECT_EQ(p.uMaxPointsCount, UINT(c.maxPoints));
        EXPECT_EQ(p.m_nDivHeight, c.divHeight);
        EXPECT_EQ(p.m_nLinesY, c.linesY);
        EXPECT_EQ(p.m_nStepsX, c.stepsX);
        p.DestroyWindow();
    }
}

TEST_F(PaintTest, RowAxisCountsOnlyShownRows) {
    Probe<CPaintChrono> p;
    Make(p, 200, 100, 2);
    CString names[4] = {u"a", u"b", u"c", u"d"};
    UINT exists[4] = {1, 0, 1, 1};
    p.SetAxisType(1, 4, names, exists);
    p.SetAxisData(CString(), 2, 5.0, 1, 1.0);
    EXPECT_EQ(p.VertExistsCount(), 3u);
    EXPECT_EQ(p.m_nDivHeight, 64 / 3);
    EXPECT_EQ(p.m_nLinesY, 5);
    EXPECT_EQ(p.m_nGraphHeight, 64);  // rows are not cut to whole divisions
    // Text height t = 16 - 3 for the chronogram, header 17.
    EXPECT_EQ(p.GetMinChronoHeight(), int((1 * 0.25 / 3) * 13) + 3 * 13 + 6 + 17);
    p.SetAxisType(2, 4, names, nullptr);
    EXPECT_EQ(p.GetMinChronoHeight(), -1);
}

TEST_F(PaintTest, AnchorColumnAndCursorX) {
    struct Case {
        UINT state;
        int anchor, format;
        int anchorX;
    } cases[] = {
        // left 20, lw 2 (x of column 0 = 23), w 2; 89 columns, 10 points.
        {3, 5, -1, 23 + 2 * 5},
        {2, 0, -1, 23 + 2 * 44},   // state 2: the middle column
        {1, 1, -1, 23 + 2 * 44},   // an anchor set: the middle column
        {1, 0, -1, 23 + 2 * 9},    // live: the last point
        {3, -30, -1, 21},          // never left of the axis
    };
    for (const Case& c : cases) {
        Probe<CPaintTwo> p;
        Make(p, 200, 100, 2, 2);
        p.SetAxisData(CString(), 2, 5.0, 4, 1.0);
        p.SetStartPointX(0, c.format, c.anchor);
        p.uPointCount = 10;
        p.m_uCursorState = c.state;
        EXPECT_EQ(p.AnchorX(), c.anchorX) << c.state << " " << c.anchor;
        // One grid line passes the anchor; the first lies within a step of 0.
        const double first = p.FirstGridX();
        EXPECT_GT(first, 0.0);
        EXPECT_LE(first, 10.0);
        EXPECT_NEAR(std::fmod(c.anchorX - first, 10.0), 0.0, 1e-9);
        p.DestroyWindow();
    }
    Probe<CPaintTwo> p;
    Make(p, 200, 100, 2, 2);
    const struct { int format, x, point; } xs[] = {
        {-1, 22, -1}, {-1, 23, 0}, {-1, 24, 0}, {-1, 25, 1}, {100, 23, 0},  // value and fine-time axes: lw*3/2
        {0, 20, -1}, {0, 21, 0}, {0, 23, 1},                                 // time axes: lw/2
    };
    for (const auto& c : xs) {
        p.SetStartPointX(0, c.format, 0);
        EXPECT_EQ(p.CursorX(c.x), c.point) << c.format << " " << c.x;
    }
}

// ---- grid and axes -------------------------------------------------------------------

TEST_F(PaintTest, HorizontalGridSubLines) {
    struct Case {
        UINT type, divY;
        bool halfStep, log;
        std::vector<int> lines, gaps;
    } cases[] = {
        // bottom line at 82, 64 pixels of plot
        {2, 2, true, false, {66, 50, 34, 18}, {58, 74}},    // 32 > 16 + 2: half divisions
        {2, 2, false, false, {50, 18}, {66, 34}},
        {2, 4, true, false, {66, 50, 34, 18}, {58, 74}},    // 16 is not > 18: no halves
        {4, 1, true, false, {82, 70, 57, 44, 31, 18}, {64}},    // 64 >= 40: five
        {4, 2, true, false, {82, 50, 18}, {66, 70}},            // 32 < 40
        {2, 2, true, true, {72, 67, 63, 60, 57, 55, 53, 51, 50}, {76, 65}},  // nine log lines a division
    };
    for (const Case& c : cases) {
        CPaintTwo p;
        Make(p, 200, 100, 2);
        p.SetGrid(0, 1);
        p.SetStartPointX(-1000, -2, 0);  // empty X labels: nothing covers the lines
        p.SetAxisType(c.type, 0, nullptr, nullptr);
        p.SetAxisData(CString(), 2, 5.0, c.divY, 1.0);
        p.SetHalfYStep(c.halfStep);
        if (c.log) p.SetYLog(true);
        auto r = Draw(p);
        for (int y : c.lines) EXPECT_EQ(r->Get(150, y), Px(0x7F7F7F)) << c.type << "/" << c.divY << " y " << y;
        for (int y : c.gaps) EXPECT_EQ(r->Get(150, y), Px(kBack)) << c.type << "/" << c.divY << " y " << y;
        p.DestroyWindow();
    }
}

TEST_F(PaintTest, XLabelFormats) {
    setenv("TZ", "UTC0", 1);
    tzset();
    CPaintTwo p;
    Make(p, 200, 100, 2);
    // 1e9 s after 1970 is 2001-09-09 01:46:40 UTC.
    struct Case {
        int format;
        double start, v;
        int k;
        const char16_t* text;
    } cases[] = {
        {0, 0, 0, 0, u"40"},     {100, 0, 5, 0, u"45"},    {1, 0, 2, 0, u"48"},      {103, 0, 0, 0, u"46"},
        {2, 0, 1, 0, u"02:01"},  {2, 0, 1, 1, u""},        {105, 0, 0, 2, u"01:46"}, {3, 0, 1, 0, u" 2"},
        {106, 3600, 0, 0, u" 2"}, {4, 0, 1, 0, u"10"},     {5, 0, 0, 0, u" 9"},      {108, 0, 2, 0, u"11"},
        {101, 0, 1, 0, u"46:45"}, {101, 0, 1, 3, u""},     {102, 0, 2, 0, u"47:10"}, {104, 0, 1, 0, u"01:51"},
        {107, 0, 1, 0, u" 5"},   {-1, 7, 2.4, 0, u"   9"}, {-2, 1, 0.5, 0, u"  1.50"}, {-2, -1, 0.5, 0, u""},
        {-3, 0, 2.25, 0, u"   2.2"}, {-3, 0, -0.5, 0, u""}, {-4, 1, 1, 0, u"100"},   {-4, 0, 0.477121, 0, u"3"},
        {-4, -1, 0, 0, u""},     {-5, 0, 0.1234, 0, u" 0.123"}, {7, 0, 1, 0, u""},
    };
    for (const Case& c : cases) {
        p.SetStartPointX(c.start, c.format, 0);
        CString text;
        p.FormatXLabel(c.v, c.k, text);
        EXPECT_EQ(std::u16string(text.GetString()), std::u16string(c.text)) << c.format << " v " << c.v;
    }
}

TEST_F(PaintTest, LabelsSkipOverlapsAndTheCaptionWithTheirTicks) {
    CPaintTwo p;
    Make(p, 300, 100, 2);
    // A grid line every 10 pixels; "%4d" labels are 32 pixels wide, so only
    // every fourth line fits; the caption "XX" takes the last 16 pixels.
    p.SetAxisData(CString(u"XX"), 2, 5.0, 4, 1.0);
    p.SetAxisType(2, 0, nullptr, nullptr);
    p.SetStartPointX(0, -1, 0);
    p.uPointCount = 1;  // anchor at column 0: x 21
    auto r = Draw(p);
    const int axis = 82, tickY = 84;
    // A label sits centred on its line and needs more than 2 pixels of room
    // after the last one: lines 21, 61, 101 ...; the lines between them get
    // neither label nor tick (their x lies on the labels' blank cells). The
    // label of line 261 would end 5 pixels before the caption, less than a
    // space: it is left out.
    for (int x : {21, 61, 101, 141, 181, 221}) EXPECT_EQ(r->Get(x, tickY), Px(0xDFDFDF)) << x;
    for (int x : {41, 51, 81, 91, 121, 261}) EXPECT_EQ(r->Get(x, tickY), Px(kBack)) << x;
    EXPECT_EQ(r->Get(150, axis), Px(0xDFDFDF));
}

// The last time label stands a space apart from the unit, wherever the grid
// puts it: "9 с", never "9с". The painter's width moves the unit across the
// grid of a second every 20 pixels.
TEST_F(PaintTest, TheLastTimeLabelStandsASpaceBeforeTheUnit) {
    setenv("TZ", "UTC0", 1);
    tzset();
    CSize space, unit;
    {
        CClientDC dc(&m_parent);
        CFont* old = dc.SelectObject(&m_font);
        space = dc.GetTextExtent(CString(u" "));
        unit = dc.GetTextExtent(CString(u"с"));
        dc.SelectObject(old);
    }
    ASSERT_GT(space.cx, 0);
    int closest = 1000;
    for (int w = 240; w < 280; ++w) {
        CPaintTwo p;
        Make(p, w, 100, 2);
        p.SetAxisData(CString(u"с"), 2, 10.0, 4, 1.0);
        p.SetAxisType(2, 0, nullptr, nullptr);
        p.SetStartPointX(0, 0, 0);
        p.uPointCount = 1;
        auto r = Draw(p);
        const int axis = 82, unitLeft = w - int(unit.cx) - 2;
        // The rightmost ink of a label, below the ticks, left of the unit's box.
        int right = -1;
        for (int y = axis + 4; y < 100; ++y)
            for (int x = 0; x < unitLeft; ++x)
                if (r->Get(x, y) == Px(0xDFDFDF)) right = std::max(right, x);
        ASSERT_GE(right, 0) << w;
        EXPECT_LE(right, unitLeft - 1 - int(space.cx)) << "width " << w;
        closest = std::min(closest, unitLeft - 1 - right);
    }
    // Some width brings a label right up to the allowed room.
    EXPECT_LE(closest, int(space.cx) + 20);
}

// A Y label wider than the left margin ("-10.0" is 40 pixels of the test
// font beside a margin of 20) is written from the left edge, whole, instead
// of right-aligned with its first letters cut off.
TEST_F(PaintTest, AYLabelWiderThanTheMarginIsWrittenWhole) {
    CPaintTwo p;
    Make(p, 200, 100, 2);
    CString names[2] = {u" 0", u"-10.0"};
    p.SetAxisType(2, 2, names, nullptr);
    p.SetAxisData(CString(), 2, 0.0, 1, 1.0);
    p.uPointCount = 1;
    auto r = Draw(p);
    const std::uint32_t ink = r->Get(20, 50);  // the Y axis line, in the labels' colour
    ASSERT_NE(ink, Px(kBack));
    // The top label lies in the header's rows: its last letters stand right
    // of the axis, its first one at the left edge.
    int leftmost = 1000, rightmost = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (x != 20 && r->Get(x, y) == ink) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_LE(leftmost, 2);
    EXPECT_GE(rightmost, 30);
}

TEST_F(PaintTest, SecondCursorIsDashed) {
    CPaintTwo p;
    Make(p, 200, 100, 2);
    UINT h[4] = {1, 1, 1, 1};
    UINT* heights[2] = {h, h};
    BYTE hidden[2] = {0, 0};
    p.SetGraphType(3, 1);
    p.SetLogPoints1(true, hidden, 0, 4, heights);
    p.SetCursorCount(2);
    p.SendMessage(WM_CURSOR_STATE, 3, 10 | (1 << 16));
    p.SendMessage(WM_CURSOR_STATE, 3, 40 | (2 << 16));
    PumpAll();
    auto r = Draw(p);
    const int x0 = 21 + 2 * 10, x1 = 21 + 2 * 40;  // lw 1: column 0 at x 21
    // From (2 x 17) / 3 + 2 = 13 down to the plot's bottom 81 (excluded).
    for (int y = 13; y < 81; ++y) EXPECT_EQ(r->Get(x0, y), Px(0xFFFFFF)) << y;
    for (int y = 13; y < 81; ++y) {
        const bool on = (y - 13) % 23 < 21;
        EXPECT_EQ(r->Get(x1, y), on ? Px(0xFFFFFF) : Px(kBack)) << y;
    }
    EXPECT_EQ(r->Get(x0, 12), Px(kBack));
}

// ---- masks ---------------------------------------------------------------------------

TEST_F(PaintTest, MaskFillHatchAndBlend) {
    tagDPoint line[2] = {{0, 10}, {20, 10}};
    tagDPoint* lines[1] = {line};
    UINT counts[1] = {2};
    UINT kinds[1] = {2};  // the area below the line
    struct Case {
        UINT flags;
        COLORREF colour;
        bool hatch;
    } cases[] = {{0, kA, false}, {1, 0x0000BF, false}, {2, kA, true}, {3, 0x0000BF, true}};
    for (const Case& c : cases) {
        CPaintTwo p;
        Make(p, 200, 100, 2);
        p.SetGraphType(3, 1);
        UINT hb[4] = {0, 0, 0, 0};
        UINT* heights[2] = {nullptr, hb};  // channel A has no curve: its mask is drawn
        BYTE shown[2] = {1, 1};
        p.SetLogPoints1(true, shown, 0, 4, heights);
        p.SetMask(1, counts, lines, 1);
        p.SetMaskTypes(1, kinds);
        p.PaintMaskType(true, c.flags);
        auto r = Draw(p);
        SCOPED_TRACE(c.flags);
        // x 21 + 2 x: 21 .. 61; the line at 82 - 10 = 72; the area down to 81.
        EXPECT_EQ(r->Get(40, 72), Px(c.colour));
        EXPECT_EQ(r->Get(40, 70), Px(kBack));
        if (c.hatch) {
            EXPECT_EQ(r->Get(25, 76), Px(c.colour));  // every 8 pixels from x 21 + 4
            EXPECT_EQ(r->Get(33, 76), Px(c.colour));
            EXPECT_EQ(r->Get(29, 76), Px(kBack));
        } else {
            EXPECT_EQ(r->Get(29, 76), Px(c.colour));
            EXPECT_EQ(r->Get(40, 80), Px(c.colour));
        }
        p.DestroyWindow();
    }
}

TEST_F(PaintTest, MaskLinesOfAnyLength) {
    std::vector<tagDPoint> longLine;
    for (int i = 0; i < 200; ++i) longLine.push_back({double(i % 40), double(i % 7)});
    tagDPoint* lines[2] = {longLine.data(), nullptr};
    UINT counts[2] = {200, 5};
    UINT kinds[2] = {1, 2};
    CPaintTwo p;
    Make(p, 200, 100, 2);
    p.SetGraphType(3, 1);
    UINT* heights[2] = {nullptr, nullptr};
    BYTE shown[2] = {1, 1};
    p.SetLogPoints1(true, shown, 0, 4, heights);
    p.SetMask(2, counts, lines, 1);
    p.SetMaskTypes(2, kinds);
    auto r = Draw(p);  // ASan watches the work buffer
    EXPECT_EQ(r->Width(), 200);
}

// ---- CPaintTwo -------------------------------------------------------------------------

TEST_F(PaintTest, CurveGapsAndClippedFlag) {
    UINT h[5] = {10, 0, 0x7FFFFFFF, 200, 5};
    UINT* heights[2] = {h, nullptr};
    BYTE shown[2] = {1, 0};
    for (bool polyline : {false, true}) {
        CPaintTwo p;
        Make(p, 200, 100, 4);
        p.SetGraphType(3, 1);
        p.SetPaintPolyline(polyline);
        p.SetLogPoints1(true, shown, 0, 5, heights);
        p.SetPaintCursor(0);
        auto r = Draw(p);
        SCOPED_TRACE(polyline);
        // Columns at 21 + 4 j; the plot's foot at 81.
        if (!polyline) {
            EXPECT_EQ(r->Get(21, 75), Px(kA));   // a bar of 10
            EXPECT_EQ(r->Get(21, 70), Px(kBack));
            EXPECT_EQ(r->Get(25, 80), Px(kBack)); // 0: a gap
            EXPECT_EQ(r->Get(29, 80), Px(kBack)); // 0x7FFFFFFF: a gap
            EXPECT_EQ(r->Get(33, 20), Px(kA));   // above the plot: drawn to the top
            EXPECT_EQ(r->Get(32, 18), Px(kA));   // with its flag left of it
            EXPECT_EQ(r->Get(37, 77), Px(kA));
        } else {
            // 0 is drawn at height 0 and joined; 0x7FFFFFFF breaks the line.
            EXPECT_EQ(r->Get(23, 76), Px(kA));
            EXPECT_EQ(r->Get(27, 81), Px(kBack));
            EXPECT_EQ(r->Get(32, 18), Px(kBack)); // no flag
            EXPECT_EQ(r->Get(35, 40), Px(kA));    // clipped point joined to the last one
        }
        p.DestroyWindow();
    }
}

TEST_F(PaintTest, MinMaxBarsAndDelta) {
    int first[3] = {10, 0x7FFFFFFF, -20};
    int second[3] = {-10, 5, -25};
    int* f[2] = {first, nullptr};
    int* s[2] = {second, nullptr};
    BYTE shown[2] = {1, 0};
    CPaintTwo p;
    Make(p, 200, 100, 4);
    p.SetGraphType(4, 1);
    p.SetPaintCursor(0);
    p.SetDltPoints(true, shown, 0, 3, f, s);
    p.SetPaintDelta(true);
    auto r = Draw(p);
    // Middle base: 17 + 32 = 49; the first bar from 39 to 59 at x 21.
    EXPECT_EQ(r->Get(21, 39), Px(kA));
    EXPECT_EQ(r->Get(21, 58), Px(kA));
    EXPECT_EQ(r->Get(21, 38), Px(kBack));
    EXPECT_EQ(r->Get(25, 50), Px(kBack));  // a gap
    EXPECT_EQ(r->Get(29, 70), Px(kA));     // 69 .. 74
    // Bars at 4096 points and more draw nothing.
    std::vector<int> big(5000, 10), big2(5000, -10);
    int* bf[2] = {big.data(), nullptr};
    int* bs[2] = {big2.data(), nullptr};
    p.SetDltPoints(true, shown, 0, 5000, bf, bs);
    r = Draw(p);
    EXPECT_EQ(r->Get(21, 45), Px(kBack));
}

TEST_F(PaintTest, PointPolylineSingleDots) {
    POINT pts[6] = {{0, 10}, {1, 0x7FFFFFFF}, {2, 20}, {3, 0x7FFFFFFF}, {4, 5}, {5, 6}};
    POINT* in[2] = {pts, nullptr};
    BYTE shown[2] = {1, 0};
    CPaintTwo p;
    Make(p, 200, 100, 4, 2);
    p.SetGraphType(8, 1);
    p.SetPaintCursor(0);
    p.SetPoints(true, shown, 0, 6, in);
    auto r = Draw(p);
    // lw 2: column 0 at 23; (2, 20) at x 31, y 17 + 32 - 20 = 29: a 4 x 2 dot.
    for (int x = 29; x < 33; ++x)
        for (int y = 28; y < 30; ++y) EXPECT_EQ(r->Get(x, y), Px(kA)) << x << "," << y;
    EXPECT_EQ(r->Get(33, 29), Px(kBack));
    EXPECT_EQ(r->Get(31, 27), Px(kBack));
    EXPECT_EQ(r->Get(41, 43), Px(kA));  // the run (4, 5) - (5, 6) is a line
}

TEST_F(PaintTest, ChannelOrderAndTimeAxesSideBySide) {
    UINT h[1] = {20};
    UINT* heights[2] = {h, h};
    BYTE shown[2] = {1, 1};
    for (bool oneOverTwo : {false, true}) {
        CPaintTwo p;
        Make(p, 200, 100, 8);
        p.SetGraphType(3, 1);
        p.SetPaintCursor(0);
        p.SetStartPointX(0, -1, 0);
        p.SetLogPoints1(true, shown, 0, 1, heights);
        p.SetPaint1over2(oneOverTwo);
        auto r = Draw(p);
        EXPECT_EQ(r->Get(21, 70), Px(oneOverTwo ? kA : kB));  // the later channel covers
        p.DestroyWindow();
    }
    // Chronogram bars stand side by side on time axes and cover on others.
    WORD a[1] = {0x0001}, b[1] = {0x0001};
    CString names[1] = {u"R"};
    for (int format : {0, -1}) {
        CPaintChrono p;
        Make(p, 200, 100, 8, 2);
        p.SetAxisType(1, 1, names, nullptr);
        p.SetAxisData(CString(), 8, 5.0, 1, 1.0);
        p.SetStartPointX(0, format, 0);
        p.SetData(0, 1, a, nullptr, b, nullptr);
        p.SetPaintCursor(0);
        auto r = Draw(p);
        // lw 2: the middle x is 23; A at 22 (and 21), B at 25 (and 24) on time axes.
        if (format == 0) {
            EXPECT_EQ(r->Get(21, 70), Px(kA));
            EXPECT_EQ(r->Get(25, 70), Px(kB));
        } else {
            EXPECT_EQ(r->Get(22, 70), Px(kB));
            EXPECT_EQ(r->Get(23, 70), Px(kB));
        }
        p.DestroyWindow();
    }
}

TEST_F(PaintTest, InformationBoxStaysInsideThePlot) {
    UINT h[80] = {};
    UINT* heights[2] = {h, h};
    BYTE shown[2] = {1, 1};
    struct Case {
        int hold;
        bool a, b;
        int frameLeft, frameRight;
    } cases[] = {
        // lw 1: column j at 21 + 2 j; texts of 3 characters (24 pixels).
        {0, true, false, 19, 19 + 24 + 3 + 2},     // pushed right to the axis
        {40, true, true, 101 - 29 - 1, 101 + 31 + 1},
        {40, false, true, 101 + 4 - 18 - 1, 101 + 31 - 18 + 1},  // one text centred: moved by 12 + 6
        {85, true, true, 138, 200},  // pulled back to end at the plot's right end - 1
    };
    for (const Case& c : cases) {
        CPaintTwo p;
        Make(p, 200, 100, 2);
        p.SetGraphType(3, 1);
        p.SetLogPoints1(true, shown, 0, 80, heights);
        if (c.a) p.SetInfoTxt(0, u"abc");
        if (c.b) p.SetInfoTxt(1, u"xyz");
        p.m_nHoldPoint = c.hold;
        auto r = Draw(p);
        SCOPED_TRACE(c.hold);
        EXPECT_EQ(r->Get(c.frameLeft, 10), Px(0xDFDFDF));
        EXPECT_EQ(r->Get(c.frameRight - 1, 10), Px(0xDFDFDF));
        p.DestroyWindow();
    }
}

TEST_F(PaintTest, ExcessPointCountsDrawNoCurve) {
    std::vector<UINT> h(20000, 10);
    UINT* heights[2] = {h.data(), nullptr};
    BYTE shown[2] = {1, 0};
    CPaintTwo p;
    Make(p, 200, 100, 2);
    p.SetGraphType(3, 1);
    p.SetPaintCursor(0);
    p.SetLogPoints1(true, shown, 0, 20000, heights);
    EXPECT_EQ(p.m_pPoints, nullptr);
    auto r = Draw(p);
    EXPECT_EQ(r->Get(21, 76), Px(kBack));
    // Null arrays and zero sizes draw nothing and crash nothing.
    p.SetLogPoints1(true, shown, 0, 5, nullptr);
    Draw(p);
    p.SetAxisData(CString(), 0, 0.0, 0, 0.0);
    Draw(p);
    // Widths, shifts, grid steps and mask points far beyond the screen.
    UINT hs[3] = {1, 2, 3};
    UINT* some[2] = {hs, hs};
    p.SetLogPoints1(true, shown, 0, 3, some);
    p.SetAxisData(CString(u"x"), 0xFFFFFFFF, 1e300, 0, 1.0);
    p.SetXShift(1e300, -1e300);
    tagDPoint far[3] = {{1e300, 1e300}, {-1e300, 5}, {0, -1e300}};
    tagDPoint* lines[1] = {far};
    UINT counts[1] = {3};
    UINT kinds[1] = {1};
    p.SetMask(1, counts, lines, 1);
    p.SetMaskTypes(1, kinds);
    p.PaintMaskType(true, 2);
    p.m_nHoldPoint = 2;
    p.SetInfoTxt(0, u"far");
    Draw(p);
    p.SetAxisData(CString(), 1, 1e-9, 1000000, 1e300);
    Draw(p);
}

// ---- chronogram, control marks, point marks ----------------------------------------

TEST_F(PaintTest, ChronogramHalfBarsFromTheSecondArray) {
    CString names[9] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"};
    WORD main[2] = {0x0001 | 0x0020, 0x0001};
    WORD second[2] = {0x0001, 0};
    CPaintChrono p;
    Make(p, 200, 150, 8);
    p.SetAxisType(1, 9, names, nullptr);
    p.SetAxisData(CString(), 8, 5.0, 1, 1.0);
    p.SetStartPointX(0, -1, 0);
    p.SetData(0, 2, main, second, nullptr, nullptr);
    p.SetPaintCursor(0);
    auto r = Draw(p);
    // 150 - 36 = 114 high, 9 rows of 12; bottom at 132.
    const int bottom = 132, div = 12;
    EXPECT_EQ(r->Get(21, bottom - 3), Px(kA));  // row 0, half height: 6
    EXPECT_EQ(r->Get(21, bottom - 8), Px(kBack));
    EXPECT_EQ(r->Get(29, bottom - 8), Px(kA));  // column 1: full height 11
    // Row 3 uses bit 0x20.
    EXPECT_EQ(r->Get(21, bottom - 3 * div - 5), Px(kA));
}

TEST_F(PaintTest, ControlMarks) {
    CString names[6] = {u"c", u"1", u"2", u"3", u"4", u"5"};
    BYTE flags[2] = {0x01 | 0x10, 0x02 | 0x08};
    CPaintControl p;
    Make(p, 200, 150, 8, 1);
    p.SetAxisType(9, 6, names, nullptr);
    p.SetAxisData(CString(), 8, 5.0, 1, 1.0);
    p.SetStartPointX(0, -1, 0);
    p.SetData(0, 2, flags);
    p.SetPaintCursor(0);
    auto r = Draw(p);
    // 114 high, 6 rows of 19; a bar from the row bottom - 6 + 2 up to - 19 + 2.
    const int bottom = 132, div = 19;
    EXPECT_EQ(r->Get(21, bottom - 10), Px(kA));
    EXPECT_EQ(r->Get(29, bottom - 10), Px(kB));
    EXPECT_EQ(r->Get(21, bottom - div - 10), Px(0xDFDFDF));        // row 1: 0x10
    EXPECT_EQ(r->Get(29, bottom - 4 * div - 10), Px(0xDFDFDF));    // row 4: 0x08
    EXPECT_EQ(r->Get(29, bottom - div - 10), Px(kBack));
}

TEST_F(PaintTest, PointMarkBands) {
    POINT pts[4] = {{2, 32767 + 10}, {6, 98301 + 10}, {10, 20}, {14, 0}};
    CPaintPoints p;
    Make(p, 200, 100, 4);
    p.SetStartPointX(0, -1, 0);
    p.SetPoints(0, 0, 4, pts);
    auto r = Draw(p);
    // lw 1: x 21 + 4 x; bottom line 82.
    const int up = 21 + 8, minus = 21 + 24, cross = 21 + 40, down = 21 + 56;
    EXPECT_EQ(r->Get(up, 68), Px(kA));       // up arrow: tip 10 above 82 - 4
    EXPECT_EQ(r->Get(up - 2, 71), Px(kA));   // its filled head
    EXPECT_EQ(r->Get(up - 2, 73), Px(kBack));
    EXPECT_EQ(r->Get(minus - 3, 71), Px(kA)); // minus: two lines at 71 and 72
    EXPECT_EQ(r->Get(minus - 3, 72), Px(kA));
    EXPECT_EQ(r->Get(minus, 70), Px(kBack));
    EXPECT_EQ(r->Get(cross, 58), Px(kA));    // cross at 62
    EXPECT_EQ(r->Get(cross - 4, 62), Px(kA));
    EXPECT_EQ(r->Get(down, 81 + 3), Px(kA)); // down arrow at the plot's foot
    // Above 4096 points nothing is allocated and no mark is drawn.
    std::vector<POINT> many(5000, POINT{1, 20});
    p.SetPoints(0, 0, 5000, many.data());
    r = Draw(p);
    EXPECT_EQ(r->Get(25, 62), Px(kBack));
}

// ---- drawing on other DCs ----------------------------------------------------------------

TEST_F(PaintTest, RePaintAtAnOffsetMatchesTheWindowAndPrintTouchesOnlyItsDC) {
    UINT h[40];
    for (int i = 0; i < 40; ++i) h[i] = UINT(5 + i);
    UINT* heights[2] = {h, h};
    BYTE shown[2] = {1, 1};
    CPaintTwo p;
    Make(p, 160, 90, 3);
    p.MoveWindow(30, 40, 160, 90);
    p.SetGraphType(3, 1);
    p.SetGrid(1, 1);
    p.SetAxisType(2, 0, nullptr, nullptr);
    p.SetAxisData(CString(u"s"), 3, 5.0, 3, 1.0);
    p.SetLogPoints1(true, shown, 0, 40, heights);
    p.Invalidate();
    p.UpdateWindow();
    PumpAll();
    auto screen = q5::ui::GetScreen();
    auto big = std::make_shared<q5::Raster>(200, 150, 0x654321);
    CDC dc;
    dc.Attach(q5::CreateRasterDC(big));
    p.RePaint(&dc, 7, 5);
    const q5::Raster before = *screen;
    q5::Raster print(160, 90, 0);
    auto printRaster = std::make_shared<q5::Raster>(160, 90, 0);
    CDC pdc;
    pdc.Attach(q5::CreateRasterDC(printRaster));
    p.PreparePaintPrint(pdc, 3);
    EXPECT_TRUE(before == *screen);
    int differing = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x) differing += big->Get(x + 7, y + 5) != screen->Get(x + 30, y + 40);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(big->Get(3, 3), 0x654321u);
    ::DeleteDC(dc.Detach());
    ::DeleteDC(pdc.Detach());
}

// ---- mouse protocol -------------------------------------------------------------------------

class PainterMouseTest : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        Make(m_p, 200, 100, 2);
        m_p.SetGraphType(3, 1);
        m_p.SetLogPoints1(true, m_shown, 0, 50, m_heights);
        m_p.SetMouseMove(true);
        Clear();
    }
    UINT m_h[50] = {};
    UINT* m_heights[2] = {m_h, m_h};
    BYTE m_shown[2] = {1, 1};
    CPaintTwo m_p;
    const LPARAM kStateParam2 = (kId << 3) | 2;
};

TEST_F(PainterMouseTest, TapOnALivePlotThenHold) {
    // Column 10 lies at 21 + 2 x 10 = 41.
    Press(m_p, 41, 50);
    EXPECT_EQ(m_p.m_uCursorState, 2u);
    EXPECT_EQ(m_p.m_uCursorPos[0], 10u);
    auto posted = To(m_main, WM_CURSOR_STATE);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].w, WPARAM(10));
    EXPECT_EQ(posted[0].l, kStateParam2);
    Release(m_p, 41, 50);
    // The release after a press that was not tracked counts as late.
    EXPECT_EQ(To(m_main, WM_GRAPH_HOLD).size(), 1u);
    Clear();
    // The next press in state 2 held for a second reports the hold.
    Press(m_p, 51, 50);
    m_clock.Advance(999);
    PumpAll();
    EXPECT_TRUE(To(m_main, WM_GRAPH_HOLD).empty());
    m_clock.Advance(1);
    PumpAll();
    auto hold = To(m_main, WM_GRAPH_HOLD);
    ASSERT_EQ(hold.size(), 1u);
    EXPECT_EQ(hold[0].w, WPARAM(kId));
    EXPECT_EQ(hold[0].l, LPARAM(15));
    // Leaving the plot while held forgets the press.
    Move(m_p, 5, 50);
    hold = To(m_main, WM_GRAPH_HOLD);
    ASSERT_EQ(hold.size(), 2u);
    EXPECT_EQ(hold[1].l, LPARAM(-1));
    EXPECT_EQ(m_p.m_nHoldPoint, -1);
}

TEST_F(PainterMouseTest, QuickTapInState2MovesTheCursor) {
    m_p.m_uCursorState = 2;
    Press(m_p, 61, 50);
    m_clock.Advance(300);
    Release(m_p, 61, 50);
    auto posted = To(m_main, WM_CURSOR_STATE);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].w, WPARAM(20));
    m_clock.Advance(2000);
    PumpAll();
    EXPECT_TRUE(To(m_main, WM_GRAPH_HOLD).empty());  // the hold timer was stopped
}

TEST_F(PainterMouseTest, DragWhileHeldReportsEvery200ms) {
    m_p.m_uCursorState = 2;
    Press(m_p, 41, 50);
    m_clock.Advance(400);
    Move(m_p, 45, 50);  // before 500 ms of press: nothing
    EXPECT_TRUE(To(m_main, WM_GRAPH_HOLD).empty());
    m_clock.Advance(200);
    Move(m_p, 47, 50);
    m_clock.Advance(100);
    Move(m_p, 49, 50);  // within 200 ms of the last processed move
    auto hold = To(m_main, WM_GRAPH_HOLD);
    ASSERT_EQ(hold.size(), 1u);
    EXPECT_EQ(hold[0].l, LPARAM(13));
}

TEST_F(PainterMouseTest, YStripStepsUntilReleaseAndHeaderReleaseSendsFFFF) {
    Press(m_p, 10, 20);  // above the middle (98 / 2)
    auto steps = To(m_parentWnd, WM_GRAPH_STEP);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].w, WPARAM(1));
    EXPECT_EQ(steps[0].l, LPARAM(kId));
    m_clock.Advance(250);
    PumpAll();
    m_clock.Advance(250);
    PumpAll();
    EXPECT_EQ(To(m_parentWnd, WM_GRAPH_STEP).size(), 3u);
    Release(m_p, 10, 20);
    m_clock.Advance(1000);
    PumpAll();
    EXPECT_EQ(To(m_parentWnd, WM_GRAPH_STEP).size(), 3u);
    Clear();
    Press(m_p, 10, 70);
    EXPECT_EQ(To(m_parentWnd, WM_GRAPH_STEP).at(0).w, WPARAM(-1));
    Move(m_p, 25, 70);  // leaving the strip stops the repeat
    m_clock.Advance(500);
    PumpAll();
    EXPECT_EQ(To(m_parentWnd, WM_GRAPH_STEP).size(), 1u);
    Clear();
    Release(m_p, 100, 5);
    steps = To(m_parentWnd, WM_GRAPH_STEP);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].w, WPARAM(0xFFFF));
}

TEST_F(PainterMouseTest, ReceivedCursorStateIsClampedAndReported) {
    // 89 columns, begin shift 0.
    m_p.SetBegShift(0);
    m_p.SendMessage(WM_CURSOR_STATE, 3, 200);
    EXPECT_EQ(m_p.m_uCursorPos[0], 88u);
    PumpAll();
    auto back = To(m_main, WM_CURSOR_STATE);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].w, WPARAM(88));
    EXPECT_EQ(back[0].l, LPARAM((kId << 3) | 3));
    // Cursor 2 does not exist with one cursor; negative lParams only set the state.
    m_p.SendMessage(WM_CURSOR_STATE, 3, 5 | (2 << 16));
    m_p.SendMessage(WM_CURSOR_STATE, 3, -1);
    m_p.SendMessage(WM_CURSOR_STATE, 3, 0x7FFF0007);
    EXPECT_EQ(m_p.m_uCursorPos[0], 88u);
    EXPECT_EQ(m_p.GetActiveCursor(), 0);
    m_p.SendMessage(WM_CURSOR_STATE, 1, 0);
    EXPECT_EQ(m_p.GetActiveCursor(), -1);
}

TEST_F(PaintTest, HeaderlessPainterStepsTowardsTheTap) {
    CPaintTwo p;
    Make(p, 200, 100, 2, 1, nullptr, u"-plot");
    EXPECT_EQ(p.GetHeaderHeight(), 0);
    UINT h[50] = {};
    UINT* heights[2] = {h, h};
    BYTE shown[2] = {1, 1};
    p.SetGraphType(3, 1);
    p.SetLogPoints1(true, shown, 0, 50, heights);
    p.SendMessage(WM_CURSOR_STATE, 3, 10 | (1 << 16));
    Clear();
    Press(p, 80, 30);
    Release(p, 80, 30);
    Press(p, 30, 30);
    Press(p, 41, 30);  // on the cursor: nothing
    auto steps = To(m_parentWnd, WM_GRAPH_STEP);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].w, WPARAM(1));
    EXPECT_EQ(steps[1].w, WPARAM(-1));
    EXPECT_TRUE(To(m_main).empty());
}

} // namespace
