// A window dragged by its caption, as a slow program meets the mouse: the
// whole drag, and a click right after it, already queued when the move
// begins.
#include "control_fixture.h"

#include <platform/screen.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class Dragged : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_ENTERSIZEMOVE && onMove) {
            auto given = std::move(onMove);
            onMove = nullptr;
            given();
        }
        if (msg == WM_LBUTTONDOWN) clicks.push_back(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        return CWnd::WindowProc(msg, w, l);
    }
    std::function<void()> onMove;  // input given once the move holds the mouse
    std::vector<POINT> clicks;     // client points
};

using q5::test::Pump;

// Along the caption from (200, y) by 150, released there, then a click
// within where the window comes to rest: with the input queued before the
// move began (it reached the caption: non-client input), or while the move
// held the mouse.
TEST(CaptionDrag, EndsWhereTheButtonCameUpAndTheClickAfterReachesTheMovedWindow) {
    q5::SetScreenSize(800, 600);
    for (const bool beforeTheMove : {true, false}) {
        SCOPED_TRACE(beforeTheMove ? "queued before the move began" : "queued while the move held the mouse");
        Dragged wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr));
        const int y = 100 + 1 + GetSystemMetrics(SM_CYCAPTION) / 2;
        auto drag = [y] {
            for (int i = 1; i <= 5; ++i) q5::ui::InjectMouse(WM_MOUSEMOVE, 200 + 30 * i, y, MK_LBUTTON);
            q5::ui::InjectMouse(WM_LBUTTONUP, 350, y);
            q5::ui::InjectMouse(WM_LBUTTONDOWN, 290, 260, MK_LBUTTON);
            q5::ui::InjectMouse(WM_LBUTTONUP, 290, 260);
        };
        q5::ui::InjectMouse(WM_LBUTTONDOWN, 200, y, MK_LBUTTON);
        if (beforeTheMove)
            drag();
        else
            wnd.onMove = drag;
        Pump();
        RECT moved{};
        wnd.GetWindowRect(&moved);
        EXPECT_EQ(moved.left, 250);
        EXPECT_EQ(moved.top, 100);
        POINT aimed{290, 260};
        wnd.ScreenToClient(&aimed);
        ASSERT_EQ(wnd.clicks.size(), 1u);
        EXPECT_EQ(wnd.clicks[0].x, aimed.x);
        EXPECT_EQ(wnd.clicks[0].y, aimed.y);
        wnd.DestroyWindow();
    }
}

// A quick drag up and off to the left, the program slow to begin the move:
// the motions and the release fall where no window stood when they came (the
// window has not followed yet), then a click on the moved window. The move
// ends where the button came up, and the click after it reaches the window
// (it does not end a move still waiting for its release).
TEST(CaptionDrag, AReleaseWhereNoWindowStoodEndsTheMove) {
    q5::SetScreenSize(800, 600);
    for (const bool beforeTheMove : {true, false}) {
        SCOPED_TRACE(beforeTheMove ? "queued before the move began" : "queued while the move held the mouse");
        Dragged wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 300, 200,
                                 300, 200, nullptr, nullptr));
        const int y = 200 + 1 + GetSystemMetrics(SM_CYCAPTION) / 2;
        auto drag = [y] {
            for (int i = 1; i <= 4; ++i)
                q5::ui::InjectMouse(WM_MOUSEMOVE, 400 - 40 * i, y - 30 * i, MK_LBUTTON);
            q5::ui::InjectMouse(WM_LBUTTONUP, 240, y - 120);
            q5::ui::InjectMouse(WM_LBUTTONDOWN, 350, 250, MK_LBUTTON);
            q5::ui::InjectMouse(WM_LBUTTONUP, 350, 250);
        };
        q5::ui::InjectMouse(WM_LBUTTONDOWN, 400, y, MK_LBUTTON);
        if (beforeTheMove)
            drag();
        else
            wnd.onMove = drag;
        Pump();
        RECT moved{};
        wnd.GetWindowRect(&moved);
        EXPECT_EQ(moved.left, 140);
        EXPECT_EQ(moved.top, 80);
        POINT aimed{350, 250};
        wnd.ScreenToClient(&aimed);
        ASSERT_EQ(wnd.clicks.size(), 1u);
        EXPECT_EQ(wnd.clicks[0].x, aimed.x);
        EXPECT_EQ(wnd.clicks[0].y, aimed.y);
        EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
        wnd.DestroyWindow();
    }
}

} // namespace
