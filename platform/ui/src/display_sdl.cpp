// The SDL2 display: a thread that shows the screen in windows of the desktop
// and turns their mouse and keyboard events into injected input.
//
// Two ways of showing it: the instrument's screen is one window of the
// screen's size; on a desktop each top-level window of the program is a
// window of its own, where the program placed it, with the user's desktop
// around it (StartDisplay's desktopWindows).
//
// Only what changed is shown. Every context the program draws the screen
// with hands, as it is deleted, the part of the screen it could draw on to
// the display (gdi's WatchRasterContexts): that part is copied into the
// display's own copy of the screen and marked, and the display thread wakes,
// sends the marked parts to the windows that show them and sleeps until the
// next change or event of the window system. A program whose screen does not
// change costs nothing but the wait.
#include "display_x11.h"
#include "wm.h"

#include <platform/codepage.h>
#include <platform/winapp.h>

#include <platform/screen.h>
#include <platform/signals.h>
#include <platform/system_library.h>

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define Q5_LSAN_DISABLE() __lsan_disable()
#define Q5_LSAN_ENABLE() __lsan_enable()
#else
#define Q5_LSAN_DISABLE() ((void)0)
#define Q5_LSAN_ENABLE() ((void)0)
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <errno.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace q5::ui {

namespace {

// How long the display waits for the window system to show a window it
// asked for, before it goes on without that answer.
constexpr int kMapBoundMs = 3000;
// For a window another client destroyed: no answer comes at all.
constexpr int kGoneBoundMs = 100;

// SDL2, with the X, Wayland and sound libraries it brings, is loaded when the
// display starts, not at every program's start.
// clang-format off
#define Q5_SDL_FUNCTIONS(X) \
    X(SDL_ConvertPixels) X(SDL_CreateSystemCursor) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_EventState) \
    X(SDL_FreeCursor) X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetMouseState) X(SDL_GetWindowFlags) X(SDL_GetWindowID) X(SDL_GetWindowPosition) X(SDL_GetWindowSize) \
    X(SDL_GetWindowSurface) X(SDL_HasEvents) X(SDL_Init) X(SDL_MinimizeWindow) X(SDL_PollEvent) X(SDL_PumpEvents) \
    X(SDL_Quit) X(SDL_RaiseWindow) X(SDL_RestoreWindow) X(SDL_SetCursor) X(SDL_SetHint) X(SDL_SetWindowModalFor) \
    X(SDL_SetWindowPosition) X(SDL_SetWindowSize) X(SDL_SetWindowTitle) X(SDL_ShowWindow) X(SDL_StartTextInput) \
    X(SDL_UpdateWindowSurface) X(SDL_UpdateWindowSurfaceRects)
// clang-format on
// Sdl() is null when SDL2 cannot be loaded; the display then cannot start.
Q5_SYSTEM_FUNCTIONS(SdlFunctions, Sdl, "libSDL2-2.0.so.0", Q5_SDL_FUNCTIONS)
#undef Q5_SDL_FUNCTIONS

// What the window layer and the display thread share.
struct DisplayState {
    std::thread thread;
    std::atomic<bool> running{false};  // the thread runs: the layer's changes reach it
    std::atomic<bool> stop{false};
    std::atomic<bool> shown{false};
    std::atomic<bool> lost{false};     // the window system's connection broke
    std::atomic<UINT> cursor{0};       // the standard cursor shown
    std::atomic<bool> wakePending{false};
    std::atomic<std::uint64_t> announced{0};  // changes announced (Wake)
    std::atomic<std::uint64_t> sent{0};       // of them, those sent to the window system
    std::atomic<DWORD> sentWaiter{0};         // a thread to hear of the next send
    std::atomic<std::uint64_t> pixelsSent{0};
    int wakeFd = -1;                   // an eventfd, made once for the life of the process
    bool desktop = false;              // set before the thread starts
    std::string program;               // the program's name in what the display says
    std::mutex lock;
    std::condition_variable changed;
    // Under the lock:
    bool started = false;
    bool finished = false;
    bool ok = false;
    std::string title;                 // the main window's title (UTF-8)
    std::vector<std::string> titles;   // every title it carried
    bool captureWanted = false;
    bool captureDone = false;
    bool captured = false;
    Raster capture;
    Raster front;      // the screen as the program's drawing last left it
    Region damage;     // parts of `front` not yet sent to the windows
    // What the layer's windows took of what the desktop asked (their
    // rectangle, their minimised state), reported from their thread.
    struct Taken {
        HWND hwnd;
        bool iconic;  // else the rectangle
        RECT rect;
        bool minimized;
    };
    std::vector<Taken> taken;
    POINT origin{0, 0};  // where the screen's (0, 0) lies on the desktop
    SIZE area{0, 0};     // the desktop's usable area that the screen is
    // A program that ends without stopping the display: the thread ends
    // before the state it uses goes (one parked by a lost connection stays,
    // and so does the display's own thread when the end is its own: a
    // thread never waits for itself).
    ~DisplayState() {
        if (thread.joinable() && !lost && thread.get_id() != std::this_thread::get_id()) {
            stop = true;
            Wake();
            thread.join();
        } else if (thread.joinable()) {
            thread.detach();
        }
    }
    void Wake() {
        announced.fetch_add(1);
        if (wakePending.exchange(true)) return;
        const std::uint64_t one = 1;
        if (::write(wakeFd, &one, sizeof one) < 0) wakePending = false;
    }
};

DisplayState& State() {
    static DisplayState d;
    return d;
}

thread_local bool t_displayThread = false;

// A damage region of many pieces costs more to keep than to send whole.
void AddDamage(Region& damage, const RECT& r) {
    damage.Union(r);
    if (damage.rects.size() > 48) damage.Set(damage.Bounds());
}

// Copies the parts of the screen that a context could draw on into the
// display's copy (caller holds d.lock).
void CopyToFront(DisplayState& d, const Raster& screen, const Region& area) {
    const RECT whole{0, 0, screen.Width(), screen.Height()};
    if (d.front.Width() != screen.Width() || d.front.Height() != screen.Height()) {
        d.front = screen;
        d.damage.Set(whole);
        return;
    }
    for (const RECT& r : area.rects) {
        const LONG left = std::max<LONG>(r.left, 0), right = std::min<LONG>(r.right, whole.right);
        const LONG top = std::max<LONG>(r.top, 0), bottom = std::min<LONG>(r.bottom, whole.bottom);
        if (right <= left || bottom <= top) continue;
        for (int y = top; y < bottom; ++y)
            std::copy(screen.Row(y) + left, screen.Row(y) + right, d.front.Row(y) + left);
        AddDamage(d.damage, RECT{left, top, right, bottom});
    }
}

// gdi: a context on the screen was deleted.
void ScreenContextReleased(const Raster& screen, const Region& area) {
    DisplayState& d = State();
    if (!d.running || area.IsEmpty()) return;
    {
        std::lock_guard<std::mutex> g(d.lock);
        CopyToFront(d, screen, area);
    }
    d.Wake();
}

void TitleChanged(HWND) { WakeDisplay(); }

UINT VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return UINT('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return UINT('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + UINT(k - SDLK_F1);
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

WPARAM MouseButtons(Uint32 state) {
    WPARAM k = 0;
    if (state & SDL_BUTTON(SDL_BUTTON_LEFT)) k |= MK_LBUTTON;
    if (state & SDL_BUTTON(SDL_BUTTON_RIGHT)) k |= MK_RBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
    return k;
}

// The system cursor showing the program's cursor shape (the arrow for its own pictures).
SDL_SystemCursor SystemCursor(UINT standardId) {
    switch (standardId) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

struct Cursors {
    SDL_Cursor* made[SDL_NUM_SYSTEM_CURSORS] = {};
    int shown = -1;
    void Show(SDL_SystemCursor which) {
        if (shown == int(which)) return;
        if (!made[which]) made[which] = Sdl()->SDL_CreateSystemCursor(which);
        if (made[which]) Sdl()->SDL_SetCursor(made[which]);
        shown = int(which);
    }
    void Free() {
        for (SDL_Cursor*& c : made)
            if (c) Sdl()->SDL_FreeCursor(c), c = nullptr;
    }
};

// SDL falls back to a video driver without a screen ("offscreen") when no
// display can be reached; that is no display unless SDL_VIDEODRIVER asked
// for it (tests do).
bool SdlHasScreen() {
    const char* driver = Sdl()->SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return true;
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// The program shows a window: a top-level window of it is visible.
bool AWindowIsShown() {
    for (HWND h : q5::GetWindows(true))
        if (IsWindowVisible(h)) return true;
    return false;
}

// Whether DISPLAY names an X server of this machine whose socket is there
// (":N", ":N.S", "unix:N"): one that may refuse a connection for a moment,
// as while it resets after its last client left.
bool LocalXServerThere() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return false;
    std::string name = display;
    if (name.rfind("unix:", 0) == 0) name.erase(0, 4);
    if (name.empty() || name[0] != ':') return false;
    const std::string number = name.substr(1, name.find('.') == std::string::npos ? std::string::npos : name.find('.') - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    struct stat st {};
    return ::stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Starts SDL's video with a screen. An X server that is there but refuses
// the connection is asked again for a few seconds before the program runs
// without a display.
bool StartVideo() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (Sdl()->SDL_Init(SDL_INIT_VIDEO) == 0 && SdlHasScreen()) return true;
        Sdl()->SDL_Quit();
        if (!LocalXServerThere() || std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The X server went away (its connection broke under the display thread):
// the program says so and ends as on an end signal; the thread never
// returns into the X library.
bool IsDisplayThread() { return t_displayThread; }

[[noreturn]] void ConnectionLost() {
    DisplayState& d = State();
    if (!d.lost.exchange(true)) {
        d.shown = false;
        const char* x = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: the display went away (the X server of DISPLAY=%s closed the connection); "
                             "the program ends as on an end signal\n",
                     d.program.c_str(), x ? x : "");
        std::fflush(stderr);
        {
            std::lock_guard<std::mutex> g(d.lock);
            d.captured = false;
            d.captureDone = true;
        }
        d.changed.notify_all();
        // Boxes that wait for an answer nobody can give now end with the
        // one that changes nothing: the program is ending, and no "Yes" of
        // a box still up may delete or start anything.
        if (HWND main = GetMainWindow()) q5::PostWindowCall(main, [] { EndShownMessageBoxes(); });
        if (!q5::RequestClose())
            if (HWND main = GetMainWindow()) PostMessage(main, WM_CLOSE, 0, 0);
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The layer's window took what the desktop asked of it (on its thread).
void Took(const DisplayState::Taken& taken) {
    DisplayState& d = State();
    {
        std::lock_guard<std::mutex> g(d.lock);
        d.taken.push_back(taken);
    }
    d.Wake();
}

// A top-level window of the program as the layer has it.
struct LayerTop {
    HWND hwnd = nullptr;
    RECT rect{};
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND owner = nullptr;
    std::u16string className;
};

// The shown top-level windows, front first.
std::vector<LayerTop> LayerTops() {
    std::vector<LayerTop> tops;
    Guard g(Lock());
    for (HWND h : TopLevel()) {
        const Window* w = Find(h);
        if (!w || !Visible(*w)) continue;
        const RECT r = ScreenRect(*w);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        tops.push_back(LayerTop{h, r, w->style, w->exStyle, w->owner, w->className});
    }
    return tops;
}

// Menus, drop-down lists and tool tips stand above everything without the
// window manager's frame, focus or task list entry.
bool IsPopup(const LayerTop& t) {
    if (t.exStyle & WS_EX_TOOLWINDOW) return true;
    if ((t.style & WS_CAPTION) == WS_CAPTION) return false;
    return t.owner != nullptr || (t.exStyle & WS_EX_TOPMOST);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A window of the desktop showing one top-level window of the program (or,
// for the instrument's screen, the whole screen: hwnd null).
struct Shown {
    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
    Uint32 id = 0;
    RECT rect{};            // the part of the screen it shows (the layer's window rectangle)
    POINT at{0, 0};         // where it was last asked to stand on the desktop
    std::deque<POINT> asked;  // places asked lately, whose moves may still come back
    bool rectAsked = false;  // the layer was asked to take the desktop's rectangle
    RECT asking{};           // that rectangle
    std::string title;
    bool popup = false;
    bool resizable = false;
    bool minimized = false;   // on the desktop
    bool layerIconic = false; // in the layer, as last seen
    bool iconicAsked = false; // the layer was asked to take the desktop's state (`minimized`)
    bool mapUnsure = false;  // its map went unanswered (a window manager gone); asked again each round
    bool gone = false;       // another client destroyed its X window: it is made anew
    unsigned long standsFor = 0;  // the X window of its owner that it stands for (WM_TRANSIENT_FOR)
    bool whole = true;      // the whole window is to be sent (new, exposed, resized)
    std::vector<SDL_Rect> parts;  // parts of it to send
};

class DisplayLoop {
public:
    explicit DisplayLoop(DisplayState& d) : m_d(d) {}

    void Run() {
        while (!m_d.stop) {
            // What the program changed from here on wakes the next wait: the
            // wakes written so far are read, then the flag is cleared. (The
            // other order loses a wake: one that comes between the two finds
            // the flag set, writes nothing, and the display sleeps through
            // the change it announced.)
            std::uint64_t count = 0;
            if (::read(m_d.wakeFd, &count, sizeof count) < 0) count = 0;
            m_d.wakePending = false;
            // What was announced so far reaches the windows in this round.
            const std::uint64_t round = m_d.announced.load();
            HandleEvents();
            if (m_d.stop) break;
            if (m_d.desktop)
                SyncDesktop();
            else if (!SyncScreen())
                break;
            Present();
            m_d.sent = round;
            if (const DWORD waiter = m_d.sentWaiter.exchange(0)) PostThreadMessage(waiter, WM_NULL, 0, 0);
            ServeCapture();
            const UINT wanted = q5::GetStandardCursorId(GetCursor());
            m_cursors.Show(SystemCursor(wanted));
            m_d.cursor = wanted ? wanted : 32512;
            Wait();
        }
        m_d.shown = false;
        m_d.cursor = 0;
        m_cursors.Free();
        for (Shown& s : m_shown)
            x11::DestroyBounded(s.window, Sdl()->SDL_DestroyWindow, s.gone ? kGoneBoundMs : kMapBoundMs);
        m_shown.clear();
    }

    // The desktop's usable area of the first display: the screen of a
    // program on the desktop.
    static bool UsableArea(POINT& origin, SIZE& size) {
        SDL_Rect r{};
        if (Sdl()->SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
        origin = POINT{r.x, r.y};
        size = SIZE{r.w, r.h};
        return true;
    }

private:
    Shown* FindShown(Uint32 id) {
        for (Shown& s : m_shown)
            if (s.id == id) return &s;
        return nullptr;
    }
    Shown* FindShown(HWND h) {
        for (Shown& s : m_shown)
            if (s.hwnd == h) return &s;
        return nullptr;
    }

    POINT Origin() {
        std::lock_guard<std::mutex> g(m_d.lock);
        return m_d.origin;
    }

    // ---- events --------------------------------------------------------

    void HandleEvents() {
        SDL_Event e;
        while (Sdl()->SDL_PollEvent(&e)) {
            Q5_LSAN_ENABLE();  // what the input does is ours
            HandleEvent(e);
            Q5_LSAN_DISABLE();
        }
    }

    // The screen point of a point of a window of the desktop.
    POINT ScreenPoint(Uint32 windowId, int x, int y) {
        if (const Shown* s = FindShown(windowId)) return POINT{s->rect.left + x, s->rect.top + y};
        return POINT{x, y};
    }

    void HandleEvent(const SDL_Event& e) {
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT msg = 0;
            if (e.button.button == SDL_BUTTON_LEFT)
                msg = down ? (e.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            POINT p = ScreenPoint(e.button.windowID, e.button.x, e.button.y);
            // On the X server's desktop, where the X server saw it (below).
            if (m_buttonAt) p = *m_buttonAt;
            m_buttonAt.reset();
            if (down)
                if (const Shown* s = FindShown(e.button.windowID)) Pressed(*s);
            if (msg) InjectMouse(msg, p.x, p.y, MouseButtons(Sdl()->SDL_GetMouseState(nullptr, nullptr)));
            break;
        }
        case SDL_MOUSEMOTION: {
            // On the X server's desktop its own motion events serve (below).
            if (m_d.desktop && m_xConnection) break;
            const POINT p = ScreenPoint(e.motion.windowID, e.motion.x, e.motion.y);
            InjectMouse(WM_MOUSEMOVE, p.x, p.y, MouseButtons(e.motion.state));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            Sdl()->SDL_GetMouseState(&x, &y);
            const POINT p = ScreenPoint(e.wheel.windowID, x, y);
            InjectWheel(e.wheel.y * WHEEL_DELTA, p.x, p.y);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (UINT vk = VirtualKey(e.key.keysym.sym)) InjectKey(vk, e.type == SDL_KEYDOWN);
            // Keys that type no text still give their characters, as Windows does.
            if (e.type == SDL_KEYDOWN) {
                if (e.key.keysym.sym == SDLK_RETURN) InjectChars(u"\r");
                if (e.key.keysym.sym == SDLK_BACKSPACE) InjectChars(u"\b");
                if (e.key.keysym.sym == SDLK_ESCAPE) InjectChars(u"\x1b");
                // An input method may answer a key a little later.
                m_typed = true;
            }
            break;
        case SDL_TEXTINPUT: InjectChars(q5::FromUtf8(e.text.text)); break;
        case SDL_WINDOWEVENT: WindowEvent(e.window); break;
        case SDL_SYSWMEVENT: {
            int x = 0, y = 0;
            Uint32 buttons = 0;
            if (m_d.desktop && x11::Button(e, x, y)) {
                // SDL's own event for it follows.
                const POINT origin = Origin();
                m_buttonAt = POINT{x - origin.x, y - origin.y};
            } else if (x11::Motion(e, x, y, buttons)) {
                // Where the mouse is on the desktop, also while the window
                // under it moves with it.
                const POINT origin = Origin();
                InjectMouse(WM_MOUSEMOVE, x - origin.x, y - origin.y, MouseButtons(buttons));
            } else if (m_d.desktop && x11::IsWorkAreaChange(e)) {
                AreaMayHaveChanged();
            } else if (m_xConnection && x11::IsWindowManagerChange(e)) {
                // A window manager started, was replaced or went.
                m_windowManager = x11::WindowManagerThere(m_xConnection);
            } else if (const unsigned long destroyed = x11::DestroyedWindow(e)) {
                for (Shown& s : m_shown)
                    if (x11::WindowId(s.window) == destroyed) s.gone = true;
            }
            break;
        }
        case SDL_DISPLAYEVENT:
            if (m_d.desktop) AreaMayHaveChanged();
            break;
        case SDL_QUIT:
            // The instrument's screen closed: the program's own close where it
            // asked for one, as on an end signal. (On the desktop each window
            // closes alone.)
            if (m_d.desktop || q5::RequestClose()) break;
            if (HWND main = GetMainWindow()) PostMessage(main, WM_CLOSE, 0, 0);
            break;
        default: break;
        }
    }

    void WindowEvent(const SDL_WindowEvent& e) {
        Shown* s = FindShown(e.windowID);
        if (!s) return;
        switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED: s->whole = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            s->whole = true;
            if (m_d.desktop && s->hwnd) Resized(*s, e.data1, e.data2);
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (m_d.desktop && s->hwnd) Moved(*s, POINT{e.data1, e.data2});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            // The desktop minimised or restored the window (its task list,
            // the window manager's keys): the layer's window follows.
            const bool minimized = e.event == SDL_WINDOWEVENT_MINIMIZED;
            if (minimized == s->minimized) break;
            s->minimized = minimized;
            s->whole = true;
            if (!m_d.desktop || !s->hwnd || (!s->iconicAsked && s->layerIconic == minimized)) break;
            s->iconicAsked = true;
            const HWND h = s->hwnd;
            q5::PostWindowCall(h, [h, minimized] {
                if (bool(IsIconic(h)) != minimized) SendMessage(h, WM_SYSCOMMAND, minimized ? SC_MINIMIZE : SC_RESTORE, 0);
                Took(DisplayState::Taken{h, true, RECT{}, bool(IsIconic(h))});
            });
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (m_d.desktop && s->hwnd && !s->popup) Focused(*s);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (!m_d.desktop || !s->hwnd) break;
            // The desktop's close (its task list, a key of the window manager)
            // is the window's close box; a window under a modal dialog keeps
            // it for the dialog.
            if (IsWindowEnabled(s->hwnd)) PostMessage(s->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        default: break;
        }
    }

    // The desktop moved a window (its window manager placed it, or the
    // user moved it there): the layer's window follows. A move the display
    // asked for itself comes back too, later, and is not the desktop's.
    void Moved(Shown& s, POINT at) {
        if (at.x == s.at.x && at.y == s.at.y) return;
        for (const POINT& p : s.asked)
            if (p.x == at.x && p.y == at.y) return;
        s.at = at;
        const POINT origin = Origin();
        RECT r = s.rectAsked ? s.asking : s.rect;
        OffsetRect(&r, at.x - origin.x - r.left, at.y - origin.y - r.top);
        GiveLayer(s, r);
    }

    void Resized(Shown& s, int width, int height) {
        RECT r = s.rectAsked ? s.asking : s.rect;
        if (r.right - r.left == width && r.bottom - r.top == height) return;
        // Only a window with a sizing frame takes the desktop's size; the
        // display gives the others theirs again.
        if (!s.resizable) {
            Sdl()->SDL_SetWindowSize(s.window, int(s.rect.right - s.rect.left), int(s.rect.bottom - s.rect.top));
            return;
        }
        r.right = r.left + width;
        r.bottom = r.top + height;
        GiveLayer(s, r);
    }

    void GiveLayer(Shown& s, const RECT& r) {
        s.rectAsked = true;
        s.asking = r;
        const HWND h = s.hwnd;
        q5::PostWindowCall(h, [h, r] {
            SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
            RECT now{};
            GetWindowRect(h, &now);
            Took(DisplayState::Taken{h, false, now, false});
        });
    }

    // The user pressed a button on a window of the desktop: the layer brings
    // it to the front of its other windows (below the menus that stand above
    // everything), as the window manager brings the desktop's, so that where
    // they overlap each shows its own picture. (Focus changes of the window
    // manager alone move nothing: they also follow the program's own
    // closes and showings, later than the program made them.)
    void Pressed(const Shown& s) {
        if (!m_d.desktop || !s.hwnd || s.popup) return;
        // A window under a modal dialog brings the dialog to the front, also
        // where no window manager does so on the focus it gives.
        if (!IsWindowEnabled(s.hwnd)) {
            if (const Shown* dialog = ItsDialog(s)) {
                Sdl()->SDL_RaiseWindow(dialog->window);
                Pressed(*dialog);
            }
            return;
        }
        HWND after = HWND_TOP;
        for (const LayerTop& t : m_tops) {
            const Shown* shown = FindShown(t.hwnd);
            if (!shown || !shown->popup) {
                if (t.hwnd == s.hwnd) return;  // already in front
                break;
            }
            after = t.hwnd;
        }
        const HWND h = s.hwnd;
        q5::PostWindowCall(h, [h, after] {
            SetWindowPos(h, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SetActiveWindow(h);
        });
    }

    // The desktop gave a window the focus: the keys it gives go to that
    // window. A window under a modal dialog hands the focus to the dialog,
    // which comes to the front, as a click on it does on Windows.
    void Focused(const Shown& s) {
        if (IsWindowEnabled(s.hwnd)) {
            const HWND h = s.hwnd;
            q5::PostWindowCall(h, [h] {
                if (IsWindowEnabled(h)) SetActiveWindow(h);
            });
            return;
        }
        if (const Shown* dialog = ItsDialog(s)) Sdl()->SDL_RaiseWindow(dialog->window);
    }

    // The dialog that blocks a window: the frontmost window it owns, through
    // others, that takes input.
    Shown* ItsDialog(const Shown& s) {
        for (const LayerTop& t : m_tops) {
            HWND owner = t.owner;
            while (owner && owner != s.hwnd) owner = GetWindow(owner, GW_OWNER);
            Shown* dialog = owner ? FindShown(t.hwnd) : nullptr;
            if (dialog && !dialog->popup && IsWindowEnabled(t.hwnd)) return dialog;
        }
        return nullptr;
    }

    // The desktop's work area or the display's size may have changed: the
    // program hears of a screen of the new size.
    void AreaMayHaveChanged() {
        POINT origin;
        SIZE size;
        if (!UsableArea(origin, size)) return;
        {
            std::lock_guard<std::mutex> g(m_d.lock);
            if (origin.x == m_d.origin.x && origin.y == m_d.origin.y && size.cx == m_d.area.cx &&
                size.cy == m_d.area.cy)
                return;
            m_d.area = size;
        }
        const HWND main = GetMainWindow();
        const std::vector<HWND> tops = q5::GetWindows(true);
        const HWND to = main ? main : tops.empty() ? nullptr : tops.front();
        if (!to) return;
        q5::PostWindowCall(to, [origin, size] {
            {
                DisplayState& d = State();
                std::lock_guard<std::mutex> g(d.lock);
                d.origin = origin;
            }
            ScreenSizeChanged(size, true);
        });
    }

    // ---- windows -------------------------------------------------------

    std::string TitleOf(HWND h) {
        std::u16string title = h == GetMainWindow() || !h ? ProgramWindowTitle() : q5::GetWindowTitle(h);
        if (title.empty()) title = ProgramWindowTitle();
        std::string utf8 = q5::ToUtf8(title);
        return utf8.empty() ? "Zentor Q-5" : utf8;
    }

    static void SetTitle(SDL_Window* window, const std::string& title) {
        Sdl()->SDL_SetWindowTitle(window, title.c_str());
        x11::Name(window, title.c_str());
    }

    void NoteMainTitle(HWND h, const std::string& title) {
        if (h && h != GetMainWindow()) return;
        std::lock_guard<std::mutex> g(m_d.lock);
        if (m_d.title == title && !m_d.titles.empty()) return;
        m_d.title = title;
        m_d.titles.push_back(title);
    }

    bool Create(Shown& s, const LayerTop& t, const POINT& origin) {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (m_d.desktop) {
            // The program draws its windows' frames and captions itself.
            flags |= SDL_WINDOW_BORDERLESS;
            s.popup = IsPopup(t);
            s.resizable = !s.popup && (t.style & WS_THICKFRAME);
            if (s.popup)
                flags |= SDL_WINDOW_SKIP_TASKBAR |
                         (t.className == u"tooltips_class32" ? SDL_WINDOW_TOOLTIP : SDL_WINDOW_POPUP_MENU);
            if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
            Sdl()->SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE,
                               t.owner ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
        }
        s.hwnd = t.hwnd;
        s.rect = t.rect;
        s.at = POINT{origin.x + t.rect.left, origin.y + t.rect.top};
        s.title = TitleOf(t.hwnd);
        s.window = Sdl()->SDL_CreateWindow(s.title.c_str(), s.at.x, s.at.y, int(t.rect.right - t.rect.left),
                                           int(t.rect.bottom - t.rect.top), flags);
        if (!s.window) return false;
        x11::Name(s.window, s.title.c_str());
        s.id = Sdl()->SDL_GetWindowID(s.window);
        s.asked.push_back(s.at);
        if (m_d.desktop) x11::NoFrame(s.window);
        const Shown* owner = m_d.desktop && !s.popup && t.owner ? FindShown(t.owner) : nullptr;
        if (owner) {
            Sdl()->SDL_SetWindowModalFor(s.window, owner->window);
            s.standsFor = x11::WindowId(owner->window);
            // A dialog that disables its owner is modal: any window manager
            // keeps it above the window it blocks.
            if (!IsWindowEnabled(t.owner)) x11::MarkModal(s.window);
        } else {
            x11::StandAlone(s.window);
        }
        s.whole = true;
        NoteMainTitle(t.hwnd, s.title);
        s.mapUnsure = x11::ShowBounded(s.window, Sdl()->SDL_ShowWindow, kMapBoundMs);
        if (!m_xConnection) {
            m_xConnection = x11::Connection(s.window);
            if (m_xConnection) m_windowManager = x11::WindowManagerThere(m_xConnection);
            if (m_xConnection && m_d.desktop) {
                x11::WatchWorkArea(m_xConnection);
                x11::HearLostWindows(m_xConnection);
                Sdl()->SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
            }
        }
        // The window manager may have placed it elsewhere than asked.
        if (m_d.desktop) {
            int x = 0, y = 0;
            Sdl()->SDL_GetWindowPosition(s.window, &x, &y);
            Moved(s, POINT{x, y});
        }
        return true;
    }

    void Ask(Shown& s, POINT at) {
        s.at = at;
        s.asked.push_back(at);
        if (s.asked.size() > 32) s.asked.pop_front();
        Sdl()->SDL_SetWindowPosition(s.window, at.x, at.y);
    }

    // The part of the screen a window shows. Changed parts are sent as they
    // come, each cut to the part the window showed then: the program's
    // paint at a new place may come before the display sees the window
    // there, and its parts then went nowhere or to the wrong place. Each new
    // place is therefore sent whole.
    static void Shows(Shown& s, const RECT& r) {
        if (!SameRect(s.rect, r)) s.whole = true;
        s.rect = r;
    }

    void Follow(Shown& s, const LayerTop& t, const POINT& origin) {
        // Until the layer took the desktop's rectangle, the desktop's stays.
        if (s.rectAsked) return;
        const int width = int(t.rect.right - t.rect.left), height = int(t.rect.bottom - t.rect.top);
        if (width != s.rect.right - s.rect.left || height != s.rect.bottom - s.rect.top) {
            Sdl()->SDL_SetWindowSize(s.window, width, height);
            s.whole = true;
        }
        Shows(s, t.rect);
        const POINT at{origin.x + t.rect.left, origin.y + t.rect.top};
        if (at.x != s.at.x || at.y != s.at.y) {
            Ask(s, at);
            // The window manager may keep it elsewhere.
            int x = 0, y = 0;
            Sdl()->SDL_GetWindowPosition(s.window, &x, &y);
            Moved(s, POINT{x, y});
        }
    }

    void SyncDesktop() {
        bool shownNew = false;
        m_tops = LayerTops();
        const POINT origin = Origin();
        std::vector<DisplayState::Taken> taken;
        {
            std::lock_guard<std::mutex> g(m_d.lock);
            taken.swap(m_d.taken);
        }
        for (const DisplayState::Taken& k : taken)
            if (Shown* s = FindShown(k.hwnd)) {
                if (k.iconic) {
                    s->iconicAsked = false;
                    s->layerIconic = k.minimized;
                } else {
                    s->rectAsked = false;
                    Shows(*s, k.rect);
                }
            }
        bool focusGone = false;
        for (auto it = m_shown.begin(); it != m_shown.end();) {
            const bool kept = std::any_of(m_tops.begin(), m_tops.end(), [&](const LayerTop& t) { return t.hwnd == it->hwnd; });
            // A window whose X window another client destroyed is still the
            // program's: it is shown again in a new one below.
            if (kept && !it->gone) {
                ++it;
                continue;
            }
            focusGone |= x11::HoldsKeys(it->window);
            x11::DestroyBounded(it->window, Sdl()->SDL_DestroyWindow, it->gone ? kGoneBoundMs : kMapBoundMs);
            it = m_shown.erase(it);
        }
        // Back to front: an owner's window exists before those it owns, and
        // the front window is shown last.
        for (auto t = m_tops.rbegin(); t != m_tops.rend(); ++t) {
            Shown* s = FindShown(t->hwnd);
            if (!s) {
                Shown made;
                if (Create(made, *t, origin)) {
                    m_shown.push_back(std::move(made));
                    shownNew = true;
                }
                continue;
            }
            Follow(*s, *t, origin);
            // Its owner was shown again in a new window: it stands for that one.
            if (const Shown* owner = s->standsFor && t->owner ? FindShown(t->owner) : nullptr;
                owner && x11::WindowId(owner->window) != s->standsFor) {
                Sdl()->SDL_SetWindowModalFor(s->window, owner->window);
                s->standsFor = x11::WindowId(owner->window);
            }
            if (s->mapUnsure) s->mapUnsure = !s->minimized && !x11::MapAgain(s->window);
            const std::string title = TitleOf(t->hwnd);
            if (title != s->title) {
                s->title = title;
                SetTitle(s->window, title);
            }
            NoteMainTitle(t->hwnd, title);
            // The program minimised or restored the window (not while the
            // layer has yet to take the desktop's state).
            const bool iconic = IsIconic(t->hwnd);
            if (!s->iconicAsked && iconic != s->layerIconic) {
                s->layerIconic = iconic;
                if (iconic != s->minimized) {
                    s->minimized = iconic;
                    s->whole = true;
                    if (iconic)
                        Sdl()->SDL_MinimizeWindow(s->window);
                    else
                        s->mapUnsure = x11::ShowBounded(s->window, Sdl()->SDL_RestoreWindow, kMapBoundMs);
                }
            }
        }
        // The window the program brought to the front comes to the front of
        // the desktop.
        HWND front = nullptr;
        for (const LayerTop& t : m_tops)
            if (Shown* s = FindShown(t.hwnd); s && !s->popup) {
                front = s->minimized ? nullptr : t.hwnd;
                break;
            }
        if (front && front != m_front) Sdl()->SDL_RaiseWindow(FindShown(front)->window);
        // Without a window manager nobody else gives the keys a window: the
        // front one takes them, and back from a window just shown (SDL gives
        // them to each window it shows there; a menu or a list leaves them
        // where they were, as under one). When the window that had them
        // closed, the X server gives them to no window: the front one takes
        // them then also under a window manager (one that started after the
        // display leaves SDL giving the keys to the windows it shows, menus
        // too, which no window manager looks after).
        if (front && ((!m_windowManager && (front != m_front || shownNew)) || focusGone))
            x11::GiveKeys(FindShown(front)->window);
        m_front = front;
        m_d.shown = true;
    }

    // The instrument's screen: one window of the screen's size, made when the
    // program first shows a window, with the program's own title.
    bool SyncScreen() {
        const SIZE size = GetScreenSize();
        const RECT screen{0, 0, size.cx, size.cy};
        if (m_shown.empty()) {
            if (!AWindowIsShown()) return true;
            LayerTop t;
            t.rect = screen;
            Shown s;
            if (!Create(s, t, POINT{0, 0})) {
                std::lock_guard<std::mutex> g(m_d.lock);
                m_d.shown = false;
                m_d.captured = false;
                m_d.captureDone = true;
                m_d.changed.notify_all();
                return false;
            }
            m_shown.push_back(std::move(s));
            return true;
        }
        Shown& s = m_shown.front();
        // A turned screen (rotation) gets a window of its new size.
        if (!SameRect(s.rect, screen)) {
            s.rect = screen;
            s.whole = true;
            Sdl()->SDL_SetWindowSize(s.window, size.cx, size.cy);
        }
        // A program without a title for a moment keeps the one shown.
        const std::string title = q5::ToUtf8(ProgramWindowTitle());
        if (!title.empty() && title != s.title) {
            s.title = title;
            SetTitle(s.window, title);
            NoteMainTitle(nullptr, title);
        }
        return true;
    }

    // ---- pictures ------------------------------------------------------

    // Copies a part of the display's copy of the screen (screen coordinates)
    // into a window's surface.
    static void CopyPart(const Raster& front, const Shown& s, SDL_Surface* surface, const RECT& part) {
        const int x0 = int(part.left - s.rect.left), y0 = int(part.top - s.rect.top);
        const int width = int(part.right - part.left), height = int(part.bottom - part.top);
        auto* to = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y0) * std::size_t(surface->pitch) +
                   std::size_t(x0) * surface->format->BytesPerPixel;
        const std::uint32_t* from = front.Row(int(part.top)) + part.left;
        const Uint32 format = surface->format->format;
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            for (int y = 0; y < height; ++y)
                std::memcpy(to + std::size_t(y) * std::size_t(surface->pitch), from + std::size_t(y) * std::size_t(front.Width()),
                            std::size_t(width) * 4);
        } else {
            Sdl()->SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, from, front.Width() * 4, format, to,
                                     surface->pitch);
        }
    }

    void Present() {
        struct Work {
            Shown* s;
            SDL_Surface* surface;
        };
        std::vector<Work> work;
        for (Shown& s : m_shown)
            if (!s.minimized)
                if (SDL_Surface* surface = Sdl()->SDL_GetWindowSurface(s.window)) work.push_back(Work{&s, surface});
        {
            std::lock_guard<std::mutex> g(m_d.lock);
            Region damage;
            damage.rects.swap(m_d.damage.rects);
            const RECT screen{0, 0, m_d.front.Width(), m_d.front.Height()};
            for (Work& w : work) {
                Shown& s = *w.s;
                // What the window shows of the screen, within its surface.
                RECT view = s.rect;
                view.right = std::min(view.right, s.rect.left + w.surface->w);
                view.bottom = std::min(view.bottom, s.rect.top + w.surface->h);
                // Outside the screen the window shows its face colour.
                if (s.whole) FillOutside(w.surface, s, screen);
                const std::vector<RECT> parts = s.whole ? std::vector<RECT>{view} : damage.rects;
                for (const RECT& d : parts) {
                    RECT r{std::max(d.left, std::max(view.left, screen.left)), std::max(d.top, std::max(view.top, screen.top)),
                           std::min(d.right, std::min(view.right, screen.right)),
                           std::min(d.bottom, std::min(view.bottom, screen.bottom))};
                    if (r.right <= r.left || r.bottom <= r.top) continue;
                    CopyPart(m_d.front, s, w.surface, r);
                    if (!s.whole)
                        s.parts.push_back(SDL_Rect{int(r.left - s.rect.left), int(r.top - s.rect.top),
                                                   int(r.right - r.left), int(r.bottom - r.top)});
                }
            }
        }
        for (Work& w : work) {
            Shown& s = *w.s;
            std::uint64_t pixels = 0;
            if (s.whole) {
                Sdl()->SDL_UpdateWindowSurface(s.window);
                pixels = std::uint64_t(w.surface->w) * std::uint64_t(w.surface->h);
            } else if (!s.parts.empty()) {
                Sdl()->SDL_UpdateWindowSurfaceRects(s.window, s.parts.data(), int(s.parts.size()));
                for (const SDL_Rect& r : s.parts) pixels += std::uint64_t(r.w) * std::uint64_t(r.h);
            }
            m_d.pixelsSent += pixels;
            s.whole = false;
            s.parts.clear();
        }
    }

    static void FillOutside(SDL_Surface* surface, const Shown& s, const RECT& screen) {
        if (surface->format->BytesPerPixel != 4) return;
        if (s.rect.left >= screen.left && s.rect.top >= screen.top && s.rect.left + surface->w <= screen.right &&
            s.rect.top + surface->h <= screen.bottom)
            return;
        const std::uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                         std::size_t(y) * std::size_t(surface->pitch));
            const long sy = s.rect.top + y;
            for (int x = 0; x < surface->w; ++x) {
                const long sx = s.rect.left + x;
                if (sy < screen.top || sy >= screen.bottom || sx < screen.left || sx >= screen.right) row[x] = face;
            }
        }
    }

    // A capture: what the windows show, each at its place on the screen,
    // the back ones first.
    void ServeCapture() {
        {
            std::lock_guard<std::mutex> g(m_d.lock);
            if (!m_d.captureWanted) return;
        }
        std::vector<std::pair<const Shown*, SDL_Surface*>> order;
        if (m_d.desktop) {
            for (auto t = m_tops.rbegin(); t != m_tops.rend(); ++t)
                if (const Shown* s = FindShown(t->hwnd); s && !s->minimized)
                    order.emplace_back(s, Sdl()->SDL_GetWindowSurface(s->window));
        } else if (!m_shown.empty()) {
            order.emplace_back(&m_shown.front(), Sdl()->SDL_GetWindowSurface(m_shown.front().window));
        }
        const SIZE size = GetScreenSize();
        std::lock_guard<std::mutex> g(m_d.lock);
        m_d.captureWanted = false;
        m_d.captureDone = true;
        m_d.captured = !m_shown.empty();
        if (m_d.captured) {
            m_d.capture = Raster(size.cx, size.cy);
            for (const auto& [s, surface] : order) {
                if (!surface || surface->format->BytesPerPixel != 4) continue;
                for (int y = 0; y < surface->h; ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(
                        static_cast<const std::uint8_t*>(surface->pixels) + std::size_t(y) * std::size_t(surface->pitch));
                    for (int x = 0; x < surface->w; ++x)
                        m_d.capture.Set(int(s->rect.left) + x, int(s->rect.top) + y, row[x] & 0xFFFFFF);
                }
            }
        }
        m_d.changed.notify_all();
    }

    // ---- waiting -------------------------------------------------------

    // Sleeps until the program changes the screen or its windows, or the
    // window system has an event.
    void Wait() {
        Sdl()->SDL_PumpEvents();
        if (Sdl()->SDL_HasEvents(SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1)) return;
        if (m_xConnection && x11::EventsQueued(m_xConnection)) return;
        {
            std::lock_guard<std::mutex> g(m_d.lock);
            if (m_d.captureWanted || !m_d.damage.IsEmpty()) return;
        }
        pollfd fds[2] = {{m_d.wakeFd, POLLIN, 0}, {m_xConnection ? x11::ConnectionFd(m_xConnection) : -1, POLLIN, 0}};
        // Without the X connection's socket (before the first window, or
        // another window system) SDL is asked again now and then.
        int timeout = m_xConnection ? -1 : m_shown.empty() ? -1 : 50;
        if (m_typed) timeout = 100;
        m_typed = false;
        while (::poll(fds, m_xConnection ? 2 : 1, timeout) < 0 && errno == EINTR) {
        }
    }

    DisplayState& m_d;
    std::vector<Shown> m_shown;
    std::vector<LayerTop> m_tops;  // as last seen, front first
    HWND m_front = nullptr;
    Cursors m_cursors;
    void* m_xConnection = nullptr;
    std::optional<POINT> m_buttonAt;  // where the X server saw the press or release SDL tells next
    bool m_windowManager = true;  // one runs on the X server (or no X server)
    bool m_typed = false;
};

void Run(DisplayState& d) {
    t_displayThread = true;
    // A write to a closed X connection is an error the X library handles,
    // not a signal that ends the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // No screen-saver inhibition: that goes through the session bus, which
    // a display for one program does not need.
    Sdl()->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The end signals are the layer's (<platform/signals.h>), never SDL's.
    Sdl()->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The windows' pictures go to the X server as they are (shared memory),
    // never through an OpenGL renderer and its threads.
    Sdl()->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (d.desktop) {
        // Each window closes on its own; the program ends when it decides to.
        Sdl()->SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        Sdl()->SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    }
    // The video system keeps some allocations of the session bus and X
    // libraries for the life of the process; they are not ours to free, so
    // the display thread is left out of leak checking but for the input it
    // injects.
    Q5_LSAN_DISABLE();
    // The X errors are the display's before SDL opens its connection: SDL
    // puts back the handler it found there when it closes the connection,
    // and an error that the close brings (a request on a window another
    // client destroyed) would otherwise reach the X library's own handler,
    // which ends the program from this thread.
    x11::ReportErrors(d.program.c_str());
    bool ok = StartVideo();
    POINT origin{0, 0};
    SIZE area{0, 0};
    if (ok && d.desktop) ok = DisplayLoop::UsableArea(origin, area);
    if (ok && std::strcmp(Sdl()->SDL_GetCurrentVideoDriver(), "x11") == 0) {
        x11::OnConnectionLost(&IsDisplayThread, &ConnectionLost);
        x11::ReportErrors(d.program.c_str());
    }
    {
        std::lock_guard<std::mutex> g(d.lock);
        d.ok = ok;
        d.shown = ok;
        d.started = true;
        d.title.clear();
        d.titles.clear();
        d.origin = origin;
        d.area = area;
    }
    d.changed.notify_all();
    if (ok) {
        Sdl()->SDL_StartTextInput();
        DisplayLoop loop(d);
        loop.Run();
        Sdl()->SDL_Quit();
    }
    Q5_LSAN_ENABLE();
    {
        std::lock_guard<std::mutex> g(d.lock);
        d.finished = true;
        d.captured = false;
        d.captureDone = true;
    }
    d.changed.notify_all();
}

} // namespace

void WakeDisplay() {
    DisplayState& d = State();
    if (d.running.load()) d.Wake();
}

void ScreenPixelsChanged(const Region& area) { ScreenContextReleased(*ScreenRaster(), area); }

bool DisplayWasLost() { return State().lost; }

std::uint64_t DisplayChangesAnnounced() { return State().announced; }

bool DisplaySentChanges(std::uint64_t count, DWORD thread) {
    DisplayState& d = State();
    if (!d.running || d.lost || !d.shown || d.sent >= count) return true;
    d.sentWaiter = thread;
    // A round that ended meanwhile may have found no one to tell.
    return d.sent >= count;
}

bool StartDisplay(const char* backend, bool desktopWindows) {
    std::string which = backend ? backend : (std::getenv("Q5_DISPLAY") ? std::getenv("Q5_DISPLAY") : "headless");
    if (which != "sdl") return which == "headless";
    DisplayState& d = State();
    if (d.thread.joinable()) return d.ok;
    if (d.lost || !Sdl()) return false;
    if (d.wakeFd < 0) d.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d.wakeFd < 0) return false;
    d.stop = false;
    d.desktop = desktopWindows;
    if (d.program.empty()) d.program = program_invocation_short_name;
    {
        std::lock_guard<std::mutex> g(d.lock);
        d.started = false;
        d.finished = false;
        d.damage = Region{};
    }
    d.thread = std::thread([&d] { Run(d); });
    std::unique_lock<std::mutex> g(d.lock);
    d.changed.wait(g, [&] { return d.started; });
    const bool ok = d.ok;
    const SIZE area = d.area;
    g.unlock();
    if (!ok) {
        StopDisplay();
        return false;
    }
    // On the desktop the screen is the display's usable area.
    if (desktopWindows) SetScreenSize(area.cx, area.cy);
    {
        Guard lg(Lock());
        const auto screen = ScreenRaster();
        {
            std::lock_guard<std::mutex> dg(d.lock);
            d.front = *screen;
            d.damage.Set(RECT{0, 0, screen->Width(), screen->Height()});
        }
        d.running = true;
        q5::WatchRasterContexts(screen.get(), &ScreenContextReleased);
    }
    q5::SetTitleHook(&TitleChanged);
    d.Wake();
    return true;
}

void StopDisplay() {
    DisplayState& d = State();
    if (!d.thread.joinable()) return;
    d.stop = true;
    d.running = false;
    q5::WatchRasterContexts(nullptr, nullptr);
    d.wakePending = false;
    d.Wake();
    std::unique_lock<std::mutex> g(d.lock);
    d.changed.wait(g, [&] { return d.finished || d.lost; });
    g.unlock();
    // A thread that the lost connection parked stays where it is.
    if (d.lost)
        d.thread.detach();
    else
        d.thread.join();
}

void SetDisplayProgramName(const char* program) {
    if (program && *program) State().program = program;
}

bool DisplayIsShown() { return State().shown; }

std::uint64_t DisplayPixelsSent() { return State().pixelsSent; }

UINT DisplayCursor() { return State().cursor; }

std::string DisplayTitle() {
    DisplayState& d = State();
    if (!d.shown) return {};
    std::lock_guard<std::mutex> g(d.lock);
    return d.title;
}

bool CaptureDisplay(Raster& out) {
    DisplayState& d = State();
    if (!d.shown) return false;
    std::unique_lock<std::mutex> g(d.lock);
    d.captureDone = false;
    d.captureWanted = true;
    g.unlock();
    d.Wake();
    g.lock();
    if (!d.changed.wait_for(g, std::chrono::seconds(5), [&] { return d.captureDone; }) || !d.captured)
        return false;
    out = d.capture;
    return true;
}

std::vector<std::string> DisplayTitles() {
    DisplayState& d = State();
    std::lock_guard<std::mutex> g(d.lock);
    return d.titles;
}

} // namespace q5::ui

#undef Q5_LSAN_DISABLE
#undef Q5_LSAN_ENABLE
