// The reports of the two jitter-tolerance views, MTJ (tolerated jitter in UI
// against the G.823 mask) and JTF (jitter transfer in dB against the chosen
// mask): the title block, the channel with the run's parameters, the mask
// verdict, the table of all points side by side with the mask value at each
// point, and the graph (on paper the view's window in colour, or a log-log
// graph of point marks and the mask line drawn anew in black and white; in
// HTML a BMP picture after the table).
#pragma once

#include "CmdReportView.h"
#include "ViewReport.h"

#include "JTF.h"
#include "JTFDlg.h"
#include "MTJ.h"
#include "MTJDlg.h"

#include <memory>
#include <vector>

class CPrintBase;

// What a report reads of its view.
struct JitterReportData {
    bool jtf = false;
    int channel = 0;                     // 0 A, 1 B
    std::vector<tagDATA_MTJ> mtj;        // the measured points
    std::vector<tagDATA_JTF> jtfPoints;
    // The three point tables as the view shows them: frequency, UI and ES
    // (or dB), with the colour class of each cell (0 plain, 1, 2 alarms).
    struct Row {
        CString cells[3];
        BYTE colours[3] = {};
    };
    std::vector<Row> tables[3];
    bool shown[3] = {};
    BYTE verdict = 1;                    // 1 undetermined, 2 failed, other passed
    // MTJ: the header parameters, when the session gives them.
    bool params = false;
    short maxES = 0, interval = 0, quick = 0;
    // JTF: the mask choice's text and the mask number.
    CString maskText;
    int jtfMask = 0;
    CPaintBase* painter = nullptr;
};

// The verdicts of the points: 1 without points or with a point not yet
// evaluated, 2 when a point misses its mask, else 0 (passed).
BYTE MtjVerdict(const std::vector<tagDATA_MTJ>& points, int quick);
BYTE JtfVerdict(const std::vector<tagDATA_JTF>& points, int mask);

// The black-and-white graph of the points on the print object: a log-log
// plot from 10 Hz of width w and height h at (x, y) in device units, room
// below the page for at most bottomRoom. Answers the marks drawn.
int DrawJitterGraph(CPrintBase& print, const JitterReportData& d, int x, int y, int w, int h, int bottomRoom);

class CJitterReport : public CViewReport {
public:
    CJitterReport(CWnd* view, CGlobals* globals, bool jtf);

    static ReportFlags Flags(bool jtf);
    // The second of the settings report: none in particular.
    static constexpr int kSettingsSecond = -1;

protected:
    virtual JitterReportData Collect() = 0;

    bool CheckBeforeOutput() override;
    bool HasPrintout() override;
    bool SavePicture(const CString& file, int& width, int& height) override;
    int SettingsSecond() override { return kSettingsSecond; }
    void WriteReportBody() override;

    // The graph window into a BMP, black and white unless colour reports;
    // its cursor display stays.
    bool SaveReportPicture(const CString& path, int& width, int& height);

private:
    void WriteReportTable();
    void PrintGraph();

    bool m_bJtf;
    JitterReportData m_data; // read at the start of each report
};

// The commander's MTJ and JTF views with their reports.
class CCmdMTJDlg : public CCmdReportView<CMTJDlg, CJitterReport, JitterReportData> {
public:
    CCmdMTJDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals, false) {}
    JitterReportData ReportData() override;
};

class CCmdJTFDlg : public CCmdReportView<CJTFDlg, CJitterReport, JitterReportData> {
public:
    CCmdJTFDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals, true) {}
    JitterReportData ReportData() override;
};
