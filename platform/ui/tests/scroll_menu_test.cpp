// Scroll bars (controls and windows' own), the frame's hit tests and caption
// buttons, menus and message boxes, driven through injected input.
#include "control_fixture.h"

#include <platform/caption_buttons.h>

namespace {

using q5::test::ControlTest;
using q5::test::Heard;
using q5::test::Log;
using q5::test::Pump;

std::vector<std::pair<UINT, UINT>> Scrolls() {
    std::vector<std::pair<UINT, UINT>> out;
    for (const Heard& h : Log())
        if (h.msg == WM_HSCROLL || h.msg == WM_VSCROLL) out.emplace_back(h.id, h.code);
    return out;
}

class ScrollBars : public ControlTest {};

TEST_F(ScrollBars, ControlClicksAndThumbDragReachTheParent) {
    // Bottom-aligned: the bar takes the standard height at the bottom of the rectangle.
    HWND h = Make(u"SCROLLBAR", nullptr, SBS_HORZ | SBS_BOTTOMALIGN, 10, 200, 200, 60, 1);
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.top, 244);
    EXPECT_EQ(r.bottom, 260);
    q5::test::Wrap<CScrollBar> barObject(h);
    CScrollBar* bar = &barObject;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    bar->SetScrollInfo(&si);
    EXPECT_EQ(bar->GetScrollLimit(), 91);
    Pump();

    // Length 200: arrows of 16, a thumb of 16 in a shaft of 168.
    struct Case {
        int x;
        UINT code;
        int pos;
    };
    const Case cases[] = {{10 + 8, SB_LINELEFT, 0}, {210 - 8, SB_LINERIGHT, 1}, {150, SB_PAGERIGHT, 11},
                          {20 + 10, SB_PAGELEFT, 1}};
    for (const Case& c : cases) {
        Log().clear();
        q5::ui::InjectClick(c.x, 252);
        Pump();
        EXPECT_EQ(Scrolls(), (std::vector<std::pair<UINT, UINT>>{{c.code, 0}, {SB_ENDSCROLL, 0}})) << c.x;
        EXPECT_EQ(bar->GetScrollPos(), c.pos) << c.x;
    }
    // The thumb of position 1 starts at 16 + 1 * 152 / 91 = 17; dragged by 76 pixels
    // it stands for (1 + 76) * 91 / 152 = 46 (rounded).
    Log().clear();
    q5::ui::InjectMouse(WM_LBUTTONDOWN, 10 + 17 + 8, 252, MK_LBUTTON);
    q5::ui::InjectMouse(WM_MOUSEMOVE, 10 + 17 + 8 + 76, 240, MK_LBUTTON);
    q5::ui::InjectMouse(WM_LBUTTONUP, 10 + 17 + 8 + 76, 240);
    Pump();
    EXPECT_EQ(Scrolls(), (std::vector<std::pair<UINT, UINT>>{{SB_THUMBTRACK, 46}, {SB_THUMBPOSITION, 46}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(bar->GetScrollPos(), 46);
    bar->EnableScrollBar(ESB_DISABLE_BOTH);
    Log().clear();
    q5::ui::InjectClick(10 + 8, 252);
    Pump();
    EXPECT_TRUE(Scrolls().empty());
}

TEST_F(ScrollBars, WindowBarsComeAndGoWithTheRangeAndClampThePosition) {
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 200, 100, 200, 100);
    RECT c{};
    struct Case {
        UINT mask;
        int min, max;
        UINT page;
        int pos;
        bool shown;
        int clientWidth;
        int posAfter;
    };
    const Case cases[] = {
        {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 50, 10, 45, true, 184, 41},
        {SIF_RANGE | SIF_PAGE, 0, 5, 10, 0, false, 200, 0},
        {SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 5, 10, 0, false, 200, 0},  // no bar to keep
        {SIF_RANGE, 0, 30, 0, 0, true, 184, 0},
        {SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 5, 10, 0, true, 184, 0},   // kept, disabled
        {SIF_POS, 0, 0, 0, -3, true, 184, 0},
    };
    for (const Case& k : cases) {
        SCROLLINFO si{sizeof(SCROLLINFO), k.mask, k.min, k.max, k.page, k.pos, 0};
        SetScrollInfo(w, SB_VERT, &si, TRUE);
        GetClientRect(w, &c);
        const int i = int(&k - cases);
        EXPECT_EQ(bool(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL), k.shown) << i;
        EXPECT_EQ(c.right, k.clientWidth) << i;
        EXPECT_EQ(GetScrollPos(w, SB_VERT), k.posAfter) << i;
    }
    ShowScrollBar(w, SB_HORZ, TRUE);
    GetClientRect(w, &c);
    EXPECT_EQ(c.bottom, 84);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(w, SB_HORZ, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);  // the default range of a window's bar
}

// A window scrolled by nothing moves, uncovers and invalidates nothing, its
// children included; a real scroll moves its contents with its children and
// invalidates only the strip it uncovered, with the child that came into it.
TEST_F(ScrollBars, WindowScrolledByNothingInvalidatesNothing) {
    HWND child = Make(u"STATIC", u"x", 0, 20, 30, 60, 20, 7);
    HWND below = Make(u"STATIC", u"y", 0, 20, 299, 60, 20, 8);  // one row of it shows
    RedrawWindow(m_parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    HDC dc = GetDC(m_parent);
    SetPixel(dc, 200, 103, RGB(255, 0, 0));
    ReleaseDC(m_parent, dc);
    ASSERT_FALSE(GetUpdateRect(m_parent, nullptr, FALSE));
    ASSERT_FALSE(GetUpdateRect(child, nullptr, FALSE));

    RECT uncovered{1, 1, 1, 1};
    EXPECT_EQ(ScrollWindowEx(m_parent, 0, 0, nullptr, nullptr, nullptr, &uncovered,
                             SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN),
              NULLREGION);
    EXPECT_TRUE(IsRectEmpty(&uncovered));
    EXPECT_TRUE(ScrollWindow(m_parent, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(GetUpdateRect(m_parent, nullptr, FALSE));
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));

    ASSERT_FALSE(GetUpdateRect(below, nullptr, FALSE));

    EXPECT_EQ(ScrollWindowEx(m_parent, 0, -3, nullptr, nullptr, nullptr, &uncovered,
                             SW_INVALIDATE | SW_SCROLLCHILDREN),
              SIMPLEREGION);
    const RECT strip{0, 297, 400, 300};
    EXPECT_TRUE(EqualRect(&uncovered, &strip));
    dc = GetDC(m_parent);
    EXPECT_EQ(GetPixel(dc, 200, 100), RGB(255, 0, 0));
    ReleaseDC(m_parent, dc);
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.top, 27);
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(below, &update, FALSE));
    const RECT cameIn{0, 1, 60, 4};  // rows 297 to 299 of the parent
    EXPECT_TRUE(EqualRect(&update, &cameIn));
}

TEST_F(ScrollBars, FrameHitTestsAndCaptionButtons) {
    HWND w = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_VSCROLL, WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP, 100, 100,
                     200, 150);
    Pump();
    RECT wr{};
    GetWindowRect(w, &wr);
    struct Hit {
        int x, y;
        LRESULT code;
    };
    const Hit hits[] = {{150, 150, HTCLIENT}, {120, 110, HTCAPTION}, {wr.right - 5, 160, HTVSCROLL},
                        {wr.right - 10, 110, HTOKBUTTON}, {wr.right - 40, 110, HTHELP}, {100, 240, HTBORDER}};
    for (const Hit& h : hits)
        EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(h.x, h.y)), h.code) << int(&h - hits);

    Log().clear();
    q5::ui::InjectClick(wr.right - 10, 110);
    Pump();
    // The help button's WM_HELP comes through the thread's queue, where a
    // window's message filter (PreTranslateMessage) sees it first.
    q5::ui::InjectClick(wr.right - 40, 110);
    bool queued = false;
    for (MSG m; PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);) {
        if (m.message == WM_HELP && m.hwnd == w) {
            queued = true;
            const auto* info = reinterpret_cast<const HELPINFO*>(m.lParam);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->hItemHandle, HANDLE(w));
            EXPECT_EQ(info->MousePos.x, wr.right - 40);
        }
        DispatchMessage(&m);
    }
    EXPECT_TRUE(queued);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].msg, UINT(WM_COMMAND));
    EXPECT_EQ(Log()[0].id, UINT(IDOK));
    EXPECT_EQ(Log()[1].msg, UINT(WM_HELP));

    // The window's own bar: a click on its lower arrow scrolls the window.
    SetScrollRange(w, SB_VERT, 0, 10, TRUE);
    Log().clear();
    q5::ui::InjectClick(wr.right - 8, wr.bottom - 8);
    Pump();
    EXPECT_EQ(Scrolls(), (std::vector<std::pair<UINT, UINT>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 1);
}

// A caption with a system menu shows the close box at its far right, the OK
// and help buttons left of it; a click on it closes the window. Without a
// system menu there is none and OK stands at the right.
TEST_F(ScrollBars, CaptionCloseBoxStandsRightOfOkAndCloses) {
    HWND w = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_SYSMENU, WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP, 100, 100,
                     200, 150);
    HWND plain = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_CAPTIONOKBTN, 100, 300, 200, 150);
    Pump();
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    RedrawWindow(plain, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    // Caption 20 high under a 1-pixel border: boxes 16 high from y 103, 2
    // pixels from the right edge (300): close 281-297, OK 251-279, help 233-249;
    // without the close box OK takes 269-297.
    const int y = 111;
    const RECT close{281, 103, 297, 119};
    auto pixel = [](int x, int py) {
        HDC screen = GetDC(nullptr);
        const COLORREF c = GetPixel(screen, x, py);
        ReleaseDC(nullptr, screen);
        return c;
    };
    // The cross: ink at its middle and on its arms, button face between the arms.
    EXPECT_EQ(pixel(289, y), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(287, 109), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(291, 109), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(289, close.top + 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixel(close.left + 3, y), GetSysColor(COLOR_BTNFACE));
    // Without a system menu that place belongs to the OK button: no cross.
    EXPECT_NE(pixel(289, y + 200), GetSysColor(COLOR_BTNTEXT));
    EXPECT_NE(pixel(287, 109 + 200), GetSysColor(COLOR_BTNTEXT));

    struct Hit {
        int x, y;
        LRESULT code;
    };
    const Hit hits[] = {{289, y, HTCLOSE},      {close.left - 1, y, HTCAPTION}, {265, y, HTOKBUTTON},
                        {241, y, HTHELP},       {225, y, HTCAPTION},            {289, y + 200, HTOKBUTTON},
                        {270, y + 200, HTOKBUTTON}, {265, y + 200, HTCAPTION}};
    for (const Hit& h : hits) {
        const HWND target = h.y > 200 ? plain : w;
        EXPECT_EQ(SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(h.x, h.y)), h.code) << int(&h - hits);
    }
    Log().clear();
    for (int x : {289, 265, 241}) {
        q5::ui::InjectClick(x, y);
        Pump();
    }
    ASSERT_EQ(Log().size(), 3u);
    EXPECT_EQ(Log()[0].msg, UINT(WM_CLOSE));
    EXPECT_EQ(Log()[1].msg, UINT(WM_COMMAND));
    EXPECT_EQ(Log()[1].id, UINT(IDOK));
    EXPECT_EQ(Log()[2].msg, UINT(WM_HELP));
}

// A top-level caption with a system menu and both size boxes shows the
// minimise and maximise boxes left of its help button; they minimise,
// maximise and restore. With one box asked for, or on a child, none.
TEST_F(ScrollBars, CaptionSizeBoxes) {
    const DWORD boxes = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    HWND w = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE | boxes, WS_EX_CONTEXTHELP, 100, 100, 200, 150);
    HWND one = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX, 0, 400, 100, 200, 150);
    Pump();
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    RedrawWindow(one, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    RECT wr{};
    GetWindowRect(w, &wr);
    const int top = 100 + 1 + 2, size = GetSystemMetrics(SM_CYCAPTION) - 4;
    const int helpLeft = wr.right - 1 - 2 - size - 2 - size;  // square, left of the close box
    const RECT max{helpLeft - 2 - size, top, helpLeft - 2, top + size};
    const RECT min{max.left - 2 - size, top, max.left - 2, top + size};
    const int y = top + size / 2;
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(helpLeft + 2, y)), HTHELP);
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM((max.left + max.right) / 2, y)), HTMAXBUTTON);
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM((min.left + min.right) / 2, y)), HTMINBUTTON);
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(min.left - 3, y)), HTCAPTION);
    EXPECT_EQ(SendMessage(one, WM_NCHITTEST, 0, MAKELPARAM(400 + 200 - 10, y)), HTCLOSE);
    EXPECT_EQ(SendMessage(one, WM_NCHITTEST, 0, MAKELPARAM(400 + 200 - 30, y)), HTCAPTION);
    // Drawn: button face with the glyph's foot bar; the caption colour
    // where a window asks for one box only.
    auto pixel = [](int x, int py) {
        HDC screen = GetDC(nullptr);
        const COLORREF c = GetPixel(screen, x, py);
        ReleaseDC(nullptr, screen);
        return c;
    };
    EXPECT_EQ(pixel((min.left + min.right) / 2, min.bottom - 5), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(max.left + 2, y), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixel(400 + 200 - 30, y), GetSysColor(COLOR_ACTIVECAPTION));

    q5::ui::InjectClick((max.left + max.right) / 2, y);
    Pump();
    EXPECT_TRUE(IsZoomed(w));
    GetWindowRect(w, &wr);
    EXPECT_EQ(wr.right - wr.left, q5::GetScreenSize().cx);
    // The maximised window's boxes moved with its right edge.
    const int shift = wr.right - 300;
    q5::ui::InjectClick((max.left + max.right) / 2 + shift, wr.top + 3 + size / 2);
    Pump();
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &wr);
    EXPECT_EQ(wr.right - wr.left, 200);
    q5::ui::InjectClick((min.left + min.right) / 2, y);
    Pump();
    EXPECT_TRUE(IsIconic(w));
}

class Menus : public ControlTest {
protected:
    void TearDown() override {
        q5::ui::SetMenuHook(nullptr);
        ControlTest::TearDown();
    }
    static void ClickItem(HMENU menu, UINT pos) {
        RECT r{};
        ASSERT_TRUE(GetMenuItemRect(nullptr, menu, pos, &r));
        q5::ui::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(Menus, ItemsStatesAndRegisteredMenus) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 101, u"One");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 102, u"Two");
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.GetMenuItemID(0), 101u);
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetMenuItemID(7), UINT(-1));
    EXPECT_EQ(menu.EnableMenuItem(102, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(menu.EnableMenuItem(102, MF_BYCOMMAND | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(menu.EnableMenuItem(999, MF_GRAYED), UINT(-1));
    EXPECT_EQ(menu.CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(menu.GetMenuState(101, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_TRUE(menu.InsertMenu(102, MF_BYCOMMAND, 103, u"Between"));
    EXPECT_EQ(menu.GetMenuItemID(2), 103u);
    EXPECT_TRUE(menu.RemoveMenu(1, MF_BYPOSITION));
    EXPECT_FALSE(menu.DeleteMenu(555, MF_BYCOMMAND));
    CString s;
    menu.GetMenuString(103, s, MF_BYCOMMAND);
    EXPECT_EQ(s, CString(u"Between"));

    q5::ui::RegisterMenuResource(
        300, {q5::ui::MenuResourceItem{u"&File", {{u"Open", 32771}, {u"", 0, MF_SEPARATOR}, {u"Exit", 32801}}},
              q5::ui::MenuResourceItem{u"&Help", 32802}});
    CMenu loaded;
    ASSERT_TRUE(loaded.LoadMenu(300));
    EXPECT_EQ(loaded.GetMenuItemCount(), 2u);
    EXPECT_EQ(loaded.GetMenuItemID(0), UINT(-1));
    CMenu* file = loaded.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetMenuItemID(2), 32801u);
    EXPECT_TRUE(loaded.RemoveMenu(32801, MF_BYCOMMAND));  // found in the sub-menu
    EXPECT_EQ(file->GetMenuItemCount(), 2u);
    EXPECT_FALSE(CMenu().LoadMenu(301));
}

TEST_F(Menus, TrackedPopupAnswersClicksAndKeys) {
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, 103, u"Three");
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 101, u"One");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 102, u"Two");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");

    struct Case {
        std::function<void()> script;
        UINT result;
    };
    auto keys = [](std::vector<UINT> list) {
        return [list] {
            for (UINT k : list) q5::ui::InjectKey(k, true);
        };
    };
    const Case cases[] = {
        {[&] { ClickItem(menu, 0); }, 101},
        {[&] {
             ClickItem(menu, 2);  // greyed: nothing happens
             q5::ui::InjectKey(VK_ESCAPE, true);
         },
         0},
        {[] { q5::ui::InjectClick(5, 295); }, 0},  // outside
        {keys(std::vector<UINT>{VK_DOWN, VK_RETURN}), 101},
        {keys(std::vector<UINT>{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}), 103},  // the separator is skipped
        {keys(std::vector<UINT>{VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}), 0},
    };
    for (const Case& c : cases) {
        q5::ui::SetMenuHook([&](HWND popup, HMENU shown) {
            EXPECT_TRUE(IsWindowVisible(popup));
            EXPECT_EQ(shown, menu);
            c.script();
        });
        EXPECT_EQ(UINT(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, m_parent, nullptr)), c.result) << int(&c - cases);
        EXPECT_EQ(GetCapture(), nullptr);
    }

    // Without TPM_RETURNCMD the owner gets the command, posted.
    q5::ui::SetMenuHook([&](HWND, HMENU) { ClickItem(menu, 0); });
    Log().clear();
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 50, 50, 0, m_parent, nullptr));
    EXPECT_TRUE(Log().empty());
    Pump();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].id, 101u);
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(more));
}

TEST_F(Menus, WindowMenuBarOpensItsPopups) {
    q5::ui::RegisterMenuResource(310, {q5::ui::MenuResourceItem{u"File", {{u"Open", 40001}}}});
    HWND w = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 50, 50, 300, 200);
    RECT before{};
    GetClientRect(w, &before);
    HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(310));
    ASSERT_TRUE(SetMenu(w, bar));
    RECT after{};
    GetClientRect(w, &after);
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    Pump();
    RECT item{};
    ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &item));
    q5::ui::SetMenuHook([&](HWND, HMENU shown) {
        EXPECT_EQ(shown, GetSubMenu(bar, 0));
        ClickItem(shown, 0);
    });
    Log().clear();
    q5::ui::InjectClick((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    Pump();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].id, 40001u);
    SetMenu(w, nullptr);
    DestroyMenu(bar);
}

class MessageBoxes : public ControlTest {
protected:
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        q5::ui::UseWindowedMessageBoxes(false);
        ControlTest::TearDown();
    }
};

TEST_F(MessageBoxes, ShownAsDialogsAndAnsweredByKeys) {
    q5::ui::UseWindowedMessageBoxes(true);
    struct Case {
        UINT type;
        std::vector<UINT> keys;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, {VK_RETURN}, IDOK},
        {MB_OK | MB_ICONERROR, {VK_ESCAPE}, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNO | MB_ICONQUESTION, {VK_ESCAPE, VK_RETURN}, IDYES},  // no Cancel: Escape does nothing
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING, {VK_RETURN}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {VK_TAB, VK_RETURN}, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, {VK_RETURN}, IDRETRY},
    };
    for (const Case& c : cases) {
        std::u16string caption, text;
        q5::ui::SetModalHook([&](HWND box, UINT id) {
            EXPECT_EQ(id, q5::ui::kMessageBoxTemplate);
            caption = TextOf(box);
            text = TextOf(GetDlgItem(box, 0xFFFF));
            // Each key goes to the focus of its moment, as typed keys do.
            for (std::size_t i = 0; i < c.keys.size(); ++i) {
                q5::ui::InjectKey(c.keys[i], true);
                MSG m;
                while (i + 1 < c.keys.size() && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                    if (!IsDialogMessage(box, &m)) DispatchMessage(&m);
            }
        });
        EXPECT_EQ(MessageBox(m_parent, u"Файл не найден. Продолжить поиск в другой папке?", u"Поиск", c.type), c.answer)
            << int(&c - cases);
        EXPECT_EQ(caption, u"Поиск");
        EXPECT_EQ(text, u"Файл не найден. Продолжить поиск в другой папке?");
        EXPECT_TRUE(IsWindowEnabled(m_parent));
    }
    // A click on a button answers too.
    q5::ui::SetModalHook([&](HWND box, UINT) {
        const POINT p = Centre(GetDlgItem(box, IDNO));
        q5::ui::InjectClick(p.x, p.y);
    });
    EXPECT_EQ(AfxMessageBox(u"?", MB_YESNO), IDNO);
    // Off again: the headless handler answers the default button.
    q5::ui::UseWindowedMessageBoxes(false);
    q5::ui::SetModalHook([&](HWND, UINT) { ADD_FAILURE() << "no dialog expected"; });
    EXPECT_EQ(MessageBox(nullptr, u"x", u"y", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

} // namespace

// The owner of a tracked popup hears the menu loop begin and end around it,
// so that a window can drop a menu it built for the occasion.
TEST_F(Menus, OwnerHearsTheMenuLoopAroundAPopup) {
    static std::vector<std::pair<UINT, WPARAM>> heard;
    heard.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_ENTERMENULOOP || msg == WM_EXITMENULOOP || msg == WM_COMMAND)
            heard.emplace_back(msg, w);
        return DefWindowProc(h, msg, w, l);
    };
    wc.lpszClassName = u"MenuLoopOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, u"MenuLoopOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 7, u"One");
    q5::ui::SetMenuHook([&](HWND, HMENU) {
        EXPECT_EQ(heard.size(), 1u);  // the loop began before the popup showed
        q5::ui::InjectKey(VK_ESCAPE, true);
    });
    EXPECT_EQ(UINT(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr)), 0u);
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_ENTERMENULOOP, TRUE}, {WM_EXITMENULOOP, TRUE}};
    EXPECT_EQ(heard, expected);
    DestroyMenu(menu);
    DestroyWindow(owner);
}
