// The stand-in's windowed run: the program is an application object run by
// the layer's RunApplication; its main window is the main screen, which keeps
// the host's handling of every message, and the recording runs as without
// windows (headless unless Q5_DISPLAY=sdl, ended after --seconds).
#pragma once

#include "HostProgram.h"
#include "HostWindows.h"

#include <platform/msgbox_ui.h>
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

    BOOL InitInstance() override {
        const char* display = std::getenv("Q5_DISPLAY");
        if (display && std::strcmp(display, "sdl") == 0) {
            m_bDisplay = q5::ui::StartDisplay();
            if (m_bDisplay)
                q5::ui::UseWindowedMessageBoxes(true);
            else
                std::fprintf(stderr, "zentor-q5: the display cannot be opened; running headless\n");
        }
        m_Fonts.Create(HostFaces{});
        HostOptions options = m_Options;
        options.mainWindow = [this](q5::WindowHandler& host, CGlobals& g) {
            m_Fonts.Install(g);
            m_pScreen = std::make_unique<CHostMainScreen>(&g, &host, [this](const std::u16string& line) {
                if (!m_Options.quiet)
                    std::fprintf(stderr, "zentor-q5: %s\n", q5::ToUtf8(line).c_str());
            });
            const HWND main = m_pScreen->CreateScreen();
            if (m_Options.portrait)
                m_pScreen->RotateScreen();
            m_pMainWnd = m_pScreen.get();
            if (m_Options.firstWindow) {
                m_pScreen->SetFirstWindow(m_Options.firstWindow);
                ::PostMessage(main, WM_COMMAND, m_Options.firstWindow, 0);
            }
            return main;
        };
        CHostProgram host(options);
        m_Result = host.Run();
        if (m_pScreen)
            m_Result.refusedWindow = m_pScreen->Refused();
        m_pMainWnd = nullptr;
        m_pScreen.reset();
        // The display's thread ends before the program's statics go.
        if (m_bDisplay)
            q5::ui::StopDisplay();
        // Everything ran inside: RunApplication ends at once.
        return FALSE;
    }

    const HostResult& Result() const { return m_Result; }

private:
    HostOptions m_Options;
    HostResult m_Result;
    CHostFonts m_Fonts;
    std::unique_ptr<CHostMainScreen> m_pScreen;
    bool m_bDisplay = false;
};

// Runs the windowed recording and gives its result.
inline HostResult RunWindowed(const HostOptions& options) {
    CHostApp app(options);
    q5::ui::RunApplication();
    return app.Result();
}

} // namespace q5host
