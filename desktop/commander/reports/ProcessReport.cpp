// The error analysis report and the commander's error analysis view.
#include "ProcessReport.h"

#include "CL.h"
#include "E1Data.h"
#include "Globals.h"
#include "InfoDlg.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "ProcessRules.h"
#include "RecordStart.h"
#include "SetupGisto.h"

#include <platform/msgbox.h>

#include <algorithm>

namespace {

// Row k of the chronogram takes its name from here and its visibility from chronoShown[k], so the
// order must agree with the alarm settings copied in ReportData.
const CString kChronoNames[8] = {u"LOS", u"AIS", u"LOF", u"LOM", u"CRC", u"RAI", u"MRAI", u"PL"};
// Groups of the alarm-type parameter rows.
constexpr int kAlarmGroupFirst = 5, kAlarmGroupLast = 10;
// A row of this group stays in the table even when none of its records has a value.
constexpr int kSignalGroup = 11;
// The value of a point without one, in the painters and on paper.
constexpr int kNone = 0x7FFFFFFF;

// Seconds from the session's start to the start of a record of the view's
// interval; joined daily sessions are a day a whole-session record.
long long ProcessRecordStart(const ProcessReportData& d, int index) {
    return E1RecordStartSeconds(d.interval, index, d.sessions > 0);
}

// Converts a height from window pixels to the printed plot: 50 of 200 pixels on a plot 300 high
// gives 75. The product is computed in 64 bits, and the clamp keeps a real value from reaching
// kNone. A source height of zero or less gives 0.
int Scaled(long long v, int to, int from) {
    if (v == kNone)
        return CPrintBase::NO_VALUE;
    return from > 0 ? int(std::clamp<long long>(v * to / from, -0x3FFFFFFF, 0x3FFFFFFF)) : 0;
}

} // namespace

// ---- CProcessReport -------------------------------------------------------------

ReportFlags CProcessReport::Flags() {
    return IntervalFlags(true);
}

CProcessReport::CProcessReport(CWnd* view, CGlobals* globals) : CIntervalReport(view, globals, Flags()) {}

bool CProcessReport::CheckBeforeOutput() {
    // The view is collected anew on each pass, so channels chosen in the set-up count at once. The
    // loop ends when the choice passes, the user cancels, or a file has no data.
    for (;;) {
        const ProcessReportData& d = Collect();
        // A file is written only while the view has data.
        if (g_bToPrinter != 1 && !d.gate)
            return false;
        const int channels = int(d.channel[0]) + int(d.channel[1]);
        const bool colour = g_bColorPrint == 1;
        // Colour needs at least one channel. Black and white with graphs needs exactly one, since
        // PrintChronogram draws a single channel; with tables alone there is no channel condition.
        // Two channels with graphs therefore pass in colour and fail in black and white.
        const bool passed = colour ? channels >= 1 : (!m_bGraphs || channels == 1);
        if (passed)
            return true;
        const LPCTSTR text = colour ? u"Выберите хотя бы один канал для печати !" : u"Выберите один канал для печати !";
        if (::MessageBox(nullptr, text, ReportMainTitle(), MB_OKCANCEL | MB_ICONERROR) != IDOK)
            return false;
        ChooseChannels();
    }
}

bool CProcessReport::SavePicture(const CString& file, int& width, int& height) {
    return SaveStackedPicture(file, Painters(), width, height, false);
}

int CProcessReport::SettingsSecond() {
    const ProcessReportData& d = Collect();
    return IntervalReportSecond(d.seconds, d.intervalSeconds, d.cursor, d.interval);
}

// Answers only while WriteReportBody holds its data, otherwise -1. With both channels shown it
// gives 1, the second one.
int CProcessReport::ReportedChannel() {
    if (!m_pData)
        return -1;
    return m_pData->channel[1] ? 1 : m_pData->channel[0] ? 0 : -1;
}

void CProcessReport::WriteReportBody() {
    const ProcessReportData& d = Collect();
    // Set before the first writer so that ReportedChannel works throughout the body.
    m_pData = &d;
    WriteTitleBlock();
    EmptyLines(1);
    if (m_bGraphs)
        WriteTimeDiagrams(d);
    if (m_bTables)
        WriteMeasurementTable(d);
    // Cleared because the next Collect may replace the data it points to.
    m_pData = nullptr;
}

void CProcessReport::WriteIntervalLines(const ProcessReportData& d) {
    if (d.sessions > 0) {
        CString text;
        text.Format(u"Результаты измерений за %d %s.", d.sessions, LPCTSTR(E1Data::NSeans(d.sessions)));
        Line(text);
    }
    Line(CString(u"Интервал измерений: ") + process::IntervalText(d.interval));
    // The remark on availability depends on alarm rows with real alarms in a shown channel, so a
    // session without alarms doesn't carry it.
    const bool alarms = (d.channel[0] && d.alarmRows[0]) || (d.channel[1] && d.alarmRows[1]);
    if (alarms && d.oneDirection)
        Line(u"Готовность в одном направлении");
}

void CProcessReport::WriteTimeDiagrams(const ProcessReportData& d) {
    Font(m_nFontProp, 2);
    Line(u"Временные диаграммы");
    Font(m_nFontFixed, 0);
    EmptyLines(1);
    WriteIntervalLines(d);
    EmptyLines(1);
    // The time goes through ProcessRecordStart and not through intervalSeconds times the index,
    // because a record of joined sessions has its own length.
    Line(u"Положение курсора: " + RecordDateTime(d.base, ProcessRecordStart(d, d.cursor)));
    for (int c = 0; c < 2; ++c)
        if (d.channel[c])
            ChannelCaption(c, d.colour[c]);
    // Paper never uses the picture file: colour prints the painters themselves, black and white
    // redraws one channel from the collected points.
    if (g_bToPrinter == 1) {
        if (g_bColorPrint == 1)
            PrintWindows(Painters());
        else if (ReportedChannel() >= 0)
            PrintChronogram(d, ReportedChannel());
        return;
    }
    if (!m_strPicture.IsEmpty())
        g_TwoHTML.Image(m_strPicture, m_nPictureWidth, m_nPictureHeight);
}

// Draws one channel's graphs from top to bottom. Each takes its top from the printer's current Y
// and moves Y below itself, so the drawing order is the order on paper.
void CProcessReport::PrintChronogram(const ProcessReportData& d, int c) {
    CPrintBase& p = g_PrintBase;
    if (!p.IsOpen() || c < 0 || c > 1)
        return;
    Font(m_nFontFixed, 0);
    const CRect margins = p.GetMargins();
    const CSize page = p.GetPageSize();
    const int left = margins.left, right = page.cx - margins.right;
    const double perPoint = d.interval == 2 ? 10 : 5;
    const std::size_t graphs = d.graphs[c].size();
    // The origin is the time of the window's first record, less 1e9: 1700000000 becomes 700000000.
    // A base year before 1971, as in an unfilled base, gives 0 without going through CTime.
    const double origin = d.base.wYear >= 1971
                              ? double(CTime(d.base).GetTime() + ProcessRecordStart(d, d.windowFirst)) - 1e9
                              : 0.0;
    // Joined daily sessions are a day a record: the labels of days.
    const int labelKind = d.interval == E1_LEVEL_FULL && d.sessions > 0 ? int(E1_LEVEL_DAY) : d.interval;
    // The printer object is shared, so these fields are set again for each graph. The cursor is
    // made relative to the window: record 120 in a window from 100 is point 20.
    auto common = [&](bool last) {
        p.SetGrid(1, 1);
        p.m_bNoCursors = 0;
        p.m_nCursorMode = 3;
        p.m_nCursors = 1;
        p.m_nCursor1 = d.cursor - d.windowFirst;
        p.m_nBeginShift = 0;
        p.m_dXOrigin = origin;
        // Only the last graph carries the X labels.
        p.m_nXLabelKind = last ? labelKind : 99;
        p.m_strTitle.Empty();
    };
    auto place = [&](int height) {
        int y = p.GetY();
        // When NeedHeight reports true the position may have changed, so Y is read again before
        // the rectangle is set; the caller must use the returned top.
        if (p.NeedHeight(height))
            y = p.GetY();
        p.SetGraphRect(left, y, right, y + height);
        return y;
    };
    const int labelRoom = 14;

    // The alarm chronogram: as high as its shown rows need.
    {
        const bool last = graphs == 0;
        p.SetAxisType(CPrintBase::AXIS_CHRONO, 8, kChronoNames, d.chronoShown);
        // A provisional rectangle without height, there only so that the minimum height can be
        // asked for; place sets the real one.
        p.SetGraphRect(left, 0, right, 0);
        p.SetAxisX(36, 5, perPoint, perPoint);
        p.SetAxisY(last ? labelRoom : 0, CString(), CString(), 0);
        const int minimum = p.GetMinHeight();
        // With no height needed the chronogram is left out and Y stays where it is.
        if (minimum > 0) {
            const int height = minimum + (last ? p.PointsToDeviceY(labelRoom) : 0);
            const int y = place(height);
            p.SetAxisX(36, 5, perPoint, perPoint);
            p.SetAxisY(last ? labelRoom : 0, CString(), CString(), 0);
            common(last);
            p.m_strTitle = u"Хронограмма аварий";
            p.m_nGraphKind = CPrintBase::KIND_CHRONO;
            p.m_pFullBars = d.chrono[c][0].data();
            p.m_pHalfBars = d.chrono[c][1].data();
            // Both mask arrays are read point by point, so the shorter one sets the count.
            p.m_nPoints = int(std::min(d.chrono[c][0].size(), d.chrono[c][1].size()));
            p.DrawGraph();
            // The printer object outlives the report data, so it must not keep these pointers.
            p.m_pFullBars = p.m_pHalfBars = nullptr;
            p.SetY(y + height + 5);
        }
    }

    // One value graph per parameter row.
    const int printable = page.cy - margins.top - margins.bottom;
    for (std::size_t i = 0; i < graphs; ++i) {
        const ProcessPrintedGraph& g = d.graphs[c][i];
        const bool last = i + 1 == graphs;
        const int remaining = page.cy - margins.bottom - p.GetY();
        // The rest of the page is shared among the graphs still to come, but none gets more than a
        // third of a page. With 6000 printable, 5000 left and 4 graphs: min(2000, 1250) = 1250.
        int height = std::min(printable / 3, remaining / int(graphs - i));
        // Near the page end the share may be tiny or negative; the least height of 60 points then
        // makes place ask for more room than is left.
        height = std::max(height, p.PointsToDeviceY(60));
        // The label strip is added on top of the height, so it doesn't come out of the last
        // graph's plot.
        if (last)
            height += p.PointsToDeviceY(labelRoom);
        // The labels include both ends of the scale, so 5 labels make 4 divisions; the lower limit
        // of 1 covers a graph with one label or none.
        const int divisions = std::max(1, int(g.labels.size()) - 1);
        const int y = place(height);
        p.SetAxisType(CPrintBase::AXIS_VALUE, int(g.labels.size()), g.labels.data(), nullptr);
        p.SetGraphRect(left, y, right, y + height);
        p.SetAxisX(36, 5, perPoint, perPoint);
        p.SetAxisY(last ? labelRoom : 0, CString(), CString(), divisions);
        common(last);
        p.SetGraphCapture(&g.caption);
        // Read only after the rectangle and the axes are set, as the points are scaled to this
        // height.
        const int plot = p.PlotHeight();
        // The printer gets raw pointers into these vectors, so they must live until DrawGraph
        // returns.
        std::vector<int> values, max, min;
        if (g.minMax) {
            // The bars stand on the middle or on the bottom, as in the window.
            for (std::size_t k = 0; k < g.max.size() && k < g.min.size(); ++k) {
                max.push_back(Scaled(g.max[k], plot, g.sourceHeight));
                min.push_back(Scaled(g.min[k], plot, g.sourceHeight));
            }
            p.m_nGraphKind = CPrintBase::KIND_MIN_MAX;
            p.m_bMidZero = g.midZero ? 1 : 0;
            p.m_pMax = max.data();
            p.m_pMin = min.data();
            p.m_nPoints = int(max.size());
        } else {
            for (int v : g.values)
                values.push_back(Scaled(v, plot, g.sourceHeight));
            p.m_nGraphKind = CPrintBase::KIND_CURVE;
            p.SetData(1, 0, int(values.size()), values.data());
        }
        p.DrawGraph();
        // Cleared before the vectors go out of scope at the end of this pass.
        p.m_pMax = p.m_pMin = p.m_pValues = nullptr;
        p.SetGraphCapture(nullptr);
        p.SetY(y + height + 5);
    }
    // Leaves the shared printer object with no points and the curve kind, so a later graph doesn't
    // start from the last one's state.
    p.m_nGraphKind = CPrintBase::KIND_CURVE;
    p.m_nPoints = 0;
}

void CProcessReport::WriteMeasurementTable(const ProcessReportData& d) {
    const bool paper = g_bToPrinter == 1;
    Font(m_nFontProp, 2);
    Line(u"Таблица измерений параметров");
    Font(m_nFontFixed, 0);
    EmptyLines(1);
    WriteIntervalLines(d);
    EmptyLines(1);
    Line(u"Начало таблицы: " + RecordDateTime(d.base, ProcessRecordStart(d, d.first)));
    if (paper)
        g_PrintBase.SetLineSpacing(0);
    for (int c = 0; c < 2; ++c) {
        // A channel without records gets no caption either.
        if (!d.channel[c] || d.table[c].records.empty())
            continue;
        // On paper the caption goes to a new page unless it and a few rows fit.
        if (paper)
            g_PrintBase.NeedLines(5);
        Font(m_nFontProp, 1);
        Line(CString(u"Канал ") + (c == 0 ? u"A" : u"B"));
        if (paper)
            g_PrintBase.SetLineSpacing(1);
        EmptyLines(1);
        Font(m_nFontFixed, 0);
        WriteIntervalTable(d.table[c], d.base, d.intervalSeconds);
    }
}

// ---- CCmdProcess -----------------------------------------------------------------

std::vector<CPaintBase*> CCmdProcess::ReportPainters() {
    // The chronogram comes first, then the graphs in slot order; empty slots are skipped.
    std::vector<CPaintBase*> out;
    if (Chrono())
        out.push_back(Chrono());
    for (int k = 0; k < VisibleGraphs() && k < process::kGraphSlots; ++k)
        if (Graph(k))
            out.push_back(Graph(k));
    return out;
}

ProcessReportData CCmdProcess::ReportData() {
    ProcessReportData d;
    CGlobals* g = GetPGlobals();
    d.interval = GetProcessInterval() < 0 ? 0 : GetProcessInterval();
    d.intervalSeconds = process::IntervalSeconds(d.interval);
    d.base = BaseTime();
    d.cursor = std::max(GetProcessCursor(), 0);
    d.first = std::max(WindowBegin(), 0);
    d.windowFirst = d.first;
    d.seconds = LastSecondOf();
    d.oneDirection = OneDirection() == 1;
    if (!g || !g->m_pSource)
        return d;
    CMainSource& source = *g->m_pSource;
    // Outside mode 12 the count stays 0, which the time and heading code takes as a single
    // session.
    if (g->m_Mode == 12)
        d.sessions = int(g->m_ArchiveFolders.GetSize());
    d.colour[0] = ChannelScreenColour(*g, 0);
    d.colour[1] = ChannelScreenColour(*g, 1);
    const tagE1Pr& pr = Settings();
    for (int k = 0; k < 8; ++k)
        d.chronoShown[k] = pr.iAlarm[k] ? 1 : 0;

    for (int c = 0; c < 2; ++c) {
        // Both conditions are needed: a channel may be in the session but hidden in the view. For
        // the other channel everything below stays empty.
        d.channel[c] = ChannelInUseOf(c) && ChannelShownOf(c);
        if (!d.channel[c])
            continue;
        IntervalTable& t = d.table[c];
        t.alarmColumn = true;
        const std::uint16_t present = E1Data::GetChronoTypeMask(source.fTypeCycle0(c), source.fPL_Exists0(c) ? 1 : 0);
        // An alarm gets its place only if it is chosen in the settings and possible for this
        // channel's signal. Name and bit are added together, so their positions agree.
        for (int k = 0; k < e1pr::kAlarms; ++k)
            if (pr.iAlarm[k] && (present & e1pr::AlarmMask(k))) {
                t.alarmNames.push_back(e1pr::AlarmText(k));
                t.alarmBits.push_back(e1pr::AlarmMask(k));
            }
        const int records = int(source.GetRecCount(c, d.interval));
        // With 3600 records and a first index of 3000 the table has 600 rows; a first index beyond
        // the end gives 0.
        const int count = std::max(records - d.first, 0);
        // One channel with records is enough to open the gate for the whole report.
        if (count > 0)
            d.gate = true;
        // Zero masks mean no alarm, which is also what stays when nothing is read.
        std::vector<USHORT> a1(static_cast<std::size_t>(count), 0), a2(static_cast<std::size_t>(count), 0);
        if (count > 0)
            source.GetChronoData(c, d.interval, d.first, count, a1.data(), a2.data());
        t.records.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            IntervalTable::Record& r = t.records[std::size_t(i)];
            r.index = d.first + i;
            r.alarms[0] = a1[std::size_t(i)];
            r.alarms[1] = a2[std::size_t(i)];
        }
        // The parameter rows with data, and the signal parameters always.
        for (int i = 0; i < ActiveCount(); ++i) {
            const tagE1GistoStruct& gist = Active(i);
            std::vector<CString> values(static_cast<std::size_t>(count));
            bool any = gist.usGroup == kSignalGroup;
            bool alarms = false;
            for (int k = 0; k < count; ++k) {
                // Emptied for every record, so a buffer left untouched counts as no value and not
                // as the previous record's text.
                TCHAR buf[64] = u"";
                GetInfoData(g, c, OneDirection(), gist, d.interval, d.first + k, buf);
                values[std::size_t(k)] = buf;
                // An empty text and a lone dash are no value. A "0" is a value and keeps the row,
                // but isn't an alarm: a row of "0" and dashes is printed without setting
                // alarmRows.
                const bool value = buf[0] != 0 && CString(buf) != CString(u"\u2013");
                any = any || value;
                alarms = alarms || (value && CString(buf) != CString(u"0"));
            }
            if (!any)
                continue;
            if (gist.usGroup >= kAlarmGroupFirst && gist.usGroup <= kAlarmGroupLast && alarms)
                d.alarmRows[c] = true;
            CString name;
            E1Data::GetGroupAndGraphText(&gist, name);
            t.rowNames.push_back(name);
            // Values are added only after the row is kept, so that value k of a record always
            // belongs to row name k.
            for (int k = 0; k < count; ++k)
                t.records[std::size_t(k)].values.push_back(values[std::size_t(k)]);
        }

        // The window's points for the black-and-white print.
        const int shown = Chrono() ? int(Chrono()->uPointCount) : 0;
        // Sized by the painter's points, not by the records. With 200 points, 150 records and a
        // window from 100, 50 points are read and the other 150 keep zero masks.
        d.chrono[c][0].assign(std::size_t(std::max(shown, 0)), 0);
        d.chrono[c][1].assign(std::size_t(std::max(shown, 0)), 0);
        const int inWindow = std::min(shown, std::max(records - d.windowFirst, 0));
        if (inWindow > 0)
            source.GetChronoData(c, d.interval, d.windowFirst, inWindow, d.chrono[c][0].data(),
                                 d.chrono[c][1].data());
        for (int k = 0; k < VisibleGraphs() && k < process::kGraphSlots; ++k) {
            CPaintTwo* p = Graph(k);
            if (!p)
                continue;
            ProcessPrintedGraph pg;
            const tagE1GistoStruct& gist = SlotGraphOf(k);
            E1Data::GetGroupAndGraphText(&gist, pg.caption);
            pg.sourceHeight = p->GetGraphHeight();
            const int n = int(p->uPointCount);
            // Which arrays the painter holds decides the kind: log points give a curve, a pair of
            // delta arrays gives min-max bars. With neither, the graph keeps its caption and
            // labels but has no points.
            if (p->m_ppLogPoints && p->m_ppLogPoints[c]) {
                for (int j = 0; j < n; ++j) {
                    const UINT v = p->m_ppLogPoints[c][j];
                    // Compared as unsigned, so a mark such as 0xFFFFFFFF becomes kNone instead of
                    // -1.
                    pg.values.push_back(v >= UINT(kNone) ? kNone : int(v));
                }
            } else if (p->m_ppDltFirst && p->m_ppDltSecond && p->m_ppDltFirst[c] && p->m_ppDltSecond[c]) {
                pg.minMax = true;
                pg.midZero = p->m_bMiddleBase != 0;
                for (int j = 0; j < n; ++j) {
                    // The two ends may come in either order, so they are sorted here: 3 and 8 give
                    // max 8 and min 3. If one end is missing, the whole bar is.
                    const int a = p->m_ppDltFirst[c][j], b = p->m_ppDltSecond[c][j];
                    pg.max.push_back(a == kNone || b == kNone ? kNone : std::max(a, b));
                    pg.min.push_back(a == kNone || b == kNone ? kNone : std::min(a, b));
                }
            }
            CString labels[process::kLabels];
            const int divisions = process::ParameterLabels(gist, gist.iEffVal, pg.sourceHeight, labels);
            // There is one label more than divisions, hence the inclusive end; the second
            // condition keeps the index inside the array.
            for (int j = 0; j <= divisions && j < process::kLabels; ++j)
                pg.labels.push_back(labels[j]);
            d.graphs[c].push_back(std::move(pg));
        }
    }
    return d;
}
