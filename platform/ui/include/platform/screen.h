// The screen the windows are drawn on, and input as a user would give it.
// Headless (the default) the screen is an off-screen raster that tests read
// back; input is injected here and reaches the windows as messages.
#pragma once

#include <platform/winuser.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q5::ui {

// The screen's pixels (its size is the gdi layer's screen size).
std::shared_ptr<Raster> GetScreen();
bool SaveScreenBmp(const std::string& linuxPath);
bool SaveScreenPng(const std::string& linuxPath);

// Mouse input in screen coordinates: WM_LBUTTONDOWN, WM_LBUTTONUP,
// WM_MOUSEMOVE, WM_RBUTTONDOWN ... posted to the window under the point (or
// the capture window) in its client coordinates. Returns the window, or null
// when the input was discarded (no window, or a disabled one).
HWND InjectMouse(UINT message, int x, int y, WPARAM keys = 0);
// A click: button down and up at one point.
HWND InjectClick(int x, int y);
// The wheel: WM_MOUSEWHEEL to the focus window, delta in WHEEL_DELTA units.
HWND InjectWheel(int delta, int x, int y);
// Keys to the focus window: WM_KEYDOWN / WM_KEYUP, and WM_CHAR for text.
HWND InjectKey(UINT vk, bool down);
HWND InjectChars(const std::u16string& text);

// The display: "headless" (the default: nothing shows) or "sdl" (SDL2
// windows show the screen, and their mouse and keyboard become input as
// above). Without an argument the variable Q5_DISPLAY chooses. Returns false
// when the display cannot be opened; the screen then stays headless.
// The instrument's screen is one window of the screen's size. With
// desktopWindows each top-level window is a window of the desktop, where
// the program places it, with the user's desktop around it, moved, raised,
// minimised and closed by the desktop's window manager as by the program;
// the screen is then the usable area of the desktop's first display, and a
// change of it reaches the windows as WM_DISPLAYCHANGE. Only what the
// program changed is sent to the window system: an idle program costs no
// time. A lost connection to the window system (the X server went away)
// is said on standard error and closes the program as an end signal does.
bool StartDisplay(const char* backend = nullptr, bool desktopWindows = false);
void StopDisplay();
bool DisplayIsShown();
// What the display shows right now, at the screen's size (false when it
// shows nothing): on the desktop each window at its place, the desktop
// around them black.
bool CaptureDisplay(Raster& out);
// The standard cursor (32512 the arrow, 32514 the wait cursor ...) the
// display shows for the program's cursor; 0 when no display is shown.
UINT DisplayCursor();
// The title the display's window of the main window (the instrument's
// screen's window) carries (UTF-8; empty when none is shown):
// ProgramWindowTitle.
std::string DisplayTitle();
// The pixels the display has sent to the window system since it started:
// what the program changed, not more.
std::uint64_t DisplayPixelsSent();
// Every title that window carried, the one it was made with first.
std::vector<std::string> DisplayTitles();
// The title of the program's window: the program's own title (its main
// window's caption when it became the main window; before there is one, the
// application's name), followed, while the main window's caption says
// something else, by that caption ("Zentor Q-5 Commander - Архив").
std::u16string ProgramWindowTitle();

} // namespace q5::ui
