// The cable graph reports and the commander's cable graph views.
#include "CableReport.h"

#include "HeFo.h"
#include "HtmlWriter.h"

#include "Globals.h"
#include "HorzGraphVert.h"
#include "ObjectStore.h"
#include "PaintBase.h"
#include "PaintKinds.h"
#include "SpAnalog.h"

#include <algorithm>
#include <climits>

namespace {

// Indexed by the value of CableReportView, so the rows must stay in the enum's order: Spectrum,
// Response, Reflectogram.
const CableReportSpec kSpecs[3] = {
    {11, u"Спектр", true, true, u"Таблица данных Спектр,дБм(кГц)", {u"кГц", u" дБм"}},
    {12, u"АЧХ", true, true, u"Таблица данных АЧХ,дБ(кГц)", {u" кГц", u" дБ"}},
    {10, u"Рефлектограмма", false, false, u"", {u"", u""}},
};

// A list row is read as at most this many characters; the frequency cell
// takes the first kFrequencyChars of it.
constexpr int kRowChars = 30;
// Also the first of the group widths below, so the cut of the row text and the column it is set in
// stay equal.
constexpr int kFrequencyChars = 5;
constexpr int kGroupWidths[2] = {kFrequencyChars, 7};

// The print palette of the reports, and the HTML one.
constexpr COLORREF kPrintPalette[6] = {0xFFFFFF, 0x00C0C0, 0x0000F0, 0x00C000, 0x800000, 0xC0C0C0};

} // namespace

// A value outside the enum is clamped to the nearest row, so the reference is valid for any
// argument: 7 gives the reflectogram's row.
const CableReportSpec& CableReportSpecOf(CableReportView view) {
    return kSpecs[std::clamp(int(view), 0, 2)];
}

ReportFlags CCableReport::Flags(CableReportView kind) {
    const CableReportSpec& s = CableReportSpecOf(kind);
    ReportFlags f = GraphViewFlags(s.type, s.options, true);
    // The heading lines are not followed by an empty line; the body sets
    // its own spacing of 2 points.
    f.headSpacing = 1;
    return f;
}

// Flags runs before the CViewReport base is built, so it has to be static and may use nothing but
// the kind.
CCableReport::CCableReport(CWnd* view, CGlobals* globals, CableReportView kind)
    : CViewReport(view, globals, Flags(kind)), m_kind(kind) {}

// With bit 0 of m_Mode set the record before the selected one is taken: selection 5 reads record
// 4, and selection 0 gives -1, which is never looked up and answers 0.
int CCableReport::RecordSecond(CGlobals* g) {
    if (!g || !g->m_pSpAnalog)
        return 0;
    const int record = g->m_SelRecord - ((g->m_Mode & 1) ? 1 : 0);
    const tagSpectrAStruct* r = record >= 0 ? g->m_pSpAnalog->GetStruct(record) : nullptr;
    return r ? r->iSec : 0;
}

// Takes the one snapshot of the view that the picture, the text and the table are then made from.
// The switches forced here override the check boxes for a kind that does not offer them.
bool CCableReport::CheckBeforeOutput() {
    m_data = Collect();
    const CableReportSpec& s = CableReportSpecOf(m_kind);
    if (!s.options)
        m_bGraphs = 1;  // the reflectogram always holds its graph
    if (!s.table)
        m_bTables = 0;
    return true;
}

bool CCableReport::SavePicture(const CString& file, int& width, int& height) {
    return SaveReportPicture(file, width, height);
}

bool CCableReport::SaveReportPicture(const CString& path, int& width, int& height) {
    // Zeroed first, so a report without a painter leaves no old size with the caller.
    width = height = 0;
    if (!m_data.painter)
        return false;
    const bool hideCursors = g_HeFo.Data.iPrintCursor == 0;
    return SaveStackedPicture(path, {m_data.painter}, width, height, hideCursors, std::max(1U, m_data.lineWidth));
}

void CCableReport::WriteReportBody() {
    const CableReportSpec& s = CableReportSpecOf(m_kind);
    const bool paper = g_bToPrinter == 1;
    const CableReportData& d = m_data;
    WriteTitleBlock();
    if (paper)
        g_PrintBase.SetLineSpacing(2);
    EmptyLines(1);
    Font(m_nFontProp, 2);
    Line(s.title);
    Font(m_nFontFixed, 0);
    EmptyLines(1);
    Line(u"Канал A  " + d.time);
    EmptyLines(1);
    Line(d.readOut);
    EmptyLines(1);
    // 255 means that no mask was checked, so no verdict is printed and a single empty line stands
    // in its place. Any other value but 0 counts as passed.
    if (m_kind == CableReportView::Response && d.verdict != 255) {
        const bool passed = d.verdict != 0;
        // The numbers are palette entries: 3 is the green 0x00C000 and 2 the red 0x0000F0, as a
        // COLORREF keeps red in its low byte. Without colour printing 0 is passed, and the text
        // alone tells the result.
        ColourLine(CString(u"Контроль маски АЧХ - ") + (passed ? u"OK " : u"ERR"),
                   g_bColorPrint == 1 ? (passed ? 3 : 2) : 0);
        EmptyLines(1);
    } else if (m_kind == CableReportView::Response) {
        EmptyLines(1);
    }
    if (m_kind == CableReportView::Reflectogram) {
        CString speed;
        // Truncated toward zero: 199.9 m/us reads 199; a speed no integer
        // holds reads 0.
        const float v = d.speed;
        // Converting a float outside the int range is undefined in C++, hence the test before the
        // cast. NaN fails both comparisons and so gives 0 too.
        const int whole = v > -2147483648.0f && v < 2147483648.0f ? int(v) : 0;
        speed.Format(u"Скорость распрстранения сигнала %dм/мкс", whole);
        Line(speed);
        EmptyLines(1);
        if (!d.templateName.IsEmpty()) {
            // Only the HTML output needs escaping; on paper the escapes themselves would be
            // printed.
            Line(u"Шаблон : " + (paper ? d.templateName : HtmlEscapeMarkup(d.templateName)));
            EmptyLines(1);
            if (g_bColorPrint == 1)
                WriteLegend();
        }
    }

    if (paper) {
        CPrivatePrint& p = g_PrintBase;
        p.SelectFont(m_nFontFixed, 0);
        p.SkipLines(1);
        // y carries the print position past the graph. Without a graph it stays where the text
        // ended, and the table starts there.
        int y = p.GetY();
        if (m_bGraphs)
            y = PrintGraphCopy(y);
        if (m_bTables) {
            p.SetY(y);
            WriteReportTable();
        }
        return;
    }
    // An empty m_strPicture means there is no picture to refer to, so no image is written.
    if (m_bGraphs && !m_strPicture.IsEmpty())
        g_TwoHTML.Image(m_strPicture, m_nPictureWidth, m_nPictureHeight);
    if (m_bTables)
        WriteReportTable();
}

// Prints with the painter that also draws the view's window. Its colours and cursor flag are
// changed only for the copy, so each change made before PrintGraph has to be undone after it.
int CCableReport::PrintGraphCopy(int y) {
    CPrivatePrint& p = g_PrintBase;
    CPaintBase* painter = m_data.painter;
    if (!painter)
        return y;
    const UINT lw = std::max(1U, m_data.lineWidth);
    const bool mono = g_bColorPrint == 0;
    const bool cursorValues = g_HeFo.Data.iPrintCursor != 0;
    // Kept before anything is changed, as the flag is put back from this copy at the end.
    const BYTE cursors = painter->m_uPaintCursor;
    if (mono)
        MonochromePainters({painter}, lw);
    if (!cursorValues)
        painter->m_uPaintCursor = CPaintBase::kCursorsHidden;
    const CPoint corner = painter->PrintGraph(&p, p.GetMargins().left, y,
                                              cursorValues ? CPaintBase::kCursorsShown : BYTE(0), 0, 3);
    // Takes the same painter and line width as MonochromePainters above; the two calls must stay
    // paired under the same condition.
    if (mono)
        RestorePainters({painter}, lw);
    painter->m_uPaintCursor = cursors;
    // The cursors were switched off for the copy, so the window is asked to draw itself again with
    // the restored flag.
    if (!cursorValues)
        painter->Invalidate();
    // A window without data answers no page position: what follows starts
    // where the print stands.
    return corner.y == INT_MIN ? p.GetY() : int(corner.y);
}

// Writes one entry for the measured curve and one for the template, each in its curve's colour.
// The colour is lent to palette entry 1 for one line of text and taken out again, so later text
// does not inherit it.
void CCableReport::WriteLegend() {
    const bool paper = g_bToPrinter == 1;
    COLORREF curves[4] = {};
    if (m_pGlobals) {
        const tagTwoCanalColors& c = m_pGlobals->m_Colors;
        curves[0] = c.crA1, curves[1] = c.crA2, curves[2] = c.crB1, curves[3] = c.crB2;
    }
    // Index of the first colour of the pair: 0 picks crA1 and crA2 for dark graphs, 2 picks crB1
    // and crB2 otherwise.
    const int pair = GraphsDark() ? 0 : 2;
    static const char16_t* const kTexts[2] = {u"Рефлектограмма ", u"Шаблон         "};
    for (int i = 0; i < 2; ++i) {
        const COLORREF curve = curves[pair + i];
        if (paper) {
            CPrivatePrint& p = g_PrintBase;
            const COLORREF palette[6] = {0xFFFFFF, curve, 0x0000F0, 0x00C000, 0x800000, 0xC0C0C0};
            std::copy(palette, palette + 6, p.m_Palette);
            const int y0 = p.GetY();
            ColourLine(kTexts[i], 1);
            std::copy(kPrintPalette, kPrintPalette + 6, p.m_Palette);
            const int y1 = p.GetY();
            // Sets the colour sample at mid-height of the text just printed: from 100 to 140 it
            // goes to 120. The position then returns to y1, so the next entry starts below the
            // text and not below the rule.
            p.SetY((y0 + y1) / 2);
            p.PrintRule(PS_SOLID, 4, CString(kTexts[i]).GetLength() + 1, 1, curve);
            p.SetY(y1);
        } else {
            g_TwoHTML.SetPalette(0xFFFFFF, curve, 0x0000F0, 0x00C000, 0xFFFFFF);
            Line(CString(u"- ") + kTexts[i], 2, 1, 0);
            g_TwoHTML.SetPalette(0xFFFFFF, 0x00FFFF, 0x0000F0, 0x00C000, 0xFFFFFF);
        }
    }
}

// Each group owns three cells: frequency, value and separator. The last group has no separator, so
// the caller's array needs groups * 3 - 1 cells, 14 for five groups.
int CCableReport::FillTableCells(CTableList* rows, int first, int groups, CString* cells) {
    if (!rows || first < 0)
        return 0;
    const long count = rows->GetCount();
    const int header = rows->HeaderRowCount();
    int g = 0;
    // Stops at the end of the list. With 12 data rows, first 10 and five groups, only rows 10 and
    // 11 are read, 2 is answered and the cells of the other groups stay untouched.
    for (; g < groups && first + g < count; ++g) {
        CString& frequency = cells[g * 3];
        CString& value = cells[g * 3 + 1];
        frequency.Empty();
        value.Empty();
        CString text;
        // first counts data rows, so the heading rows are added to reach the list's own row
        // number.
        rows->GetText(long(first + g + header), text);
        text = text.Left(kRowChars);
        if (!text.IsEmpty()) {
            // The cut is by position, not by the first blank: "  100 -3.5" gives "  100" and
            // "-3.5". A row of five characters or fewer leaves the value empty.
            frequency = text.Left(kFrequencyChars);
            int at = kFrequencyChars;
            while (at < text.GetLength() && text[at] == u' ')
                ++at;
            value = text.Mid(at);
        }
        if (g + 1 < groups)
            cells[g * 3 + 2] = u"  ";
    }
    return g;
}

// Writes nothing when the graph shows no points or the view supplied no list, even with the table
// switched on.
void CCableReport::WriteReportTable() {
    if (m_data.pointsShown <= 0 || !m_data.rows)
        return;
    const CableReportSpec& s = CableReportSpecOf(m_kind);
    GroupedTable t;
    t.caption = s.caption;
    // Five groups of 5 and 7 characters with four separators of 2 make a row of 68 characters.
    t.groups = 5;
    t.widths[0] = kGroupWidths[0];
    t.widths[1] = kGroupWidths[1];
    t.heads[0] = s.heads[0];
    t.heads[1] = s.heads[1];
    CTableList* rows = m_data.rows;
    WriteGroupedTable(t, [rows](int first, int groups, CString* cells) {
        return FillTableCells(rows, first, groups, cells);
    });
}

// ---- the commander's views ------------------------------------------------------

namespace {

// The graph's painter with its line width, and the points in its window.
void ReadGraph(CHorzGraphVert* graph, CableReportData& d) {
    // A view without a graph yields no painter and 0 points, which the picture, the page copy and
    // the table each take as nothing to output.
    d.painter = graph ? static_cast<CPaintBase*>(graph->m_pPaintTwo) : nullptr;
    d.lineWidth = d.painter ? std::max(1U, d.painter->m_uLW) : 1U;
    d.pointsShown = graph ? graph->GetPointsCount() : 0;
}

CString ItemText(CWnd& view, UINT id) {
    CString text;
    // GetDlgItem is asked only once the view has a window; without the window or the control the
    // text stays empty.
    if (CWnd* w = view.m_hWnd ? view.GetDlgItem(id) : nullptr)
        w->GetWindowText(text);
    return text;
}

} // namespace

CableReportData CCmdSpAView::ReportData() {
    CableReportData d;
    d.time = DateTimeText();
    d.readOut = ResultText();
    ReadGraph(Graph(), d);
    d.rows = Rows();
    return d;
}

// The only one of the three views that sets the verdict; in the others it keeps 255.
CableReportData CCmdA_AFP::ReportData() {
    CableReportData d;
    d.time = ItemText(*this, IDC_DATETIME);
    d.readOut = ValueText();
    d.verdict = Verdict();
    ReadGraph(Graph(), d);
    d.rows = Rows();
    return d;
}

// rows stays null here, in keeping with the reflectogram's spec, which has no table.
CableReportData CCmdReflView::ReportData() {
    CableReportData d;
    d.time = DateTimeText();
    d.readOut = ResultText();
    d.speed = Velocity();
    d.templateName = TemplateTime();
    ReadGraph(Graph(), d);
    return d;
}
