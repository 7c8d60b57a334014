/*
 * Paints a static control from stored text, colours and font. SetText is the setter that asks for
 * a repaint; the others just store, so their changes show at the next paint. Until SetText has
 * been called, OnPaint draws the window's own text. The font is held by pointer and must outlive
 * its use here.
 */
#include "ColorText.h"

#include "CL.h"

BEGIN_MESSAGE_MAP(CColorText, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CColorText::SetText(CString text, COLORREF colour, UINT flags) {
    const bool lengthChanged = text.GetLength() != m_strText.GetLength();
    m_bOwnText = 1;
    m_strText = text;
    m_clrText = colour;
    m_uFlags = flags;
    if (!m_hWnd) return;
    if (m_bAutoWidth && lengthChanged) {
        CClientDC dc(this);
        CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
        const int width = dc.GetTextExtent(m_strText).cx + 2;
        if (old) dc.SelectObject(old);
        CRect client;
        GetClientRect(&client);
        SetWindowPos(nullptr, 0, 0, width, client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate(TRUE);
}

void CColorText::SetBgColor(COLORREF background, COLORREF frame) {
    if (background == m_clrBack && frame == m_clrFrame) return;
    m_clrBack = background;
    m_clrFrame = frame;
    // The old pen and brush must go before new ones can be created in the same objects. A frame of
    // -1 leaves both empty, and OnPaint then fills the area without a frame.
    if (m_penFrame.GetSafeHandle()) m_penFrame.DeleteObject();
    if (m_brushBack.GetSafeHandle()) m_brushBack.DeleteObject();
    if (frame != COLORREF(-1)) {
        m_penFrame.CreatePen(PS_SOLID, 1, frame);
        m_brushBack.CreateSolidBrush(background);
    }
}

void CColorText::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const COLORREF back = m_clrBack == COLORREF(-1) ? dc.GetBkColor() : m_clrBack;
    const bool framed = m_clrFrame != COLORREF(-1) && m_penFrame.GetSafeHandle();
    if (framed) {
        CPen* oldPen = dc.SelectObject(&m_penFrame);
        CBrush* oldBrush = dc.SelectObject(&m_brushBack);
        dc.Rectangle(&client);
        // The members are deselected again because a GDI object must not be deleted while a device
        // context holds it.
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    } else {
        dc.FillSolidRect(&client, back);
    }
    const COLORREF oldBack = dc.SetBkColor(back);
    CString text = m_strText;
    if (!m_bOwnText) GetWindowText(text);
    if (!text.IsEmpty()) {
        CFont* oldFont = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
        const COLORREF oldText = dc.SetTextColor(m_clrText);
        const int width = dc.GetTextExtent(text).cx;
        int x = 0;
        // In a client width of 100, text 60 wide starts at 40 when right aligned and at 20 when
        // centred; a frame adds 1.
        if (m_uFlags & 2)
            x = client.Width() - width;
        else if (m_uFlags & 1)
            x = (client.Width() - width) / 2;
        if (framed) ++x;
        CL::PMTextOut(&dc, x, framed ? 1 : 0, text.GetString(), text.GetLength());
        dc.SetTextColor(oldText);
        if (oldFont) dc.SelectObject(oldFont);
    }
    dc.SetBkColor(oldBack);
}
