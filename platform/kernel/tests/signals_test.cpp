// The end signals: raised in this process, each reaches the thread that
// asked for the close as a call run where it looks at its messages, so its
// loop ends as the program's own close would; a second one is the system's.
#include <platform/kernel.h>
#include <platform/signals.h>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

constexpr UINT WM_CLOSE_ASKED = WM_APP + 7;

// The program's close as a loop sees it: a message posted to itself, then
// the quit message.
void CloseByQuit(int signal) {
    ::PostThreadMessage(GetCurrentThreadId(), WM_CLOSE_ASKED, WPARAM(signal), 0);
    ::PostQuitMessage(signal);
}

TEST(EndSignals, EachEndsTheMessageLoopOfTheAskingThreadAsItsClose) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const DWORD self = GetCurrentThreadId();
        DWORD ranOn = 0;
        ASSERT_TRUE(q5::CloseOnEndSignals([&](int s) {
            ranOn = GetCurrentThreadId();
            CloseByQuit(s);
        }));
        ::PostThreadMessage(self, WM_USER, 0, 0);
        ASSERT_EQ(std::raise(signal), 0);
        // The loop goes on with what was queued, then takes the close.
        std::vector<UINT> seen;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            seen.push_back(msg.message);
            if (msg.message == WM_CLOSE_ASKED) {
                EXPECT_EQ(msg.wParam, WPARAM(signal));
            }
        }
        EXPECT_EQ(msg.message, UINT(WM_QUIT));
        EXPECT_EQ(msg.wParam, WPARAM(signal));
        EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_CLOSE_ASKED}));
        EXPECT_EQ(ranOn, self);
    }
}

// A thread waiting for an object that never comes, messages allowed, is
// woken by the signal and finds the close at its next look.
TEST(EndSignals, AWaitThatTakesMessagesIsWokenAndTheNextLookRunsTheClose) {
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    int closed = 0;
    ASSERT_TRUE(q5::CloseOnEndSignals([&](int s) { closed = s; }));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(closed, 0); // not inside the wait: at the thread's next look
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(closed, SIGTERM);
    CloseHandle(never);
}

// A program stuck in its close still ends on the second signal.
TEST(EndSignalsDeathTest, TheSecondSignalOfAKindTakesTheDefaultAction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            q5::CloseOnEndSignals([](int) {});
            std::raise(SIGHUP);
            std::raise(SIGHUP);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGHUP), "");
}

// A close asked without a signal reaches the same thread; none without a
// program that asked.
TEST(EndSignals, RequestCloseCarriesSignalZero) {
    int closed = -1;
    ASSERT_TRUE(q5::CloseOnEndSignals([&](int s) { closed = s; }));
    std::thread([] { EXPECT_TRUE(q5::RequestClose()); }).join();
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(closed, 0);
}

} // namespace
