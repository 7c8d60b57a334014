// The reports of the three cable graph views: the line spectrum, the cable
// frequency response and the reflectogram. A report holds the title block,
// the view's title and the text lines it shows beside its graph, then the
// graph (copied from the view's window onto the page, or saved as a BMP
// picture beside the HTML report) and, for the spectrum and the frequency
// response, a table of the graph's points five side by side. The CCmd
// classes are the commander's views with their report commands.
#pragma once

#include "CmdReportView.h"
#include "ViewReport.h"

#include "CableAFP.h"
#include "Reflectogram.h"
#include "SpAView.h"

class CTableList;

enum class CableReportView { Spectrum, Response, Reflectogram };

// Where the three reports differ.
struct CableReportSpec {
    int type;                  // report type index: the file stem
    const char16_t* title;     // the title line
    bool options;              // graphs and data-tables check boxes (else always the graph)
    bool table;                // a data table of the graph's points
    const char16_t* caption;   // the data table's caption
    const char16_t* heads[2];  // the heads of a point group's two columns
};
const CableReportSpec& CableReportSpecOf(CableReportView view);

// What a report reads of its view.
struct CableReportData {
    CString time;              // the record time (text control 1179)
    CString readOut;           // the read-out line (1427), or the frequency response's value line
    BYTE verdict = 255;        // frequency response: 255 no mask check, 0 failed, else passed
    float speed = 0.0f;        // reflectogram: propagation speed, m/us
    CString templateName;      // reflectogram: the template (1428), empty without one
    CPaintBase* painter = nullptr;
    UINT lineWidth = 1;        // the painter's line width on screen
    int pointsShown = 0;       // points in the graph's visible window (0 or less: no table)
    CTableList* rows = nullptr; // heading row, then one row per point
};

class CCableReport : public CViewReport {
public:
    CCableReport(CWnd* view, CGlobals* globals, CableReportView kind);

    static ReportFlags Flags(CableReportView kind);
    // One table row from data row first on: per group the frequency (the
    // row's first 5 characters) and the value (the rest after its blanks),
    // a separator of two blanks between groups. A row is read as at most 30
    // characters. Answers the groups filled.
    static int FillTableCells(CTableList* rows, int first, int groups, CString* cells);
    // The second of the current record of the session's cable record file
    // (live: the record before), 0 without one.
    static int RecordSecond(CGlobals* globals);

protected:
    virtual CableReportData Collect() = 0;

    bool CheckBeforeOutput() override;
    bool SavePicture(const CString& file, int& width, int& height) override;
    int SettingsSecond() override { return RecordSecond(m_pGlobals); }
    void WriteReportBody() override;

    // The graph window into a BMP: black and white unless colour reports,
    // cursors hidden unless the header block prints their values.
    bool SaveReportPicture(const CString& path, int& width, int& height);

private:
    // On paper: the graph window copied below the text; answers the print
    // position below it.
    int PrintGraphCopy(int y);
    void WriteLegend();
    void WriteReportTable();

    CableReportView m_kind;
    CableReportData m_data; // read at the start of each report
};

// The commander's cable graph views with their reports.
class CCmdSpAView : public CCmdReportView<CSpAView, CCableReport, CableReportData> {
public:
    CCmdSpAView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals, CableReportView::Spectrum) {}
    CableReportData ReportData() override;
};

class CCmdA_AFP : public CCmdReportView<CA_AFP, CCableReport, CableReportData> {
public:
    CCmdA_AFP(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals, CableReportView::Response) {}
    CableReportData ReportData() override;
};

class CCmdReflView : public CCmdReportView<CReflView, CCableReport, CableReportData> {
public:
    CCmdReflView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals, CableReportView::Reflectogram) {}
    CableReportData ReportData() override;
};
