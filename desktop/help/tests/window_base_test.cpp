#include "ColorTextML.h"
#include "HelpResources.h"
#include "HelpWindowBase.h"
#include "ScrollArithmetic.h"

#include <platform/controls.h>
#include <platform/screen.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

namespace {

TEST(ScrollArithmetic, PageAndLineSteps) {
    struct Case {
        CSize total, page, line;
    } cases[] = {
        {{1000, 2000}, {200, 400}, {20, 40}},
        {{4, 4}, {0, 0}, {0, 0}},
        {{-1000, 99}, {200, 19}, {20, 1}},
    };
    for (const auto& c : cases) {
        const CScrollSteps s = DefaultScrollSteps(c.total);
        EXPECT_EQ(s.page, c.page);
        EXPECT_EQ(s.line, c.line);
    }
}

TEST(ScrollArithmetic, BarsNeededAndTheirInterplay) {
    const CSize bar(16, 16);
    struct Case {
        CSize total, client;
        CPoint current;
        bool horz, vert;
        CPoint position;
    } cases[] = {
        {{300, 300}, {400, 400}, {50, 50}, false, false, {0, 0}},    // fits: positions back to 0
        {{300, 900}, {400, 400}, {0, 700}, false, true, {0, 500}},   // only a vertical bar, clamped
        {{390, 900}, {400, 400}, {0, 0}, true, true, {0, 0}},        // the vertical bar leaves too little width
        {{900, 300}, {400, 400}, {800, 0}, true, false, {500, 0}},
        {{900, 395}, {400, 400}, {0, 0}, true, true, {0, 0}},        // the horizontal bar makes it too high
        {{400, 400}, {400, 400}, {9, 9}, false, false, {0, 0}},      // exactly the client: no bar
        {{384, 900}, {400, 400}, {0, 0}, false, true, {0, 0}},       // exactly beside the vertical bar
        {{900, 384}, {400, 400}, {0, 0}, true, false, {0, 0}},       // exactly above the horizontal bar
    };
    for (const auto& c : cases) {
        const CScrollBarState s = GetScrollBarState(c.total, c.client, c.current, bar);
        EXPECT_EQ(s.bHorz, c.horz) << int(c.total.cx) << "x" << int(c.total.cy);
        EXPECT_EQ(s.bVert, c.vert) << int(c.total.cx) << "x" << int(c.total.cy);
        EXPECT_EQ(s.position, c.position) << int(c.total.cx) << "x" << int(c.total.cy);
    }
}

// The scroll window as the help pages use it: a page exactly as wide (or as
// high) as the window shows no bar for that side, one pixel more does, and
// a bar on one side takes its width from the other.
TEST(ScrollWindow, BarsAppearOnlyPastAnExactFit) {
    CWnd parent;
    parent.CreateEx(0, nullptr, u"P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr);
    CScrollWnd view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 160), &parent, 100));
    const int bar = GetSystemMetrics(SM_CXVSCROLL), barHigh = GetSystemMetrics(SM_CYHSCROLL);
    struct Case {
        int cx, cy;
        bool horz, vert;
    } cases[] = {
        {240, 160, false, false},                   // exactly the window
        {241, 100, true, false},                    // a pixel wider
        {200, 161, false, true},                    // a pixel higher
        {240 - bar, 400, false, true},              // exactly beside the vertical bar
        {240 - bar + 1, 400, true, true},           // a pixel more: both
        {100, 160 - barHigh, false, false},         // no horizontal bar, so the height fits
        {400, 160 - barHigh, true, false},          // exactly above the horizontal bar
        {400, 160 - barHigh + 1, true, true},
    };
    for (const Case& c : cases) {
        view.SetScrollSizes(c.cx, c.cy);
        EXPECT_EQ((view.GetStyle() & WS_HSCROLL) != 0, c.horz) << c.cx << "x" << c.cy;
        EXPECT_EQ((view.GetStyle() & WS_VSCROLL) != 0, c.vert) << c.cx << "x" << c.cy;
    }
    view.DestroyWindow();
    parent.DestroyWindow();
}

TEST(ScrollArithmetic, ScrollCodesAndTheWheel) {
    struct Case {
        UINT code;
        int expected;
    } cases[] = {{SB_LINEUP, 80}, {SB_LINEDOWN, 120}, {SB_PAGEUP, -100}, {SB_PAGEDOWN, 300},
                 {SB_THUMBPOSITION, 100}, {SB_THUMBTRACK, 7}, {SB_TOP, 0}, {SB_BOTTOM, 2147483647}, {99, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(ScrollCodePosition(c.code, 100, 20, 200, 7), c.expected) << c.code;
    EXPECT_EQ(WheelDisplacement(120, 3, 20, 200), -60);
    EXPECT_EQ(WheelDisplacement(-120, 3, 20, 200), 60);
    EXPECT_EQ(WheelDisplacement(-120, 30, 20, 200), 200); // not more than a page
    EXPECT_EQ(WheelDisplacement(120, -1, 20, 200), -200); // page setting
    EXPECT_EQ(WheelDisplacement(-240, -1, 20, 200), 200);
}

TEST(WindowBase, ProgramFolder) {
    EXPECT_EQ(FolderOfPath(u"C:\\Apps\\Lumetra.exe"), CString(u"C:\\Apps"));
    EXPECT_EQ(FolderOfPath(u"Lumetra.exe"), CString());
}

class TextWindow : public ::testing::Test {
protected:
    TextWindow() {
        m_parent.CreateEx(0, nullptr, u"P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr);
        m_font.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        m_text.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 290, 30), &m_parent, 3000);
        m_text.SetFont(&m_font);
        m_text.m_crBack = RGB(255, 255, 255);
    }
    ~TextWindow() override {
        m_text.DestroyWindow();
        m_parent.DestroyWindow();
    }
    uint32_t At(int x, int y) {
        m_parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        return q5::ui::GetScreen()->Get(x, y);
    }
    CWnd m_parent;
    CFont m_font;
    CColorTextML m_text;
    std::u16string m_body = u"aaaa bb aa";
};

TEST_F(TextWindow, FoldBoxShowsPlusOrMinus) {
    m_text.SetText(RGB(0, 0, 0), &m_body, 200);
    ASSERT_EQ(m_text.m_nLineHeight, 10);
    m_text.m_bBox = true;
    // s = 7: a frame from (4, 3) to (11, 10), strokes at y 6 and x 7 (y 5 to 7).
    EXPECT_EQ(At(10 + 4, 10 + 3), 0x808080u);
    EXPECT_EQ(At(10 + 8, 10 + 6), 0x808080u);
    EXPECT_EQ(At(10 + 7, 10 + 5), 0x808080u); // the vertical stroke: folded
    m_text.m_bUnfolded = true;
    EXPECT_EQ(At(10 + 7, 10 + 5), 0xFFFFFFu);
}

TEST_F(TextWindow, HighlightMarksEveryOccurrence) {
    m_text.SetText(RGB(0, 0, 0), &m_body, 200);
    auto navyAt = [&](int column) {
        int navy = 0;
        for (int x = column * 5; x < column * 5 + 5; ++x)
            for (int y = 0; y < 10; ++y)
                navy += At(10 + x, 10 + y) == 0x000080u;
        return navy;
    };
    EXPECT_EQ(navyAt(0), 0);
    m_text.SetFindText(u"AA");
    EXPECT_EQ(m_text.Found(), (std::vector<unsigned long>{0, 2, 8}));
    EXPECT_GT(navyAt(0), 0);
    EXPECT_GT(navyAt(9), 0);
    EXPECT_EQ(navyAt(5), 0); // "bb"
    m_text.SetFindText(nullptr);
    EXPECT_EQ(navyAt(0), 0);
}

} // namespace

// The base on its own: Enter and the OK command never end the window, F5
// and F6 reach their hooks and go on to the normal key handling.
class KeyDialog : public CBDialog {
public:
    int m_nF5 = 0, m_nF6 = 0;
    void OnKeyF5() override { ++m_nF5; }
    void OnKeyF6() override { ++m_nF6; }
};

TEST(WindowBase, EnterIsDroppedAndF5F6ReachTheHooks) {
    q5::SetScreenSize(1280, 1024);
    RegisterHelpResources(Q5_BIN_DIR);
    KeyDialog dlg;
    q5::ui::SetModalHook([&](HWND hwnd, UINT id) {
        if (id != 102)
            return;
        ::SetFocus(hwnd);
        for (UINT key : {UINT(VK_RETURN), UINT(KEY_F5), UINT(KEY_F6)}) {
            q5::ui::InjectKey(key, true);
            q5::ui::InjectKey(key, false);
        }
        ::PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    q5::ui::SetModalHook(nullptr);
    EXPECT_EQ(dlg.m_nF5, 1);
    EXPECT_EQ(dlg.m_nF6, 1);
    q5::SetScreenSize(640, 480);
}
