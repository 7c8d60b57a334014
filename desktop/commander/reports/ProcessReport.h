// The error analysis report: the title block, the time diagrams (the
// stacked picture in HTML; on paper the windows in colour, or the alarm
// chronogram and the parameter graphs drawn in black and white) and one
// table of interval records per channel. The report reads the view through
// Collect; CCmdProcess is the commander's error analysis view with its
// report commands.
#pragma once

#include "IntervalReport.h"
#include "Process.h"

#include <vector>

// A parameter graph as the black-and-white print draws it: the painter's
// points of the reported channel in its pixels, the labels of its scale.
struct ProcessPrintedGraph {
    CString caption;
    bool minMax = false;        // min-max bars, else a curve
    bool midZero = true;        // min-max bars about the middle
    int sourceHeight = 0;       // the painter's plot height (pixels)
    std::vector<int> values;    // curve heights above the bottom
    std::vector<int> max, min;  // bar ends from the zero line
    std::vector<CString> labels; // value labels, the bottom one first
};

// What the report reads of the view.
struct ProcessReportData {
    int interval = 0;            // 0 second .. 4 day, 5 whole session
    int intervalSeconds = 1;
    SYSTEMTIME base{};           // start of the record list
    int cursor = 0;              // record indexes of the cursor and of the table's start
    int first = 0;
    int seconds = 0;             // the view's second count
    int sessions = 0;            // daily variant: the folders joined (0: one session)
    bool oneDirection = false;
    bool channel[2] = {};        // shown in the view and present in the session
    COLORREF colour[2] = {};     // the channels' screen colours of the view's scheme
    bool alarmRows[2] = {};      // an alarm-type row with alarms in its records
    bool gate = false;           // the view has data
    IntervalTable table[2];
    // The black-and-white chronogram of the window's records: the alarm kinds
    // shown, and per record the first and the second alarm mask.
    int chronoShown[8] = {};
    int windowFirst = 0;         // record index of the window's first point
    std::vector<WORD> chrono[2][2];
    std::vector<ProcessPrintedGraph> graphs[2];
};

class CProcessReport : public CIntervalReport {
public:
    CProcessReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();

protected:
    // The view's state now, kept by the caller until the next call.
    virtual const ProcessReportData& Collect() = 0;
    // The view's analysis set-up, where the user chooses the channels.
    virtual void ChooseChannels() {}

    bool CheckBeforeOutput() override;
    bool IsDarkScheme() override { return GraphsDark(); }
    bool SavePicture(const CString& file, int& width, int& height) override;
    int SettingsSecond() override;
    int ReportedChannel() override;
    void WriteReportBody() override;

    void WriteIntervalLines(const ProcessReportData& d);
    void WriteTimeDiagrams(const ProcessReportData& d);
    void PrintChronogram(const ProcessReportData& d, int channel);
    void WriteMeasurementTable(const ProcessReportData& d);

private:
    const ProcessReportData* m_pData = nullptr;
};

// The error analysis report over its view: the view also opens its set-up.
template <class View, class Report>
class CProcessReportOfView : public CIntervalReportOfView<View, Report> {
public:
    using CIntervalReportOfView<View, Report>::CIntervalReportOfView;

protected:
    void ChooseChannels() override { this->ReportView().ChooseChannels(); }
};

// The commander's error analysis view: the report commands run the report.
class CCmdProcess : public CCmdReportView<CProcess, CProcessReport, ProcessReportData, false, CProcessReportOfView> {
public:
    CCmdProcess(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    ProcessReportData ReportData() override;
    std::vector<CPaintBase*> ReportPainters() override;
};
