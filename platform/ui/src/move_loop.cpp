// Moving a top-level window by its caption, as the default handling of a
// press there does (SC_MOVE): the window follows the mouse until the button
// is released; Escape puts it back. On a desktop the display moves its
// window of the desktop with it.
#include "wm.h"

#include <platform/screen.h>

#include <vector>

namespace q5::ui {

void TrackWindowMove(HWND h, POINT start) {
    RECT was{};
    if (!GetWindowRect(h, &was) || (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return;
    SetCapture(h);
    SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
    auto place = [h](int x, int y) {
        SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Mouse input already queued: posted before the loop took the mouse, it
    // went where the mouse was (the caption: non-client messages).
    // (A peek of a range may also give a paint: posted input comes first.)
    auto isMouse = [](const MSG& m) {
        return (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
               (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK);
    };
    auto mouseQueued = [&isMouse] {
        MSG m;
        return (PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) && isMouse(m)) ||
               (PeekMessage(&m, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_NOREMOVE) && isMouse(m));
    };
    MSG msg;
    for (bool moving = true; moving && GetCapture() == h;) {
        // A program slow to start the move may find the button up already
        // and its release elsewhere or nowhere: the move ends with what was
        // queued before, never with a later click.
        if (GetAsyncKeyState(VK_LBUTTON) >= 0 && !mouseQueued()) break;
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(int(msg.wParam));  // for the loop below this one
            break;
        }
        switch (msg.message) {
        // Where the mouse was when the message was posted, on the screen
        // (its client point is relative to where the window stood then):
        // not where it is now, which may be input that comes after the
        // release, already posted when the program is slow.
        // (A message posted without its point gives none: the cursor's then.)
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP: {
            POINT p = msg.pt;
            if (p.x == 0 && p.y == 0) GetCursorPos(&p);
            place(int(was.left + p.x - start.x), int(was.top + p.y - start.y));
            moving = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
            break;
        }
        case WM_CANCELMODE: moving = false; break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                place(int(was.left), int(was.top));
                moving = false;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_KEYUP:
        case WM_CHAR: break;
        default: DispatchMessage(&msg); break;
        }
    }
    if (GetCapture() == h) ReleaseCapture();
    // Mouse input that came while the move held the mouse went to this
    // window for that alone (a click right after the release, when the
    // program is slow): now that the mouse is free it goes where it was aimed.
    std::vector<MSG> later;
    MSG m;
    while (PeekMessage(&m, h, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) && isMouse(m) &&
           PeekMessage(&m, h, m.message, m.message, PM_REMOVE))
        later.push_back(m);
    for (const MSG& l : later) {
        if (l.pt.x || l.pt.y)
            InjectMouse(l.message, int(l.pt.x), int(l.pt.y), l.wParam);
        else
            PostMessage(h, l.message, l.wParam, l.lParam);
    }
    SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace q5::ui
