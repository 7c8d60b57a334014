/*
 * Ties window handles to CWnd objects and carries each message from the window layer to the
 * object's handlers. Two maps behind one mutex hold the ties: objects that were bound to a window,
 * and wrappers made on demand for the rest. A message enters at HandleWindowMessage, goes through
 * WindowProc and OnWndMsg to the message map, and falls back to DefWindowProc when nothing handles
 * it. Creation and subclassing both go through Bind, and WM_NCDESTROY undoes the tie. The rest
 * forwards to the platform's window calls or wraps device contexts for a scope.
 */
#include <platform/wnd.h>

#include "wm.h"

#include <platform/menu.h>
#include <platform/winapp.h>

#include <map>
#include <mutex>

namespace {

// Guards the three maps below. It is not recursive, so code holding it must not call Detach,
// FromHandle or another function here that takes it.
std::mutex& MapLock() {
    static std::mutex m;
    return m;
}
// Objects that own their window (attached or subclassed).
std::map<HWND, CWnd*>& Permanent() {
    // Allocated once and not deleted, so objects destroyed during program exit still find a valid
    // map.
    static auto* m = new std::map<HWND, CWnd*>;
    return *m;
}
// Wrappers made by FromHandle for windows nobody attached.
std::map<HWND, std::unique_ptr<CWnd>>& Temporary() {
    static auto* m = new std::map<HWND, std::unique_ptr<CWnd>>;
    return *m;
}
// Contexts handed out by CWnd::GetDC, deleted by ReleaseDC.
std::map<CDC*, HWND>& HandedDCs() {
    static auto* m = new std::map<CDC*, HWND>;
    return *m;
}

BOOL WalkPreTranslate(MSG* msg) { return q5::ui::PreTranslateChain(msg); }

CWnd* MainWindowObject() { return CWnd::FromHandle(q5::GetMainWindow()); }

// The initialiser runs for its side effect: it hands the q5 layer the two callbacks that let it
// reach CWnd objects.
const bool s_hooks = [] {
    q5::SetPreTranslateHook(&WalkPreTranslate);
    q5::SetMainWndProvider(&MainWindowObject);
    return true;
}();

} // namespace

// Starts at the message's own window and climbs through the parents, so the innermost object is
// asked first. The first one to return TRUE ends the walk and consumes the message. Windows
// without a bound object are passed over, and no wrappers are made for them.
BOOL q5::ui::PreTranslateChain(MSG* msg) {
    for (HWND h = msg->hwnd; h; h = ::GetParent(h))
        if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
    return FALSE;
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() { (void)s_hooks; }

// Destroys the window only if this object is its handler; a wrapper or a merely attached object
// leaves the window alive. Derived parts are already gone here, so messages sent by this
// destruction reach CWnd's versions of the virtual methods, not a derived class's overrides. The
// Detach after it covers a handle that WM_NCDESTROY did not clear.
CWnd::~CWnd() {
    if (m_hWnd && ::IsWindow(m_hWnd) && q5::GetWindowHandler(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
    }
    if (m_hWnd) Detach();
}

// Makes this object the permanent one for the handle, replacing an earlier entry. Pointers that
// FromHandle returned earlier for the same window become invalid, because its temporary wrapper is
// deleted here.
void CWnd::Bind(HWND hwnd) {
    m_hWnd = hwnd;
    std::unique_ptr<CWnd> stale;  // a temporary wrapper of the window, dropped after the lock
    std::lock_guard<std::mutex> lock(MapLock());
    Permanent()[hwnd] = this;
    auto it = Temporary().find(hwnd);
    if (it != Temporary().end()) {
        stale = std::move(it->second);
        stale->m_hWnd = nullptr;  // its destructor must not detach (and lock) again
        Temporary().erase(it);
    }
}

// Records the tie without installing a message handler, so the window's messages do not start to
// arrive here; SubclassWindow does that. Fails for a null handle or when the object already holds
// a window.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd) return FALSE;
    Bind(hwnd);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::mutex> lock(MapLock());
        auto it = Permanent().find(h);
        // The entry may belong to another object that bound the same window later, or be absent
        // for a wrapper; only this object's own entry is removed.
        if (it != Permanent().end() && it->second == this) Permanent().erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard<std::mutex> lock(MapLock());
    auto it = Permanent().find(hwnd);
    return it == Permanent().end() ? nullptr : it->second;
}

// Returns the bound object if there is one, otherwise a wrapper that the map owns. Callers must
// not delete the wrapper or keep it for long: it goes away when an object binds the window, or in
// a later sweep once the window is gone.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    std::lock_guard<std::mutex> lock(MapLock());
    auto it = Permanent().find(hwnd);
    if (it != Permanent().end()) return it->second;
    auto& temp = Temporary();
    // The sweep runs when the map already holds 65 or more wrappers, which keeps the cost of
    // checking every handle off the usual lookup.
    if (temp.size() > 64) {  // drop wrappers of windows that are gone
        for (auto t = temp.begin(); t != temp.end();) {
            if (!::IsWindow(t->first)) {
                // Clearing the handle first keeps the wrapper's destructor from calling Detach,
                // which would lock the mutex already held here.
                t->second->m_hWnd = nullptr;
                t = temp.erase(t);
            } else {
                ++t;
            }
        }
    }
    auto& slot = temp[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

// Takes over an existing window. Refused when the window is gone, this object already has one, or
// another handler is installed. The old procedure is saved so that DefWindowProc can pass
// unhandled messages on to it, and PreSubclassWindow comes last, when the object is fully
// connected.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!::IsWindow(hwnd) || m_hWnd || q5::GetWindowHandler(hwnd)) return FALSE;
    Bind(hwnd);
    m_pfnSuper = q5::GetWindowProc(hwnd);
    q5::SetWindowHandler(hwnd, this);
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, int(id)));
}

// Gives the window back alive and returns its handle. The handler is removed only if it is this
// object, so another object's handler stays in place.
HWND CWnd::UnsubclassWindow() {
    if (m_hWnd && q5::GetWindowHandler(m_hWnd) == this) q5::SetWindowHandler(m_hWnd, nullptr);
    m_pfnSuper = nullptr;
    return Detach();
}

// Builds the class name from the arguments, so equal arguments share one registered class and a
// different cursor, brush or icon yields a new one. The returned pointer stays valid for later
// calls: entries are not erased, and a map does not move its elements when it grows.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex lock;
    static std::map<std::u16string, std::u16string> names;
    CString name;
    name.Format(u"Q5Wnd:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor), static_cast<void*>(background),
                static_cast<void*>(icon));
    std::lock_guard<std::mutex> guard(lock);
    auto& stored = names[std::u16string(name.GetString())];
    // An empty string means the lookup has just created the entry, so this is the first request
    // for the name and the class must be registered.
    if (stored.empty()) {
        stored = name.GetString();
        WNDCLASSW wc{};
        wc.style = classStyle;
        wc.lpfnWndProc = &::DefWindowProc;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = stored.c_str();
        RegisterClass(&wc);
    }
    return stored.c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    // The structure's order puts height before width and y before x. PreCreateWindow may change
    // any field, which is why the call below reads its arguments from cs and not from the
    // parameters.
    CREATESTRUCT cs{param, nullptr, idOrMenu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    if (!PreCreateWindow(cs)) return FALSE;
    // The window's first messages arrive inside CreateWindowEx, before the handle is returned.
    // With the handler set beforehand, HandleWindowMessage can bind this object in time for them.
    // It is cleared afterwards so that a later, unrelated window on this thread does not pick it
    // up.
    q5::ui::SetCreationHandler(this);
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                              cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    q5::ui::SetCreationHandler(nullptr);
    if (!h) {
        if (m_hWnd) Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& r, CWnd* parent,
                    UINT id, LPVOID param) {
    // Turns corners into a size: left 10, top 20, right 110, bottom 70 gives 100 x 50 at (10, 20).
    // The id travels in the menu argument, as is usual for child windows.
    return CreateEx(exStyle, className, windowName, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(std::uintptr_t(id)), param);
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID context) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    // Must be read before the call, while the window still exists. For a handled window the
    // destruction runs PostNcDestroy, which may delete this object, so the test below looks at
    // ours first and then leaves the members alone.
    const bool ours = q5::GetWindowHandler(h) == this;
    const BOOL ok = ::DestroyWindow(h);
    // An attached window that was not subclassed never saw its last message.
    if (!ours && m_hWnd == h) Detach();
    return ok;
}

LRESULT CWnd::HandleWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (!m_hWnd) {
        // The first message of a window created for this object (CreateEx,
        // CDialog::Create, DoModal): the object takes the window and may
        // change its styles before the window hears of its creation.
        Bind(hwnd);
        m_pfnSuper = q5::GetWindowProc(hwnd);
        PreSubclassWindow();
    }
    // Messages nest: a handler for one may send another to the same window. Saving and restoring
    // m_current lets Default, called after the inner message returns, still forward the outer one.
    const MSG saved = m_current;
    m_current = MSG{};
    m_current.hwnd = hwnd;
    m_current.message = msg;
    m_current.wParam = w;
    m_current.lParam = l;
    const LRESULT r = WindowProc(msg, w, l);
    // The last message of the window. The handle is released before PostNcDestroy, and m_current
    // is not restored, since the object may no longer exist by then.
    if (msg == WM_NCDESTROY) {
        Detach();
        m_pfnSuper = nullptr;
        PostNcDestroy();  // may delete this
        return r;
    }
    m_current = saved;
    return r;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    LRESULT r = 0;
    if (!OnWndMsg(msg, w, l, &r)) r = DefWindowProc(msg, w, l);
    return r;
}

// Commands and notifications have their own routes. Owner-draw and control scroll messages are
// first offered to the control's own object, then to this window's message map. FALSE sends the
// message on to DefWindowProc.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_COMMAND:
        if (OnCommand(w, l)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: return OnNotify(w, l, result);
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(l);
        if (dis && dis->hwndItem)
            if (CWnd* c = FromHandlePermanent(dis->hwndItem); c && c->OnChildNotify(msg, w, l, result)) return TRUE;
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // lParam holds the control's handle; zero means the window's own scroll bar, which has no
        // object to ask.
        if (l)
            if (CWnd* c = FromHandlePermanent(reinterpret_cast<HWND>(l)); c && c->OnChildNotify(msg, w, l, result))
                return TRUE;
        break;
    default: break;
    }
    return DispatchMessageMap(msg, w, l, result, 0, 0);
}

// A saved procedure, such as a control's, gets the message so that its built-in behaviour goes on;
// without one the system default answers.
LRESULT CWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (m_pfnSuper && m_pfnSuper != &::DefWindowProc) return ::CallWindowProc(m_pfnSuper, m_hWnd, msg, w, l);
    return ::DefWindowProc(m_hWnd, msg, w, l);
}

// Forwards the message as it arrived, so a handler that alters its own arguments does not change
// what the default sees.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

// The low word is the id and the high word the code: 0x00010064 is id 100 with code 1. A control's
// own object is offered the command before this window's map.
BOOL CWnd::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    const int code = HIWORD(w);
    if (HWND ctl = reinterpret_cast<HWND>(l)) {
        if (CWnd* c = FromHandlePermanent(ctl); c && c != this && c->OnChildNotify(WM_COMMAND, w, l, nullptr))
            return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT id, int code, void*, void*) {
    LRESULT r = 0;
    // Rebuilds wParam from id and code and passes 0 for lParam, so the map is searched the same
    // way whether a menu or a control sent the command.
    return DispatchMessageMap(WM_COMMAND, MAKEWPARAM(id, unsigned(code)), 0, &r, UINT(code), id);
}

BOOL CWnd::OnNotify(WPARAM w, LPARAM l, LRESULT* result) {
    auto* n = reinterpret_cast<NMHDR*>(l);
    if (!n) return FALSE;
    if (n->hwndFrom)
        if (CWnd* c = FromHandlePermanent(n->hwndFrom); c && c != this && c->OnChildNotify(WM_NOTIFY, w, l, result))
            return TRUE;
    return DispatchMessageMap(WM_NOTIFY, w, l, result, n->code, UINT(n->idFrom));
}

// Adding WM_REFLECT_BASE keeps a message returned to its control apart from the same message sent
// to it as a parent. The local result serves callers that pass null, as OnCommand does.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    LRESULT local = 0;
    return DispatchMessageMap(WM_REFLECT_BASE + msg, w, l, result ? result : &local, 0, 0);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM w, LPARAM l, BOOL deep) {
    // Each child gets the message before its own children do. With deep set, children without an
    // object are given temporary wrappers for the recursion.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        ::SendMessage(c, msg, w, l);
        if (deep) FromHandle(c)->SendMessageToDescendants(msg, w, l, TRUE);
    }
}

CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

void CWnd::ClientToScreen(LPRECT r) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(r));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(r) + 1);
}

void CWnd::ScreenToClient(LPRECT r) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(r));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(r) + 1);
}

// Centres on the given window, else the parent, else the owner, else the screen. For a span from
// 100 to 500 and a width of 200, x is 100 + (400 - 200) / 2 = 200. A width of 500 gives 50,
// overhanging equally on both sides.
void CWnd::CenterWindow(CWnd* alternate) {
    RECT me{}, around{};
    GetWindowRect(&me);
    HWND other = alternate ? alternate->m_hWnd : ::GetParent(m_hWnd);
    if (!other) other = ::GetWindow(m_hWnd, GW_OWNER);
    if (other) {
        ::GetWindowRect(other, &around);
    } else {
        const SIZE s = q5::GetScreenSize();
        around = RECT{0, 0, s.cx, s.cy};
    }
    int x = around.left + ((around.right - around.left) - (me.right - me.left)) / 2;
    int y = around.top + ((around.bottom - around.top) - (me.bottom - me.top)) / 2;
    // The position was worked out in screen coordinates, but a child is placed in its parent's
    // client coordinates.
    if (GetStyle() & WS_CHILD) {
        POINT p{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& text) const {
    const int n = GetWindowTextLength();
    // One more than the length, for the terminating zero; ReleaseBuffer then takes the string's
    // length from that zero.
    LPTSTR buffer = text.GetBuffer(n + 1);
    ::GetWindowText(m_hWnd, buffer, n + 1);
    text.ReleaseBuffer();
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? HFONT(*font) : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

namespace {
BOOL Modify(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
    const DWORD style = DWORD(::GetWindowLong(h, index));
    // Bits are removed before others are added, so a bit in both masks ends up set: style 5,
    // remove 1, add 3 gives 7.
    const DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLong(h, index, LONG(next));
    // Position, size, order and activation are held still, so the call applies just the caller's
    // flags, such as SWP_FRAMECHANGED.
    if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
} // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return Modify(m_hWnd, GWL_STYLE, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) { return Modify(m_hWnd, GWL_EXSTYLE, remove, add, flags); }

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const {
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}

// Through the application object when there is one, as its DoWaitCursor may be the program's.
namespace {
void WaitCursor(int code) {
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(code);
    else
        q5::ui::DoWaitCursor(code);
}
} // namespace
void CWnd::BeginWaitCursor() { WaitCursor(1); }
void CWnd::EndWaitCursor() { WaitCursor(-1); }
void CWnd::RestoreWaitCursor() { WaitCursor(0); }

BOOL CWnd::RedrawWindow(LPCRECT r, CRgn* rgn, UINT flags) {
    return ::RedrawWindow(m_hWnd, r, rgn ? HRGN(*rgn) : nullptr, flags);
}

CDC* CWnd::GetDC() {
    HDC h = ::GetDC(m_hWnd);
    if (!h) return nullptr;
    auto* dc = new CDC;
    dc->Attach(h);
    std::lock_guard<std::mutex> lock(MapLock());
    HandedDCs()[dc] = m_hWnd;
    return dc;
}

CDC* CWnd::GetWindowDC() {
    HDC h = ::GetWindowDC(m_hWnd);
    if (!h) return nullptr;
    auto* dc = new CDC;
    dc->Attach(h);
    std::lock_guard<std::mutex> lock(MapLock());
    HandedDCs()[dc] = m_hWnd;
    return dc;
}

int CWnd::ReleaseDC(CDC* dc) {
    if (!dc) return 0;
    {
        std::lock_guard<std::mutex> lock(MapLock());
        // Accepts only contexts that GetDC or GetWindowDC handed out. Another pointer, or a second
        // release, finds no entry and returns 0 before the object is touched.
        if (!HandedDCs().erase(dc)) return 0;
    }
    const int r = ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return r;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void (*proc)(HWND, UINT, UINT_PTR, DWORD)) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
}

// Default handlers: what DefWindowProc does.
int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return BOOL(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return BOOL(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
UINT CWnd::OnGetDlgCode() { return UINT(Default()); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return BOOL(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnEnterMenuLoop(BOOL) { Default(); }
void CWnd::OnExitMenuLoop(BOOL) { Default(); }

// The current thread's own main window comes first, then the one the q5 layer knows; null when
// neither exists.
CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    if (t && t->m_pMainWnd) return t->m_pMainWnd;
    return CWnd::FromHandle(q5::GetMainWindow());
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWndPaint(wnd->m_hWnd) { Attach(::BeginPaint(m_hWndPaint, &m_ps)); }
CPaintDC::~CPaintDC() {
    // Detached first, so the base class no longer holds the context when EndPaint takes it back.
    Detach();
    ::EndPaint(m_hWndPaint, &m_ps);
}

// A null window gives a context for the whole screen, and the stored null handle releases it the
// same way.
CClientDC::CClientDC(CWnd* wnd) : m_hWndOwner(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWndOwner)); }
CClientDC::~CClientDC() { ::ReleaseDC(m_hWndOwner, Detach()); }

CWindowDC::CWindowDC(CWnd* wnd) : m_hWndOwner(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWndOwner)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWndOwner, Detach()); }
