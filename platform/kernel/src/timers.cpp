// Timers and the time of day on the layer's clock.
#include "threads_internal.h"

#include <platform/clock.h>

#include <algorithm>
#include <ctime>

using namespace q5::detail;

namespace {

// Both limits apply to SetTimer through std::clamp: a request of 0 ms becomes 10 ms, and one above
// 0x7FFFFFFF is cut to it, a little under 25 days.
constexpr UINT kMinElapse = 10; // USER_TIMER_MINIMUM
constexpr UINT kMaxElapse = 0x7FFFFFFF;
// One counter serves the windowless timers of all threads, so two threads get different generated
// ids.
UINT_PTR g_nextTimerId = 0x10000; // guarded by the state lock

// The queue a timer of hWnd belongs to; lock held.
ThreadState* TimerQueueLocked(HWND hWnd) {
    // No window means the calling thread's own queue, so this path cannot fail.
    if (!hWnd)
        return &SelfLocked();
    auto rec = FindWindowLocked(hWnd);
    // A record marked remote is refused with the same error as an unknown handle.
    if (!rec || rec->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto ts = FindThreadLocked(rec->threadId);
    if (!ts)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    // The raw pointer leaves without its owner, so callers may use it only while they still hold
    // the state lock.
    return ts.get();
}

SYSTEMTIME ToSystemTime(std::int64_t utcMs, bool local) {
    std::int64_t seconds = utcMs / 1000;
    std::int64_t ms = utcMs % 1000;
    // Division rounds toward zero, so times before 1970 need a borrow: -5 gives seconds 0 and ms
    // -5, which becomes second -1 and 995 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (local)
        localtime_r(&t, &tm);
    else
        gmtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0. SYSTEMTIME puts the day of the week before
    // the day of the month.
    return SYSTEMTIME{WORD(tm.tm_year + 1900), WORD(tm.tm_mon + 1), WORD(tm.tm_wday), WORD(tm.tm_mday),
                      WORD(tm.tm_hour),        WORD(tm.tm_min),     WORD(tm.tm_sec),  WORD(ms)};
}

} // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    const UINT elapse = std::clamp(uElapse, kMinElapse, kMaxElapse);
    Lock lock = LockState();
    ThreadState* ts = TimerQueueLocked(hWnd);
    if (!ts)
        return 0;
    const std::uint64_t due = NowMs() + elapse;
    // With a null hWnd an id matches only a timer this thread already has. Otherwise the caller's
    // id is dropped for a generated one, so a restart must pass the id returned earlier.
    auto existing = std::find_if(ts->timers.begin(), ts->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    UINT_PTR id = nIDEvent;
    if (existing != ts->timers.end()) {
        existing->elapse = elapse;
        existing->due = due;
        existing->proc = lpTimerFunc;
    } else {
        if (!hWnd)
            id = g_nextTimerId++;
        ts->timers.push_back(Timer{hWnd, id, elapse, due, lpTimerFunc});
    }
    // Comes after the list change, so a thread that looks at its queue because of it finds the new
    // due time.
    q5::NotifyObjectStateChanged();
    // Zero means failure to the caller, so a window timer with id 0 reports 1. It stays stored
    // under 0, and KillTimer must be given 0.
    return hWnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    Lock lock = LockState();
    ThreadState* ts = TimerQueueLocked(hWnd);
    if (!ts)
        return FALSE;
    auto& timers = ts->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}

// Keeps the low 32 bits, so the count wraps after about 49.7 days; compare two readings by their
// unsigned difference.
DWORD GetTickCount() { return DWORD(q5::GetClock().TickMs()); }

ULONGLONG GetTickCount64() { return q5::GetClock().TickMs(); }

void Sleep(DWORD dwMilliseconds) {
    {
        // The termination check needs the lock, but the block releases it before sleeping, or
        // every other user of the state would wait as long.
        Lock lock = LockState();
        CheckTerminateLocked(SelfLocked());
    }
    q5::GetClock().SleepMs(dwMilliseconds);
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime)
        *lpSystemTime = ToSystemTime(q5::GetClock().UtcMs(), true);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime)
        *lpSystemTime = ToSystemTime(q5::GetClock().UtcMs(), false);
}

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    if (!lpSystemTimeAsFileTime)
        return;
    constexpr std::uint64_t kEpochDifferenceMs = 11644473600000ULL; // 1601-01-01 to 1970-01-01
    // FILETIME counts 100 ns units from 1601, 10000 to a millisecond: a clock at 0 gives
    // 116444736000000000.
    const std::uint64_t units = (std::uint64_t(q5::GetClock().UtcMs()) + kEpochDifferenceMs) * 10000ULL;
    lpSystemTimeAsFileTime->dwLowDateTime = DWORD(units);
    lpSystemTimeAsFileTime->dwHighDateTime = DWORD(units >> 32);
}

BOOL SetLocalTime(const SYSTEMTIME* lpSystemTime) {
    (void)lpSystemTime;
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
}

BOOL SetSystemTime(const SYSTEMTIME* lpSystemTime) {
    (void)lpSystemTime;
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
}
