// The cable time-series report: the title block, the time diagrams (the
// stacked picture in HTML, the windows on paper) with the cable norms, and
// the table of interval records of channel A. The report reads the view
// through Collect; CCmdProcA is the commander's cable time-series view with
// its report commands.
#pragma once

#include "IntervalReport.h"
#include "ProcA.h"

#include <vector>

// What the report reads of the view.
struct ProcAReportData {
    int interval = 0;            // 0 (1 s) .. 8 (1 day)
    int intervalSeconds = 1;
    SYSTEMTIME base{};           // start of the record list
    int cursor = 0;              // record indexes of the cursor and of the table's start
    int first = 0;
    int seconds = 0;             // the view's second count
    int kind = 0;                // the session's data kind (6..10)
    COLORREF colour = 0;         // channel A's screen colour of the view's scheme
    bool gate = false;           // the view has data
    tagASetupStruct setup{};     // the cable set-up with its norms
    IntervalTable table;
};

class CProcAReport : public CIntervalReport {
public:
    CProcAReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();

protected:
    // The view's state now, kept by the caller until the next call.
    virtual const ProcAReportData& Collect() = 0;

    bool CheckBeforeOutput() override;
    bool IsDarkScheme() override { return GraphsDark(); }
    bool SavePicture(const CString& file, int& width, int& height) override;
    int SettingsSecond() override;
    int ReportedChannel() override { return 0; }
    void SwapToMonochrome() override;
    void RestoreColours() override;
    void WriteReportBody() override;

    void WriteIntervalLine(const ProcAReportData& d);
    void WriteTimeDiagrams(const ProcAReportData& d);
    void WriteMeasurementTable(const ProcAReportData& d);

private:
    UINT LineWidth() const;
};

// The commander's cable time-series view: the report commands run the report.
class CCmdProcA : public CCmdReportView<CProcA, CProcAReport, ProcAReportData, false, CIntervalReportOfView> {
public:
    CCmdProcA(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    ProcAReportData ReportData() override;
    std::vector<CPaintBase*> ReportPainters() override;
};
