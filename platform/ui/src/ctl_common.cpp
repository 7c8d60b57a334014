// Helpers shared by the controls, and the out-of-line members of their wrappers.
#include "ctl_common.h"

#include <algorithm>

namespace q5::ui::ctl {

// Draws the arrow glyph, compares texts without regard to case, runs the mouse loop for drags, and
// gives the control wrappers and CWnd their out-of-line members. TrackMouse blocks its caller and
// feeds each mouse message to the callback until the left button goes up, Escape is pressed, the
// thread quits or the capture window is gone. The text getters ask for the length first and then
// fill a buffer of that size. The scroll and menu members forward to the Win32 call on m_hWnd, and
// both scroll limits derive the last reachable position from range and page.
void Arrow(HDC dc, const RECT& r, int direction, COLORREF c) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A quarter of the shorter side, but at least 2 so a tiny button still shows a triangle: 16 by
    // 16 gives 4, while 6 by 6 would give 1 and is raised to 2.
    const int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT p[3];
    switch (direction) {
    case 0: p[0] = {cx - s, cy + s / 2}; p[1] = {cx + s, cy + s / 2}; p[2] = {cx, cy - s / 2 - 1}; break;
    case 1: p[0] = {cx - s, cy - s / 2}; p[1] = {cx + s, cy - s / 2}; p[2] = {cx, cy + s / 2 + 1}; break;
    case 2: p[0] = {cx + s / 2, cy - s}; p[1] = {cx + s / 2, cy + s}; p[2] = {cx - s / 2 - 1, cy}; break;
    default: p[0] = {cx - s / 2, cy - s}; p[1] = {cx - s / 2, cy + s}; p[2] = {cx + s / 2 + 1, cy}; break;
    }
    HBRUSH b = CreateSolidBrush(c);
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, pen);
    Polygon(dc, p, 3);
    // The old objects go back into the DC first, because a brush or pen must not be deleted while
    // it is selected.
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(pen);
}

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
    return CString(a.c_str()).CompareNoCase(b.c_str());
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) return false;
    return CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

void TrackMouse(HWND capture, const std::function<void(UINT msg, POINT screen)>& track) {
    SetCapture(capture);
    for (;;) {
        MSG m{};
        if (!GetMessage(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));  // the thread's own loop ends too
            break;
        }
        const bool client = m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK;
        const bool nonClient = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK;
        if (!client && !nonClient) {
            // Escape ends the loop without a final call to track, so a caller that must tell a
            // cancel from a release has to notice that no WM_LBUTTONUP came.
            if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
            DispatchMessage(&m);
            if (!IsWindow(capture)) return;
            continue;
        }
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // Client messages carry client coordinates, while non-client ones already hold screen
        // coordinates.
        if (client) ClientToScreen(m.hwnd, &p);
        // The non-client messages run in the same order as the client ones, so a fixed shift maps
        // them: WM_NCLBUTTONDOWN 0xA1 - 0xA0 + 0x200 is 0x201, WM_LBUTTONDOWN.
        const UINT msg = client ? m.message : m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
        track(msg, p);
        if (msg == WM_LBUTTONUP || !IsWindow(capture)) break;
    }
    // A callback or a dispatched message may have moved the capture elsewhere; that new owner
    // keeps it.
    if (GetCapture() == capture) ReleaseCapture();
}

} // namespace q5::ui::ctl

// ---- wrappers ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CButton, CWnd)
    ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

void CListBox::GetText(int index, CString& text) const {
    const int n = GetTextLen(index);
    // A negative length is the error answer for a bad index; the caller then gets an empty text,
    // not its old content.
    if (n < 0) {
        text.Empty();
        return;
    }
    LPTSTR buffer = text.GetBuffer(n + 1);
    GetText(index, buffer);
    text.ReleaseBuffer(n);
}

void CComboBox::GetLBText(int index, CString& text) const {
    const int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    LPTSTR buffer = text.GetBuffer(n + 1);
    GetLBText(index, buffer);
    text.ReleaseBuffer(n);
}

int CScrollBar::GetScrollLimit() {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_CTL, &si);
    // With nMax 99 and a page of 10 the last position is 99 - 9 = 90; without a page it is nMax
    // itself.
    return si.nMax - std::max(int(si.nPage) - 1, 0);
}

// CWnd's scroll-bar and menu members.
BOOL CWnd::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw) {
    if (!info) return FALSE;
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) {
    if (!info) return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}
void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
void CWnd::ShowScrollBar(UINT bar, BOOL show) { ::ShowScrollBar(m_hWnd, int(bar), show); }
BOOL CWnd::EnableScrollBar(int bar, UINT arrows) { return ::EnableScrollBar(m_hWnd, UINT(bar), arrows); }

int CWnd::GetScrollLimit(int bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, bar, &si);
    return si.nMax - std::max(int(si.nPage) - 1, 0);
}

CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
