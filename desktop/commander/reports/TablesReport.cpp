// The results-tables report and the commander's results-tables view.
#include "TablesReport.h"

#include "SetupTexts.h"

#include "CL.h"
#include "E1Data.h"
#include "E1TextTables.h"
#include "Globals.h"
#include "MainSource.h"
#include "Norms.h"
#include "TablesFigures.h"

#include <algorithm>

namespace {

// A cell buffer of the report: 63 characters and the terminator.
constexpr std::size_t kCellBuffer = 64;

// Rows are indexed by table kind and go in step with kColumns: a kind with two columns leaves its
// third text empty.
const CString kHeaders[8][3] = {
    {u"     Параметр     ", u"       Значение        ", u""},
    {u" Дефект ", u"  Секунды         %с  ", u""},
    {u"Ошибки", u"   Колич.ош   Кош    ", u"   Секунды     %с  "},
    {u" Параметр ", u"   Ближняя сторона    ", u""},
    {u" Параметр  ", u"   Ближняя сторона    ", u"   Дальняя сторона    "},
    {u" Параметр  ", u"   Ближняя сторона    ", u"   Дальняя сторона    "},
    {u" Параметр  ", u"   Ближняя сторона    ", u"   Дальняя сторона    "},
    {u"    Нормируемые параметры     ", u"    Решение     ", u""},
};
// Counts stay at 2 or 3, because WriteChannel fills cell and background arrays of three.
constexpr int kColumns[8] = {2, 2, 3, 2, 3, 3, 3, 2};
constexpr int kRight[3] = {0, 2, 2};
constexpr int kLeft[3] = {0, 0, 0};

// A kind outside 0..7 is read as 0, so the lookups by kind stay inside their arrays: 8 and -1 both
// give the first table.
int Kind(int kind) {
    return kind >= 0 && kind < 8 ? kind : 0;
}

} // namespace

int TablesReportColumns(int kind) {
    return kColumns[Kind(kind)];
}

const CString* TablesReportHeader(int kind) {
    return kHeaders[Kind(kind)];
}

// Kind 7 keeps its columns at the left; the other kinds put the columns after the first at the
// right (2).
const int* TablesReportAlignments(int kind) {
    return Kind(kind) == 7 ? kLeft : kRight;
}

// ---- CTablesReport --------------------------------------------------------------

ReportFlags CTablesReport::Flags() {
    ReportFlags f;
    f.type = 1; // "Report"
    f.options = false;
    f.keepOne = false;
    f.colorWithGraphs = false;
    f.darkQuestion = false;
    f.colorTest = false;
    f.headSpacing = 1;
    f.signatures = true;
    f.boxMainTitle = true;
    return f;
}

// Flags is static because it runs here before the base object exists.
CTablesReport::CTablesReport(CWnd* view, CGlobals* globals) : CReportFrame(view, globals, Flags()) {}

bool CTablesReport::HasPrintout() {
    // The final report without norms on either channel prints nothing.
    const TablesReportData d = Collect();
    return !(d.kind == 7 && !d.normsExist[0] && !d.normsExist[1]);
}

// The record goes on as a non-const pointer, which is why WriteNorms takes its data by non-const
// reference.
double CTablesReport::NormResults(tag92& norms, CString& first, CString& second) {
    return GetResults92(&norms, first, second);
}

// Takes a fresh reading of the view, separate from the one WriteReportBody works on.
int CTablesReport::SettingsSecond() {
    return Collect().periodSeconds;
}

void CTablesReport::WriteReportBody() {
    // One reading serves the title, both channels and the norms, so the sections agree with each
    // other even if the view changes later.
    TablesReportData d = Collect();
    const int kind = Kind(d.kind);
    const bool norms = d.normsExist[0] || d.normsExist[1];
    const bool paper = g_bToPrinter == 1;

    WriteTitleBlock();
    Font(m_nFontProp, 2);
    EmptyLines(1);
    // Kind 7 has its own title; the other kinds take theirs from the shared table names.
    Line(kind == 7 ? CString(u"Итоговый отчет") : e1text::g_TableNames[kind]);
    EmptyLines(1);
    Font(m_nFontFixed, 0);
    if (paper)
        g_PrintBase.SetLineSpacing(2);
    // In mode 12 the report joins daily sessions, so their number is stated, with the noun form
    // chosen for that number by NSeans.
    if (m_pGlobals && m_pGlobals->m_Mode == 12) {
        CString text;
        text.Format(u"Результаты измерений за %d %s.", d.sessions, LPCTSTR(E1Data::NSeans(d.sessions)));
        Line(text);
        EmptyLines(1);
    }
    if (d.normTypeShown) {
        Line(d.normType);
        EmptyLines(1);
    }
    for (int channel = 0; channel < 2; ++channel)
        if (d.channel[channel])
            WriteChannel(d, channel);
    // WriteNorms ends with an empty line of its own on paper; the other branch gives the same
    // spacing when there are no norms.
    if (norms)
        WriteNorms(d);
    else if (paper)
        EmptyLines(1);
}

// Writes the channel's name with its status, then the table. A channel with data but no table of
// this kind still gets its line, followed by the empty line.
void CTablesReport::WriteChannel(const TablesReportData& d, int channel) {
    const int kind = Kind(d.kind);
    const bool paper = g_bToPrinter == 1;
    const bool colour = g_bColorPrint == 1;
    if (paper) {
        g_PrintBase.SkipPoints(1);
        g_PrintBase.SkipPoints(1);
    }
    CString line = channel == 0 ? u"Канал A  " : u"Канал B  ";
    if (d.statusShown[channel])
        line += d.status[channel];
    // A channel without a verdict has colour -1, which becomes 0, the value also used in
    // black-and-white; a verdict of 2 stays 2 in colour.
    Line(line, 2, 0, colour ? std::max(d.channelColour[channel], 0) : 0);

    if (d.tableExists[channel]) {
        const int columns = TablesReportColumns(kind);
        BeginTable(columns, TablesReportHeader(kind));
        for (const auto& row : d.rows[channel]) {
            CString cells[3];
            BYTE backs[3] = {};
            for (int c = 0; c < columns; ++c) {
                // A row may hold fewer cells than the table has columns; the missing ones come out
                // empty and plain.
                const TablesReportData::Cell cell =
                    std::size_t(c) < row.size() ? row[std::size_t(c)] : TablesReportData::Cell{};
                std::u16string text;
                // In colour the warning or excess goes into the cell's background. In
                // black-and-white it becomes a mark before the text: "12" with colour 2 is written
                // as "! 12".
                if (cell.colour == 1 || cell.colour == 2) {
                    if (colour)
                        backs[c] = cell.colour;
                    else
                        text = cell.colour == 1 ? u"? " : u"! ";
                }
                text += cell.text.Str();
                // The cell buffer holds 63 characters: a longer text is cut.
                char16_t buffer[kCellBuffer] = {};
                // The mark counts towards the limit: a 63-character text with "! " before it makes
                // 65 and loses its last two characters. The buffer starts as zeros, so the
                // terminator is there even after a cut.
                const std::size_t n = std::min(text.size(), kCellBuffer - 1);
                std::copy_n(text.data(), n, buffer);
                // Only HTML needs escaping; the page printer takes the text as it is. It is done
                // in place, within the same 64 characters.
                if (!paper)
                    HtmlEscapeDivide(buffer, kCellBuffer);
                cells[c] = buffer;
            }
            TableRow(cells, TablesReportAlignments(kind), backs);
        }
        EndTable();
    }
    EmptyLines(1);
}

void CTablesReport::WriteNorms(TablesReportData& d) {
    const int kind = Kind(d.kind);
    // Both values contain bit value 2, which brings the system, international and section or share
    // lines of the route besides the one-direction line.
    const int detail = kind == 7 ? 3 : 2;
    Font(m_nFontFixed, 1);
    Line(u"Нормы ");
    Font(m_nFontFixed, 0);
    BeginPre();
    // The signal limits belong to kinds 0 and 7 only, and only when the norms have them switched
    // on.
    if ((kind == 0 || kind == 7) && d.norms.bSignalOn) {
        CString limit0, limit1, limit2;
        Add92ParamString(&d.norms, 0, limit0);
        Add92ParamString(&d.norms, 1, limit1);
        Add92ParamString(&d.norms, 2, limit2);
        // The first literal is made a CString because two plain literals cannot be joined with a
        // plus.
        Line(CString(u"Параметры сигнала:     ") + u"ОтклЧастоты,Гц" + limit0);
        Line(CString(u"ДжиттерПФ1,ЕИ") + limit1 + u"   " + u"ДжиттерПФ2,ЕИ" + limit2);
        EmptyLines(1);
    }
    // Kind 0 has no route and no norm results, so its block ends with the signal limits.
    if (kind != 0) {
        CStringArray route;
        // The record can be on and still yield no lines, so the count is checked too; otherwise a
        // stray empty line would appear.
        if (Get92RouteText(d.norms, route, detail) != 0 && route.GetSize() > 0) {
            for (INT_PTR i = 0; i < route.GetSize(); ++i)
                Line(route[i]);
            EmptyLines(1);
        }
        CString first, second;
        // The share is a fraction: 0.125 is written as 12.500. A negative share drops its own
        // line, while the two result lines are written regardless.
        const double share = NormResults(d.norms, first, second);
        if (share >= 0) {
            CString text;
            text.Format(u"Доля нормы,%% = %6.3f ", share * 100);
            Line(text);
        }
        Line(first);
        Line(second);
    }
    EndPre();
    if (g_bToPrinter == 1)
        EmptyLines(1);
}

// ---- CCmdTables -----------------------------------------------------------------

TablesReportData CCmdTables::ReportData() {
    TablesReportData d;
    d.kind = Table();
    d.norms = Norms();
    d.periodSeconds = CoveredSeconds();
    CGlobals* g = GetPGlobals();
    // Without a source the kind, norms and period are already set, but no channel is marked, so
    // the report body writes no channel sections.
    if (!g || !g->m_pSource)
        return d;
    const tables::Session s = Describe();
    if (g->m_Mode == 12)
        d.sessions = int(g->m_ArchiveFolders.GetSize());
    // The norm type, like the status labels below, is reported only while the view shows it.
    if (CWnd* type = GetDlgItem(IDC_NORM_TYPE); type && type->IsWindowVisible()) {
        d.normTypeShown = true;
        d.normType = NormTypeText();
    }
    const int columns = TablesReportColumns(d.kind);
    for (int ch = 0; ch < 2; ++ch) {
        d.channel[ch] = g->m_pSource->fCanalData(ch) != 0;
        // TableExists takes the channel as a bit, 1 for A and 2 for B, whereas Limit92Exists on
        // the next line takes the index 0 or 1.
        d.tableExists[ch] = tables::TableExists(s, d.kind, 1 << ch);
        d.normsExist[ch] = tables::Limit92Exists(s, ch, d.kind);
        CColorText& label = Label(ch);
        // The window handle is tested first, as a label may have no window to ask about
        // visibility.
        if (label.m_hWnd && label.IsWindowVisible()) {
            d.statusShown[ch] = true;
            label.GetText(d.status[ch]);
        }
        d.channelColour[ch] = Overall(ch);
        CPMListCtrl* list = List(ch);
        // A channel without a list keeps the flags and status read above and simply has no rows.
        if (!list)
            continue;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            std::vector<TablesReportData::Cell> cells;
            // Reads just the columns the report prints; the colours are carried unchanged and
            // turned into backgrounds or marks in WriteChannel.
            for (int c = 0; c < columns; ++c)
                cells.push_back({CString(list->GetCellText(row, c)), list->GetCellColor(row, c)});
            d.rows[ch].push_back(std::move(cells));
        }
    }
    return d;
}
