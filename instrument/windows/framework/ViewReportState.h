// What a measurement window keeps for the commander's reports of it (desktop
// build only): the printer and font sets chosen for its prints, the choices
// and the picture of the last report, and for the cable graph views the cell
// buffers of their point tables. The reports read and update it; it lives as
// long as the window.
#pragma once

#ifdef Q5_DESKTOP

#include "CL.h"

#include <platform/base.h>

#include <algorithm>
#include <memory>
#include <new>

struct ViewReportState {
    BYTE m_bLastTarget = 0;   // 1 printer, 0 file: the target of the last report
    CString m_szPrinter;      // empty: the next print asks for the printer
    int m_nFontFixed = -1;    // font sets of the print object; -1 none yet
    int m_nFontProp = -1;
    int m_bGraphs = 0, m_bTables = 0;
    BYTE m_bNewSummary = 0;
    CString m_strPicture;
    int m_nPictureWidth = 0, m_nPictureHeight = 0;

    // The state of a window whose dialog starts: no printer, no font sets.
    void Reset() { *this = ViewReportState{}; }
};

// The cell buffers of a cable graph view's point table: column widths in
// characters, 24 header texts of 60 and 24 cell texts of 40 characters.
struct ReportTableBuffers {
    static constexpr int kColumns = 24;
    static constexpr int kHeaderChars = 60, kCellChars = 40;
    int m_ColumnWidths[kColumns + 1] = {};
    std::unique_ptr<TCHAR[]> m_HeaderCells[kColumns];
    std::unique_ptr<TCHAR[]> m_DataCells[kColumns];

    // Every width 1, the buffers made empty; a failed allocation ends the
    // program through the memory check with code memCode.
    void Allocate(int memCode) {
        std::fill(std::begin(m_ColumnWidths), std::end(m_ColumnWidths), 1);
        for (int i = 0; i < kColumns; ++i) {
            if (!m_HeaderCells[i])
                m_HeaderCells[i].reset(new (std::nothrow) TCHAR[kHeaderChars]());
            CL::_CHECK_MEM(m_HeaderCells[i].get(), memCode);
            if (!m_DataCells[i])
                m_DataCells[i].reset(new (std::nothrow) TCHAR[kCellChars]());
            CL::_CHECK_MEM(m_DataCells[i].get(), memCode);
        }
    }
    bool Allocated() const { return m_DataCells[kColumns - 1] != nullptr; }
};

#endif
