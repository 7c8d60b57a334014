/*
 * Provides a scrolling child window and the dialog that lays it out below a tool bar.
 * SetFormPositions creates the scroll window when needed, moves the dialog's other controls into
 * it and then sets the page size, from which UpdateBars works out the bars and the position.
 * Scrolling shifts controls and drawn pixels together, and OnPaint draws with its origin moved by
 * the same position. Since the controls now have the scroll window as parent, their commands are
 * posted on to the dialog. When the scroll window goes, it hands the controls back.
 */
#include "HelpWindowBase.h"

#include "LumetraDlg.h"

#include <platform/kernel.h>

#include <algorithm>
#include <vector>

CString FolderOfPath(const CString& strPath) {
    const int slash = strPath.ReverseFind(u'\\');
    return slash >= 0 ? strPath.Left(slash) : CString();
}

CString GetProgramFolder() {
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    return FolderOfPath(path);
}

// ---- CScrollWnd -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScrollWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_PAINT()
    ON_WM_MOUSEWHEEL()
    Q5_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
END_MESSAGE_MAP()

CScrollWnd::CScrollWnd() : m_clrBackground(GetSysColor(COLOR_WINDOW)) {}

// Records the page size and derives page and line steps from it; without a window the bars are
// left for a later UpdateBars. The mode is 0 until the first call, so a later change of size does
// not ask for the full repaint below.
void CScrollWnd::SetScrollSizes(int cx, int cy) {
    const int oldMode = m_nMapMode;
    m_nMapMode = SCROLL_MAP_TEXT;
    m_totalLog = CSize(cx, cy);
    m_totalDev = CSize(std::abs(cx), std::abs(cy));
    const CScrollSteps steps = DefaultScrollSteps(m_totalDev);
    m_pageDev = steps.page;
    m_lineDev = steps.line;
    if (m_hWnd) {
        UpdateBars();
        if (oldMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

CPoint CScrollWnd::GetDeviceScrollPosition() const {
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

void CScrollWnd::ScrollToDevicePosition(CPoint pt) {
    // Read before the bars change, because the shift is old minus new: going from 30 to 50 moves
    // the content by -20, that is, up.
    const CPoint old = GetDeviceScrollPosition();
    SetScrollPos(SB_HORZ, pt.x);
    SetScrollPos(SB_VERT, pt.y);
    // A scroll by nothing would only cost.
    if (old.x != pt.x || old.y != pt.y)
        ScrollWindow(old.x - pt.x, old.y - pt.y);
}

bool CScrollWnd::HasBar(int nBar) const {
    const DWORD style = GetStyle();
    return (style & (nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

void CScrollWnd::UpdateBars() {
    // Showing or hiding a bar changes the client area and can bring a WM_SIZE, whose handler calls
    // this method again. The flag stops that recursion.
    if (m_bInsideUpdate || !m_hWnd)
        return;
    m_bInsideUpdate = TRUE;
    CRect rect;
    GetClientRect(&rect);
    // Bars draw inside a bordered window: the plain system sizes.
    const CSize bars(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    // The widths of visible bars are added back to get the area without bars, so the choice does
    // not depend on what shows now: 283 beside a 17 wide bar counts as 300.
    CSize client = rect.Size();
    if (HasBar(SB_VERT))
        client.cx += bars.cx;
    if (HasBar(SB_HORZ))
        client.cy += bars.cy;
    // With no room beyond the bars themselves both are hidden, unless a side is 0, when they stay
    // as they are. The flag must be cleared on this way out too, or later updates would return at
    // once.
    if (client.cx <= bars.cx || client.cy <= bars.cy) {
        if (client.cx > 0 && client.cy > 0)
            ShowScrollBar(SB_BOTH, FALSE);
        m_bInsideUpdate = FALSE;
        return;
    }
    const CScrollBarState state = GetScrollBarState(m_totalDev, client, GetDeviceScrollPosition(), bars);
    ShowScrollBar(SB_HORZ, state.bHorz);
    ShowScrollBar(SB_VERT, state.bVert);
    ScrollToDevicePosition(state.position);
    for (int bar : {SB_HORZ, SB_VERT}) {
        const bool needed = bar == SB_HORZ ? state.bHorz : state.bVert;
        if (!needed)
            continue;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_PAGE | SIF_RANGE;
        info.nMin = 0;
        // The range ends at the last pixel, and a bar stops at nMax - nPage + 1: a page of 1000 in
        // a client of 300 scrolls to 999 - 300 + 1 = 700.
        info.nMax = (bar == SB_HORZ ? m_totalDev.cx : m_totalDev.cy) - 1;
        info.nPage = UINT(bar == SB_HORZ ? state.client.cx : state.client.cy);
        if (!SetScrollInfo(bar, &info))
            SetScrollRange(bar, 0, bar == SB_HORZ ? state.range.cx : state.range.cy);
    }
    m_bInsideUpdate = FALSE;
}

BOOL CScrollWnd::OnScroll(int nBar, UINT nCode, UINT nPos, BOOL bDoScroll) {
    const CPoint current = GetDeviceScrollPosition();
    CPoint target = current;
    if (nBar == 0)
        target.x = ScrollCodePosition(nCode, current.x, m_lineDev.cx, m_pageDev.cx, int(nPos));
    else
        target.y = ScrollCodePosition(nCode, current.y, m_lineDev.cy, m_pageDev.cy, int(nPos));
    // The difference of two ints may not fit an int, so it is taken in 64 bits and clamped.
    // Keeping the target within the page is left to OnScrollBy.
    const CSize delta(LONG(std::clamp<long long>((long long)target.x - current.x, INT_MIN, INT_MAX)),
                      LONG(std::clamp<long long>((long long)target.y - current.y, INT_MIN, INT_MAX)));
    const BOOL scrolled = OnScrollBy(delta, bDoScroll);
    if (scrolled && bDoScroll)
        Invalidate(TRUE);
    return scrolled;
}

// Moves by a distance, cut to what the bars allow, and answers whether the position changes. With
// bDoScroll FALSE it only tests and moves nothing. A direction without a bar stays still.
BOOL CScrollWnd::OnScrollBy(CSize size, BOOL bDoScroll) {
    if (!m_hWnd)
        return FALSE;
    if (!HasBar(SB_HORZ))
        size.cx = 0;
    if (!HasBar(SB_VERT))
        size.cy = 0;
    const CPoint old = GetDeviceScrollPosition();
    // At 690 with a limit of 700, a step of 50 ends at 700. The window is then shifted by the 10
    // really gained, which keeps controls and bar in step.
    auto move = [&](int bar, int from, long long delta) {
        const int limit = std::max(0, GetScrollLimit(bar));
        return int(std::clamp<long long>(from + delta, 0, limit));
    };
    const CPoint pos(move(SB_HORZ, old.x, size.cx), move(SB_VERT, old.y, size.cy));
    if (pos.x == old.x && pos.y == old.y)
        return FALSE;
    if (bDoScroll) {
        ScrollWindow(old.x - pos.x, old.y - pos.y);
        if (pos.x != old.x)
            SetScrollPos(SB_HORZ, pos.x);
        if (pos.y != old.y)
            SetScrollPos(SB_VERT, pos.y);
    }
    return TRUE;
}

void CScrollWnd::OnDraw(CDC*) {}

void CScrollWnd::OnInitialUpdate() {
    Invalidate(TRUE);
}

// Commands of the adopted controls arrive here instead of at the dialog, so they are passed up.
// They are posted, so the dialog handles them later from its queue. Mouse coordinates go along
// unchanged, still relative to this window.
LRESULT CScrollWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if ((msg == WM_COMMAND || msg == WM_LBUTTONUP) && GetParent())
        GetParent()->PostMessage(msg, w, l);
    return CWnd::DefWindowProc(msg, w, l);
}

void CScrollWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollWnd::OnHScroll(UINT nCode, UINT nPos, CScrollBar* pBar) {
    // The parent hears of horizontal scrolling even when it comes from a scroll bar control. The
    // last argument is 0, so it cannot tell which control that was. Vertical scrolling is not
    // passed on.
    if (GetParent())
        GetParent()->PostMessage(WM_HSCROLL, MAKEWPARAM(nCode, nPos), 0);
    if (pBar)
        return;
    OnScroll(0, nCode, nPos, TRUE);
}

void CScrollWnd::OnVScroll(UINT nCode, UINT nPos, CScrollBar* pBar) {
    if (pBar)
        return;
    OnScroll(1, nCode, nPos, TRUE);
}

void CScrollWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_clrBackground);
    const CPoint pos = GetDeviceScrollPosition();
    dc.SetViewportOrg(-pos.x, -pos.y);
    OnDraw(&dc);
}

// Scrolls vertically when there is a vertical bar, otherwise horizontally. FALSE means the wheel
// was not used: Shift or Ctrl was held, there is no bar, or the page is already at its end.
BOOL CScrollWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint) {
    if (nFlags & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    const bool vert = HasBar(SB_VERT);
    if (!vert && !HasBar(SB_HORZ))
        return FALSE;
    // 3 stands if the system gives no answer. UINT(-1) is the system's setting for a whole page
    // per notch and is handed on as -1.
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int n = lines == UINT(-1) ? -1 : int(lines);
    BOOL scrolled;
    if (vert)
        scrolled = OnScrollBy(CSize(0, WheelDisplacement(zDelta, n, m_lineDev.cy, m_pageDev.cy)), TRUE);
    else
        scrolled = OnScrollBy(CSize(WheelDisplacement(zDelta, n, m_lineDev.cx, m_pageDev.cx), 0), TRUE);
    // Paints the uncovered strip now instead of after the messages still queued.
    if (scrolled)
        UpdateWindow();
    return scrolled;
}

void CScrollWnd::OnMButtonDown(UINT nFlags, CPoint) {
    // Without Shift or Ctrl the press ends here and gets no default handling.
    if (nFlags & (MK_SHIFT | MK_CONTROL))
        Default();
}

// ---- CScrollBase ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScrollBase, CScrollWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CScrollBase::CScrollBase() {
    m_clrBackground = GetSysColor(COLOR_WINDOW);
}

// Destroying a window destroys its children as well, so the controls are moved out before the base
// class takes the window down.
CScrollBase::~CScrollBase() {
    if (m_hWnd)
        HandBackChildren();
}

void CScrollBase::HandBackChildren() {
    CWnd* parent = GetParent();
    // Collected first, because SetParent takes a window out of the sibling chain that this loop
    // follows. Without a parent the children become top-level windows.
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    for (HWND h : children)
        ::SetParent(h, parent ? parent->m_hWnd : nullptr);
}

void CScrollBase::OnDestroy() {
    CScrollWnd::OnDestroy();
    // WM_DESTROY reaches a window while its children still exist, so there is still time to move
    // them out.
    HandBackChildren();
}

void CScrollBase::OnDraw(CDC* pDC) {
    if (g_pHelpWindow)
        g_pHelpWindow->DrawPictures(pDC);
}

void CScrollBase::ErasePictures() {
    if (!g_pHelpWindow || !m_hWnd)
        return;
    CClientDC dc(this);
    // This device context has no shifted origin, unlike the one in OnPaint, so the scroll position
    // is handed over for the callee to apply.
    const CPoint pos = GetDeviceScrollPosition();
    g_pHelpWindow->FillPictureRects(&dc, m_clrBackground, pos.x, pos.y);
}

// ---- CBDialog ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBDialog, CDialog)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CBDialog::CBDialog(UINT nTemplate) : CDialog(nTemplate, nullptr) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(147) : nullptr;
}

CBDialog::~CBDialog() = default;

BOOL CBDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    InitCommandBar(true);
    m_nScrollWidth = 100;
    return TRUE;
}

void CBDialog::PreSubclassWindow() {
    ModifyStyle(0, WS_THICKFRAME);
    CDialog::PreSubclassWindow();
}

BOOL CBDialog::PreTranslateMessage(MSG* pMsg) {
    // F5 and F6 call their hooks and still go on to the base class. Enter stops here, so it cannot
    // press a default button.
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == KEY_F5)
            OnKeyF5();
        else if (pMsg->wParam == KEY_F6)
            OnKeyF6();
        else if (pMsg->wParam == VK_RETURN)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CBDialog::OnCommand(WPARAM w, LPARAM l) {
    // Matches only with a notification code of 0, such as a button click. Dropping it keeps the
    // base class from ending the dialog with IDOK.
    if (w == IDOK)
        return TRUE;
    return CDialog::OnCommand(w, l);
}

void CBDialog::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // A minimized dialog reports 0 by 0, and there is nothing to lay out then.
    if (cx && cy)
        SetFormPositions();
}

void CBDialog::OnSetFocus(CWnd*) {}

void CBDialog::OnClose() {
    // A modeless dialog of ours that is active is not sent WM_DESTROY: the
    // main window destroys its dialogs once, in its own clean-up.
    CDialog::OnClose();
}

void CBDialog::InitCommandBar(bool bLoad) {
    if (m_nToolBarID == 0)
        return;
    // A bar that already exists is kept, so calling this again does not create a second one.
    if (!m_wndToolBar.m_hWnd && !m_wndToolBar.CreateBar(this, m_nToolBarID, CCS_TOP)) {
        AfxMessageBox(u"Failed to create CommandBar in CBDialog\n", MB_OK);
        return;
    }
    m_pToolBar = &m_wndToolBar;
    if (bLoad && !m_wndToolBar.LoadToolBar(m_nToolBarID))
        AfxMessageBox(u"Failed to Load ToolBar CCon\n", MB_OK);
}

BOOL CBDialog::SetFormPositions() {
    CRect client;
    GetClientRect(&client);
    const int W = client.Width();
    const int H = client.Height();
    int T = 0;
    if (m_pToolBar && m_pToolBar->m_hWnd) {
        CRect bar;
        m_pToolBar->GetWindowRect(&bar);
        T = bar.Height();
    }
    if (m_wndScroll.m_hWnd) {
        m_wndScroll.MoveWindow(0, T, W, H - T);
        m_wndScroll.Invalidate();
    }
    if (m_pToolBar && m_pToolBar->m_hWnd)
        m_pToolBar->SetWindowPos(nullptr, 0, 0, W - 16, H - 16, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Listed before any control changes its parent, since that would break the walk. On later
    // calls the controls moved earlier are no longer found here.
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    if (!m_wndScroll.m_hWnd) {
        CRect window;
        GetWindowRect(&window);
        if (!m_wndScroll.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER,
                                CRect(0, T, window.Width(), window.Height() - T), this, HELP_SCROLL_ID)) {
            AfxMessageBox(u"Failed to create scroll window", MB_OK);
            return FALSE;
        }
        m_wndScroll.MoveWindow(0, T, W, H - T);
        m_wndScroll.OnInitialUpdate();
    }
    for (HWND h : children) {
        // The scroll window cannot become its own child, and the tool bar must stay put while the
        // page scrolls.
        if (h == m_wndScroll.m_hWnd || (m_pToolBar && h == m_pToolBar->m_hWnd))
            continue;
        ::SetParent(h, m_wndScroll.m_hWnd);
    }
    // Comes after the move, because the size may be taken from the scroll window's children.
    UpdateScrollSizes();
    return TRUE;
}

void CBDialog::UpdateScrollSizes() {
    // The starting values are minimums. With m_bSizeFromChildren set, the furthest control edges
    // raise them: edges at 640 and 480 give a page of 640 by 482.
    int width = m_nScrollWidth;
    int height = 100;
    if (m_bSizeFromChildren && m_wndScroll.m_hWnd) {
        for (HWND h = ::GetWindow(m_wndScroll.m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            CRect r;
            ::GetWindowRect(h, &r);
            m_wndScroll.ScreenToClient(&r);
            if (r.right >= width)
                width = r.right;
            if (r.bottom >= height)
                height = r.bottom;
        }
    }
    m_wndScroll.SetScrollSizes(width, height + 2);
}
