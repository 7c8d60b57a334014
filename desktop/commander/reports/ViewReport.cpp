#include "ViewReport.h"

#include "HeFo.h"
#include "HtmlWriter.h"
#include "ReportFiles.h"

#include <Globals.h>
#include <PaintBase.h>

#include <algorithm>

bool CViewReport::PrintOrSaveNow(UINT id) {
    if (id != 1610 && id != 32785)
        return false;
    g_bToPrinter = id == 1610 ? 1 : 0;
    m_bGraphs = m_bTables = 0;
    if (g_bToPrinter == 1) {
        // The print object gives back the sets it holds for the same faces.
        m_nFontFixed = m_nFontProp = -1;
        PrintReport();
    } else {
        SaveReport();
    }
    return true;
}

bool CViewReport::GraphsDark() const {
    return m_pGlobals && m_pGlobals->m_pGeneralReg && m_pGlobals->m_pGeneralReg->bDarkGraphs;
}

void CViewReport::MonochromePainters(const std::vector<CPaintBase*>& painters, UINT lw) {
    for (CPaintBase* p : painters)
        if (p)
            p->SetMonochromeColors(lw);
}

void CViewReport::RestorePainters(const std::vector<CPaintBase*>& painters, UINT lw) {
    if (!m_pGlobals)
        return;
    const bool dark = GraphsDark();
    for (CPaintBase* p : painters)
        if (p)
            p->RestoreColors(m_pGlobals->m_BackColors, &m_pGlobals->m_Colors, lw, dark);
}

bool CViewReport::SaveStackedPicture(const CString& path, const std::vector<CPaintBase*>& painters, int& width,
                                     int& height, bool hideCursors, bool sideBySide, UINT lineWidth) {
    std::vector<CPaintBase*> shown;
    for (CPaintBase* p : painters)
        if (p && p->m_hWnd && p->IsWindowVisible())
            shown.push_back(p);
    width = height = 0;
    for (CPaintBase* p : shown) {
        CRect r;
        p->GetWindowRect(&r);
        if (sideBySide) {
            width += r.Width();
            height = std::max(height, int(r.Height()));
        } else {
            width = std::max(width, int(r.Width()));
            height += r.Height();
        }
    }
    if (shown.empty() || width <= 0 || height <= 0)
        return false;

    const UINT lw = lineWidth > 0 ? lineWidth : m_pGlobals ? UINT(std::max(1, int(m_pGlobals->m_LineWidth))) : 1U;
    std::vector<BYTE> cursors;
    for (CPaintBase* p : shown) {
        cursors.push_back(p->m_uPaintCursor);
        if (hideCursors)
            p->m_uPaintCursor = CPaintBase::kCursorsHidden;
    }
    if (!g_bColorPrint)
        MonochromePainters(shown, lw);

    bool saved = false;
    {
        CDC screen;
        screen.CreateCompatibleDC(nullptr);
        CDC mem;
        CBitmap bitmap;
        if (mem.CreateCompatibleDC(&screen) && bitmap.CreateCompatibleBitmap(&screen, width, height)) {
            CBitmap* old = mem.SelectObject(&bitmap);
            mem.FillSolidRect(0, 0, width, height, 0xFFFFFF);
            int at = 0;
            for (CPaintBase* p : shown) {
                CRect r;
                p->GetWindowRect(&r);
                p->RePaint(&mem, sideBySide ? at : 0, sideBySide ? 0 : at);
                at += sideBySide ? r.Width() : r.Height();
            }
            CString name = path;
            if (name.Right(4).CompareNoCase(u".bmp") != 0)
                name += u".bmp";
            saved = WriteDCToBmpFile(&mem, width, height, name);
            mem.SelectObject(old);
        }
    }

    if (!g_bColorPrint)
        RestorePainters(shown, lw);
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->m_uPaintCursor = cursors[i];
    if (hideCursors || !g_bColorPrint)
        for (CPaintBase* p : shown)
            p->Invalidate();
    return saved;
}

void CViewReport::ColourLine(const CString& text, int colour) {
    if (g_bToPrinter == 1)
        g_PrintBase.PrintText(text, 2, 0, BYTE(colour), BYTE(0));
    else
        g_TwoHTML.WriteText(text, 2, colour, 0);
}

bool CViewReport::PrintCursorValues() {
    return g_HeFo.Data.iPrintCursor != 0;
}

void CViewReport::WriteGroupedTable(const GroupedTable& t, const FillCells& fill) {
    const int n = std::clamp(t.cells, 2, 3);
    const int groups = std::clamp(t.groups, 1, (kMaxColumns + 1) / (n + 1));
    const int columns = groups * (n + 1) - 1;
    int widths[kMaxColumns] = {};
    CString heads[kMaxColumns];
    BuildGroupedWidths(groups, n, t.widths, widths);
    BuildGroupedTexts(groups, n, t.heads, heads);
    int align[kMaxColumns];
    UINT formats[kMaxColumns];
    for (int c = 0; c < columns; ++c) {
        const int inGroup = c % (n + 1);
        align[c] = inGroup < n ? t.aligns[inGroup] : 2;
        formats[c] = align[c] == 1 ? UINT(DT_CENTER) : UINT(DT_RIGHT);
    }

    const bool paper = g_bToPrinter == 1;
    if (paper) {
        g_PrintBase.NeedLines(5);
        g_PrintBase.SetLineSpacing(1);
    }
    EmptyLines(1);
    Font(m_nFontFixed, 1);
    Line(t.caption);
    EmptyLines(1);
    Font(m_nFontFixed, 0);
    if (paper) {
        g_PrintBase.SetLineSpacing(0);
        g_PrintBase.SetTableFormat(columns, 0, 1, 2);
        g_PrintBase.BeginTable(heads, widths);
    } else {
        g_TwoHTML.ForEach([&](CPMHTML& h) {
            h.BeginTable(columns, 1, 2);
            h.m_bPreCells = 1;
            h.TableHead(heads);
            h.BeginTableBody();
        });
    }
    for (int first = 0;;) {
        CString cells[kMaxColumns];
        const int n = fill ? fill(first, groups, cells) : 0;
        if (n <= 0)
            break;
        first += n;
        if (paper) {
            g_PrintBase.PrintTableRow(cells, formats);
        } else {
            for (int i = 0; i < columns; ++i)
                HtmlEscapeDivide(cells[i]);
            g_TwoHTML.ForEach([&](CPMHTML& h) { h.TableRow(cells, align); });
        }
    }
    if (paper)
        g_PrintBase.EndTable();
    else
        g_TwoHTML.ForEach([](CPMHTML& h) {
            h.EndTableBody();
            h.EndTable();
        });
    EmptyLines(1);
}
