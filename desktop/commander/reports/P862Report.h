// The reports of the two speech-quality views: the results table (the rows
// the window shows) and the test diagrams (the result lines, the two chosen
// diagrams as pictures and their data tables), with the commander's
// subclasses of both views that run them.
#pragma once

#include "CmdReportView.h"
#include "ViewReport.h"

#include "P862T.h"
#include "P862Test.h"

#include <memory>
#include <vector>

class CHorzGraph;

// The results table's head texts and the character counts handed with them.
constexpr int kP862TColumns = 11;
const CString* P862TReportHead();
const int* P862TReportWidths();

struct P862TReportData {
    int second = 0;                          // of the selected row, 0 without one
    CString date;                            // of the first visible row
    std::vector<std::vector<CString>> rows;  // the visible rows, 11 cells each
};

class CP862TReport : public CViewReport {
public:
    CP862TReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();
    bool OnReportCommand(UINT id);

protected:
    virtual P862TReportData Collect() = 0;
    int SettingsSecond() override { return Collect().second; }
    void WriteReportBody() override;
};

// The head of a diagram's data table and its rows' split.
struct P862TableLayout {
    int groups = 4;
    int widths[2] = {6, 8};
    CString unit, name;   // the name as its (at most three) heading lines
    CString title;        // "Таблица " with the name and unit
    bool marks = false;   // the losses and errors table
};
P862TableLayout P862DiagramTable(int diagram);
// The rows of the losses and errors table from the frame marks: the marked
// frames only, "time marks" with the marks "0|0" ('I' first: loss, last:
// error).
std::vector<CString> P862MarkRows(const BYTE* marks, int count);

struct P862TestReportData {
    bool valid = false;         // a P.862 record is shown
    int second = 0;
    CString channelCaption;     // "Канал " with letter and time slot
    CString sampleName;
    std::vector<CString> resultLines;
    int diagrams[2] = {0, 0};   // upper, lower
    CString names[2];           // their names for the options
    bool tablesOffered = true;
    BYTE verdict = 255;         // the frequency response's mask check
    CPaintBase* painters[2] = {nullptr, nullptr};
    std::vector<CString> rows[2]; // data rows of the two diagrams' tables
};

class CP862TestReport : public CViewReport {
public:
    CP862TestReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();

    // Option bits of the run: 1 upper diagram, 2 lower, 4 data tables.
    int m_nOptions = 0;
    // The pictures the last file report wrote (empty: none).
    CString m_strPictures[2];
    bool SaveReportPicture(const CString& path, int which, int& width, int& height);
    void WriteReportTable(const P862TestReportData& d, int which);

protected:
    virtual P862TestReportData Collect() = 0;
    void SetUpDialog(CDlgPrint& dialog) override;
    bool CheckBeforeOutput() override;
    bool IsDarkScheme() override { return GraphsDark(); }
    bool SavePicture(const CString& file, int& width, int& height) override;
    int SettingsSecond() override { return Collect().second; }
    void WriteReportBody() override;

private:
    CDlgPrint* m_pDialog = nullptr;
    int m_nSize[2][2] = {};
};

class CCmdP862T : public CCmdReportView<CP862T, CP862TReport, P862TReportData, false> {
public:
    CCmdP862T(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    P862TReportData ReportData() override;
};

class CCmdP862Test : public CCmdReportView<CP862Test, CP862TestReport, P862TestReportData, false> {
public:
    CCmdP862Test(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    P862TestReportData ReportData() override;
};
