// The window manager's own records: geometry, styles, z-order, update
// regions. One lock guards them; it is never held while a message is sent.
#pragma once

#include <platform/winuser.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace q5::ui {

struct WindowClass {
    WNDCLASSW wc{};
    std::u16string name;
};

struct Window {
    HWND hwnd = nullptr;
    std::u16string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    RECT rect{};        // window rectangle in the parent's client coordinates (screen for top-level)
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // front first
    Region update;      // client coordinates
    bool erase = false;
    bool internalPaint = false;
    HFONT font = nullptr;
    HBRUSH background = nullptr;
    LONG_PTR userData = 0;
    DWORD threadId = 0;
    std::vector<HDC> dcs;  // contexts handed out by GetDC/BeginPaint
};

std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// Null for a handle that is not a window of this layer.
Window* Find(HWND hwnd);
// Top-level windows, front first.
std::vector<HWND>& TopLevel();
const WindowClass* FindClass(const std::u16string& name);

// Geometry (callers hold the lock).
RECT ScreenRect(const Window& w);            // window rectangle on the screen
RECT ClientRectScreen(const Window& w);      // client rectangle on the screen
RECT ClientRect(const Window& w);            // 0,0 - width,height of the client area
bool Visible(const Window& w);                // the window and all its parents are shown
// The part of the screen where a window's client (or whole window) shows.
Region VisibleRegion(const Window& w, bool client);

// The screen surface everything is drawn on.
std::shared_ptr<Raster> ScreenRaster();

// Marks part of the screen (screen coordinates) for repainting in every
// window it touches, and repaints the desktop behind them.
void InvalidateScreen(const RECT& screenRect);

// Paints a window's frame (border, caption, scroll-bar areas).
void DrawFrame(HWND hwnd);

// Removes a destroyed window's records.
void Forget(HWND hwnd);

// Offers a message to the PreTranslateMessage of its window and that
// window's parents (the windows' part of a thread's translation).
BOOL PreTranslateChain(MSG* msg);

// The handler (a CWnd) that the next window created on this thread gets
// before its first message.
void SetCreationHandler(WindowHandler* handler);

} // namespace q5::ui
