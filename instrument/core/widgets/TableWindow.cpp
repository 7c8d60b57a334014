/*
 * Keeps a memory bitmap the size of the client area, draws the visible part of the store into it
 * and copies it to the screen in one step. Scrolling, clicks and appended rows move only the top
 * row, left column or selection and invalidate the window; the next paint does the drawing and
 * then refreshes both scroll bars. A resize drops the bitmap, which the next paint builds again
 * after measuring the font anew. Painting, the vertical scroll and the row updates run under the
 * same critical section, so the store does not change halfway through a picture.
 */
#include "TableWindow.h"

#include "CL.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CTableWindow, CWnd)
    ON_WM_SETFOCUS()
    ON_WM_PAINT()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CTableWindow::CTableWindow() {
    m_pCS = new CCriticalSection;
    CL::_CHECK_MEM(m_pCS, 99999);
}

CTableWindow::~CTableWindow() {
    ReleaseImage();
    if (!m_bExternalCS) delete m_pCS;
}

void CTableWindow::Pause(DWORD ms) { ::Sleep(ms); }

// The window's own section is deleted here, so no thread may hold it or wait for it during the
// call. A lent section is never deleted, neither by a later call nor by the destructor. Null
// leaves the present section in force.
void CTableWindow::SetExternalCS(CCriticalSection* cs) {
    if (!cs) return;
    if (!m_bExternalCS) delete m_pCS;
    m_pCS = cs;
    m_bExternalCS = true;
}

// A null text keeps the string set before. A match is marked when it starts at a character
// position from "from" up to, but not including, "to".
void CTableWindow::SetHighlight(bool on, CString* text, COLORREF colour, int from, int to) {
    m_clrHighlight = colour;
    m_bHighlight = on;
    if (text) m_strHighlight = *text;
    m_nHighlightFrom = from;
    m_nHighlightTo = to;
}

int CTableWindow::HeaderRows() { return m_pStore ? std::max(0, m_pStore->HeaderRowCount()) : 0; }

long CTableWindow::GetCount() { return m_pStore ? m_pStore->GetCount() : 0; }

long CTableWindow::GetFullCount() { return m_pStore ? m_pStore->GetCount() + HeaderRows() : 0; }

int CTableWindow::GetRowCount() { return m_pStore ? m_nRows - HeaderRows() : m_nRows; }

// Without a device context it measures with m_pFont on the window itself; a context passed in is
// measured with the font already selected there. One letter is enough because the text is fixed
// pitch. With a letter 8 wide and 15 high, a client area of 645 by 300 gives 80 characters and 300
// / 16 = 18 rows; a row cut off at the bottom is not counted.
void CTableWindow::SetRowsAndSymbols(CDC* dc) {
    if (!m_hWnd) return;
    CClientDC own(this);
    CFont* old = nullptr;
    if (!dc) {
        dc = &own;
        if (m_pFont) old = dc->SelectObject(m_pFont);
    }
    const CSize y = dc->GetTextExtent(u"Y", 1);
    if (old) dc->SelectObject(old);
    // At least 1, since both values are divisors here and in the click handler.
    m_nRowHeight = std::max<int>(1, y.cy + 1);
    m_nCharWidth = std::max<int>(1, y.cx);
    CRect r;
    GetClientRect(&r);
    m_nRows = r.Height() / m_nRowHeight;
    m_nSymbolsInRow = UINT(std::max<int>(0, r.Width() / m_nCharWidth));
}

void CTableWindow::ResetContent() {
    if (m_pStore) m_pStore->Clear();
}

void CTableWindow::ClearWindow() {
    {
        CSingleLock lock(m_pCS, TRUE);
        if (m_pStore) m_pStore->Clear();
        m_nTop = 0;
    }
    Invalidate(FALSE);
}

void CTableWindow::AfterAddVStatus(UINT rows) {
    {
        CSingleLock lock(m_pCS, TRUE);
        // Follows the end of the table only if the view stood there. With 20 rows shown and top 5,
        // a count of 25 moves the top to 6, while 24 or 26 leaves it alone. The test is for
        // equality, so call this after each appended row. The 64-bit casts keep the comparison
        // signed.
        if (std::int64_t(rows) >= m_nRows && std::int64_t(rows) == std::int64_t(m_nRows) + m_nTop) ++m_nTop;
        UpdateVScroll();
    }
    Invalidate(FALSE);
}

void CTableWindow::ReleaseImage() {
    // The presence of the DC tells OnPaint that the image is built, so both objects must go
    // together.
    if (m_dcMem.m_hDC) m_dcMem.DeleteDC();
    if (m_bmpMem.GetSafeHandle()) m_bmpMem.DeleteObject();
}

CString CTableWindow::ShownText(long row) {
    CString text;
    m_pStore->GetText(row, text);
    // A row shorter than the scroll offset shows as empty. With offset 10 and 80 characters per
    // row, characters 10 to 89 are returned.
    if (m_nLeft >= text.GetLength()) return CString();
    return text.Mid(int(m_nLeft), int(m_nSymbolsInRow));
}

void CTableWindow::UpdateHScroll() {
    if (!m_bHScroll || !m_hWnd) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The last position a scroll bar reaches is nMax - nPage + 1: for 200 columns and 80 shown
    // characters 199 - 80 + 1 = 120, the same limit OnHScroll uses.
    si.nMax = std::max(1, m_nColumnCount - 1);
    si.nPage = m_nSymbolsInRow;
    si.nPos = int(m_nLeft);
    SetScrollInfo(SB_HORZ, &si, TRUE);
}

void CTableWindow::UpdateVScroll() {
    if (!m_bVScroll || !m_hWnd) return;
    const int h = HeaderRows();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max<int>(1, m_pStore ? int(h + GetCount()) : 1);
    si.nPage = UINT(std::max(0, h + m_nRows - 1));
    si.nPos = int(m_nTop);
    SetScrollInfo(SB_VERT, &si, TRUE);
}

void CTableWindow::OnSetFocus(CWnd*) {}

void CTableWindow::OnPaint() {
    CPaintDC dc(this);
    CSingleLock lock(m_pCS, TRUE);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    if (!m_dcMem.m_hDC) {
        if (!m_dcMem.CreateCompatibleDC(&dc)) return;
        if (!m_bmpMem.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) {
            // Without this the next paint would take the DC for a finished image and draw with no
            // bitmap.
            m_dcMem.DeleteDC();
            return;
        }
        SetRowsAndSymbols();
    }
    CBitmap* oldBmp = m_dcMem.SelectObject(&m_bmpMem);
    CFont* oldFont = m_bExternalFont && m_pFont ? m_dcMem.SelectObject(m_pFont) : nullptr;
    m_dcMem.FillSolidRect(&client, m_clrBk);
    if (m_bRecalc) {
        SetRowsAndSymbols(&m_dcMem);
        m_bRecalc = false;
    }
    const int h = HeaderRows();
    const long full = GetFullCount();
    const int rh = m_nRowHeight;
    if (m_pStore && full > 0) {
        m_dcMem.SetBkMode(TRANSPARENT);
        for (int k = 0; k < h && k < full; ++k) {
            m_dcMem.FillSolidRect(0, k * rh, client.Width(), rh, ::GetSysColor(COLOR_BTNFACE));
            m_dcMem.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
            m_dcMem.TextOut(0, k * rh, ShownText(k));
        }
        // r is the line on screen and r + m_nTop the store row. With one header row and top 5, the
        // first line below the band shows store row 6, which is record 5; hence the h added to
        // m_nCurSel.
        for (int r = h; r + m_nTop < full && r < m_nRows; ++r) {
            const int y = r * rh;
            if (m_bWithCurSel && r + m_nTop == h + m_nCurSel)
                m_dcMem.FillSolidRect(CRect(0, y + 1, client.right, y + rh), m_clrHighlight);
            m_dcMem.SetTextColor(m_pStore->GetColor(r + m_nTop));
            m_dcMem.TextOut(0, y, ShownText(r + m_nTop));
        }
        if (m_bHighlight && !m_strHighlight.IsEmpty()) {
            m_dcMem.SetBkMode(OPAQUE);
            m_dcMem.SetBkColor(m_clrHighlight);
            const int c = m_dcMem.GetTextExtent(u"0", 1).cx;
            // The data rows on screen, each with the record it shows: the
            // header band is never marked, whatever the number of header rows.
            for (int i = h; i < m_nRows && m_nTop + i < full; ++i) {
                CString text;
                m_pStore->GetText(i + m_nTop, text);
                m_dcMem.SetTextColor(m_pStore->GetColor(i + m_nTop));
                // Matches are painted over the text already drawn, and the search resumes after
                // each one, so they do not overlap. At offset 10 and 8 pixels per character, a
                // match at 12 lands at x = 16; one left of the view gets a negative x and is
                // clipped.
                for (int p = text.Find(m_strHighlight, std::max(0, m_nHighlightFrom)); p >= 0 && p < m_nHighlightTo;
                     p = text.Find(m_strHighlight, p + m_strHighlight.GetLength()))
                    m_dcMem.TextOut(c * (p - int(m_nLeft)), i * rh, m_strHighlight);
            }
        }
    }
    if (m_nVertLines > 0 && m_pVertLines) {
        const COLORREF inverse = RGB(255 - GetRValue(m_clrBk), 255 - GetGValue(m_clrBk), 255 - GetBValue(m_clrBk));
        CPen band(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT)), rows(PS_SOLID, 1, inverse);
        CPen* oldPen = m_dcMem.SelectObject(&band);
        for (int i = 0; i < m_nVertLines; ++i) {
            const int x = m_nCharWidth * m_pVertLines[i] + 2;
            m_dcMem.SelectObject(&band);
            m_dcMem.MoveTo(x, 1);
            m_dcMem.LineTo(x, h * rh - 1);
            m_dcMem.SelectObject(&rows);
            m_dcMem.MoveTo(x, h * rh + 1);
            m_dcMem.LineTo(x, rh * m_nRows);
        }
        // The two pens are local and must not be selected when they are destroyed.
        m_dcMem.SelectObject(oldPen);
    }
    Pause(1);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &m_dcMem, 0, 0, SRCCOPY);
    if (oldFont) m_dcMem.SelectObject(oldFont);
    // A bitmap still selected into a DC cannot be deleted, so ReleaseImage depends on this.
    m_dcMem.SelectObject(oldBmp);
    Pause(1);
    UpdateHScroll();
    UpdateVScroll();
}

void CTableWindow::OnHScroll(UINT code, UINT pos, CScrollBar*) {
    if (m_nColumnCount == 0) return;
    int p = int(m_nLeft);
    CL::ScrollReaction(p, int(code), int(pos), 1, int(m_nSymbolsInRow / 2),
                       std::max(0, m_nColumnCount - int(m_nSymbolsInRow)), 0);
    m_nLeft = p;
    Invalidate(FALSE);
    CSingleLock lock(m_pCS, TRUE);
    Pause(10);
    UpdateHScroll();
}

void CTableWindow::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    {
        CSingleLock lock(m_pCS, TRUE);
        const int h = HeaderRows();
        const long records = GetCount();
        if (!m_pStore || records <= 0 || m_nRows >= h + records) return;
        int p = int(m_nTop);
        CL::ScrollReaction(p, int(code), int(pos), 1, h + m_nRows - 1, int(h + records - m_nRows), 0);
        m_nTop = p;
        Pause(10);
        UpdateVScroll();
    }
    Invalidate(FALSE);
}

void CTableWindow::OnLButtonDown(UINT flags, CPoint p) {
    if (m_bWithCurSel && m_nRowHeight > 0) {
        bool picked = false;
        {
            CSingleLock lock(m_pCS, TRUE);
            const long record = p.y / m_nRowHeight + m_nTop - HeaderRows();
            if (record >= m_nTop && record < GetCount()) {
                m_nCurSel = int(record);
                picked = true;
            }
        }
        if (picked) {
            Invalidate(TRUE);
            // Sent after the lock is released, so the parent's handler does not run inside this
            // function's hold on the section.
            if (CWnd* parent = GetParent()) parent->SendMessage(WM_CURSOR_STATE, 0, reinterpret_cast<LPARAM>(m_hWnd));
        }
    }
    CWnd::OnLButtonDown(flags, p);
}

void CTableWindow::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    {
        CSingleLock lock(m_pCS, TRUE);
        ReleaseImage();
    }
    SetRowsAndSymbols();
    m_bRecalc = true;
}

void CTableWindow::OnDestroy() {
    {
        CSingleLock lock(m_pCS, TRUE);
        ReleaseImage();
    }
    CWnd::OnDestroy();
}
