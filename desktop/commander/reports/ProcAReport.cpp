// The cable time-series report and the commander's cable time-series view.
#include "ProcAReport.h"

#include "SettingsReport.h"

#include "AnalogData.h"
#include "Globals.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "ProcARules.h"

#include <algorithm>
#include <climits>

namespace {

// The data kind whose table carries the LOS, AIS and LOF summary.
constexpr int kLevelKind = 7;
// Entry i here belongs to entry i of kAlarmBits, so the two arrays have to keep the same order and
// length.
const CString kAlarmNames[3] = {u"LOS", u"AIS", u"LOF"};
constexpr WORD kAlarmBits[3] = {1, 2, 4};

} // namespace

// ---- CProcAReport ----------------------------------------------------------------

ReportFlags CProcAReport::Flags() {
    return IntervalFlags(false); // the box takes the program's title
}

CProcAReport::CProcAReport(CWnd* view, CGlobals* globals) : CIntervalReport(view, globals, Flags()) {}

// The width is at least 1 and is 1 without globals. SwapToMonochrome and RestoreColours both use
// it, so the painters are restored with the width they were swapped with.
UINT CProcAReport::LineWidth() const {
    return m_pGlobals ? UINT(std::max(1, int(m_pGlobals->m_LineWidth))) : 1U;
}

bool CProcAReport::CheckBeforeOutput() {
    // A file is written only while the view has data; there is no channel check.
    return g_bToPrinter == 1 || Collect().gate;
}

bool CProcAReport::SavePicture(const CString& file, int& width, int& height) {
    return SaveStackedPicture(file, Painters(), width, height, false);
}

// The cursor counts records, not seconds, so the interval and its length go along to turn it into
// a second of the session.
int CProcAReport::SettingsSecond() {
    const ProcAReportData& d = Collect();
    return IntervalReportSecond(d.seconds, d.intervalSeconds, d.cursor, d.interval);
}

void CProcAReport::SwapToMonochrome() {
    MonochromePainters(Painters(), LineWidth());
}

void CProcAReport::RestoreColours() {
    RestorePainters(Painters(), LineWidth());
}

// The reference from Collect is good until the next Collect, so a step added between these writers
// must not collect again and go on using d.
void CProcAReport::WriteReportBody() {
    const ProcAReportData& d = Collect();
    WriteTitleBlock();
    EmptyLines(1);
    if (m_bGraphs)
        WriteTimeDiagrams(d);
    if (m_bTables) {
        // Paper has pages, so the table's heading asks for five lines of room first; HTML output
        // needs no such step.
        if (g_bToPrinter == 1) {
            EmptyLines(1);
            g_PrintBase.NeedLines(5);
        }
        WriteMeasurementTable(d);
    }
}

void CProcAReport::WriteIntervalLine(const ProcAReportData& d) {
    Line(CString(u"Интервал измерений: ") + proca::IntervalText(d.interval));
}

void CProcAReport::WriteTimeDiagrams(const ProcAReportData& d) {
    Font(m_nFontProp, 2);
    Line(u"Временные диаграммы");
    Font(m_nFontFixed, 0);
    EmptyLines(1);
    WriteIntervalLine(d);
    EmptyLines(1);
    // The product is widened before multiplying: with records of 86400 s, record 24856 would
    // already lie beyond the range of a 32-bit int.
    Line(u"Положение курсора: " +
         RecordDateTime(d.base, static_cast<long long>(d.intervalSeconds) * d.cursor));
    ChannelCaption(0, d.colour);
    EmptyLines(1);
    if (g_bToPrinter == 1)
        PrintWindows(Painters());
    else if (!m_strPicture.IsEmpty())
        g_TwoHTML.Image(m_strPicture, m_nPictureWidth, m_nPictureHeight);

    SettingsTarget target;
    // The norms get exactly one destination, the printer or the HTML pair with its selection; the
    // fields of the other keep their defaults.
    if (g_bToPrinter == 1) {
        target.print = &g_PrintBase;
    } else {
        target.html[0] = &g_TwoHTML.m_Html[0];
        target.html[1] = &g_TwoHTML.m_Html[1];
        target.select = g_TwoHTML.m_nSelect;
    }
    target.colour = g_bColorPrint == 1;
    target.fontFixed = m_nFontFixed;
    target.fontProp = m_nFontProp;
    WriteCableNorms(&d.setup, target);
    Font(m_nFontFixed, 0);
}

void CProcAReport::WriteMeasurementTable(const ProcAReportData& d) {
    Font(m_nFontProp, 2);
    Line(u"Таблица измерений параметров");
    Font(m_nFontFixed, 0);
    EmptyLines(1);
    WriteIntervalLine(d);
    EmptyLines(1);
    // The table's start time comes from d.first, the first record collected, and not from the
    // cursor's record.
    Line(u"Начало таблицы: " + RecordDateTime(d.base, static_cast<long long>(d.intervalSeconds) * d.first));
    Font(m_nFontProp, 1);
    Line(u"Канал A");
    EmptyLines(1);
    Font(m_nFontFixed, 0);
    WriteIntervalTable(d.table, d.base, d.intervalSeconds);
}

// ---- CCmdProcA -----------------------------------------------------------------

std::vector<CPaintBase*> CCmdProcA::ReportPainters() {
    // The chronogram goes first and the graphs follow in slot order; null painters are left out,
    // so a position in this list is not a graph number.
    std::vector<CPaintBase*> out;
    if (Chrono())
        out.push_back(Chrono());
    for (int g = 0; g < GraphCount() && g < proca::kMaxGraphs; ++g)
        if (Graph(g))
            out.push_back(Graph(g));
    return out;
}

ProcAReportData CCmdProcA::ReportData() {
    ProcAReportData d;
    CGlobals* g = GetPGlobals();
    // Interval and indexes are brought into range first, because the record count, the times and
    // the table rows below are computed from them.
    d.interval = std::clamp(GetProcessInterval(), 0, proca::kIntervals - 1);
    d.intervalSeconds = proca::IntervalSeconds(d.interval);
    d.base = BaseTime();
    d.cursor = std::max(GetProcessCursor(), 0);
    d.first = std::max(WindowBegin(), 0);
    d.seconds = LastSecondOf();
    d.kind = RegKind();
    d.setup = SetupCopy();
    // Without a source the gate stays false and the table empty, so CheckBeforeOutput refuses a
    // file.
    if (!g || !g->m_pSource)
        return d;
    d.colour = ChannelScreenColour(*g, 0);

    CMainSource& source = *g->m_pSource;
    IntervalTable& t = d.table;
    const int graphs = std::min(GraphCount(), proca::kMaxGraphs);
    if (d.kind == kLevelKind) {
        t.alarmColumn = true;
        t.alarmNames.assign(std::begin(kAlarmNames), std::end(kAlarmNames));
        t.alarmBits.assign(std::begin(kAlarmBits), std::end(kAlarmBits));
    }
    // Names are added in the order of k, and the values of each record below in the same order;
    // the table matches them by that position.
    for (int k = 0; k < graphs; ++k)
        t.rowNames.push_back(proca::ParamCaption(Param(k)));
    int none = 0;
    const int records = int(source.GetAPoints(d.interval, 2, 0, INT_MAX, none));
    // With 100 records and a first index of 90 the table gets 10 rows; a first index past the end
    // gives 0 instead of a negative count.
    const int count = std::max(records - d.first, 0);
    d.gate = count > 0 && graphs > 0;
    if (!d.gate)
        return d;
    const std::size_t n = static_cast<std::size_t>(count);
    std::vector<float> mn[proca::kMaxGraphs], mx[proca::kMaxGraphs];
    // Every slot is filled, not just the shown graphs, because kind 8 hands over three pairs
    // whatever the graph count is. Values that no call fills keep the empty marks.
    for (int k = 0; k < proca::kMaxGraphs; ++k) {
        mn[k].assign(n, A_EMPTY_MIN);
        mx[k].assign(n, A_EMPTY_MAX);
    }
    std::vector<std::uint16_t> alarms(n, 0), changes(n, 0);
    const int second = LastSecondOf();
    // Kind 6 reads one min-max pair, kind 7 one pair with both alarm masks, kind 8 three pairs.
    // Another kind reads nothing and its rows show the empty marks.
    if (d.kind == 6)
        source.GetA_N_Data(second, d.first, count, d.interval, mn[0].data(), mx[0].data());
    else if (d.kind == kLevelKind)
        source.GetA_E_Data(second, d.first, count, d.interval, alarms.data(), changes.data(), mn[0].data(),
                           mx[0].data());
    else if (d.kind == 8)
        source.GetA_D_Data(second, d.first, count, d.interval, mn[0].data(), mx[0].data(), mn[1].data(),
                           mx[1].data(), mn[2].data(), mx[2].data());
    t.records.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        IntervalTable::Record& r = t.records[i];
        // The index counts from the start of the record list, not of the table: with first 90, row
        // 3 is record 93.
        r.index = d.first + int(i);
        r.alarms[0] = alarms[i];
        r.alarms[1] = changes[i];
        for (int k = 0; k < graphs; ++k)
            r.values.push_back(proca::ValueText(mn[k][i], mx[k][i]));
    }
    return d;
}
