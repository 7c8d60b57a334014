// Measurement windows II end to end: the stand-in records in imitation with
// its main screen, on the stepped clock and temporary roots, and the windows
// of this issue are driven as a user would drive them.
//
// Step 4: the analysis window's message 1047 opens the interval table, which
// follows the newest second while the recording goes on; its cursor and
// interval kind are kept for the analysis window when it closes.
#include "../HostWindowedRun.h"

#include "InfoDlg.h"
#include "NormsInfoResources.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Issue17EndToEnd, IntervalTableFollowsTheNewestSecond) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetScreenSize(640, 480);
    q5host::CHostFonts fonts;
    fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    std::unique_ptr<q5host::CHostMainScreen> screen;
    HWND main = nullptr;
    int opened = 0, followed = 0, seconds = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId == q5host::kInfoTemplate)
            ++opened;
        else  // the analysis window the table hands back to
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    q5host::HostOptions options = q5host::SteppedOptions(9);
    options.onSecond = [&](int second) {
        ++seconds;
        if (second == 2)
            ::PostMessage(main, WM_OPEN_INFO_VIEW, 0, 0);
        auto* info = screen ? dynamic_cast<CInfoDlg*>(screen->OpenWindow()) : nullptr;
        if (!info)
            return;
        // The second reaches the table after the host: it shows the second before.
        if (info->m_nCursor >= 2)
            ++followed;
        if (second == 7)
            ::PostMessage(info->m_hWnd, WM_CLOSE, 0, 0);
    };
    options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
        fonts.Install(g);
        screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
        main = screen->CreateScreen();
        return main;
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    q5::ui::SetModalHook(nullptr);
    EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_EQ(result.secondsStored, 9);
    EXPECT_EQ(opened, 1);
    EXPECT_GE(followed, 3);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
    EXPECT_EQ(screen->InfoKind(), 0);
    EXPECT_GE(screen->InfoCursor(), 5);  // it followed to the last seconds
}

} // namespace
