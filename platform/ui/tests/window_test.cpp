// Windows on the headless screen: creation, geometry, painting order and
// injected input, through the Win32 calls.
#include "control_fixture.h"

#include <platform/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One message as RecordingProc received it. A value-initialised Seen has a null hwnd, which
// lastSize uses to say "not found".
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
};
// Messages to the windows of the test class, in order of arrival. It is shared by the tests, so
// SetUp empties it, and a test clears it again before a step it wants to look at alone.
std::vector<Seen> g_seen;
// Read at the moment of painting, so a new value shows only in what is painted afterwards.
// RGB(255, 0, 0) is stored with red in the low byte, while the screen's pixels read as 0xRRGGBB,
// here 0xFF0000.
COLORREF g_paintColor = RGB(255, 0, 0);

LRESULT CALLBACK RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Text queries are not recorded, so reading a caption does not disturb the sequences and
    // counts that the tests compare.
    if (msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH) g_seen.push_back({h, msg, w, l});
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint marks the update region as painted; without it WM_PAINT would keep coming. It
        // also clips the DC to that region, so filling the whole client rectangle below changes
        // just the invalid part.
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(g_paintColor);
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

using q5::test::Pump;

// Picks one window's messages out of the shared record, keeping their order. The result is a copy,
// so clearing g_seen later does not change it.
std::vector<UINT> Messages(HWND h) {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
        if (s.hwnd == h) out.push_back(s.msg);
    return out;
}

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"Q5TestWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClass(&wc);
    }
    void SetUp() override {
        // Also undoes a screen size that an earlier test left behind, since the screen is shared
        // by the whole process.
        q5::SetScreenSize(320, 240);
        g_seen.clear();
        g_paintColor = RGB(255, 0, 0);
    }
    void TearDown() override {
        // Destroying a parent destroys its children, which are in the list as well, so each handle
        // is checked before use. The same check passes over a null handle from a failed creation.
        for (HWND h : made)
            if (IsWindow(h)) DestroyWindow(h);
        Pump();
    }
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0) {
        // For a child window the menu argument carries the control id, which GetDlgItem and
        // GetDlgCtrlID then use; for a popup, 0 means no menu.
        HWND hwnd = CreateWindowEx(0, u"Q5TestWindow", u"Test", style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
        made.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> made;
};

TEST_F(Windows, CreationSendsItsMessagesInOrderAndTheFrameShrinksTheClient) {
    HWND h = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 20, 100, 80);
    ASSERT_NE(h, nullptr);
    const std::vector<UINT> all = Messages(h);
    // Needed before the copy below, which would read past the end if fewer than four messages had
    // come.
    ASSERT_GE(all.size(), 4u);
    const std::vector<UINT> first(all.begin(), all.begin() + 4);
    EXPECT_EQ(first, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    RECT wr{}, cr{};
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    EXPECT_EQ(wr.left, 10);
    EXPECT_EQ(wr.right, 110);
    EXPECT_EQ(cr.right, 98);                                  // a one-pixel border each side
    // 80 high, less one border pixel at the top and one at the bottom, less the caption.
    EXPECT_EQ(cr.bottom, 80 - 2 - GetSystemMetrics(SM_CYCAPTION));
    POINT p{0, 0};
    ClientToScreen(h, &p);
    // The client area starts inside the border: 10 + 1 across, and 20 + 1 plus the caption down.
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21 + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, PaintComesAfterPostedMessagesAndDrawsOnTheScreen) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
    // Drops the messages of creation. The window's first paint is still pending, as nothing has
    // been pumped yet, so the posted message competes with it.
    g_seen.clear();
    PostMessage(h, WM_USER + 1, 0, 0);
    Pump();
    const std::vector<UINT> got = Messages(h);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], UINT(WM_USER + 1));
    EXPECT_EQ(got[1], UINT(WM_PAINT));
    auto screen = q5::ui::GetScreen();
    EXPECT_EQ(screen->Get(10, 10), 0xFF0000u);
    // The window is 50 wide, so x = 60 lies to its right and must keep another colour.
    EXPECT_NE(screen->Get(60, 10), 0xFF0000u);
    // Painted once: nothing more until something is invalidated.
    g_seen.clear();
    Pump();
    EXPECT_TRUE(Messages(h).empty());
    g_paintColor = RGB(0, 0, 255);
    RECT part{0, 0, 5, 5};
    InvalidateRect(h, &part, FALSE);
    // Paints at once, without a Pump; the new colour reaches just the 5 by 5 corner that was
    // invalidated.
    UpdateWindow(h);
    EXPECT_EQ(screen->Get(2, 2), 0x0000FFu);
    EXPECT_EQ(screen->Get(10, 10), 0xFF0000u);  // outside the update region
}

TEST_F(Windows, RedrawOffHoldsPaintingUntilTurnedOn) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, h);
    Pump();
    auto paints = [](HWND w) {
        std::size_t n = 0;
        // The comparison adds 1 for each WM_PAINT and 0 for other messages.
        for (UINT m : Messages(w)) n += m == WM_PAINT;
        return n;
    };
    g_seen.clear();
    SendMessage(h, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(h, nullptr, TRUE);
    InvalidateRect(child, nullptr, TRUE);
    // Even an explicit update must paint nothing while redraw is off; the invalid areas are kept
    // for later.
    UpdateWindow(h);
    Pump();
    EXPECT_EQ(paints(h), 0u);
    EXPECT_EQ(paints(child), 0u);  // nor its children
    SendMessage(h, WM_SETREDRAW, TRUE, 0);
    Pump();  // what was invalidated meanwhile is painted now
    EXPECT_EQ(paints(h), 1u);
    EXPECT_EQ(paints(child), 1u);
}

TEST_F(Windows, RotationSwapsTheScreenAndRepaints) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
    Pump();
    DEVMODEW mode{};
    // The structure's size and the mask of fields in use have to be filled in before the call, as
    // the Win32 interface requires.
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION | DM_DISPLAYQUERYORIENTATION;
    struct Step {
        DWORD orientation;
        LONG result;
        int cx, cy;
    } steps[] = {
        {DMDO_90, DISP_CHANGE_SUCCESSFUL, 240, 320},
        {DMDO_270, DISP_CHANGE_SUCCESSFUL, 240, 320},
        {DMDO_180, DISP_CHANGE_SUCCESSFUL, 320, 240},
        {3, DISP_CHANGE_BADMODE, 320, 240},  // no such orientation
        {DMDO_0, DISP_CHANGE_SUCCESSFUL, 320, 240},
    };
    // The steps build on each other: each starts from the orientation the one before it left, so
    // their order matters.
    for (const Step& st : steps) {
        g_seen.clear();
        mode.dmDisplayOrientation = st.orientation;
        EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), st.result);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), st.cx);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), st.cy);
        EXPECT_EQ(q5::ui::GetScreen()->Width(), st.cx);
        Pump();
        const std::vector<UINT> got = Messages(h);
        const bool turned = std::find(got.begin(), got.end(), UINT(WM_DISPLAYCHANGE)) != got.end();
        // WM_DISPLAYCHANGE is expected just where the size changes. From 320x240, 90 degrees gives
        // 240x320; 270 keeps that; 180 turns it back to 320x240; the refused value and 0 change
        // nothing.
        EXPECT_EQ(turned, st.orientation == DMDO_90 || st.orientation == DMDO_180) << st.orientation;
        if (turned) {
            EXPECT_EQ(q5::ui::GetScreen()->Get(10, 10), 0xFF0000u);  // painted again
        }
    }
}

TEST_F(Windows, ChildrenKeepCreationOrderAndClipToTheirParent) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100);
    HWND a = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, 101);
    // Reaches from 90 to 120 in a parent that ends at 100, so (95, 95) is shown and (105, 105) is
    // cut off.
    HWND b = Make(WS_CHILD | WS_VISIBLE, 90, 90, 30, 30, parent, 102);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetDlgItem(parent, 102), b);
    EXPECT_EQ(GetDlgCtrlID(a), 101);
    EXPECT_EQ(GetParent(a), parent);
    EXPECT_TRUE(IsChild(parent, b));

    // Set before the first Pump, so the first paint of all three windows already uses it.
    g_paintColor = RGB(0, 255, 0);
    Pump();
    auto screen = q5::ui::GetScreen();
    EXPECT_EQ(screen->Get(95, 95), 0x00FF00u);   // inside the parent
    EXPECT_NE(screen->Get(105, 105), 0x00FF00u);  // child part outside the parent stays out
    EXPECT_EQ(WindowFromPoint(POINT{15, 15}), a);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), parent);
    EnableWindow(a, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{15, 15}), parent);  // disabled children let the parent answer
}

TEST_F(Windows, InjectedInputReachesTheWindowUnderThePoint) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, 20, 30, 50, 50);
    Pump();
    g_seen.clear();
    // The call names the target window at once, while the messages wait for the Pump. The point is
    // turned into client coordinates: 25 - 20 = 5 and 37 - 30 = 7.
    EXPECT_EQ(q5::ui::InjectClick(25, 37), h);
    Pump();
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(GET_X_LPARAM(g_seen[0].l), 5);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[0].l), 7);
    EXPECT_EQ(q5::ui::InjectClick(300, 200), nullptr);  // the desktop

    // Keys go to the window with the focus. The record is cleared after this call, so focus
    // messages do not upset the exact count of two below.
    SetFocus(h);
    g_seen.clear();
    q5::ui::InjectKey(VK_RETURN, true);
    q5::ui::InjectChars(u"я");
    Pump();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_KEYDOWN));
    EXPECT_EQ(g_seen[1].w, WPARAM(u'я'));

    SetCapture(h);
    // The point lies far outside the window, which ends at (70, 80), but capture sends the mouse
    // there anyway. It is released before the next check so that the click is aimed by position
    // again.
    EXPECT_EQ(q5::ui::InjectMouse(WM_MOUSEMOVE, 300, 200), h);  // captured
    ReleaseCapture();
    EnableWindow(h, FALSE);
    EXPECT_EQ(q5::ui::InjectClick(25, 37), nullptr);
}

TEST_F(Windows, HidingUncoversWhatLiesBelow) {
    HWND below = Make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
    Pump();
    // The lower window has already been painted red, so blue marks the upper one alone.
    g_paintColor = RGB(0, 0, 255);
    HWND above = Make(WS_POPUP | WS_VISIBLE, 10, 10, 20, 20);
    Pump();
    auto screen = q5::ui::GetScreen();
    EXPECT_EQ(screen->Get(15, 15), 0x0000FFu);
    // Back to red before hiding: if the lower window is painted again it is red at (15, 15), a
    // point that both windows cover.
    g_paintColor = RGB(255, 0, 0);
    ShowWindow(above, SW_HIDE);
    Pump();
    EXPECT_EQ(screen->Get(15, 15), 0xFF0000u);
    EXPECT_FALSE(IsWindowVisible(above));
    (void)below;
}

TEST_F(Windows, MaximiseMinimiseAndRestoreSendTheirSizeTypes) {
    HWND h = Make(WS_POPUP, 10, 20, 100, 80);
    // Searches from the end, so if one command sent several WM_SIZE messages the last one counts.
    auto lastSize = [&] {
        for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
            if (it->hwnd == h && it->msg == WM_SIZE) return *it;
        return Seen{};
    };
    struct Step {
        int cmd;
        WPARAM type;
        RECT rect;
        int width, height;  // as WM_SIZE tells them
        bool iconic, zoomed;
    } steps[] = {
        {SW_MAXIMIZE, SIZE_MAXIMIZED, {0, 0, 320, 240}, 320, 240, false, true},
        {SW_MINIMIZE, SIZE_MINIMIZED, {0, 0, 320, 240}, 0, 0, true, false},
        {SW_RESTORE, SIZE_RESTORED, {10, 20, 110, 100}, 100, 80, false, false},
        {SW_MAXIMIZE, SIZE_MAXIMIZED, {0, 0, 320, 240}, 320, 240, false, true},
        {SW_SHOWNORMAL, SIZE_RESTORED, {10, 20, 110, 100}, 100, 80, false, false},
    };
    // Rows run in order on one window, each from the state the previous row left. Normal size is
    // 100 by 80 at (10, 20), hence the rectangle {10, 20, 110, 100}.
    for (const Step& s : steps) {
        g_seen.clear();
        ShowWindow(h, s.cmd);
        const Seen size = lastSize();
        // Stops when no WM_SIZE came at all, since lastSize then gives a null hwnd and the checks
        // below would mean nothing.
        ASSERT_EQ(size.hwnd, h) << s.cmd;
        EXPECT_EQ(size.w, s.type) << s.cmd;
        EXPECT_EQ(LOWORD(size.l), s.width) << s.cmd;
        EXPECT_EQ(HIWORD(size.l), s.height) << s.cmd;
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_TRUE(EqualRect(&r, &s.rect)) << s.cmd;
        EXPECT_EQ(bool(IsIconic(h)), s.iconic) << s.cmd;
        EXPECT_EQ(bool(IsZoomed(h)), s.zoomed) << s.cmd;
        // The window was created without WS_VISIBLE, so the first command also shows it; a
        // minimised window still counts as visible.
        EXPECT_TRUE(IsWindowVisible(h));
    }
    // Moving a maximised window's children keeps its own type.
    ShowWindow(h, SW_MAXIMIZE);
    g_seen.clear();
    // The size does change, to 300 by 200, yet WM_SIZE must still say maximised and not restored.
    MoveWindow(h, 0, 0, 300, 200, TRUE);
    EXPECT_EQ(lastSize().w, SIZE_MAXIMIZED);
    // A window made maximised has nothing to go back to: restoring keeps it.
    HWND made = Make(WS_POPUP | WS_MAXIMIZE, 0, 0, 320, 240);
    ShowWindow(made, SW_RESTORE);
    RECT mr{};
    GetWindowRect(made, &mr);
    EXPECT_EQ(mr.right, 320);
    EXPECT_FALSE(IsZoomed(made));
    // A maximised child fills its parent's client area.
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, parent, 7);
    ShowWindow(child, SW_MAXIMIZE);
    RECT cr{};
    GetClientRect(child, &cr);
    // The limit is the parent's 200 by 100, not the 320 by 240 screen.
    EXPECT_EQ(cr.right, 200);
    EXPECT_EQ(cr.bottom, 100);
}

TEST_F(Windows, BringWindowToTopPutsItInFrontOfItsSiblings) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND first = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, 1);
    HWND second = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, 2);
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    EXPECT_EQ(GetTopWindow(nullptr), back);
    EXPECT_TRUE(BringWindowToTop(parent));
    EXPECT_EQ(GetTopWindow(nullptr), parent);
    // Makes no assumption about which child starts in front; it takes the one that is not, so the
    // call below has to change the order.
    const HWND frontChild = GetTopWindow(parent);
    const HWND other = frontChild == first ? second : first;
    EXPECT_TRUE(BringWindowToTop(other));
    EXPECT_EQ(GetTopWindow(parent), other);
    // A handle that belongs to no window is refused rather than acted on.
    EXPECT_FALSE(BringWindowToTop(reinterpret_cast<HWND>(std::intptr_t(0x7777))));
}

} // namespace
