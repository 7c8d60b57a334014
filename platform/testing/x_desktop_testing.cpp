// The X library's view of a test's desktop. Compiled alone (CMakeLists.txt):
// X11's header defines macros (None, Bool, Status ...) that must not meet
// the tests' other sources.
#include <platform/x_desktop_testing.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace q5::test {

namespace {

::Display* X(void* display) { return static_cast<::Display*>(display); }

// An X error (a window gone between two requests) is an answer, not the end
// of the test program.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// A property's items as 32-bit values (longs in the X library's format).
std::vector<unsigned long> Longs(::Display* d, ::Window w, const char* name) {
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 1024 items come back and a longer list is cut. A
    // missing property also returns Success, but with format 0, and so gives an empty list.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    // The library may hand out a buffer even for a property that was not used above, such as one
    // of another format.
    if (data) XFree(data);
    return values;
}

// Gives the bytes of an 8-bit property as they are, without a look at their encoding. Empty when
// the property is missing or the window gone; 4096 units of four bytes cut it at 16,384 bytes.
std::string Utf8Property(::Display* d, ::Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

bool HasProperty(::Display* d, ::Window w, const char* name) {
    // A name no client has interned yet is on no window (and asking for
    // atom 0 is an error).
    const Atom atom = XInternAtom(d, name, True);
    if (atom == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Success alone proves nothing, as a missing property reports it too; only a type other than 0
    // shows that it is there. One unit of data is enough to ask for.
    const bool has = XGetWindowProperty(d, w, atom, 0, 1, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     type != 0;
    if (data) XFree(data);
    return has;
}

// An empty _NET_WM_NAME counts as missing, so WM_NAME is asked in that case too.
std::string Title(::Display* d, ::Window w) {
    const std::string title = Utf8Property(d, w, "_NET_WM_NAME");
    return title.empty() ? Utf8Property(d, w, "WM_NAME") : title;
}

// The root window's children, back first, once the server has handled all
// that was sent.
std::vector<::Window> RootChildren(::Display* d) {
    // The handler is the process's: a program's display in this process may
    // have put back another meanwhile.
    XSetErrorHandler(&IgnoreXError);
    XSync(d, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<::Window> tops;
    // XQueryTree lists children from the bottom of the stack to the top, which gives the
    // back-first order the callers pass on. On failure the list stays empty.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) tops.assign(children, children + count);
    if (children) XFree(children);
    return tops;
}

// False only when the first request finds no window. One that goes away during the later requests
// still gives true, with the fields not yet read left at their defaults.
bool Describe(::Display* d, ::Window w, XWindowSeen& seen) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return false;
    ::Window child = 0;
    int x = 0, y = 0;
    // The attributes give a place relative to the parent, which may be a window manager's frame;
    // translating the window's own corner (0, 0) gives its place on the root.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    seen.id = w;
    seen.x = x;
    seen.y = y;
    seen.width = a.width;
    seen.height = a.height;
    seen.viewable = a.map_state == IsViewable;
    seen.overrideRedirect = a.override_redirect;
    const auto pid = Longs(d, w, "_NET_WM_PID");
    seen.pid = pid.empty() ? 0 : long(pid.front());
    seen.title = Title(d, w);
    const auto types = Longs(d, w, "_NET_WM_WINDOW_TYPE");
    if (!types.empty())
        if (char* name = XGetAtomName(d, Atom(types.front()))) {
            seen.type = name;
            XFree(name);
        }
    ::Window transient = 0;
    if (XGetTransientForHint(d, w, &transient)) seen.transientFor = transient;
    return true;
}

// A client window within a window manager's frame.
::Window ClientIn(::Display* d, ::Window frame, int depth) {
    // A window manager puts WM_STATE on the clients it manages, and programs put _NET_WM_PID on
    // their own windows, so either one marks a client rather than a frame.
    if (HasProperty(d, frame, "WM_STATE") || HasProperty(d, frame, "_NET_WM_PID")) return frame;
    // Each level costs requests to the server, so the search is bounded: a depth of 3 looks at the
    // frame and three levels below it.
    if (depth == 0) return 0;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(d, frame, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = ClientIn(d, children[i], depth - 1);
        if (children) XFree(children);
    }
    return found;
}

} // namespace

// Without a server m_display stays null. The methods that talk to the server do not check for
// that, so a caller asks Connected() first.
XDesktop::XDesktop() {
    m_display = XOpenDisplay(nullptr);
    if (m_display) XSetErrorHandler(&IgnoreXError);
}

XDesktop::~XDesktop() {
    if (m_display) XCloseDisplay(X(m_display));
}

// Both sizes come from what the library stored when it connected, without a request; a root window
// resized later still gives the old size.
int XDesktop::Width() { return DisplayWidth(X(m_display), DefaultScreen(X(m_display))); }
int XDesktop::Height() { return DisplayHeight(X(m_display), DefaultScreen(X(m_display))); }

std::vector<XWindowSeen> XDesktop::TopLevel() {
    std::vector<XWindowSeen> windows;
    ::Display* d = X(m_display);
    for (const ::Window top : RootChildren(d)) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, top, &a)) continue;
        // A window with override-redirect, such as a menu, bypasses the window manager and so has
        // no frame: it is its own client. Other children of the root in which no client is found
        // are left out.
        const ::Window client = a.override_redirect ? top : ClientIn(d, top, 3);
        XWindowSeen seen;
        if (client && Describe(d, client, seen)) {
            // A frame's client is shown when its frame is.
            seen.viewable = seen.viewable && a.map_state == IsViewable;
            windows.push_back(seen);
        }
    }
    return windows;
}

// A window without _NET_WM_PID has pid 0 and so matches no real process.
std::vector<XWindowSeen> XDesktop::Of(pid_t pid) {
    std::vector<XWindowSeen> mine;
    for (const XWindowSeen& w : TopLevel())
        if (w.pid == pid && w.viewable) mine.push_back(w);
    return mine;
}

std::vector<XWindowSeen> XDesktop::Viewable() {
    std::vector<XWindowSeen> windows;
    ::Display* d = X(m_display);
    // Built anew in each pass and swapped in at the end: only windows met as viewable this time
    // are carried over, so the cache drops those that closed or were hidden, and a hidden window
    // is asked in full when it shows again.
    std::map<unsigned long, Known> known;
    for (const ::Window top : RootChildren(d)) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, top, &a) || a.map_state != IsViewable) continue;
        XWindowSeen seen;
        const auto was = m_known.find(top);
        if (was != m_known.end()) {
            // The client's place, size and state and the title may change.
            XWindowAttributes c{};
            // The client went although its frame is still there. It is not carried over, so the
            // next pass searches the frame afresh.
            if (!XGetWindowAttributes(d, was->second.client, &c)) continue;
            // Starts from the kept description; the lines below overwrite the parts that can
            // change.
            seen = was->second.fixed;
            ::Window child = 0;
            XTranslateCoordinates(d, was->second.client, DefaultRootWindow(d), 0, 0, &seen.x, &seen.y, &child);
            seen.width = c.width;
            seen.height = c.height;
            seen.viewable = c.map_state == IsViewable;
            seen.title = Title(d, was->second.client);
            known.emplace(top, was->second);
        } else {
            const ::Window client = a.override_redirect ? top : ClientIn(d, top, 3);
            if (!client || !Describe(d, client, seen)) continue;
            // A window whose process is not yet set may still be changing.
            if (seen.pid) known.emplace(top, Known{client, seen});
        }
        if (seen.viewable) windows.push_back(seen);
    }
    m_known.swap(known);
    return windows;
}

std::vector<std::uint32_t> XDesktop::Rows(unsigned long id, int width, const std::vector<int>& ys) {
    ::Display* d = X(m_display);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(width) * ys.size());
    for (const int y : ys) {
        // Each row is a request of its own, so only the wanted pixels travel: three rows of an 800
        // pixel window are 2,400 pixels, whatever its height. A negative row gives an empty result
        // without a request.
        XImage* image = y >= 0 ? XGetImage(d, id, 0, y, unsigned(width), 1, AllPlanes, ZPixmap) : nullptr;
        if (!image) return {};  // gone, or no longer that wide or high (the X server refused)
        // The mask clears the top byte, which a window of depth 32 uses for alpha, so that colours
        // compare as 0x00RRGGBB.
        for (int x = 0; x < width; ++x) pixels.push_back(std::uint32_t(XGetPixel(image, x, 0)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    return pixels;
}

std::vector<std::uint32_t> XDesktop::Pixels(unsigned long id, int& width, int& height) {
    ::Display* d = X(m_display);
    // Zeroed first, so that each early return leaves a size that agrees with the empty result.
    width = height = 0;
    XWindowAttributes a{};
    // The server refuses to read the image of a window that is not viewable, so a hidden window
    // gives an empty result as well.
    if (!XGetWindowAttributes(d, id, &a) || a.map_state != IsViewable) return {};
    XImage* image = XGetImage(d, id, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    // The window may have gone or shrunk since its attributes were read.
    if (!image) return {};
    width = a.width;
    height = a.height;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
}

void XDesktop::SetWorkArea(int x, int y, int width, int height) {
    ::Display* d = X(m_display);
    // The X library takes items of format 32 as an array of long, even where a long has 64 bits;
    // an array of int would be misread there.
    const long area[4] = {x, y, width, height};
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(d, False);
}

bool XDesktop::WindowManagerRuns() {
    // Takes the root's property at its word, even one left by a window manager that has ended;
    // WindowManagerCheck() also asks the window it names.
    const auto check = Longs(X(m_display), DefaultRootWindow(X(m_display)), "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check.front() != 0;
}

unsigned long XDesktop::WindowManagerCheck() {
    ::Display* d = X(m_display);
    const auto check = Longs(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty() || check.front() == 0) return 0;
    // A window manager that has gone leaves the property naming a window that is no more.
    XSetErrorHandler(&IgnoreXError);
    // The named window must carry the same property with its own id. That also rules out an
    // unrelated window that has since been given the old id.
    const auto named = Longs(d, ::Window(check.front()), "_NET_SUPPORTING_WM_CHECK");
    return !named.empty() && named.front() == check.front() ? check.front() : 0;
}

std::string XDesktop::WmName(unsigned long id) {
    ::Display* d = X(m_display);
    XSetErrorHandler(&IgnoreXError);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // A missing property or a window that is gone fails this test and leaves the name empty.
    if (XGetWindowProperty(d, id, XA_WM_NAME, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
        if (type == XA_STRING) {
            for (unsigned long i = 0; i < count; ++i) {
                const unsigned c = data[i];
                if (c < 0x80) {
                    name += char(c);
                } else {
                    // Latin-1 from 0x80 to 0xFF takes two bytes in UTF-8: 0xE9 gives 0xC0 | 3 =
                    // 0xC3, then 0x80 | 0x29 = 0xA9.
                    name += char(0xC0 | c >> 6);
                    name += char(0x80 | (c & 0x3F));
                }
            }
        } else if (type == XInternAtom(d, "UTF8_STRING", False)) {
            name.assign(reinterpret_cast<const char*>(data), count);
        } else if (char* typeName = XGetAtomName(d, type)) {
            name = std::string("[") + typeName + "]";
            XFree(typeName);
        }
    }
    if (data) XFree(data);
    return name;
}

unsigned long XDesktop::Frame(unsigned long id, int& x, int& y, int& width, int& height) {
    ::Display* d = X(m_display);
    XSetErrorHandler(&IgnoreXError);
    ::Window at = id;
    // Climbs from parent to parent until the next one up is the root. Without a frame it stops in
    // the first round, at the window itself. When the window is gone, 0 is returned and the four
    // output values stay untouched.
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, at, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        at = parent;
    }
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, at, &a)) return 0;
    x = a.x;
    y = a.y;
    // X counts a window's size without its border, which lies on both sides: 800 wide with a
    // border of 1 is 802 outside.
    width = a.width + 2 * a.border_width;
    height = a.height + 2 * a.border_width;
    return at;
}

std::vector<long> XDesktop::FrameExtents(unsigned long id) {
    XSetErrorHandler(&IgnoreXError);
    std::vector<long> extents;
    for (const unsigned long e : Longs(X(m_display), id, "_NET_FRAME_EXTENTS"))
        extents.push_back(long(e));
    return extents;
}

bool XDesktop::LibraryHandlesXErrors() {
    // Read by setting: the library's own comes back from the second call.
    const XErrorHandler inForce = XSetErrorHandler(nullptr);
    // This second call also puts the handler found back in force, so that asking changes nothing.
    const XErrorHandler library = XSetErrorHandler(inForce);
    return inForce == library;
}

// Null stands for the library's default handler. Many methods here, such as States() and
// Destroy(), set IgnoreXError again, so this call must come after them and right before the error
// that is to be seen.
void XDesktop::GiveXErrorsToTheLibrary() {
    XSetErrorHandler(nullptr);
}

std::vector<std::string> XDesktop::States(unsigned long id) {
    ::Display* d = X(m_display);
    XSetErrorHandler(&IgnoreXError);
    std::vector<std::string> names;
    for (const unsigned long atom : Longs(d, id, "_NET_WM_STATE"))
        if (char* name = XGetAtomName(d, Atom(atom))) {
            names.push_back(name);
            XFree(name);
        }
    return names;
}

std::vector<unsigned long> XDesktop::Stacking() {
    ::Display* d = X(m_display);
    // Ensures that the server has what this connection sent, not that the window manager has acted
    // on it; WindowManagerCaughtUp() waits for that.
    XSync(d, False);
    return Longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING");
}

void XDesktop::Destroy(unsigned long id) {
    XSetErrorHandler(&IgnoreXError);
    XDestroyWindow(X(m_display), id);
    // The round trip makes the window gone on return, and lets an error for a window already gone
    // arrive while IgnoreXError is in force.
    XSync(X(m_display), False);
}

void XDesktop::Place(unsigned long id, int x, int y) {
    XSetErrorHandler(&IgnoreXError);
    // For a framed client the server passes the move to the window manager as a request, so the
    // window may move after this returns, or to another place.
    XMoveWindow(X(m_display), id, x, y);
    XSync(X(m_display), False);
}

void XDesktop::GiveFocus(unsigned long id) {
    XSetErrorHandler(&IgnoreXError);
    // The server refuses the focus to a window that is not viewable; that error is ignored and the
    // focus stays where it was.
    XSetInputFocus(X(m_display), id, RevertToParent, CurrentTime);
    XSync(X(m_display), False);
}

namespace {
// An X error handler receives no data of its caller's, so the answer has to go through a static.
bool s_redirectRefused = false;
int NoteRefusal(::Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) s_redirectRefused = true;
    return 0;
}
} // namespace

bool XDesktop::HoldMaps() {
    ::Display* d = X(m_display);
    // Lets errors of earlier requests arrive before the flag is cleared, so that none of them is
    // taken for a refusal.
    XSync(d, False);
    s_redirectRefused = false;
    XSetErrorHandler(&NoteRefusal);
    // The server grants this mask on a window to one client at a time, and a window manager holds
    // it on the root. A second client gets BadAccess, which NoteRefusal records.
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    // Errors arrive asynchronously: without this round trip the refusal could come after the flag
    // was read and the handler changed back.
    XSync(d, False);
    XSetErrorHandler(&IgnoreXError);
    return !s_redirectRefused;
}

bool XDesktop::MapWasRequested() {
    ::Display* d = X(m_display);
    XEvent e{};
    // Takes the event out of the queue, so each request is reported once. It does not wait: false
    // means that none has arrived so far.
    return XCheckTypedEvent(d, MapRequest, &e);
}

void XDesktop::ReleaseMaps() {
    ::Display* d = X(m_display);
    // Gives up the redirect, so later requests to map a window take effect at once. The ones
    // diverted before are not carried out here.
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    XSync(d, False);
}

unsigned long XDesktop::Focus() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(X(m_display), &focus, &revert);
    // PointerRoot is a special value, not a window: the focus then follows the pointer.
    return focus == PointerRoot || focus == DefaultRootWindow(X(m_display)) ? 0 : focus;
}

std::string XDesktop::Pointer() {
    ::Display* d = X(m_display);
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The child reported is the root's own child, so under a window manager it is the frame and
    // not the client. The button bits start at bit 8 of the mask, so after the shift button 1
    // reads as 1, button 2 as 2 and button 3 as 4.
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    // Whether another client holds the pointer: a grab of our own is refused then.
    const int grab = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                  None, CurrentTime);
    // Released at once, as a grab kept here would take the clicks away from the program under
    // test.
    if (grab == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return "pointer at +" + std::to_string(rx) + "+" + std::to_string(ry) + " over window " + std::to_string(child) +
           ", buttons " + std::to_string(mask >> 8) + (grab == AlreadyGrabbed ? ", grabbed by a client" : "") +
           (grab == GrabFrozen ? ", frozen" : "");
}

void XDesktop::Close(unsigned long id) {
    ::Display* d = X(m_display);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. It is only a request: the program may ask its user first or stay open, unlike with
    // Destroy().
    XSendEvent(d, id, False, NoEventMask, &e);
    XSync(d, False);
}

void XDesktop::Iconify(unsigned long id) {
    ::Display* d = X(m_display);
    // Sends the request to the root window for the window manager to act on, so without one
    // nothing happens.
    XIconifyWindow(d, id, DefaultScreen(d));
    XSync(d, False);
}

void XDesktop::MoveTo(int x, int y) {
    // A screen of -1 means the one the pointer is on. The flush sends the event without waiting
    // for the server to handle it; Sync() does the waiting.
    XTestFakeMotionEvent(X(m_display), -1, x, y, CurrentTime);
    XFlush(X(m_display));
}

void XDesktop::Button(int button, bool down) {
    XTestFakeButtonEvent(X(m_display), unsigned(button), down, CurrentTime);
    XFlush(X(m_display));
}

void XDesktop::Click(int x, int y) {
    // All three events go over one connection, and the server handles them in order, so the press
    // lands at the new place.
    MoveTo(x, y);
    Button(1, true);
    Button(1, false);
}

void XDesktop::Key(const char* name, bool down) {
    ::Display* d = X(m_display);
    // The code names a key, not a character: where "A" and "a" share a key, both give the same
    // press, without Shift. A symbol on no key gives 0, and nothing is sent.
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
    if (code) XTestFakeKeyEvent(d, code, down, CurrentTime);
    XFlush(d);
}

void XDesktop::Tap(const char* name) {
    Key(name, true);
    Key(name, false);
}

// Waits for the server only; programs may still have the resulting events ahead of them.
void XDesktop::Sync() { XSync(X(m_display), False); }

bool XDesktop::WindowManagerCaughtUp() {
    ::Display* d = X(m_display);
    const ::Window root = DefaultRootWindow(d);
    // A window of our own, never shown, whose frame the window manager is
    // asked to tell (_NET_REQUEST_FRAME_EXTENTS): it answers in its order.
    XSetWindowAttributes attributes{};
    const ::Window asking = XCreateWindow(d, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, 0,
                                          &attributes);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = asking;
    e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    // Requests to a window manager go to the root with these two masks, which it has selected
    // there. It takes its events in order, so the answer comes after it has handled the earlier
    // ones.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool answered = false;
    // The answer is a property set on the asking window, looked for every 5 ms. With no window
    // manager to answer, the call takes the whole 60 seconds before it returns false.
    while (!answered && std::chrono::steady_clock::now() < end) {
        answered = !Longs(d, asking, "_NET_FRAME_EXTENTS").empty();
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XDestroyWindow(d, asking);
    XSync(d, False);
    return answered;
}

TestWindowManager::TestWindowManager() : TestWindowManager({"openbox", "--sm-disable"}) {}

TestWindowManager::TestWindowManager(const std::vector<std::string>& command) {
    XDesktop desktop;
    // Noted before the new one starts. With "--replace" the old window manager still announces
    // itself at first, and only a check window that differs from this one counts as the new start.
    const unsigned long before = desktop.Connected() ? desktop.WindowManagerCheck() : 0;
    std::vector<char*> argv;
    // The pointers lead into the strings of command, which outlive the fork; execvp does not write
    // to them.
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // The child and the parent both call setpgid, as either may run first and the group must exist
    // before the parent signals it. A failed exec leaves through _exit, which skips the exit
    // functions copied from the test program.
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        m_error = "fork failed";
        return;
    }
    ::setpgid(pid, pid);
    m_pid = pid;
    // Running once it announces itself anew on the root window (a generous
    // bound: a loaded machine starts it slowly).
    const auto running = [&] {
        const unsigned long now = desktop.WindowManagerCheck();
        return now != 0 && now != before;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (desktop.Connected() && !running()) {
        int status = 0;
        // Notices a command that ends early, a failed exec included, without waiting out the 60
        // seconds. The process is reaped here, so m_pid becomes -1 and the destructor signals no
        // process that was given the same number later.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = command.front() + " ended at its start (is it installed? scripts/setup.sh installs it)";
            return;
        }
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked once more after the loop, so that a start in the last moment still counts. Without a
    // server the loop is skipped, and the process started above is ended here.
    if (!desktop.Connected() || !running()) {
        m_error = desktop.Connected() ? command.front() + " did not start within 60 s" : "no X server (DISPLAY)";
        ::kill(-m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

TestWindowManager::~TestWindowManager() {
    // Nothing to end after a failed start. The check also matters because a kill with -1 would
    // signal every process the user may signal.
    if (m_pid <= 0) return;
    ::kill(-m_pid, SIGTERM);
    // Waits until the window manager has ended, so that it leaves no zombie; a wait interrupted by
    // a signal is taken up again.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace q5::test
