// Window classes, creation, geometry, styles, z-order and visibility.
#include "wm.h"

#include <platform/caption_buttons.h>
#include <platform/controls.h>
#include <platform/menu.h>

#include <algorithm>

namespace q5::ui {

namespace {

// Allocated once and not freed, so the table outlives static destructors and windows can still be
// looked up while the program exits. The unique_ptr keeps a Window at one address while others
// come and go.
std::map<HWND, std::unique_ptr<Window>>& Windows() {
    static auto* w = new std::map<HWND, std::unique_ptr<Window>>;
    return *w;
}

// Keyed by the upper-case name, which makes class names match whatever their case; the entry's
// name field keeps the spelling given at registration.
std::map<std::u16string, WindowClass>& Classes() {
    static auto* c = new std::map<std::u16string, WindowClass>;
    return *c;
}

std::u16string Upper(const std::u16string& s) {
    CString c(s.c_str());
    c.MakeUpper();
    return std::u16string(c.GetString());
}

// Frame width on one side, in pixels. The three plain border styles share one pixel and the
// extended edges add theirs: WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2 = 3.
int Border(const Window& w) {
    int b = 0;
    if (w.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) b += 1;
    if (w.exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (w.exStyle & WS_EX_STATICEDGE) b += 1;
    if (w.exStyle & WS_EX_DLGMODALFRAME) b += 1;
    return b;
}

// Right and bottom edges are exclusive, so rectangles that just touch, such as 0..10 and 10..20,
// do not intersect.
bool Intersects(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// For rectangles that do not overlap the result is empty or inverted; InvalidateTree tests for
// that before it uses the result.
RECT Meet(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

} // namespace

// Guards the window and class tables, the z-order lists and the Window fields. It is recursive
// because functions that hold it call others that take it, as ChildWindowFromPoint does with
// ClientToScreen. Messages in this file are sent outside the guarded blocks.
std::recursive_mutex& Lock() {
    static std::recursive_mutex m;
    return m;
}

// The pointer is good until Forget erases the window, so use it under Lock() and look the window
// up again after sending a message.
Window* Find(HWND hwnd) {
    auto it = Windows().find(hwnd);
    return it == Windows().end() ? nullptr : it->second.get();
}

// The z-order, with the topmost window at the front. A window's children list runs the same way;
// clipping, hit tests and GetWindow rely on it.
std::vector<HWND>& TopLevel() {
    static auto* t = new std::vector<HWND>;
    return *t;
}

const WindowClass* FindClass(const std::u16string& name) {
    auto it = Classes().find(Upper(name));
    return it == Classes().end() ? nullptr : &it->second;
}

// A window's rect is relative to its parent's client area, so this and ClientRectScreen call each
// other up the chain of parents. For a child at 5,5 in a top-level window at 10,20 with a
// one-pixel border and a caption, the client area starts at 11,41 and the child at 16,46.
RECT ScreenRect(const Window& w) {
    RECT r = w.rect;
    if (w.parent) {
        if (const Window* p = Find(w.parent)) {
            const RECT pc = ClientRectScreen(*p);
            r.left += pc.left;
            r.right += pc.left;
            r.top += pc.top;
            r.bottom += pc.top;
        }
    }
    return r;
}

RECT ClientRectScreen(const Window& w) {
    RECT r = ScreenRect(w);
    const int b = Border(w);
    r.left += b;
    r.top += b;
    r.right -= b;
    r.bottom -= b;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; a
    // border alone is no caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
    if (w.menu && !(w.style & WS_CHILD)) r.top += GetSystemMetrics(SM_CYMENU);
    if (w.style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w.style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // The frame can be larger than a small window: ten pixels high at y = 0 with border and
    // caption gives top 21 and bottom 9. Raising bottom to 21 makes the client area empty instead
    // of negative.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

RECT ClientRect(const Window& w) {
    const RECT s = ClientRectScreen(w);
    return RECT{0, 0, s.right - s.left, s.bottom - s.top};
}

bool Visible(const Window& w) {
    // A window shows when it and all its parents carry WS_VISIBLE; hiding a parent leaves the
    // children's own bits alone.
    for (const Window* p = &w; p; p = p->parent ? Find(p->parent) : nullptr)
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

Region VisibleRegion(const Window& w, bool client) {
    // Starts from the full rectangle in screen coordinates and takes away, level by level up to
    // the top, whatever hides it. A hidden window gives an empty region.
    Region r;
    if (!Visible(w)) return r;
    r.Set(client ? ClientRectScreen(w) : ScreenRect(w));
    // Clipped by every parent's client area and by what lies above each level.
    const Window* level = &w;
    while (level) {
        const Window* parent = level->parent ? Find(level->parent) : nullptr;
        const std::vector<HWND>& siblings = parent ? parent->children : TopLevel();
        // Top-level windows are cut by those above them in any case. A child is cut by its
        // siblings when it has WS_CLIPSIBLINGS; without it, it may draw over them.
        if (!parent || (level->style & WS_CLIPSIBLINGS)) {
            for (HWND s : siblings) {
                if (s == level->hwnd) break;  // the rest lie below
                const Window* sw = Find(s);
                if (sw && (sw->style & WS_VISIBLE)) r.Subtract(ScreenRect(*sw));
            }
        }
        if (parent) r.Intersect(ClientRectScreen(*parent));
        level = parent;
    }
    // Without this style the parent's own painting also covers the area of its children.
    if (client && (w.style & WS_CLIPCHILDREN))
        for (HWND c : w.children)
            if (const Window* cw = Find(c); cw && (cw->style & WS_VISIBLE)) r.Subtract(ScreenRect(*cw));
    // Nothing outside the screen.
    const auto screen = ScreenRaster();
    r.Intersect(RECT{0, 0, screen->Width(), screen->Height()});
    return r;
}

std::shared_ptr<Raster> ScreenRaster() {
    // One raster is shared by all callers and resized in place when the screen size changes, so
    // code that holds the pointer sees the new size too.
    static std::shared_ptr<Raster> screen;
    const SIZE size = GetScreenSize();
    if (!screen) screen = std::make_shared<Raster>(size.cx, size.cy, PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
    if (screen->Width() != size.cx || screen->Height() != size.cy)
        screen->Resize(size.cx, size.cy, PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
    return screen;
}

namespace {
// Marks the window and the children the rectangle touches, without painting: the areas gather in
// update until the window paints. A hidden window ends the descent, as its children cannot show
// either.
void InvalidateTree(Window& w, const RECT& screenRect) {
    if (!(w.style & WS_VISIBLE)) return;
    const RECT wr = ScreenRect(w);
    if (!Intersects(wr, screenRect)) return;
    const RECT cs = ClientRectScreen(w);
    RECT part = Meet(cs, screenRect);
    if (part.right > part.left && part.bottom > part.top) {
        // The update region is in client coordinates, hence the shift: screen x 50..80 with the
        // client area starting at 40 becomes 10..40.
        w.update.Union(RECT{part.left - cs.left, part.top - cs.top, part.right - cs.left, part.bottom - cs.top});
        w.erase = true;
    } else {
        w.internalPaint = true;  // only the frame changed: repaint it
    }
    for (HWND c : w.children)
        if (Window* cw = Find(c)) InvalidateTree(*cw, screenRect);
}
} // namespace

// Called in this file with Lock() held. Bare desktop is filled in the raster at once, while
// windows are just marked and paint later.
void InvalidateScreen(const RECT& screenRect) {
    // The desktop shows where no window covers the screen.
    auto screen = ScreenRaster();
    Region desk;
    desk.Set(Meet(screenRect, RECT{0, 0, screen->Width(), screen->Height()}));
    for (HWND h : TopLevel())
        if (Window* w = Find(h); w && (w->style & WS_VISIBLE)) {
            desk.Subtract(ScreenRect(*w));
            InvalidateTree(*w, screenRect);
        }
    const std::uint32_t px = PixelFromColor(GetSysColor(COLOR_BACKGROUND));
    for (const RECT& r : desk.rects)
        for (int y = r.top; y < r.bottom; ++y) std::fill(screen->Row(y) + r.left, screen->Row(y) + r.right, px);
    if (!desk.IsEmpty()) ScreenPixelsChanged(desk);
    // Marking alone sends no message, so the owning threads are woken to find their pending paint.
    for (HWND h : TopLevel())
        if (Window* w = Find(h)) WakeThread(w->threadId);
    // Windows shown, hidden, moved or restacked: the display follows.
    WakeDisplay();
}

void Forget(HWND hwnd) {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return;
    // Taken before the removal, since the rectangle depends on the entry and its parents; a zero
    // rectangle means nothing was on screen.
    const RECT was = Visible(*w) ? ScreenRect(*w) : RECT{0, 0, 0, 0};
    auto& siblings = w->parent ? (Find(w->parent) ? Find(w->parent)->children : TopLevel()) : TopLevel();
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    for (HWND c : std::vector<HWND>(w->children))
        if (Window* cw = Find(c)) cw->parent = nullptr;
    // The entry goes before its area is invalidated, so that what lies below fills the place. The
    // pointer w is dead from here on.
    Windows().erase(hwnd);
    if (was.right > was.left) InvalidateScreen(was);
    if (q5::GetMainWindow() == hwnd) q5::SetMainWindow(nullptr);
}

// ---- creation --------------------------------------------------------------

namespace {
// One per thread, so that windows being created on two threads at once do not take each other's
// handler.
thread_local WindowHandler* t_creating = nullptr;
} // namespace

// Hands a handler to the next window this thread creates; CreateWindowEx takes it and clears it.
void SetCreationHandler(WindowHandler* handler) { t_creating = handler; }

Window* Add(std::unique_ptr<Window> w) {
    Window* raw = w.get();
    // The key is read before the entry takes over w: std::move is just a cast, and the pointer
    // moves when the assignment runs.
    Windows()[w->hwnd] = std::move(w);
    return raw;
}

} // namespace q5::ui

using namespace q5::ui;
using q5::GetScreenSize;
using q5::WakeThread;
using q5::WindowHandler;

ATOM RegisterClass(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(Lock());
    const std::u16string key = Upper(wc->lpszClassName);
    // A second registration fails and leaves the first class as it was, also when the two names
    // differ just in case.
    if (Classes().count(key)) {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    WindowClass c;
    c.wc = *wc;
    c.name = wc->lpszClassName;
    c.wc.lpszClassName = nullptr;  // the caller's text may not outlive the call
    Classes()[key] = c;
    // Classes are not removed, so the new size is a number no earlier class got. The first gets 1,
    // which leaves 0 for failure.
    return ATOM(Classes().size());
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR name, WNDCLASSW* wc) {
    Guard g(Lock());
    const WindowClass* c = name ? FindClass(name) : nullptr;
    if (!c || !wc) return FALSE;
    *wc = c->wc;
    // Points into the table's own copy of the name, as RegisterClass dropped the caller's pointer.
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

namespace {
// Declared here for CreateWindowEx, which needs it before its definition among the state
// functions.
WPARAM SizeType(HWND h);
} // namespace

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    // Looks up the class, makes the handle, enters a Window in the tables and then sends
    // WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE. The entry must come before the messages,
    // because their handlers may already call functions that look the window up, such as
    // GetClientRect. An unknown class, a child without a parent or a handler that refuses gives
    // null.
    WNDPROC proc;
    HBRUSH background;
    std::u16string cls = className ? className : u"";
    {
        Guard g(Lock());
        const WindowClass* c = FindClass(cls);
        if (!c) {
            SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        // Copied out, because they are used after the lock is released.
        proc = c->wc.lpfnWndProc;
        background = c->wc.hbrBackground;
        cls = c->name;
        if ((style & WS_CHILD) && !Find(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    const bool child = style & WS_CHILD;
    WindowHandler* handler = t_creating;
    // Cleared before a message goes out: a WM_CREATE handler that creates further windows would
    // otherwise give them this handler too.
    t_creating = nullptr;
    HWND h = handler ? q5::CreateWindowHandle(handler, windowName, cls.c_str(), child ? parent : nullptr)
                     : q5::CreateWindowHandle(proc, windowName, cls.c_str(), child ? parent : nullptr);
    if (handler) q5::SetWindowProc(h, proc);  // the class procedure stays the default behaviour
    {
        Guard g(Lock());
        auto w = std::make_unique<Window>();
        w->hwnd = h;
        w->className = cls;
        w->style = style;
        w->exStyle = exStyle;
        // The same argument is a control id for a child and a menu handle for a top-level window,
        // whose id is 0.
        w->id = child ? UINT(reinterpret_cast<std::uintptr_t>(menuOrId)) : 0;
        const SIZE screen = GetScreenSize();
        // The default position is decided by x alone and means 0,0. A default width takes the
        // whole screen, whatever the height says.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = screen.cx;
            height = screen.cy;
        }
        w->rect = RECT{x, y, x + width, y + height};
        w->parent = child ? parent : nullptr;
        // For a window that is not a child the parent argument names its owner, which neither
        // clips nor positions it.
        w->owner = child ? nullptr : parent;
        w->background = background;
        w->threadId = GetCurrentThreadId();
        Window* added = Add(std::move(w));
        if (child) {
            Find(parent)->children.push_back(h);  // children come in creation order
        } else {
            // A new top-level window starts above the others, whereas a new child goes below its
            // siblings.
            TopLevel().insert(TopLevel().begin(), h);
        }
        (void)added;
    }
    // Built after the defaults are resolved, so that handlers see real numbers. The struct's field
    // order puts height before width and y before x.
    CREATESTRUCTW cs{param, instance, menuOrId, parent, height, width, y, x, LONG(style), windowName, cls.c_str(), exStyle};
    // Zero from WM_NCCREATE or -1 from WM_CREATE refuses the window, and after the first refusal
    // WM_CREATE is not sent.
    if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // The handler may have destroyed the window itself, so this asks first.
        if (IsWindow(h)) DestroyWindow(h);
        return nullptr;
    }
    RECT client{};
    GetClientRect(h, &client);
    SendMessage(h, WM_SIZE, SizeType(h), MAKELPARAM(unsigned(client.right), unsigned(client.bottom)));
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(unsigned(x), unsigned(y)));
    if (style & WS_VISIBLE) {
        Guard g(Lock());
        // Looked up again, since the messages may have ended the window. A child in a hidden
        // parent changes nothing on the screen and is left alone.
        if (Window* w = Find(h); w && Visible(*w)) InvalidateScreen(ScreenRect(*w));
    }
    return h;
}

HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

// ---- visibility and state ------------------------------------------------

namespace {

// The WM_SIZE type of a window's state.
WPARAM SizeType(HWND h) {
    Guard g(Lock());
    const Window* w = Find(h);
    if (!w) return SIZE_RESTORED;
    // With both bits set, minimised wins.
    return (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// Maximises (WS_MAXIMIZE), minimises (WS_MINIMIZE) or restores (0) a window:
// a maximised one fills its parent's client area (the screen for a top-level
// window), a minimised one keeps its place and hears a size of 0 by 0, a
// restored one gets back the rectangle it had before.
void ChangeSizeState(HWND h, DWORD state) {
    RECT rect;
    {
        Guard g(Lock());
        Window* w = Find(h);
        // A window already in the wanted state hears nothing, and an unknown handle is ignored.
        if (!w || (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) == state) return;
        // Saved just when leaving the normal state. Going from maximised to minimised keeps the
        // older rectangle, so a later restore brings back the normal size and not the maximised
        // one.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restoreRect = w->rect;
        w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | state;
        if (state == WS_MAXIMIZE) {
            const Window* parent = w->parent ? Find(w->parent) : nullptr;
            const SIZE screen = GetScreenSize();
            rect = parent ? ClientRect(*parent) : RECT{0, 0, screen.cx, screen.cy};
        } else if (state == 0) {
            // A window made maximised has no rectangle from before: it stays.
            const RECT& r = w->restoreRect;
            rect = r.right > r.left && r.bottom > r.top ? r : w->rect;
        } else {
            rect = w->rect;
        }
        // Both places need repainting: the one the window leaves here and, after rect has changed,
        // the one it now covers.
        if (Visible(*w)) InvalidateScreen(ScreenRect(*w));
        w->rect = rect;
        if (Visible(*w)) InvalidateScreen(ScreenRect(*w));
    }
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(unsigned(rect.left), unsigned(rect.top)));
    RECT c{};
    if (state != WS_MINIMIZE) GetClientRect(h, &c);
    SendMessage(h, WM_SIZE, SizeType(h), MAKELPARAM(unsigned(c.right), unsigned(c.bottom)));
}

} // namespace

BOOL BringWindowToTop(HWND h) {
    return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL ShowWindow(HWND h, int cmd) {
    if (cmd == SW_MAXIMIZE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE ||
        cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) {
        // The window is shown by a nested call and then given its state. FALSE from that call can
        // mean hidden before or no such window, and IsWindow tells the two apart.
        const BOOL was = IsWindowVisible(h);
        if (!ShowWindow(h, SW_SHOW) && !IsWindow(h)) return FALSE;
        ChangeSizeState(h, cmd == SW_MAXIMIZE ? WS_MAXIMIZE : (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) ? 0 : WS_MINIMIZE);
        return was;
    }
    // From here on, SW_HIDE hides and any other command just shows. The result is the former
    // visibility, not success.
    bool was;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return FALSE;
        // This is the window's own bit: a child with the bit set in a hidden parent counts as
        // shown here.
        was = w->style & WS_VISIBLE;
    }
    const bool show = cmd != SW_HIDE;
    // Sent before the style bit changes, so the handler still finds the old state.
    if (show != was) SendMessage(h, WM_SHOWWINDOW, show, 0);
    // The main window is the program's main window before it shows: what
    // shows it on the desktop finds its title there.
    if (show && !was) NoteShownWindow(h);
    {
        Guard g(Lock());
        // The handler may have destroyed the window, so the earlier pointer is not reused.
        Window* w = Find(h);
        if (!w) return was;
        if (show == was) return was;
        const bool visibleBefore = Visible(*w);
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        // Covers both directions: visible before for hiding, visible now for showing. A child in a
        // hidden parent meets neither.
        if (visibleBefore || Visible(*w)) InvalidateScreen(ScreenRect(*w));
    }
    // The focus is dropped when it is on the hidden window or on one at any depth inside it.
    if (!show && GetFocus() && (GetFocus() == h || IsChild(h, GetFocus()))) SetFocus(nullptr);
    return was;
}

BOOL IsWindowVisible(HWND h) {
    Guard g(Lock());
    Window* w = Find(h);
    return w && Visible(*w);
}

BOOL EnableWindow(HWND h, BOOL enable) {
    // The result says whether the window was disabled before, so TRUE does not stand for success.
    bool wasDisabled;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return FALSE;
        wasDisabled = w->style & WS_DISABLED;
        // Already as asked: enabling without WS_DISABLED, or disabling with it. No message and no
        // repaint follow.
        if (bool(enable) == !wasDisabled) return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // The focus goes before WM_ENABLE is sent, so a disabled window no longer holds it when it is
    // told.
    if (!enable && (GetFocus() == h || IsChild(h, GetFocus()))) SetFocus(nullptr);
    SendMessage(h, WM_ENABLE, enable, 0);
    InvalidateRect(h, nullptr, TRUE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
    Guard g(Lock());
    Window* w = Find(h);
    return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND h) {
    Guard g(Lock());
    Window* w = Find(h);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND h) {
    Guard g(Lock());
    Window* w = Find(h);
    return w && (w->style & WS_MAXIMIZE);
}

HMENU GetSystemMenu(HWND h, BOOL revert) {
    // The menu is made on the first request and kept in the window, so a caller's changes to it
    // last until a call with revert destroys it.
    HMENU old;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return nullptr;
        if (!revert && w->systemMenu) return w->systemMenu;
        old = w->systemMenu;
        // Cleared under the lock before the menu is destroyed, so that no other caller is handed a
        // dead handle.
        w->systemMenu = nullptr;
    }
    if (old) DestroyMenu(old);
    if (revert) return nullptr;  // the plain menu comes back on the next request
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, SC_CLOSE, u"Закрыть");
    Guard g(Lock());
    // The menu was built without the lock and the window may have gone meanwhile; then the menu
    // has no owner and is destroyed here.
    Window* w = Find(h);
    if (!w) {
        DestroyMenu(menu);
        return nullptr;
    }
    w->systemMenu = menu;
    return menu;
}

// ---- geometry ----------------------------------------------------------------

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    // Works out rectangle, z-order and visibility under one lock, then sends WM_MOVE and WM_SIZE
    // for what really changed. x and y count from the parent's client area; cx and cy span the
    // whole window with its frame.
    RECT before, now;
    bool moved, sized;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return FALSE;
        before = Visible(*w) ? ScreenRect(*w) : RECT{0, 0, 0, 0};
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            // Right and bottom shift before left and top are overwritten, or the distance would be
            // lost: 10..60 moved to x = 30 adds 20 to the right edge and gives 30..80, still 50
            // wide.
            r.right += x - r.left;
            r.bottom += y - r.top;
            r.left = x;
            r.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        moved = r.left != w->rect.left || r.top != w->rect.top;
        sized = (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
        w->rect = r;
        if (!(flags & SWP_NOZORDER)) {
            // The order is kept among siblings. The window is taken out first, so that it does not
            // stand in the list twice.
            auto& list = w->parent ? Find(w->parent)->children : TopLevel();
            list.erase(std::remove(list.begin(), list.end(), h), list.end());
            if (after == HWND_BOTTOM) {
                list.push_back(h);
            } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                // There is no separate topmost layer: all three values simply put the window in
                // front.
                list.insert(list.begin(), h);
            } else {
                auto it = std::find(list.begin(), list.end(), after);
                // The window named by after ends up directly above this one; if it is not in this
                // list, the window goes to the bottom.
                list.insert(it == list.end() ? list.end() : it + 1, h);
            }
        }
        // These flags set the bit directly, without the WM_SHOWWINDOW that ShowWindow sends.
        if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        now = Visible(*w) ? ScreenRect(*w) : RECT{0, 0, 0, 0};
        if (!(flags & SWP_NOREDRAW)) {
            if (before.right > before.left) InvalidateScreen(before);
            if (now.right > now.left) InvalidateScreen(now);
        }
    }
    // A window moved without a repaint still moves on the desktop.
    WakeDisplay();
    // A move implies that SWP_NOMOVE was not given, so x and y are the new position.
    if (moved) SendMessage(h, WM_MOVE, 0, MAKELPARAM(unsigned(x), unsigned(y)));
    if (sized) {
        RECT c{};
        GetClientRect(h, &c);
        SendMessage(h, WM_SIZE, SizeType(h), MAKELPARAM(unsigned(c.right), unsigned(c.bottom)));
    }
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    // The null in the z-order place has no effect, because SWP_NOZORDER is set.
    return SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND h, LPRECT rect) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w || !rect) return FALSE;
    *rect = ScreenRect(*w);
    return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT rect) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w || !rect) return FALSE;
    *rect = ClientRect(*w);
    return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w || !p) return FALSE;
    const RECT c = ClientRectScreen(*w);
    p->x += c.left;
    p->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w || !p) return FALSE;
    const RECT c = ClientRectScreen(*w);
    p->x -= c.left;
    p->y -= c.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    // Null stands for the screen, whose origin is 0,0. Points shift by the difference of the two
    // client origins: from one at 100,50 to one at 30,20 adds 70 and 30. The result packs the
    // shift, x in the low word.
    POINT a{0, 0}, b{0, 0};
    if (from) ClientToScreen(from, &a);
    if (to) ClientToScreen(to, &b);
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return MAKELONG(unsigned(dx), unsigned(dy));
}

// ---- relations -----------------------------------------------------------

HWND GetWindow(HWND h, UINT cmd) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return nullptr;
    // With the front of a list on top, GW_CHILD is the topmost child, GW_HWNDNEXT the sibling
    // below and GW_HWNDPREV the one above.
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    const auto& list = w->parent ? Find(w->parent)->children : TopLevel();
    auto it = std::find(list.begin(), list.end(), h);
    switch (cmd) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() || it == list.end() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND h) {
    if (!h) {
        Guard g(Lock());
        return TopLevel().empty() ? nullptr : TopLevel().front();
    }
    return GetWindow(h, GW_CHILD);
}

HWND GetDlgItem(HWND dialog, int id) {
    Guard g(Lock());
    Window* w = Find(dialog);
    if (!w) return nullptr;
    // Looks at direct children, front to back, so the topmost wins when an id occurs twice. The
    // cast lets an id of -1 match its unsigned stored form.
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && cw->id == UINT(id)) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND h) {
    Guard g(Lock());
    Window* w = Find(h);
    return w ? int(w->id) : 0;
}

HWND SetParent(HWND child, HWND newParent) {
    Guard g(Lock());
    Window* w = Find(child);
    if (!w || (newParent && !Find(newParent))) return nullptr;
    // Null as the result can mean failure or a window that was top-level.
    HWND old = w->parent;
    const RECT was = Visible(*w) ? ScreenRect(*w) : RECT{0, 0, 0, 0};
    auto& from = old ? Find(old)->children : TopLevel();
    from.erase(std::remove(from.begin(), from.end(), child), from.end());
    // The numbers in rect stay as they are and now count from the new parent's client area, so the
    // window can change its place on the screen.
    w->parent = newParent;
    if (newParent)
        Find(newParent)->children.insert(Find(newParent)->children.begin(), child);
    else
        TopLevel().insert(TopLevel().begin(), child);
    // Keeps the parent recorded with the handle, first given at creation, in step with this one.
    q5::SetWindowParentHandle(child, newParent);
    if (was.right > was.left) InvalidateScreen(was);
    if (Visible(*w)) InvalidateScreen(ScreenRect(*w));
    return old;
}

BOOL IsChild(HWND parent, HWND h) {
    Guard g(Lock());
    // Climbs from h, so a descendant at any depth counts. A window is not its own child, and an
    // owner is not followed.
    for (Window* w = Find(h); w && w->parent; w = Find(w->parent))
        if (w->parent == parent) return TRUE;
    return FALSE;
}

// The desktop has no window of its own; null stands for it, as in GetTopWindow.
HWND GetDesktopWindow() { return nullptr; }

LONG_PTR GetWindowLongPtr(HWND h, int index) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    case GWL_ID: return LONG(w->id);
    case GWL_USERDATA: return w->userData;
    // One index serves both links: the parent if there is one, else the owner.
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(q5::GetWindowProc(h));
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value) {
    if (index == GWL_WNDPROC)
        return reinterpret_cast<LONG_PTR>(q5::SetWindowProc(h, reinterpret_cast<WNDPROC>(value)));
    // An unknown handle or index also returns 0. New styles are just stored; apart from the
    // caption buttons nothing is redrawn here.
    LONG_PTR old = 0;
    bool captionButtons = false;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return 0;
        switch (index) {
        case GWL_STYLE:
            old = LONG(w->style);
            w->style = DWORD(value);
            break;
        case GWL_EXSTYLE:
            old = LONG(w->exStyle);
            w->exStyle = DWORD(value);
            // The exclusive or leaves the bits that differ, so the frame is redrawn when one of
            // these two buttons comes or goes and not for other styles.
            captionButtons = ((DWORD(old) ^ w->exStyle) & (WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP)) != 0;
            break;
        case GWL_ID:
            old = LONG(w->id);
            w->id = UINT(value);
            break;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default: break;
        }
    }
    // The caption's OK and help buttons show as soon as they are set and go
    // as soon as they are taken away, also when that happens while the
    // window paints (the frame is drawn before the client).
    if (captionButtons) DrawFrame(h);
    return old;
}

LONG GetWindowLong(HWND h, int index) { return LONG(GetWindowLongPtr(h, index)); }
LONG SetWindowLong(HWND h, int index, LONG value) { return LONG(SetWindowLongPtr(h, index, value)); }

int GetClassName(HWND h, LPWSTR name, int max) {
    const std::u16string cls = q5::GetWindowClassName(h);
    if (!name || max <= 0) return 0;
    // The limit counts the terminator: "Button" with max 4 copies "But" and returns 3.
    const int n = std::min(int(cls.size()), max - 1);
    std::copy_n(cls.data(), n, name);
    name[n] = 0;
    return n;
}

namespace {
bool Skipped(HWND h, const std::vector<HWND>& skip) { return std::find(skip.begin(), skip.end(), h) != skip.end(); }

// Goes down to the innermost visible child under the point; children run front to back, so the
// first hit is the topmost. A disabled child gives the point to its parent h, not to a sibling
// below. The caller makes sure that h exists.
HWND Deepest(HWND h, POINT p, const std::vector<HWND>& skip) {
    Window* w = Find(h);
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE) || Skipped(c, skip)) continue;
        const RECT r = ScreenRect(*cw);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return (cw->style & WS_DISABLED) ? h : Deepest(c, p, skip);
    }
    return h;
}
} // namespace

HWND q5::ui::WindowFromPointExcept(POINT p, const std::vector<HWND>& skip) {
    // The point is in screen coordinates. A window in skip is passed over with all it contains, so
    // the search finds what lies behind it.
    Guard g(Lock());
    for (HWND h : TopLevel()) {
        Window* w = Find(h);
        if (!w || !(w->style & WS_VISIBLE) || Skipped(h, skip)) continue;
        const RECT r = ScreenRect(*w);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return Deepest(h, p, skip);
    }
    return nullptr;
}

HWND WindowFromPoint(POINT p) { return q5::ui::WindowFromPointExcept(p, {}); }

// Rectangles are relative to the window's corner and laid out from the right: close, OK, help. A
// missing button stays all zero. In a window 240 wide with a border and all three, close takes
// 221..237, OK 191..219 and help 173..189, from y 3 to 19.
void q5::ui::CaptionButtons(const Window& w, RECT* ok, RECT* help, RECT* close) {
    *ok = RECT{0, 0, 0, 0};
    *help = RECT{0, 0, 0, 0};
    if (close) *close = RECT{0, 0, 0, 0};
    if ((w.style & WS_CAPTION) != WS_CAPTION) return;
    const int b = (w.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 1 : 0;
    const int width = w.rect.right - w.rect.left;
    const int top = b + 2, bottom = b + GetSystemMetrics(SM_CYCAPTION) - 2;
    int right = width - b - 2;
    // The close box of a window with a system menu stands at the far right.
    if (w.style & WS_SYSMENU) {
        if (close) *close = RECT{right - (bottom - top), top, right, bottom};
        right -= bottom - top + 2;
    }
    if (w.exStyle & WS_EX_CAPTIONOKBTN) {
        *ok = RECT{right - 28, top, right, bottom};
        right -= 30;
    }
    if (w.exStyle & WS_EX_CONTEXTHELP) *help = RECT{right - (bottom - top), top, right, bottom};
}

// The boxes go left of the buttons CaptionButtons placed. With just a close box at 221..237, right
// becomes 219 and the size 16: maximise takes 203..219 and minimise 185..201.
void q5::ui::CaptionSizeBoxes(const Window& w, RECT* min, RECT* max) {
    *min = RECT{0, 0, 0, 0};
    *max = RECT{0, 0, 0, 0};
    // The pair stands on a top-level caption with a system menu that asks
    // for both boxes.
    const DWORD both = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if ((w.style & WS_CHILD) || !(w.style & WS_SYSMENU) || (w.style & both) != both) return;
    RECT ok, help, close;
    CaptionButtons(w, &ok, &help, &close);
    if ((w.style & WS_CAPTION) != WS_CAPTION) return;
    const int b = (w.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 1 : 0;
    const int top = b + 2, bottom = b + GetSystemMetrics(SM_CYCAPTION) - 2;
    // The leftmost button present sets the edge, so they are tested against their layout order:
    // help, OK, close, then the bare frame.
    const int right = help.right > help.left ? help.left - 2
                      : ok.right > ok.left   ? ok.left - 2
                      : close.right > close.left ? close.left - 2
                                                 : w.rect.right - w.rect.left - b - 2;
    const int size = bottom - top;
    *max = RECT{right - size, top, right, bottom};
    *min = RECT{right - 2 * size - 2, top, right - size - 2, bottom};
}

// ClientRectScreen has already made room for the bar, so it lies directly above the client area.
// The width of a vertical scroll bar is added back, as the menu bar runs on above it.
RECT q5::ui::MenuBarRect(const Window& w) {
    if (!w.menu || (w.style & WS_CHILD)) return RECT{0, 0, 0, 0};
    const RECT wr = ScreenRect(w), cr = ClientRectScreen(w);
    const int top = cr.top - wr.top - GetSystemMetrics(SM_CYMENU);
    return RECT{cr.left - wr.left, top, cr.right - wr.left + ((w.style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0),
                top + GetSystemMetrics(SM_CYMENU)};
}

// The bars fill the strips that ClientRectScreen cut off. With both present the corner between
// them belongs to neither, and NonClientHitTest answers HTBORDER there.
RECT q5::ui::ScrollBarRect(const Window& w, bool vertical) {
    const RECT wr = ScreenRect(w), cr = ClientRectScreen(w);
    const RECT c{cr.left - wr.left, cr.top - wr.top, cr.right - wr.left, cr.bottom - wr.top};
    if (vertical)
        return (w.style & WS_VSCROLL) ? RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom}
                                      : RECT{0, 0, 0, 0};
    return (w.style & WS_HSCROLL) ? RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)}
                                  : RECT{0, 0, 0, 0};
}

LRESULT q5::ui::NonClientHitTest(HWND h, POINT p) {
    // Takes a screen point. The buttons are tested before the caption because they lie on it, and
    // whatever matches no part is border.
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return HTNOWHERE;
    const RECT wr = ScreenRect(*w), cr = ClientRectScreen(*w);
    auto in = [](const RECT& r, POINT q) { return q.x >= r.left && q.x < r.right && q.y >= r.top && q.y < r.bottom; };
    if (in(cr, p)) return HTCLIENT;
    if (!in(wr, p)) return HTNOWHERE;
    // The part rectangles are relative to the window's corner, so the point is shifted to match.
    const POINT q{p.x - wr.left, p.y - wr.top};
    if (in(ScrollBarRect(*w, true), q)) return HTVSCROLL;
    if (in(ScrollBarRect(*w, false), q)) return HTHSCROLL;
    if (in(MenuBarRect(*w), q)) return HTMENU;
    RECT ok, help, close;
    CaptionButtons(*w, &ok, &help, &close);
    if (in(close, q)) return HTCLOSE;
    if (in(ok, q)) return HTOKBUTTON;
    if (in(help, q)) return HTHELP;
    RECT min, max;
    CaptionSizeBoxes(*w, &min, &max);
    if (in(min, q)) return HTMINBUTTON;
    if (in(max, q)) return HTMAXBUTTON;
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        const int b = (w->style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 1 : 0;
        if (q.y >= b && q.y < b + GetSystemMetrics(SM_CYCAPTION)) return HTCAPTION;
    }
    return HTBORDER;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    Guard g(Lock());
    Window* w = Find(parent);
    if (!w) return nullptr;
    // The point arrives in client coordinates of the parent. Unlike WindowFromPoint, the search
    // goes one level deep and also counts hidden and disabled children.
    ClientToScreen(parent, &p);
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (!cw) continue;
        const RECT r = ScreenRect(*cw);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return c;
    }
    const RECT r = ScreenRect(*w);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom ? parent : nullptr;
}

// ---- system values -------------------------------------------------------

int GetSystemMetrics(int index) {
    // Client areas, caption buttons and hit tests are computed from these values, so they follow a
    // change here together. An unknown index gives 0.
    const SIZE screen = GetScreenSize();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    case SM_CYFULLSCREEN: return screen.cy - 20;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 20;
    case SM_CYMENU: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_MOUSEWHEELPRESENT: return 1;
    default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, PVOID value, UINT) {
    switch (action) {
    case SPI_GETWORKAREA: {
        if (!value) return FALSE;
        // The work area is the whole screen, with nothing taken off for a bar.
        const SIZE screen = GetScreenSize();
        *static_cast<RECT*>(value) = RECT{0, 0, screen.cx, screen.cy};
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
        if (!value) return FALSE;
        *static_cast<UINT*>(value) = 3;
        return TRUE;
    default: return FALSE;
    }
}

LONG ChangeDisplaySettingsEx(LPCWSTR, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
    if (!mode) return DISP_CHANGE_SUCCESSFUL;  // back to the stored mode: it never changed
    // Rotation is the one request that takes effect; a mode with other fields reports success and
    // changes nothing.
    const bool rotate = mode->dmFields & DM_DISPLAYORIENTATION;
    if (!rotate) {
        if (mode->dmFields & DM_DISPLAYQUERYORIENTATION)
            mode->dmDisplayOrientation = DMDO_90 | DMDO_180 | DMDO_270;  // besides DMDO_0
        return DISP_CHANGE_SUCCESSFUL;
    }
    const DWORD o = mode->dmDisplayOrientation;
    if (o != DMDO_0 && o != DMDO_90 && o != DMDO_180 && o != DMDO_270) return DISP_CHANGE_BADMODE;
    // Comes after the check of the value, so a test still reports a bad orientation.
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    const SIZE old = GetScreenSize();
    // The new size follows from the longer and shorter side, not from the former orientation: 800
    // by 480 turned to DMDO_90 is 480 by 800, and DMDO_270 after that changes nothing.
    const LONG longSide = std::max(old.cx, old.cy), shortSide = std::min(old.cx, old.cy);
    const bool landscape = o == DMDO_0 || o == DMDO_180;
    const SIZE now = landscape ? SIZE{longSide, shortSide} : SIZE{shortSide, longSide};
    if (now.cx == old.cx && now.cy == old.cy) return DISP_CHANGE_SUCCESSFUL;
    q5::ui::ScreenSizeChanged(now, false);
    return DISP_CHANGE_SUCCESSFUL;
}

void q5::ui::ScreenSizeChanged(SIZE now, bool keepWindowsOnScreen) {
    // The size is set first, because the raster and the window functions below read it.
    q5::SetScreenSize(now.cx, now.cy);
    std::vector<HWND> tops;
    {
        Guard g(Lock());
        ScreenRaster();  // the new size, cleared
        // A copy, since the messages sent below may create, destroy or restack windows.
        tops = TopLevel();
    }
    for (HWND h : tops) {
        if (keepWindowsOnScreen && !(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) {
            RECT r{};
            GetWindowRect(h, &r);
            // Pushes a window back inside: on a screen 480 wide, one 200 wide at 400 goes to
            // min(400, 280) = 280. One 600 wide would get -120 and goes to 0, so its left edge
            // stays reachable.
            const int x = std::max(0, std::min(int(r.left), int(now.cx - (r.right - r.left))));
            const int y = std::max(0, std::min(int(r.top), int(now.cy - (r.bottom - r.top))));
            if (x != r.left || y != r.top)
                SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // Sent after the move, so the handler finds the window in its final place; 32 is the
        // colour depth in bits.
        SendMessage(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(now.cx, now.cy));
    }
}

LONG ChangeDisplaySettings(DEVMODEW* mode, DWORD flags) {
    return ChangeDisplaySettingsEx(nullptr, mode, nullptr, flags, nullptr);
}
