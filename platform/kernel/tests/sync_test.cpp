/*
 * Checks events, mutexes, semaphores, message waits, critical sections and interlocked arithmetic
 * through the Win32 and MFC calls a program makes. Many steps probe an object with a zero-timeout
 * wait, which is itself an action: success takes an auto-reset event, a semaphore count or a mutex
 * level, so the order of lines within a test matters. Where a thread has to be caught in the
 * middle of a timed wait, the test holds the layer's clock still, lets the thread reach its wait,
 * and only then moves the clock or signals.
 */
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct EventCase {
    BOOL manual;
    DWORD afterFirstWait; // the second wait's result
};

// An auto-reset event is used up by the first successful wait, so the second times out; a
// manual-reset one satisfies both and stays set until ResetEvent.
TEST(Sync, EventsAutoAndManualReset) {
    for (const EventCase& c : {EventCase{FALSE, WAIT_TIMEOUT}, EventCase{TRUE, WAIT_OBJECT_0}}) {
        SCOPED_TRACE(c.manual);
        HANDLE ev = CreateEvent(nullptr, c.manual, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(ev, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_TRUE(SetEvent(ev));
        EXPECT_EQ(WaitForSingleObject(ev, 0), DWORD(WAIT_OBJECT_0));
        EXPECT_EQ(WaitForSingleObject(ev, 0), c.afterFirstWait);
        ResetEvent(ev);
        EXPECT_EQ(WaitForSingleObject(ev, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_TRUE(CloseHandle(ev));
        EXPECT_EQ(WaitForSingleObject(ev, 0), DWORD(WAIT_FAILED));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
}

TEST(Sync, NamedEventsAreOneObject) {
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, u"Q5 test event");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // The name already exists, so the handle opens the first event and the arguments here
    // (auto-reset, initially set) have no effect. A handle comes back either way; only the last
    // error tells the two cases apart, so it is read before any other call.
    HANDLE b = CreateEvent(nullptr, FALSE, TRUE, u"Q5 test event");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_TIMEOUT)); // the first one's state
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_OBJECT_0));
    HANDLE c = OpenEvent(EVENT_ALL_ACCESS, FALSE, u"Q5 test event");
    EXPECT_NE(c, nullptr);
    for (HANDLE h : {a, b, c})
        CloseHandle(h);
    // A named object lives as long as a handle to it is open, so all three have to be closed
    // before the name is gone.
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, u"Q5 test event"), nullptr);
}

TEST(Sync, WaitForMultipleAnyAndAll) {
    HANDLE ev[3];
    for (HANDLE& h : ev)
        h = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(ev[2]);
    SetEvent(ev[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), DWORD(WAIT_OBJECT_0 + 1)); // lowest index
    // Wait-all takes nothing until all are set.
    EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 0), DWORD(WAIT_TIMEOUT));
    // The one set event is still there, so the failed wait-all did not consume it.
    EXPECT_EQ(WaitForSingleObject(ev[2], 0), DWORD(WAIT_OBJECT_0));
    for (HANDLE h : ev)
        SetEvent(h);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), DWORD(WAIT_TIMEOUT)); // all consumed
    EXPECT_EQ(WaitForMultipleObjects(0, ev, FALSE, 0), DWORD(WAIT_FAILED));
    for (HANDLE h : ev)
        CloseHandle(h);
}

TEST(Sync, TimedWaitsCountOnTheManualClock) {
    q5::ScopedManualClock clock;
    struct Case {
        DWORD advance;
        bool setEvent;
        DWORD expected;
    };
    // The thread waits 1000 ms: advancing 1000 reaches its deadline, while 999 leaves one
    // millisecond in which the event still wins.
    for (const Case& c : {Case{1000, false, WAIT_TIMEOUT}, Case{999, true, WAIT_OBJECT_0}}) {
        HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        HANDLE t = CreateThread(
            nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 1000); }, ev, 0,
            nullptr);
        // The deadline counts from the clock's time when the wait begins. Advancing earlier would
        // put it beyond the still clock, and the join below would hang.
        clock.WaitForWaiters(1);
        clock.Advance(c.advance);
        if (c.setEvent)
            SetEvent(ev);
        WaitForSingleObject(t, INFINITE);
        DWORD result = 0;
        GetExitCodeThread(t, &result);
        EXPECT_EQ(result, c.expected) << c.advance;
        CloseHandle(t);
        CloseHandle(ev);
    }
}

TEST(Sync, PulseReleasesAWaiterAndLeavesTheEventReset) {
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    q5::ScopedManualClock clock;
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 5000); }, ev, 0,
        nullptr);
    // A pulse releases only threads already waiting; sent sooner it would be lost, and the held
    // clock would never time the thread out.
    clock.WaitForWaiters(1);
    PulseEvent(ev);
    WaitForSingleObject(t, INFINITE);
    // Starts at a value other than WAIT_OBJECT_0, which is 0, so an exit code that was never
    // written cannot pass.
    DWORD result = 1;
    GetExitCodeThread(t, &result);
    EXPECT_EQ(result, DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(ev, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(t);
    CloseHandle(ev);
}

TEST(Sync, MutexIsRecursiveAndAbandonedWhenItsOwnerEnds) {
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0)); // recursive
    // Created owned and then waited for once, the mutex is held twice: two releases free it and
    // the third is refused.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    // The thread takes the free mutex and ends without releasing it. The next wait reports it
    // abandoned but still grants ownership, hence the release after it.
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }, m, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_ABANDONED_0));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(t);
    CloseHandle(m);
}

TEST(Sync, SemaphoreCounts) {
    HANDLE s = CreateSemaphore(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
    LONG previous = -1;
    // The count goes from 0 to its maximum of 2, so one more release is refused.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    CloseHandle(s);
    EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
}

TEST(Sync, MsgWaitReturnsForQueuedInput) {
    MSG m;
    // Messages left on this thread by earlier tests would end the waits below too soon.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
    // A posted message is not timer input, so this mask does not see it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_TIMER), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_ALLINPUT), DWORD(WAIT_OBJECT_0 + 1));
    SetEvent(ev);
    // The message is still queued, yet the set handle is what gets reported.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    CloseHandle(ev);
}

TEST(Sync, CriticalSectionsGuardAcrossThreads) {
    struct Shared {
        CCriticalSection lock;
        long counter = 0;
    } s;
    auto work = [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        for (int i = 0; i < 1000; ++i) {
            // Four threads add 1000 each; a lost update would leave the counter below 4000.
            CSingleLock guard(&s->lock, TRUE);
            CSingleLock again(&s->lock, TRUE); // recursive
            ++s->counter;
        }
        return 0;
    };
    HANDLE t[4];
    for (HANDLE& h : t)
        h = CreateThread(nullptr, 0, work, &s, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, t, TRUE, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(s.counter, 4000);
    for (HANDLE h : t)
        CloseHandle(h);

    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner's try succeeds and adds a level, so two leaves are needed.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Sync, InterlockedResults) {
    LONG v = 5;
    // Increment and decrement return the new value; the exchange calls return the old one.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12); // no match: unchanged
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    LONG max = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&max), LONG(0x80000000u)); // wraps as on Windows
}

TEST(Sync, CEventAndThreadHandles) {
    // Initially not set, manual-reset: the lock's wait must leave it set, or the wait for both
    // handles would never end.
    CEvent done(FALSE, TRUE);
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            static_cast<CEvent*>(p)->SetEvent();
            return 0;
        },
        &done, 0, nullptr);
    CSingleLock lock(&done);
    EXPECT_TRUE(lock.Lock(INFINITE));
    HANDLE both[] = {done, t};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), DWORD(WAIT_OBJECT_0));
    CloseHandle(t);
}

} // namespace
