#include "InstallApp.h"

#include "InstallDlg.h"
#include "InstallUtil.h"

#if __has_include("Update.h")
#include "Update.h"
#define Q5_INSTALL_HAS_UPDATE 1
#endif

BOOL CInstallApp::InitInstance() {
    CWinApp::InitInstance();
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    m_pszAppName = kInstallTitle;
#ifdef Q5_INSTALL_HAS_UPDATE
    // The update's state (descriptor lists, versions) lives as long as the window.
    CInstrumentUpdate update(GetInstallerFolder());
    CInstallDlg dlg([&update](CWnd* status) { update.UpdateInstrument(status); });
#else
    CInstallDlg dlg;
#endif
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
