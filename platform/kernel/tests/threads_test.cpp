/*
 * Checks threads made by AfxBeginThread and CreateThread: their message queues, exit codes, object
 * lifetime and forced ending. Where a test must set m_bAutoDelete or post messages before the
 * thread's code runs, it creates the thread suspended, then resumes it, waits on a handle and
 * reads the exit code. CCountingThread records what passes through its message loop, for the test
 * to read once the thread has ended. Its static counters are shared by the tests, so a test that
 * checks one sets it to zero first.
 */
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

constexpr UINT WM_TEST_ADD = WM_USER + 10;
constexpr UINT WM_TEST_STOP = WM_USER + 11;
constexpr UINT WM_TEST_RAW = WM_USER + 12;

// A thread in the shape of the system's worker threads: a message map for one
// message, the rest in PreTranslateMessage, ended with AfxEndThread.
class CCountingThread : public CWinThread {
    DECLARE_DYNCREATE(CCountingThread)
public:
    // Static, as the test reads it after the object has deleted itself.
    static std::atomic<int> s_destroyed;
    static std::atomic<int> s_exitInstances;
    // Plain members suffice: the thread writes them, and the test reads them only after waiting
    // for the thread's end.
    LONG m_sum = 0;
    std::vector<UINT> m_seen;

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override {
        ++s_exitInstances;
        return CWinThread::ExitInstance();
    }
    // Sees every message the loop takes, with or without a map entry, so m_seen holds the order of
    // arrival.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        m_seen.push_back(pMsg->message);
        if (pMsg->message == WM_TEST_STOP) {
            // Called by hand, as AfxEndThread leaves from here without the normal end of the loop.
            // It must come first: nothing after AfxEndThread is reached.
            ExitInstance();
            AfxEndThread(UINT(pMsg->wParam));
        }
        return CWinThread::PreTranslateMessage(pMsg);
    }
    ~CCountingThread() override { ++s_destroyed; }

protected:
    // The product needs both parameters: (3, 4) and (5, 6) add 12 and 30, so a sum of 42 shows
    // that all four values arrived.
    afx_msg void OnAdd(WPARAM wParam, LPARAM lParam) { m_sum += LONG(wParam) * LONG(lParam); }
    DECLARE_MESSAGE_MAP()
};

std::atomic<int> CCountingThread::s_destroyed{0};
std::atomic<int> CCountingThread::s_exitInstances{0};

IMPLEMENT_DYNCREATE(CCountingThread, CWinThread)
BEGIN_MESSAGE_MAP(CCountingThread, CWinThread)
    ON_THREAD_MESSAGE(WM_TEST_ADD, &CCountingThread::OnAdd)
END_MESSAGE_MAP()

class CRefusingThread : public CWinThread {
    DECLARE_DYNCREATE(CRefusingThread)
public:
    // A refused start skips the message loop, yet ExitInstance still runs and its 42 becomes the
    // exit code.
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override { return 42; }
};
IMPLEMENT_DYNCREATE(CRefusingThread, CWinThread)

TEST(Threads, SuspendedStartKeepsPostedMessagesAndEndsWithItsCode) {
    CCountingThread::s_exitInstances = 0;
    auto* t = static_cast<CCountingThread*>(
        AfxBeginThread(RUNTIME_CLASS(CCountingThread), THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_nThreadID, 0u);
    // Set while the thread is suspended. Otherwise the object would delete itself at the thread's
    // end, and the reads of m_hThread, m_sum and m_seen below would touch freed memory.
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    // Messages posted before the thread runs wait in its queue.
    EXPECT_TRUE(t->PostThreadMessage(WM_TEST_ADD, 3, 4));
    EXPECT_TRUE(::PostThreadMessage(t->m_nThreadID, WM_TEST_RAW, 0, 0));
    EXPECT_TRUE(::PostThreadMessage(t->m_nThreadID, WM_TEST_ADD, 5, 6));
    EXPECT_TRUE(::PostThreadMessage(t->m_nThreadID, WM_TEST_STOP, 7, 0));
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 0), DWORD(WAIT_TIMEOUT));
    // ResumeThread returns the suspend count from before the call: 1 from CREATE_SUSPENDED, so
    // this one call sets the thread going.
    EXPECT_EQ(t->ResumeThread(), 1u);
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(t->m_sum, 3 * 4 + 5 * 6);
    EXPECT_EQ(t->m_seen, (std::vector<UINT>{WM_TEST_ADD, WM_TEST_RAW, WM_TEST_ADD, WM_TEST_STOP}));
    EXPECT_EQ(CCountingThread::s_exitInstances, 1); // AfxEndThread does not run it again
    // The ended thread has no queue any more.
    EXPECT_FALSE(::PostThreadMessage(t->m_nThreadID, WM_TEST_ADD, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
    delete t;
}

TEST(Threads, AutoDeleteDeletesTheObjectBeforeTheThreadCountsAsEnded) {
    CCountingThread::s_destroyed = 0;
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CCountingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    // The object and its own handle go with the thread, so the test opens a second handle while t
    // is still valid. After ResumeThread, t must not be touched.
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, t->m_nThreadID);
    ASSERT_NE(h, nullptr);
    t->PostThreadMessage(WM_TEST_STOP, 11, 0);
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(CCountingThread::s_destroyed, 1);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 11u);
    CloseHandle(h);
}

TEST(Threads, QuitEndsRunWithExitInstanceAndFailedInitRunsExitInstance) {
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CCountingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    t->m_bAutoDelete = FALSE;
    // WM_QUIT ends the loop, and CWinThread::ExitInstance hands its wParam on as the exit code,
    // here 9.
    t->PostThreadMessage(WM_QUIT, 9, 0);
    t->ResumeThread();
    WaitForSingleObject(t->m_hThread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t->m_hThread, &code);
    EXPECT_EQ(code, 9u);
    delete t;

    CWinThread* r = AfxBeginThread(RUNTIME_CLASS(CRefusingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    r->m_bAutoDelete = FALSE;
    r->ResumeThread();
    WaitForSingleObject(r->m_hThread, INFINITE);
    GetExitCodeThread(r->m_hThread, &code);
    EXPECT_EQ(code, 42u);
    delete r;
}

UINT WorkerProc(LPVOID param) {
    auto* flag = static_cast<std::atomic<int>*>(param);
    *flag = 1;
    return 77;
}

TEST(Threads, WorkerThreadProcAndRawThreads) {
    // Lives on this test's stack, so the wait below must finish before the test returns.
    std::atomic<int> flag{0};
    CWinThread* t = AfxBeginThread(WorkerProc, &flag, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    WaitForSingleObject(t->m_hThread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t->m_hThread, &code);
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(flag, 1);
    delete t;

    // ExitThread unwinds from deep inside; the handle reports the code.
    DWORD id = 0;
    HANDLE h = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ExitThread(5); }, nullptr, 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    WaitForSingleObject(h, INFINITE);
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(SuspendThread(h), DWORD(-1)); // only a thread that has not started
    CloseHandle(h);
}

TEST(Threads, PostToUnknownThreadFails) {
    // Cleared so that the error checked below can only come from the failing post.
    SetLastError(0);
    EXPECT_FALSE(::PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
}

TEST(Threads, TerminateEndsAThreadAtItsNextWait) {
    // Nothing sets this event, so the thread cannot reach its return of 1; an exit code of 33 can
    // only come from TerminateThread.
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
            return 1;
        },
        ev, 0, nullptr);
    EXPECT_TRUE(TerminateThread(h, 33));
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 33u);
    CloseHandle(h);
    CloseHandle(ev);
}

TEST(Threads, RuntimeClassOfThreads) {
    CCountingThread t;
    EXPECT_TRUE(t.IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_TRUE(t.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_EQ(AfxBeginThread(static_cast<CRuntimeClass*>(nullptr)), nullptr);
}

} // namespace
