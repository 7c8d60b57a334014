// The reports of the speech-quality views and the commander's views.
#include "P862Report.h"

#include "HtmlWriter.h"
#include "ReportFiles.h"
#include "ReportHooks.h"
#include "SettingsReport.h"
#include "VoiceReport.h"

#include "Globals.h"
#include "HorzGraph.h"
#include "ObjectStore.h"
#include "P862TestData.h"
#include "PM_pesq.h"
#include "PaintKinds.h"
#include "TableWindow.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// ReverseFind gives -1 when there is no backslash, so Mid starts at 0 and a bare file name comes
// back whole.
CString NameOnly(const CString& path) {
    return path.Mid(path.ReverseFind(u'\\') + 1);
}

// Only a ".bmp" ending is cut, in any letter case: "a.BMP" gives "a", while "a.png" stays as it
// is. SavePicture needs the bare stem to add its own suffixes.
CString Stem(const CString& file) {
    return file.Right(4).CompareNoCase(u".bmp") == 0 ? file.Left(file.GetLength() - 4) : file;
}

std::vector<CString> ToRows(const std::vector<std::string>& rows) {
    std::vector<CString> out;
    out.reserve(rows.size());
    for (const std::string& r : rows)
        out.emplace_back(r.c_str(), int(r.size()));
    return out;
}

} // namespace

// The array is static, so the returned pointer stays valid after the call. The order of the heads
// must match the cells that CCmdP862T::ReportData puts in each row, beginning with the row number.
const CString* P862TReportHead() {
    static const CString kHead[kP862TColumns] = {
        u"   No",           u"Время",           u"   Образец  ",    u"LQ,\r\nбалл",
        u"MOS,\r\nбалл",    u"Задерж\r\nРазм,мс", u"Задерж\r\nСКО,мс", u"Ошибки\r\nед",
        u"Потери\r\nед",    u"К",               u"КИ",
    };
    return kHead;
}

// One width for each head above, in the same order. Only the paper table uses them; the HTML table
// is begun without widths.
const int* P862TReportWidths() {
    static const int kWidths[kP862TColumns] = {5, 6, 2, 3, 12, 7, 7, 7, 7, 7, 7};
    return kWidths;
}

// ---- CP862TReport ---------------------------------------------------------------

ReportFlags CP862TReport::Flags() {
    return GraphViewFlags(14, false, false); // "VF_P862T"
}

CP862TReport::CP862TReport(CWnd* view, CGlobals* globals) : CViewReport(view, globals, Flags()) {}

// PrintOrSaveNow gets the command first, and what it handles goes no further. Clearing the colour
// flag does not consume the command: ids 1615 and 1616 still reach the base class, which then runs
// with the flag already at 0.
bool CP862TReport::OnReportCommand(UINT id) {
    if (PrintOrSaveNow(id))
        return true;
    if (id == 1615 || id == 1616)
        g_bColorPrint = 0; // the settings of this view print in black and white
    return CViewReport::OnReportCommand(id);
}

void CP862TReport::WriteReportBody() {
    // The data is collected once for the whole report, so the date line and the rows come from the
    // same reading of the view.
    const P862TReportData d = Collect();
    const bool paper = g_bToPrinter == 1;
    WriteHeading(u"Оценка качества речи");
    Line(CString(u"Таблица результатов  ") + d.date);

    const CString* head = P862TReportHead();
    int align[kP862TColumns];
    UINT formats[kP862TColumns];
    // Every column is right-aligned, as 2 for the HTML rows and as DT_RIGHT for the paper rows.
    // The two arrays have to be changed together to keep both outputs alike.
    std::fill(align, align + kP862TColumns, 2);
    std::fill(formats, formats + kP862TColumns, UINT(DT_RIGHT));
    if (paper) {
        CPrivatePrint& p = g_PrintBase;
        p.NeedLines(5);
        // Spacing 0 holds for the table only; it goes to 2 again once the table has ended.
        p.SetLineSpacing(0);
        p.SetTableFormat(kP862TColumns, 0, 1, 2);
        p.BeginTable(head, P862TReportWidths());
    } else {
        g_TwoHTML.ForEach([&](CPMHTML& h) {
            h.BeginTable(kP862TColumns, 1, 2);
            h.TableHead(head);
            h.BeginTableBody();
        });
    }
    for (const std::vector<CString>& row : d.rows) {
        CString cells[kP862TColumns];
        // A row shorter than the head leaves its last cells empty, and a longer one is cut at the
        // column count. Markup characters are escaped for HTML only, since on paper the escapes
        // would be printed as text.
        for (int i = 0; i < kP862TColumns && i < int(row.size()); ++i)
            cells[i] = paper ? row[std::size_t(i)] : HtmlEscapeMarkup(row[std::size_t(i)]);
        if (paper)
            g_PrintBase.PrintTableRow(cells, formats);
        else
            g_TwoHTML.ForEach([&](CPMHTML& h) { h.TableRow(cells, align); });
    }
    if (paper) {
        g_PrintBase.EndTable();
        g_PrintBase.SetLineSpacing(2);
    } else {
        g_TwoHTML.ForEach([](CPMHTML& h) {
            h.EndTableBody();
            h.EndTable();
        });
    }
    EmptyLines(1);
}

// ---- tables of the diagrams ------------------------------------------------------

P862TableLayout P862DiagramTable(int diagram) {
    // A case sets only what differs from the layout's defaults. A group count of 0 is the sign for
    // "no table", which WriteReportTable tests before it writes anything.
    P862TableLayout t;
    CString name;
    switch (diagram) {
    case P862_HIST:
        t.unit = u"  мс  ";
        name = u"%";
        t.title = u"Таблица ЗадержГист %(мс)";
        break;
    case P862_LOSSES:
        t.groups = 6;
        // Three characters hold one mark pair as P862MarkRows writes it, such as "I|0".
        t.widths[1] = 3;
        t.unit = u"  с  ";
        name = u"П|О  |ш";
        t.title = u"Таблица Потери_Ошибки(с)";
        t.marks = true;
        break;
    case P862_DELAY:
        t.unit = u"  с  ";
        name = u"мс";
        t.title = u"Таблица Задержка, мс(с)";
        break;
    case P862_FREQ:
        t.unit = u"  Гц  ";
        name = u" дБ ";
        t.title = u"Таблица АЧХ, дБ(Гц)";
        break;
    default:
        t.groups = 0; // the level diagrams have no table
        return t;
    }
    // The name cell in at most three lines, broken at blanks and commas.
    CString parts[3];
    SplitTextParts(name, parts, 3);
    t.name = parts[0];
    // Empty parts are skipped so that a short name gets no blank lines: "мс" stays a single line.
    for (int i = 1; i < 3; ++i)
        if (!parts[i].IsEmpty())
            t.name += u"\r\n" + parts[i];
    return t;
}

// Frames without a mark are left out, so each row carries its own time, the frame index times
// P862_FRAME_STEP. Null marks or a count of 0 give an empty list.
std::vector<CString> P862MarkRows(const BYTE* marks, int count) {
    std::vector<CString> rows;
    for (int i = 0; marks && i < count; ++i) {
        // Only the two low bits count. Bit 2 is written before the bar and bit 1 after it: a value
        // of 2 gives "I|0", 1 gives "0|I" and 3 gives "I|I".
        const BYTE m = marks[i] & 3;
        if (!m)
            continue;
        CString row;
        row.Format(u"%.3f %c|%c", i * P862_FRAME_STEP, (m & 2) ? u'I' : u'0', (m & 1) ? u'I' : u'0');
        rows.push_back(row);
    }
    return rows;
}

// ---- CP862TestReport ------------------------------------------------------------

ReportFlags CP862TestReport::Flags() {
    return GraphViewFlags(13, true, true); // "VF_P862D"
}

CP862TestReport::CP862TestReport(CWnd* view, CGlobals* globals) : CViewReport(view, globals, Flags()) {}

// The dialog is only remembered here; its check boxes are read later, in CheckBeforeOutput, so it
// must still exist then. The two captions name the upper and the lower diagram, in the order of
// the option bits.
void CP862TestReport::SetUpDialog(CDlgPrint& dialog) {
    const P862TestReportData d = Collect();
    dialog.m_bShowOptions = d.tablesOffered ? 1 : 0;
    dialog.m_bCustomCaptions = 1;
    dialog.m_strCaption1 = d.names[0];
    dialog.m_strCaption2 = d.names[1];
    m_pDialog = &dialog;
}

bool CP862TestReport::CheckBeforeOutput() {
    const P862TestReportData d = Collect();
    // The choices become bits: 1 the upper diagram, 2 the lower, 4 the tables. Both diagrams
    // without tables give 3, so m_bGraphs is true and m_bTables false. Without a dialog the value
    // stays 0 and the report has only its text lines.
    m_nOptions = 0;
    if (m_pDialog)
        m_nOptions = (m_pDialog->m_bFirst ? 1 : 0) + (m_pDialog->m_bGraphs ? 2 : 0) +
                     (m_pDialog->m_bTables && d.tablesOffered ? 4 : 0);
    // The pointer is dropped after one use, so a later report cannot read a dialog that is gone.
    m_pDialog = nullptr;
    m_bGraphs = (m_nOptions & 3) != 0;
    m_bTables = (m_nOptions & 4) != 0;
    // Names left from the previous report would otherwise put its pictures into this one when a
    // diagram is switched off or cannot be saved.
    m_strPictures[0].Empty();
    m_strPictures[1].Empty();
    return true;
}

bool CP862TestReport::SaveReportPicture(const CString& path, int which, int& width, int& height) {
    width = height = 0;
    const P862TestReportData d = Collect();
    // The mask keeps the index at 0 or 1. A diagram without a painter answers false with both
    // sizes at 0.
    CPaintBase* p = d.painters[which & 1];
    if (!p)
        return false;
    return SaveStackedPicture(path, {p}, width, height, !PrintCursorValues());
}

bool CP862TestReport::SavePicture(const CString& file, int& /*width*/, int& /*height*/) {
    // The diagrams have their own names (H upper, L lower); the frame's
    // picture name stays unused, so it is never named in the report.
    const CString stem = Stem(file);
    static const char16_t* const kSuffix[2] = {u"H.bmp", u"L.bmp"};
    for (int k = 0; k < 2; ++k) {
        // Bit k of the options belongs to diagram k. With options 3 and the file "r.bmp" the loop
        // writes "rH.bmp" and "rL.bmp"; with options 2 only "rL.bmp".
        if (!(m_nOptions & (1 << k)))
            continue;
        int w = 0, h = 0;
        const CString path = stem + kSuffix[k];
        // A name is stored only after a successful save with a real width. Otherwise it stays
        // empty, and WriteReportBody leaves that picture out.
        if (SaveReportPicture(path, k, w, h) && w > 0) {
            m_strPictures[k] = path;
            AddWrittenFile(path);
            m_nSize[k][0] = w;
            m_nSize[k][1] = h;
        }
    }
    return false;
}

void CP862TestReport::WriteReportTable(const P862TestReportData& d, int which) {
    const P862TableLayout layout = P862DiagramTable(d.diagrams[which & 1]);
    if (layout.groups <= 0)
        return;
    GroupedTable t;
    t.caption = layout.title;
    t.groups = layout.groups;
    t.widths[0] = layout.widths[0];
    t.widths[1] = layout.widths[1];
    t.heads[0] = layout.unit;
    t.heads[1] = layout.name;
    // Mark pairs get alignment 1 in the second column instead of the default.
    if (layout.marks)
        t.aligns[1] = 1;
    const std::vector<CString>& rows = d.rows[which & 1];
    // The 2 is the number of columns in a group, value and reading, and has to agree with the two
    // widths and heads set above.
    WriteGroupedTable(t, [&](int first, int groups, CString* cells) {
        return FillTableCells(rows, first, groups, 2, cells);
    });
}

void CP862TestReport::WriteReportBody() {
    const P862TestReportData d = Collect();
    const bool paper = g_bToPrinter == 1;
    WriteHeading(u"Оценка качества речи");
    Line(d.channelCaption);
    Line(CString(u"Образец ") + (paper ? d.sampleName : HtmlEscapeMarkup(d.sampleName)));
    for (const CString& l : d.resultLines)
        Line(l);
    // The mask verdict concerns the frequency response, so it is written only when one of the two
    // diagrams shows it. A verdict of 255 means there is none to report.
    const bool freqShown = d.diagrams[0] == P862_FREQ || d.diagrams[1] == P862_FREQ;
    if (freqShown && d.verdict != 255)
        MaskVerdictLine(d.verdict);
    EmptyLines(1);
    if (!paper) {
        for (int k = 0; k < 2; ++k)
            if (!m_strPictures[k].IsEmpty())
                g_TwoHTML.Image(NameOnly(m_strPictures[k]), m_nSize[k][0], m_nSize[k][1]);
        if (m_nOptions & 4)
            for (int k = 0; k < 2; ++k)
                WriteReportTable(d, k);
        return;
    }
    CPrivatePrint& p = g_PrintBase;
    for (int k = 0; k < 2; ++k) {
        CPaintBase* painter = d.painters[k];
        if (!(m_nOptions & (1 << k)) || !painter)
            continue;
        // Each diagram starts at the current print position. Moving that position below the corner
        // just reached keeps the lower diagram and the tables from being printed over the upper
        // one.
        const CPoint corner = PrintPainter(painter, p.GetY());
        // A diagram without data leaves the print where it stands.
        if (corner.y != INT_MIN)
            p.SetY(corner.y + 5);
    }
    if (m_nOptions & 4)
        for (int k = 0; k < 2; ++k)
            WriteReportTable(d, k);
}

// ---- the commander's views --------------------------------------------------------

P862TReportData CCmdP862T::ReportData() {
    P862TReportData d;
    CGlobals* g = GetPGlobals();
    if (const tagP862_SHORTRESULT* row = SelectedRow()) {
        std::int32_t second = 0;
        // The four bytes are copied out rather than read through a pointer, so the field needs no
        // alignment, and they are taken as a signed number.
        std::memcpy(&second, reinterpret_cast<const BYTE*>(row) + offsetof(tagP862_SHORTRESULT, uId), sizeof second);
        d.second = second;
    }
    CMemList* rows = Rows();
    CTableWindow* table = Table();
    if (!g || !rows || !table)
        return d;
    // Only the rows in the table's window are reported, not the whole list. With 25 records, top
    // 20 and 10 visible rows, the loop takes indexes 20 to 24, numbered 21 to 25.
    const long count = rows->GetCount();
    const long top = std::max(0L, table->GetTop());
    const long visible = std::max(0, table->GetRowCount());
    for (long i = top; i < count && i < top + visible; ++i) {
        unsigned char* p = nullptr;
        if (!rows->GetPtr(p, i) || !p)
            break; // a missing record ends the table
        const auto* r = reinterpret_cast<const tagP862_SHORTRESULT*>(p);
        // The date above the table is that of the first reported row.
        if (i == top) {
            CArray<CString, CString> date;
            g->GetAdd862Record(r, date, 3);
            if (date.GetSize() > 0)
                d.date = date[0];
        }
        CArray<CString, CString> cells;
        // The order of these three calls matters, because the cells are taken from left to right
        // under the fixed heads.
        g->GetAdd862Record(r, cells, 2);
        g->Get862Record(r, cells);
        g->GetAdd862Record(r, cells, 4);
        std::vector<CString> row;
        CString number;
        number.Format(u"%d", int(i + 1));
        row.push_back(number);
        // The row number already fills the first column, so at most kP862TColumns - 1 cells are
        // added.
        for (INT_PTR c = 0; c < cells.GetSize() && row.size() < std::size_t(kP862TColumns); ++c)
            row.push_back(cells[c]);
        d.rows.push_back(std::move(row));
    }
    return d;
}

P862TestReportData CCmdP862Test::ReportData() {
    P862TestReportData d;
    CGlobals* g = GetPGlobals();
    d.second = VoiceRecordSecond(g);
    const tagP862Parts& parts = Parts();
    d.valid = parts.valid;
    // Channels 0 and 1 are passed as 1 and 2, any higher one as 0.
    d.channelCaption = CSinMicDynReport::SpeechChannelLine(Channel() <= 1 ? Channel() + 1 : 0, TimeSlot());
    d.sampleName = parts.sample;
    if (parts.valid) {
        CArray<CString, CString> lines;
        CPM_pesq::GetResultStrings(lines, &parts.head);
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)
            d.resultLines.push_back(lines[i]);
    }
    const tagP862Pair& pair = P862Pair(Pair());
    d.diagrams[0] = pair.upper;
    d.diagrams[1] = pair.lower;
    // Tables are withheld only when both diagrams are level diagrams. If one of them has a table,
    // the option is offered, and the other simply writes none.
    d.tablesOffered = !((pair.upper == P862_RECEIVED || pair.upper == P862_SAMPLE) &&
                        (pair.lower == P862_RECEIVED || pair.lower == P862_SAMPLE));
    d.verdict = Verdict();
    for (int k = 0; k < 2; ++k) {
        const int diagram = d.diagrams[k];
        d.names[k] = P862DiagramInfo(diagram).name;
        CHorzGraph* frame = Frame(diagram);
        // The painter still belongs to the diagram's frame; the report only borrows it. Without a
        // frame it is null, which the printing and saving code skips.
        d.painters[k] = frame ? frame->m_pPaintTwo : nullptr;
        switch (diagram) {
        case P862_HIST: d.rows[k] = ToRows(P862HistRows(parts)); break;
        case P862_LOSSES: d.rows[k] = P862MarkRows(parts.marks, parts.markCount); break;
        case P862_DELAY: d.rows[k] = ToRows(P862DelayRows(parts)); break;
        case P862_FREQ: d.rows[k] = ToRows(P862FreqRows(parts)); break;
        default: break;
        }
    }
    return d;
}
