// The graph frame: zoom, begin and cursor arithmetic as state tests, the
// layout of its styles, and the notifications of each user action.
#include "BitmapBtn.h"
#include "HorzGraph.h"
#include "Sliders.h"
#include "plot_fixture.h"

#include "ObjectStore.h"

namespace {

using q5::test::Heard;
using q5::test::PlotTest;
using q5::test::PumpAll;

constexpr UINT kFrame = 2000;

class GraphFrameTest : public PlotTest {
protected:
    void Make(DWORD style, int n = 1000, short w = 100) {
        ASSERT_EQ(m_g.Create(&m_parent, kFrame, &m_font, style, nullptr, &m_font), 1);
        m_g.SetPositions(0, 0, 400, 240, 0);
        m_g.SetMaxPoints(n);
        m_g.SetMaxPointsCount(w);
        m_g.SetPointsG();
        m_g.SliderHSets();
        m_g.SetHScroll();
        m_g.CheckCursors();
        m_g.SetCursorS();
        m_g.SetBtnCursor();
        m_g.EnableHorzBtn();
        PumpAll();
        Clear();
    }
    std::vector<LPARAM> Notified() const {
        std::vector<LPARAM> out;
        for (const Heard& h : To(m_parentWnd, WM_GRAPH_NOTIFY)) {
            EXPECT_EQ(h.w, WPARAM(kFrame));
            out.push_back(h.l);
        }
        return out;
    }
    static void Click(CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
        PumpAll();
    }
    CHorzGraph m_g;
};

TEST_F(GraphFrameTest, ZoomLevelsPointsPerColumnAndLength) {
    Make(HG_ZOOM);
    struct Case {
        int n, w, level;
        double points;
        int length;
    } cases[] = {
        // 1000 over 100: entries 1, 2, 4 lie below 10, so 4 levels.
        {1000, 100, 0, 10.0, 100}, {1000, 100, 1, 4.0, 250}, {1000, 100, 2, 2.0, 500}, {1000, 100, 3, 1.0, 1000},
        {50, 100, 0, 1.0, 50},      // shorter than the width
        {1000, 100, 9, 1.0, 1000},  // beyond the last level: clamped to it by ToLevel
    };
    for (const Case& c : cases) {
        m_g.SetMaxPoints(c.n);
        m_g.SetMaxPointsCount(short(c.w));
        m_g.m_bScale = (unsigned char)c.level;
        m_g.ToLevel();
        EXPECT_DOUBLE_EQ(m_g.GetPointsG(), c.points) << c.n << " level " << c.level;
        EXPECT_EQ(m_g.GetLen(), c.length) << c.n << " level " << c.level;
    }
    // A width below 2 changes nothing.
    m_g.SetMaxPointsCount(1);
    EXPECT_FALSE(m_g.SetPointsG());
    EXPECT_EQ(m_g.GetLen(), 1000);
    m_g.SetMaxPointsCount(0);
    m_g.SetMaxPoints(0);
    EXPECT_FALSE(m_g.SetPointsG());
}

TEST_F(GraphFrameTest, CursorsStayOnTheirDataWhenTheScaleChanges) {
    Make(HG_ZOOM);
    m_g.SetStartDataValues0(40, 60, 10.0, 0, 0, 2, 1);  // columns 40 and 60 at 10 points: data 400 and 600
    m_g.m_bScale = 2;                                   // 2 points per column
    m_g.ToLevel();
    // New columns (40.5 x 5 = 202, 302); the active (second) cursor centred: begin 302 - 50.
    EXPECT_EQ(m_g.GetBegPoint(), 252);
    EXPECT_EQ(m_g.Cursor(0), 0);   // 202 - 252 is below 1
    EXPECT_EQ(m_g.Cursor(1), 50);
    EXPECT_DOUBLE_EQ(m_g.CursorPoint(1, 0), 604.0);
    EXPECT_EQ(m_g.GetBegPoint0(), 504);
}

TEST_F(GraphFrameTest, CheckCursorsPutsStrayCursorsBackIntoTheWindow) {
    Make(HG_ZOOM, 1000, 160);
    struct Case {
        int shift;
        short c0, c1;
        short e0, e1;
    } cases[] = {
        {0, -1, -1, 30, 50},      // shift 0, w 160
        {0, 200, 10, 30, 10},     // the second one inside stays
        {5, 2, 170, 6, 26},       // (5 + 160) / 4 - 10 = 31 ... max(5, 31)
        {0, 20, 159, 20, 159},
    };
    for (const Case& c : cases) {
        m_g.SetBegShift(c.shift);
        m_g.SetStartDataValues0(c.c0, c.c1, 6.25, 0, 0, 2, 0);
        m_g.SetPointsG();
        m_g.CheckCursors();
        if (c.shift == 5) {
            EXPECT_EQ(m_g.Cursor(0), 31);
            EXPECT_EQ(m_g.Cursor(1), 51);
        } else {
            EXPECT_EQ(m_g.Cursor(0), c.e0);
            EXPECT_EQ(m_g.Cursor(1), c.e1);
        }
    }
}

TEST_F(GraphFrameTest, ScrollAndHoldMoveTheBeginWithinTheRecord) {
    Make(HG_ZOOM);
    m_g.m_bScale = 3;  // 1 point per column: 1000 columns, 100 shown
    m_g.ToLevel();
    m_g.SetStartDataValues0(10, 20, 1.0, 3, 0, 2, 0);
    m_g.SetHScroll();
    Clear();
    // Thumb tracking scrolls; thumb position and end-scroll do nothing.
    m_g.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 300), reinterpret_cast<LPARAM>(m_g.m_pScroll->m_hWnd));
    EXPECT_TRUE(Notified().empty());
    m_g.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), reinterpret_cast<LPARAM>(m_g.m_pScroll->m_hWnd));
    PumpAll();
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{2}));
    EXPECT_EQ(m_g.GetBegPoint(), 300);
    EXPECT_EQ(m_g.Cursor(0), 0);  // moved back by 300, not below 0
    EXPECT_EQ(m_g.m_pScroll->GetScrollPos(), 300);
    Clear();
    // WM_GRAPH_HOLD: very large counts stop at the record's ends.
    m_g.SendMessage(WM_GRAPH_HOLD, WPARAM(30000), 0);
    EXPECT_EQ(m_g.GetBegPoint(), 900);
    m_g.SendMessage(WM_GRAPH_HOLD, WPARAM(std::uint16_t(-32768)), 0);
    EXPECT_EQ(m_g.GetBegPoint(), 0);
    EXPECT_EQ(m_g.Cursor(1), 99);
    PumpAll();
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{0, 0}));
    // The zoom slider's own scroll messages are ignored.
    Clear();
    m_g.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(m_g.m_pSlider->m_hWnd));
    PumpAll();
    EXPECT_TRUE(Notified().empty());
}

TEST_F(GraphFrameTest, ReceivedCursorPositionIsClampedToTheVisibleWindow) {
    Make(HG_ZOOM);
    m_g.SetBegShift(10);
    struct Case {
        WPARAM w;
        short cursor0, cursor1;
        size_t notes;
    } cases[] = {
        {50, 50, -1, 1},
        {500, 109, -1, 1},                 // shift + width - 1
        {3, 10, -1, 1},                    // below the shift
        {20 | (1 << 16), 10, 20, 1},       // cursor 1
        {20 | (2 << 16), 10, 20, 0},       // no cursor 2: ignored
    };
    m_g.SetStartDataValues0(-1, -1, 10.0, 0, 0, 2, 0);
    for (const Case& c : cases) {
        Clear();
        m_g.SendMessage(WM_CURSOR_STATE, c.w, 0);
        PumpAll();
        EXPECT_EQ(m_g.Cursor(0), c.cursor0) << c.w;
        if (c.cursor1 >= 0) {
            EXPECT_EQ(m_g.Cursor(1), c.cursor1) << c.w;
        }
        EXPECT_EQ(Notified().size(), c.notes) << c.w;
    }
}

TEST_F(GraphFrameTest, EachButtonPostsItsCodeAndNoOther) {
    Make(HG_ZOOM | HG_TABLE);
    m_g.SetStartDataValues0(50, 60, 10.0, 0, 0, 1, 0);
    m_g.EnableHorzBtn();
    struct Case {
        CWnd* button;
        short cursor;
    } cases[] = {
        {m_g.m_pBtnLeft, 49}, {m_g.m_pBtnRight, 50}, {m_g.m_pBtnHome, 0}, {m_g.m_pBtnEnd, 99},
    };
    for (const Case& c : cases) {
        m_g.EnableHorzBtn();
        Clear();
        Click(c.button);
        EXPECT_EQ(Notified(), (std::vector<LPARAM>{0}));
        EXPECT_EQ(m_g.Cursor(0), c.cursor);
    }
    // The End and Right buttons are disabled at the end, Home and Left at the start.
    m_g.EnableHorzBtn();
    EXPECT_FALSE(m_g.m_pBtnRight->IsWindowEnabled());
    EXPECT_TRUE(m_g.m_pBtnLeft->IsWindowEnabled());
    // The cursor button: K1 -> K2 (two cursors, the second active) -> K1.
    CString caption;
    Clear();
    Click(m_g.m_pBtnCursor);
    m_g.m_pBtnCursor->GetWindowText(caption);
    EXPECT_EQ(std::u16string(caption.GetString()), u"K2");
    EXPECT_EQ(m_g.CursorCount(), 2);
    EXPECT_EQ(m_g.m_pMainPaint->m_nCursorCount, 2);
    Click(m_g.m_pBtnCursor);
    m_g.m_pBtnCursor->GetWindowText(caption);
    EXPECT_EQ(std::u16string(caption.GetString()), u"K1");
    EXPECT_EQ(m_g.CursorCount(), 1);
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{0, 0}));
    // The table button is disabled while a column holds more than one point.
    m_g.EnableHorzBtn();
    EXPECT_FALSE(m_g.m_pBtnInfo->IsWindowEnabled());
}

TEST_F(GraphFrameTest, ZoomIsHeardOnlyThroughTheSlidersCustomDrawing) {
    Make(HG_ZOOM);
    EXPECT_EQ(m_g.m_sSliderMax, 3);
    EXPECT_FALSE(m_g.m_pBtnZoomOut->IsWindowEnabled());
    EXPECT_TRUE(m_g.m_pBtnZoomIn->IsWindowEnabled());
    Click(m_g.m_pBtnZoomIn);  // moves the slider; its repaint reports the move
    PumpAll();
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{1}));
    EXPECT_EQ(m_g.Scale(), 1);
    EXPECT_DOUBLE_EQ(m_g.GetPointsG(), 4.0);
    Clear();
    Click(m_g.m_pBtnZoomOut);
    PumpAll();
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{1}));
    EXPECT_EQ(m_g.Scale(), 0);
    // One level and no extra levels: slider and buttons are disabled.
    m_g.SetMaxPoints(50);
    m_g.ToLevel();
    m_g.SliderHSets();
    EXPECT_FALSE(m_g.m_pSlider->IsWindowEnabled());
    EXPECT_FALSE(m_g.m_pBtnZoomIn->IsWindowEnabled());
    EXPECT_FALSE(m_g.m_pBtnZoomOut->IsWindowEnabled());
}

TEST_F(GraphFrameTest, PainterStepsReachTheParentAtOnce) {
    Make(HG_ZOOM);
    m_g.SendMessage(WM_GRAPH_STEP, 1, kFrame + 1);
    auto steps = To(m_parentWnd, WM_GRAPH_STEP);  // sent: here before any pump
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].l, LPARAM(kFrame + 1));
}

TEST_F(GraphFrameTest, TableViewSelectsTheCursorRowAndAPickedRowPostsNothing) {
    Make(HG_ZOOM | HG_TABLE, 300, 100);
    CStatusList rows(40);
    rows.AddHeader(u"head");
    for (int i = 0; i < 300; ++i) rows.AddText(u"row", 0);
    m_g.m_twRep->SetStoreList(&rows);
    m_g.m_bScale = 2;  // 1 point a column
    m_g.ToLevel();
    m_g.m_pMainPaint->SendMessage(WM_CURSOR_STATE, 3, 40 | (1 << 16));
    m_g.SetStartDataValues0(40, 0, 1.0, 2, 100, 1, 0);
    m_g.EnableHorzBtn();
    Clear();
    Click(m_g.m_pBtnInfo);
    EXPECT_EQ(m_g.m_twRep->GetCurSel(), 140);
    EXPECT_TRUE(m_g.m_twRep->IsWindowVisible());
    EXPECT_FALSE(m_g.m_pMainPaint->IsWindowVisible());
    EXPECT_TRUE(Notified().empty());
    // A tap on a row moves the active cursor there and posts nothing.
    CRect r;
    m_g.m_twRep->GetWindowRect(&r);
    const int rowHeight = m_g.m_twRep->m_nRowHeight;
    const long top = m_g.m_twRep->GetTop();
    q5::ui::InjectClick(r.left + 20, r.top + 2 + 3 * rowHeight + rowHeight / 2);
    PumpAll();
    const int picked = m_g.m_twRep->GetCurSel();
    EXPECT_EQ(picked, top + 2);  // screen row 3 below one header row
    EXPECT_EQ(m_g.Cursor(0) + m_g.GetBegPoint(), picked);
    EXPECT_TRUE(Notified().empty());
    // Back to the graph: one notification.
    Click(m_g.m_pBtnInfo);
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{0}));
    EXPECT_FALSE(m_g.m_twRep->IsWindowVisible());
    m_g.m_twRep->SetStoreList(nullptr);
}

TEST_F(GraphFrameTest, RowArrayMapsTableRowsToColumns) {
    Make(HG_ZOOM | HG_TABLE, 300, 100);
    m_g.m_bScale = 2;
    m_g.ToLevel();
    m_g.m_pMainPaint->SendMessage(WM_CURSOR_STATE, 3, 30 | (1 << 16));
    m_g.SetStartDataValues0(30, 0, 1.0, 2, 0, 1, 0);
    CArray<short int, short int> columns;
    for (short c : {0, 10, 25, 70, 200}) columns.Add(c);
    m_g.DifferentCursor(&columns);
    EXPECT_EQ(m_g.m_nTableRow, 2);  // the last row at or before column 30
    EXPECT_EQ(m_g.Cursor(0), 25);
    m_g.DifferentCursor(nullptr);
    EXPECT_EQ(m_g.m_bRowArray, 0);
}

TEST_F(GraphFrameTest, LayoutOfTheStylesTheWindowsUse) {
    // Pictures: Left 24 x 20, zoom buttons 20 x 16.
    const int hs = GetSystemMetrics(SM_CYHSCROLL);
    struct Case {
        DWORD style;
        int painterTop, painterHeight, rowWidth;
    } cases[] = {
        {HG_ZOOM | HG_VALUE_TEXT | HG_TABLE, 22, 240 - 20 - 4 - hs, 6 * 21 - 0},
        {HG_ZOOM | HG_SECOND_PAINTER, 22, (240 - 20 - 4 - hs) / 2, 5 * 21},
        {HG_NO_HOME_END | HG_NO_CURSOR_BTN, 22, 240 - 24, 2 * 25},
        {HG_PAINTERS_ONLY, 2, 240 - 4, 0},
    };
    for (const Case& c : cases) {
        CHorzGraph g;
        ASSERT_EQ(g.Create(&m_parent, kFrame, &m_font, c.style, nullptr, &m_font), 1);
        g.SetPositions(0, 0, 400, 240, 0);
        CRect p;
        g.m_pMainPaint->GetWindowRect(&p);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(p.top, c.painterTop);
        EXPECT_EQ(p.Height(), c.painterHeight);
        EXPECT_EQ(p.Width(), 400);
        if (c.style & HG_SECOND_PAINTER) {
            CRect q;
            g.m_pPaintTwo2->GetWindowRect(&q);
            EXPECT_EQ(q.top, p.bottom);
        }
        if (c.style & HG_PAINTERS_ONLY) continue;
        CRect right;
        g.m_pBtnRight->GetWindowRect(&right);
        EXPECT_EQ(right.top, 0);
        EXPECT_LE(right.right, 400);
        if (c.style & HG_ZOOM) {
            CRect s, bar;
            g.m_pSlider->GetWindowRect(&s);
            g.m_pScroll->GetWindowRect(&bar);
            const int f = 400 - g.m_nBtnRowWidth;
            EXPECT_EQ(s.Width(), f / 4);
            EXPECT_EQ(bar.top, 240 - hs);
        }
    }
}

TEST_F(GraphFrameTest, CreateWithoutAFrameWindowReportsFailure) {
    CHorzGraph g;
    EXPECT_EQ(g.Create(nullptr, kFrame, &m_font, HG_ZOOM | HG_TABLE, nullptr, &m_font), 0);
    EXPECT_EQ(g.m_pMainPaint, nullptr);
    EXPECT_EQ(g.m_pSlider, nullptr);
    // Every operation skips the missing children.
    g.SetPositions(0, 0, 100, 100, 0);
    g.SetMaxPoints(100);
    g.SetMaxPointsCount(0);
    g.SetPointsG();
    g.ToLevel();
    g.SliderHSets();
    g.SetHScroll();
    g.CheckCursors();
    g.SetCursorS();
    g.SetBtnCursor();
    g.EnableHorzBtn();
    g.OnBtnHome();
    g.OnBtnUp();
}

} // namespace
