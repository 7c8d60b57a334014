// CLOGApp: Tobrix's application object. It runs the main window modally;
// the program ends when that window closes.
#pragma once

#include <platform/winapp.h>

class CLOGApp : public CWinApp {
public:
    CLOGApp();
    BOOL InitInstance() override;
};
