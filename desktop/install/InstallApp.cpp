/*
 * Runs the installer's window as a modal dialog with the update as its callback and turns the
 * outcome into the exit code; InitInstance returns FALSE, so no message loop follows.
 */
#include "InstallApp.h"

#include "InstallDlg.h"
#include "InstallUtil.h"
#include "Update.h"

BOOL CInstallApp::InitInstance() {
    CWinApp::InitInstance();
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    m_pszAppName = kInstallTitle;
    // The update's state (descriptor lists, versions) lives as long as the window.
    CInstrumentUpdate update(GetInstallerFolder());
    // The callback holds `update` by reference, so `update` must be declared first.
    CInstallDlg dlg([&update](CWnd* status) { return update.UpdateInstrument(status); });
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    m_nExitCode = dlg.Failed() ? 1 : 0;
    return FALSE;
}

int CInstallApp::ExitInstance() {
    CWinApp::ExitInstance();
    return m_nExitCode;
}
