// Q5_SCREENSHOT: each case runs this test program again as a child process
// with the variables set and one of the scenarios below, then looks at the
// child's exit code, its output and the PNG it left.
#include "child_process.h"

#include <platform/clock_driver.h>
#include <platform/raster.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using q5::test::Child;
using q5::test::ReadPngFile;

constexpr UINT kCaughtTemplate = 9501;

// A visible main window over the screen that says when it is closed.
class CScenarioMain : public CWnd {
public:
    CScenarioMain() {
        CreateEx(0, AfxRegisterWndClass(0), u"Main", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
        q5::SetMainWindow(m_hWnd);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_TIMER)
            ++m_seconds;
        if (msg == WM_CLOSE) {
            std::printf("main window closed at second %d\n", m_seconds);
            if (m_timerSetAt)
                std::printf("after %llu ms of the clock since the timer was set\n",
                            static_cast<unsigned long long>(q5::GetClock().TickMs() - m_timerSetAt));
        }
        return CWnd::WindowProc(msg, w, l);
    }
    int m_seconds = 0;
    std::uint64_t m_timerSetAt = 0;
};

void RunLoop() {
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0))
        DispatchMessage(&m);
    std::printf("quit\n");
    std::fflush(stdout);
}

// ---- the scenarios (run only in the child) -----------------------------------------

TEST(ScreenshotScenario, DISABLED_ModalDialog) {
    q5::SetScreenSize(640, 480);
    q5::ui::DialogTemplate t;
    t.id = kCaughtTemplate;
    t.caption = u"Caught";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.cx = 100;
    t.cy = 50;
    q5::ui::RegisterDialogTemplate(t);
    CScenarioMain main;
    CDialog dialog(kCaughtTemplate, &main);
    dialog.DoModal();
    RunLoop();
}

TEST(ScreenshotScenario, DISABLED_FastClock) {
    q5::SetScreenSize(640, 480);
    CScenarioMain main;
    q5::ClockDriver driver;
    main.m_timerSetAt = q5::GetClock().TickMs();
    main.SetTimer(1, 1000);
    RunLoop();
}

TEST(ScreenshotScenario, DISABLED_NeverIdle) {
    CScenarioMain main;
    for (;;) {
        main.PostMessage(WM_USER);
        MSG m;
        if (!GetMessage(&m, nullptr, 0, 0))
            break;
        DispatchMessage(&m);
    }
}

// Its window shown, the main thread blocks for ever holding standard error's
// lock, as one blocked in a write to a pipe that nobody reads.
TEST(ScreenshotScenario, DISABLED_BlockedHoldingStandardError) {
    CScenarioMain main;
    flockfile(stderr);
    for (;;)
        pause();
}

// The picture is taken; the main window's close then blocks for ever.
TEST(ScreenshotScenario, DISABLED_BlockedAfterThePicture) {
    class CStuckMain : public CScenarioMain {
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_CLOSE)
                for (;;)
                    pause();
            return CScenarioMain::WindowProc(msg, w, l);
        }
    } main;
    RunLoop();
}

// ---- the cases ---------------------------------------------------------------------

Child RunScenario(const std::string& name, const std::string& variables) {
    return q5::test::RunChildScenario("ScreenshotScenario." + name, variables);
}

TEST(Screenshot, AModalDialogIsCaughtAndTheProgramEndsNormally) {
    q5::test::TempRoots roots;
    const std::string png = roots.Root() + "/modal.png";
    const Child child = RunScenario("DISABLED_ModalDialog", "Q5_SCREENSHOT=" + png);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("main window closed"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("quit"), std::string::npos) << child.output;
    q5::Raster screen;
    ASSERT_TRUE(ReadPngFile(png, screen));
    EXPECT_EQ(screen.Width(), 640);
    EXPECT_EQ(screen.Height(), 480);
    // The dialog's caption is on the picture.
    const std::uint32_t caption = q5::PixelFromColor(GetSysColor(COLOR_ACTIVECAPTION));
    bool found = false;
    for (int y = 0; y < screen.Height() && !found; ++y)
        for (int x = 0; x < screen.Width() && !found; ++x)
            found = screen.Get(x, y) == caption;
    EXPECT_TRUE(found);
}

TEST(Screenshot, FirstFrameExitEndsAtTheSamePointWithoutAPicture) {
    // The modal dialog is the first frame: the program ends through its
    // normal end, as with a screenshot, and writes nothing.
    // Q5_FIRST_FRAME_FD: the CPU time to that frame comes as a line, before the end.
    q5::test::TempRoots roots;
    const std::string said = roots.Root() + "/frame.txt";
    const Child child =
        RunScenario("DISABLED_ModalDialog", "Q5_FIRST_FRAME_EXIT=1 Q5_FIRST_FRAME_FD=7 7>" + said);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("main window closed"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("quit"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("Q5_SCREENSHOT"), std::string::npos) << child.output;
    const std::vector<std::uint8_t> line = q5::test::ReadFileBytes(said);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    const double cpuMs = std::strtod(std::string(line.begin(), line.end()).c_str(), nullptr);
    EXPECT_GT(cpuMs, 0.0);
    EXPECT_LT(cpuMs, 60000.0);
}

TEST(Screenshot, AFastClockIsCaughtAtTheGivenTime) {
    q5::test::TempRoots roots;
    const std::string png = roots.Root() + "/fast.png";
    const auto started = std::chrono::steady_clock::now();
    const Child child = RunScenario("DISABLED_FastClock", "Q5_SCREENSHOT=" + png + " Q5_SCREENSHOT_AFTER=400000");
    const auto realMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(child.exitCode, 0) << child.output;
    int seconds = -1;
    unsigned long long fastMs = 0;
    const std::size_t at = child.output.find("main window closed at second ");
    ASSERT_NE(at, std::string::npos) << child.output;
    ASSERT_EQ(std::sscanf(child.output.c_str() + at,
                          "main window closed at second %d\nafter %llu ms of the clock since the timer was set",
                          &seconds, &fastMs),
              2)
        << child.output;
    // The picture came at 400 s of the program's clock: the fast clock's part
    // after the real start before it, which took less than the whole run.
    EXPECT_LE(fastMs, 400000u) << child.output;
    EXPECT_GE(fastMs + static_cast<unsigned long long>(realMs), 400000u) << child.output;
    // The window's one-second timer ran once per second of that part (at a
    // whole second, the picture's turn may come before the timer's).
    const bool whole = fastMs % 1000 == 0;
    EXPECT_TRUE(seconds == int(fastMs / 1000) || (whole && seconds == int(fastMs / 1000) - 1)) << child.output;
    q5::Raster screen;
    EXPECT_TRUE(ReadPngFile(png, screen));
}

TEST(Screenshot, AProgramThatNeverIdlesIsEndedAfterTheTimeout) {
    q5::test::TempRoots roots;
    const std::string png = roots.Root() + "/never.png";
    const Child child = RunScenario("DISABLED_NeverIdle", "Q5_SCREENSHOT=" + png + " Q5_SCREENSHOT_TIMEOUT=0.3");
    EXPECT_EQ(child.exitCode, 3) << child.output;
    EXPECT_NE(child.output.find("Q5_SCREENSHOT: no screenshot within 0.3 s"), std::string::npos) << child.output;
    std::ifstream in(png);
    EXPECT_FALSE(in.good());
}

// After its picture the program has the time-out again to end. (The
// script's wait holds the picture back while the program starts, however
// long that takes; the picture comes in the turn the script ends, and the
// time is ample for writing it.)
TEST(Screenshot, AProgramThatDoesNotEndAfterItsPictureIsEnded) {
    q5::test::TempRoots roots;
    const std::string png = roots.Root() + "/stuck.png";
    const std::string script = roots.Root() + "/wait.txt";
    std::ofstream(script) << "wait \"Main\"\n";
    const Child child = RunScenario("DISABLED_BlockedAfterThePicture", "Q5_INPUT_SCRIPT=" + script + " Q5_SCREENSHOT=" +
                                                                          png + " Q5_SCREENSHOT_TIMEOUT=5 timeout 60");
    EXPECT_EQ(child.exitCode, 3) << child.output;
    EXPECT_NE(child.output.find("Q5_SCREENSHOT: the program did not end within 5 s of real time after its "
                                "screenshot (written); the program is ended\n"),
              std::string::npos)
        << child.output;
    q5::Raster screen;
    EXPECT_TRUE(ReadPngFile(png, screen));
}

TEST(Screenshot, TheTimeOutEndsAProgramWhateverItsThreadsAreBlockedOn) {
    q5::test::TempRoots roots;
    const std::string png = roots.Root() + "/blocked.png";
    const Child child = RunScenario("DISABLED_BlockedHoldingStandardError",
                                    "Q5_SCREENSHOT=" + png + " Q5_SCREENSHOT_TIMEOUT=0.3 timeout 60");
    EXPECT_EQ(child.exitCode, 3) << child.output;
    EXPECT_NE(child.output.find("Q5_SCREENSHOT: no screenshot within 0.3 s of real time (the main thread never had a "
                                "shown window and nothing left to do); the program is ended\n"),
              std::string::npos)
        << child.output;
}

} // namespace
