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

// The central state as the stand-in leaves it before the first window: the
// records behind its pointers, every font the demo's, both ports on.
class SettingsWorld : public Scene {
public:
    explicit SettingsWorld(CFont* font) {
        m_source.m_pMode = &m_globals.m_Mode;
        m_source.m_pSavingFolder = &m_globals.m_LiveFolder;
        CDataD::SetDefGeneralReg(m_reg);
        m_reg.bRegKind = 3;
        m_reg.bDarkGraphs = 1;
        m_data.bCanals = 3;
        m_data.iPlannedMinutes = 1440 + 150;
        m_data.dwStartSec = 8 * 3600 + 30 * 60;
        SetGeneralDataCard(m_data, CString(u"\\SD_CARD"));
        ::GetLocalTime(&m_start);
        m_globals.m_pGeneralReg = &m_reg;
        m_globals.m_pHostState = &m_data;
        m_globals.m_pMeasStart = m_globals.m_pLiveStart = m_globals.m_pStoredStart = &m_start;
        m_globals.SetGeneralSetupData(&m_reg);
        m_globals.GetCurrentVersion();
        for (CFont** slot : {&m_globals.m_pFontMain, &m_globals.m_pFontPlot, &m_globals.m_pFontGrid,
                             &m_globals.m_pFontSetupGrid, &m_globals.m_pFontMark, &m_globals.m_pFontRow,
                             &m_globals.m_pFontEdit, &m_globals.m_pFontReport, &m_globals.m_pFontValue,
                             &m_globals.m_pFontToolTip, &m_globals.m_pFontLabel})
            *slot = font;
        for (tagCanalData& cd : m_source.m_CanalData) {
            std::memset(&cd, 0, sizeof cd);
            cd.usON = 1;
            cd.usCycleStr = 2;
        }
        m_source.m_TwoCanalData.bReg = 3;
        m_source.m_TwoCanalData.snd.sRcTS = 255;
        m_source.m_TwoCanalData.snd.cSignal = -1;
        m_source.m_bCanals = 3;
    }

    CMainSource m_source;
    CGlobals m_globals{&m_source};
    GeneralReg m_reg{};
    tagGeneralData m_data{};
    SYSTEMTIME m_start{};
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
