// The X11 calls of the SDL display. The X library is SDL's (already loaded
// when these run); its functions are looked up, never linked. This source is
// compiled alone (platform/ui/CMakeLists.txt): X11's header defines macros
// (None, Bool, Status ...) and names (Window, Display) that the layer's
// other sources use otherwise.
#include "display_x11.h"

#include <platform/system_library.h>

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace q5::ui::x11 {

namespace {

// clang-format off
#define Q5_X11_FUNCTIONS(X) \
    X(XChangeProperty) X(XConnectionNumber) X(XCreateWindow) X(XDefaultRootWindow) X(XDeleteProperty) \
    X(XDisplayString) X(XFree) X(XGetErrorText) X(XGetInputFocus) X(XGetWindowAttributes) X(XGetWindowProperty) \
    X(XInternAtom) X(XMapRaised) X(XOpenDisplay) X(XPending) X(XFlush) X(XSelectInput) X(XSendEvent) \
    X(XSetErrorHandler) X(XSetInputFocus) X(XSetIOErrorHandler) X(XSync)
// clang-format on
Q5_SYSTEM_FUNCTIONS(XlibFunctions, Xlib, "libX11.so.6", Q5_X11_FUNCTIONS)
#undef Q5_X11_FUNCTIONS

#define Q5_SDL_WM_FUNCTIONS(X) X(SDL_GetWindowWMInfo)
Q5_SYSTEM_FUNCTIONS(SdlWmFunctions, SdlWm, "libSDL2-2.0.so.0", Q5_SDL_WM_FUNCTIONS)
#undef Q5_SDL_WM_FUNCTIONS

std::atomic<Atom> s_workArea{0};
std::atomic<Atom> s_wmCheck{0};
std::atomic<bool (*)()> s_isDisplayThread{nullptr};
std::atomic<void (*)()> s_lost{nullptr};
std::atomic<XIOErrorHandler> s_previousHandler{nullptr};

int ConnectionBroken(::Display* display) {
    const auto isDisplay = s_isDisplayThread.load();
    const auto lost = s_lost.load();
    if (isDisplay && lost && isDisplay())
        lost();
    // Another thread's connection: the X library's own end.
    const XIOErrorHandler previous = s_previousHandler.load();
    return previous ? previous(display) : 0;
}

int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// The window a window's _NET_SUPPORTING_WM_CHECK names, or None.
::Window CheckWindow(::Display* display, ::Window of, Atom check) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (Xlib()->XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
            Success &&
        data && count == 1 && format == 32)
        named = *reinterpret_cast<::Window*>(data);
    if (data) Xlib()->XFree(data);
    return named;
}

// The X server's window behind an SDL window, and its connection.
bool Ids(SDL_Window* window, ::Display*& display, ::Window& id) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (!window || !SdlWm() || !SdlWm()->SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !Xlib())
        return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

// ---- X protocol errors -------------------------------------------------

struct ErrorsSaid {
    std::mutex lock;
    std::string program;
    std::vector<unsigned> kinds;  // error code << 8 | request code, said once each
};

ErrorsSaid& Said() {
    static auto* said = new ErrorsSaid;  // kept to the process's end: the handler may run at its exit
    return *said;
}

int ReportError(::Display* display, XErrorEvent* error) {
    ErrorsSaid& said = Said();
    const unsigned kind = unsigned(error->error_code) << 8 | error->request_code;
    std::string program;
    {
        std::lock_guard<std::mutex> g(said.lock);
        for (unsigned k : said.kinds)
            if (k == kind) return 0;
        if (said.kinds.size() < 256) said.kinds.push_back(kind);
        program = said.program;
    }
    char text[160] = "";
    Xlib()->XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr,
                 "%s: the X server refused a request (%s; request %d.%d, resource 0x%lx); the program goes on\n",
                 program.c_str(), text, int(error->request_code), int(error->minor_code),
                 static_cast<unsigned long>(error->resourceid));
    std::fflush(stderr);
    return 0;
}

// ---- a bounded wait for a window's map ---------------------------------

// A thread of its own sends the map event that ends SDL's wait once the
// bound has passed, over a connection of its own (the display's is busy in
// the wait). Made once, kept to the process's end.
struct MapWatch {
    std::mutex lock;
    std::condition_variable wake;
    bool started = false;
    std::string displayName;
    bool armed = false;
    bool fired = false;
    ::Window window = 0;
    int type = MapNotify;  // or UnmapNotify: the event SDL waits for
    ::Window witness = 0;  // an unmapped window of the display's connection that hears its own structure
    std::chrono::steady_clock::time_point deadline;
};

MapWatch& Watch() {
    static auto* watch = new MapWatch;
    return *watch;
}

void WatchMaps(MapWatch* w) {
    ::Display* own = nullptr;
    std::unique_lock<std::mutex> g(w->lock);
    for (;;) {
        w->wake.wait(g, [&] { return w->armed && !w->fired; });
        if (w->wake.wait_until(g, w->deadline, [&] { return !w->armed; })) continue;
        if (!own) own = Xlib()->XOpenDisplay(w->displayName.c_str());
        if (own) {
            // A window that another client destroyed gets no event: the
            // display's witness window takes it for the display's connection.
            XWindowAttributes attributes{};
            const ::Window to =
                w->witness && !Xlib()->XGetWindowAttributes(own, w->window, &attributes) ? w->witness : w->window;
            XEvent e{};
            if (w->type == UnmapNotify) {
                e.xunmap.type = UnmapNotify;
                e.xunmap.event = to;
                e.xunmap.window = w->window;
                e.xunmap.from_configure = False;
            } else {
                e.xmap.type = MapNotify;
                e.xmap.event = to;
                e.xmap.window = w->window;
                e.xmap.override_redirect = False;
            }
            Xlib()->XSendEvent(own, to, False, StructureNotifyMask, &e);
            Xlib()->XFlush(own);
        }
        w->fired = true;
    }
}

} // namespace

void* Connection(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (!window || !SdlWm() || !SdlWm()->SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !Xlib())
        return nullptr;
    return info.info.x11.display;
}

void ReportErrors(const char* program) {
    if (!Xlib()) return;
    {
        std::lock_guard<std::mutex> g(Said().lock);
        Said().program = program ? program : "";
    }
    Xlib()->XSetErrorHandler(&ReportError);
}

bool Viewable(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window id = 0;
    XWindowAttributes attributes{};
    return Ids(window, display, id) && Xlib()->XGetWindowAttributes(display, id, &attributes) &&
           attributes.map_state == IsViewable;
}

bool HoldsKeys(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window id = 0, focus = 0;
    int revert = 0;
    if (!Ids(window, display, id)) return false;
    Xlib()->XGetInputFocus(display, &focus, &revert);
    return focus == id;
}

void GiveKeys(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!Ids(window, display, id) || !Viewable(window)) return;
    // It may still go before the request arrives: the error is said, no more.
    Xlib()->XSetInputFocus(display, id, RevertToParent, CurrentTime);
    Xlib()->XSync(display, False);
}

void NoFrame(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!Ids(window, display, id)) return;
    // flags: the decorations are given; decorations: none.
    const long hints[5] = {2, 0, 0, 0, 0};
    const Atom motif = Xlib()->XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Xlib()->XChangeProperty(display, id, motif, motif, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(hints), 5);
}

namespace {

// The Latin-1 bytes of a UTF-8 text, when every character of it is one.
bool Latin1(const std::string& utf8, std::string& latin1) {
    latin1.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            latin1 += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            latin1 += char((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void Name(SDL_Window* window, const char* utf8) {
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!utf8 || !Ids(window, display, id)) return;
    const std::string title = utf8;
    std::string latin1;
    const bool plain = Latin1(title, latin1);
    const std::string& bytes = plain ? latin1 : title;
    const Atom type = plain ? XA_STRING : Xlib()->XInternAtom(display, "UTF8_STRING", False);
    Xlib()->XChangeProperty(display, id, XA_WM_NAME, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
}

void MarkModal(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!Ids(window, display, id)) return;
    const Atom modal = Xlib()->XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    Xlib()->XChangeProperty(display, id, Xlib()->XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                            PropModeAppend, reinterpret_cast<const unsigned char*>(&modal), 1);
}

namespace {

// Runs call(window) while the watch would end SDL's wait for the event of
// that type after the bound; true when it had to.
bool Bounded(SDL_Window* window, void (*call)(SDL_Window*), int boundMs, int type, ::Display*& display, ::Window& id) {
    if (!Ids(window, display, id)) {
        call(window);
        return false;
    }
    MapWatch& w = Watch();
    {
        std::lock_guard<std::mutex> g(w.lock);
        if (!w.started) {
            w.displayName = Xlib()->XDisplayString(display);
            std::thread(&WatchMaps, &w).detach();
            w.started = true;
        }
        w.window = id;
        w.type = type;
        w.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        w.fired = false;
        w.armed = true;
    }
    w.wake.notify_all();
    call(window);
    bool fired = false;
    {
        std::lock_guard<std::mutex> g(w.lock);
        w.armed = false;
        fired = w.fired;
        w.fired = false;
    }
    w.wake.notify_all();
    return fired;
}

} // namespace

bool ShowBounded(SDL_Window* window, void (*show)(SDL_Window*), int boundMs) {
    ::Display* display = nullptr;
    ::Window id = 0;
    const bool fired = Bounded(window, show, boundMs, MapNotify, display, id);
    // The map asked for went to a window manager that has gone or keeps it:
    // asked again, it reaches the one there now, or the X server itself.
    if (fired) {
        Xlib()->XMapRaised(display, id);
        Xlib()->XFlush(display);
    }
    return fired;
}

bool MapAgain(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window id = 0;
    XWindowAttributes attributes{};
    if (!Ids(window, display, id) || !Xlib()->XGetWindowAttributes(display, id, &attributes)) return true;
    // Mapped within a frame that is not (another workspace) is mapped.
    if (attributes.map_state != IsUnmapped) return true;
    Xlib()->XMapRaised(display, id);
    Xlib()->XFlush(display);
    return false;
}

bool IsWindowManagerChange(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == PropertyNotify && x.xproperty.atom == s_wmCheck.load() &&
           x.xproperty.window == Xlib()->XDefaultRootWindow(x.xproperty.display);
}

void DestroyBounded(SDL_Window* window, void (*destroy)(SDL_Window*), int boundMs) {
    ::Display* display = nullptr;
    ::Window id = 0;
    Bounded(window, destroy, boundMs, UnmapNotify, display, id);
}

unsigned long DestroyedWindow(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

unsigned long WindowId(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window id = 0;
    return Ids(window, display, id) ? id : 0;
}

int ConnectionFd(void* connection) { return Xlib()->XConnectionNumber(static_cast<::Display*>(connection)); }

bool EventsQueued(void* connection) { return Xlib()->XPending(static_cast<::Display*>(connection)) > 0; }

void WatchWorkArea(void* connection) {
    auto* display = static_cast<::Display*>(connection);
    const ::Window root = Xlib()->XDefaultRootWindow(display);
    XWindowAttributes attributes{};
    const long before = Xlib()->XGetWindowAttributes(display, root, &attributes) ? attributes.your_event_mask : 0;
    Xlib()->XSelectInput(display, root, before | PropertyChangeMask | StructureNotifyMask);
    s_workArea = Xlib()->XInternAtom(display, "_NET_WORKAREA", False);
    s_wmCheck = Xlib()->XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Xlib()->XFlush(display);
}

void HearLostWindows(void* connection) {
    auto* display = static_cast<::Display*>(connection);
    XSetWindowAttributes witness{};
    witness.event_mask = StructureNotifyMask;
    const ::Window made = Xlib()->XCreateWindow(display, Xlib()->XDefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                                InputOnly, nullptr, CWEventMask, &witness);
    Xlib()->XFlush(display);
    std::lock_guard<std::mutex> g(Watch().lock);
    Watch().witness = made;
}

bool WindowManagerThere(void* connection) {
    auto* display = static_cast<::Display*>(connection);
    const Atom check = Xlib()->XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // A window manager that has gone leaves its property naming a window
    // that is no more: the error that asking it brings is the answer.
    Xlib()->XSync(display, False);
    const auto previous = Xlib()->XSetErrorHandler(&IgnoreError);
    const ::Window named = CheckWindow(display, Xlib()->XDefaultRootWindow(display), check);
    const bool there = named && CheckWindow(display, named, check) == named;
    Xlib()->XSync(display, False);
    Xlib()->XSetErrorHandler(previous);
    return there;
}

void StandAlone(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (!window || !SdlWm() || !SdlWm()->SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !Xlib())
        return;
    Xlib()->XDeleteProperty(info.info.x11.display, info.info.x11.window, XA_WM_TRANSIENT_FOR);
}

bool Motion(const SDL_Event& event, int& x, int& y, Uint32& buttons) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& e = event.syswm.msg->msg.x11.event;
    if (e.type != MotionNotify) return false;
    x = e.xmotion.x_root;
    y = e.xmotion.y_root;
    buttons = ((e.xmotion.state & Button1Mask) ? SDL_BUTTON_LMASK : 0) |
              ((e.xmotion.state & Button3Mask) ? SDL_BUTTON_RMASK : 0);
    return true;
}

bool Button(const SDL_Event& event, int& x, int& y) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& e = event.syswm.msg->msg.x11.event;
    if ((e.type != ButtonPress && e.type != ButtonRelease) || e.xbutton.button < Button1 || e.xbutton.button > Button3)
        return false;
    x = e.xbutton.x_root;
    y = e.xbutton.y_root;
    return true;
}

bool IsWorkAreaChange(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == PropertyNotify)
        return x.xproperty.atom == s_workArea.load() &&
               x.xproperty.window == Xlib()->XDefaultRootWindow(x.xproperty.display);
    // The root window changed its size (the display's mode).
    return x.type == ConfigureNotify && x.xconfigure.window == Xlib()->XDefaultRootWindow(x.xconfigure.display);
}

void OnConnectionLost(bool (*isDisplayThread)(), void (*lost)()) {
    if (!Xlib())
        return;
    s_isDisplayThread = isDisplayThread;
    s_lost = lost;
    const XIOErrorHandler previous = Xlib()->XSetIOErrorHandler(&ConnectionBroken);
    if (previous != &ConnectionBroken)
        s_previousHandler = previous;
}

} // namespace q5::ui::x11
