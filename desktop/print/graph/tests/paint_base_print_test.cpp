// A graph window's picture on paper, on a recording page of 100 dpi (A4,
// commander's portrait margins: left 69, right 14, bottom 14 units): one
// screen pixel becomes one point, cut or scaled to the room on the page.
#include "PaintBase.h"
#include "PaintKinds.h"

#include <PrivatePrint.h>

#include <platform/recording_dc.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using q5::DrawCall;

// Left half red, right half blue; remembers the paint arguments.
class CHalvesPainter : public CPaintBase {
public:
    void PreparePaintPrint(CDC& dc, BYTE mode) override {
        modes.push_back(mode);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(0, 0, r.Width() / 2, r.Height(), RGB(255, 0, 0));
        dc.FillSolidRect(r.Width() / 2, 0, r.Width() - r.Width() / 2, r.Height(), RGB(0, 0, 255));
    }
    std::vector<int> modes;
};

class PrintGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.CreateEx(0, AfxRegisterWndClass(0), u"Report", WS_POPUP, 0, 0, 1200, 1200, nullptr, nullptr);
        page = q5::CreateRecordingDC();
        ASSERT_EQ(print.AttachPrinter(page), 0);
        print.StartDocument();
        print.AddReportFontSets();
        print.ResetMargins();
        ASSERT_EQ(print.BeginPage(), 0);
        print.PrintText(u"", 2);
    }
    void TearDown() override {
        print.EndLastPage();
        print.EndDocument();
        DeleteDC(page);
        parent.DestroyWindow();
    }
    void Make(CHalvesPainter& p, int w, int h) {
        ASSERT_TRUE(p.Create(u"Plot", WS_CHILD | WS_VISIBLE, CRect(0, 0, w, h), &parent, 500));
        p.uPointCount = 10;
    }
    const DrawCall* LastPicture() const {
        const DrawCall* found = nullptr;
        for (const DrawCall& c : q5::RecordedCalls(page))
            if (c.kind == DrawCall::Picture) found = &c;
        return found;
    }
    CWnd parent;
    HDC page = nullptr;
    CPrivatePrint print{CPrintConfig::Commander()};
};

TEST_F(PrintGraphTest, PicturesAreCutOrScaledToTheirRoom) {
    struct Case {
        const char* what;
        int w, h;        // client pixels
        int limit;       // width limit
        UINT fit;
        int width, height;  // on paper
        COLORREF at450;  // the paper's colour 450 units right of the picture's left edge
    } cases[] = {
        {"fits: one pixel to one point", 200, 100, 0, 3, 278, 139, 0},
        // 1111 units wide, 744 of room: the left part at its scale.
        {"too wide, no flags: cut", 800, 100, 0, 0, 744, 139, RGB(255, 0, 0)},
        {"too wide, flag 1: scaled", 800, 100, 0, 1, 744, 93, RGB(0, 0, 255)},
        {"too wide, flag 2 only: cut after all", 800, 100, 0, 2, 744, 139, RGB(255, 0, 0)},
        {"a width limit", 200, 100, 100, 1, 100, 50, 0},
    };
    for (const Case& c : cases) {
        CHalvesPainter p;
        Make(p, c.w, c.h);
        const int x = print.GetMargins().left, y = print.GetY();
        const CPoint corner = p.PrintGraph(&print, x, y, 3, c.limit, c.fit);
        EXPECT_EQ(corner, CPoint(x + c.width, y + c.height)) << c.what;
        EXPECT_EQ(print.GetY(), y + c.height) << c.what;
        const DrawCall* picture = LastPicture();
        ASSERT_NE(picture, nullptr) << c.what;
        EXPECT_EQ(picture->points[0].x, x) << c.what;
        EXPECT_EQ(picture->points[0].y, y) << c.what;
        EXPECT_EQ(picture->points[1].x, x + c.width) << c.what;
        EXPECT_EQ(picture->points[1].y, y + c.height) << c.what;
        if (c.at450) {
            EXPECT_EQ(GetPixel(page, x + 450, y + c.height / 2), c.at450) << c.what;
        }
        EXPECT_EQ(p.modes, std::vector<int>{3}) << c.what;
        p.DestroyWindow();
        print.SetY(print.GetMargins().top);
    }
}

TEST_F(PrintGraphTest, NoDataPrintsNothingAndAPictureBelowThePageGoesToTheNext) {
    CHalvesPainter empty;
    Make(empty, 200, 100);
    empty.uPointCount = 0;
    const std::size_t before = q5::RecordedCalls(page).size();
    EXPECT_EQ(empty.PrintGraph(&print, 69, print.GetY(), 0, 0, 3), CPoint(INT_MIN, INT_MIN));
    EXPECT_EQ(q5::RecordedCalls(page).size(), before);
    EXPECT_TRUE(empty.modes.empty());

    CHalvesPainter p;
    Make(p, 200, 100);
    const int bottom = print.GetPageSize().cy - print.GetMargins().bottom;
    print.SetY(bottom - 50);
    // Fit to the width only: the height is not scaled, the page breaks.
    const CPoint corner = p.PrintGraph(&print, 69, print.GetY(), 0, 0, 1);
    EXPECT_EQ(print.PageCounter(), 2);
    const int top = print.GetMargins().top;
    EXPECT_EQ(corner, CPoint(69 + 278, top + 139));
    ASSERT_NE(LastPicture(), nullptr);
    EXPECT_EQ(LastPicture()->page, 2);
    EXPECT_EQ(LastPicture()->points[0].y, top);
    EXPECT_EQ(p.modes, std::vector<int>{0}) << "the paint argument hides the cursors";

    // Taller than the room left: flag 2 scales it into that room.
    CHalvesPainter tall;
    Make(tall, 200, 1000);
    const int y0 = print.GetY();
    const CPoint c2 = tall.PrintGraph(&print, 69, y0, 0, 0, 2);
    const int room = bottom - y0;
    EXPECT_EQ(print.PageCounter(), 2);
    EXPECT_EQ(c2, CPoint(69 + MulDiv(278, room, 1389), y0 + room));
}

// A second full-width graph under a first: when the room left would shrink it
// to less than half of what a fresh page gives, it starts the next page at
// its size there; graphs side by side (a width limit) still scale in place.
TEST_F(PrintGraphTest, APictureTheRoomLeftWouldSqueezeStartsANewPage) {
    const int top = print.GetMargins().top;
    const int bottom = print.GetPageSize().cy - print.GetMargins().bottom;
    CHalvesPainter p;
    Make(p, 200, 600);  // 278 x 833 units
    const int y = bottom - 300;
    print.SetY(y);
    const CPoint corner = p.PrintGraph(&print, 69, y, 0, 0, 3);
    EXPECT_EQ(print.PageCounter(), 2);
    ASSERT_NE(LastPicture(), nullptr);
    EXPECT_EQ(LastPicture()->page, 2);
    EXPECT_EQ(LastPicture()->points[0].y, top);
    EXPECT_EQ(corner, CPoint(69 + 278, top + 833));

    // Beside another at a shared y: scaled into the room left, no new page.
    CHalvesPainter side;
    ASSERT_TRUE(side.Create(u"Plot", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 600), &parent, 502));
    side.uPointCount = 10;
    print.SetY(y);
    const CPoint c2 = side.PrintGraph(&print, 69, y, 0, 400, 3);
    EXPECT_EQ(print.PageCounter(), 2);
    EXPECT_EQ(c2, CPoint(69 + MulDiv(278, 300, 833), y + 300));
}

// Two windows side by side at one y (the pulse report's pair): the first
// leaves the print position below itself, the second still takes the y it
// is given and stands beside the first on the same page.
TEST_F(PrintGraphTest, ASecondPictureAtTheSameYStandsBesideTheFirst) {
    CHalvesPainter left, right;
    Make(left, 150, 500);
    ASSERT_TRUE(right.Create(u"Plot", WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 500), &parent, 501));
    right.uPointCount = 10;
    const int y = 400;  // 400 + 694 units fit above the bottom margin once
    print.SetY(y);
    const CPoint a = left.PrintGraph(&print, 69, y, 0, 300, 3);
    const DrawCall first = *LastPicture();
    const CPoint b = right.PrintGraph(&print, 69 + 300, y, 0, 300, 3);
    const DrawCall second = *LastPicture();
    EXPECT_EQ(print.PageCounter(), 1);
    EXPECT_EQ(first.page, second.page);
    EXPECT_EQ(second.points[0].x, 69 + 300);
    EXPECT_EQ(second.points[0].y, y);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(print.GetY(), b.y);
}

// A polyline curve is drawn on the page at its resolution through the
// centres of its screen pixels, not magnified with the picture (which shows
// the screen's one-pixel jogs as steps).
TEST_F(PrintGraphTest, APolylineCurveIsDrawnAtThePagesResolution) {
    CFont font;
    font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
    CPaintTwo p;
    ASSERT_TRUE(p.Create(u"Plot", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 503));
    DWORD back[2] = {0xFFFFFF, 0xFFFFFF};
    tagTwoCanalColors colours{RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 0), RGB(0, 128, 0)};
    p.SetColorsAndLW(back, &colours, 1);
    p.SetExternalFont(&font);
    p.SetAxisShift(20, 16);
    p.SetAxisData(CString(), 40, 0.0, 0, 1.0);
    p.SetGrid(0, 0);
    p.SetStartPointX(0, -1, 0);
    p.SetGraphType(3, 1);
    p.SetPaintPolyline(true);
    UINT h[4] = {10, 11, 12, 13};
    UINT* heights[2] = {h, nullptr};
    BYTE shown[2] = {1, 0};
    p.SetLogPoints1(true, shown, 0, 4, heights);

    const int x = print.GetMargins().left, y = print.GetY();
    q5::ClearRecordedCalls(page);
    const CPoint corner = p.PrintGraph(&print, x, y, 0, 0, 3);
    ASSERT_EQ(corner, CPoint(x + 278, y + 139));
    std::vector<POINT> curve;
    bool afterPicture = false;
    for (const DrawCall& c : q5::RecordedCalls(page)) {
        afterPicture = afterPicture || c.kind == DrawCall::Picture;
        if (c.kind == DrawCall::Polyline && afterPicture) {
            curve = c.points;
            EXPECT_EQ(c.color, RGB(0, 0, 255));
            EXPECT_EQ(c.penWidth, 1);
        }
    }
    // Screen points (21 + 40 j, 81 - h[j]); 278 / 200 and 139 / 100 units a pixel.
    ASSERT_EQ(curve.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(curve[j].x, x + int(std::lround((21 + 40 * j + 0.5) * 278 / 200.0))) << j;
        EXPECT_EQ(curve[j].y, y + int(std::lround((81 - int(h[j]) + 0.5) * 139 / 100.0))) << j;
    }
    p.DestroyWindow();
}

TEST_F(PrintGraphTest, MonochromeColoursAndBack) {
    CHalvesPainter p;
    Make(p, 100, 50);
    p.SetMonochromeColors(2);
    EXPECT_EQ(p.m_clrBack[0], 0xFFFFFFu);
    EXPECT_EQ(p.m_clrBack[1], 0xFFFFFFu);
    EXPECT_EQ(p.m_clrCanal.crA1, 0u);
    EXPECT_EQ(p.m_clrCanal.crA2, 0u);
    EXPECT_EQ(p.m_clrCanal.crB1, 0u);
    EXPECT_EQ(p.m_clrCanal.crB2, 0x7F7F7Fu);
    EXPECT_EQ(p.m_uLW, 2u);
    EXPECT_EQ(p.m_nColorSet, 1) << "the light scheme";
    DWORD back[2] = {0x000000, 0xFFFFFF};
    tagTwoCanalColors screen{0x00FFFF, 0x00FF00, 0x0000FF, 0x008000};
    for (bool dark : {true, false}) {
        p.RestoreColors(back, &screen, 1, dark);
        EXPECT_EQ(p.m_nColorSet, dark ? 0 : 1);
        EXPECT_EQ(p.m_clrBack[0], 0u);
        EXPECT_EQ(p.m_clrCanal.crA1, 0x00FFFFu);
        EXPECT_EQ(p.m_uLW, 1u);
    }
    EXPECT_EQ(p.m_uPaintCursor, CPaintBase::kCursorsShown) << "after construction";
}

} // namespace
