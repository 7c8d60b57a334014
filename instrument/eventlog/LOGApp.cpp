/*
 * Registers the resources and runs the whole program inside one modal CLOGDlg; InitInstance
 * returns FALSE because no message loop is needed after it closes.
 */
#include "LOGApp.h"

#include "LOGDlg.h"
#include "TobrixResources.h"

#include <platform/msgbox_ui.h>
#include <platform/screen.h>

CLOGApp::CLOGApp() : CWinApp(u"Tobrix") {}

BOOL CLOGApp::InitInstance() {
    CWinApp::InitInstance();
    tobrix::RegisterResources();
    // The program's entry point started the display.
    if (q5::ui::DisplayIsShown())
        q5::ui::UseWindowedMessageBoxes(true);
    CLOGDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
