// Colour marks on small rasters, text at a point, and the layout helpers on
// real child windows: centring, rows, scroll-bar set-up, scroll arithmetic
// and edit filtering.
#include "CL.h"

#include <platform/dc.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Make fills the raster with this colour, so a pixel that still reads kBack was left unpainted.
// The other colours differ from it and from each other, which lets one pixel tell fill, line and
// text apart.
constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Gives the tests the protected mark painter.
struct CLProbe : CL {
    using CL::PM_PaintCanalRect;
};

// Gives a test a device context that paints into a raster in memory, so results are read back
// pixel by pixel. A test must call Make before it paints or reads, because both the raster and the
// context are empty until then.
class Raster : public ::testing::Test {
protected:
    // The fixture and the context share the raster, so what is drawn through dc shows up at once
    // in At.
    void Make(int width, int height) {
        raster = std::make_shared<q5::Raster>(width, height, q5::PixelFromColor(kBack));
        dc.Attach(q5::CreateRasterDC(raster));
    }
    // Detach takes the handle away from the CDC first, so the handle is deleted once here and not
    // again by the CDC destructor.
    void TearDown() override { ::DeleteDC(dc.Detach()); }
    COLORREF At(int x, int y) const { return q5::ColorFromPixel(raster->Get(x, y)); }

    std::shared_ptr<q5::Raster> raster;
    CDC dc;
};

using Marks = Raster;

// The rectangle is an in-out argument: it comes back as the place that was painted. The new left
// edge is the old right edge plus 4, 40 + 4 = 44, and the mark is 16 wide, so it ends before 60.
TEST_F(Marks, CanalRectMovesBesideTheCallersRectangle) {
    Make(80, 20);
    CRect r(10, 2, 40, 18);
    CLProbe::PM_PaintCanalRect(dc, r, 1, kRed, kBlue, 0);
    EXPECT_EQ(r, CRect(44, 2, 60, 18));
    EXPECT_EQ(At(43, 10), kBack);
    EXPECT_EQ(At(44, 2), kRed);
    // Right and bottom are exclusive: the last painted pixel of (44, 2, 60, 18) is (59, 17), and
    // column 60 keeps the background.
    EXPECT_EQ(At(59, 17), kRed);
    EXPECT_EQ(At(60, 10), kBack);
    EXPECT_EQ(At(39, 10), kBack);  // the old place is left alone
    // A one-pixel line (width 0 + 1) through the middle, 2 pixels inside.
    EXPECT_EQ(At(52, 3), kRed);
    // The centre column is 44 + 16 / 2 = 52. With the rectangle running over rows 2 to 17, an
    // inset of 2 leaves the line on rows 4 to 15.
    EXPECT_EQ(At(52, 4), kBlue);
    EXPECT_EQ(At(52, 15), kBlue);
    EXPECT_EQ(At(52, 16), kRed);
    EXPECT_EQ(At(51, 10), kRed);
    EXPECT_EQ(At(53, 10), kRed);
}

TEST_F(Marks, UnmarkedCanalRectIsOnlyFilledAndThePenIsRestored) {
    Make(80, 20);
    // The handle is noted before the call, since a painter that left its own pen selected would
    // change later drawing on the same context.
    HGDIOBJ pen = ::GetCurrentObject(dc, OBJ_PEN);
    CRect r(10, 2, 40, 18);
    CLProbe::PM_PaintCanalRect(dc, r, 0, kRed, kBlue, 3);
    // Column 52 is where the line would stand. It must keep the fill colour from top to bottom,
    // even though a line width of 3 is passed.
    for (int y = 2; y < 18; ++y)
        EXPECT_EQ(At(52, y), kRed) << y;
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), pen);
}

// The step is 31 / 3 = 10 and each line sits in the middle of its step, at 5, 15 and 25. The lines
// are 3 pixels wide, so the first covers columns 4 to 6 and the second 14 to 16.
TEST_F(Marks, MultiLineStepsOfTenOnThirtyOnePixels) {
    Make(40, 12);
    CRect r(0, 0, 31, 12);
    const COLORREF colors[] = {kRed, kGreen, kBlue};
    CL::PM_PaintMultiLine(dc, r, 3, kWhite, colors);
    const struct {
        int x;
        COLORREF color;
    } row[] = {{0, kWhite},  {3, kWhite},  {4, kRed},    {5, kRed},   {6, kRed},    {7, kWhite},
               {14, kGreen}, {15, kGreen}, {16, kGreen}, {25, kBlue}, {26, kBlue},  {27, kWhite},
               {30, kWhite}, {31, kBack}};
    // Column 30 is the pixel left over by the division and still gets the white fill, while 31
    // lies outside the rectangle and stays black.
    for (const auto& c : row)
        EXPECT_EQ(At(c.x, 6), c.color) << c.x;
    EXPECT_EQ(At(5, 4), kRed);
    EXPECT_EQ(At(5, 7), kRed);
}

TEST_F(Marks, MultiRectCellsCentreLinesAndBaseLine) {
    Make(40, 10);
    CRect r(1, 0, 32, 10);  // 31 pixels: cells of 10, one pixel left over
    const COLORREF colors[] = {kRed, kGreen, kBlue};
    // The cells cover columns 1 to 10, 11 to 20 and 21 to 30. Unlike the multi-line painter, this
    // one leaves the spare pixel at 31 unpainted.
    CL::PM_PaintMultiRect(dc, r, 3, colors, kWhite);
    EXPECT_EQ(At(1, 1), kRed);
    EXPECT_EQ(At(11, 1), kGreen);
    EXPECT_EQ(At(30, 1), kBlue);
    EXPECT_EQ(At(31, 1), kBack);
    // Each centre is the left edge of the cell plus half its width: 1 + 5 = 6, then 16 and 26.
    for (int x : {6, 16, 26}) {  // centre lines over the full height
        EXPECT_EQ(At(x, 0), kWhite) << x;
        EXPECT_EQ(At(x, 9), kWhite) << x;
        // Both neighbours of a centre line belong to the same cell, so equal colours there show
        // that the line is one pixel wide and the cell goes on behind it.
        EXPECT_EQ(At(x - 1, 1), At(x + 1, 1)) << x;
    }
    // The base line: 3 below the centre (5), from the left edge over the cells.
    EXPECT_EQ(At(1, 8), kWhite);
    EXPECT_EQ(At(30, 8), kWhite);
    EXPECT_EQ(At(31, 8), kBack);
    // Rows 7 and 9 still show the cell colour, so the base line on row 8 is one pixel thick.
    EXPECT_EQ(At(2, 7), kRed);
    EXPECT_EQ(At(2, 9), kRed);
}

TEST_F(Marks, TwoLinesBesideXTen) {
    Make(40, 20);
    CRect r(4, 0, 30, 20);
    CL::PM_PaintTwoLineInRect(dc, r, 1, kWhite, kRed, kBlue, 1);
    // The rectangle is cut to a width of 16, from 4 to 20, whatever the caller passed. Column 20
    // therefore stays black although the original rectangle reached 30.
    EXPECT_EQ(r, CRect(4, 0, 20, 20));
    EXPECT_EQ(At(20, 10), kBack);
    EXPECT_EQ(At(13, 10), kRed);   // left + 10 - 1
    EXPECT_EQ(At(14, 10), kBlue);  // left + 10
    // The lines keep 2 pixels away from the top and the bottom: in a height of 20 they cover rows
    // 2 to 17.
    EXPECT_EQ(At(14, 1), kWhite);
    EXPECT_EQ(At(14, 2), kBlue);
    EXPECT_EQ(At(14, 17), kBlue);
    EXPECT_EQ(At(14, 18), kWhite);

    // A new rectangle is needed because the first call has already narrowed r.
    CRect hidden(4, 0, 30, 20);
    // Clearing the raster removes the lines of the first call, so white at 13 and 14 can only come
    // from the fill of the second one.
    dc.FillSolidRect(0, 0, 40, 20, kBack);
    CL::PM_PaintTwoLineInRect(dc, hidden, 0, kWhite, kRed, kBlue, 1);
    EXPECT_EQ(At(13, 10), kWhite);
    EXPECT_EQ(At(14, 10), kWhite);
}

HFONT TestFont() {
    // Fixed cells of 4 x 8 pixels.
    return ::CreateFont(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
}

// Leftmost and rightmost columns with ink of the given colour, or -1.
std::pair<int, int> InkColumns(const q5::Raster& r, COLORREF color, int y0, int y1) {
    // Both stay -1 when no pixel matches. Rows run from y0 up to but not including y1.
    int first = -1, last = -1;
    for (int x = 0; x < r.Width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (r.Get(x, y) == q5::PixelFromColor(color)) {
                // Columns are visited from left to right, so first is set once, while last is
                // overwritten until the rightmost match remains.
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

TEST_F(Marks, CanalMarkLetterCentredAtTheTopShiftedByChannel) {
    Make(64, 20);
    HFONT font = TestFont();
    // The old objects are kept because a GDI object must not be deleted while it is selected; they
    // are selected back before the font is deleted and before the pen and brush go out of scope.
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    dc.SetTextColor(kRed);
    CPen pen(PS_SOLID, 1, kBlue);
    CBrush brush(kWhite);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    // Read before the loop so that each pass can check that the painter put the background mode
    // back.
    const int oldMode = dc.GetBkMode();
    for (BYTE channel : {0, 1}) {
        // Without this the letter of channel 0 would remain and spoil the column search for
        // channel 1.
        dc.FillSolidRect(0, 0, 64, 20, kBack);
        CRect r(10, 2, 26, 19);
        CL::PaintCanalMark(&dc, &r, channel);
        // The outline takes the selected pen and the inside the selected brush. The two corners
        // tested are the first pixel and the last one inside the exclusive right and bottom edges.
        EXPECT_EQ(At(10, 2), kBlue);
        EXPECT_EQ(At(25, 18), kBlue);
        EXPECT_EQ(At(12, 15), kWhite);
        // The letter cell is 4 wide (3 of ink): (16 - 4) / 2 = 6 from the left, + channel.
        auto [first, last] = InkColumns(*raster, kRed, 2, 10);
        // With the rectangle at 10, channel 0 has its ink from 10 + 6 = 16 to 18, and channel 1
        // has it one column further right.
        EXPECT_EQ(first, 16 + channel) << int(channel);
        EXPECT_EQ(last, 18 + channel) << int(channel);
        EXPECT_EQ(dc.GetBkMode(), oldMode);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
}

TEST_F(Marks, TextOutDrawsTheFirstCountCharacters) {
    Make(64, 16);
    HFONT font = TestFont();
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    dc.SetTextColor(kRed);
    // In opaque mode the cell background would be painted as well.
    dc.SetBkMode(TRANSPARENT);
    // Cells of 4 with 3 columns of ink: the last ink of n characters is x + 4n - 2.
    const struct {
        // A count of 0, a negative one and one beyond the end of the text all draw the four
        // characters: 5 + 4 * 4 - 2 = 19. A count of 2 ends at 5 + 8 - 2 = 11.
        int count;
        int lastInk;
    } cases[] = {{0, 19}, {-1, 19}, {2, 11}, {9, 19}};
    for (const auto& c : cases) {
        dc.FillSolidRect(0, 0, 64, 16, kBack);
        CL::PMTextOut(&dc, 5, 3, u"HHHH", c.count);
        auto [first, last] = InkColumns(*raster, kRed, 0, 16);
        EXPECT_EQ(first, 5) << c.count;
        EXPECT_EQ(last, c.lastInk) << c.count;
        // The y given is the top of the cell, so rows 0 to 2 must hold no ink.
        EXPECT_EQ(InkColumns(*raster, kRed, 0, 3).first, -1) << c.count;
    }
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
    const POINT p = CL::fPoint(-3, 7);
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 7);
}

// ---- Layout -----------------------------------------------------------------

class Layout : public ::testing::Test {
protected:
    // A popup without border or caption has a client area as large as the window, so the layout
    // helpers have the full 300 by 100 to work with. A failed assertion here keeps the test body
    // from running.
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    }
    void TearDown() override { parent.DestroyWindow(); }
    // Turns the screen rectangle of a child into client coordinates of its parent, the system in
    // which the controls are created, so both can be compared directly.
    static CRect InParent(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        w.GetParent()->ScreenToClient(&r);
        return r;
    }
    CWnd parent;
};

TEST_F(Layout, CentringMovesAllButBarsByOneAmount) {
    CButton a, b;
    CStatic label;
    CScrollBar bar;
    ASSERT_TRUE(a.Create(u"a", WS_VISIBLE, CRect(10, 5, 50, 25), &parent, 1));
    ASSERT_TRUE(b.Create(u"b", WS_VISIBLE, CRect(70, 40, 110, 60), &parent, 2));
    ASSERT_TRUE(label.Create(u"l", WS_VISIBLE, CRect(30, 70, 60, 80), &parent, 3));
    // The bar touches the right edge on purpose. If it counted, the span would be 10 to 300 and
    // the shift (300 - 290) / 2 - 10 = -5 instead of 90.
    ASSERT_TRUE(bar.Create(SBS_VERT | WS_VISIBLE, CRect(284, 0, 300, 100), &parent, 4));
    EXPECT_EQ(CL::GetChildCount(&parent), 4);
    EXPECT_EQ(CL::GetChildCount(&a), 0);
    // A null window counts as one without children.
    EXPECT_EQ(CL::GetChildCount(nullptr), 0);

    // Span 10..110 (100 wide) in 300: dx = (300 - 100) / 2 - 10 = 90.
    CL::CenterControlsX(&parent, 0);
    EXPECT_EQ(InParent(a), CRect(100, 5, 140, 25));
    EXPECT_EQ(InParent(b), CRect(160, 40, 200, 60));
    EXPECT_EQ(InParent(label), CRect(120, 70, 150, 80));
    EXPECT_EQ(InParent(bar), CRect(284, 0, 300, 100));
    // Already centred: nothing moves; an odd remainder truncates.
    CL::CenterControlsX(&parent, 0);
    EXPECT_EQ(InParent(a), CRect(100, 5, 140, 25));
    CL::CenterControlsX(&parent, 101);  // (101 - 100) / 2 - 100 = -100
    EXPECT_EQ(InParent(a), CRect(0, 5, 40, 25));
    EXPECT_EQ(InParent(b), CRect(60, 40, 100, 60));
    // A window object without a window and a null pointer must both be accepted without effect.
    CWnd gone;
    CL::CenterControlsX(&gone, 0);
    CL::CenterControlsX(nullptr, 0);
}

// A tool bar of the framework as the centring sees it: a class derived from
// the control-bar class.
const CRuntimeClass kControlBarClass = {"CControlBar", int(sizeof(CWnd)), 0xFFFF, nullptr, RUNTIME_CLASS(CWnd),
                                        nullptr};
// The base pointers link the tool bar class to the control-bar class and that one to CWnd, so a
// test for the kind of window meets the control bar on its way up.
const CRuntimeClass kToolBarClass = {"CToolBar", int(sizeof(CWnd)), 0xFFFF, nullptr,
                                     const_cast<CRuntimeClass*>(&kControlBarClass), nullptr};
class FrameworkToolBar : public CWnd {
public:
    // Takes the place of the virtual function in CObject, so a caller holding a plain CWnd pointer
    // still gets the tool bar class.
    CRuntimeClass* GetRuntimeClass() const { return const_cast<CRuntimeClass*>(&kToolBarClass); }
};

TEST_F(Layout, CentringLeavesToolBarsAlone) {
    CButton a;
    FrameworkToolBar bar;
    ASSERT_TRUE(a.Create(u"a", WS_VISIBLE, CRect(0, 5, 100, 25), &parent, 1));
    // The bar spans the whole width. Counted in, it would make the span 300 and the shift 0, and
    // the button would stay at 0 instead of moving by (300 - 100) / 2 = 100.
    ASSERT_TRUE(bar.Create(nullptr, u"", WS_VISIBLE, CRect(0, 80, 300, 100), &parent, 2));
    CL::CenterControlsX(&parent, 0);
    EXPECT_EQ(InParent(a), CRect(100, 5, 200, 25));
    EXPECT_EQ(InParent(bar), CRect(0, 80, 300, 100));
}

TEST_F(Layout, CanalMarkBesideAVisibleCheckBox) {
    CButton box;
    ASSERT_TRUE(box.Create(u"A", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 2, 40, 18), &parent, 1));
    // The raster only lends the pixels; the position comes from the check box. Its right edge at
    // 40 puts the mark at 44 to 60, as with a plain rectangle.
    auto raster = std::make_shared<q5::Raster>(80, 20, q5::PixelFromColor(kBack));
    CDC dc;
    dc.Attach(q5::CreateRasterDC(raster));
    auto at = [&](int x, int y) { return q5::ColorFromPixel(raster->Get(x, y)); };
    CL::PM_PaintCanalRect1(dc, &box, kRed, kBlue, 0);
    EXPECT_EQ(at(44, 3), kRed);
    EXPECT_EQ(at(52, 10), kRed);  // not checked: no line
    EXPECT_EQ(at(60, 3), kBack);
    box.SetCheck(BST_CHECKED);
    CL::PM_PaintCanalRect1(dc, &box, kRed, kBlue, 0);
    EXPECT_EQ(at(52, 10), kBlue);
    // Wipes the earlier marks, so a mark drawn for a hidden box or for null would show at (44, 3).
    raster->Fill(0);
    box.ShowWindow(SW_HIDE);
    CL::PM_PaintCanalRect1(dc, &box, kRed, kBlue, 0);
    CL::PM_PaintCanalRect1(dc, nullptr, kRed, kBlue, 0);
    EXPECT_EQ(at(44, 3), kBack);
    ::DeleteDC(dc.Detach());
}

TEST_F(Layout, RowOfControlsEndsAtTheRightEdgeWithLabelsBefore) {
    CButton a, b;
    CEdit e;
    CStatic first, second;
    ASSERT_TRUE(a.Create(u"a", WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 1));
    ASSERT_TRUE(e.Create(WS_VISIBLE, CRect(0, 0, 30, 18), &parent, 2));
    ASSERT_TRUE(b.Create(u"b", WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 3));
    ASSERT_TRUE(first.Create(u"f", WS_VISIBLE, CRect(0, 0, 5, 14), &parent, 4));
    ASSERT_TRUE(second.Create(u"s", WS_VISIBLE, CRect(0, 0, 25, 16), &parent, 5));
    CButton closed;  // never created: absent, like null
    // The count passed below includes the null and the never created entry; they take neither
    // width nor gap.
    CWnd* controls[] = {&a, nullptr, &e, &closed, &b};

    // T = (40 + 4) + (30 + 4) + (20 + 4) = 102; the row starts at 290 - 102.
    EXPECT_EQ(CL::SetCtrlPosition(8, 290, 4, 30, 5, controls, &first, &second), 102);
    // Each control keeps its size and is followed by a gap of 4, the last one too: b ends at 286
    // and the row at 290. All tops are set to 30.
    EXPECT_EQ(InParent(a), CRect(188, 30, 228, 50));
    EXPECT_EQ(InParent(e), CRect(232, 30, 262, 48));
    EXPECT_EQ(InParent(b), CRect(266, 30, 286, 50));
    // The second label keeps its width of 25 and ends one gap before the row, at 188 - 4 = 184.
    EXPECT_EQ(InParent(second), CRect(159, 30, 184, 46));
    // The first label is stretched from the left limit 8 to the start of the second label, with
    // its own height kept.
    EXPECT_EQ(InParent(first), CRect(8, 30, 159, 44));

    // Without the second label the first one reaches the controls.
    EXPECT_EQ(CL::SetCtrlPosition(8, 290, 4, 60, 1, controls, &first, nullptr), 44);
    EXPECT_EQ(InParent(a), CRect(246, 60, 286, 80));
    EXPECT_EQ(InParent(first), CRect(8, 60, 246, 74));
}

TEST_F(Layout, ScrollBarRangePageAndTheTooSmallThumb) {
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(SBS_HORZ | WS_VISIBLE, CRect(0, 0, 100, 16), &parent, 1));
    // Track 100 - 2 * 16 = 68; the thumb must be at least 16 / 4 = 4 pixels.
    const struct {
        int range, position, page;
        // While the page is kept, the maximum is range + page - 1, for example 100 + 10 - 1 = 109.
        // A scroll bar stops at maximum - page + 1, which is then exactly the range. With a page
        // of 0 the maximum is 200 - 1 = 199.
        int max;
        UINT page_out;
    } cases[] = {
        {100, 7, 10, 109, 10},   // thumb 6: kept
        {170, 7, 10, 179, 10},   // thumb 4: kept
        {200, 7, 10, 199, 0},    // thumb 3: plain thumb
        {0, 0, 10, 9, 10},       // nothing to scroll
    };
    // The cases share one bar, so each call must also replace the page and the maximum that the
    // previous case left.
    for (const auto& c : cases) {
        CL::SetScrollBarParam(&bar, c.range, c.position, c.page);
        SCROLLINFO si{};
        ASSERT_TRUE(bar.GetScrollInfo(&si, SIF_ALL));
        EXPECT_EQ(si.nMin, 0) << c.range;
        EXPECT_EQ(si.nMax, c.max) << c.range;
        EXPECT_EQ(si.nPage, c.page_out) << c.range;
        EXPECT_EQ(si.nPos, c.position) << c.range;
    }
    CL::SetScrollBarParam(nullptr, 1, 1, 1);
}

// The position is changed by the scroll code first and then brought into the limits: page up from
// 3 gives -7 and ends at 0, page down from 45 gives 55 and ends at 50.
TEST(ScrollReaction, CodesThenTheLimits) {
    const struct {
        int from, code, thumb, line, page, max, min, to;
    } cases[] = {
        {20, 0, 0, 1, 10, 50, 0, 19},           // line up
        {20, 1, 0, 1, 10, 50, 0, 21},           // line down
        {3, 2, 0, 1, 10, 50, 0, 0},             // page up stops at the minimum
        {45, 3, 0, 1, 10, 50, 0, 50},           // page down stops at the maximum
        {20, 5, 33, 1, 10, 50, 0, 33},          // thumb track
        {20, 4, 33, 1, 10, 50, 0, 20},          // thumb position: left
        {20, 6, 0, 1, 10, 50, 5, 5},            // top, then the minimum
        {20, 7, 0, 1, 10, 50, 0, 50},           // bottom
        {20, 8, 0, 1, 10, 50, 0, 20},           // end scroll: left
        {0x7FFFFFF0, 1, 0, 100, 10, 0x7FFFFFFF, 0, 0x7FFFFFFF},  // no overflow
    };
    for (const auto& c : cases) {
        // The position is passed by reference, so each case works on its own copy. In the last
        // case the start is 15 below the largest int and a step of 100 would overflow in plain int
        // arithmetic.
        int position = c.from;
        CL::ScrollReaction(position, c.code, c.thumb, c.line, c.page, c.max, c.min);
        EXPECT_EQ(position, c.to) << "code " << c.code << " from " << c.from;
    }
}

TEST_F(Layout, CheckEditCutsTheFirstOffendingCharacter) {
    CEdit edit, paste;
    ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 1));
    ASSERT_TRUE(paste.Create(WS_VISIBLE, CRect(0, 30, 100, 50), &parent, 2));
    const struct {
        const char16_t* text;
        const char16_t* set;
        // Chooses the meaning of the set: false makes it the list of allowed characters, true the
        // list of characters to cut.
        bool forbidden;
        const char16_t* after;
    } cases[] = {
        {u"12a4", u"0123456789", false, u"124"},
        {u"1ab4", u"0123456789", false, u"1b4"},  // one character a call
        {u"1234", u"0123456789", false, u"1234"},
        {u"a,b;c", u",;", true, u"ab;c"},
        {u"", u"0123456789", false, u""},
    };
    for (const auto& c : cases) {
        edit.SetWindowText(c.text);
        CL::CheckEdit(edit, c.set, c.forbidden);
        CString text;
        edit.GetWindowText(text);
        // c is a reference into the array, so the pointer difference gives the index of the case.
        EXPECT_TRUE(std::u16string(text.GetString()) == c.after) << "case " << (&c - cases);
    }
    // The character went through the clipboard.
    edit.SetWindowText(u"12a4");
    // The last character cut in the loop was the comma, so a fresh cut is made to put a known
    // letter on the clipboard.
    CL::CheckEdit(edit, u"0123456789", false);
    paste.Paste();
    CString pasted;
    paste.GetWindowText(pasted);
    EXPECT_TRUE(std::u16string(pasted.GetString()) == u"a");
}

} // namespace
