// The end signals: raised in this process, the first reaches the thread that
// asked for the close as a call run where it looks at its messages, so its
// loop ends as the program's own close would; a later one ends the program
// only when its close stands still.
#include <platform/clock.h>
#include <platform/clock_driver.h>
#include <platform/kernel.h>
#include <platform/signals.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <chrono>

#include <csignal>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT WM_CLOSE_ASKED = WM_APP + 7;

// Every wait below has a bound of real time, generous for a loaded machine:
// a signal that never comes fails the test instead of holding it.
constexpr auto kSignalBound = std::chrono::seconds(60);

// The next message of the thread, as GetMessage takes it; false when none
// came before `until`. It looks every few milliseconds of real time, since
// most of these tests hold the layer's clock still.
bool NextMessage(MSG& msg, std::chrono::steady_clock::time_point until) {
    while (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The program's close as a loop sees it: a message posted to itself, then
// the quit message.
void CloseByQuit(int signal) {
    ::PostThreadMessage(GetCurrentThreadId(), WM_CLOSE_ASKED, WPARAM(signal), 0);
    ::PostQuitMessage(signal);
}

TEST(EndSignals, EachEndsTheMessageLoopOfTheAskingThreadAsItsClose) {
    const q5::test::EndSignalsAtDefault defaults;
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
        MSG msg{};
        const auto until = std::chrono::steady_clock::now() + kSignalBound;
        while (NextMessage(msg, until) && msg.message != WM_QUIT) {
            seen.push_back(msg.message);
            if (msg.message == WM_CLOSE_ASKED) {
                EXPECT_EQ(msg.wParam, WPARAM(signal));
            }
        }
        ASSERT_EQ(msg.message, UINT(WM_QUIT)) << "the signal's close never came";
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
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 60000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(closed, 0); // not inside the wait: at the thread's next look
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(closed, SIGTERM);
    CloseHandle(never);
}

// Runs the close that a signal posted: the thread waits for it with
// messages allowed, and its next look runs it. False when it never came.
[[nodiscard]] bool RunPostedClose(const bool& closed) {
    const auto until = std::chrono::steady_clock::now() + kSignalBound;
    MSG msg;
    while (!closed) {
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else if (std::chrono::steady_clock::now() >= until)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A death test's child whose signal never came ends with this code.
constexpr int kNoClose = 9;

// The child's cut tells the tick of the layer's clock it ran at.
void NoteCutTick() {
    const std::string line = "cut at " + std::to_string(q5::GetClock().TickMs()) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(2, line.data(), line.size());
}

// Waits, bounded, for the watcher to end this program.
void AwaitTheEnd() {
    pollfd none{-1, 0, 0};
    ::poll(&none, 1, 60000);
}

// A close is stuck once it has stood still for the stuck time since it was
// asked or since its last step; a step starts the time again.
TEST(EndSignals, TheCloseIsStuckOnlyAfterStandingStillSinceItsLastStep) {
    q5::ScopedManualClock clock;
    bool closed = false;
    ASSERT_TRUE(q5::CloseOnEndSignals([&](int) { closed = true; }));
    q5::SetStuckClose(5000, {});
    clock.Advance(60000);
    EXPECT_FALSE(q5::CloseIsStuck()); // no close asked
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(RunPostedClose(closed));
    EXPECT_FALSE(q5::CloseIsStuck());
    clock.Advance(4000);
    q5::NoteCloseProgress();
    clock.Advance(4000);
    EXPECT_FALSE(q5::CloseIsStuck()); // 8 s since the close began, 4 s since its step
    clock.Advance(999);
    EXPECT_FALSE(q5::CloseIsStuck());
    clock.Advance(1);
    EXPECT_TRUE(q5::CloseIsStuck());
    q5::NoteCloseProgress();
    EXPECT_FALSE(q5::CloseIsStuck());
    // Armed again: no close asked.
    ASSERT_TRUE(q5::CloseOnEndSignals([](int) {}));
    clock.Advance(10000);
    EXPECT_FALSE(q5::CloseIsStuck());
    q5::SetStuckClose(5000, {});
}

// Signals that come while the close moves leave the program alone: the
// close goes on to its own end.
TEST(EndSignalsDeathTest, RepeatedSignalsLeaveAMovingCloseAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const q5::test::EndSignalsAtDefault defaults;
            q5::ScopedManualClock clock;
            bool closed = false;
            q5::CloseOnEndSignals([&](int) { closed = true; });
            q5::SetStuckClose(5000, NoteCutTick);
            std::raise(SIGINT);
            if (!RunPostedClose(closed))
                std::_Exit(kNoClose);
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGINT})
                std::raise(signal);
            for (int step = 0; step < 5; ++step) {
                clock.Advance(3000);
                q5::NoteCloseProgress();
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// A close that stands still is ended by a repeated signal, the program's
// cut first, only once the close has stood still for the stuck time.
TEST(EndSignalsDeathTest, ARepeatedSignalEndsAStuckCloseAfterItsCut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const q5::test::EndSignalsAtDefault defaults;
            q5::ScopedManualClock clock(1000);
            bool closed = false;
            q5::CloseOnEndSignals([&](int) { closed = true; });
            q5::SetStuckClose(5000, NoteCutTick);
            std::raise(SIGHUP);
            if (!RunPostedClose(closed))
                std::_Exit(kNoClose);
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            clock.Advance(4000);
            q5::NoteCloseProgress();
            clock.Advance(4000);
            clock.Advance(1000);
            AwaitTheEnd();
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "^cut at 10000\n$");
}

// A stepped clock (the stand-in's fast clock) jumps to the next deadline
// whenever every thread waits: a slow close may see its still time pass in
// no real time. Under it only real time makes the close stuck.
TEST(EndSignals, UnderASteppedClockOnlyRealTimeMakesTheCloseStuck) {
    const q5::test::EndSignalsAtDefault defaults;
    q5::SteppedClock stepped;
    q5::SetClock(&stepped);
    q5::ManualClock real(0);
    q5::SetStuckCloseRealClock(&real);
    bool closed = false;
    ASSERT_TRUE(q5::CloseOnEndSignals([&](int) { closed = true; }));
    q5::SetStuckClose(5000, {});
    EXPECT_FALSE(q5::CloseWasAsked());
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_TRUE(RunPostedClose(closed));
    EXPECT_TRUE(q5::CloseWasAsked());
    stepped.Step(60000);
    EXPECT_FALSE(q5::CloseIsStuck()) << "the clock's still time, twelve times over";
    real.Advance(19999);
    EXPECT_FALSE(q5::CloseIsStuck());
    real.Advance(1);
    EXPECT_TRUE(q5::CloseIsStuck()) << "four times the still time in real time";
    q5::NoteCloseProgress();
    EXPECT_FALSE(q5::CloseIsStuck());
    ASSERT_TRUE(q5::CloseOnEndSignals([](int) {}));
    EXPECT_FALSE(q5::CloseWasAsked()) << "armed again";
    q5::SetStuckCloseRealClock(nullptr);
    q5::SetClock(nullptr);
}

q5::ManualClock* s_cutRealClock = nullptr;

// The child's cut tells the real time (its stand-in clock) it ran at.
void NoteCutRealTick() {
    const std::string line = "cut at real " + std::to_string(s_cutRealClock->TickMs()) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(2, line.data(), line.size());
}

// A repeated Ctrl-C under the stepped clock: the close that stands still is
// cut and ended once the real-time bound has passed, not when the clock's
// still time has.
TEST(EndSignalsDeathTest, UnderASteppedClockARepeatedCtrlCCutsOnlyAfterTheRealTimeBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const q5::test::EndSignalsAtDefault defaults;
            q5::SteppedClock stepped;
            q5::SetClock(&stepped);
            q5::ManualClock real(0);
            s_cutRealClock = &real;
            q5::SetStuckCloseRealClock(&real);
            bool closed = false;
            q5::CloseOnEndSignals([&](int) { closed = true; });
            q5::SetStuckClose(5000, NoteCutRealTick);
            std::raise(SIGINT);
            if (!RunPostedClose(closed))
                std::_Exit(kNoClose);
            std::raise(SIGINT);
            stepped.Step(60000);
            if (q5::CloseIsStuck())
                std::_Exit(3);
            real.Advance(19999);
            if (q5::CloseIsStuck())
                std::_Exit(4);
            real.Advance(1);
            AwaitTheEnd();
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "^cut at real 20000\n$");
}

// What a program inherits: a hang-up and Ctrl-C set to be ignored (nohup, a
// background job of a script) stay ignored, also one that came while held;
// SIGTERM is taken, also when it was ignored or held back by the spawner,
// and one that came while held is taken once the handlers exist.
TEST(EndSignalsDeathTest, InheritedIgnoresOfHangUpAndCtrlCStaySIGTERMIsTaken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_IGN);
            std::signal(SIGHUP, SIG_IGN);
            std::signal(SIGTERM, SIG_IGN);
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, SIGTERM);
            sigaddset(&held, SIGHUP);
            ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
            std::raise(SIGHUP);
            std::raise(SIGTERM);
            int closed = 0;
            q5::CloseOnEndSignals([&](int s) { closed = s; });
            for (int signal : {SIGINT, SIGHUP}) {
                struct sigaction now {};
                if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_IGN)
                    std::_Exit(2);
            }
            // Bounded: a signal that never comes ends the child with its own code.
            HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            auto await = [&](int signal) {
                MSG msg;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (closed == 0 && std::chrono::steady_clock::now() < until) {
                    MsgWaitForMultipleObjects(1, &never, FALSE, 100, QS_ALLINPUT);
                    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                        DispatchMessage(&msg);
                }
                return closed == signal;
            };
            // The held SIGHUP came first: the first signal taken carries the
            // close, so SIGTERM is the one only if SIGHUP was not taken.
            if (!await(SIGTERM))
                std::_Exit(3);
            // Handlers armed again: Ctrl-C and a hang-up, then SIGTERM (each
            // raise is handled before it returns, in this order).
            closed = 0;
            q5::CloseOnEndSignals([&](int s) { closed = s; });
            std::raise(SIGINT);
            std::raise(SIGHUP);
            std::raise(SIGTERM);
            if (!await(SIGTERM))
                std::_Exit(4);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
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
