// The installer's application: its one window, run modally; the program
// ends when it closes.
#pragma once

#include <platform/ui.h>

class CInstallApp : public CWinApp {
public:
    BOOL InitInstance() override;
    // 1 when the last install or removal of the run failed, else 0.
    int ExitInstance() override;

private:
    int m_nExitCode = 0;
};
