// The scenes of the CAS and Si/Sa bit dialogs, opened modeless over the
// demo window on sample bits.
#include "DataD.h"
#include "DlgCasBits.h"
#include "Globals.h"
#include "MainSource.h"
#include "PrSetup.h"
#include "Scenes.h"

#include <algorithm>

namespace q5demo {

namespace {

// Opens dialogs modeless on fixed sample values and hands each back as a Scene that owns it. The
// fields are set before Create, because Create runs the dialog's initialisation before it returns.
// A scene's destructor closes a window that is still open while the dialog object is whole. No
// scene here overrides Refresh, so calling it does nothing.
template <class Dialog>
class DialogScene : public Scene {
public:
    Dialog dialog;
    ~DialogScene() override {
        if (dialog.m_hWnd)
            dialog.DestroyWindow();
    }
};

} // namespace

std::unique_ptr<Scene> MakeCasBitsScene(CWnd* parent, CFont* font) {
    auto scene = std::make_unique<DialogScene<CDlgABCD>>();
    CDlgABCD& d = scene->dialog;
    d.m_pParentWnd = parent;
    d.m_pFont[1] = d.m_pFont[2] = font;
    d.m_nMaskMode = 1;
    // Clearing bits 9 and 25 of the full mask leaves 0xFDFFFDFF.
    d.m_uSlotMask = 0xFFFFFFFFu & ~(1u << 9) & ~(1u << 25);
    // The values stay within 1 to 15, so none is zero: slot 14 gets 15, slot 15 wraps to 1 and
    // slot 31 gets 2.
    for (int ts = 1; ts < 32; ++ts)
        d.m_bABCD[ts] = BYTE(ts % 15 + 1);
    d.m_bCAS[0] = 1;
    d.Create(CDlgABCD::IDD, parent);
    d.ShowWindow(SW_SHOW);
    return scene;
}

std::unique_ptr<Scene> MakeSaBitsScene(CWnd* parent, CFont* font) {
    auto scene = std::make_unique<DialogScene<CDlgNFAS>>();
    CDlgNFAS& d = scene->dialog;
    d.m_pParentWnd = parent;
    d.m_pFont[0] = d.m_pFont[1] = font;
    d.m_bCRC4 = 1;
    const USHORT rows[CDlgNFAS::kRows] = {0x00, 0xFF, 0xA5, 0x0F, 0xF0, 0x81, 0x18};
    std::copy(rows, rows + CDlgNFAS::kRows, d.m_usRows);
    d.Create(CDlgNFAS::IDD, parent);
    d.ShowWindow(SW_SHOW);
    return scene;
}

namespace {

// The analysis settings dialog over a live set-up of both ports, with a
// few histograms chosen; its set-up pages show the live channels.
class AnalysisScene : public Scene, public LiveState {
public:
    AnalysisScene(CWnd* parent, CFont* font)
        : LiveState(font, [](GeneralReg& reg, tagGeneralData&) { reg.bTabPrSetup = 1; }) {
        tagE1Pr pr{};
        pr.bCanalA = pr.bCanalB = 1;
        pr.bVisible = 2;
        pr.iAlarm[0] = pr.iAlarm[1] = 1;
        for (auto [g, k] : {std::pair{1, 1}, {2, 2}, {3, 5}, {7, 4}, {11, 1}})
            e1pr::Insert(pr, g, k, -1);
        // m_globals sits in the LiveState base, which is built before m_dialog and destroyed after
        // it, so the pointer stays valid for the dialog's whole life.
        m_dialog.m_pGlobals = &m_globals;
        m_dialog.SetPrSetupData(&pr);
        m_dialog.m_nSecond = 0;
        m_dialog.m_stTime = m_start;
        m_dialog.Create(CPrSetup::IDD, parent);
        m_dialog.ShowWindow(SW_SHOW);
    }
    ~AnalysisScene() override {
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
    }

private:
    CPrSetup m_dialog;
};

} // namespace

std::unique_ptr<Scene> MakeAnalysisSetupScene(CWnd* parent, CFont* font) {
    return std::make_unique<AnalysisScene>(parent, font);
}

} // namespace q5demo
