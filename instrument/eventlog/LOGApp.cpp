#include "LOGApp.h"

#include "LOGDlg.h"
#include "TobrixResources.h"

#include <platform/msgbox_ui.h>
#include <platform/screen.h>

CLOGApp::CLOGApp() : CWinApp(u"Tobrix") {}

BOOL CLOGApp::InitInstance() {
    CWinApp::InitInstance();
    tobrix::RegisterResources();
    if (q5::ui::StartDisplay())
        q5::ui::UseWindowedMessageBoxes(true);
    CLOGDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
