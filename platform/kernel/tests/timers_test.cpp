/*
 * Checks timers, tick counts, dates and Sleep against q5::ScopedManualClock, which stands still
 * between calls of Advance, so that periods are tested to the millisecond without real waiting.
 * The timer tests read WM_TIMER from the calling thread's own queue, emptied first by Drain. Where
 * a second thread does the waiting, the test calls WaitForWaiters before Advance, since time moved
 * too early would pass before that thread had begun to count it.
 */
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests run on one thread and share its queue: a message left by one could be taken for the
// next one's timer.
void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Takes at most one timer message and does not block. A message with another id fails the test but
// still counts as taken.
bool TakeTimer(UINT_PTR id) {
    MSG m;
    if (!PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        return false;
    EXPECT_EQ(m.wParam, id);
    return true;
}

TEST(Timers, ThreadTimerFollowsTheManualClock) {
    q5::ScopedManualClock clock;
    Drain();
    // Without a window the proposed id need not be the one given, so the test goes by the returned
    // id.
    const UINT_PTR id = SetTimer(nullptr, 0x7003, 100, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(TakeTimer(id));
    clock.Advance(99);
    EXPECT_FALSE(TakeTimer(id));
    clock.Advance(1);
    EXPECT_TRUE(TakeTimer(id));
    EXPECT_FALSE(TakeTimer(id)); // one message per period, missed ones not queued
    // Goes from 100 to 450 ms: the due times 200, 300 and 400 all pass, yet one message comes.
    clock.Advance(350);
    EXPECT_TRUE(TakeTimer(id));
    EXPECT_FALSE(TakeTimer(id));
    // Restarting with the kept id changes the period and keeps the id.
    EXPECT_EQ(SetTimer(nullptr, id, 30, nullptr), id);
    clock.Advance(30);
    EXPECT_TRUE(TakeTimer(id));
    // A period below the minimum is raised to 10 ms.
    EXPECT_EQ(SetTimer(nullptr, id, 1, nullptr), id);
    clock.Advance(9);
    EXPECT_FALSE(TakeTimer(id));
    clock.Advance(1);
    EXPECT_TRUE(TakeTimer(id));
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(KillTimer(nullptr, id));
    clock.Advance(1000);
    EXPECT_FALSE(TakeTimer(id));
}

// A taker that comes late (the clock moves in steps that do not divide the
// period) still gets one message per period on average: over an hour of the
// clock a 100 ms timer gives 36,000 messages, not one per period plus the
// lateness. A taker later than a whole period gets one message, no burst.
TEST(Timers, LateTakersDoNotSlowATimerDown) {
    q5::ScopedManualClock clock;
    Drain();
    const UINT_PTR id = SetTimer(nullptr, 0x7003, 100, nullptr);
    int messages = 0;
    // The 51,429 steps end at 3,600,030 ms, which holds 36,000 periods. Were each period counted
    // from the late taking, messages would come 140 ms apart, about 25,700 in all.
    for (int ms = 0; ms < 3600 * 1000; ms += 70) {
        clock.Advance(70);
        messages += TakeTimer(id) ? 1 : 0;
    }
    EXPECT_NEAR(messages, 36000, 1);
    clock.Advance(1000);
    EXPECT_TRUE(TakeTimer(id));
    EXPECT_FALSE(TakeTimer(id));
    KillTimer(nullptr, id);
}

TEST(Timers, GetMessageWakesWhenTheClockMakesATimerDue) {
    q5::ScopedManualClock clock;
    struct Shared {
        UINT_PTR id = 0;
        MSG msg{};
        HANDLE ready;
    } s{0, {}, CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->id = SetTimer(nullptr, 1, 500, nullptr);
            SetEvent(s->ready);
            GetMessage(&s->msg, nullptr, 0, 0);
            return 0;
        },
        &s, 0, nullptr);
    // The event shows that the timer was set at the old clock time; the waiter count then shows
    // that the thread is blocked.
    WaitForSingleObject(s.ready, INFINITE);
    clock.WaitForWaiters(1); // blocked in GetMessage until the timer's time
    clock.Advance(500);
    WaitForSingleObject(t, INFINITE);
    EXPECT_EQ(s.msg.message, UINT(WM_TIMER));
    EXPECT_EQ(s.msg.wParam, s.id);
    CloseHandle(t);
    CloseHandle(s.ready);
}

int g_procCalls = 0;
void CALLBACK TimerProc(HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER)
        ++g_procCalls;
}

TEST(Timers, DispatchCallsTheTimerProc) {
    q5::ScopedManualClock clock;
    Drain();
    g_procCalls = 0;
    // A timer with a procedure still arrives through the queue; DispatchMessage then calls the
    // procedure, as there is no window.
    const UINT_PTR id = SetTimer(nullptr, 0, 50, TimerProc);
    clock.Advance(50);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    DispatchMessage(&m);
    EXPECT_EQ(g_procCalls, 1);
    KillTimer(nullptr, id);
}

TEST(Time, TickCountAndDatesComeFromTheClock) {
    // The first argument is the tick count, the second the UTC time in milliseconds since 1970.
    q5::ScopedManualClock clock(0xFFFFFFF0ull, 1767225600000 + 45296789); // 2026-01-01 12:34:56.789 UTC
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    clock.Advance(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u); // wraps at 2^32
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    // The third field is the day of the week: 4 is Thursday. The milliseconds are 789 + 32 = 821.
    const SYSTEMTIME expected{2026, 1, 4, 1, 12, 34, 56, 789 + 0x20};
    EXPECT_EQ(std::memcmp(&st, &expected, sizeof st), 0);
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const ULONGLONG units = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // FILETIME counts units of 100 ns from 1601: 11644473600000 ms lie between 1601 and 1970, and
    // each millisecond has 10,000 units.
    EXPECT_EQ(units, (1767225600000ull + 45296789 + 0x20 + 11644473600000ull) * 10000);
    SetLastError(0);
    EXPECT_FALSE(SetLocalTime(&st));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
}

TEST(Time, LocalTimeFollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied, as setenv may invalidate the text that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "MSK-3", 1);
    ::tzset();
    // A POSIX TZ counts hours west of UTC, so MSK-3 is three hours ahead: Wednesday 23:00 becomes
    // Thursday 02:00, in a new day, month and year.
    q5::ScopedManualClock clock(1000, 1767225600000 - 3600000); // 2025-12-31 23:00 UTC
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_EQ((std::vector<int>{local.wYear, local.wMonth, local.wDay, local.wDayOfWeek, local.wHour}),
              (std::vector<int>{2026, 1, 1, 4, 2}));
    EXPECT_EQ((std::vector<int>{utc.wYear, utc.wMonth, utc.wDay, utc.wDayOfWeek, utc.wHour}),
              (std::vector<int>{2025, 12, 31, 3, 23}));
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(Time, SleepReturnsWhenTheClockPassesIt) {
    q5::ScopedManualClock clock;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // Read before the thread blocks, so WaitForWaiters below also ensures that the start
            // was taken before the clock moves.
            const DWORD start = GetTickCount();
            Sleep(200);
            return GetTickCount() - start;
        },
        nullptr, 0, nullptr);
    clock.WaitForWaiters(1);
    clock.Advance(150);
    EXPECT_EQ(WaitForSingleObject(t, 0), DWORD(WAIT_TIMEOUT));
    clock.Advance(50);
    WaitForSingleObject(t, INFINITE);
    DWORD slept = 0;
    GetExitCodeThread(t, &slept);
    EXPECT_EQ(slept, 200u);
    CloseHandle(t);
}

} // namespace
