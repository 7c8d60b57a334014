// The scrolling container of the settings pages: sizes, bar decisions, the
// wheel, what it passes on to its parent and to numeric-entry children, and
// handing its children back when it goes.
#include "EditFloat.h"
#include "ScrollBase.h"
#include "WidgetMessages.h"
#include "WidgetTest.h"

namespace {

using widget_test::Pump;
using widget_test::WidgetTest;

class ScrollViewTest : public WidgetTest {
protected:
    // A container of the given client size inside the recorder, optionally
    // with one child ending at the given bottom edge.
    CScrollBase* MakeView(int width, int height) {
        m_view = new CScrollBase;
        m_view->Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), m_main.get(),
                       999);
        return m_view;
    }
    CWnd* AddChild(const CRect& r, UINT id = 1234) {
        auto child = std::make_unique<CStatic>();
        child->Create(u"x", WS_CHILD | WS_VISIBLE, r, m_view, id);
        m_children.push_back(std::move(child));
        return m_children.back().get();
    }
    void TearDown() override {
        if (m_view) {
            if (m_view->m_hWnd)
                m_view->DestroyWindow();
            delete m_view;
        }
        m_children.clear();
        WidgetTest::TearDown();
    }
    static bool Shows(const CWnd& w, DWORD bar) { return (w.GetStyle() & bar) != 0; }
    CScrollBase* m_view = nullptr;
    std::vector<std::unique_ptr<CWnd>> m_children;
};

TEST_F(ScrollViewTest, ScrollSizesTakeTheirDefaultsFromTheTotal) {
    CScrollWnd wnd; // no window: only the sizes are stored
    wnd.SetScrollSizes(1, SIZE{0, 500}, SIZE{0, 0}, SIZE{0, 0});
    EXPECT_EQ(wnd.m_nMapMode, 1);
    EXPECT_EQ(wnd.m_sizePage.cy, 50);
    EXPECT_EQ(wnd.m_sizeLine.cy, 5);
    wnd.SetScrollSizes(1, SIZE{300, -400}, SIZE{0, 100}, SIZE{7, 0});
    EXPECT_EQ(wnd.m_sizeTotal.cy, 400); // heights made positive
    EXPECT_EQ(wnd.m_sizeTotalLog.cy, -400);
    EXPECT_EQ(wnd.m_sizePage.cx, 30);
    EXPECT_EQ(wnd.m_sizePage.cy, 100);
    EXPECT_EQ(wnd.m_sizeLine.cx, 7);
    EXPECT_EQ(wnd.m_sizeLine.cy, 10);
}

TEST_F(ScrollViewTest, ChildEndingAt480InA320HighClientGivesAVerticalBarOnly) {
    MakeView(300, 320);
    AddChild(CRect(10, 400, 100, 480));
    m_view->SetScrollWndSizes();
    EXPECT_EQ(m_view->m_sizeTotal.cy, 482);
    EXPECT_EQ(m_view->m_sizeTotal.cx, 0);
    EXPECT_EQ(m_view->m_sizePage.cy, 48);
    EXPECT_EQ(m_view->m_sizeLine.cy, 4);
    EXPECT_TRUE(Shows(*m_view, WS_VSCROLL));
    EXPECT_FALSE(Shows(*m_view, WS_HSCROLL));
    int lo = -1, hi = -1;
    m_view->GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 481);
}

TEST_F(ScrollViewTest, UpdateBarsDecisions) {
    const SIZE bar{::GetSystemMetrics(SM_CXVSCROLL) + 4, ::GetSystemMetrics(SM_CYHSCROLL) + 4};
    struct Case {
        SIZE client, total;
        bool h, v;
    } cases[] = {
        {{200, 200}, {100, 100}, false, false},
        {{200, 200}, {300, 100}, true, false},
        {{200, 200}, {100, 300}, false, true},
        {{200, 200}, {300, 300}, true, true},
        // Only the vertical bar is needed at first, and then the width no
        // longer fits beside it.
        {{200, 200}, {200 - bar.cx / 2, 300}, true, true},
        // The horizontal bar takes the height the content needed.
        {{200, 200}, {300, 200 - bar.cy / 2}, true, true},
        // No room for bars at all: none shown.
        {{10, 10}, {300, 300}, false, false},
    };
    for (const Case& c : cases) {
        MakeView(c.client.cx, c.client.cy);
        m_view->SetScrollSizes(1, c.total, SIZE{0, 0}, SIZE{0, 0});
        EXPECT_EQ(Shows(*m_view, WS_HSCROLL), c.h) << c.total.cx << "x" << c.total.cy;
        EXPECT_EQ(Shows(*m_view, WS_VSCROLL), c.v) << c.total.cx << "x" << c.total.cy;
        m_view->DestroyWindow();
        delete m_view;
        m_view = nullptr;
    }
}

TEST_F(ScrollViewTest, ShrinkingTheContentKeepsThePositionInRangeAndMovesTheChildren) {
    MakeView(300, 200);
    CWnd* child = AddChild(CRect(10, 900, 100, 980));
    m_view->SetScrollWndSizes();
    m_view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    const int limit = m_view->GetScrollLimit(SB_VERT);
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), limit);
    CRect r;
    child->GetWindowRect(&r);
    m_view->ScreenToClient(&r);
    EXPECT_EQ(r.top, 900 - limit);
    // Taller window: the content fits, the bar goes, the children return.
    m_view->MoveWindow(0, 0, 300, 470);
    child->MoveWindow(10, 100, 90, 80); // well inside now
    m_view->SetScrollWndSizes();
    EXPECT_FALSE(Shows(*m_view, WS_VSCROLL));
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), 0);
}

TEST_F(ScrollViewTest, WheelScrollsTwoLinesANotchAtMostAPageDown) {
    MakeView(300, 200);
    CWnd* child = AddChild(CRect(10, 1900, 100, 1998));
    m_view->SetScrollWndSizes(); // total 2000: page 200, line 20
    ASSERT_EQ(m_view->m_sizeLine.cy, 20);
    const CPoint p = OnScreen(*m_view, 50, 50);
    // Two notches down: 4 lines.
    EXPECT_TRUE(m_view->OnMouseWheel(0, -240, p));
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), 80);
    CRect r;
    child->GetWindowRect(&r);
    m_view->ScreenToClient(&r);
    EXPECT_EQ(r.top, 1900 - 80);
    // Ten notches down: 20 lines = 400, cut to one page.
    EXPECT_TRUE(m_view->OnMouseWheel(0, -1200, p));
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), 280);
    // Upwards there is no page limit: ten notches up back to 0.
    EXPECT_TRUE(m_view->OnMouseWheel(0, 1200, p));
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), 0);
    // Ctrl or Shift: left unhandled, nothing moves.
    EXPECT_FALSE(m_view->OnMouseWheel(MK_CONTROL, -240, p));
    EXPECT_FALSE(m_view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WORD(-240)), MAKELPARAM(p.x, p.y)));
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), 0);
    // The message itself scrolls as the entry does.
    EXPECT_TRUE(m_view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(p.x, p.y)));
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), 40);
}

TEST_F(ScrollViewTest, WheelWithoutBarsIsTakenButMovesNothing) {
    MakeView(300, 200);
    AddChild(CRect(10, 10, 100, 50));
    m_view->SetScrollWndSizes();
    EXPECT_TRUE(m_view->OnMouseWheel(0, -240, OnScreen(*m_view, 5, 5)));
    EXPECT_EQ(m_view->GetScrollPos(SB_VERT), 0);
}

TEST_F(ScrollViewTest, DesktopWheelLinesComeFromTheSystemSetting) {
    UINT lines = 0;
    ASSERT_TRUE(::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
#ifdef Q5_DESKTOP
    EXPECT_EQ(CScrollWnd::WheelLinesPerNotch(), int(lines));
#else
    EXPECT_EQ(CScrollWnd::WheelLinesPerNotch(), 2);
#endif
}

TEST_F(ScrollViewTest, CommandsAndHoverGoToTheParent) {
    MakeView(300, 200);
    CWnd* child = AddChild(CRect(10, 10, 100, 50), 4321);
    // A command no one along the way handles is posted to the parent as it came.
    m_view->SendMessage(WM_COMMAND, MAKEWPARAM(4321, BN_CLICKED), reinterpret_cast<LPARAM>(child->m_hWnd));
    Pump();
    auto commands = m_main->Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].w, MAKEWPARAM(4321, BN_CLICKED));
    EXPECT_EQ(commands[0].l, reinterpret_cast<LPARAM>(child->m_hWnd));
    // A move over the background: the pointer is over no control.
    m_view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(200, 150));
    auto hover = m_main->Of(WM_CHILD_HOVER);
    ASSERT_EQ(hover.size(), 1u);
    EXPECT_EQ(hover[0].w, WPARAM(-1));
    EXPECT_EQ(hover[0].l, 0);
    // A child's hover is passed on unchanged.
    m_view->SendMessage(WM_CHILD_HOVER, 4321, 7);
    hover = m_main->Of(WM_CHILD_HOVER);
    ASSERT_EQ(hover.size(), 2u);
    EXPECT_EQ(hover[1].w, 4321u);
    EXPECT_EQ(hover[1].l, 7);
}

// A numeric-entry control that records the mouse releases and closings posted to it.
class RecordingEditFloat : public CEditFloat {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_LBUTTONUP || msg == WM_CLOSE || msg == WM_DESTROY)
            heard.push_back({msg, w, l, 0});
        return CEditFloat::WindowProc(msg, w, l);
    }
    std::vector<widget_test::Heard> heard;
};

TEST_F(ScrollViewTest, ReleaseCloseAndDestroyArePostedToNumericEntryChildren) {
    MakeView(300, 200);
    RecordingEditFloat edit;
    edit.SetPreCreateParam(POINT{20, 20}, 3, 1, false, 0, 2);
    ASSERT_TRUE(edit.Create(m_view, 3000));
    CWnd* other = AddChild(CRect(10, 100, 100, 130));
    (void)other;

    m_view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(250, 150));
    Pump();
    ASSERT_EQ(edit.heard.size(), 1u);
    EXPECT_EQ(edit.heard[0].msg, UINT(WM_LBUTTONUP));
    EXPECT_EQ(edit.heard[0].w, 0u);
    EXPECT_EQ(edit.heard[0].l, 0);

    // WM_CLOSE: passed on, then the default handling closes the container;
    // the control closes on what it was handed.
    m_view->SendMessage(WM_CLOSE, 0, 0);
    Pump();
    ASSERT_GE(edit.heard.size(), 2u);
    EXPECT_EQ(edit.heard[1].msg, UINT(WM_CLOSE));
    EXPECT_FALSE(::IsWindow(m_view->m_hWnd));
    EXPECT_FALSE(::IsWindow(edit.m_hWnd));
}

TEST_F(ScrollViewTest, DestroyingTheContainerHandsItsPagesToTheParent) {
    MakeView(300, 200);
    CWnd* page = AddChild(CRect(10, 10, 100, 50), 5000);
    CWnd* second = AddChild(CRect(10, 60, 100, 90), 5001);
    const HWND pageWnd = page->m_hWnd, secondWnd = second->m_hWnd;
    m_view->DestroyWindow();
    Pump();
    EXPECT_TRUE(::IsWindow(pageWnd));
    EXPECT_TRUE(::IsWindow(secondWnd));
    EXPECT_EQ(::GetParent(pageWnd), m_main->m_hWnd);
    EXPECT_EQ(::GetParent(secondWnd), m_main->m_hWnd);
    EXPECT_EQ(m_main->GetDlgItem(5000)->m_hWnd, pageWnd);
}

TEST_F(ScrollViewTest, CommandsGoFirstToTheParentsRouting) {
    // A parent that handles command 6001 itself.
    class Handler : public widget_test::CRecorderWnd {
    public:
        using CRecorderWnd::CRecorderWnd;
        BOOL OnCmdMsg(UINT id, int code, void* extra, void* info) override {
            if (id == 6001) {
                ++handled;
                return TRUE;
            }
            return CRecorderWnd::OnCmdMsg(id, code, extra, info);
        }
        int handled = 0;
    };
    Handler parent(m_main.get(), CRect(0, 0, 400, 300), 55);
    m_view = new CScrollBase;
    m_view->Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 999);
    m_view->SendMessage(WM_COMMAND, 6001, 0);
    Pump();
    EXPECT_EQ(parent.handled, 1);
    EXPECT_TRUE(parent.Of(WM_COMMAND).empty()); // handled: nothing posted
    m_view->SendMessage(WM_COMMAND, 6002, 0);
    Pump();
    EXPECT_EQ(parent.Of(WM_COMMAND).size(), 1u);
    m_view->DestroyWindow();
}

} // namespace
