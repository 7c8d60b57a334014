// The check grid (CMultyCheck): byte states shown as a painted grid of small
// cells switched with the stylus; and the check window (CCheckMWnd) that
// holds a grid with up to four picture buttons (OK, Cancel, all on, all off).
// Both notify their parent by posting WM_COMMAND (id, 0) before a state changes.
#pragma once

#include "BitmapBtn.h"

#include <platform/ui.h>

#include <vector>

// Keeps a private copy of the cell states and turns presses into changes of that copy, under
// optional rules for exclusive choice and for rows that must not become empty. SetPreCreateParam
// fixes the layout and sizes the arrays, Create makes the window from it, and later setters adjust
// data or look. The data setters do not repaint, so the owner invalidates the window after using
// them. The second class wraps such a grid, owns it, and moves states between it and a caller's
// buffer.
class CMultyCheck : public CWnd {
public:
    CMultyCheck();
    ~CMultyCheck() override;

    void SetPreCreateParam(const BYTE* states, POINT origin, int cellWidth, int cellHeight, int count, int columns);
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR name, CWnd* parent, UINT id);

    void SetCheckS(const BYTE* source, int first, int n);
    void SaveData(BYTE* destination) const;
    BYTE GetSubCheck(int index) const;
    void SetSubCheck(int index, BYTE state);
    int GetLastChecked() const { return m_nLastPressed; }
    void DisableSubCheck(int index, BYTE disabled);
    BYTE IsDisabled(int index) const;
    void DisableCheckS(const BYTE* source, int count);
    void DisableAllCheckS(BYTE disabled);
    void SetDisabledMark(TCHAR mark) { m_chDisabledMark = mark; }
    void SetDisabledMarks(const TCHAR* marks);
    void SetExternFont(CFont* font) { m_pFont = font; }
    void SetBgColors(COLORREF off, COLORREF on, COLORREF disabled);
    void SetTextColors(COLORREF off, COLORREF on, COLORREF disabled);
    void SetFirstNumber(int first) { m_nFirstNumber = first; }
    void SetTypeExclusive(bool exclusive = true) { m_bExclusive = exclusive; }
    void SetNotNullRow(bool on) { m_bNotNullRow = on; }
    void SetActive(int active) { m_nActive = active; }
    void SetPaintBayts(const BYTE* patterns, int bitWidth, const TCHAR* disabledTexts);
    void SetBorder(bool border);

    // Stands for no numbering, so 0 and negative values remain usable as first numbers.
    static constexpr int kUnnumbered = 2147483647;

    int m_nActive = 1;
    int m_nCount = 0;
    int m_nColumns = 0;
    int m_nRows = 0;
    BYTE m_bExclusive = 0;
    COLORREF m_crBack[3] = {};
    COLORREF m_crText[3] = {};
    // One byte per cell; any nonzero value counts as on, and a press writes 0 or 1. It always has
    // the same length as m_Disabled.
    std::vector<BYTE> m_States;
    std::vector<BYTE> m_Disabled;
    std::vector<TCHAR> m_Marks; // empty: no marks array
    TCHAR m_chDisabledMark = u' ';
    // The middle of the top edge in parent coordinates.
    POINT m_ptOrigin{0, 0};
    SIZE m_szCell{0, 0};
    SIZE m_szGrid{0, 0};
    BYTE m_bBorder = 1;
    // Borrowed, not owned: the font must outlive its use in painting. Null keeps the device
    // context's own font and turns off the fitting of wide text.
    CFont* m_pFont = nullptr;
    CFont m_fitFont; // the font made smaller where two digits overflow a cell
    int m_nFirstNumber = kUnnumbered;
    BYTE m_bNotNullRow = 0;
    BYTE m_bBitPattern = 0;
    // Borrowed, one byte per cell; null paints as all zero bits.
    const BYTE* m_pPatterns = nullptr;
    const TCHAR* m_pDisabledTexts = nullptr;
    int m_nBitWidth = 0;
    // Set by a press on any valid cell, even one that may not change; -1 until the first.
    int m_nLastPressed = -1;

    // The text a cell shows and its colour slot (0 off, 1 on, 2 disabled).
    CString CellText(int index, int& slot) const;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    DECLARE_MESSAGE_MAP()

private:
    void ResetColors();
    bool Valid(int index) const { return index >= 0 && index < m_nCount; }
};

// A frame around one CMultyCheck whose edits reach the caller's buffer on OK or on destruction,
// but not after Cancel.
class CCheckMWnd : public CWnd {
public:
    static constexpr UINT kGridId = 4500;
    static constexpr UINT kAllOn = 1048;
    static constexpr UINT kAllOff = 1049;
    // Flags.
    static constexpr UINT kButtonsRight = 0x01;
    // If both placement flags are set, the right side wins for the buttons, though the size grows
    // in both directions.
    static constexpr UINT kButtonsBelow = 0x02;
    static constexpr UINT kNoOkCancel = 0x04;
    static constexpr UINT kNumbered = 0x10;
    static constexpr UINT kExclusive = 0x20;

    CCheckMWnd(BYTE* states, POINT origin, int count, int columns, UINT flags);
    ~CCheckMWnd() override;

    void SetCheckSize(int cellWidth, int cellHeight);
    void SetExternFont(CFont* font) { m_pFont = font; }
    void SetBgColors(COLORREF off, COLORREF on, COLORREF disabled);
    void SetTextColors(COLORREF off, COLORREF on, COLORREF disabled);
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR name, CWnd* parent, UINT id);
    void SetChecks();
    void SaveData();
    bool IsSaved() const { return m_bSaved; }
    void SetSaved(bool saved) { m_bSaved = saved; }
    void DisableCheckS(const BYTE* source);
    void SetDisabledMarks(const TCHAR* marks);
    void SetChecksActive(int active);
    BOOL EnableWindow(BOOL enable = TRUE);

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    // Means that nothing is left to copy back, not that edits were kept: Cancel sets it too.
    bool m_bSaved = false;
    // Borrowed, at least m_nCount bytes; must outlive the window.
    BYTE* m_pStates;
    int m_nCount;
    POINT m_ptOrigin;
    int m_nColumns;
    int m_nRows;
    int m_nHeight = 0;
    int m_nWidth = 0;
    SIZE m_szCell{24, 20};
    CFont* m_pFont = nullptr;
    COLORREF m_crBack[3] = {};
    COLORREF m_crText[3] = {};
    CBitmapBtn m_btnOK, m_btnCancel, m_btnOn, m_btnOff;
    UINT m_nFlags;
    // Owned; exists from SetFormPosition until OnDestroy.
    CMultyCheck* m_pGrid = nullptr;
    // Borrowed; read again if the grid is built later.
    const TCHAR* m_pMarks = nullptr;

protected:
    BOOL SetFormPosition();
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ComputeSize();
    void NotifyParent();
    void SetAllEnabled(BYTE state);
};
