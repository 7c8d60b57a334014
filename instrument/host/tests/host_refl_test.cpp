// The stand-in's reflectogram: the main screen opens it in the reflectometer
// registration and tells it of each new cable result; the template chosen in
// the archive browser reaches it through the stand-in's (10, 10) answer and
// WM_TEMPLATE_SET. Headless: the reflectogram runs modally inside the main
// screen, scripted through the layer's modal hook.
#include "../HostWindows.h"

#include "../../windows/tests/ReflSession.h"

#include "Address.h"
#include "CommonFTDI.h"
#include "HorzGraphVert.h"
#include "HostFixture.h"
#include "HostResources.h"
#include "LF.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace refl_test;

class SleepingClock : public q5::ManualClock {
public:
    SleepingClock() { q5::SetClock(this); }
    ~SleepingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// The stand-in's handling as the main screen meets it here: the answers to
// the archive browser (CHostSessions) and each cable block computed into the
// cable store, answered as a new cable result.
class CReflHost : public q5::WindowHandler {
public:
    CReflHost(CGlobals& g, CMainSource& source) : sessions(g, source), m_g(g) {}
    LRESULT HandleWindowMessage(HWND, UINT message, WPARAM w, LPARAM l) override {
        if (sessions.Handle(message, w, l))
            return 0;
        if (message == WM_FTDI_PULSE_DATA && l && m_g.m_pSpAnalog &&
            m_g.m_pSpAnalog->CalcAnalogSpectr(reinterpret_cast<const short*>(l), 0) >= 0)
            return q5host::kNewCableResult;
        return 0;
    }
    q5host::CHostSessions sessions;

private:
    CGlobals& m_g;
};

using q5test::Pump;

class HostRefl : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        q5host::RegisterHostResources();
        CLF::ResetLogState();
        CReflView::ResetSharedState();
        roots.CreateCard();
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &hostState;
        g->m_pMeasStart = &start;
        g->m_pLiveStart = &start;
        g->m_pStoredStart = &start;
        g->m_pJitterControl = &jitter;
        g->m_pASetup = &setup;
        g->m_DefectHand = HAND_UP;
        g->m_ErrorHand = HAND_UP;
        source.m_pMode = &g->m_Mode;
        reg.bRegKind = 10;
        setup.sRegKind = 10;
        setup.iL = 100;
        g->m_ADCRate = q5imit::kPulseRateCode;
        ASSERT_TRUE(fft.IsLoadedFFT());
        live.SetFFT(&fft);
        live.m_pMode = &g->m_Mode;
        live.InitSpSg(q5imit::kPulseRateCode, 0, 120, 0.003, 100.0, 0);
        g->m_pSpAnalog = &live;
        fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
        fonts.Install(*g);
        host = std::make_unique<CReflHost>(*g, source);
        screen = std::make_unique<q5host::CHostMainScreen>(g.get(), host.get());
        ASSERT_TRUE(screen->CreateScreen());
        q5::SetMainWindow(screen->m_hWnd);
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        CViewDir::DestroyDirTree();
        q5::SetMainWindow(nullptr);
        screen.reset();
        host.reset();
        live.UnmapViewSavedG();
        g->m_pSpAnalog = nullptr;
        g.reset();
    }
    // Runs the reflectogram from the main screen with `script` inside its
    // modal run; other modal dialogs go to `nested`.
    void InWindow(std::function<void(CReflView&)> script, std::function<void(HWND)> nested = {}) {
        q5::ui::SetModalHook([script, nested](HWND dialog, UINT) {
            if (auto* w = dynamic_cast<CReflView*>(CWnd::FromHandlePermanent(dialog))) {
                script(*w);
                w->PostMessage(WM_CLOSE);
            } else if (nested) {
                nested(dialog);
            }
        });
        screen->SendMessage(WM_COMMAND, q5host::kReflWindow, 0);
        q5::ui::SetModalHook(nullptr);
    }
    // A cable block of the acquisition side, as the main screen hears it.
    void Block(int slice) {
        std::vector<std::int16_t> block(q5imit::kBlockSamples);
        ASSERT_TRUE(q5imit::MakeInputBlock(10, slice, 0.0, block.data()));
        screen->SendMessage(WM_FTDI_PULSE_DATA, 0, reinterpret_cast<LPARAM>(block.data()));
    }

    q5::test::TempRoots roots;
    SleepingClock clock;
    q5::test::MessageBoxRecorder boxes;
    CMainSource source;
    GeneralReg reg{};
    tagHostState hostState{};
    SYSTEMTIME start{};
    tagJitterControl jitter{};
    tagASetupStruct setup{};
    CFFT fft;
    CSpAnalog live;
    q5host::CHostFonts fonts;
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<CReflHost> host;
    std::unique_ptr<q5host::CHostMainScreen> screen;
};

} // namespace

TEST_F(HostRefl, OpenedOnlyInTheReflectometerRegistration) {
    const q5host::HostWindowEntry* row = screen->Find(q5host::kReflWindow);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->gate);
    EXPECT_TRUE(row->gate(*g));
    reg.bRegKind = 9;
    EXPECT_FALSE(row->gate(*g));
    bool opened = false;
    InWindow([&](CReflView&) { opened = true; });
    EXPECT_FALSE(opened);
}

TEST_F(HostRefl, LiveReflectogramFollowsEachNewCableResult) {
    bool ran = false;
    InWindow([&](CReflView& w) {
        ran = true;
        EXPECT_EQ(w.SampleCount(), 0); // no shot yet
        Block(0);
        Pump();
        ASSERT_EQ(w.SampleCount(), REFL_FIRST_SAMPLES);
        EXPECT_EQ(w.MetresPerSample(), 1.2207031f);
        const int before = w.Redraws();
        // A block the cable analysis refuses is no new result.
        screen->SendMessage(WM_FTDI_PULSE_DATA, 0, 0);
        Pump();
        EXPECT_EQ(w.Redraws(), before);
        setup.iL = 50;
        Block(1);
        Pump();
        EXPECT_GT(w.Redraws(), before);
        EXPECT_FLOAT_EQ(w.MetresPerSample(), 0.61035156f);
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/host_refl_live.png");
    });
    EXPECT_TRUE(ran);
}

TEST_F(HostRefl, TheTemplateChosenInTheBrowserArrivesInTheReflectogram) {
    const CString chosen = CAddress::KORVANE_FOLDER() + u"\\DATA\\T1\\";
    ASSERT_FALSE(WriteReflSession(fft, chosen, setup, {REFL_FIRST_SAMPLES, REFL_FIRST_SAMPLES}).samples.empty());
    Block(0);
    int browsers = 0;
    InWindow(
        [&](CReflView& w) {
            EXPECT_FALSE(w.TemplateCheck().IsWindowEnabled());
            w.SendMessage(WM_COMMAND, MAKEWPARAM(CReflView::IDC_TEMPLATE_BUTTON, BN_CLICKED), 0);
            Pump(); // the stand-in's answer, then WM_TEMPLATE_SET
            EXPECT_EQ(browsers, 1);
            EXPECT_EQ(g->m_GaugeFolder, chosen);
            EXPECT_EQ(live.GetRecordsCountG(), 2);
            EXPECT_TRUE(w.TemplateCheck().IsWindowEnabled());
            EXPECT_EQ(w.TemplateCheck().GetCheck(), BST_UNCHECKED);
            EXPECT_EQ(w.TemplateCombo().GetCount(), 2);
            w.TemplateCheck().SetCheck(BST_CHECKED);
            w.SendMessage(WM_COMMAND, MAKEWPARAM(CReflView::IDC_TEMPLATE_CHECK, BN_CLICKED), 0);
            EXPECT_EQ(w.TemplateSamples(), REFL_FIRST_SAMPLES);
            EXPECT_TRUE(w.TemplateCombo().IsWindowEnabled());
            Pump();
            w.Graph()->SetStartDataValues0(3, 22, w.Graph()->GetPointsG(), w.Graph()->Scale(), 0, 2, 1);
            w.HandlingData(false);
            Pump();
            if (const char* dir = std::getenv("Q5_SHOT_DIR"))
                q5::ui::SaveScreenPng(std::string(dir) + "/host_refl_template.png");
        },
        [&](HWND dialog) {
            // The browser in template mode: the user's choice of a session, as
            // the browser hands it to the main program.
            auto* dir = dynamic_cast<CViewDir*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(dir, nullptr);
            ++browsers;
            EXPECT_EQ(dir->m_nTemplateKind, 1); // live, not recording
            EXPECT_EQ(dir->m_bAnalogKinds, 1);
            g->m_GaugeFolder = chosen;
            ::PostMessage(screen->m_hWnd, WM_SESSION_SELECTED, 10, 10);
            dir->EndDialog(IDOK);
        });
    EXPECT_EQ(browsers, 1);
    // (10, -1) drops the template.
    screen->SendMessage(WM_SESSION_SELECTED, 10, LPARAM(-1));
    EXPECT_EQ(live.GetRecordsCountG(), 0);
    EXPECT_TRUE(g->m_GaugeFolder.IsEmpty());
}
