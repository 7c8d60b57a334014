/*
 * Answers OK, help and, on the desktop, the report commands before CBDialog sees them. Returning
 * TRUE marks a command as handled, which is how OK is kept from closing the window.
 */
#include "MeasureView.h"

IMPLEMENT_DYNAMIC(CMeasureView, CBDialog)

CMeasureView::CMeasureView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals,
                           bool okCloses)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals),
      m_bOKCloses(okCloses) {}

BOOL CMeasureView::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == IDOK && !m_bOKCloses)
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
