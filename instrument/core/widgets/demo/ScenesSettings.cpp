// The scenes of the general settings dialog and of the device information
// window, opened modeless over the demo window on a live set-up.
#include "AboutDlg.h"
#include "DataD.h"
#include "GenSetup.h"
#include "Globals.h"
#include "MainSource.h"
#include "ModuleIdentity.h"
#include "Scenes.h"

#include <cstring>

namespace q5demo {

namespace {

// The central state as the stand-in leaves it before the first window, a
// session of a day and a half planned from 08:30.
class SettingsWorld : public Scene, public LiveState {
public:
    explicit SettingsWorld(CFont* font)
        : LiveState(font, [](GeneralReg& reg, tagGeneralData& data) {
              reg.bRegKind = 3;
              reg.bDarkGraphs = 1;
              data.iPlannedMinutes = 1440 + 150;
              data.dwStartSec = 8 * 3600 + 30 * 60;
          }) {}
};

class GenSetupScene : public SettingsWorld {
public:
    using SettingsWorld::SettingsWorld;
    ~GenSetupScene() override {
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
    }
    CGenSetup m_dialog;
};

class AboutScene : public SettingsWorld {
public:
    using SettingsWorld::SettingsWorld;
    ~AboutScene() override {
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
    }
    tagQ5Data m_identity{};
    CAboutDlg m_dialog;
};

} // namespace

std::unique_ptr<Scene> MakeGenSetupScene(CWnd* parent, CFont* font, int page) {
    auto scene = std::make_unique<GenSetupScene>(font);
    scene->m_reg.bTabGenSetup = BYTE(page);
    scene->m_dialog.m_pGlobals = &scene->m_globals;
    scene->m_dialog.m_pParentWnd = parent;
    scene->m_dialog.Create(CGenSetup::IDD, parent);
    scene->m_dialog.ShowWindow(SW_SHOW);
    return scene;
}

std::unique_ptr<Scene> MakeScreenPageScene(CWnd* parent, CFont* font) { return MakeGenSetupScene(parent, font, 0); }
std::unique_ptr<Scene> MakeSessionPageScene(CWnd* parent, CFont* font) { return MakeGenSetupScene(parent, font, 1); }

std::unique_ptr<Scene> MakeAboutScene(CWnd* parent, CFont* font) {
    auto scene = std::make_unique<AboutScene>(font);
    scene->m_identity.usSerial = 0x0107;
    scene->m_globals.m_pQ5Data = &scene->m_identity;
    scene->m_globals.m_FTDIOpen = 1;
    tagPowerFrame frame{};
    frame.usI2CErrors = 12;
    scene->m_globals.m_PowerTank.AddPowerFrame(&frame);
    scene->m_dialog.m_pGlobals = &scene->m_globals;
    scene->m_dialog.m_pParentWnd = parent;
    scene->m_dialog.Create(CAboutDlg::IDD, parent);
    scene->m_dialog.ShowWindow(SW_SHOW);
    return scene;
}

} // namespace q5demo
