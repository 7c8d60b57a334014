/*
 * Runs a recording inside the layer's application object. InitInstance does the whole run: it
 * opens the display, makes the fonts, hands the host program a callback that creates the main
 * screen, and stores the outcome in m_Result, which RunWindowed returns after RunApplication ends.
 */
#include "HostWindowedRun.h"

namespace q5host {

BOOL CHostApp::InitInstance() {
    const char* display = std::getenv("Q5_DISPLAY");
    if (display && std::strcmp(display, "sdl") == 0) {
        m_bDisplay = q5::ui::StartDisplay();
        if (m_bDisplay)
            q5::ui::UseWindowedMessageBoxes(true);
        else
            std::fprintf(stderr, "zentor-q5: the display cannot be opened; running headless\n");
        // Headless, a main screen that waits for its user would wait for ever.
        if (!m_bDisplay && !m_Options.recordAtStart && q5::ui::SayNoDisplay("zentor-q5", false)) {
            m_Result.noDisplay = true;
            return FALSE;
        }
    }
    m_Fonts.Create(HostFaces{});
    HostOptions options = m_Options;
    options.mainWindow = [this](q5::WindowHandler& host, CGlobals& g) {
        // The fonts go into the globals before the screen is made, because its painting takes
        // m_pFontMain from there.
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
    // The screen goes before the local host does, since it holds a pointer to host as its message
    // handler and its window may still send messages while it is destroyed.
    m_pScreen.reset();
    // The display's thread ends before the program's statics go.
    if (m_bDisplay)
        q5::ui::StopDisplay();
    // Everything ran inside: RunApplication ends at once.
    return FALSE;
}

HostResult RunWindowed(const HostOptions& options) {
    CHostApp app(options);
    q5::ui::RunApplication();
    return app.Result();
}

} // namespace q5host
