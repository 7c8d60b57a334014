// The cable time series in the stand-in: a live A_D recording with the main
// screen opens it from the analysis command, it follows the seconds while
// every new cable result is announced to it (1091), and the screen keeps where
// it was left; the stored A_D session opens in it with its three graphs.
#include "../HostCableWindows.h"
#include "../HostSessions.h"
#include "../HostWindowedRun.h"
#include "HostFixture.h"

#include "HostResources.h"

#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kSeconds = 40;

TEST(HostCableProcA, LiveA_DFollowsTheRecordingAndStoredA_DShows) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    HWND& main = screens.main;
    int opened = 0, count10 = -1, count30 = -1, cursor30 = -1, announced10 = -1, announced30 = -1;
    q5host::HostOptions options = q5host::SteppedOptions(kSeconds, 8);
    options.firstWindow = q5host::WindowCommandOf("analysis");
    options.mainWindow = screens.MainWindow([&](HWND, CGlobals&) {
        ::PostMessage(main, WM_COMMAND, options.firstWindow, 0);
    });
    options.onSecond = [&](int second) {
        CBDialog* open = screen ? screen->OpenWindow() : nullptr;
        auto* w = open && open->IsKindOf(RUNTIME_CLASS(CProcA)) ? static_cast<CProcA*>(open) : nullptr;
        if (!w)
            return;
        ++opened;
        if (second == 10) {
            count10 = w->WindowCount();
            announced10 = screen->CableAnnouncements();
        }
        if (second == 30) {
            count30 = w->WindowCount();
            cursor30 = w->GetProcessCursor();
            announced30 = screen->CableAnnouncements();
            EXPECT_EQ(w->RegKind(), 8);
            EXPECT_EQ(w->GraphCount(), 3);
            w->PostMessage(WM_CLOSE, 0, 0);
        }
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    ASSERT_TRUE(result.ok) << q5host::Utf8(result.error);
    ASSERT_TRUE(screen);
    EXPECT_GT(opened, 20);
    // Live, the newest point follows the seconds.
    EXPECT_GT(count10, 0);
    EXPECT_GT(count30, count10 + 10);
    EXPECT_GE(cursor30, 25);
    // Every cable result was announced to the open window.
    EXPECT_GT(announced10, 0);
    EXPECT_GE(announced30 - announced10, 15);
    // The screen keeps where the window was left (the second passed on
    // before the close was taken), at one second per point.
    EXPECT_EQ(screen->CablePlace().interval, 0);
    EXPECT_GE(screen->CablePlace().second, cursor30);
    EXPECT_LE(screen->CablePlace().second, cursor30 + 1);
    screen.reset();

    // The stored session, loaded as the archive browser's choice loads it.
    q5host::RegisterHostResources();
    CMainSource source;
    GeneralReg reg{};
    tagHostState state{};
    SYSTEMTIME start{};
    CSpAnalog sp;
    CGlobals g(&source);
    g.m_pGeneralReg = &reg;
    g.m_pHostState = &state;
    g.m_pMeasStart = g.m_pLiveStart = g.m_pStoredStart = &start;
    g.m_pSpAnalog = &sp;
    source.m_pMode = &g.m_Mode;
    sp.m_pMode = &g.m_Mode;
    {
        q5host::CHostSessions sessions(g, source);
        ASSERT_TRUE(sessions.OpenFolder(result.folder));
        EXPECT_EQ(q5host::CableTimeSeriesKind(g), 8);
        q5host::CHostMainScreen stored(&g, nullptr);
        const q5host::HostWindowEntry* row = stored.Find(ID_PROCESS_WND);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->gate(g));
        CBDialog* made = row->window(&g);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CProcA)));
        std::unique_ptr<CProcA> w(static_cast<CProcA*>(made));
        ASSERT_TRUE(w->Create(q5host::kCableProcATemplate));
        EXPECT_EQ(w->RegKind(), 8);
        EXPECT_EQ(w->GraphCount(), 3);
        // Opened at the newest second with the session's points drawn.
        EXPECT_EQ(w->GetProcessCursor(), result.secondsStored - 1);
        EXPECT_GT(w->WindowCount(), 20);
        EXPECT_EQ(w->SetupCopy().sRegKind, 8);
        w->DestroyWindow();
    }
}

// Opened from the main screen before a recording, the A_D time series is
// the window of the regime set up, as it reads during the recording: its
// caption names the kind, its three graphs stand empty, and the frequency
// axis reads around the generator (1000 kHz), not around 0.
TEST(HostCableProcA, BeforeARecordingA_DShowsItsKindWithEmptyGraphs) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    HWND& main = screens.main;
    q5host::HostOptions options = q5host::SteppedOptions(kSeconds, 8);
    options.recordAtStart = false;
    options.mainWindow = screens.MainWindow(
        [&](HWND, CGlobals&) { ::PostMessage(main, WM_COMMAND, q5host::WindowCommandOf("analysis"), 0); });
    CString title;
    int kind = -1, graphs = -1, shown = 0;
    CString lowestFrequency;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        ::GetWindowText(dialog, title.GetBuffer(256), 256);
        title.ReleaseBuffer();
        if (auto* w = dynamic_cast<CProcA*>(CWnd::FromHandlePermanent(dialog))) {
            kind = w->RegKind();
            graphs = w->GraphCount();
            lowestFrequency = w->AxisLabel(0, 0);
            for (int g = 0; g < 3; ++g)
                if (HWND painter = ::GetDlgItem(dialog, int(CProcA::kGraphId) + g); painter && ::IsWindowVisible(painter))
                    ++shown;
        }
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
        ::PostMessage(main, WM_CLOSE, 0, 0);
    });
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    q5::ui::SetModalHook(nullptr);
    EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_EQ(result.secondsStored, 0);
    EXPECT_EQ(title, CString(u"Анализ кабеля: Затухание"));
    EXPECT_EQ(kind, 8);
    EXPECT_EQ(graphs, 3);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(lowestFrequency, CString(u" 968"));  // -32 kHz below the generator
    screens.screen.reset();
}

} // namespace
