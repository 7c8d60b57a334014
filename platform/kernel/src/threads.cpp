// Threads, CWinThread and message maps.
#include "threads_internal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace q5::detail;

namespace {

// Only compared, not looked up in the handle table: it stands for whichever thread passes it, so
// the same value means a different thread on each caller.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

// What a thread handle refers to; its fields are read and written under the state lock. TryWait
// ignores its consume argument, so once exited is set the object stays signalled and lets every
// waiter through.
class ThreadObject : public q5::KernelObject {
public:
    ThreadObject() : KernelObject(q5::ObjectKind::Thread) {}
    bool IsWaitable() const override { return true; }
    bool TryWait(bool) override { return exited; }

    DWORD id = 0;
    // Gates only the start: ThreadMain holds the new thread back until this is 0, and
    // SuspendThread refuses to raise it once started is set.
    DWORD suspendCount = 0;
    bool started = false;
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    // Weak, so a handle kept open after the thread has ended does not keep its queue and timers
    // alive.
    std::weak_ptr<ThreadState> state;
};

// Thread objects by id, for OpenThread and the pseudo-handle.
std::unordered_map<DWORD, std::weak_ptr<ThreadObject>>& ThreadObjects() {
    // Allocated once and never freed, so detached threads still running while the process exits
    // can use the map.
    static auto* objects = new std::unordered_map<DWORD, std::weak_ptr<ThreadObject>>;
    return *objects;
}

// Set by WinThreadEntry for the length of the run, or by SetCurrentWinThread for a thread started
// some other way; null on other threads.
thread_local CWinThread* t_winThread = nullptr;
std::atomic<q5::PreTranslateHook> g_preTranslate{nullptr};
std::atomic<q5::MainWndProvider> g_mainWndProvider{nullptr};

// The thread object of a handle (the pseudo-handle included); lock held.
std::shared_ptr<ThreadObject> ThreadOfLocked(HANDLE h) {
    if (h == kCurrentThread) {
        // A thread that did not come from CreateThread has no entry here and yields null, which
        // callers accepting the pseudo-handle must handle. SelfLocked gives such a thread a state
        // and an id as a side effect.
        auto it = ThreadObjects().find(SelfLocked().id);
        return it == ThreadObjects().end() ? nullptr : it->second.lock();
    }
    auto obj = q5::HandleTable::Get(h);
    if (!obj || obj->GetKind() != q5::ObjectKind::Thread)
        return nullptr;
    return std::static_pointer_cast<ThreadObject>(obj);
}

// Body of each thread made by CreateThread: take over the prepared state, wait out the suspension,
// run the start routine, then publish the end.
void ThreadMain(std::shared_ptr<ThreadObject> obj, std::shared_ptr<ThreadState> state,
                LPTHREAD_START_ROUTINE start, LPVOID param) {
    // Must come first: without it, the start routine's first SelfLocked call would make a second
    // state with an id other than the one CreateThread returned.
    AdoptThreadState(std::move(state));
    {
        Lock lock = LockState();
        // A wait of the layer: a suspended thread counts as blocked, so the
        // stepped clock moves on while its creator sleeps before resuming it.
        while (obj->suspendCount > 0)
            WaitLocked(lock, kNoDeadline);
        // Set under the same hold of the lock that saw the count reach 0, so SuspendThread cannot
        // slip in between and raise a count that nobody looks at again.
        obj->started = true;
    }
    DWORD code = 0;
    // ExitThread, AfxEndThread and a requested termination arrive as ThreadExit after unwinding
    // the routine's frames, so destructors on the way run. Another exception leaving a std::thread
    // function ends the program through std::terminate.
    try {
        code = start(param);
    } catch (const ThreadExit& e) {
        code = e.code;
    }
    Lock lock = LockState();
    // The queue, windows and owned mutexes go before exited is set, all under one hold of the
    // lock. Whoever sees the handle signalled therefore also sees the exit code and finds the
    // thread's windows gone.
    RetireSelfLocked();
    obj->exited = true;
    obj->exitCode = code;
    ThreadObjects().erase(obj->id);
    q5::NotifyObjectStateChanged();
}

// Start routine behind CWinThread::CreateThread. An object with a procedure just runs it;
// otherwise InitInstance decides between Run, whose value is the exit code, and going straight to
// ExitInstance.
DWORD WinThreadEntry(LPVOID param) {
    auto* thread = static_cast<CWinThread*>(param);
    t_winThread = thread;
    DWORD code = 0;
    bool deleteObject = true;
    try {
        if (thread->m_pfnThreadProc)
            code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        else if (!thread->InitInstance())
            code = DWORD(thread->ExitInstance());
        else
            code = DWORD(thread->Run());
    } catch (const ThreadExit& e) {
        code = e.code;
        // ExitThread carries false here and AfxEndThread its caller's choice; an ordinary return
        // keeps true.
        deleteObject = e.deleteObject;
    }
    // The object may be gone after this, so only locals are used below. Its destructor closes
    // m_hThread, but ThreadMain has its own reference to the ThreadObject and can still record the
    // exit code.
    if (deleteObject)
        thread->Delete();
    t_winThread = nullptr;
    return code;
}

[[noreturn]] void EndCallingThread(DWORD code, bool deleteObject) {
    bool layer;
    {
        // The lock must be released before std::exit, which destroys this thread's thread_local
        // objects: the SelfSlot destructor takes the same non-recursive mutex and would deadlock.
        Lock lock = LockState();
        layer = IsLayerThreadLocked();
    }
    if (layer)
        throw ThreadExit{code, deleteObject};
    // A thread the layer did not start has no start routine to return to:
    // the program ends as it would when its last thread ended.
    std::fflush(nullptr);
    std::exit(int(code));
}

} // namespace

// The state is registered before the thread is launched, so the id can be found at once, even
// while the thread is still suspended. Security attributes and stack size are ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    (void)lpThreadAttributes;
    (void)dwStackSize;
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto obj = std::make_shared<ThreadObject>();
    std::shared_ptr<ThreadState> state;
    {
        Lock lock = LockState();
        state = NewThreadStateLocked();
        obj->id = state->id;
        obj->state = state;
        obj->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
        // The map holds a weak reference; the local obj, then the handle and the running thread,
        // keep the object alive.
        ThreadObjects()[obj->id] = obj;
    }
    HANDLE h = q5::HandleTable::Add(obj);
    try {
        // Detached, since nobody joins it: its end is seen through the exited flag. The thread
        // gets its own copies of both pointers, so closing the handle early is harmless to it.
        std::thread(ThreadMain, obj, state, lpStartAddress, lpParameter).detach();
    } catch (const std::system_error&) {
        // No thread will run ThreadMain for this object, so the id entry and the handle are taken
        // back here.
        Lock lock = LockState();
        ThreadObjects().erase(obj->id);
        lock.unlock();
        q5::HandleTable::Remove(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Written after the launch, so the routine may already be running. A caller whose routine
    // depends on the stored id passes CREATE_SUSPENDED and resumes later, as
    // CWinThread::CreateThread does.
    if (lpThreadId)
        *lpThreadId = obj->id;
    return h;
}

// Finds only threads made by CreateThread that have not ended, because ThreadMain erases the id on
// the way out. Each success adds another handle for the caller to close; access and inheritance
// are ignored.
HANDLE OpenThread(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwThreadId) {
    (void)dwDesiredAccess;
    (void)bInheritHandle;
    std::shared_ptr<ThreadObject> obj;
    {
        Lock lock = LockState();
        auto it = ThreadObjects().find(dwThreadId);
        if (it != ThreadObjects().end())
            obj = it->second.lock();
    }
    if (!obj) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return q5::HandleTable::Add(obj);
}

// Gives the registry's id, not the operating system's. A thread unknown until now is registered by
// this call and keeps the id until it ends.
DWORD GetCurrentThreadId() {
    Lock lock = LockState();
    return SelfLocked().id;
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

HANDLE GetCurrentThread() { return kCurrentThread; }

DWORD GetThreadId(HANDLE hThread) {
    // Answered before the lock is taken, because GetCurrentThreadId locks the same non-recursive
    // mutex. This path also works for a thread that has no ThreadObject.
    if (hThread == kCurrentThread)
        return GetCurrentThreadId();
    Lock lock = LockState();
    auto obj = ThreadOfLocked(hThread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return obj->id;
}

// A null lpExitCode is reported as ERROR_INVALID_HANDLE too. The pseudo-handle fails here on a
// thread that CreateThread did not make.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    Lock lock = LockState();
    auto obj = ThreadOfLocked(hThread);
    if (!obj || !lpExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = obj->exited ? obj->exitCode : DWORD(STILL_ACTIVE);
    return TRUE;
}

// The false makes WinThreadEntry leave the CWinThread object alone, whatever m_bAutoDelete says.
void ExitThread(DWORD dwExitCode) { EndCallingThread(dwExitCode, false); }

// Ending another thread is a request: the flag is stored and the target itself throws ThreadExit
// in CheckTerminateLocked. TRUE therefore does not mean that the thread has ended; wait on the
// handle for that.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode) {
    Lock lock = LockState();
    auto obj = ThreadOfLocked(hThread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The exit code already recorded stays as it is.
    if (obj->exited)
        return TRUE;
    if (obj->id == SelfLocked().id) {
        // ExitThread takes the lock again and does not return, so it must be free here.
        lock.unlock();
        ExitThread(dwExitCode);
    }
    if (auto state = obj->state.lock()) {
        state->terminate = true;
        state->terminateCode = dwExitCode;
    }
    obj->suspendCount = 0; // a thread that never ran starts only to end
    q5::NotifyObjectStateChanged();
    return TRUE;
}

// Returns the count before the call. From 2 it returns 2 and leaves 1, so the thread stays held;
// the next call returns 1, reaches 0 and lets ThreadMain go on. At 0 it returns 0 and changes
// nothing.
DWORD ResumeThread(HANDLE hThread) {
    Lock lock = LockState();
    auto obj = ThreadOfLocked(hThread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    const DWORD previous = obj->suspendCount;
    if (obj->suspendCount > 0 && --obj->suspendCount == 0) {
        // ThreadMain waits without a deadline on the thread's own condition, so it has to be woken
        // directly.
        if (auto state = FindThreadLocked(obj->id))
            WakeThreadLocked(*state);
        q5::NotifyObjectStateChanged();
    }
    return previous;
}

DWORD SuspendThread(HANDLE hThread) {
    Lock lock = LockState();
    auto obj = ThreadOfLocked(hThread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    // Only a thread that has not begun its routine can be held back; a running one is never
    // stopped, and the caller gets an error instead.
    if (obj->started) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return DWORD(-1);
    }
    return obj->suspendCount++;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    Lock lock = LockState();
    if (auto obj = ThreadOfLocked(hThread)) {
        // Kept only for GetThreadPriority to report; scheduling does not change.
        obj->priority = nPriority;
        return TRUE;
    }
    if (hThread == kCurrentThread)
        return TRUE; // a thread the layer did not start: accepted, not kept
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

int GetThreadPriority(HANDLE hThread) {
    Lock lock = LockState();
    if (auto obj = ThreadOfLocked(hThread))
        return obj->priority;
    // The same default that a new ThreadObject starts with.
    if (hThread == kCurrentThread)
        return THREAD_PRIORITY_NORMAL;
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
}

// Message maps.

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root of all map chains: its null base ends the walk in DispatchMessageMap, and its
    // single entry with a null thunk is the end mark AfxFindMessageEntry stops at.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {
// An entry with both ids 0 matches on the message alone, ignoring code and id. Otherwise the code
// must be equal and the id within the inclusive range: for 100 to 110, id 110 matches and 111 does
// not.
bool EntryMatches(const AFX_MSGMAP_ENTRY& e, UINT nMsg, UINT nCode, UINT nID) {
    if (e.nMessage != nMsg)
        return false;
    if (e.nID == 0 && e.nLastID == 0)
        return true;
    return e.nCode == nCode && nID >= e.nID && nID <= e.nLastID;
}
} // namespace

// The start may be in the middle of a table, which lets DispatchMessageMap continue behind an
// entry that declined. A null table gives null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT nMsg, UINT nCode, UINT nID) {
    for (; entries && entries->pfnThunk; ++entries)
        if (EntryMatches(*entries, nMsg, nCode, nID))
            return entries;
    return nullptr;
}

// Searches the most derived map first and then each base. A thunk returning false declines the
// message and the search goes on, so TRUE means that some handler took it.
BOOL CCmdTarget::DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, UINT nCode,
                                    UINT nID) {
    LRESULT local = 0;
    // Thunks can write through the pointer without a check even when the caller wants no result.
    LRESULT* out = result ? result : &local;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        // Stepping past the entry that declined is what keeps the same one from being found again
        // forever.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; (e = AfxFindMessageEntry(e, message, nCode, nID)); ++e)
            if (e->pfnThunk(this, message, wParam, lParam, out))
                return TRUE;
    }
    return FALSE;
}

// CWinThread.

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

// Closing the handle does not stop a thread that is still running.
CWinThread::~CWinThread() {
    if (m_hThread)
        CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // Started suspended so that m_hThread and m_nThreadID are set before it runs.
    DWORD id = 0;
    HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, &WinThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    // Once resumed, the thread may finish and delete this object, so only the local h is used from
    // here on.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(h);
    return TRUE;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }
DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

// The active window goes before the main window; the provider is asked only when both are null,
// and without a provider the answer is null.
CWnd* CWinThread::GetMainWnd() {
    if (m_pActiveWnd)
        return m_pActiveWnd;
    if (m_pMainWnd)
        return m_pMainWnd;
    q5::MainWndProvider provider = g_mainWndProvider.load();
    return provider ? provider() : nullptr;
}

// A thread object with neither a procedure nor an override of this ends at once through
// ExitInstance.
BOOL CWinThread::InitInstance() { return FALSE; }

// Alternates idle work with message handling. While the queue is empty, OnIdle gets 0, 1, 2 and so
// on until it returns FALSE; then PumpMessage blocks for the next message. The base OnIdle returns
// FALSE at once, so it runs once per idle period.
int CWinThread::Run() {
    BOOL idle = TRUE;
    LONG idleCount = 0;
    for (;;) {
        while (idle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = FALSE;
        }
        do {
            // GetMessage returns 0 for WM_QUIT, which is the normal way out of this loop.
            if (!PumpMessage())
                return ExitInstance();
            // Counting starts again at 0 only after a message that may have left new idle work.
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    // A message consumed here is neither translated nor dispatched to a window.
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    // Messages posted to the thread have no window to be dispatched to, so the thread's own
    // message map gets them first; those it declines still reach the hook.
    if (pMsg->hwnd == nullptr && DispatchThreadMessageEx(pMsg))
        return TRUE;
    if (q5::PreTranslateHook hook = g_preTranslate.load())
        return hook(pMsg);
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    (void)lCount;
    return FALSE;
}

// These two messages do not restart idle work; otherwise an OnIdle that causes repainting would
// keep setting itself off.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) { return pMsg->message != WM_PAINT && pMsg->message != 0x0118; }

// After Run this is the wParam of WM_QUIT, the code given to PostQuitMessage.
int CWinThread::ExitInstance() { return int(m_msgCur.wParam); }

// The object must come from new when m_bAutoDelete is set, and the caller must not touch it
// afterwards.
void CWinThread::Delete() {
    if (m_bAutoDelete)
        delete this;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg) {
    LRESULT result = 0;
    // The handler's result is dropped, as nobody waits for the answer to a posted message.
    return DispatchMessageMap(pMsg->message, pMsg->wParam, pMsg->lParam, &result);
}

namespace {
CWinThread* StartWinThread(CWinThread* thread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // Forced to start suspended, so the priority is set before the thread runs.
    // CWinThread::CreateThread sees the flag and leaves the resuming to this function.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        thread->Delete();
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    // After this an auto-deleting thread may end and free the object at any moment. A caller that
    // wants to use the returned pointer passes CREATE_SUSPENDED and resumes the thread itself.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}
} // namespace

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // This check is what makes the static_cast to CWinThread below valid.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CObject* obj = pThreadClass->CreateObject();
    if (!obj) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return StartWinThread(static_cast<CWinThread*>(obj), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (!pfnThreadProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return StartWinThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags,
                          lpSecurityAttrs);
}

// Does not return. On a layer thread it works by throwing, so a catch (...) on the way that does
// not rethrow would keep the thread running.
void AfxEndThread(UINT nExitCode, BOOL bDelete) { EndCallingThread(nExitCode, bDelete != FALSE); }

CWinThread* AfxGetThread() { return t_winThread; }

namespace q5 {
void SetCurrentWinThread(CWinThread* obj) { t_winThread = obj; }
// One slot for the whole process: a new hook replaces the last and null removes it. The atomic
// lets it change while other threads pump messages.
void SetPreTranslateHook(PreTranslateHook hook) { g_preTranslate.store(hook); }
void SetMainWndProvider(MainWndProvider provider) { g_mainWndProvider.store(provider); }
} // namespace q5
