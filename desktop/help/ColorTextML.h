// One text entry of a help page: a child window that draws its display lines
// in colour, with an optional fold box, and reports link and fold clicks.
#pragma once

#include "TextLines.h"

#include <platform/ui.h>

#include <string>
#include <vector>

constexpr UINT WM_HELP_LINK = WM_USER + 100;
constexpr UINT WM_HELP_FOLD = WM_USER + 101;
constexpr UINT WM_HELP_FIND = WM_USER + 201;
constexpr int HELP_TEXT_ID = 3000;

class CColorTextML : public CWnd {
public:
    CColorTextML();
    ~CColorTextML() override = default;

    // Sets the colour and breaks the text (changed in place, kept by the
    // caller while the window lives) for the width; sizes the window.
    void SetText(COLORREF color, std::u16string* pText, int nWidth);
    // The same with lines broken already (by the page layout).
    void SetBrokenText(COLORREF color, std::u16string* pText, const CTextLines& lines, int nWidth);
    // Marks every occurrence of the text; null clears the marks.
    void SetFindText(const char16_t* pszFind);
    void SetFont(CFont* pFont) { m_pFont = pFont; }
    const CTextLines& Lines() const { return m_lines; }
    const std::vector<unsigned long>& Found() const { return m_aFound; }

    bool m_bBox = false;
    bool m_bUnfolded = false;
    bool m_bNoClick = false;
    int m_nLink = -1;
    bool m_bPressed = false;
    COLORREF m_crText = RGB(0, 0, 0x80);
    COLORREF m_crBack = COLORREF(-1);
    int m_nLineHeight = 0;
    int m_nLines = 0;
    char16_t m_szFind[41] = {};
    int m_nFindLen = 0;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void DrawFoldBox(CDC* pDC);
    // The help window: the parent of the scroll window the text sits in.
    CWnd* HelpWindow();

    std::u16string* m_pText = nullptr;
    CTextLines m_lines;
    std::vector<unsigned long> m_aFound;
    CFont* m_pFont = nullptr;
};
