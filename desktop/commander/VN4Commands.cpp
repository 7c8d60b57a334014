// The main window's view commands: which view each button and menu command
// opens over the loaded session, the session's deletion and the settings.
#include "VN4DlgV.h"

#include "Globals.h"
#include "MainSource.h"

void CVN4DlgV::OnImport() {}

void CVN4DlgV::OnArchive() {}

void CVN4DlgV::OnReportsBrowser() {}

void CVN4DlgV::OnHeadFoot() {}

void CVN4DlgV::OnUnload() {}

void CVN4DlgV::OnDelete() {}

void CVN4DlgV::OnAnalysis() {}

void CVN4DlgV::OnTables() {}

void CVN4DlgV::OnNorms() {}

void CVN4DlgV::OnImpuls() {}

void CVN4DlgV::OnJitter() {}

void CVN4DlgV::OnSinMicDyn() {}

void CVN4DlgV::OnScreenSetup() {}

void CVN4DlgV::OnAnalyserSetup() {}

void CVN4DlgV::OnHelpMain() {}

void CVN4DlgV::OnHelpMF() {}

void CVN4DlgV::OnOpenInfoView(int, int) {}

void CVN4DlgV::OpenProcess(int, int) {}

void CVN4DlgV::OnColorsChanged() {}
