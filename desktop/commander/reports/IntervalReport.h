// What the reports of the two time-series views share (the error analysis
// and the cable time series): the interval lines, the channel caption in its
// screen colour, the table of interval records with its time column and its
// alarm summary, and the graph windows copied onto the page.
#pragma once

#include "CmdReportView.h"
#include "ViewReport.h"

#include <vector>

class CGlobals;
class CPaintBase;

// The table of one channel's interval records.
struct IntervalTable {
    // The alarm summary column, and the alarm kinds it shows (in their
    // order) with their bits in the record's two alarm masks.
    bool alarmColumn = false;
    std::vector<CString> alarmNames;
    std::vector<WORD> alarmBits;
    // One column per parameter row, headed by its name.
    std::vector<CString> rowNames;
    struct Record {
        int index = 0;               // record index in the session
        WORD alarms[2] = {};         // the first and the second alarm mask
        std::vector<CString> values; // one text per parameter row
    };
    std::vector<Record> records;
};

// The header lines and column widths (characters) of a table: the time,
// the alarm summary when it has one, then one column per parameter row.
struct IntervalTableHead {
    std::vector<CString> texts;
    std::vector<int> widths;
};
IntervalTableHead BuildIntervalTableHead(const IntervalTable& table);
// The alarm summary cell of a record: "1" for an alarm of the first mask,
// else "I" for one of the second, else "0", each followed by "|" but the last.
CString AlarmSummaryCell(const IntervalTable& table, const WORD alarms[2]);
// The local time "%.2d:%.2d:%.2d" of record index at the interval from base.
CString RecordClock(const CTime& base, int intervalSeconds, int index);
// Date and time of the record that begins `seconds` after base, as the view
// shows its cursor time.
CString RecordDateTime(const SYSTEMTIME& base, long long seconds);

// The second of the settings report: the view's seconds, at most the end
// of the cursor's record (its start at the 1-second interval).
int IntervalReportSecond(int seconds, int intervalSeconds, int cursor, int interval);
// A channel's screen colour in the scheme the graphs are drawn in.
COLORREF ChannelScreenColour(const CGlobals& globals, int channel);

class CIntervalReport : public CViewReport {
public:
    using CViewReport::CViewReport;
    // Type "Diagr", both options with one kept, colour only with graphs;
    // the "Сохранено" box takes the main window's or the program's title.
    static ReportFlags IntervalFlags(bool boxMainTitle);

protected:
    // The painter windows of the picture and of the print.
    virtual std::vector<CPaintBase*> Painters() { return {}; }
    // "Канал " + letter (in HTML after "- "). In colour the text takes the
    // channel's screen colour through palette entry 1, which is set back
    // afterwards, and on paper a short rule in that colour follows it.
    void ChannelCaption(int channel, COLORREF colour);
    // Headings, the table of one channel (right-aligned cells) and an empty line.
    void WriteIntervalTable(const IntervalTable& table, const SYSTEMTIME& base, int intervalSeconds);
    // The visible windows copied onto the page at the left margin, one
    // below the other, 5 device units apart. A window without data prints
    // nothing and moves nothing.
    void PrintWindows(const std::vector<CPaintBase*>& painters);
};

// A time-series report over its view: the painters are the view's.
template <class View, class Report>
class CIntervalReportOfView : public CReportOfView<View, Report> {
public:
    using CReportOfView<View, Report>::CReportOfView;

protected:
    std::vector<CPaintBase*> Painters() override { return this->ReportView().ReportPainters(); }
};
