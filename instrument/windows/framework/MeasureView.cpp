#include "MeasureView.h"

IMPLEMENT_DYNAMIC(CMeasureView, CBDialog)

BOOL CMeasureView::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == IDOK)
        return TRUE;
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
#ifdef Q5_DESKTOP
    if (IsReportCommand(id)) {
        OnReport(id);
        return TRUE;
    }
#endif
    return CBDialog::OnCommand(w, l);
}
