/*
 * Draws one help entry as its own child window, marks found text in it and turns mouse clicks into
 * messages for the help window. SetText breaks the text and hands over to SetBrokenText, which
 * keeps the lines that SetFindText searches and OnPaint draws. Hits are stored as positions in
 * those lines, so SetFindText belongs after the lines are set.
 */
#include "ColorTextML.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CColorTextML, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CColorTextML::CColorTextML() = default;

// pText must not be null. The inner scope ends the font selection and the measuring before
// SetBrokenText resizes the window.
void CColorTextML::SetText(COLORREF color, std::u16string* pText, int nWidth) {
    CClientDC dc(this);
    CTextLines lines;
    {
        CSelectFont font(&dc, m_pFont);
        CDCTextMeasure measure(&dc);
        BreakText(measure, *pText, nWidth, lines);
    }
    SetBrokenText(color, pText, lines, nWidth);
}

void CColorTextML::SetBrokenText(COLORREF color, std::u16string* pText, const CTextLines& lines, int nWidth) {
    m_crText = color;
    m_pText = pText;
    m_lines = lines;
    m_nLines = m_lines.nLines;
    m_nLineHeight = m_lines.nLineHeight;
    SetWindowPos(nullptr, 0, 0, nWidth, m_nLines * m_nLineHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CColorTextML::SetFindText(const char16_t* pszFind) {
    if (!pszFind) {
        m_nFindLen = 0;
        m_aFound.clear();
        Invalidate();
        return;
    }
    std::u16string_view find(pszFind);
    // At most 40 characters count, which leaves room for the closing zero in the 41 of m_szFind.
    find = find.substr(0, 40);
    std::copy(find.begin(), find.end(), m_szFind);
    m_szFind[find.size()] = 0;
    m_nFindLen = int(find.size());
    m_aFound = m_pText ? FindInLines(*m_pText, m_lines, find) : std::vector<unsigned long>{};
    Invalidate();
}

CWnd* CColorTextML::HelpWindow() {
    CWnd* parent = GetParent();
    return parent ? parent->GetParent() : nullptr;
}

void CColorTextML::DrawFoldBox(CDC* pDC) {
    // The side is made odd so that the cross has a true middle: a line height of 16 gives s = 13,
    // a box over x 4 to 16 and an upright stroke at x = 10.
    int s = m_nLineHeight - 3;
    if (s % 2 == 0)
        --s;
    CPen pen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
    CPen* old = pDC->SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
    pDC->Rectangle(4, 3, s + 4, s + 3);
    pDC->MoveTo(6, s / 2 + 3);
    pDC->LineTo(s + 2, s / 2 + 3);
    if (!m_bUnfolded) {
        pDC->MoveTo(s / 2 + 4, 5);
        pDC->LineTo(s / 2 + 4, s + 1);
    }
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(old);
}

void CColorTextML::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const COLORREF back = m_crBack == COLORREF(-1) ? dc.GetBkColor() : m_crBack;
    dc.FillSolidRect(&client, back);
    CRect frame = client;
    if (m_bBox) {
        DrawFoldBox(&dc);
        frame.left += m_nLineHeight + 2;
    }
    if (m_nLines > 0 && m_pText) {
        CSelectFont font(&dc, m_pFont);
        dc.SetTextColor(m_crText);
        dc.SetBkColor(back);
        const int x = m_bBox ? 2 * m_nLineHeight : 0;
        for (int l = 0; l < m_nLines; ++l) {
            if (m_lines.anLen[l] <= 0)
                continue;
            const char16_t* line = m_pText->c_str() + m_lines.anStart[l];
            const int y = l * m_nLineHeight;
            dc.TextOut(x, y, line, m_lines.anLen[l]);
            if (m_nFindLen <= 0 || m_aFound.empty())
                continue;
            dc.SetBkColor(RGB(0, 0, 0x80));
            dc.SetTextColor(RGB(0xFF, 0xFF, 0));
            for (unsigned long f : m_aFound) {
                if (int(f >> 16) != l)
                    continue;
                const int column = int(f & 0xFFFF);
                const int before = column ? dc.GetTextExtent(line, column).cx : 0;
                // The length is cut at the end of the line: from column 8 of a line of 10, only 2
                // characters are marked even when 5 were sought.
                dc.TextOut(x + before, y, line + column, std::min(m_nFindLen, m_lines.anLen[l] - column));
            }
            // Without this the next line would be drawn in the marking colours.
            dc.SetTextColor(m_crText);
            dc.SetBkColor(back);
        }
    }
    if (m_bPressed)
        dc.Draw3dRect(&frame, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
}

void CColorTextML::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_nLink < 0) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    m_bPressed = true;
    Invalidate();
}

void CColorTextML::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_bNoClick) {
        CWnd::OnLButtonUp(nFlags, point);
        return;
    }
    const int id = GetDlgCtrlID();
    CWnd* help = HelpWindow();
    // The fold area spans the indent before the text and 2 pixels more, on the first line only.
    // The message is posted, so this handler has finished before the help window acts.
    if (m_bBox && CRect(0, 0, 2 * m_nLineHeight + 2, m_nLineHeight).PtInRect(point)) {
        if (help)
            help->PostMessage(WM_HELP_FOLD, 0, LPARAM(id));
        CWnd::OnLButtonUp(nFlags, point);
        return;
    }
    m_bPressed = false;
    if (help)
        help->PostMessage(WM_HELP_LINK, WPARAM(m_nLink), LPARAM(id));
}
