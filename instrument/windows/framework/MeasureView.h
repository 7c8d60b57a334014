// CMeasureView: a measurement window with the commands every such view
// answers alike: OK does nothing where the window closes by its menu, the help
// button opens the window's help topic, and on the desktop the four report
// commands go to OnReport, which the commander's view fills in.
#pragma once

#include "BDialog.h"

class CMeasureView : public CBDialog {
    DECLARE_DYNAMIC(CMeasureView)
public:
    // A template id of 0 takes the default template. okCloses: OK reaches
    // CBDialog (closes the window) instead of doing nothing.
    CMeasureView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals, bool okCloses = false);

#ifdef Q5_DESKTOP
    // Reports: 1610 print and 32785 write the results, 1615 print and 1616
    // write the settings.
    static constexpr UINT ID_REPORT_PRINT = 1610, ID_REPORT_FILE = 32785, ID_SETUP_PRINT = 1615,
                          ID_SETUP_FILE = 1616;
    static constexpr bool IsReportCommand(UINT id) {
        return id == ID_REPORT_PRINT || id == ID_REPORT_FILE || id == ID_SETUP_PRINT || id == ID_SETUP_FILE;
    }

protected:
    virtual void OnReport(UINT) {}
#endif

protected:
    // OK, help and the reports; every other command goes to CBDialog.
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    bool m_bOKCloses;
};
