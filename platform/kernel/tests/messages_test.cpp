/*
 * Exercises window messages on real threads: queue order, sends between threads, timeouts,
 * destruction, filters and calls carried to a window's thread. Several tests start an owner thread
 * that creates a window, sets a ready event and then blocks, so the test can queue work while
 * nothing is pumped. Window procedures get no context argument, so they work through the globals
 * g_recorder, g_pp and g_handled, which a test sets before its window gets a message. The structs
 * handed to threads live on the test's stack, so those threads must finish before the test
 * returns.
 */
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Counted from WM_USER so that RecordingProc keeps them and drops system messages such as WM_TIMER
// (0x113, below 0x400).
constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_PONG = WM_USER + 2;
constexpr UINT WM_BACK = WM_USER + 3;

// A wrong number stops the build here instead of failing a run, because every check is a
// static_assert.
TEST(Messages, StandardNumbers) {
    static_assert(WM_NULL == 0 && WM_QUIT == 0x12 && WM_COPYDATA == 0x4A && WM_NOTIFY == 0x4E && WM_HELP == 0x53);
    static_assert(WM_COMMAND == 0x111 && WM_TIMER == 0x113 && WM_HSCROLL == 0x114 && WM_VSCROLL == 0x115);
    // WM_WININICHANGE and WM_SETTINGCHANGE are two names for 26, so one switch cannot have a case
    // for both.
    static_assert(WM_WININICHANGE == 26 && WM_SETTINGCHANGE == 26 && WM_KEYFIRST == 256 && WM_KEYLAST == 265);
    static_assert(WM_IME_KEYLAST == 271 && WM_MOUSELAST == 525 && WM_PENWINLAST == 911 && WM_CTLCOLORSTATIC == 0x138);
    static_assert(WM_USER == 0x400 && WM_APP == 0x8000 && WM_USER + 41 == 1065);
    static_assert(IDOK == 1 && IDCANCEL == 2 && IDABORT == 3 && IDRETRY == 4 && IDIGNORE == 5 && IDYES == 6 &&
                  IDNO == 7);
    SUCCEED();
}

// A window owned by its own thread that records what reaches it.
struct Recorder {
    // Add runs on the window's thread and Seen on the test's, so both take this lock.
    std::mutex lock;
    std::vector<UINT> seen;
    void Add(UINT m) {
        std::lock_guard<std::mutex> g(lock);
        seen.push_back(m);
    }
    // Returns a copy made under the lock, so the caller can compare it while the window's thread
    // goes on adding.
    std::vector<UINT> Seen() {
        std::lock_guard<std::mutex> g(lock);
        return seen;
    }
};

// Borrowed from the running test and used without a null check, so it must be set before the
// window gets a message of WM_USER or above.
Recorder* g_recorder = nullptr;

LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER)
        g_recorder->Add(m);
    return DefWindowProc(h, m, w, l);
}

// Lines up all four kinds of message while the owner is held at go, then lets it pump and compares
// the order. The timer is already due and the quit already posted before the first GetMessage, so
// the order comes from priority and not from arrival.
TEST(Messages, SentBeforePostedBeforeQuitBeforeTimers) {
    q5::test::TempRoots roots;
    q5::ScopedManualClock clock;
    Recorder rec;
    g_recorder = &rec;
    struct Shared {
        // Manual-reset events that start unset: once set they stay set, so it does not matter
        // which side gets there first.
        HANDLE ready, go;
        // Written by the owner before it sets ready and read by the test only after waiting for
        // ready.
        HWND hwnd = nullptr;
        // Messages as the loop retrieves them, unlike Recorder, which notes what reaches the
        // window procedure. The test reads it only after the owner has ended.
        std::vector<UINT> order;
    } s{CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr), nullptr, {}};
    HANDLE owner = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->hwnd = q5::CreateWindowHandle(&RecordingProc, u"order");
            SetEvent(s->ready);
            WaitForSingleObject(s->go, INFINITE); // no messages run meanwhile
            // Must run on the owner thread, since it posts the quit for the calling thread. It
            // comes before any pumping to show that WM_QUIT still waits for the posted messages.
            PostQuitMessage(3);
            // Wait until the sender's message is queued, without running it.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0)) {
                s->order.push_back(m.message);
                DispatchMessage(&m);
            }
            // GetMessage returned 0 with WM_QUIT in m, so the loop body did not record it.
            s->order.push_back(m.message);
            // With the quit taken, the timer that has been due all along is the only thing left to
            // find.
            if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                s->order.push_back(m.message);
            DestroyWindow(s->hwnd);
            return 0;
        },
        &s, 0, nullptr);
    WaitForSingleObject(s.ready, INFINITE);
    // The interval equals the clock step below, so the timer falls due exactly when the test
    // advances the clock.
    ASSERT_TRUE(SetTimer(s.hwnd, 7, 100, nullptr));
    ASSERT_TRUE(PostMessage(s.hwnd, WM_PING, 0, 0));
    // Posted to the thread with no window, so DispatchMessage has no procedure to call: WM_PONG
    // shows up in order but not in the recorder.
    ASSERT_TRUE(PostThreadMessage(GetWindowThreadProcessId(s.hwnd, nullptr), WM_PONG, 0, 0));
    clock.Advance(100);
    // SendMessage blocks until the owner answers, so it needs its own thread; from here it would
    // never reach the SetEvent that releases the owner.
    HANDLE sender = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD { return DWORD(SendMessage(static_cast<HWND>(p), WM_BACK, 0, 0)); }, s.hwnd, 0,
        nullptr);
    SetEvent(s.go);
    WaitForSingleObject(owner, INFINITE);
    WaitForSingleObject(sender, INFINITE);
    // The sent message ran inside GetMessage, before any posted one.
    EXPECT_EQ(rec.Seen(), (std::vector<UINT>{WM_BACK, WM_PING}));
    // WM_BACK is missing because a sent message runs inside GetMessage and is not returned by it.
    EXPECT_EQ(s.order, (std::vector<UINT>{WM_PING, WM_PONG, WM_QUIT, WM_TIMER}));
    for (HANDLE h : {owner, sender, s.ready, s.go})
        CloseHandle(h);
}

// Two threads that send to each other while a third sends to the first.
struct PingPong {
    // Each handle is filled in by its own PumpWith thread before the matching ready event is set.
    HWND a = nullptr, b = nullptr;
    HANDLE readyA, readyB;
};
PingPong* g_pp = nullptr;

// Answers WM_PING with ProcB's answer plus 1. While this thread waits inside SendMessage it must
// still run sends that arrive: WM_BACK comes back here and gives 7, ProcB returns 7 + 3 = 10, and
// this returns 11.
LRESULT ProcA(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PING)
        return SendMessage(g_pp->b, WM_PONG, 0, 0) + 1;
    // Answers without sending anything on, which ends the nesting.
    if (m == WM_BACK)
        return 7;
    return DefWindowProc(h, m, w, l);
}

LRESULT ProcB(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PONG)
        return SendMessage(g_pp->a, WM_BACK, 0, 0) + 3;
    return DefWindowProc(h, m, w, l);
}

// Thread body for both windows: the int behind p picks side a for 0 and side b otherwise. It pumps
// until WM_QUIT arrives.
DWORD PumpWith(LPVOID p) {
    auto* which = static_cast<int*>(p);
    // A reference, so the new handle goes straight into the shared struct where the other side's
    // procedure reads it.
    HWND& mine = *which == 0 ? g_pp->a : g_pp->b;
    mine = q5::CreateWindowHandle(*which == 0 ? &ProcA : &ProcB, nullptr, nullptr, HWND(nullptr));
    SetEvent(*which == 0 ? g_pp->readyA : g_pp->readyB);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0))
        DispatchMessage(&m);
    // Done here because only the owning thread may destroy a window; WindowsOfOneThread checks the
    // refusal.
    DestroyWindow(mine);
    return 0;
}

TEST(Messages, ThreadsSendingToEachOtherDoNotDeadlock) {
    q5::test::TempRoots roots;
    PingPong pp{nullptr, nullptr, CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    g_pp = &pp;
    int ia = 0, ib = 1;
    DWORD ida = 0, idb = 0;
    HANDLE ta = CreateThread(nullptr, 0, PumpWith, &ia, 0, &ida);
    HANDLE tb = CreateThread(nullptr, 0, PumpWith, &ib, 0, &idb);
    HANDLE both[] = {pp.readyA, pp.readyB};
    // Both windows must exist before the first send, since each procedure uses the other's handle.
    WaitForMultipleObjects(2, both, TRUE, INFINITE);
    DWORD_PTR result = 0;
    // The 20000 ms limit lets this call return, and the check fail, if the two threads block each
    // other.
    EXPECT_TRUE(SendMessageTimeout(pp.a, WM_PING, 0, 0, SMTO_NORMAL, 20000, &result));
    EXPECT_EQ(result, DWORD_PTR(7 + 3 + 1));
    // PostQuitMessage would reach only the calling thread, so WM_QUIT is posted to each pump by
    // thread id.
    PostThreadMessage(ida, WM_QUIT, 0, 0);
    PostThreadMessage(idb, WM_QUIT, 0, 0);
    HANDLE threads[] = {ta, tb};
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    EXPECT_FALSE(IsWindow(pp.a));
    for (HANDLE h : {ta, tb, pp.readyA, pp.readyB})
        CloseHandle(h);
}

// Atomic because the owner thread counts and the test thread reads. Tests that use it reset it
// first, as it outlives them.
std::atomic<int> g_handled{0};
// Returns the new count, so a WM_PING that was handled answers at least 1 and an answer of 0 means
// that it never ran.
LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PING)
        return ++g_handled;
    return DefWindowProc(h, m, w, l);
}

// Lets a send expire while the owner is busy, then lets the owner drain its queue to show that the
// expired message is gone.
TEST(Messages, SendTimesOutOnTheClockAndIsNotDeliveredLater) {
    q5::test::TempRoots roots;
    q5::ScopedManualClock clock;
    g_handled = 0;
    struct Shared {
        HANDLE ready, go;
        HWND hwnd;
    } s{CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr), nullptr};
    HANDLE owner = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->hwnd = q5::CreateWindowHandle(&CountingProc, u"busy");
            SetEvent(s->ready);
            WaitForSingleObject(s->go, INFINITE); // busy: runs no messages
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
            DestroyWindow(s->hwnd);
            return 0;
        },
        &s, 0, nullptr);
    WaitForSingleObject(s.ready, INFINITE);
    struct Result {
        HWND hwnd;
        // Starts at -1, so the 0 checked below can only have come from the call.
        LRESULT ok;
        DWORD error;
    } r{s.hwnd, -1, 0};
    HANDLE sender = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* r = static_cast<Result*>(p);
            DWORD_PTR answer = 99;
            r->ok = SendMessageTimeout(r->hwnd, WM_PING, 0, 0, SMTO_NORMAL, 1000, &answer);
            // The last error is kept per thread, so the sender must read it itself, right after
            // the call.
            r->error = GetLastError();
            return DWORD(answer);
        },
        &r, 0, nullptr);
    // The sender must be waiting before the clock moves. Otherwise its 1000 ms would start from
    // the advanced time and, with no further step, never run out.
    clock.WaitForWaiters(1);
    clock.Advance(1000);
    WaitForSingleObject(sender, INFINITE);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.error, DWORD(ERROR_TIMEOUT));
    // Released only after the timeout, so a message still queued would run in the owner's
    // PeekMessage loop and raise g_handled.
    SetEvent(s.go);
    WaitForSingleObject(owner, INFINITE);
    EXPECT_EQ(g_handled, 0);
    for (HANDLE h : {owner, sender, s.ready, s.go})
        CloseHandle(h);
}

// The owner waits until the send is queued, then destroys the window without running it; the
// blocked sender must be let go with 0.
TEST(Messages, SendToAWindowDestroyedMeanwhileAnswersZero) {
    q5::test::TempRoots roots;
    g_handled = 0;
    struct Shared {
        HANDLE ready, finish;
        HWND hwnd;
    } s{CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr), nullptr};
    HANDLE owner = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->hwnd = q5::CreateWindowHandle(&CountingProc, u"going");
            SetEvent(s->ready);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
            DestroyWindow(s->hwnd);
            WaitForSingleObject(s->finish, INFINITE); // alive, but the window is gone
            return 0;
        },
        &s, 0, nullptr);
    WaitForSingleObject(s.ready, INFINITE);
    EXPECT_EQ(SendMessage(s.hwnd, WM_PING, 0, 0), 0);
    EXPECT_EQ(g_handled, 0);
    // Set only after SendMessage has returned, so the 0 cannot be due to the owner thread ending.
    SetEvent(s.finish);
    WaitForSingleObject(owner, INFINITE);
    for (HANDLE h : {owner, s.ready, s.finish})
        CloseHandle(h);
}

LRESULT TitleProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST(Messages, CallsCarriedToTheWindowThreadRunThereInOrderWithoutWaiting) {
    q5::test::TempRoots roots;
    HWND h = q5::CreateWindowHandle(&TitleProc, u"calls");
    const DWORD self = GetCurrentThreadId();
    // Needs no lock: the calls are meant to run on this thread alone, and elsewhere would report
    // one that did not.
    std::vector<int> ran;
    std::atomic<bool> elsewhere{false};
    // Posted from another thread: the poster returns while this thread is
    // not looking at its messages.
    std::thread([&] {
        // i is captured by value because the calls run after the loop has ended.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(q5::PostWindowCall(h, [&, i] {
                if (GetCurrentThreadId() != self)
                    elsewhere = true;
                ran.push_back(i);
            }));
    }).join();
    EXPECT_TRUE(ran.empty());
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // run, not returned
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(elsewhere);

    // On the window's own thread the call runs at once.
    EXPECT_TRUE(q5::PostWindowCall(h, [&] { ran.push_back(3); }));
    // The count is 4 with no message read since the call was made.
    EXPECT_EQ(ran.size(), 4u);

    // A call whose window is gone before it runs is dropped; no window, no call.
    std::thread([&] { q5::PostWindowCall(h, [&] { ran.push_back(4); }); }).join();
    DestroyWindow(h);
    // Gives the queued call its chance to run, so the unchanged count shows that it was dropped.
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_FALSE(q5::PostWindowCall(h, [] {}));
}

TEST(Messages, WindowsOfOneThread) {
    q5::test::TempRoots roots;
    HWND h = q5::CreateWindowHandle(&TitleProc, u"Main", u"Q5Main");
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), GetCurrentThreadId());
    // Room for 7 characters and the terminator, so the 14-character title is cut to "A longe".
    TCHAR buf[8];
    EXPECT_EQ(GetWindowText(h, buf, 8), 4);
    EXPECT_EQ(std::u16string(buf), u"Main");
    EXPECT_TRUE(SetWindowText(h, u"A longer title"));
    EXPECT_EQ(GetWindowTextLength(h), 14);
    EXPECT_EQ(GetWindowText(h, buf, 8), 7); // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(buf), u"A longe");
    // Same thread: SendMessage calls the window at once.
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 14);
    q5::SetMainWindow(h);
    EXPECT_EQ(q5::GetMainWindow(), h);

    // Destroying from another thread is refused.
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return DestroyWindow(static_cast<HWND>(p)) ? 0 : GetLastError(); }, h, 0,
        nullptr);
    WaitForSingleObject(t, INFINITE);
    // The exit code carries the error out of the other thread, because GetLastError here would
    // give this thread's own.
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(t);

    // Left unread on purpose: destroying the window must also remove it from the queue.
    PostMessage(h, WM_PING, 0, 0);
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(q5::GetMainWindow(), nullptr);
    MSG m;
    // The second peek names no window, so it would also find a WM_PING left behind under the dead
    // handle.
    EXPECT_FALSE(PeekMessage(&m, h, 0, 0, PM_REMOVE) || PeekMessage(&m, nullptr, WM_PING, WM_PING, PM_REMOVE));
    // Cleared so that the code checked below must come from PostMessage.
    SetLastError(0);
    EXPECT_FALSE(PostMessage(h, WM_PING, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Messages, PeekFiltersAndQuit) {
    MSG m;
    // Empties this thread's queue first, since earlier tests run on the same thread and may leave
    // messages.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 5, 1, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 6, 2, 0);
    PostQuitMessage(4);
    // A range picks the later message first; WM_QUIT waits for the queue.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 6, WM_USER + 6, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // PM_NOREMOVE left the message in place, so the same filter finds it again and now takes it.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 6, WM_USER + 6, PM_REMOVE));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 5));
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 4u);
    // The quit is reported once; after that the queue is empty.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

} // namespace
