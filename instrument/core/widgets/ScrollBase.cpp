// CScrollWnd and CScrollBase: the scrolling container of the settings pages.
#include "ScrollBase.h"

#include "CL.h"
#include "EditFloat.h"
#include "WidgetMessages.h"

#include <algorithm>
#include <climits>
#include <vector>

// Scrolls a window by moving its child windows and keeps its bars in step with its size. Bar
// messages and the wheel both become a change of position that OnScrollBy limits to the range and
// ScrollToDevicePosition carries out. UpdateBars decides which bars are needed whenever the window
// or the scrollable area changes size. The position lives in the scroll bars themselves, so the
// children must be moved by exactly the change stored there. CScrollBase adds measuring its area
// from the children and giving them back to the parent before its window goes.
IMPLEMENT_DYNAMIC(CScrollWnd, CWnd)
IMPLEMENT_DYNCREATE(CScrollBase, CScrollWnd)

BEGIN_MESSAGE_MAP(CScrollWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_PAINT()
    ON_WM_LBUTTONUP()
    Q5_MAP_ENTRY(WM_SCROLLVIEW_INITIALUPDATE, 0, 0, 0, self->OnInitialUpdate(); *q5_r = 0)
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CScrollBase, CScrollWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Allocation sites of the container.
constexpr int kMemDestructor = 40001;
constexpr int kMemDestroy = 40002;
constexpr int kMemSizes = 40010;

// The system setting's value for "a page per notch".
[[maybe_unused]] constexpr UINT kWheelPageScroll = UINT_MAX;

// Takes a snapshot of the direct children, which the caller must delete. HandChildrenToParent
// needs it because SetParent changes the sibling chain that a direct walk would be following.
std::vector<HWND>* ChildList(HWND parent, int checkNumber) {
    auto* list = new std::vector<HWND>;
    CL::_CHECK_MEM(list, checkNumber);
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        list->push_back(h);
    return list;
}

// Reaches direct children only. Windows without a permanent CWnd are passed over, since their
// class cannot be tested.
void PostToEditFloats(HWND parent, UINT msg, WPARAM w, LPARAM l) {
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        CWnd* child = CWnd::FromHandlePermanent(h);
        if (child && child->IsKindOf(RUNTIME_CLASS(CEditFloat)))
            ::PostMessage(h, msg, w, l);
    }
}

} // namespace

// ---- CScrollWnd -------------------------------------------------------------

CScrollWnd::CScrollWnd() : m_clrBk(::GetSysColor(COLOR_WINDOW)) {}

// The page is settled before the line, which is derived from it: a height of 300 gives a page of
// 30 and a line of 3. Without a window the sizes are only stored, and the bars wait for a later
// UpdateBars.
void CScrollWnd::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    const int oldMapMode = m_nMapMode;
    m_nMapMode = mapMode;
    m_sizeTotalLog = total;
    m_sizeTotal = SIZE{total.cx, total.cy < 0 ? -total.cy : total.cy};
    m_sizePage = SIZE{page.cx, page.cy < 0 ? -page.cy : page.cy};
    m_sizeLine = SIZE{line.cx, line.cy < 0 ? -line.cy : line.cy};
    if (m_sizePage.cx == 0)
        m_sizePage.cx = m_sizeTotal.cx / 10;
    if (m_sizePage.cy == 0)
        m_sizePage.cy = m_sizeTotal.cy / 10;
    if (m_sizeLine.cx == 0)
        m_sizeLine.cx = m_sizePage.cx / 10;
    if (m_sizeLine.cy == 0)
        m_sizeLine.cy = m_sizePage.cy / 10;
    if (m_hWnd) {
        UpdateBars();
        if (oldMapMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

CPoint CScrollWnd::GetScrollPosition() const {
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

SIZE CScrollWnd::GetScrollBarSizes() const {
    const bool border = (GetStyle() & WS_BORDER) != 0;
    const int extra = border ? 0 : 4;
    return SIZE{::GetSystemMetrics(SM_CXVSCROLL) + extra, ::GetSystemMetrics(SM_CYHSCROLL) + extra};
}

// Adds shown bars back in, so the result does not depend on whether they are visible now: a client
// 183 wide beside a 17-pixel bar counts as 200. UpdateBars can then decide afresh which bars are
// needed.
bool CScrollWnd::GetTrueClientSize(SIZE& client, SIZE& bars) {
    CRect r;
    GetClientRect(&r);
    client = SIZE{r.Width(), r.Height()};
    bars = GetScrollBarSizes();
    const DWORD style = GetStyle();
    // The layer takes exactly the system's width off for a shown bar.
    if (style & WS_VSCROLL)
        client.cx += ::GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        client.cy += ::GetSystemMetrics(SM_CYHSCROLL);
    return bars.cx < client.cx && bars.cy < client.cy;
}

// A shown bar is recognised by its window style, so a hidden bar makes that direction
// unscrollable.
bool CScrollWnd::ScrollableNow(int bar) const {
    return (GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

// Does no range check; callers clamp first. The old position is read before the new one is stored,
// because their difference is what moves the children: going from 0 to 40 takes a child at y 100
// to y 60.
void CScrollWnd::ScrollToDevicePosition(POINT p) {
    const int oldX = GetScrollPos(SB_HORZ), oldY = GetScrollPos(SB_VERT);
    SetScrollPos(SB_HORZ, p.x);
    SetScrollPos(SB_VERT, p.y);
    const int dx = p.x - oldX, dy = p.y - oldY;
    if (dx == 0 && dy == 0)
        return;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        CRect r;
        ::GetWindowRect(h, &r);
        ScreenToClient(&r);
        ::SetWindowPos(h, nullptr, r.left - dx, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // With a rectangle the layer scrolls the picture only: the children are moved above.
    CRect client;
    GetClientRect(&client);
    ScrollWindow(-dx, -dy, &client, &client);
}

// Clamps to the bar's limit, so with a limit of 100 a request for 150 ends at 100. A direction
// without a bar goes to 0, unlike in OnScrollBy, which leaves it where it is.
void CScrollWnd::ScrollToPosition(POINT p) {
    p.x = std::clamp<int>(p.x, 0, std::max(GetScrollLimit(SB_HORZ), 0));
    p.y = std::clamp<int>(p.y, 0, std::max(GetScrollLimit(SB_VERT), 0));
    if (!ScrollableNow(SB_HORZ))
        p.x = 0;
    if (!ScrollableNow(SB_VERT))
        p.y = 0;
    ScrollToDevicePosition(p);
}

void CScrollWnd::UpdateBars() {
    // Showing or hiding a bar changes the client size and brings OnSize back here; the flag stops
    // that recursion, so every way out below must clear it.
    if (m_bInsideUpdate || !m_hWnd)
        return;
    m_bInsideUpdate = TRUE;

    SIZE client{0, 0}, bars{0, 0};
    RECT answer{0, 0, 0, 0};
    bool fits;
    CWnd* parent = GetParent();
    if (parent && parent->SendMessage(WM_SCROLLVIEW_RECALCPARENT, 0, reinterpret_cast<LPARAM>(&answer))) {
        // The parent's rectangle: the bars count as inside it.
        client = SIZE{answer.right - answer.left, answer.bottom - answer.top};
        bars = GetScrollBarSizes();
        fits = bars.cx < client.cx && bars.cy < client.cy;
    } else {
        fits = GetTrueClientSize(client, bars);
    }
    // There is no room for bars, so both are hidden, except in an empty window, whose bars are
    // left as they are.
    if (!fits) {
        CRect r;
        GetClientRect(&r);
        if (r.Width() > 0 && r.Height() > 0)
            ShowScrollBar(SB_BOTH, FALSE);
        m_bInsideUpdate = FALSE;
        return;
    }

    // How far the content exceeds the window. Each bar takes room from the other direction, so
    // needing one may bring in the second. With total 0 x 300, client 200 x 200 and bars of 21,
    // range.cy is 100, the vertical bar is needed, and range.cx becomes -179, so no horizontal bar
    // follows.
    SIZE range{m_sizeTotal.cx - client.cx, m_sizeTotal.cy - client.cy};
    bool needH = false, needV = false;
    if (range.cx > 0) {
        needH = true;
        range.cy += bars.cy;
    }
    if (range.cy > 0) {
        needV = true;
        range.cx += bars.cx;
        if (!needH && range.cx > 0) {
            needH = true;
            range.cy += bars.cy;
        }
    }
    CPoint pos = GetScrollPosition();
    pos.x = needH ? std::clamp<int>(pos.x, 0, std::max<int>(range.cx, 0)) : 0;
    pos.y = needV ? std::clamp<int>(pos.y, 0, std::max<int>(range.cy, 0)) : 0;

    if (needH)
        client.cy -= bars.cy;
    if (needV)
        client.cx -= bars.cx;
    // Comes before the new ranges are set. A smaller range could make the system pull the stored
    // position back by itself, and the children would then miss that move.
    ScrollToDevicePosition(pos);

    // A needed bar gets page = the client's side and range 0 .. total - 1.
    auto setBar = [this](int bar, bool needed, int page, int total) {
        if (needed) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_PAGE | SIF_RANGE;
            info.nPage = UINT(std::max(page, 0));
            // The largest position is nMax - nPage + 1: a total of 300 with a page of 200 gives
            // 299 - 200 + 1 = 100, the same as range.cy above.
            info.nMax = total - 1;
            SetScrollInfo(bar, &info, TRUE);
        }
        ShowScrollBar(UINT(bar), needed);
    };
    setBar(SB_HORZ, needH, client.cx, m_sizeTotal.cx);
    setBar(SB_VERT, needV, client.cy, m_sizeTotal.cy);
    m_bInsideUpdate = FALSE;
}

BOOL CScrollWnd::OnScroll(int bar, UINT code, UINT position, BOOL doScroll) {
    const bool horizontal = bar == SB_HORZ;
    int pos = GetScrollPos(bar);
    const int before = pos;
    const int line = horizontal ? m_sizeLine.cx : m_sizeLine.cy;
    const int page = horizontal ? m_sizePage.cx : m_sizePage.cy;
    // Only the change in pos is used; the limit to the real range is applied in OnScrollBy.
    CL::ScrollReaction(pos, int(code), int(position), line, page, INT_MAX, 0);
    const SIZE change = horizontal ? SIZE{pos - before, 0} : SIZE{0, pos - before};
    const BOOL moved = OnScrollBy(change, doScroll);
    if (moved && doScroll)
        UpdateWindow();
    return moved;
}

// Returns whether the position changes, or with doScroll FALSE whether it would, without moving
// anything. A disabled window does not scroll, nor does a direction without a bar.
BOOL CScrollWnd::OnScrollBy(SIZE size, BOOL doScroll) {
    if (!ScrollableNow(SB_HORZ) || !::IsWindowEnabled(m_hWnd))
        size.cx = 0;
    if (!ScrollableNow(SB_VERT) || !::IsWindowEnabled(m_hWnd))
        size.cy = 0;
    const CPoint from = GetScrollPosition();
    CPoint to(from.x + size.cx, from.y + size.cy);
    to.x = std::clamp<int>(to.x, 0, std::max(GetScrollLimit(SB_HORZ), 0));
    to.y = std::clamp<int>(to.y, 0, std::max(GetScrollLimit(SB_VERT), 0));
    if (!ScrollableNow(SB_HORZ))
        to.x = from.x;
    if (!ScrollableNow(SB_VERT))
        to.y = from.y;
    if (to.x == from.x && to.y == from.y)
        return FALSE;
    if (doScroll)
        ScrollToDevicePosition(to);
    return TRUE;
}

int CScrollWnd::WheelLinesPerNotch() {
#ifdef Q5_DESKTOP
    UINT lines = 0;
    if (!::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        return 3;
    if (lines == kWheelPageScroll)
        return -1;
    return int(lines);
#else
    return 2;
#endif
}

BOOL CScrollWnd::OnMouseWheel(UINT keys, short delta, CPoint point) {
    // FALSE leaves a wheel turn with Shift or Ctrl unhandled. From here on the answer is TRUE even
    // if nothing moves.
    if (keys & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    const bool hasH = ScrollableNow(SB_HORZ), hasV = ScrollableNow(SB_VERT);
    if (!hasH && !hasV)
        return TRUE;
    bool horizontal = hasH && !hasV;
    // With both bars shown, the nearer edge decides: in a 200 x 200 client a pointer at (100, 190)
    // is 10 from the bottom and 100 from the right, so the scroll is horizontal.
    if (hasH && hasV) {
        CRect r;
        GetClientRect(&r);
        CPoint p = point;
        ScreenToClient(&p);
        horizontal = (r.bottom - p.y) < (r.right - p.x);
    }
    const int page = horizontal ? m_sizePage.cx : m_sizePage.cy;
    const int lineStep = horizontal ? m_sizeLine.cx : m_sizeLine.cy;
    const int perNotch = WheelLinesPerNotch();
    int shift;
    if (perNotch < 0) {
        // Whole notches only: a delta of -120 gives one page down, while -40 divides to 0.
        shift = -(delta / WHEEL_DELTA) * page;
    } else {
        // Multiplied before dividing, so part of a notch still counts: 3 lines per notch and a
        // delta of -40 give 1 line down. A positive delta gives a negative shift, that is, up.
        const int lines = -perNotch * delta / WHEEL_DELTA;
        shift = lines * lineStep;
        if (shift > page)
            shift = page; // at most a page downwards
    }
    const BOOL moved = OnScrollBy(horizontal ? SIZE{shift, 0} : SIZE{0, shift}, TRUE);
    if (moved)
        UpdateWindow();
    return TRUE;
}

void CScrollWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    UpdateBars();
}

void CScrollWnd::OnScrollMessage(int bar, UINT code, UINT pos, CScrollBar* control) {
    if (control && control->m_hWnd) {
        // A bar control other than the window's own: its owner hears of it too.
        if (CWnd* parent = GetParent())
            parent->PostMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, WPARAM(code | (pos << 16)),
                                reinterpret_cast<LPARAM>(control->m_hWnd));
    }
    // Scrolls this window in either case, also when the message came from a separate bar control.
    OnScroll(bar, code, pos, TRUE);
}

void CScrollWnd::OnHScroll(UINT code, UINT pos, CScrollBar* bar) { OnScrollMessage(SB_HORZ, code, pos, bar); }
void CScrollWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar) { OnScrollMessage(SB_VERT, code, pos, bar); }

void CScrollWnd::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_clrBk);
}

void CScrollWnd::OnLButtonUp(UINT flags, CPoint p) {
    // The entry controls get the release with zero flags and position, not the ones received here.
    PostToEditFloats(m_hWnd, WM_LBUTTONUP, 0, 0);
    CWnd::OnLButtonUp(flags, p);
}

// Scroll and command messages are posted to the parent, hover is sent. After forwarding, default
// processing still runs, except for WM_CHILD_HOVER with a parent, where the parent's answer is
// returned directly.
LRESULT CScrollWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_COMMAND:
        if (CWnd* parent = GetParent())
            parent->PostMessage(msg, w, l);
        break;
    case WM_MOUSEMOVE:
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_CHILD_HOVER, WPARAM(-1), 0);
        break;
    case WM_CHILD_HOVER:
        if (CWnd* parent = GetParent())
            return parent->SendMessage(WM_CHILD_HOVER, w, l);
        break;
    case WM_CLOSE:
    case WM_DESTROY:
        PostToEditFloats(m_hWnd, msg, w, l);
        break;
    default: break;
    }
    return CWnd::DefWindowProc(msg, w, l);
}

// ---- CScrollBase ------------------------------------------------------------

CScrollBase::CScrollBase() { m_clrBk = ::GetSysColor(COLOR_BTNFACE); }

// Covers an object deleted while its window still exists. By the time the base destructors run,
// this class's OnDestroy is no longer reached, so the children have to be handed over here.
CScrollBase::~CScrollBase() {
    if (m_hWnd && ::IsWindow(m_hWnd))
        HandChildrenToParent(kMemDestructor);
}

void CScrollBase::HandChildrenToParent(int checkNumber) {
    HWND parent = ::GetParent(m_hWnd);
    std::vector<HWND>* children = ChildList(m_hWnd, checkNumber);
    for (HWND h : *children)
        ::SetParent(h, parent);
    delete children;
}

void CScrollBase::SetScrollWndSizes() {
    std::vector<HWND>* children = ChildList(m_hWnd, kMemSizes);
    int bottom = 0;
    for (HWND h : *children) {
        CRect r;
        ::GetWindowRect(h, &r);
        ScreenToClient(&r);
        bottom = std::max<int>(bottom, r.bottom);
    }
    delete children;
    // The width of 0 means the children never call for a horizontal bar. A lowest edge at 298
    // gives a height of 300, and the zero page and line take their defaults of 30 and 3.
    SetScrollSizes(1, SIZE{0, bottom + 2}, SIZE{0, 0}, SIZE{0, 0});
}

// The parent is asked first, so the page's own handlers run only for commands the parent does not
// take.
BOOL CScrollBase::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    if (CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd)))
        if (parent->OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    return CScrollWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CScrollBase::OnDestroy() {
    CScrollWnd::OnDestroy();
    // WM_DESTROY arrives while the children still exist; moved to the parent now, they are not
    // destroyed along with this window.
    HandChildrenToParent(kMemDestroy);
}
