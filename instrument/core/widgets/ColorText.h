// CColorText: a static text that paints its own text in its own colours,
// with an optional one-pixel frame, left, centred or right aligned, and
// optionally as wide as its text.
#pragma once

#include <platform/ui.h>

class CColorText : public CStatic {
public:
    CColorText() = default;
    ~CColorText() override = default;

    void SetText(CString text, COLORREF colour, UINT flags);
    void SetTextOnly(LPCTSTR text) { SetText(CString(text), m_clrText, m_uFlags); }
    void SetWindowTextW(LPCTSTR text) { SetTextOnly(text); }
    void GetText(CString& text) const { text = m_strText; }
    void SetBgColor(COLORREF background, COLORREF frame);
    void SetTXTColor(COLORREF colour) { m_clrText = colour; }
    // Alignment: 1 centre, 2 right (2 wins over 1).
    void SetFlags(UINT flags) { m_uFlags = flags; }
    void SetExternFont(CFont* font) { m_pFont = font; }
    CFont* GetExternFont() const { return m_pFont; }
    void SetAutoWidth(bool on) { m_bAutoWidth = on; }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    BYTE m_bOwnText = 0;
    BYTE m_bAutoWidth = 0;
    CPen m_penFrame;
    CBrush m_brushBack;
    COLORREF m_clrText = ::GetSysColor(COLOR_BTNTEXT);
    COLORREF m_clrBack = COLORREF(-1);
    COLORREF m_clrFrame = COLORREF(-1);
    UINT m_uFlags = 0;
    CString m_strText;
    CFont* m_pFont = nullptr;
};
