// The view menus' report editors of the commander's graph views.
#include "CmdReportView.h"

#include "ReportHooks.h"

bool RunViewMenuCommand(CWnd* view, CGlobals* globals, UINT id) {
    switch (id) {
    case 32847:
        ShowHeadFootEditor(view, globals);
        return true;
    case 32851:
        ShowReportsBrowser(view, globals);
        return true;
    default:
        return false;
    }
}
