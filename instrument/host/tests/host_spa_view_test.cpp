// The cable spectrum window in the stand-in, headless on the stepped clock:
// opened by 1503 in a cable registration, it follows each cable result that
// the main screen announces (1091), holds still under a pause whose result
// the photo keeps, and shows a stored cable session.
#include "../HostWindowedRun.h"

#include "SpAViewResources.h"
#include "SpAView.h"
#include "SpAnalog.h"

#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Two tests drive the main screen through commands posted from a callback that runs once per
// stepped second. The callback copies what the spectrum window shows into locals, and the
// expectations judge those copies after the run has returned. CableSpectrumRun supplies the card,
// the fonts and the main screen, and its window handle and globals pointer are filled in only once
// the host calls back for its main window. One test watches a live registration; the other records
// a session and reopens its folder in a second run of the same object.
struct CableSpectrumRun {
    q5::test::TempRoots roots;
    q5host::CHostFonts fonts;
    std::unique_ptr<q5host::CHostMainScreen> screen;
    HWND main = nullptr;
    CGlobals* g = nullptr;

    CableSpectrumRun() {
        roots.CreateCard();
        q5::SetScreenSize(640, 480);
        fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    }
    q5host::HostResult Run(q5host::HostOptions options) {
        options.mainWindow = [this](q5::WindowHandler& host, CGlobals& globals) {
            fonts.Install(globals);
            g = &globals;
            screen = std::make_unique<q5host::CHostMainScreen>(&globals, &host);
            main = screen->CreateScreen();
            return main;
        };
        q5host::CHostProgram host(options);
        const q5host::HostResult result = host.Run();
        // The globals came from the host, a local of this method, so the pointer is cleared before
        // that host is destroyed.
        g = nullptr;
        return result;
    }
    // Null when there is no screen yet, no open window, or an open window of another type.
    CSpAView* Window() const { return screen ? dynamic_cast<CSpAView*>(screen->OpenWindow()) : nullptr; }
    static void Shot(const char* name) {
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name + ".png");
    }
};

TEST(HostCableSpectrum, LiveWindowFollowsResultsAndThePauseHoldsThem) {
    CableSpectrumRun run;
    // A window that never opens leaves these at -1 and 0, which the checks on before and points
    // reject.
    int opened = 0, before = -1, atPause = -1, later = -1, records = -1, points = 0;
    float step = 0;
    CString text;
    q5::ui::SetModalHook([&](HWND, UINT templateId) {
        if (templateId == q5host::kCableSpectrTemplate)
            ++opened;
    });
    q5host::HostOptions options = q5host::SteppedOptions(14, 7);
    options.onSecond = [&](int second) {
        // Posted, so the window opens from the message loop after this callback; the null check
        // below covers the seconds until then.
        if (second == 1)
            ::PostMessage(run.main, WM_COMMAND, ID_JITTER_WND, 0);
        CSpAView* w = run.Window();
        if (!w)
            return;
        if (second == 3)
            before = w->Updates();
        if (second == 6)
            ::PostMessage(w->m_hWnd, WM_COMMAND, ID_PAUSE, 0);
        if (second == 8) {
            // Read two seconds after the pause was posted and before the photo is asked for, so
            // the count at second 11 shows whether either results or the photo moved it.
            atPause = w->Updates();
            ::PostMessage(w->m_hWnd, WM_COMMAND, ID_PHOTO, 0);
        }
        if (second == 11) {
            later = w->Updates();
            records = run.g->m_pSpAnalog->GetRecordsCount();
            points = w->Points();
            step = w->Step();
            text = w->ResultText();
            CableSpectrumRun::Shot("host_cable_spectrum_live");
            ::PostMessage(w->m_hWnd, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    };
    const q5host::HostResult result = run.Run(options);
    // The hook refers to a local counter, so it is removed before an assertion can leave the test.
    q5::ui::SetModalHook(nullptr);
    ASSERT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_EQ(opened, 1);
    // Followed the results until the pause, then held still.
    EXPECT_GT(atPause, before);
    EXPECT_GE(before, 1);
    EXPECT_EQ(later, atPause);
    // The photo kept the held result beside the recording's snapshots.
    EXPECT_EQ(records, q5host::kCableSnapshots + 1);
    ASSERT_GT(points, 0);
    // The step times the number of points must span 5120: 1024 points would need a step of 5.
    EXPECT_FLOAT_EQ(step, 5120.0f / float(points));
    EXPECT_EQ(q5host::Utf8(text).rfind("Уровень E1,дБм=", 0), 0u) << q5host::Utf8(text);
}

TEST(HostCableSpectrum, StoredSessionShows) {
    CableSpectrumRun run;
    const q5host::HostResult first = run.Run(q5host::SteppedOptions(4, 8));
    ASSERT_TRUE(first.ok) << q5host::Utf8(first.error);
    ASSERT_EQ(first.shots.cableSnapshots, q5host::kCableSnapshots);

    int kind = 0, points = 0, entries = 0, mode = 0;
    CString text;
    // This run registers kind 6 while the stored session was recorded as kind 8, so the expected 8
    // below can't come from the run's own registration.
    q5host::HostOptions options = q5host::SteppedOptions(4, 6);
    options.session = first.folder;
    options.startUtcMs += 3600 * 1000; // a session folder of its own
    options.onSecond = [&](int second) {
        if (second == 1)
            ::PostMessage(run.main, WM_COMMAND, ID_JITTER_WND, 0);
        CSpAView* w = run.Window();
        // Taken before the window check, so the mode is still reported when no window opened.
        if (second == 3)
            mode = run.g->m_Mode;
        if (!w || second != 3)
            return;
        kind = w->Kind();
        points = w->Points();
        entries = w->RecordCombo().GetCount();
        text = w->ResultText();
        CableSpectrumRun::Shot("host_cable_spectrum_stored");
        ::PostMessage(w->m_hWnd, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    };
    const q5host::HostResult second = run.Run(options);
    ASSERT_TRUE(second.ok) << q5host::Utf8(second.error);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(kind, 8);
    EXPECT_GT(points, 0);
    EXPECT_EQ(entries, q5host::kCableSnapshots);
    EXPECT_EQ(q5host::Utf8(text).rfind(" Частота,кГц=", 0), 0u) << q5host::Utf8(text);
}

} // namespace
