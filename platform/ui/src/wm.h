// The window manager's own records: geometry, styles, z-order, update
// regions. One lock guards them; it is never held while a message is sent.
#pragma once

#include "display.h"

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

// A scroll bar's values: the window's own bars and a scroll-bar control's.
struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
    UINT disabled = 0;  // ESB_DISABLE_ bits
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
    ScrollBarState hbar, vbar;         // SB_HORZ, SB_VERT
    ScrollBarState ctlbar{0, 0};       // a scroll-bar control's own (empty range at first)
    HMENU menu = nullptr;              // menu bar of a top-level window
    HICON iconBig = nullptr, iconSmall = nullptr;  // WM_SETICON
    HMENU systemMenu = nullptr;        // GetSystemMenu
    bool noRedraw = false;             // WM_SETREDRAW FALSE: no painting until TRUE
    RECT restoreRect{};                // the rectangle before it was maximised or minimised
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

// Paints a window's frame (border, caption, menu bar, scroll bars).
void DrawFrame(HWND hwnd, bool barsOnly = false);

// Non-client layout, in window coordinates (callers hold the lock): the
// caption's buttons from the right, the close box (WS_SYSMENU), OK
// (WS_EX_CAPTIONOKBTN) and help (WS_EX_CONTEXTHELP), empty when absent; the
// menu bar and the scroll bars.
void CaptionButtons(const Window& w, RECT* ok, RECT* help, RECT* close = nullptr);
// The minimise and maximise boxes, left of those buttons (empty when absent).
void CaptionSizeBoxes(const Window& w, RECT* min, RECT* max);
RECT MenuBarRect(const Window& w);
RECT ScrollBarRect(const Window& w, bool vertical);
// What lies at a screen point of a window: HTCLIENT, HTCAPTION, HTVSCROLL ...
LRESULT NonClientHitTest(HWND hwnd, POINT screen);
// The top-level or child window under a point, passing over some windows
// (those that answered HTTRANSPARENT).
HWND WindowFromPointExcept(POINT p, const std::vector<HWND>& skip);

// Scroll bars (ctl_scrollbar.cpp): drawing, and the tracking loop of a click
// on a window's bar (bar SB_HORZ or SB_VERT) or a scroll-bar control (SB_CTL).
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollBarState& s, bool enabled);
void TrackScrollBar(HWND hwnd, int bar, POINT screen);
// Menu bars (menu.cpp): drawing into a window DC and a click on the bar.
void DrawMenuBarItems(HWND hwnd, HDC dc, const RECT& bar);
void TrackMenuBar(HWND hwnd, POINT screen);

// Removes a destroyed window's records (and the main window's mark).
void Forget(HWND hwnd);
// A window shown on the application's thread that is its main window
// (m_pMainWnd) becomes the program's main window: the display's title and
// the message boxes' caption follow its caption (winapp.cpp).
void NoteShownWindow(HWND hwnd);

// Offers a message to the PreTranslateMessage of its window and that
// window's parents (the windows' part of a thread's translation).
BOOL PreTranslateChain(MSG* msg);

// The handler (a CWnd) that the next window created on this thread gets
// before its first message.
void SetCreationHandler(WindowHandler* handler);

// The screen took a new size (turned, or the desktop's work area changed):
// the raster, a repaint of every window and WM_DISPLAYCHANGE; with
// keepWindowsOnScreen a top-level window that the new screen cuts moves
// back onto it, as far as its size allows.
void ScreenSizeChanged(SIZE now, bool keepWindowsOnScreen);

// Moves a top-level window with the mouse from a point of its caption
// (screen coordinates) until the button is released (move_loop.cpp).
void TrackWindowMove(HWND hwnd, POINT screen);

} // namespace q5::ui
