// CPMListCtrl: the light-weight grid of the result windows. A header row and
// rows of short text cells in fixed character columns, each cell coloured by
// a small colour index, with an optional row or cell selection reported to
// the parent. Drawn into an off-screen bitmap and copied in one transfer.
#pragma once

#include "Globals.h"

#include <platform/kernel.h>
#include <platform/ui.h>

#include <vector>

class CPMListCtrl : public CWnd {
public:
    // Colour types.
    static constexpr BYTE TYPE_ROW = 1;
    static constexpr BYTE TYPE_COLUMN = 2;
    static constexpr BYTE TYPE_ALL = 4;
    // The fixed row layout: 64 characters and a terminator, at most 8
    // columns, a cell at most 50 characters (the scratch buffer).
    static constexpr int kRowChars = 65;
    static constexpr int kMaxColumns = 8;
    static constexpr int kScratchChars = 51;
    static constexpr BYTE kNoColor = 255;
    static constexpr int kColorStep = 5;

    CPMListCtrl();
    ~CPMListCtrl() override;

    // Set-up, only while the list holds no rows.
    bool SetParam(BYTE type, BYTE columns, const CString* headers, const UINT* formats = nullptr,
                  const BYTE* columnColors = nullptr, const DWORD* background = nullptr);
    void SetExternFont(CFont* font);
    void SetItemHeight(int height);
    void WithoutHeader(bool without) { m_bHeader = !without; }
    void SetBkColor(COLORREF color) { m_crBackground = color; }
    void SetCanalColors(const tagTwoCanalColors* colors);
    void SetBGCanalColors(COLORREF first, COLORREF second, COLORREF third);
    void SetChangingBGColors(bool on);
    void SetDefColumnColor(int column, COLORREF color);
    BYTE WithCurSel(BYTE mode);
    void SetCurSel(int row, int column);
    void GetCurSel(int* row, int* column) const;

    // Rows.
    bool AppendRow(const TCHAR* const* cells, const BYTE* colors = nullptr);
    bool AppendRow(const CString* cells, const BYTE* colors = nullptr);
    bool InsertItem0(int row, const TCHAR* const* cells);
    bool CopyItem0(int row);
    bool ReplacePartOfRow(int row, const TCHAR* const* cells, BYTE first, BYTE end);
    bool ReplaceRowColor(int row, const BYTE* colors);
    bool DeleteItem0(int row);
    void DeleteAllItems0();
    void DeleteAllItems();
    void DeleteAllColumns() { m_nColumns = 0; }

    // Queries.
    int GetItemCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nColumns; }
    int GetColumnWidth(int column) const;
    int GetRowWidth() const;
    int GetListHeight() const;
    LPCTSTR GetCellText(int row, int column);
    BYTE GetCellColor(int row, int column) const;
    void GetSelCellRect(RECT& rect) const;

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

    int m_nRows = 0;
    int m_nColumns = 0;
    int m_nWidths[kMaxColumns] = {};
    int m_nStarts[kMaxColumns] = {};
    double m_dCharWidth = 10.0;
    int m_nRowHeight = 16;
    TCHAR m_szHeader[kRowChars] = {};
    std::vector<TCHAR*> m_pRows;
    CFont* m_pFont = nullptr;
    CDC m_MemDC;
    CBitmap m_Bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CFont* m_pOldFont = nullptr;
    CCriticalSection m_Lock;
    TCHAR m_szScratch[kScratchChars] = {};
    BYTE m_bSelMode = 0;
    int m_nSelRow = -1;
    int m_nSelColumn = 0;
    BYTE m_bHeader = 1;
    BYTE m_bHighlight = 0;
    COLORREF m_crBackground = RGB(255, 255, 255);
    COLORREF m_crColors[5] = {};
    std::vector<BYTE> m_ColumnColors;
    std::vector<UINT> m_Formats;
    BYTE m_bColorType = TYPE_ROW;
    std::vector<BYTE> m_Colors; // the colour store; its size grows in steps of 5
    int m_nSpecialColumn = -1;
    COLORREF m_crSpecialColumn = 0;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    DECLARE_MESSAGE_MAP()

    void DrawOneCell(CDC& dc, int row, int column);
    // Reports indexes other than 0..4 and 255.
    static void CheckColors(const BYTE* colors, int count);

private:
    bool AppendRow0(const TCHAR* const* cells);
    TCHAR* NewRow(const TCHAR* const* cells) const;
    void SetCell(TCHAR* row, int column, const TCHAR* text) const;
    int ColorsPerRow() const { return (m_bColorType & TYPE_ALL) ? m_nColumns : 1; }
    bool StoresColors() const { return (m_bColorType & (TYPE_ROW | TYPE_ALL)) != 0; }
    void GrowColors(std::size_t bytes);
    void InsertColors(int row, const BYTE* colors);
    void ReleaseSurface();
    COLORREF ColorOf(BYTE index) const;
};
