// The voice-channel reports and the commander's voice-channel views.
#include "VoiceReport.h"

#include "HtmlWriter.h"

#include "CommonD.h"
#include "Globals.h"
#include "HorzGraph.h"
#include "HorzGraphVert.h"
#include "ObjectStore.h"
#include "PM_pesq.h"
#include "PaintKinds.h"
#include "VoiceStore.h"

#include <algorithm>
#include <climits>

namespace {

// Turns what the voice-channel views hold into report files and printed pages. The views'
// ReportData() packs signal parameters, table rows, captions and painters into a VoiceReportData,
// and a report gets such a struct from Collect() and lays it out through its base classes. The two
// graph reports share WriteGraphViewBody(), which branches on g_bToPrinter: files get a stored
// picture, while paper gets graphs drawn by a callback that answers the y where the table goes on.
// The struct points at live painters, whose settings the response report changes while printing
// and then puts back.
constexpr double kNotMeasured = -99999.0;
// Serves twice: the column an item is padded to, and the length from which a line counts as full.
constexpr int kParamColumn = 35;
// A data row is read as at most this many characters.
constexpr int kRowChars = 30;

// A tab is no blank here, so fields parted by tabs would stay one field.
bool IsBlank(char16_t c) {
    return c == u' ';
}

CString ChannelCaption(CGlobals* g) {
    CString caption;
    if (g)
        g->GetCanalCaption(caption);
    return caption;
}

// The spectrum's and the response's flags: the options dialog as the frame
// has it, the "Сохранено" box under the application's title.
ReportFlags SpectrumFlags(int type, int headSpacing) {
    ReportFlags f;
    f.type = type;
    f.options = true;
    f.headSpacing = headSpacing;
    f.boxMainTitle = false;
    return f;
}

} // namespace

// With bit 0 of m_Mode set, a selection of 5 reads index 4, and a selection of 0 gives -1, which
// the range check turns into the answer 0.
int VoiceRecordSecond(CGlobals* g) {
    if (!g || !g->m_pSpectrSgn)
        return 0;
    const int index = g->m_SelRecord - ((g->m_Mode & 1) ? 1 : 0);
    if (index < 0 || index >= g->m_pSpectrSgn->GetRecordsCount())
        return 0;
    return g->m_pSpectrSgn->GetTimeSec(index);
}

tegE1VFCResult NoSignalParams() {
    tegE1VFCResult p{};
    // Relies on the 13 measured items lying one after another from Freq on. Members the fill does
    // not reach keep the zero of the value initialisation.
    std::fill_n(&p.Freq, 13, kNotMeasured);
    return p;
}

std::vector<CString> SignalParamsLines(int type, const tegE1VFCResult& p) {
    static const char16_t* const kFormats[13] = {
        u"Частота,Гц=%6.1f",    u"Частота2,Гц=%6.1f",  u"ИзмЧаст,Гц=%6.1f",     u"Сигнал,дБм0=%5.1f ",
        u"Сигнал2,дБм0=%5.1f ", u"Затухание,дБ=%4.1f", u"Шум,дБм0=%4.1f ",      u"ШумПс,дБм0=%4.1f ",
        u"Сиг/Шум,дБ=%4.1f ",   u"Сиг/ШумПс,дБ=%4.1f ", u"A2,дБ=%4.1f ",        u"A3,дБ=%4.1f ",
        u"A2+3,дБ=%4.1f  ",
    };
    // Paired with kFormats by index: an item moved or added here needs the same change there, or
    // values print under the wrong label.
    const double values[13] = {p.Freq, p.Freq2, p.FreqShift, p.Level, p.Level2, p.Atten, p.Noise,
                               p.NoisePs, p.SN, p.SNPs, p.A2, p.A3, p.A23};
    std::vector<CString> lines;
    CString line = u"Тип сигнала: ";
    // The name table starts at type -1, hence the shift: -1 reads entry 0 and 6 reads entry 7. For
    // other types the label stands without a name.
    if (type >= -1 && type <= 6)
        line += CCommonD::thAllSiglalType(type + 1);
    for (int i = 0; i < 13; ++i) {
        // The exact comparison holds because the marker is stored as this same constant and never
        // computed.
        if (values[i] == kNotMeasured)
            continue;
        CString item;
        item.Format(kFormats[i], values[i]);
        // An empty line gets no padding, so its first item starts at column 0. The first line
        // already holds the type label, so its first item goes to column 35.
        if (!line.IsEmpty())
            while (line.GetLength() < kParamColumn)
                line += u' ';
        line += item;
        // An 18-character item leaves the line open; the next is padded to 35, passes the limit
        // and closes the line. That makes two items a line, with no counter.
        if (line.GetLength() >= kParamColumn) {
            lines.push_back(line);
            line.Empty();
        }
    }
    lines.push_back(line);
    return lines;
}

std::vector<CString> VoiceTableRows(CTableList* list) {
    std::vector<CString> rows;
    if (!list)
        return rows;
    // Row 0 of the list is its heading, not a point.
    const int head = list->HeaderRowCount();
    // The count is compared without the header rows while the index given to GetText() is shifted
    // past them. A count of 3 therefore yields two rows, i = 1 and 2.
    for (long i = 1; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(head + i, text);
        rows.push_back(text);
    }
    return rows;
}

// Each group takes n + 1 cells, its columns and a separator: with n = 2, group 1 starts at cell 3.
// The caller's array must hold groups * (n + 1) cells. Fewer groups come back when the rows run
// out, and 0 once first is past the end, which ends the table.
int FillTableCells(const std::vector<CString>& rows, int first, int groups, int cellsPerGroup, CString* cells) {
    const int n = std::clamp(cellsPerGroup, 2, 3);
    int g = 0;
    for (; g < groups && first + g >= 0 && first + g < int(rows.size()); ++g) {
        const CString text = rows[std::size_t(first + g)].Left(kRowChars);
        const int length = text.GetLength();
        const int base = g * (n + 1);
        int at = 0;
        auto skipBlanks = [&] {
            while (at < length && IsBlank(text[at]))
                ++at;
        };
        auto field = [&] {
            const int start = at;
            while (at < length && !IsBlank(text[at]))
                ++at;
            // Empty when the row has run out, so a short row leaves empty cells instead of
            // failing. "300 -45.2" gives "300", "-45.2" and an empty rest.
            return text.Mid(start, at - start);
        };
        skipBlanks();
        cells[base] = field();
        skipBlanks();
        cells[base + 1] = field();
        skipBlanks();
        // Written for two-column groups too, where this is the separator's cell. In the last group
        // it lies past the last column: with 5 groups, cell 14 after columns 0 to 13.
        cells[base + 2] = text.Mid(at);
        // Must follow the rest field, since in two-column groups it overwrites that text with the
        // separator.
        if (g < groups - 1)
            cells[base + n] = u"  ";
    }
    return g;
}

// ---- CVoiceReport ---------------------------------------------------------------

CVoiceReport::CVoiceReport(CWnd* view, CGlobals* globals, const ReportFlags& flags, const CString& title)
    : CViewReport(view, globals, flags), m_strTitle(title) {}

// Works from the globals alone, so the settings report needs no full Collect().
int CVoiceReport::SettingsSecond() {
    return VoiceRecordSecond(m_pGlobals);
}

void CVoiceReport::WriteVoiceHead(const VoiceReportData& d) {
    WriteHeading(m_strTitle);
    Line(d.channelCaption);
    EmptyLines(1);
}

void CVoiceReport::WriteSignalParams(int type, const tegE1VFCResult& params) {
    // The columns are lined up with runs of blanks, which HTML would collapse outside a
    // preformatted block.
    BeginPre();
    for (const CString& line : SignalParamsLines(type, params))
        Line(line, 0);
    EndPre();
}

void CVoiceReport::WritePointTable(const VoiceReportData& d, const GroupedTable& t) {
    // The points are counted from the graph window, the rows from the list. Without a graph window
    // points is 0 and the table is left out, even if the list has rows.
    if (d.points <= 0)
        return;
    WriteGroupedTable(t, [&](int first, int groups, CString* cells) {
        return FillTableCells(d.rows, first, groups, t.cells, cells);
    });
}

void CVoiceReport::WriteGraphViewBody(const VoiceReportData& d, BYTE verdict, const std::function<int(int)>& printGraphs) {
    WriteVoiceHead(d);
    WriteSignalParams(d.signalType, d.params);
    // The verdict is not used beyond this branch, so a caller may pass it for paper as well.
    if (g_bToPrinter != 1) {
        if (verdict != 255)
            MaskVerdictLine(verdict);
        if (m_bGraphs && !m_strPicture.IsEmpty())
            g_TwoHTML.Image(m_strPicture, m_nPictureWidth, m_nPictureHeight);
        if (m_bTables)
            WriteReportTable(d);
        return;
    }
    CPrivatePrint& p = g_PrintBase;
    p.SelectFont(m_nFontFixed, 0);
    p.SkipLines(1);
    // Without graphs y stays at the print position, so the table follows the parameters directly.
    int y = p.GetY();
    if (m_bGraphs)
        y = printGraphs(y);
    if (m_bTables) {
        p.SetY(y);
        WriteReportTable(d);
    }
}

// ---- CSpectrReport --------------------------------------------------------------

ReportFlags CSpectrReport::Flags() {
    return SpectrumFlags(5, 2); // "VF_Spectr"
}

CSpectrReport::CSpectrReport(CWnd* view, CGlobals* globals)
    : CVoiceReport(view, globals, Flags(), u"Спектр сигнала ТЧ") {}

bool CSpectrReport::HasPrintout() {
    // Types 0 and -1 (the struct's default) have nothing to print.
    return Collect().signalType >= 1;
}

bool CSpectrReport::SavePicture(const CString& file, int& width, int& height) {
    return SaveReportPicture(file, width, height);
}

bool CSpectrReport::SaveReportPicture(const CString& path, int& width, int& height) {
    // Cleared first, so that a call that fails for want of a painter leaves no stale size behind.
    width = height = 0;
    const VoiceReportData d = Collect();
    if (!d.painters[0])
        return false;
    return SaveStackedPicture(path, {d.painters[0]}, width, height, !PrintCursorValues(), 1);
}

void CSpectrReport::WriteReportTable(const VoiceReportData& d) {
    GroupedTable t;
    t.caption = u"Таблица данных Спектр,дБм0(Гц)";
    t.groups = 5;
    t.widths[0] = 5;
    t.widths[1] = 7;
    t.heads[0] = u" Гц";
    t.heads[1] = u" дБм0";
    WritePointTable(d, t);
}

void CSpectrReport::WriteReportBody() {
    const VoiceReportData d = Collect();
    WriteGraphViewBody(d, 255, [&](int y) {
        // Any setting but 1 takes the page engine's own drawing from d.spectrum; colour lets the
        // screen painter print itself.
        if (g_bColorPrint != 1)
            return PrintSpectrum(d, y);
        if (d.painters[0]) {
            const CPoint corner = d.painters[0]->PrintGraph(&g_PrintBase, g_PrintBase.GetMargins().left, y,
                                                            BYTE(PrintCursorValues() ? 3 : 0), 0, 3);
            // Without data the table starts where the print stands.
            if (corner.y != INT_MIN)
                y = corner.y + 1;
        }
        return y;
    });
}

int CSpectrReport::PrintSpectrum(const VoiceReportData& d, int y) {
    static const CString kLabels[13] = {u"-110", u"-100", u" -90", u" -80", u" -70", u" -60", u" -50",
                                        u" -40", u" -30", u" -20", u" -10", u" 0 ",  u"  10"};
    CPrintBase& g = g_PrintBase;
    // The range picks the tail of the labels: 80 dB gives n = 8 and the nine labels from -70 to
    // 10. The clamp to 1..12 keeps the offset 12 - n inside the 13 entries.
    const int n = std::clamp(d.yRangeDb / 10, 1, 12);
    const CRect margins = g.GetMargins();
    const CSize printable = g.GetPrintableSize();
    const int dpiX = std::max(1, g.PageDC().GetDeviceCaps(LOGPIXELSX));
    g.SetAxisType(CPrintBase::AXIS_VALUE, n + 1, kLabels + (12 - n), nullptr);
    g.m_nGraphKind = CPrintBase::KIND_CURVE;
    g.m_bPolyline = false;
    g.m_bMidZero = 0;
    g.m_nGridAnchor = 0;
    g.m_nXLabelKind = -1;
    g.m_dXOrigin = 0.0;
    g.m_dMaxLabel = 2147483647.0;
    // Landscape ends the graph at three quarters of the printable height, whatever y is; portrait
    // gives it half a page below y. If y is already lower than that, the height counts as 0 and
    // the 14 points added below remain.
    const int height = g.IsLandscape() ? printable.cy * 3 / 4 - y : printable.cy / 2;
    const int bottom = y + std::max(0, height) + ::MulDiv(14, dpiX, 72);
    g.SetGraphRect(margins.left, y, margins.left + printable.cx, bottom);
    g.m_strTitle = u"Спектр, дБм0(Гц)";
    g.m_nCursorMode = 3;
    g.m_nCursor1 = d.graph ? d.graph->Cursor(0) : 0;
    g.m_nCursors = d.graph && d.graph->CursorCount() == 2 ? 2 : 1;
    g.m_nCursor2 = d.graph && g.m_nCursors == 2 ? d.graph->Cursor(1) : 0;
    g.m_bNoCursors = PrintCursorValues() ? 0 : 1;
    g.SetGrid(1, 50);
    // A provisional scale: the steps that fit are read from m_nXSteps below, and the axis is set
    // again once the rectangle is final.
    g.SetAxisX(32, 1, 0.0, 1.0);
    g.SetAxisY(14, u"Гц", CString(), n);
    // The points span the channel's band, an eighth of them 500 Hz, however
    // many of them fit the page. With fewer than fit, the graph ends where
    // they end, so that the X labels stay over the band they cover.
    const int points = int(d.spectrum.size());
    const int count = std::min(g.m_nXSteps, points);
    if (count > 0 && count < g.m_nXSteps) {
        const int right = margins.left + g.LeftRoom() + (d.beginShift + count) * g.Step() + 2 * ::MulDiv(1, dpiX, 72);
        g.SetGraphRect(margins.left, y, std::min(right, margins.left + printable.cx), bottom);
    }
    // Uses all points, not the count that fits, so a cut curve keeps its scale. 256 points give 32
    // steps per 500 Hz label.
    g.SetAxisX(32, 1, points * 0.125, 500.0);
    const int plot = std::max(1, g.PlotHeight());
    const double full = d.fullScale != 0 ? double(d.fullScale) : 1.0;
    std::vector<int> values(std::size_t(std::max(count, 0)), 0);
    for (int i = 0; i < count; ++i) {
        const std::int32_t v = d.spectrum[std::size_t(i)];
        // Rescales from screen height to plot height: 50 of a full scale of 200 becomes 200 on a
        // plot of 800. NO_VALUE passes unscaled so that gaps stay gaps, and the clamp keeps the
        // conversion to int in range.
        values[std::size_t(i)] =
            v == CPrintBase::NO_VALUE ? CPrintBase::NO_VALUE : int(std::clamp(double(v) * plot / full, -1.0e9, 1.0e9));
    }
    g.SetData(1, d.beginShift, count, values.data());
    // The caption, like the values, is handed over by address, so both must outlive DrawGraph().
    const CString caption = PrintCursorValues() ? d.caption : CString();
    g.SetGraphCapture(&caption);
    g.DrawGraph();
    return bottom;
}

// ---- CAFPReport -----------------------------------------------------------------

ReportFlags CAFPReport::Flags() {
    return SpectrumFlags(6, 1); // "VF_AFC"
}

CAFPReport::CAFPReport(CWnd* view, CGlobals* globals)
    : CVoiceReport(view, globals, Flags(), u"АЧХ и С/Ш сигнала ТЧ") {}

bool CAFPReport::HasPrintout() {
    // Stricter than the spectrum's test: only signal type 5 has a printout.
    return Collect().signalType == 5;
}

bool CAFPReport::SavePicture(const CString& file, int& width, int& height) {
    return SaveReportPicture(file, width, height);
}

bool CAFPReport::SaveReportPicture(const CString& path, int& width, int& height) {
    width = height = 0;
    const VoiceReportData d = Collect();
    // No line width is given, so the default 0 selects the width of the settings; the spectrum's
    // picture asks for 1.
    return SaveStackedPicture(path, {d.painters[0], d.painters[1]}, width, height, !PrintCursorValues());
}

void CAFPReport::WriteReportTable(const VoiceReportData& d) {
    GroupedTable t;
    t.caption = u"Таблица данных АЧХ,дБ(Гц) и С/Ш,дБ(Гц)";
    // Three groups of three columns with two separators make 11 columns, the groups starting at
    // cells 0, 4 and 8.
    t.groups = 3;
    t.cells = 3;
    t.widths[0] = 4;
    t.widths[1] = 9;
    t.widths[2] = 9;
    t.heads[0] = u" Гц";
    t.heads[1] = u"АЧХ,дБ";
    t.heads[2] = u"С/Ш,дБ";
    WritePointTable(d, t);
}

void CAFPReport::WriteReportBody() {
    const VoiceReportData d = Collect();
    // The mask verdict goes into the files only.
    WriteGraphViewBody(d, d.verdict, [&](int y) {
        const std::vector<CPaintBase*> painters = {d.painters[0], d.painters[1]};
        const UINT lw = SettingsLineWidth();
        BYTE cursors[2] = {};
        for (int i = 0; i < 2; ++i)
            if (d.painters[i]) {
                // Saved before anything is changed, because these are the painters on screen and
                // the user's cursor display has to come back after printing.
                cursors[i] = d.painters[i]->m_uPaintCursor;
                if (!PrintCursorValues())
                    d.painters[i]->m_uPaintCursor = CPaintBase::kCursorsHidden;
            }
        if (g_bColorPrint == 0)
            MonochromePainters(painters, lw);
        const BYTE arg = BYTE(PrintCursorValues() ? 3 : 0);
        for (CPaintBase* painter : painters) {
            if (!painter)
                continue;
            const CPoint corner = painter->PrintGraph(&g_PrintBase, g_PrintBase.GetMargins().left, y, arg, 0, 3);
            // A painter without data leaves y alone, so the next graph takes its place instead of
            // leaving a hole.
            if (corner.y != INT_MIN)
                y = corner.y + 5;
        }
        // Must test the same condition as the switch to monochrome above, or the screen painters
        // keep the print colours.
        if (g_bColorPrint == 0)
            RestorePainters(painters, lw);
        for (int i = 0; i < 2; ++i)
            if (d.painters[i]) {
                d.painters[i]->m_uPaintCursor = cursors[i];
                // Redraws the window with the restored settings, as it may have been painted while
                // they were changed.
                if (d.painters[i]->m_hWnd)
                    d.painters[i]->Invalidate();
            }
        return y;
    });
}

// ---- CSinMicDynReport -----------------------------------------------------------

ReportFlags CSinMicDynReport::Flags() {
    return GraphViewFlags(4, false, false); // "VF"
}

CSinMicDynReport::CSinMicDynReport(CWnd* view, CGlobals* globals)
    : CVoiceReport(view, globals, Flags(), u"Параметры сигнала ТЧ") {}

bool CSinMicDynReport::OnReportCommand(UINT id) {
    // The direct commands are tried first; the base class sees an id only when PrintOrSaveNow()
    // declines it.
    return PrintOrSaveNow(id) || CVoiceReport::OnReportCommand(id);
}

CString CSinMicDynReport::SpeechChannelLine(int port, int timeSlot) {
    CString line = u"Канал ";
    if (port == 1 || port == 2) {
        CString slot;
        // Port 1 with slot 3 gives "Канал A КИ3". Any other port, such as the default 0, leaves
        // the line without letter and slot.
        slot.Format(u"%c КИ%d", port == 1 ? u'A' : u'B', timeSlot);
        line += slot;
    } else {
        line += u' ';
    }
    return line;
}

void CSinMicDynReport::WriteReportBody() {
    const VoiceReportData d = Collect();
    // A speech record has no signal parameters to show, so its body replaces the usual one
    // entirely.
    if (d.signalType == 6) {
        WriteSpeechBody(d);
        return;
    }
    WriteVoiceHead(d);
    WriteSignalParams(d.signalType, d.params);
}

void CSinMicDynReport::WriteSpeechBody(const VoiceReportData& d) {
    const bool paper = g_bToPrinter == 1;
    WriteHeading(u"Оценка передачи речи");
    Line(SpeechChannelLine(d.port, d.timeSlot));
    // The sample name comes from the session's files.
    Line(CString(u"Образец ") + (paper ? d.sampleName : HtmlEscapeMarkup(d.sampleName)));
    Line(d.recordTime);
    for (const CString& l : d.p862Lines)
        Line(l);
    EmptyLines(1);
}

// ---- the commander's views --------------------------------------------------------

VoiceReportData CCmdSpectrView::ReportData() {
    VoiceReportData d;
    CGlobals* g = GetPGlobals();
    d.second = VoiceRecordSecond(g);
    d.signalType = ResultKind();
    d.params = ReportParams();
    d.channelCaption = ChannelCaption(g);
    CHorzGraph* graph = SpectrumGraph();
    d.graph = graph;
    d.painters[0] = graph ? graph->m_pPaintTwo : nullptr;
    // A graph without a window counts as having no points, which also suppresses the table.
    d.points = graph && graph->m_hWnd ? graph->GetPointsCount() : 0;
    d.rows = VoiceTableRows(Rows());
    for (UINT bar : Bars())
        d.spectrum.push_back(std::int32_t(std::min<UINT>(bar, INT_MAX - 1)));
    // Matches the spectrum to the graph's points: 200 bars for 256 points gain 56 entries of
    // NO_VALUE, and surplus bars are cut off.
    d.spectrum.resize(std::size_t(std::max(d.points, 0)), CPrintBase::NO_VALUE);
    // The bars are measured against the screen graph's height, which PrintSpectrum() divides by;
    // at least 1 keeps that division valid.
    d.fullScale = d.painters[0] ? std::max(1, int(static_cast<CPaintTwo*>(d.painters[0])->GetGraphHeight())) : 1;
    d.yRangeDb = SPECTR_DB_RANGE;
    d.caption = CursorText();
    return d;
}

VoiceReportData CCmdAFP::ReportData() {
    VoiceReportData d;
    CGlobals* g = GetPGlobals();
    d.second = VoiceRecordSecond(g);
    d.signalType = SignalKind();
    d.params = ReportParams();
    d.channelCaption = ChannelCaption(g);
    CHorzGraphVert* graph = Graph();
    d.graph = graph;
    d.painters[0] = graph ? graph->m_pPaintTwo : nullptr;
    d.painters[1] = graph ? graph->m_pPaintTwo2 : nullptr;
    d.points = graph && graph->m_hWnd ? graph->GetPointsCount() : 0;
    d.rows = VoiceTableRows(Rows());
    d.verdict = Verdict();
    return d;
}

VoiceReportData CCmdSinMicDyn::ReportData() {
    VoiceReportData d;
    CGlobals* g = GetPGlobals();
    const BYTE* record = ReportRecord();
    d.hasRecord = record != nullptr;
    d.second = ReportSecond();
    d.signalType = ResultKind();
    // For a negative type or a speech record the parameters stay "not measured", so none of them
    // is printed.
    if (d.signalType >= 0 && d.signalType != 6)
        d.params = Result();
    d.channelCaption = ChannelCaption(g);
    // The receive port (1 A, 2 B) and slot of the voice set-up in force.
    if (const tagInitSoundStruct* sound = g ? g->GetInitSoundStruct(d.second) : nullptr) {
        // Without a set-up for this second the port stays 0, and SpeechChannelLine() writes no
        // letter or slot.
        d.port = sound->sRcCanal;
        d.timeSlot = sound->sRcTS;
    }
    d.sampleName = SampleName();
    d.recordTime = ReportTimeText();
    if (d.signalType == 6 && record) {
        // Read only within the record, through the bounded reader.
        tagP862_RESULT head{};
        // If the read fails, p862Lines stays empty and the speech body ends after the record time.
        if (SmdReadP862Result(record, CSpectrSgn::kRecordSize, head)) {
            CArray<CString, CString> lines;
            CPM_pesq::GetResultStrings(lines, &head);
            for (INT_PTR i = 0; i < lines.GetSize(); ++i)
                d.p862Lines.push_back(lines[i]);
        }
    }
    return d;
}
