// The cable set-up in the stand-in: during an A_D recording the main screen
// opens it, a user turns the norms on, changes a limit and confirms, and the
// live set-up takes the change while the recording goes on. In an E1
// registration the command is refused.
#include "../HostWindowedRun.h"
#include "HostFixture.h"

#include "AnalogSetup.h"
#include "AnalogSetupResources.h"
#include "EditFloat.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Filled by the callbacks while the program runs and compared by the tests afterwards. The
// starting values also stand for a step that did not happen: opened stays 0 when the dialog never
// comes up, and rowOffered stays false when the row or its gate is missing.
struct SetupRun {
    q5host::HostResult result;
    int opened = 0;
    int kind = 0;
    bool rowOffered = false;
    std::int32_t levelBefore = 0, levelAfter = 0, attenAfter = 0;
    std::uint8_t normsAfter = 0;
    tagDistortionStructInn generatorBefore{}, generatorAfter{};
};

// Plays the user through callbacks: second 2 posts the command, the modal hook fills in and
// confirms the dialog, and second 6 reads the live set-up back.
SetupRun RunWithSetup(int cable) {
    SetupRun run;
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    HWND& main = screens.main;
    CGlobals* globals = nullptr;
    // Other dialogs pass through untouched, so opened counts the cable set-up alone.
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId != q5host::kAnalogSetupTemplate)
            return;
        ++run.opened;
        auto* setup = dynamic_cast<CAnalogSetup*>(CWnd::FromHandlePermanent(dialog));
        if (!setup)
            return;
        run.kind = setup->Kind();
        // Norms on and an upper attenuation limit of 30.00 dB.
        auto* norms = static_cast<CButton*>(setup->GetDlgItem(int(CAnalogSetup::IDC_NORMS)));
        // SetCheck changes only the button's look and sends no notification, so the click is sent
        // by hand. SendMessage returns after the dialog has handled it, before the limit is
        // entered.
        norms->SetCheck(BST_CHECKED);
        setup->SendMessage(WM_COMMAND, MAKEWPARAM(CAnalogSetup::IDC_NORMS, BN_CLICKED),
                           reinterpret_cast<LPARAM>(norms->m_hWnd));
        // The field takes hundredths of a dB. OK is posted rather than sent, so it is handled only
        // after this hook has returned.
        if (CEditFloat* f = setup->FieldAt(CAnalogSetup::kAttenMax))
            f->SetData(3000);
        ::PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    q5host::HostOptions options = q5host::SteppedOptions(8, cable);
    options.onSecond = [&](int second) {
        if (!globals || !globals->m_pASetup)
            return;
        // The values before the change are taken ahead of posting the command, so the dialog
        // cannot have altered them yet.
        if (second == 2) {
            run.levelBefore = globals->m_pASetup->iL;
            run.generatorBefore = globals->m_pSource->m_TwoCanalData.dist;
            ::PostMessage(main, WM_COMMAND, q5host::ID_HOST_CABLE_SETUP, 0);
        }
        // Four seconds after the command and still inside the 8 second recording.
        if (second == 6) {
            run.attenAfter = globals->m_pASetup->iAttenMax;
            run.normsAfter = globals->m_pASetup->bNorms;
            run.levelAfter = globals->m_pASetup->iL;
            run.generatorAfter = globals->m_pSource->m_TwoCanalData.dist;
        }
    };
    options.mainWindow = screens.MainWindow([&](HWND, CGlobals& g) {
        globals = &g;
        const q5host::HostWindowEntry* row = screen->Find(q5host::ID_HOST_CABLE_SETUP);
        run.rowOffered = row && row->gate && row->gate(g);
    });
    q5host::CHostProgram host(options);
    run.result = host.Run();
    // The hook refers to this function's locals and must be cleared before they go.
    q5::ui::SetModalHook(nullptr);
    return run;
}

TEST(HostCableSetup, OpensFromTheMainScreenDuringACableRecordingAndSavesTheNorms) {
    const SetupRun run = RunWithSetup(8);
    ASSERT_TRUE(run.result.ok) << q5host::Utf8(run.result.error);
    EXPECT_EQ(run.result.secondsStored, 8);
    EXPECT_TRUE(run.rowOffered);
    EXPECT_EQ(run.opened, 1);
    EXPECT_EQ(run.kind, 8);
    EXPECT_EQ(run.attenAfter, 3000);
    EXPECT_EQ(run.normsAfter, 1);
    EXPECT_EQ(run.levelAfter, run.levelBefore);
    // Only the norms changed: the generator stays as it was.
    EXPECT_EQ(std::memcmp(&run.generatorAfter, &run.generatorBefore, sizeof run.generatorAfter), 0);
    EXPECT_EQ(run.result.messageBoxes, 0);
}

TEST(HostCableSetup, AnE1RegistrationDoesNotOfferIt) {
    // Kind 0 goes through the same callbacks, so a set-up dialog that did open would be counted.
    const SetupRun run = RunWithSetup(0);
    ASSERT_TRUE(run.result.ok) << q5host::Utf8(run.result.error);
    EXPECT_FALSE(run.rowOffered);
    EXPECT_EQ(run.opened, 0);
}

} // namespace
