// CTableWindow: the rows of an object store as lines of fixed-pitch text, a
// fixed band of header rows, then the records in their own colours, scrolled
// by rows and characters with the window's own scroll bars. Another thread
// may append rows: every access to the store holds the critical section, the
// window's own or one lent by the owner.
#pragma once

#include "WidgetMessages.h"

#include "ObjectStore.h"

#include <platform/kernel.h>
#include <platform/ui.h>

class CTableWindow : public CWnd {
public:
    CTableWindow();
    ~CTableWindow() override;

    void SetStoreList(CObjectStore* store) { m_pStore = store; }
    void SetExternalFont(CFont* font) {
        m_pFont = font;
        m_bExternalFont = font != nullptr;
    }
    void SetBgColor(COLORREF c) { m_clrBk = c; }
    void SetColumnCount(UINT n) { m_nColumnCount = int(n); }
    void EnableVScroll(bool on) { m_bVScroll = on; }
    void EnableHScroll(bool on) { m_bHScroll = on; }
    void SetHighlight(bool on, CString* text, COLORREF colour, int from, int to);
    bool WithCurSel(bool on) {
        const bool old = m_bWithCurSel;
        m_bWithCurSel = on;
        return old;
    }
    void SetCurSel(int n) { m_nCurSel = n; }
    int GetCurSel() const { return m_nCurSel; }
    void SetVertLines(int count, int* columns) {
        m_nVertLines = count;
        m_pVertLines = columns;
    }
    void SetExternalCS(CCriticalSection* cs);
    long GetTop() const { return m_nTop; }
    long GetLeft() const { return m_nLeft; }
    UINT GetSymbolsInRow() const { return m_nSymbolsInRow; }
    long GetCount();
    long GetFullCount();
    int GetRowCount();
    void SetRowsAndSymbols(CDC* dc = nullptr);
    void ResetContent();
    void ClearWindow();
    void AfterAddVStatus(UINT rows);

    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);

    bool m_bWithCurSel = false;
    int m_nCurSel = -1;
    bool m_bRecalc = true;
    COLORREF m_clrBk = 0xFFFFFF;
    COLORREF m_clrHighlight = 0x00FFFF;
    bool m_bHighlight = false;
    CString m_strHighlight;
    int m_nHighlightFrom = 0;
    int m_nHighlightTo = 0;
    int m_nRows = 0;
    int m_nColumnCount = 0;
    UINT m_nSymbolsInRow = 80;
    long m_nTop = 0;
    long m_nLeft = 0;
    CFont* m_pFont = nullptr;
    bool m_bExternalFont = false;
    int m_nRowHeight = 16;
    int m_nCharWidth = 8;
    bool m_bVScroll = true, m_bHScroll = true;
    CObjectStore* m_pStore = nullptr;
    CDC m_dcMem;
    CBitmap m_bmpMem;
    CCriticalSection* m_pCS = nullptr;
    bool m_bExternalCS = false;
    int m_nVertLines = 0;
    int* m_pVertLines = nullptr;

protected:
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    DECLARE_MESSAGE_MAP()

private:
    int HeaderRows();
    void ReleaseImage();
    void UpdateHScroll();
    void UpdateVScroll();
    // Text of a row cut to the shown characters.
    CString ShownText(long row);
    static void Pause(DWORD ms);
};
