/*
 * Runs the print and save commands of a view's report and supplies the pieces such reports are
 * built from: headings, coloured lines, tables and graph pictures. A command copies the view's
 * saved state in, runs, and copies it back. The target is the global g_bToPrinter, set before any
 * output; the text and table helpers read it and go either to the page printer or to the HTML
 * writers. Graph windows are switched to monochrome for black-and-white output and given their
 * colours back afterwards, since the same painters also serve the screen.
 */
#include "ViewReport.h"

#include "HeFo.h"
#include "HtmlWriter.h"
#include "ReportFiles.h"

#include <Globals.h>
#include <PaintBase.h>

#include <algorithm>

// Handles 1610 (print) and 32785 (save) without a dialog. False means the id is not one of these;
// true means it was taken, whatever became of the output.
bool CViewReport::PrintOrSaveNow(UINT id) {
    if (id != 1610 && id != 32785)
        return false;
    // Must come before PrintReport or SaveReport, because the writing helpers choose their target
    // by this flag.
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

bool CViewReport::PrintCursorValues() {
    return g_HeFo.Data.iPrintCursor != 0;
}

bool CViewReport::GraphsDark() const {
    return ReportDarkScheme(m_pGlobals);
}

void CViewReport::MonochromePainters(const std::vector<CPaintBase*>& painters, UINT lw) {
    for (CPaintBase* p : painters)
        if (p)
            p->SetMonochromeColors(lw);
}

void CViewReport::RestorePainters(const std::vector<CPaintBase*>& painters, UINT lw) {
    // The colours to put back are read from the globals, so nothing can be restored without them.
    if (!m_pGlobals)
        return;
    const bool dark = GraphsDark();
    for (CPaintBase* p : painters)
        if (p)
            p->RestoreColors(m_pGlobals->m_BackColors, &m_pGlobals->m_Colors, lw, dark);
}

namespace {

// The view keeps its report state between commands and the report works on
// its own copy: the members have the same names on both sides.
template <class From, class To>
void CopyReportState(const From& f, To& t) {
    // A member left out of this list does not survive from one command to the next; a new one has
    // to exist under the same name on both sides.
    t.m_bLastTarget = f.m_bLastTarget;
    t.m_szPrinter = f.m_szPrinter;
    t.m_nFontFixed = f.m_nFontFixed;
    t.m_nFontProp = f.m_nFontProp;
    t.m_bGraphs = f.m_bGraphs;
    t.m_bTables = f.m_bTables;
    t.m_bNewSummary = f.m_bNewSummary;
    t.m_strPicture = f.m_strPicture;
    t.m_nPictureWidth = f.m_nPictureWidth;
    t.m_nPictureHeight = f.m_nPictureHeight;
}

} // namespace

void CViewReport::TakeState(const ViewReportState& s) { CopyReportState(s, *this); }

void CViewReport::GiveState(ViewReportState& s) const { CopyReportState(*this, s); }

// The state is given back even when the id was not handled, so whatever OnReportCommand changed is
// kept for the next command.
bool CViewReport::RunCommand(UINT id, ViewReportState& state) {
    TakeState(state);
    const bool handled = OnReportCommand(id);
    GiveState(state);
    return handled;
}

// Paints the visible windows into one bitmap, in list order, and writes it as a BMP file. Windows
// of 400x100 and 300x150 give 400x250 when stacked and 700x150 side by side; width and height
// return that size.
bool CViewReport::SaveStackedPicture(const CString& path, const std::vector<CPaintBase*>& painters, int& width,
                                     int& height, bool hideCursors, UINT lineWidth, bool sideBySide) {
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

    // A line width of 0 stands for the one in the settings.
    const UINT lw = lineWidth ? lineWidth : SettingsLineWidth();
    std::vector<BYTE> cursors;
    for (CPaintBase* p : shown) {
        // Cursor states are saved for the whole list, hidden or not, so the loop that puts them
        // back can go by index.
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
            // Windows of unequal size do not cover the whole bitmap: a 300-pixel window stacked
            // with a 400-pixel one leaves a strip of 100, which has to be white.
            mem.FillSolidRect(0, 0, width, height, 0xFFFFFF);
            int at = 0;
            for (CPaintBase* p : shown) {
                CRect r;
                p->GetWindowRect(&r);
                p->RePaint(&mem, sideBySide ? at : 0, sideBySide ? 0 : at);
                at += sideBySide ? r.Width() : r.Height();
            }
            CString name = path;
            // The ending is compared without regard to case: "graph" becomes "graph.bmp", while
            // "graph.BMP" stays.
            if (name.Right(4).CompareNoCase(u".bmp") != 0)
                name += u".bmp";
            saved = WriteDCToBmpFile(&mem, width, height, name);
            // The bitmap has to leave the device context before it is destroyed at the end of the
            // block, as GDI does not delete a selected bitmap.
            mem.SelectObject(old);
        }
    }

    // Colours and cursors are put back whether or not the file was written.
    if (!g_bColorPrint)
        RestorePainters(shown, lw);
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->m_uPaintCursor = cursors[i];
    // The windows are redrawn only if their cursors or colours were changed for the picture.
    if (hideCursors || !g_bColorPrint)
        for (CPaintBase* p : shown)
            p->Invalidate();
    return saved;
}

void CViewReport::ColourLine(const CString& text, int textColour) {
    // The two calls take the colour at different positions: fourth for the printer, third for
    // Line.
    if (g_bToPrinter == 1)
        g_PrintBase.PrintText(text, 2, 0, BYTE(textColour), 0);
    else
        Line(text, 2, textColour, 0);
}

void CViewReport::WriteGroupedTable(const GroupedTable& t, const FillCells& fill) {
    const int n = std::clamp(t.cells, 2, 3);
    // Each group has n cells and a separator, except that the last has no separator: three groups
    // of two make 3 * 3 - 1 = 8 columns. The upper limit is the largest group count whose columns
    // still fit kMaxColumns.
    const int groups = std::clamp(t.groups, 1, (kMaxColumns + 1) / (n + 1));
    const int columns = groups * (n + 1) - 1;
    int widths[kMaxColumns] = {};
    CString heads[kMaxColumns];
    BuildGroupedWidths(groups, n, t.widths, widths);
    BuildGroupedTexts(groups, n, t.heads, heads);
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
    if (paper)
        g_PrintBase.SetLineSpacing(0);
    BeginRightTable(columns, heads, widths);
    // A group's own alignments; separators stay right-aligned.
    for (int col = 0; col < columns; ++col) {
        // With two cells per group, columns 0 and 1 are cells, 2 is the separator and 3 starts the
        // next group. This has to follow BeginRightTable, which sets the whole row to
        // right-aligned.
        const int inGroup = col % (n + 1);
        const int align = inGroup < n ? t.aligns[inGroup] : 2;
        // HTML rows read the alignment numbers and printed rows the DT_ formats, so both are set
        // together.
        m_rightAlign[std::size_t(col)] = align;
        m_rightFormats[std::size_t(col)] = align == 1 ? UINT(DT_CENTER) : UINT(DT_RIGHT);
    }
    for (int first = 0;;) {
        CString cells[kMaxColumns];
        // This n is the number of items fill placed in the row, not the cells per group. It moves
        // first on, and zero or less ends the table; without a fill function only the head is
        // written.
        const int n = fill ? fill(first, groups, cells) : 0;
        if (n <= 0)
            break;
        first += n;
        RightTableRow(cells);
    }
    EndRightTable();
    // On paper the line after the table only where the page has room for
    // it: a table that ends the page would otherwise start a page that holds
    // nothing but its running head.
    if (!paper || !g_PrintBase.NeedLines(1, true))
        EmptyLines(1);
}

void CViewReport::BeginRightTable(int columns, const CString* heads, const int* widths) {
    // These column settings last until EndRightTable clears them, so the rows must come between
    // the two calls.
    m_rightAlign.assign(static_cast<std::size_t>(std::max(columns, 0)), 2);
    m_rightFormats.assign(m_rightAlign.size(), UINT(DT_RIGHT));
    if (g_bToPrinter == 1) {
        g_PrintBase.SetTableFormat(columns, 0, 1, 2);
        g_PrintBase.BeginTable(heads, widths);
        return;
    }
    g_TwoHTML.ForEach([&](CPMHTML& h) {
        h.BeginTable(columns, 1, 2);
        h.m_bPreCells = 1;
        h.TableHead(heads);
        h.BeginTableBody();
    });
}

void CViewReport::RightTableRow(CString* cells) {
    if (g_bToPrinter == 1) {
        g_PrintBase.PrintTableRow(cells, m_rightFormats.data());
        return;
    }
    // Escaping changes the caller's cells, so a row should not be passed twice. It is done once
    // before the writers are visited; inside the loop a second writer would get text escaped
    // twice.
    for (std::size_t i = 0; i < m_rightAlign.size(); ++i)
        HtmlEscapeDivide(cells[i]);
    g_TwoHTML.ForEach([&](CPMHTML& h) { h.TableRow(cells, m_rightAlign.data()); });
}

void CViewReport::EndRightTable() {
    m_rightAlign.clear();
    m_rightFormats.clear();
    if (g_bToPrinter == 1)
        g_PrintBase.EndTable();
    else
        g_TwoHTML.ForEach([](CPMHTML& h) {
            h.EndTableBody();
            h.EndTable();
        });
}

void CViewReport::WriteHeading(const CString& title) {
    WriteTitleBlock();
    EmptyLines(1);
    Font(m_nFontProp, 2);
    Line(title);
    // Returns to the fixed font set so that the text after the heading does not inherit the
    // title's font.
    Font(m_nFontFixed, 0);
    EmptyLines(1);
}

void CViewReport::MaskVerdictLine(BYTE verdict) {
    // In colour a passed mask takes palette index 3 and a failed one 2; black-and-white uses 0.
    // The words OK and ERR carry the verdict either way.
    const int colour = g_bColorPrint == 1 ? (verdict ? 3 : 2) : 0;
    ColourLine(CString(u"Контроль маски АЧХ - ") + (verdict ? u"OK " : u"ERR"), colour);
}

ReportFlags CViewReport::GraphViewFlags(int type, bool options, bool colourChecks) {
    ReportFlags f;
    f.type = type;
    f.options = options;
    f.keepOne = false;
    f.colorWithGraphs = false;
    f.darkQuestion = colourChecks;
    f.colorTest = colourChecks;
    f.headSpacing = 2;
    f.boxMainTitle = false;
    return f;
}

UINT CViewReport::SettingsLineWidth() const {
    // Never less than 1: a stored width of 0, or no globals at all, gives 1.
    return m_pGlobals ? UINT(std::max(1, int(m_pGlobals->m_LineWidth))) : 1U;
}

// Prints one graph from the left margin at height y and returns the point PrintGraph reports. The
// painter must exist: the colour helpers skip null, but the print call does not.
CPoint CViewReport::PrintPainter(CPaintBase* painter, int y) {
    CPrivatePrint& p = g_PrintBase;
    const UINT lw = SettingsLineWidth();
    if (g_bColorPrint == 0)
        MonochromePainters({painter}, lw);
    // The flag is 3 when the header settings ask for cursor values, otherwise 0.
    const CPoint corner = painter->PrintGraph(&p, p.GetMargins().left, y, BYTE(PrintCursorValues() ? 3 : 0), 0, 3);
    if (g_bColorPrint == 0)
        RestorePainters({painter}, lw);
    return corner;
}
