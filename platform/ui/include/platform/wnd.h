// CWnd: a window object over an HWND, with message maps routing messages to
// its On... handlers, command and notification routing with reflection, and
// the window DCs (CPaintDC, CClientDC, CWindowDC).
#pragma once

#include <platform/winuser.h>

// Control notifications and the reflection offset.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// As this code is 0, ON_BN_CLICKED and ON_COMMAND build the same map entry for an id. A button and
// a menu item sharing an id therefore reach the same handler.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT BN_SETFOCUS = 6;
constexpr UINT BN_KILLFOCUS = 7;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_MAXTEXT = 0x0501;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
// The same number as LBN_SELCHANGE. Codes have a meaning just together with the kind of control
// that sent them, so the id in the map entry must tell a list box from a combo box.
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
constexpr UINT CBN_SELENDOK = 9;

// The common head of notification records: larger ones start with it, so a handler reads code
// first and then casts the pointer to the full type. The code is unsigned; a notification defined
// as -2 is stored as 0xFFFFFFFE, which is why the reflecting macro converts to UINT before
// comparing.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// Reaches the handler as a pointer in WM_DRAWITEM's lParam. The record and its hDC belong to the
// sender, so use them during the message and do not keep them.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

// The names are enough here, since CWnd just passes pointers to these types. Code that uses their
// members needs the headers that define them.
class CScrollBar;
class CDC;
class CMenu;
struct SCROLLINFO;

// Two bases with separate jobs: CCmdTarget is the type the message-map entries work on, and
// WindowHandler is the interface through which a window's messages come in at HandleWindowMessage.
// The object and the window have separate lives, so an object may exist with no window behind it.
class CWnd : public CCmdTarget, public q5::WindowHandler {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // Null while no window is tied to the object. The inline wrappers below pass it on unchecked,
    // and null has a meaning of its own for some Windows calls: ::MapWindowPoints takes it as the
    // screen, ::PostMessage as the thread's queue.
    HWND m_hWnd = nullptr;
    // Reads the member, so it needs a real object. Where a null CWnd pointer is allowed, as in
    // SetParent and MapWindowPoints, the method tests the pointer itself.
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // Compares handles, not objects: two objects for one window are equal, and so are two that
    // have no window.
    bool operator==(const CWnd& other) const { return m_hWnd == other.m_hWnd; }

    // Creation and identity.
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        LPVOID context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    // Not virtual, unlike the overload above. A derived class that declares either CreateEx hides
    // both by C++ name lookup, unless it brings them back with a using declaration.
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    BOOL Attach(HWND hwnd);
    // Unties the object from the window and hands the handle back; the window itself goes on
    // living, and the caller answers for it.
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    // The object of a window: its own, or a wrapper that lives until the window goes.
    static CWnd* PASCAL FromHandle(HWND hwnd);
    // For windows that have an object of their own; no wrapper is made for the others, so the
    // answer can be null for a valid handle.
    static CWnd* PASCAL FromHandlePermanent(HWND hwnd);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    // Returns the previous id, because SetWindowLong gives back the value it replaces.
    int SetDlgCtrlID(int id) { return int(::SetWindowLong(m_hWnd, GWL_ID, id)); }
    // The result may be a plain wrapper rather than the program's own object, so cast it to a
    // derived class just when the control is known to be tied to an object of that class.
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

    // Relations.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    // A null parent is passed on as a null handle. The result is the former parent, not the new
    // one.
    CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
    CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
    CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
    CWnd* GetOwner() const;
    // A null wnd gives FALSE before the system is asked. Deeper descendants count as well as
    // direct children, but a window is not its own child.
    BOOL IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }

    // Messages.
    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessage(m_hWnd, msg, w, l); }
    // Returns before the message is handled, so l must not point to something that ends with the
    // caller, such as a local variable. SendMessage waits and has no such limit.
    BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessage(m_hWnd, msg, w, l); }
    void SendMessageToDescendants(UINT msg, WPARAM w = 0, LPARAM l = 0, BOOL deep = TRUE);
    // Sees a message before it is dispatched. Returning non-zero means it has been dealt with and
    // goes no further.
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
    // The return value says whether the message was handled, and its answer goes through result.
    // The two are apart because 0 is a proper answer to many messages.
    virtual BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l);
    // The low word of w is the id and the high word the notification code; l is the control's
    // handle, or 0 for a menu command.
    virtual BOOL OnCommand(WPARAM w, LPARAM l);
    virtual BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result);
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);
    virtual BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
    // The structure comes by reference, so changes to style, class or size take effect in the
    // window about to be made. Returning FALSE stops the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow();
    // The last call for a window, after WM_NCDESTROY. An object made with new may delete itself
    // here, and must not touch its members afterwards.
    virtual void PostNcDestroy();
    // Takes no arguments because it works from m_current. A handler that changes its own
    // parameters does not change what is passed on here.
    LRESULT Default();

    // Visibility and state.
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    // The result stands for the window that had the focus before, and is null if there was none.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* PASCAL GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* PASCAL GetCapture() { return FromHandle(::GetCapture()); }
    static CWnd* PASCAL WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

    // Geometry.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    // Turns edges into a size: {10, 20, 110, 70} becomes position 10,20 with width 100 and height
    // 50. The pointer is read at once and must not be null.
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const;
    // A null target maps to screen coordinates.
    void MapWindowPoints(CWnd* to, LPPOINT p, UINT count) const {
        ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, p, count);
    }
    // A RECT is four LONGs laid out like two POINTs, left/top and right/bottom, so it is mapped in
    // place with a count of 2. With an offset of 5,7 {0, 0, 10, 10} becomes {5, 7, 15, 17}.
    void MapWindowPoints(CWnd* to, LPRECT r) const { MapWindowPoints(to, reinterpret_cast<LPPOINT>(r), 2); }
    void CenterWindow(CWnd* alternateOwner = nullptr);

    // Text, fonts and styles.
    void SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
    // max counts the terminating null, so text of 5 characters needs a max of 6; longer text is
    // cut.
    int GetWindowText(LPTSTR buffer, int max) const { return ::GetWindowText(m_hWnd, buffer, max); }
    void GetWindowText(CString& text) const;
    // Leaves out the terminating null: add 1 when sizing a buffer for GetWindowText.
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    // The window uses the font without owning it, so the CFont has to outlive its use there.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    DWORD GetStyle() const { return DWORD(::GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return DWORD(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    // The bits in remove are cleared before those in add are set. A non-zero flags also calls for
    // a SetWindowPos with those flags; pass SWP_FRAMECHANGED when the change touches the frame.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    CMenu* GetSystemMenu(BOOL revert) const;

    // The wait cursor while a long operation runs (calls nest).
    void BeginWaitCursor();
    // Every BeginWaitCursor needs one of these on each way out, early returns included.
    // CWaitCursor does that through its destructor.
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Painting.
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    void ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // Off: the window is not painted (invalidation still gathers) until turned on.
    void SetRedraw(BOOL redraw = TRUE) { ::SendMessage(m_hWnd, WM_SETREDRAW, WPARAM(redraw), 0); }
    // With the default flags the call erases and paints the area before it returns, rather than
    // leaving it for a later WM_PAINT.
    BOOL RedrawWindow(LPCRECT r = nullptr, CRgn* rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // Give the DC back with ReleaseDC when done; CClientDC does so by itself at the end of its
    // scope.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    void ScrollWindow(int dx, int dy, LPCRECT scroll = nullptr, LPCRECT clip = nullptr) {
        ::ScrollWindow(m_hWnd, dx, dy, scroll, clip);
    }

    // Timers.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void (*proc)(HWND, UINT, UINT_PTR, DWORD) = nullptr);
    // A WM_TIMER already in the queue can still arrive after this, so OnTimer should check the id
    // and its own state.
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

    // The window's own scroll bars (SB_HORZ, SB_VERT; see controls.h) and its menu (menu.h).
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = 0x17);
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const;
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    BOOL EnableScrollBar(int bar, UINT arrows = 0);
    int GetScrollLimit(int bar);
    virtual CScrollBar* GetScrollBarCtrl(int bar) const;
    BOOL SetMenu(CMenu* menu);
    CMenu* GetMenu() const;

    // Handlers of the standard messages; each does what DefWindowProc does.
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    // These handlers are not virtual. A derived class's version is reached through its message
    // map, where the ON_WM_ macro calls it on ThisClass; without that entry the message does not
    // find it.
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnPaint();
    // A non-zero result means the background has been erased; 0 leaves it marked as still to be
    // erased, which then shows in PAINTSTRUCT's fErase.
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    // The sizes are those of the client area and are both 0 when the window is minimized, so do
    // not divide by them unchecked.
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint p);
    afx_msg void OnRButtonDown(UINT flags, CPoint p);
    afx_msg void OnRButtonUp(UINT flags, CPoint p);
    afx_msg void OnMouseMove(UINT flags, CPoint p);
    // The point is in screen coordinates, unlike that of the other mouse handlers; convert it with
    // ScreenToClient before hit testing.
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint p);
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    // bar stands for a scroll bar control and is null when the message comes from the window's own
    // bar.
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    // The returned brush is used after the handler has ended, so it must live on, for instance as
    // a member, and not be a local CBrush.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    // Tells the dialog which keys the control wants for itself, as a combination of DLGC_ bits.
    afx_msg UINT OnGetDlgCode();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnEnterMenuLoop(BOOL isTrackPopupMenu);
    afx_msg void OnExitMenuLoop(BOOL isTrackPopupMenu);

    // The entry point for the window's messages, overriding WindowHandler. It gets the handle as
    // an argument, whereas WindowProc relies on m_hWnd.
    LRESULT HandleWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;

protected:
    // The window procedure that was in place before the object took over, to which unhandled
    // messages can go; null when there is none.
    WNDPROC m_pfnSuper = nullptr;
    // The message being handled, for Default().
    MSG m_current{};
    DECLARE_MESSAGE_MAP()

private:
    void Bind(HWND hwnd);
};

// The application's main window, and the thread's.
CWnd* AfxGetMainWnd();
// Registers (once) and names a window class with the given class style,
// cursor, background and icon, as MFC does for plain windows.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);

// Shows the wait cursor for its lifetime (nesting with Begin/EndWaitCursor).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    // Copying is ruled out because each destructor takes one level off the wait-cursor count: a
    // copy would take off a level that no constructor had added.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

namespace q5::ui {
// The program's wait-cursor count: +1 begins, -1 ends, 0 shows it again
// (after something else set the cursor). At 0 the cursor before it returns.
void DoWaitCursor(int code);
int WaitCursorCount();
} // namespace q5::ui

// For WM_PAINT handlers: construction begins the painting and destruction ends it, so the object's
// scope is the time in which drawing is possible. Use one per message, as the update area is
// already marked done when a second would begin.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    // Kept because EndPaint needs the window as well as m_ps.
    HWND m_hWndPaint;
};

// Draws in the client area outside WM_PAINT. Keep it a short-lived local, since the DC goes back
// when it is destroyed.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWndOwner;
};

// Covers the whole window with its frame and caption, so 0,0 is the window's corner rather than
// that of the client area.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWndOwner;
};

// ---- message-map entries of windows ----------------------------------------

#define Q5_MAP_ENTRY(msg, code, id, last, body)                                 \
    {UINT(msg), UINT(code), UINT(id), UINT(last),                              \
     [](CCmdTarget* q5_t, UINT, WPARAM wParam, LPARAM lParam, LRESULT* q5_r) -> BOOL { \
         auto* self = static_cast<ThisClass*>(q5_t);                           \
         (void)wParam;                                                         \
         (void)lParam;                                                         \
         (void)self;                                                           \
         body;                                                                 \
         return TRUE;                                                          \
     }},

// Both halves are read as signed, since a captured mouse can be left of or above the window: a low
// word of 0xFFFB gives -5, where LOWORD would give 65531.
#define Q5_POINT_OF(l) CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l))

// The handler's int becomes the message's result, so returning -1 from OnCreate ends the creation
// of the window.
#define ON_WM_CREATE() Q5_MAP_ENTRY(WM_CREATE, 0, 0, 0, *q5_r = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))
// The body is two statements in a single macro argument: semicolons do not split arguments, and
// commas inside parentheses do not either. A comma outside parentheses would break such an entry.
#define ON_WM_DESTROY() Q5_MAP_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); *q5_r = 0)
#define ON_WM_NCDESTROY() Q5_MAP_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); *q5_r = 0)
#define ON_WM_PAINT() Q5_MAP_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); *q5_r = 0)
#define ON_WM_ERASEBKGND() \
    Q5_MAP_ENTRY(WM_ERASEBKGND, 0, 0, 0, *q5_r = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))
// Sizes are unsigned words, but ON_WM_MOVE reads signed ones, because a position may be negative
// on either axis.
#define ON_WM_SIZE() Q5_MAP_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); *q5_r = 0)
#define ON_WM_MOVE() Q5_MAP_ENTRY(WM_MOVE, 0, 0, 0, self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); *q5_r = 0)
#define ON_WM_TIMER() Q5_MAP_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(UINT_PTR(wParam)); *q5_r = 0)
#define ON_WM_CLOSE() Q5_MAP_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); *q5_r = 0)
#define ON_WM_SHOWWINDOW() Q5_MAP_ENTRY(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow(BOOL(wParam), UINT(lParam)); *q5_r = 0)
#define ON_WM_SETFOCUS() \
    Q5_MAP_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); *q5_r = 0)
#define ON_WM_KILLFOCUS() \
    Q5_MAP_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); *q5_r = 0)
#define ON_WM_ENABLE() Q5_MAP_ENTRY(WM_ENABLE, 0, 0, 0, self->OnEnable(BOOL(wParam)); *q5_r = 0)
#define Q5_MOUSE_ENTRY(msg, fn) Q5_MAP_ENTRY(msg, 0, 0, 0, self->fn(UINT(wParam), Q5_POINT_OF(lParam)); *q5_r = 0)
#define ON_WM_LBUTTONDOWN() Q5_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() Q5_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() Q5_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() Q5_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() Q5_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() Q5_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// wParam carries two things: 0xFF880008 gives flags of MK_CONTROL and a delta of -120. The
// handler's own result is passed back, not a fixed 0.
#define ON_WM_MOUSEWHEEL()                                                                                  \
    Q5_MAP_ENTRY(WM_MOUSEWHEEL, 0, 0, 0,                                                                    \
                 *q5_r = self->OnMouseWheel(LOWORD(wParam), short(HIWORD(wParam)), Q5_POINT_OF(lParam)))
// lParam splits into the repeat count and the key flags: 0x00390003 is a repeat of 3 with flags
// 0x39.
#define Q5_KEY_ENTRY(msg, fn) \
    Q5_MAP_ENTRY(msg, 0, 0, 0, self->fn(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); *q5_r = 0)
#define ON_WM_KEYDOWN() Q5_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() Q5_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() Q5_KEY_ENTRY(WM_CHAR, OnChar)
// The position is just 16 bits wide, so 70000 arrives as 4464; for longer ranges ask
// GetScrollInfo. The reinterpret_cast compiles even where CScrollBar is merely declared, and
// adjusts no pointer.
#define Q5_SCROLL_ENTRY(msg, fn)                                                                                \
    Q5_MAP_ENTRY(msg, 0, 0, 0,                                                                                  \
                 self->fn(LOWORD(wParam), HIWORD(wParam),                                                       \
                          reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))));     \
                 *q5_r = 0)
#define ON_WM_HSCROLL() Q5_SCROLL_ENTRY(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() Q5_SCROLL_ENTRY(WM_VSCROLL, OnVScroll)
#define Q5_CTLCOLOR_ENTRY(msg, kind)                                                                      \
    Q5_MAP_ENTRY(msg, 0, 0, 0,                                                                            \
                 *q5_r = reinterpret_cast<LRESULT>(self->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), \
                                                                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kind)))
// One line in a map makes five entries, each ending in its own comma. All lead to OnCtlColor, and
// the fixed number paired with each message tells the handler which kind of control is asking.
#define ON_WM_CTLCOLOR()                                  \
    Q5_CTLCOLOR_ENTRY(WM_CTLCOLORBTN, 3)                  \
    Q5_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC, 6)               \
    Q5_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT, 1)                 \
    Q5_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX, 2)              \
    Q5_CTLCOLOR_ENTRY(WM_CTLCOLORDLG, 4)
// The result is TRUE whatever the handler does, as OnDrawItem returns nothing.
#define ON_WM_DRAWITEM() \
    Q5_MAP_ENTRY(WM_DRAWITEM, 0, 0, 0, self->OnDrawItem(int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); *q5_r = TRUE)
#define ON_WM_GETDLGCODE() Q5_MAP_ENTRY(WM_GETDLGCODE, 0, 0, 0, *q5_r = self->OnGetDlgCode())
#define ON_WM_HELPINFO() Q5_MAP_ENTRY(WM_HELP, 0, 0, 0, *q5_r = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)))
// The hit test is cut to an unsigned word: HTERROR, -2, arrives as 65534. Convert it through short
// before comparing it with a negative code.
#define ON_WM_SETCURSOR()                                                                                       \
    Q5_MAP_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                                         \
                 *q5_r = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam),    \
                                           HIWORD(lParam)))
// The id is passed on unmasked, so the handler has to apply 0xFFF0 before comparing it with the
// SC_ values.
#define ON_WM_SYSCOMMAND() Q5_MAP_ENTRY(WM_SYSCOMMAND, 0, 0, 0, self->OnSysCommand(UINT(wParam), lParam); *q5_r = 0)
#define ON_WM_QUERYDRAGICON() \
    Q5_MAP_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, *q5_r = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))
#define ON_WM_ENTERMENULOOP() Q5_MAP_ENTRY(WM_ENTERMENULOOP, 0, 0, 0, self->OnEnterMenuLoop(BOOL(wParam)); *q5_r = 0)
#define ON_WM_EXITMENULOOP() Q5_MAP_ENTRY(WM_EXITMENULOOP, 0, 0, 0, self->OnExitMenuLoop(BOOL(wParam)); *q5_r = 0)
// The handle comes from lParam here, unlike in the focus entries, and names the window gaining the
// capture.
#define ON_WM_CAPTURECHANGED() \
    Q5_MAP_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); *q5_r = 0)

// Commands and control notifications: afx_msg void memberFxn().
#define ON_COMMAND(id, memberFxn) Q5_MAP_ENTRY(WM_COMMAND, 0, id, id, (self->*memberFxn)(); *q5_r = 0)
// Both ends belong to the range, as the entries for one id pass it twice. The handler receives the
// id that came: with 100 to 103, item 102 calls it with 102.
#define ON_COMMAND_RANGE(id, last, memberFxn) \
    Q5_MAP_ENTRY(WM_COMMAND, 0, id, last, (self->*memberFxn)(LOWORD(wParam)); *q5_r = 0)
// memberFxn is a pointer to member, written as &Class::Method, of a method without parameters. The
// entry reports the message as handled in any case, so the handler cannot pass it on.
#define ON_CONTROL(code, id, memberFxn) Q5_MAP_ENTRY(WM_COMMAND, code, id, id, (self->*memberFxn)(); *q5_r = 0)
#define ON_CONTROL_RANGE(code, id, last, memberFxn) \
    Q5_MAP_ENTRY(WM_COMMAND, code, id, last, (self->*memberFxn)(LOWORD(wParam)); *q5_r = 0)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
// Uses the same code as ON_LBN_SELCHANGE, so the two macros make equal entries for the same id.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
// afx_msg void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, memberFxn) \
    Q5_MAP_ENTRY(WM_NOTIFY, code, id, id, (self->*memberFxn)(reinterpret_cast<NMHDR*>(lParam), q5_r))
// The id comes from the record's idFrom, not from wParam. As with ON_NOTIFY the macro sets no
// result, so the handler has to write its LRESULT itself.
#define ON_NOTIFY_RANGE(code, id, last, memberFxn)                                                      \
    Q5_MAP_ENTRY(WM_NOTIFY, code, id, last,                                                             \
                 (self->*memberFxn)(UINT(reinterpret_cast<NMHDR*>(lParam)->idFrom), reinterpret_cast<NMHDR*>(lParam), q5_r))
// Reflected to the control itself; the entry declines other codes.
#define Q5_MAP_ENTRY_IF(msg, cond, body)                                        \
    {UINT(msg), 0, 0, 0,                                                       \
     [](CCmdTarget* q5_t, UINT, WPARAM wParam, LPARAM lParam, LRESULT* q5_r) -> BOOL { \
         auto* self = static_cast<ThisClass*>(q5_t);                           \
         (void)wParam;                                                         \
         (void)lParam;                                                         \
         if (!(cond)) return FALSE;                                            \
         body;                                                                 \
         return TRUE;                                                          \
     }},
// The entry's code field stays 0 and the code is checked inside instead. Declining with FALSE lets
// a control have several reflecting entries for the one message, WM_REFLECT_BASE + WM_NOTIFY,
// which is 0xBC4E.
#define ON_NOTIFY_REFLECT(notifyCode, memberFxn)                                                \
    Q5_MAP_ENTRY_IF(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code == UINT(notifyCode), \
                    (self->*memberFxn)(reinterpret_cast<NMHDR*>(lParam), q5_r))
// Here the code is wParam's high word: 0x030003E9 is EN_CHANGE (0x0300) from control 1001. The
// handler takes no arguments, as the control is the object itself.
#define ON_CONTROL_REFLECT(notifyCode, memberFxn) \
    Q5_MAP_ENTRY_IF(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam) == UINT(notifyCode), (self->*memberFxn)(); *q5_r = 0)
// Needs a DrawItem method in the class that owns the map; CWnd declares none, so the entry does
// not compile without it.
#define ON_WM_DRAWITEM_REFLECT()                                                                           \
    Q5_MAP_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0,                                                   \
                 self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); *q5_r = TRUE)
