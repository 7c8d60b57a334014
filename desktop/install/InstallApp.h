// The installer's application: its one window, run modally; the program
// ends when it closes.
#pragma once

#include <platform/ui.h>

class CInstallApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
