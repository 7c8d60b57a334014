// The wait cursor, window icons and the system menu.
#include <platform/ui.h>

#include <gtest/gtest.h>

namespace {

// The count of wait levels goes to 1 with outer, to 2 with BeginWaitCursor, back to 1 with
// EndWaitCursor and to 0 at the end of the block. Only that last step brings the earlier cursor
// back.
TEST(WaitCursor, NestsAndGivesBackTheCursorBefore) {
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    // The cross is neither the arrow nor the wait cursor, so finding it at the end proves that it
    // was remembered.
    SetCursor(cross);
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    {
        CWaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        wnd.BeginWaitCursor();
        SetCursor(arrow);          // something else changes it ...
        wnd.RestoreWaitCursor();   // ... and the wait cursor comes back
        EXPECT_EQ(GetCursor(), wait);
        // A window asked for its cursor keeps the wait cursor meanwhile.
        SetCursor(arrow);
        // The low word says the pointer is over the client area, the high word which mouse message
        // caused the question. Without a wait level the window could choose its own cursor here.
        EXPECT_TRUE(wnd.SendMessage(WM_SETCURSOR, WPARAM(wnd.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        EXPECT_EQ(GetCursor(), wait);
        wnd.EndWaitCursor();
        EXPECT_EQ(GetCursor(), wait);  // still one level
        EXPECT_EQ(q5::ui::WaitCursorCount(), 1);
    }
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(q5::ui::WaitCursorCount(), 0);
    wnd.EndWaitCursor();  // an end too many changes nothing
    EXPECT_EQ(q5::ui::WaitCursorCount(), 0);
    EXPECT_EQ(GetCursor(), cross);
    wnd.DestroyWindow();
    // The cursor is shared state, so an ordinary one is left for the tests that follow.
    SetCursor(arrow);
}

TEST(WindowIcons, SetIconKeepsBigAndSmallApart) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    HICON a = LoadIcon(nullptr, IDI_APPLICATION), b = LoadIcon(nullptr, IDI_ASTERISK);
    // SetIcon returns the icon it replaces for that size, which is null the first time for each.
    EXPECT_EQ(wnd.SetIcon(a, TRUE), nullptr);
    EXPECT_EQ(wnd.SetIcon(b, FALSE), nullptr);
    EXPECT_EQ(wnd.GetIcon(TRUE), a);
    EXPECT_EQ(wnd.GetIcon(FALSE), b);
    // The answer is a, the former big icon; b in the small place plays no part.
    EXPECT_EQ(wnd.SetIcon(b, TRUE), a);
    wnd.DestroyWindow();
}

TEST(WindowIcons, IconStaticDrawsItsIcon) {
    q5::SetScreenSize(200, 200);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    CStatic icon;
    ASSERT_TRUE(icon.Create(u"", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(10, 10, 42, 42), &parent, 5));
    icon.SetIcon(LoadIcon(nullptr, IDI_HAND));
    // Paints at once, so the pixels can be read without pumping messages.
    icon.UpdateWindow();
    const auto screen = q5::ui::GetScreen();
    // The control is 32 pixels square from 10,10, so this is its middle column, three rows down.
    EXPECT_EQ(screen->Get(10 + 16, 10 + 3), 0xC80000u);  // the red of the stop sign
    EXPECT_NE(screen->Get(10, 10), 0xC80000u);             // its transparent corner
    parent.DestroyWindow();
}

TEST(WindowIcons, MessageBoxShowsTheStandardIcon) {
    q5::SetScreenSize(400, 300);
    // A switch for the whole program, turned off again at the end, as is the hook.
    q5::ui::UseWindowedMessageBoxes(true);
    struct Case {
        UINT type;
        std::uint32_t left;  // the icon's colour left of its middle
    } cases[] = {{MB_ICONHAND, 0xC80000}, {MB_ICONQUESTION, 0x0046C8}, {MB_ICONINFORMATION, 0x0046C8}};
    for (const Case& c : cases) {
        std::uint32_t seen = 0;
        // The hook runs while MessageBox is still waiting and must end the box, or the call below
        // would not return. It captures seen and c by reference, so it may not outlive its round
        // of the loop.
        q5::ui::SetModalHook([&](HWND box, UINT) {
            HWND icon = GetWindow(box, GW_CHILD);  // the icon comes first
            // Box first and then its icon, both painted at once, so the pixel is final when it is
            // read.
            UpdateWindow(box);
            UpdateWindow(icon);
            RECT r{};
            GetWindowRect(icon, &r);
            seen = q5::ui::GetScreen()->Get(r.left + 3, (r.top + r.bottom) / 2);
            ::EndDialog(box, IDOK);
        });
        EXPECT_EQ(MessageBox(nullptr, u"Текст", u"Окно", MB_OK | c.type), IDOK);
        EXPECT_EQ(seen, c.left) << c.type;
    }
    q5::ui::SetModalHook(nullptr);
    q5::ui::UseWindowedMessageBoxes(false);
}

// Notes each call and then passes it to CWnd, so the normal handling still runs and a test sees
// both the request and its effect.
class Recorder : public CWnd {
public:
    UINT command = 0;
    bool closed = false;
    afx_msg void OnSysCommand(UINT id, LPARAM l) {
        // Stored before the base call, which for SC_CLOSE leads on to OnClose() and the end of the
        // window.
        command = id;
        CWnd::OnSysCommand(id, l);
    }
    afx_msg void OnClose() {
        closed = true;
        CWnd::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Recorder, CWnd)
    ON_WM_SYSCOMMAND()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

TEST(SystemMenu, CaptionRightClickSendsTheChosenCommand) {
    q5::SetScreenSize(200, 200);
    Recorder wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 120, 80,
                             nullptr, nullptr));
    CMenu* menu = wnd.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 1);  // Close
    // The new item gets index 1, behind Close; the hook below finds it by that position.
    menu->AppendMenu(MF_STRING, 0x10, u"О программе");
    EXPECT_EQ(wnd.GetSystemMenu(FALSE)->m_hMenu, menu->m_hMenu);  // one menu, kept

    // Called when the menu is shown. It queues a click on the middle of the item, for the menu to
    // pick up as if the user had chosen it.
    q5::ui::SetMenuHook([&](HWND, HMENU shown) {
        RECT r{};
        ASSERT_TRUE(GetMenuItemRect(nullptr, shown, 1, &r));
        q5::ui::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    RECT frame{};
    wnd.GetWindowRect(&frame);
    // The middle of the caption: one pixel of border, then half the caption's height.
    const int captionY = frame.top + 1 + GetSystemMetrics(SM_CYCAPTION) / 2;
    q5::ui::InjectMouse(WM_RBUTTONDOWN, frame.left + 30, captionY);
    q5::ui::InjectMouse(WM_RBUTTONUP, frame.left + 30, captionY);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    q5::ui::SetMenuHook(nullptr);
    EXPECT_EQ(wnd.command, 0x10u);
    // The program's own command passes through CWnd's default handling without closing the window.
    EXPECT_FALSE(wnd.closed);

    // Close from the system menu closes the window; revert drops the program's items.
    EXPECT_EQ(::GetSystemMenu(wnd.m_hWnd, TRUE), nullptr);
    // Reverting destroyed the changed menu, so the old handle is dead and the menu has to be
    // fetched again.
    EXPECT_FALSE(IsMenu(menu->m_hMenu));
    EXPECT_EQ(wnd.GetSystemMenu(FALSE)->GetMenuItemCount(), 1);
    EXPECT_FALSE(wnd.IsIconic());
    // Sent directly, so the window is gone on return. The Recorder lives on the stack, so its
    // fields can still be read.
    wnd.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(wnd.closed);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

} // namespace
