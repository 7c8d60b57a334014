// The stand-in's windowed run in its SDL window: a smoke test on an X server
// of its own (Xvfb), skipped where none can be started. The display shows
// the main screen while the session records.
#include "../HostWindowedRun.h"

#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(HostDisplay, WindowedRunShowsTheMainScreenInTheSdlWindow) {
    q5::test::PrivateXServer x;
    if (!x.Running())
        Q5_SKIP_WITHOUT_SETUP() << x.Error();
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetScreenSize(640, 480);
    setenv("Q5_DISPLAY", "sdl", 1);
    q5host::HostOptions options = q5host::SteppedOptions(4);
    options.windows = true;
    q5::Raster shot;
    bool seen = false;
    options.onSecond = [&](int second) {
        if (second != 2)
            return;
        // The main screen is painted first (its paint may still wait behind
        // the seconds in the queue, and this runs on its thread); the display
        // thread shows it in one of its next frames, each capture waiting for one.
        if (CWnd* main = AfxGetMainWnd())
            main->UpdateWindow();
        seen = q5::test::WaitUntil([&] {
            return q5::ui::CaptureDisplay(shot) && shot.Get(5, 30) == q5::PixelFromColor(RGB(0, 40, 80));
        });
    };
    const q5host::HostResult result = q5host::RunWindowed(options);
    unsetenv("Q5_DISPLAY");
    EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_EQ(result.secondsStored, 4);
    EXPECT_TRUE(seen) << "the main screen's background in the display window";
    EXPECT_EQ(shot.Width(), 640);
    EXPECT_EQ(shot.Height(), 480);
    EXPECT_TRUE(q5::WritePngFile(shot, ::testing::TempDir() + "zentor-q5-display.png"));
}

} // namespace
