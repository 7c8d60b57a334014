// The acquisition thread on its own thread: opened through the registry in
// imitation, fed commands by message, paced by the manual clock, closed.
#include "FTDIThread.h"
#include "engine_test_support.h"
#include "OpenRecordFixture.h"

#include "CommonFTDI.h"
#include "DataD.h"
#include "EngineMessages.h"
#include "LF.h"

#include <platform/clock.h>
#include <platform/clock_driver.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

using engine_test::SteppingClock;

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::uint32_t first = 0;  // first word of a frame's slot
};

TEST(AcqThreadRun, ImitationRunsOnItsOwnThreadUntilClosed) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::ReloadRoots();
    CLF::ResetLogState();
    SteppingClock clock;
    q5::test::MessageBoxRecorder recorder;
    HWND main = q5::CreateWindowHandle(&DefWindowProc);
    q5::SetMainWindow(main);
    CommonFTDI::ResetRegistry();
    CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());

    auto open = q5test::NewOpenRecord(11);
    ASSERT_TRUE(CommonFTDI::_OpenThreadM(open.get()));
    ASSERT_NE(CommonFTDI::GetThread(), nullptr);

    // The test thread stands in for the E1 data thread.
    CWinThread dataThread;
    dataThread.m_nThreadID = GetCurrentThreadId();
    ASSERT_TRUE(CommonFTDI::PostToFTDIThread(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(&dataThread)));
    // A command with its heap record, freed by the thread.
    void* errors = std::calloc(1, 64);
    ASSERT_TRUE(CommonFTDI::PostToFTDIThread(WM_FTDI_SEND_ERRORS, 0x04, reinterpret_cast<LPARAM>(errors)));

    std::vector<Seen> owner, data;
    const auto collect = [&] {
        MSG msg;
        while (PeekMessage(&msg, main, 0, 0, PM_REMOVE)) {
            Seen s{msg.message, msg.wParam, msg.lParam};
            if (msg.message == WM_DATATHREAD_FRAME)
                std::memcpy(&s.first, reinterpret_cast<const void*>(msg.lParam), 4);
            if (msg.message == WM_LOG_LINE || msg.message == WM_MESSAGE_BOX)
                delete[] reinterpret_cast<char16_t*>(msg.lParam);
            owner.push_back(s);
        }
        while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
            if (msg.message == WM_DATATHREAD_FRAME)
                data.push_back({msg.message, msg.wParam, msg.lParam});
    };
    // Move the clock on whenever the thread waits for its timer, until the
    // data thread has four seconds (the real-time limit only guards a hang).
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (data.size() < 4 && std::chrono::steady_clock::now() < guard) {
        if (clock.Waiters() > 0)
            clock.Advance(10);
        else
            std::this_thread::yield();
        collect();
    }
    ASSERT_GE(data.size(), 3u);

    CommonFTDI::_CloseThreadM();
    EXPECT_FALSE(CommonFTDI::IsOpen());
    EXPECT_EQ(CommonFTDI::GetThread(), nullptr);
    // Nothing reaches an ended thread: the sender keeps (and frees) its copy.
    EXPECT_FALSE(CommonFTDI::PostToFTDIThread(WM_FTDI_HAND_STATE, 1, 0));
    collect();

    std::vector<Seen> frames, stopped, state;
    for (const Seen& s : owner) {
        if (s.message == WM_DATATHREAD_FRAME)
            frames.push_back(s);
        if (s.message == WM_FTDI_STOPPED)
            stopped.push_back(s);
        if (s.message == WM_FTDI_STATE)
            state.push_back(s);
    }
    ASSERT_GE(frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].wParam, WPARAM(i + 1));
        EXPECT_EQ(frames[i].first, std::uint32_t(i + 2));
        EXPECT_EQ(data[i].wParam, frames[i].wParam);
        EXPECT_EQ(data[i].lParam, frames[i].lParam);
    }
    // A data thread late with its queue still reads the slots it was given.
    for (const Seen& s : data) {
        std::uint32_t first = 0;
        std::memcpy(&first, reinterpret_cast<const void*>(s.lParam), 4);
        EXPECT_EQ(first, std::uint32_t(s.wParam + 1));
    }
    ASSERT_EQ(stopped.size(), 1u);
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(state.back().wParam, 0u);

    CommonFTDI::ResetRegistry();
    q5::SetMainWindow(nullptr);
    DestroyWindow(main);
    CLF::ResetLogState();
}

// One session second is one second of the program's clock: an hour of the
// clock, moved from deadline to deadline as the fast recording moves it,
// holds 3,600 imitated seconds (the acquisition thread starts with a pause).
TEST(AcqThreadRun, ImitationSecondsKeepTheClockOverAnHour) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::ReloadRoots();
    CLF::ResetLogState();
    // The sound thread is not used on the instrument under test.
    const std::filesystem::path ini = q5::MapPath(static_cast<LPCTSTR>(CDataD::thDEF_INI_FILENAME(0)));
    std::filesystem::create_directories(ini.parent_path());
    std::ofstream(ini) << "SoundReleaseOff = Yes\r\n";
    q5::test::MessageBoxRecorder recorder;
    q5::ClockDriver driver(q5::ManualClock::kDefaultUtcMs);
    HWND main = q5::CreateWindowHandle(&DefWindowProc);
    q5::SetMainWindow(main);
    CommonFTDI::ResetRegistry();
    CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());

    constexpr std::uint32_t kHourMs = 3600 * 1000;
    auto open = q5test::NewOpenRecord(11);
    ASSERT_TRUE(CommonFTDI::_OpenThreadM(open.get()));
    const ULONGLONG start = GetTickCount64();
    const UINT_PTR hour = SetTimer(nullptr, 0, kHourMs, nullptr);
    std::int64_t second = -1;
    const auto take = [&](const MSG& msg) {
        if (msg.message == WM_DATATHREAD_FRAME)
            second = std::int64_t(msg.wParam);
        if (msg.message == WM_LOG_LINE || msg.message == WM_MESSAGE_BOX)
            delete[] reinterpret_cast<char16_t*>(msg.lParam);
    };
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && !(msg.message == WM_TIMER && msg.wParam == hour))
        take(msg);
    const ULONGLONG elapsed = GetTickCount64() - start;
    KillTimer(nullptr, hour);
    CommonFTDI::_CloseThreadM();
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        take(msg);

    EXPECT_EQ(elapsed, kHourMs);
    EXPECT_NEAR(double(second), 3600.0, 2.0);
    CommonFTDI::ResetRegistry();
    q5::SetMainWindow(nullptr);
    DestroyWindow(main);
    CLF::ResetLogState();
}

} // namespace
