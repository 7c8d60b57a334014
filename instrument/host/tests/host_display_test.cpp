// The stand-in's windowed run in its SDL window: a smoke test that runs
// where an X display exists (the tests run under Xvfb) and is skipped
// elsewhere. The display shows the main screen while the session records.
#include "../HostWindowedRun.h"

#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(HostDisplay, WindowedRunShowsTheMainScreenInTheSdlWindow) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetScreenSize(640, 480);
    setenv("Q5_DISPLAY", "sdl", 1);
    q5host::HostOptions options = q5host::SteppedOptions(4);
    options.windows = true;
    q5::Raster shot;
    bool seen = false;
    options.onSecond = [&](int second) {
        // The display thread shows a new frame every few tens of milliseconds.
        for (int i = 0; second == 2 && i < 100 && !seen; ++i)
            seen = q5::ui::CaptureDisplay(shot) && shot.Get(5, 30) == q5::PixelFromColor(RGB(0, 40, 80));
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
