// Focus, capture, key state and injected input.
#include "wm.h"

#include <platform/screen.h>

#include <atomic>
#include <vector>

namespace q5::ui {

namespace {
HWND g_focus = nullptr;
HWND g_capture = nullptr;
HWND g_pressed = nullptr; // the window that took the press of the buttons held now
HWND g_active = nullptr;
POINT g_cursorPos{0, 0};
std::atomic<std::uint8_t> g_keys[256];
} // namespace

std::shared_ptr<Raster> GetScreen() {
    Guard g(Lock());
    return ScreenRaster();
}

bool SaveScreenBmp(const std::string& path) {
    Guard g(Lock());
    return WriteBmpFile(*ScreenRaster(), 24, path);
}

bool SaveScreenPng(const std::string& path) {
    Raster copy;
    {
        Guard g(Lock());
        copy = *ScreenRaster();
    }
    return WritePngFile(copy, path);
}

HWND InjectMouse(UINT message, int x, int y, WPARAM keys) {
    HWND target;
    bool captured;
    {
        Guard g(Lock());
        g_cursorPos = POINT{x, y};
        captured = g_capture != nullptr;
        target = g_capture ? g_capture : WindowFromPoint(POINT{x, y});
        // While a button is held, what finds no window goes to the window
        // that took the press, as the desktop's own grab gives it: a quick
        // drag by the caption leaves the window before the program moves it,
        // and its release still ends the move.
        const bool held = g_keys[VK_LBUTTON] || g_keys[VK_RBUTTON];
        if (!target && held && g_pressed && Find(g_pressed)) {
            target = g_pressed;
            captured = true;
        }
    }
    // The buttons' state is the mouse's, whichever window (if any) hears of it.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) g_keys[VK_LBUTTON] = 0x80;
    if (message == WM_LBUTTONUP) g_keys[VK_LBUTTON] = 0;
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) g_keys[VK_RBUTTON] = 0x80;
    if (message == WM_RBUTTONUP) g_keys[VK_RBUTTON] = 0;
    {
        Guard g(Lock());
        if (!g_keys[VK_LBUTTON] && !g_keys[VK_RBUTTON])
            g_pressed = nullptr;
        else if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
                 message == WM_RBUTTONDBLCLK)
            g_pressed = target;
    }
    // Hit testing, as Windows does: a child that answers HTTRANSPARENT (a
    // static, a group box) lets the mouse through to what lies beneath; a
    // point on a frame becomes a non-client message. Top-level windows are
    // asked only about points outside their client area.
    LRESULT hit = HTCLIENT;
    std::vector<HWND> passed;
    while (!captured && target) {
        bool ask;
        {
            Guard g(Lock());
            Window* w = Find(target);
            if (!w) return nullptr;
            const RECT c = ClientRectScreen(*w);
            ask = (w->style & WS_CHILD) || !(x >= c.left && x < c.right && y >= c.top && y < c.bottom);
        }
        hit = ask ? SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(unsigned(x) & 0xFFFF, unsigned(y) & 0xFFFF)) : HTCLIENT;
        if (hit != HTTRANSPARENT) break;
        passed.push_back(target);
        target = WindowFromPointExcept(POINT{x, y}, passed);
    }
    if (!target) return nullptr;
    if (hit == HTNOWHERE || hit == HTERROR) hit = HTCLIENT;
    POINT client{x, y};
    {
        Guard g(Lock());
        Window* w = Find(target);
        if (!w || (!captured && !IsWindowEnabled(target))) return nullptr;
        // A window whose top-level owner is disabled (a modal dialog is up) gets nothing.
        for (Window* p = w; p; p = p->parent ? Find(p->parent) : nullptr)
            if (p->style & WS_DISABLED) return nullptr;
        ScreenToClient(target, &client);
    }
    if (hit != HTCLIENT && message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
        q5::PostInputMessage(target, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, WPARAM(hit),
                             MAKELPARAM(unsigned(x) & 0xFFFF, unsigned(y) & 0xFFFF), POINT{x, y});
        return target;
    }
    q5::PostInputMessage(target, message, keys, MAKELPARAM(unsigned(client.x) & 0xFFFF, unsigned(client.y) & 0xFFFF),
                         POINT{x, y});
    return target;
}

HWND InjectClick(int x, int y) {
    HWND h = InjectMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    InjectMouse(WM_LBUTTONUP, x, y, 0);
    return h;
}

HWND InjectWheel(int delta, int x, int y) {
    HWND target = GetFocus();
    if (!target) target = WindowFromPoint(POINT{x, y});
    if (!target) return nullptr;
    PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(0, unsigned(delta) & 0xFFFF),
                MAKELPARAM(unsigned(x) & 0xFFFF, unsigned(y) & 0xFFFF));
    return target;
}

HWND InjectKey(UINT vk, bool down) {
    g_keys[vk & 0xFF] = down ? 0x80 : 0;
    HWND target = GetFocus();
    if (!target) target = g_active;
    if (!target) return nullptr;
    PostMessage(target, down ? WM_KEYDOWN : WM_KEYUP, vk, down ? 1 : LPARAM(0xC0000001));
    return target;
}

HWND InjectChars(const std::u16string& text) {
    HWND target = GetFocus();
    if (!target) return nullptr;
    for (char16_t c : text) PostMessage(target, WM_CHAR, WPARAM(c), 1);
    return target;
}

} // namespace q5::ui

using namespace q5::ui;
using q5::GetScreenSize;
using q5::WakeThread;
using q5::WindowHandler;

HWND SetFocus(HWND h) {
    HWND old;
    {
        Guard g(Lock());
        if (h && !Find(h)) return nullptr;
        old = g_focus;
        if (old == h) return old;
        g_focus = h;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (h) SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    Guard g(Lock());
    if (g_focus && !Find(g_focus)) g_focus = nullptr;
    return g_focus;
}

HWND SetActiveWindow(HWND h) {
    Guard g(Lock());
    HWND old = g_active;
    g_active = h;
    return old;
}

HWND GetActiveWindow() {
    Guard g(Lock());
    if (g_active && !Find(g_active)) g_active = nullptr;
    return g_active;
}

BOOL SetForegroundWindow(HWND h) {
    SetActiveWindow(h);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND h) {
    Guard g(Lock());
    HWND old = g_capture;
    g_capture = h;
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        Guard g(Lock());
        old = g_capture;
        g_capture = nullptr;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    Guard g(Lock());
    if (g_capture && !Find(g_capture)) g_capture = nullptr;
    return g_capture;
}

SHORT GetKeyState(int key) { return SHORT(g_keys[key & 0xFF] ? 0x8000 : 0); }
SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }

BOOL GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    Guard g(Lock());
    *p = g_cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Guard g(Lock());
    g_cursorPos = POINT{x, y};
    return TRUE;
}

