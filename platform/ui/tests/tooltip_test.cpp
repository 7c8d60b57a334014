// Tool tips on the manual clock: the windows relay their mouse messages; a
// tip shows after the initial delay, pops after the pop delay, a button or
// leaving the tool, comes back sooner when moving between tools, and asks
// for the text of a tool without one.
#include "control_fixture.h"

#include <platform/clock.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using q5::test::Pump;

HWND g_tip = nullptr;
std::vector<UINT> g_tipCodes;

// Windows of this class relay their mouse messages to the tip, as a
// program's PreTranslateMessage does, and answer for tools without text.
LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if ((msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) && g_tip) {
        MSG m{h, msg, w, l, 0, {}};
        SendMessage(g_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        return 0;
    }
    if (msg == WM_NOTIFY) {
        auto* n = reinterpret_cast<NMHDR*>(l);
        g_tipCodes.push_back(n->code);
        if (n->code == TTN_GETDISPINFO) {
            auto* d = reinterpret_cast<NMTTDISPINFO*>(l);
            std::char_traits<WCHAR>::copy(d->szText, u"Beta", 5);
        }
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

class ToolTipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = u"Q5TipHost";
        RegisterClass(&wc);
    }

public: // the cases below reach the fixture through a reference
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        g_tipCodes.clear();
        m_font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        m_parent = CreateWindowEx(0, u"Q5TipHost", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        m_child = CreateWindowEx(0, u"Q5TipHost", u"Child", WS_CHILD | WS_VISIBLE, 10, 10, 60, 30, m_parent,
                                 nullptr, nullptr, nullptr);
        SetActiveWindow(m_parent);
        ASSERT_TRUE(m_tip.Create(CWnd::FromHandle(m_parent)));
        m_tip.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        g_tip = m_tip.m_hWnd;
        // Tool 1: the whole child, with its own text. Tool 2: a rectangle of the parent, text on request.
        ASSERT_TRUE(m_tip.AddTool(CWnd::FromHandle(m_child), u"Alpha"));
        const CRect rect(100, 0, 150, 30);
        ASSERT_TRUE(m_tip.AddTool(CWnd::FromHandle(m_parent), LPSTR_TEXTCALLBACK, &rect, 7));
        Pump();
    }
    void TearDown() override {
        g_tip = nullptr;
        m_tip.DestroyWindow();
        DestroyWindow(m_parent);
        Pump();
        DeleteObject(m_font);
    }
    void Move(int x, int y) {
        q5::ui::InjectMouse(WM_MOUSEMOVE, x, y);
        Pump();
    }
    void Wait(std::uint64_t ms) {
        m_clock.Advance(ms);
        Pump();
    }
    bool Shown() const { return m_tip.IsWindowVisible(); }
    int Width() const {
        RECT r{};
        m_tip.GetWindowRect(&r);
        return r.right - r.left;
    }

    q5::ScopedManualClock m_clock;
    HWND m_parent = nullptr;
    HWND m_child = nullptr;
    HFONT m_font = nullptr;
    CToolTipCtrl m_tip;
};

TEST_F(ToolTipTest, ShowsAfterTheInitialDelayBelowThePointerAndPopsLater) {
    EXPECT_EQ(m_tip.GetToolCount(), 2);
    Move(20, 20);
    Wait(499);
    EXPECT_FALSE(Shown());
    Wait(1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(g_tipCodes, std::vector<UINT>{TTN_SHOW});
    RECT r{};
    m_tip.GetWindowRect(&r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(Width(), 5 * 8 + 8); // "Alpha" in the 8-pixel test font, with margins
    auto screen = q5::ui::GetScreen();
    EXPECT_EQ(q5::ColorFromPixel(screen->Get(r.left + 2, r.bottom - 2) & 0xFFFFFF),
              GetSysColor(COLOR_INFOBK));
    CString text;
    m_tip.GetText(text, CWnd::FromHandle(m_child));
    EXPECT_EQ(text, CString(u"Alpha"));

    Move(25, 22); // moving inside the tool keeps the tip and its time
    Wait(4999);
    EXPECT_TRUE(Shown());
    Wait(1);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(g_tipCodes, (std::vector<UINT>{TTN_SHOW, TTN_POP}));
}

TEST_F(ToolTipTest, RectangleToolAsksForTextAndMovingBetweenToolsReshowsSooner) {
    Move(120, 10);
    Wait(500);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(g_tipCodes, (std::vector<UINT>{TTN_GETDISPINFO, TTN_SHOW}));
    EXPECT_EQ(Width(), 4 * 8 + 8); // "Beta"

    g_tipCodes.clear();
    Move(20, 20); // onto the other tool: the tip goes, and comes back after the reshow delay
    EXPECT_FALSE(Shown());
    EXPECT_EQ(g_tipCodes, std::vector<UINT>{TTN_POP});
    Wait(100);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Width(), 5 * 8 + 8);

    Move(300, 200); // off every tool
    EXPECT_FALSE(Shown());
    Wait(1000);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, ButtonsDeactivationAndRemovalStopTheTip) {
    struct Case {
        const char* what;
        void (*stop)(ToolTipTest&);
    } cases[] = {
        {"button",
         [](ToolTipTest&) {
             q5::ui::InjectClick(20, 20);
             Pump();
         }},
        {"deactivate", [](ToolTipTest& t) { t.m_tip.Activate(FALSE); }},
        {"pop", [](ToolTipTest& t) { t.m_tip.Pop(); }},
        {"delete", [](ToolTipTest& t) { t.m_tip.DelTool(CWnd::FromHandle(t.m_child)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_tip.Activate(TRUE);
        if (m_tip.GetToolCount() < 2) m_tip.AddTool(CWnd::FromHandle(m_child), u"Alpha");
        Move(300, 200);
        Move(20, 20);
        Wait(500);
        ASSERT_TRUE(Shown());
        c.stop(*this);
        EXPECT_FALSE(Shown());
        Move(21, 21);
        Wait(6000);
        EXPECT_FALSE(Shown()); // not again while the pointer stays on that tool
    }

    // New text and delays.
    m_tip.Activate(TRUE);
    EXPECT_EQ(m_tip.GetToolCount(), 1);
    m_tip.AddTool(CWnd::FromHandle(m_child), u"Alpha");
    m_tip.UpdateTipText(u"Longer text", CWnd::FromHandle(m_child));
    m_tip.SetDelayTime(TTDT_INITIAL, 200);
    EXPECT_EQ(m_tip.GetDelayTime(TTDT_INITIAL), 200);
    Move(300, 200);
    Move(20, 20);
    Wait(200);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Width(), 11 * 8 + 8);
}

} // namespace
