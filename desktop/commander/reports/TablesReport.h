// The results-tables report: the table the view shows now, for each channel
// with data, with the title block, the channel lines and the norms block.
// The report reads what the view shows through Collect; CCmdTables is the
// commander's results-tables view with its report commands.
#pragma once

#include "CmdReportView.h"
#include "ReportFrame.h"
#include "Norms92.h"
#include "Tables.h"

#include <vector>

// What the report reads of the view.
struct TablesReportData {
    struct Cell {
        CString text;
        BYTE colour = 0; // 0 plain, 1 warning, 2 exceeded
    };
    int kind = 0;                // table shown, 0..7
    tag92 norms{};
    bool channel[2] = {};        // the channel has data
    bool tableExists[2] = {};
    bool normsExist[2] = {};     // norms apply to the channel's table
    CString status[2];
    bool statusShown[2] = {};
    int channelColour[2] = {-1, -1}; // palette index of the channel's verdict
    CString normType;
    bool normTypeShown = false;
    int sessions = 0;            // sessions of a daily report
    std::vector<std::vector<Cell>> rows[2];
    int periodSeconds = 0;
};

// Header texts and alignments of a kind's report table (2 or 3 columns).
int TablesReportColumns(int kind);
const CString* TablesReportHeader(int kind);
const int* TablesReportAlignments(int kind);

class CTablesReport : public CReportFrame {
public:
    CTablesReport(CWnd* view, CGlobals* globals);

    static ReportFlags Flags();

protected:
    // The view's state now; the view's adapter reads the view.
    virtual TablesReportData Collect() = 0;
    // The two norm result lines and the share of the norm (negative: none).
    virtual double NormResults(tag92& norms, CString& first, CString& second);

    bool HasPrintout() override;
    int SettingsSecond() override;
    void WriteReportBody() override;

private:
    void WriteChannel(const TablesReportData& d, int channel);
    void WriteNorms(TablesReportData& d);
};

// The commander's results-tables view: the report commands run the report.
class CCmdTables : public CCmdReportView<CTables, CTablesReport, TablesReportData, false> {
public:
    CCmdTables(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    TablesReportData ReportData() override;
};
