// CMeasureView: a measurement window with the commands every such view
// answers alike: OK does nothing where the window closes by its menu, the help
// button opens the window's help topic, and on the desktop the four report
// commands go to OnReport, which the commander's view fills in.
#pragma once

#include "BDialog.h"
#include "ReportCommands.h"

class CMeasureView : public CBDialog {
    DECLARE_DYNAMIC(CMeasureView)
public:
    // A template id of 0 takes the default template. okCloses: OK reaches
    // CBDialog (closes the window) instead of doing nothing.
    CMeasureView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals, bool okCloses = false);

#ifdef Q5_DESKTOP
    // Reports: 1610 print and 32785 write the results, 1615 print and 1616
    // write the settings.
    static constexpr UINT ID_REPORT_PRINT = report_cmd::kPrint, ID_REPORT_FILE = report_cmd::kFile,
                          ID_SETUP_PRINT = report_cmd::kSetupPrint, ID_SETUP_FILE = report_cmd::kSetupFile;
    static constexpr bool IsReportCommand(UINT id) { return report_cmd::Is(id); }

protected:
    virtual void OnReport(UINT) {}
#endif

protected:
    // OK, help and the reports; every other command goes to CBDialog.
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    bool m_bOKCloses;
};
