/*
 * Fills a toolbar with buttons, turns pointer moves over it into button ids for the parent window,
 * and draws a text tip that a timer takes away. PreTranslateMessage catches the move, HoverButtons
 * reads the toolbar's present state and HitTestButtons picks the button from it. SetCheckButtons
 * has to run before the buttons are added, because SetButtons consults that list as it creates
 * each one. In the tip, ShowMyToolTip starts the timer and notes the time, OnTimer compares it,
 * and HideMyToolTip clears both.
 */
#include "PMCommandBar.h"

#include "CL.h"
#include "QentisMessages.h"

#include <platform/toolbar_resource.h>

#include <algorithm>
#include <memory>

// A button owns its right edge but not its left one. With firstLeft 0 and widths 30, 6 (separator)
// and 30, x = 30 gives the first button with centre 15, x = 31 gives -1 with centre 33, and an x
// outside the row gives -1 with the row's right end, 66.
HoverHit HitTestButtons(const std::vector<HoverButton>& buttons, int firstLeft, int x) {
    int left = firstLeft;
    for (const HoverButton& b : buttons) {
        if (b.hidden)
            continue;
        const int right = left + b.width;
        if (left < x && x <= right)
            return {b.id == 0 ? -1 : b.id, left + b.width / 2};
        left = right;
    }
    return {-1, left};
}

// ---- CPMCommandBar ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPMCommandBar, CCommandBar)

BEGIN_MESSAGE_MAP(CPMCommandBar, CCommandBar)
END_MESSAGE_MAP()

void CPMCommandBar::SetCheckButtons(int count, const UINT* ids) {
    // The clamp keeps both this copy and the search in IsCheckButton inside the fixed array.
    m_nCheckCount = std::clamp(count, 0, kMaxCheckButtons);
    for (int i = 0; i < m_nCheckCount; ++i)
        m_CheckIds[i] = ids ? ids[i] : 0;
}

bool CPMCommandBar::IsCheckButton(UINT id) const {
    return std::find(m_CheckIds, m_CheckIds + m_nCheckCount, id) != m_CheckIds + m_nCheckCount;
}

bool CPMCommandBar::LoadToolBar(UINT id) {
    q5::ui::ToolBarResource bar;
    if (!q5::ui::ReadToolBarResource(MAKEINTRESOURCE(id), bar))
        return false;
    // The buttons go in before the bitmap, since SetButtons numbers their images from the count
    // the image list has at that moment.
    if (!SetButtons(bar.ids.data(), int(bar.ids.size())))
        return false;
    SetSizes(CSize(bar.image.cx + 7, bar.image.cy + 7), bar.image);
    return CCommandBar::LoadBitmap(id) != FALSE;
}

bool CPMCommandBar::SetButtons(const UINT* ids, int count) {
    if (!m_hWnd || count < 0)
        return false;
    // With an image list, new buttons are appended and their images follow those present; without
    // one, the old buttons are deleted first, at index 0 because the rest move down. With 4 images
    // in the list, ids 101, 0, 102 get image 4, a separator and image 5.
    int image = 0;
    if (HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST)))
        image = ImageList_GetImageCount(list);
    else
        for (int n = int(SendMessage(TB_BUTTONCOUNT)); n > 0; --n)
            SendMessage(TB_DELETEBUTTON, 0);
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        b.fsState = TBSTATE_ENABLED;
        b.iString = -1;
        const UINT id = ids ? ids[i] : 0;
        if (ids && id == 0) {
            b.fsStyle = TBSTYLE_SEP;
            // For a separator the toolbar control reads iBitmap as a width in pixels, so no image
            // number is used up.
            b.iBitmap = kSeparatorWidth;
        } else {
            b.idCommand = int(id);
            b.fsStyle = IsCheckButton(id) ? TBSTYLE_CHECK : TBSTYLE_BUTTON;
            b.iBitmap = image++;
        }
        // A failure here leaves the buttons added so far in the bar and m_nCount unchanged.
        if (!SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b)))
            return false;
    }
    m_nCount = count;
    m_bDelayedButtonLayout = true;
    return true;
}

std::vector<HoverButton> CPMCommandBar::HoverButtons() const {
    std::vector<HoverButton> out;
    const int n = int(SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (!SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b)))
            continue;
        HoverButton h;
        h.id = (b.fsStyle & TBSTYLE_SEP) ? 0 : b.idCommand;
        h.hidden = (b.fsState & TBSTATE_HIDDEN) != 0;
        if (!h.hidden) {
            RECT r{};
            SendMessage(TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
            h.width = r.right - r.left;
        }
        out.push_back(h);
    }
    return out;
}

int CPMCommandBar::ButtonsRight() const {
    RECT first{};
    SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    int right = first.left;
    for (const HoverButton& b : HoverButtons())
        right += b.hidden ? 0 : b.width;
    return right;
}

void CPMCommandBar::FitToButtons(int width) {
    m_nMinWidth = width;
    Fit();
}

void CPMCommandBar::Fit() {
    if (m_nMinWidth <= 0 || !m_hWnd)
        return;
    CRect r;
    GetWindowRect(&r);
    // The width is worked out afresh, so the bar also shrinks when a button is hidden, but not
    // below m_nMinWidth.
    const int width = std::max(m_nMinWidth, ButtonsRight());
    if (width != r.Width())
        SetWindowPos(nullptr, 0, 0, width, r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CPMCommandBar::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The base class must handle the message first, so that Fit measures the buttons in their new
    // state.
    const LRESULT result = CCommandBar::WindowProc(msg, w, l);
    if (msg == TB_HIDEBUTTON)
        Fit();
    return result;
}

BOOL CPMCommandBar::PreTranslateMessage(MSG* msg) {
    // Windows may repeat WM_MOUSEMOVE without movement; comparing positions saves the parent a
    // repeated report.
    if (msg->message == WM_MOUSEMOVE && msg->hwnd == m_hWnd && msg->lParam != m_LastPos) {
        m_LastPos = msg->lParam;
        // The cast to short keeps a negative coordinate negative.
        const int x = short(LOWORD(msg->lParam));
        // The first item's left edge is where the row of buttons starts.
        RECT first{};
        SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        const HoverHit hit = HitTestButtons(HoverButtons(), first.left, x);
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_CHILD_HOVER, WPARAM(hit.id), LPARAM(hit.centre));
    }
    return CCommandBar::PreTranslateMessage(msg);
}

// ---- CMyToolTip ---------------------------------------------------------------

int CMyToolTip::s_LastX = 0;
int CMyToolTip::s_LastY = 0;

BEGIN_MESSAGE_MAP(CMyToolTip, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CMyToolTip::SetFont(CFont* font) {
    if (m_hWnd)
        SendMessage(WM_SETFONT, WPARAM(font ? HFONT(*font) : nullptr), TRUE);
    // Only the pointer is kept, so the font must outlive its use by this tip.
    m_pFont = font;
}

// A repeated request with the same id and position does nothing, so a tip that has timed out stays
// hidden until one of them changes. This works because HideMyToolTip leaves m_nCurrentId alone.
void CMyToolTip::ShowMyToolTip(int id, const CString& text, int x, int y) {
    if (!m_hWnd)
        return;
    if (id <= 0 || text.IsEmpty()) {
        if (m_nCurrentId > 0) {
            HideMyToolTip();
            m_nCurrentId = id;
            Invalidate();
        }
    } else if (!(id == m_nCurrentId && x == s_LastX && y == s_LastY)) {
        m_ShownAt = ::GetTickCount();
        // A running timer is not restarted; only m_ShownAt moves on, which is what delays the
        // hiding.
        if (m_nTimer == 0)
            m_nTimer = SetTimer(kTimerId, kTimerMs);
        if (!IsWindowVisible())
            ShowWindow(SW_SHOW);
        m_Text = text;
        CSize extent;
        {
            CClientDC dc(this);
            CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
            extent = dc.GetTextExtent(m_Text);
            if (old)
                dc.SelectObject(old);
        }
        // The margins match the offset of 2 in OnPaint: a text of 40 x 14 gets a window of 45 x
        // 20.
        SetWindowPos(nullptr, x, y + 5, extent.cx + 5, extent.cy + 6, SWP_NOZORDER | SWP_NOACTIVATE);
        m_nCurrentId = id;
        Invalidate();
    }
    s_LastX = x;
    s_LastY = y;
}

void CMyToolTip::HideMyToolTip() {
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        if (m_nTimer)
            KillTimer(m_nTimer);
    }
    m_ShownAt = 0;
    m_Text.Empty();
    m_nTimer = 0;
}

void CMyToolTip::OnTimer(UINT_PTR id) {
    // Unsigned subtraction gives the right age even when the tick count wraps past zero.
    if (id == kTimerId && DWORD(::GetTickCount() - m_ShownAt) > kHideAfterMs)
        HideMyToolTip();
}

void CMyToolTip::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    CL::PMTextOut(&dc, client.left + 2, client.top + 2, m_Text, m_Text.GetLength());
    if (old)
        dc.SelectObject(old);
}
