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

// A press at `grab` on the caption of a window at `at` (300 x 200), the
// motions of `path`, the release at `release`, then a click at `click`: with
// the input queued before the move began (it reached the caption: non-client
// input), or while the move held the mouse. The move ends with the window at
// `rest`, the click reaches the moved window, and the button is up after.
// Heights are from the caption's middle row.
void DragAndClick(POINT at, POINT grab, const std::vector<POINT>& path, POINT release, POINT click, POINT rest) {
    q5::SetScreenSize(800, 600);
    for (const bool beforeTheMove : {true, false}) {
        SCOPED_TRACE(beforeTheMove ? "queued before the move began" : "queued while the move held the mouse");
        Dragged wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, at.x, at.y, 300,
                                 200, nullptr, nullptr));
        const int y = at.y + 1 + GetSystemMetrics(SM_CYCAPTION) / 2;
        auto drag = [&] {
            for (const POINT& p : path) q5::ui::InjectMouse(WM_MOUSEMOVE, p.x, y + p.y, MK_LBUTTON);
            q5::ui::InjectMouse(WM_LBUTTONUP, release.x, y + release.y);
            q5::ui::InjectMouse(WM_LBUTTONDOWN, click.x, click.y, MK_LBUTTON);
            q5::ui::InjectMouse(WM_LBUTTONUP, click.x, click.y);
        };
        q5::ui::InjectMouse(WM_LBUTTONDOWN, grab.x, y + grab.y, MK_LBUTTON);
        if (beforeTheMove)
            drag();
        else
            wnd.onMove = drag;
        Pump();
        RECT moved{};
        wnd.GetWindowRect(&moved);
        EXPECT_EQ(moved.left, rest.x);
        EXPECT_EQ(moved.top, rest.y);
        POINT aimed = click;
        wnd.ScreenToClient(&aimed);
        ASSERT_EQ(wnd.clicks.size(), 1u);
        EXPECT_EQ(wnd.clicks[0].x, aimed.x);
        EXPECT_EQ(wnd.clicks[0].y, aimed.y);
        EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
        wnd.DestroyWindow();
    }
}

// Along the caption from (200, y) by 150, released there, then a click
// within where the window comes to rest.
TEST(CaptionDrag, EndsWhereTheButtonCameUpAndTheClickAfterReachesTheMovedWindow) {
    std::vector<POINT> path;
    for (int i = 1; i <= 5; ++i) path.push_back({200 + 30 * i, 0});
    DragAndClick({100, 100}, {200, 0}, path, {350, 0}, {290, 260}, {250, 100});
}

// A quick drag up and off to the left, the program slow to begin the move:
// the motions and the release fall where no window stood when they came (the
// window has not followed yet), then a click on the moved window. The move
// ends where the button came up, and the click after it reaches the window
// (it does not end a move still waiting for its release).
TEST(CaptionDrag, AReleaseWhereNoWindowStoodEndsTheMove) {
    std::vector<POINT> path;
    for (int i = 1; i <= 4; ++i) path.push_back({400 - 40 * i, -30 * i});
    DragAndClick({300, 200}, {400, 0}, path, {240, -120}, {350, 250}, {140, 80});
}

} // namespace
