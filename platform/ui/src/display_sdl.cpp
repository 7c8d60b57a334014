// The SDL2 display: a thread that owns an SDL window, shows the screen
// raster in it about thirty times a second, and turns the window's mouse and
// keyboard events into injected input.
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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace q5::ui {

namespace {

// SDL2, with the X, Wayland and sound libraries it brings, is loaded when the
// display starts, not at every program's start.
// clang-format off
#define Q5_SDL_FUNCTIONS(X) \
    X(SDL_CreateRenderer) X(SDL_CreateSystemCursor) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_Delay) \
    X(SDL_DestroyRenderer) X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_FreeCursor) \
    X(SDL_GetCurrentVideoDriver) X(SDL_GetMouseState) X(SDL_Init) X(SDL_PollEvent) X(SDL_Quit) \
    X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_RenderReadPixels) X(SDL_SetCursor) \
    X(SDL_SetHint) X(SDL_SetWindowSize) X(SDL_SetWindowTitle) X(SDL_StartTextInput) X(SDL_UpdateTexture)
// clang-format on
// Sdl() is null when SDL2 cannot be loaded; the display then cannot start.
Q5_SYSTEM_FUNCTIONS(SdlFunctions, Sdl, "libSDL2-2.0.so.0", Q5_SDL_FUNCTIONS)
#undef Q5_SDL_FUNCTIONS

struct Display {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> shown{false};
    std::atomic<UINT> cursor{0};  // the standard cursor shown
    std::mutex lock;
    std::string title;  // the window's title (UTF-8), under the lock
    std::vector<std::string> titles;  // every title it carried, under the lock
    std::condition_variable changed;
    bool started = false;
    bool ok = false;
    // A capture request served by the display thread.
    bool captureWanted = false;
    bool captureDone = false;
    bool captured = false;
    Raster capture;
    // A program that ends without stopping the display: the thread ends
    // before the state it uses goes.
    ~Display() {
        if (thread.joinable()) {
            stop = true;
            thread.join();
        }
    }
};

Display& State() {
    static Display d;
    return d;
}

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
        if (msg)
            InjectMouse(msg, e.button.x, e.button.y,
                        MouseButtons(Sdl()->SDL_GetMouseState(nullptr, nullptr)));
        break;
    }
    case SDL_MOUSEMOTION:
        InjectMouse(WM_MOUSEMOVE, e.motion.x, e.motion.y, MouseButtons(e.motion.state));
        break;
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        Sdl()->SDL_GetMouseState(&x, &y);
        InjectWheel(e.wheel.y * WHEEL_DELTA, x, y);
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
        }
        break;
    case SDL_TEXTINPUT: InjectChars(q5::FromUtf8(e.text.text)); break;
    case SDL_QUIT:
        // The program's own close where it asked for one, as on an end signal.
        if (q5::RequestClose()) break;
        if (HWND main = GetMainWindow()) PostMessage(main, WM_CLOSE, 0, 0);
        break;
    default: break;
    }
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
    ~Cursors() {
        for (SDL_Cursor* c : made)
            if (c) Sdl()->SDL_FreeCursor(c);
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

void Run(Display& d, SIZE size) {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // No screen-saver inhibition: that goes through the session bus, which
    // a display for one program does not need.
    Sdl()->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The end signals are the layer's (<platform/signals.h>), never SDL's.
    Sdl()->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The video system keeps some allocations of the session bus and X
    // libraries for the life of the process; they are not ours to free, so
    // the display thread is left out of leak checking but for the input it
    // injects.
    Q5_LSAN_DISABLE();
    // The window is made when the program first shows a window, with the
    // program's own title and the screen's size: no empty window under
    // another name stands on the desktop while the program starts.
    const bool ok = StartVideo();
    // Shown as soon as the start is answered: a capture asked for right after
    // the start waits for the loop's next frame instead of failing at once.
    {
        std::lock_guard<std::mutex> g(d.lock);
        d.ok = ok;
        d.shown = ok;
        d.started = true;
        d.title.clear();
        d.titles.clear();
    }
    d.changed.notify_all();
    if (ok) Sdl()->SDL_StartTextInput();
    // Freed before SDL shuts down.
    auto cursors = std::make_unique<Cursors>();
    std::string title;
    while (ok && !d.stop) {
        if (!window && AWindowIsShown()) {
            title = q5::ToUtf8(ProgramWindowTitle());
            if (title.empty()) title = "Zentor Q-5";
            size = GetScreenSize();
            const bool made =
                (window = Sdl()->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                  size.cx, size.cy, SDL_WINDOW_SHOWN)) != nullptr &&
                (renderer = Sdl()->SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) != nullptr &&
                (texture = Sdl()->SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                    SDL_TEXTUREACCESS_STREAMING, size.cx, size.cy)) != nullptr;
            std::lock_guard<std::mutex> g(d.lock);
            if (!made) {
                d.shown = false;
                d.captured = false;
                d.captureDone = true;
                d.changed.notify_all();
                break;
            }
            d.title = title;
            d.titles.push_back(title);
        }
        if (window) {
            const std::string now = q5::ToUtf8(ProgramWindowTitle());
            if (!now.empty() && now != title) {
                title = now;
                Sdl()->SDL_SetWindowTitle(window, title.c_str());
                std::lock_guard<std::mutex> g(d.lock);
                d.title = title;
                d.titles.push_back(title);
            }
        }
        const UINT wanted = q5::GetStandardCursorId(GetCursor());
        cursors->Show(SystemCursor(wanted));
        d.cursor = wanted ? wanted : 32512;
        SDL_Event e;
        while (Sdl()->SDL_PollEvent(&e)) {
            Q5_LSAN_ENABLE();  // what the input does is ours
            HandleEvent(e);
            Q5_LSAN_DISABLE();
        }
        if (!window) {
            // Nothing shown yet: a capture finds no window.
            {
                std::lock_guard<std::mutex> g(d.lock);
                if (d.captureWanted) {
                    d.captureWanted = false;
                    d.captured = false;
                    d.captureDone = true;
                    d.changed.notify_all();
                }
            }
            Sdl()->SDL_Delay(33);
            continue;
        }
        {
            // A turned screen (rotation) gets a window and texture of its new size.
            const SIZE now = GetScreenSize();
            if (now.cx != size.cx || now.cy != size.cy) {
                if (SDL_Texture* t = Sdl()->SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                              SDL_TEXTUREACCESS_STREAMING, now.cx, now.cy)) {
                    Sdl()->SDL_DestroyTexture(texture);
                    texture = t;
                    size = now;
                    Sdl()->SDL_SetWindowSize(window, size.cx, size.cy);
                }
            }
            Guard g(Lock());
            const auto screen = ScreenRaster();
            if (screen->Width() == size.cx && screen->Height() == size.cy)
                Sdl()->SDL_UpdateTexture(texture, nullptr, screen->Data(), size.cx * 4);
        }
        Sdl()->SDL_RenderClear(renderer);
        Sdl()->SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> g(d.lock);
            if (d.captureWanted) {
                d.capture.Resize(size.cx, size.cy);
                Sdl()->SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, d.capture.Data(),
                                            size.cx * 4);
                for (int i = 0; i < size.cx * size.cy; ++i) d.capture.Data()[i] &= 0xFFFFFF;
                d.captured = true;
                d.captureWanted = false;
                d.captureDone = true;
                d.changed.notify_all();
            }
        }
        Sdl()->SDL_RenderPresent(renderer);
        Sdl()->SDL_Delay(33);
    }
    d.shown = false;
    d.cursor = 0;
    cursors.reset();
    if (texture) Sdl()->SDL_DestroyTexture(texture);
    if (renderer) Sdl()->SDL_DestroyRenderer(renderer);
    if (window) Sdl()->SDL_DestroyWindow(window);
    Sdl()->SDL_Quit();
    Q5_LSAN_ENABLE();
}

} // namespace

bool StartDisplay(const char* backend) {
    std::string which = backend ? backend : (std::getenv("Q5_DISPLAY") ? std::getenv("Q5_DISPLAY") : "headless");
    if (which != "sdl") return which == "headless";
    Display& d = State();
    if (d.thread.joinable()) return d.ok;
    if (!Sdl()) return false;
    d.stop = false;
    d.started = false;
    const SIZE size = GetScreenSize();
    d.thread = std::thread([&d, size] { Run(d, size); });
    std::unique_lock<std::mutex> g(d.lock);
    d.changed.wait(g, [&] { return d.started; });
    const bool ok = d.ok;
    g.unlock();
    if (!ok) StopDisplay();
    return ok;
}

void StopDisplay() {
    Display& d = State();
    if (!d.thread.joinable()) return;
    d.stop = true;
    d.thread.join();
}

bool DisplayIsShown() { return State().shown; }

UINT DisplayCursor() { return State().cursor; }

std::string DisplayTitle() {
    Display& d = State();
    if (!d.shown) return {};
    std::lock_guard<std::mutex> g(d.lock);
    return d.title;
}

bool CaptureDisplay(Raster& out) {
    Display& d = State();
    if (!d.shown) return false;
    std::unique_lock<std::mutex> g(d.lock);
    d.captureDone = false;
    d.captureWanted = true;
    if (!d.changed.wait_for(g, std::chrono::seconds(5), [&] { return d.captureDone; }) || !d.captured)
        return false;
    out = d.capture;
    return true;
}

std::vector<std::string> DisplayTitles() {
    Display& d = State();
    std::lock_guard<std::mutex> g(d.lock);
    return d.titles;
}

} // namespace q5::ui

#undef Q5_LSAN_DISABLE
#undef Q5_LSAN_ENABLE
