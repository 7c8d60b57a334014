// The stand-in's windowed run: the program is an application object run by
// the layer's RunApplication; its main window is the main screen, which keeps
// the host's handling of every message, and the recording runs as without
// windows (headless unless Q5_DISPLAY=sdl, ended after --seconds).
#pragma once

#include "HostProgram.h"
#include "HostWindows.h"

#include <platform/msgbox_ui.h>
#include <platform/program.h>
#include <platform/screen.h>
#include <platform/winapp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace q5host {

class CHostApp : public CWinApp {
public:
    explicit CHostApp(const HostOptions& options) : CWinApp(u"zentor-q5"), m_Options(options) {}

    BOOL InitInstance() override;

    const HostResult& Result() const { return m_Result; }

private:
    HostOptions m_Options;
    HostResult m_Result;
    CHostFonts m_Fonts;
    std::unique_ptr<CHostMainScreen> m_pScreen;
    bool m_bDisplay = false;
};

// Runs the windowed recording and gives its result.
HostResult RunWindowed(const HostOptions& options);

} // namespace q5host
