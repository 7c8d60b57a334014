// The X11 side of the SDL display: what SDL2 leaves out. The X library's
// own header stays in display_x11.cpp (its macros and type names would meet
// the layer's), so the connection passes here as an opaque pointer.
#pragma once

#include <SDL.h>

namespace q5::ui::x11 {

// The X connection under an SDL window; null when SDL does not run on X11.
void* Connection(SDL_Window* window);
// Its socket, which the display waits on.
int ConnectionFd(void* connection);
// Events read from the socket but not yet taken (they make no socket readable).
bool EventsQueued(void* connection);
// The root window's property changes (the desktop's work area) reach SDL,
// as SDL_SYSWMEVENT.
void WatchWorkArea(void* connection);
// A window manager runs on the connection's screen (as the desktop says:
// _NET_SUPPORTING_WM_CHECK).
bool WindowManagerThere(void* connection);
// SDL marks every window as standing for another (WM_TRANSIENT_FOR of no
// window of ours), which hides a main window from task lists: a window that
// stands for none loses the mark before it is shown.
void StandAlone(SDL_Window* window);
// A motion of the mouse as the X server gave it: where on the desktop
// (root coordinates, as at the event) and the buttons held (SDL_BUTTON
// masks). SDL's own motion events are relative to their window and
// dropped while the window moves with the mouse (a drag by the caption).
bool Motion(const SDL_Event& event, int& x, int& y, Uint32& buttons);
// A press or release of the left, middle or right button as the X server
// gave it: where on the desktop (root coordinates). SDL's button events are
// relative to where their window stood when the X server sent them, which
// it may have left since (a drag by the caption).
bool Button(const SDL_Event& event, int& x, int& y);
// The event says that the desktop's work area changed.
bool IsWorkAreaChange(const SDL_Event& event);
// From now on a broken X connection (the X server went away) runs `lost` on
// the thread that met it, when that thread is the display's (`isDisplayThread`),
// instead of the X library's exit of the process; `lost` does not return.
void OnConnectionLost(bool (*isDisplayThread)(), void (*lost)());
// From now on an X protocol error (a window unmapped or destroyed between a
// decision and its request) ends no program: each kind of error is said once
// on standard error, as `program`'s, and the program goes on.
void ReportErrors(const char* program);
// The window is viewable: mapped, and so are the windows around it (a
// window manager's frame), so that it may take the keys.
bool Viewable(SDL_Window* window);
// The X server gives the keys to the window (the X server's own view, not
// SDL's, which lags behind it).
bool HoldsKeys(SDL_Window* window);
// Gives the keys to a viewable window, without raising it.
void GiveKeys(SDL_Window* window);
// Asks a window manager for no frame around the window (the program draws
// its own): SDL says so only where a client has named the property before,
// so that a window manager that starts after the window frames it twice.
void NoFrame(SDL_Window* window);
// Names the window for the desktop's tools that read WM_NAME, as the
// toolkits do: SDL types its UTF-8 title there as Latin-1 (STRING). A title
// that Latin-1 holds is stored so; any other as UTF8_STRING.
void Name(SDL_Window* window, const char* utf8);
// Marks a window, before it is shown, as a modal dialog
// (_NET_WM_STATE_MODAL): a window manager keeps it above the window it
// stands for (WM_TRANSIENT_FOR).
void MarkModal(SDL_Window* window);
// Runs an SDL call that shows the window (SDL_ShowWindow, SDL_RestoreWindow),
// which waits in the X library for the window's map with no bound: a window
// manager that goes away meanwhile, or never maps it, would hold the display
// for good. After `bound` the wait is ended from another connection (a map
// event sent to the window) and the window is asked to map again; the
// answer says so.
bool ShowBounded(SDL_Window* window, void (*show)(SDL_Window*), int boundMs);
// Makes the connection's unmapped witness window, through which a bounded
// wait below ends for a window that another client destroyed.
void HearLostWindows(void* connection);
// Runs SDL_DestroyWindow, which first hides a shown window and waits in the
// X library for its unmap with no bound (none comes for a window another
// client destroyed): after `bound` the wait is ended as above.
void DestroyBounded(SDL_Window* window, void (*destroy)(SDL_Window*), int boundMs);
// The X window that the event says was destroyed (DestroyNotify), or 0:
// one of the display's own that another client destroyed is made anew.
unsigned long DestroyedWindow(const SDL_Event& event);
// The X window behind an SDL window, or 0.
unsigned long WindowId(SDL_Window* window);
// Asks again for a window to be mapped when it is not (its earlier request
// went to a window manager that has gone); true once it is mapped.
bool MapAgain(SDL_Window* window);
// The event says that a window manager came or went (the root window's
// _NET_SUPPORTING_WM_CHECK changed).
bool IsWindowManagerChange(const SDL_Event& event);

} // namespace q5::ui::x11
