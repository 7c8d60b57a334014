// Moving a top-level window by its caption, as the default handling of a
// press there does (SC_MOVE): the window follows the mouse until the button
// is released; Escape puts it back. On a desktop the display moves its
// window of the desktop with it.
#include "wm.h"

namespace q5::ui {

void TrackWindowMove(HWND h, POINT start) {
    RECT was{};
    if (!GetWindowRect(h, &was) || (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return;
    SetCapture(h);
    SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
    auto place = [h](int x, int y) {
        SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    MSG msg;
    for (bool moving = true; moving && GetCapture() == h;) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(int(msg.wParam));  // for the loop below this one
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            // Where the mouse is now: the window moved since the message was posted.
            POINT p{};
            GetCursorPos(&p);
            place(int(was.left + p.x - start.x), int(was.top + p.y - start.y));
            break;
        }
        case WM_LBUTTONUP: moving = false; break;
        case WM_CANCELMODE: moving = false; break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                place(int(was.left), int(was.top));
                moving = false;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_KEYUP:
        case WM_CHAR: break;
        default: DispatchMessage(&msg); break;
        }
    }
    if (GetCapture() == h) ReleaseCapture();
    SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace q5::ui
