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

namespace q5::ui::x11 {

namespace {

// clang-format off
#define Q5_X11_FUNCTIONS(X) \
    X(XConnectionNumber) X(XDefaultRootWindow) X(XDeleteProperty) X(XFree) X(XGetWindowAttributes) X(XGetWindowProperty) \
    X(XInternAtom) X(XPending) X(XFlush) X(XSelectInput) X(XSetErrorHandler) X(XSetIOErrorHandler) X(XSync)
// clang-format on
Q5_SYSTEM_FUNCTIONS(XlibFunctions, Xlib, "libX11.so.6", Q5_X11_FUNCTIONS)
#undef Q5_X11_FUNCTIONS

#define Q5_SDL_WM_FUNCTIONS(X) X(SDL_GetWindowWMInfo)
Q5_SYSTEM_FUNCTIONS(SdlWmFunctions, SdlWm, "libSDL2-2.0.so.0", Q5_SDL_WM_FUNCTIONS)
#undef Q5_SDL_WM_FUNCTIONS

std::atomic<Atom> s_workArea{0};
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

} // namespace

void* Connection(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (!window || !SdlWm() || !SdlWm()->SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !Xlib())
        return nullptr;
    return info.info.x11.display;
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
    Xlib()->XFlush(display);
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
