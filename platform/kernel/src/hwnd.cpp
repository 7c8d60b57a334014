// Window handles and the message functions.
#include "threads_internal.h"

#include <platform/clock.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace q5::detail;

namespace {

constexpr std::size_t kPostLimit = 10000; // posted messages per queue, as on Windows

// These are read without the state lock. Users load a hook into a local and test that copy, so a
// hook cleared in between cannot lead to a call through null.
std::atomic<q5::PaintSource> g_paintSource{nullptr};
std::atomic<q5::IdleHook> g_idleHook{nullptr};
std::atomic<HWND> g_mainWindow{nullptr};

// A filter value, not a window: it selects only messages posted to the thread itself, whose hwnd
// is null.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

bool Matches(HWND msgHwnd, UINT message, HWND filter, UINT lo, UINT hi) {
    if (filter == kThreadMessagesOnly) {
        if (msgHwnd != nullptr)
            return false;
    } else if (filter != nullptr && msgHwnd != filter) {
        return false;
    }
    // Zero for both bounds means no range at all. Otherwise both ends are included, so lo = hi =
    // WM_TIMER lets only timer messages through.
    if (lo == 0 && hi == 0)
        return true;
    return message >= lo && message <= hi;
}

// A timer keeps its own beat, as on Windows: the next message is due one
// period after the last due time, not after the moment the message was taken,
// so late takers do not slow it down. Periods missed entirely are skipped
// (one message, never a burst).
std::uint64_t NextDue(std::uint64_t due, UINT elapse, std::uint64_t now) {
    // An elapse of 0 counts as 1, which also keeps the division below from dividing by zero.
    const std::uint64_t period = std::max<UINT>(elapse, 1);
    // Needs now >= due, since the subtraction is unsigned; TakeLocked checks that first. With due
    // 1000, period 100 and now 1250 this gives 1000 + 100 * (2 + 1) = 1300, so the beats at 1100
    // and 1200 are skipped.
    return due + period * ((now - due) / period + 1);
}

// Finds the next message of the calling thread in Windows order; lock held.
bool TakeLocked(Lock& lock, ThreadState& self, HWND filter, UINT lo, UINT hi, bool remove, MSG* out) {
again:
    // Sent messages are answered before anything is taken, because their senders are blocked until
    // then. They are not returned to the caller.
    while (RunOneSentLocked(lock, self)) {
    }
    auto& q = self.posted;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (Matches(it->hwnd, it->message, filter, lo, hi)) {
            *out = *it;
            if (remove)
                q.erase(it);
            return true;
        }
    }
    // Quit is a flag, not a queue entry: WM_QUIT is made up here once no posted message matches,
    // and it ignores the filter. When only peeking, the flag stays set and the next call reports
    // it again.
    if (self.quit) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(self.quitCode), 0, DWORD(NowMs()), {0, 0}};
        if (remove)
            self.quit = false;
        return true;
    }
    if (q5::PaintSource paint = g_paintSource.load()) {
        // The paint source runs without the lock; what other threads post or
        // send meanwhile must not be missed, or the caller would wait for it.
        const std::size_t posted = q.size(), sent = self.sent.size();
        // The counts above are read before the lock is given up, so that they can be compared with
        // the state after the paint source returns.
        lock.unlock();
        const bool got = paint(self.id, filter, out, remove);
        lock.lock();
        if (got)
            return true;
        // Starting over keeps the order: a message that arrived during the paint call goes ahead
        // of timers.
        if (q.size() != posted || self.sent.size() != sent || self.quit)
            goto again;
    }
    const std::uint64_t now = NowMs();
    for (Timer& t : self.timers) {
        // The first due timer in list order wins, not the one that is longest overdue. A callback
        // travels in lParam, where DispatchMessage finds it.
        if (t.due <= now && Matches(t.hwnd, WM_TIMER, filter, lo, hi)) {
            *out = MSG{t.hwnd, WM_TIMER, WPARAM(t.id), LPARAM(reinterpret_cast<std::intptr_t>(t.proc)), DWORD(now),
                       {0, 0}};
            // A timer that is only peeked at stays due, so the next look finds it again.
            if (remove)
                t.due = NextDue(t.due, t.elapse, now);
            return true;
        }
    }
    return false;
}

// A thread may filter only on windows it owns itself; null and the thread-messages value name no
// window and pass.
bool CheckFilterLocked(ThreadState& self, HWND filter) {
    if (filter == nullptr || filter == kThreadMessagesOnly)
        return true;
    auto rec = FindWindowLocked(filter);
    return rec && !rec->remote && rec->threadId == self.id;
}

// Returns handles rather than records, so a caller can drop the lock and look each one up again
// later, when it may be gone.
std::vector<HWND> TopLevelWindowsLocked() {
    std::vector<HWND> out;
    for (auto& rec : AllWindowsLocked())
        if (!rec->remote && rec->parent == nullptr)
            out.push_back(rec->hwnd);
    return out;
}

// The common path of both send functions. A window of another process goes to SendRemote, one of
// the calling thread is called directly, and one of another thread gets a queued SentMessage that
// this thread waits for. On failure ok is false, the result is 0 and, for a local window, the last
// error is set.
LRESULT SendInternal(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* ok) {
    *ok = true;
    Lock lock = LockState();
    if (hWnd == HWND_BROADCAST) {
        // The windows are served one after another and each gets the full timeout: three windows
        // at 100 ms can take 300 ms or more. Single failures are not reported, and ok stays true.
        const std::vector<HWND> targets = TopLevelWindowsLocked();
        lock.unlock();
        for (HWND h : targets) {
            bool each = true;
            SendInternal(h, message, wParam, lParam, timeout, &each);
        }
        return 0;
    }
    auto rec = FindWindowLocked(hWnd);
    if (!rec) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        *ok = false;
        return 0;
    }
    if (rec->remote) {
        // The lock must not be held while waiting for another process; the shared pointer keeps
        // the record alive meanwhile.
        lock.unlock();
        return SendRemote(rec, message, wParam, lParam, timeout, ok);
    }
    // A thread the layer does not know (the display thread handing on the
    // user's input) is known only while its message is sent: it never waits
    // in a wait of the layer afterwards, and a known thread that never waits
    // would hold the stepped clock still for the rest of the program.
    const bool passing = !HasSelfLocked();
    // Does its work on each way out of the function. It is declared after the lock, so it is
    // destroyed first, while the lock object still exists.
    struct PassingThread {
        bool passing;
        Lock& lock;
        ~PassingThread() {
            if (!passing)
                return;
            // The direct call below returns with the lock released, but retiring the thread needs
            // it.
            if (!lock.owns_lock())
                lock.lock();
            RetireSelfLocked();
        }
    } forget{passing, lock};
    ThreadState& self = SelfLocked();
    if (rec->threadId == self.id) {
        // The window's code may call back into these functions, which take the lock again.
        lock.unlock();
        return CallWindow(rec, message, wParam, lParam);
    }
    auto target = FindThreadLocked(rec->threadId);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        *ok = false;
        return 0;
    }
    // Shared by sender and receiver, so it stays valid whichever of the two lets go of it last.
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hWnd;
    sm->message = message;
    sm->wParam = wParam;
    sm->lParam = lParam;
    target->sent.push_back(sm);
    q5::NotifyObjectStateChanged();
    const std::uint64_t deadline = DeadlineAfter(timeout);
    while (!sm->done) {
        // While it waits, the sender answers messages sent to it. Without this, two threads
        // sending to each other would both wait for good.
        if (RunOneSentLocked(lock, self))
            continue;
        // A message the receiver has begun is waited for: it may still use
        // what lParam points to.
        if (!sm->taken && deadline != kNoDeadline && NowMs() >= deadline) {
            // Removed under the same lock under which it was seen not to be taken, so the receiver
            // cannot start on it after the sender has returned and lParam's data may be gone.
            auto& q = target->sent;
            q.erase(std::remove(q.begin(), q.end(), sm), q.end());
            SetLastError(ERROR_TIMEOUT);
            *ok = false;
            return 0;
        }
        // Once the receiver has begun, the timeout no longer counts and only completion ends the
        // wait.
        WaitLocked(lock, sm->taken ? kNoDeadline : deadline);
    }
    return sm->result;
}

bool PostLocked(ThreadState& ts, const MSG& msg) {
    // With 10000 messages waiting, the next one is refused. Sent messages and the quit flag are
    // kept elsewhere and do not count.
    if (ts.posted.size() >= kPostLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    ts.posted.push_back(msg);
    // Only the receiving thread waits for its queue.
    WakeThreadLocked(ts);
    return true;
}

// For a parent P with a child C the order is: P gets WM_DESTROY, C gets WM_DESTROY and
// WM_NCDESTROY, then P gets WM_NCDESTROY. The record is forgotten only after that, so the handle
// still works inside these handlers.
void DestroyTree(const std::shared_ptr<WindowRecord>& rec) {
    CallWindow(rec, WM_DESTROY, 0, 0);
    // Collected after WM_DESTROY, so children the handler has already destroyed are not visited.
    // The copy lets the lock go before the recursion, which locks again and runs window code.
    std::vector<std::shared_ptr<WindowRecord>> children;
    {
        Lock lock = LockState();
        for (auto& r : AllWindowsLocked())
            if (r->parent == rec->hwnd && !r->remote)
                children.push_back(r);
    }
    for (auto& child : children)
        DestroyTree(child);
    CallWindow(rec, WM_NCDESTROY, 0, 0);
    Lock lock = LockState();
    ForgetWindowLocked(rec);
    // Clears the main window only if it is still this one. The exchange overwrites its first
    // argument on a mismatch, hence the local copy.
    HWND expected = rec->hwnd;
    g_mainWindow.compare_exchange_strong(expected, nullptr);
}

// Callers pass either a procedure or a handler and null for the other. Null texts become empty
// strings.
HWND NewWindow(WNDPROC proc, q5::WindowHandler* handler, LPCTSTR title, LPCTSTR className, HWND parent) {
    auto rec = std::make_shared<WindowRecord>();
    rec->proc = proc;
    rec->handler = handler;
    rec->title = title ? title : u"";
    rec->className = className ? className : u"";
    rec->parent = parent;
    HWND h;
    {
        Lock lock = LockState();
        // The creating thread becomes the owner: posted and sent messages are routed by this id,
        // so it is set before the window can be found.
        rec->threadId = SelfLocked().id;
        h = AddWindowLocked(rec);
    }
    if (parent == nullptr)
        EnsurePublished();
    return h;
}

} // namespace

// The message carries no window, so it is found only with a null filter or the thread-messages
// filter. A full queue also gives FALSE, with the last error set by PostLocked.
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Lock lock = LockState();
    auto ts = FindThreadLocked(idThread);
    if (!ts) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostLocked(*ts, MSG{nullptr, Msg, wParam, lParam, DWORD(NowMs()), {0, 0}}) ? TRUE : FALSE;
}

namespace {
// Posts to a window of this process: PostMessage's, with the input's point.
BOOL PostToWindow(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, POINT pt) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    if (!rec) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Posting does not reach windows of other processes, whereas sending does, through SendRemote.
    if (rec->remote) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // A window whose owning thread is not found is reported like a window that does not exist.
    auto ts = FindThreadLocked(rec->threadId);
    if (!ts) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostLocked(*ts, MSG{hWnd, Msg, wParam, lParam, DWORD(NowMs()), pt}) ? TRUE : FALSE;
}
} // namespace

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // Without a window the message goes to the caller's own queue.
    if (hWnd == nullptr)
        return PostThreadMessage(GetCurrentThreadId(), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST) {
        Lock lock = LockState();
        // The list and the look-ups share one hold of the lock, so each handle still has its
        // record. A full queue skips that window only; the result is TRUE all the same.
        for (HWND h : TopLevelWindowsLocked())
            if (auto ts = FindThreadLocked(FindWindowLocked(h)->threadId))
                PostLocked(*ts, MSG{h, Msg, wParam, lParam, DWORD(NowMs()), {0, 0}});
        return TRUE;
    }
    return PostToWindow(hWnd, Msg, wParam, lParam, POINT{0, 0});
}

// Differs from PostMessage in keeping the input's point, where PostMessage stores (0, 0), and in
// giving null and HWND_BROADCAST no special meaning.
BOOL q5::PostInputMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, POINT pt) {
    return PostToWindow(hWnd, Msg, wParam, lParam, pt);
}

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    bool ok = true;
    // The success flag is dropped: a failed send returns 0, just as a handler may.
    return SendInternal(hWnd, Msg, wParam, lParam, INFINITE, &ok);
}

LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                           DWORD_PTR* lpdwResult) {
    (void)fuFlags;
    bool ok = true;
    // The timeout covers only the time until the receiver begins the message; a handler that runs
    // longer is waited for.
    const LRESULT result = SendInternal(hWnd, Msg, wParam, lParam, uTimeout, &ok);
    if (lpdwResult)
        *lpdwResult = ok ? DWORD_PTR(result) : 0;
    return ok ? 1 : 0;
}

namespace {
// Tells the idle hook, without the lock, once per wait: true when it ran
// (the caller looks at its queue again before waiting).
bool RunIdleHookLocked(Lock& lock, bool& told) {
    // The flag is set before the hook runs and cleared by the callers only after a real wait, so a
    // hook that posts nothing cannot keep the loop spinning.
    const q5::IdleHook hook = g_idleHook.load();
    if (!hook || told)
        return false;
    told = true;
    lock.unlock();
    hook();
    lock.lock();
    return true;
}
} // namespace

// Returns -1 on bad arguments, FALSE for WM_QUIT and TRUE otherwise. As -1 is not zero, a loop
// that tests only for zero would go on after an error.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Lock lock = LockState();
    ThreadState& self = SelfLocked();
    if (!CheckFilterLocked(self, hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    bool idleTold = false;
    for (;;) {
        CheckTerminateLocked(self);
        if (TakeLocked(lock, self, hWnd, wMsgFilterMin, wMsgFilterMax, true, lpMsg)) {
            self.lastMessageTime = lpMsg->time;
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (RunIdleHookLocked(lock, idleTold))
            continue;
        // Nothing can slip in between the failed look and this wait: the lock is held from one to
        // the other, and after the idle hook, which runs without it, the queue is looked at again.
        // The next due timer limits the wait.
        WaitLocked(lock, NextTimerDueLocked(self));
        idleTold = false;
    }
}

// Does not wait for a message to arrive. WM_QUIT is returned as TRUE like any other message,
// unlike in GetMessage.
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock = LockState();
    ThreadState& self = SelfLocked();
    CheckTerminateLocked(self);
    if (!CheckFilterLocked(self, hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!TakeLocked(lock, self, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0, lpMsg))
        return FALSE;
    // Only a message that is really taken sets the time that GetMessageTime reports.
    if (wRemoveMsg & PM_REMOVE)
        self.lastMessageTime = lpMsg->time;
    return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
    if (!lpMsg)
        return 0;
    // Tested before the window, because a timer with a callback needs none. The callback gets the
    // current tick count, not the message's time.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        proc(lpMsg->hwnd, WM_TIMER, UINT_PTR(lpMsg->wParam), GetTickCount());
        return 0;
    }
    if (lpMsg->hwnd == nullptr)
        return 0;
    std::shared_ptr<WindowRecord> rec;
    {
        Lock lock = LockState();
        rec = FindWindowLocked(lpMsg->hwnd);
        if (!rec || rec->remote) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Only the owning thread may run the window's code. The block ends before the call, so the
        // handler runs without the lock.
        if (rec->threadId != SelfLocked().id) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return CallWindow(rec, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL TranslateMessage(const MSG* lpMsg) {
    (void)lpMsg;
    return FALSE;
}

void PostQuitMessage(int nExitCode) {
    Lock lock = LockState();
    ThreadState& self = SelfLocked();
    // Calling this again before WM_QUIT is taken just replaces the exit code; there is still one
    // WM_QUIT.
    self.quit = true;
    self.quitCode = nExitCode;
    q5::NotifyObjectStateChanged();
}

BOOL WaitMessage() {
    Lock lock = LockState();
    ThreadState& self = SelfLocked();
    bool idleTold = false;
    for (;;) {
        CheckTerminateLocked(self);
        // Takes nothing from the queue. The loop otherwise follows GetMessage: idle hook once,
        // look again, then wait until woken or until a timer is due.
        if (QueueStatusLocked(self) != 0)
            return TRUE;
        if (RunIdleHookLocked(lock, idleTold))
            continue;
        WaitLocked(lock, NextTimerDueLocked(self));
        idleTold = false;
    }
}

DWORD GetQueueStatus(UINT flags) {
    Lock lock = LockState();
    const DWORD bits = QueueStatusLocked(SelfLocked()) & flags;
    // Both halves carry the same bits: a status of 0x8 gives 0x00080008. On Windows the low half
    // means only what is new since the last call; here it is everything waiting.
    return (bits << 16) | bits;
}

DWORD GetMessageTime() {
    Lock lock = LockState();
    return SelfLocked().lastMessageTime;
}

BOOL IsWindow(HWND hWnd) {
    std::shared_ptr<WindowRecord> rec;
    {
        Lock lock = LockState();
        rec = FindWindowLocked(hWnd);
    }
    if (!rec)
        return FALSE;
    // The other process is asked after the lock has been released.
    return rec->remote ? (IsRemoteWindowAlive(rec) ? TRUE : FALSE) : TRUE;
}

BOOL DestroyWindow(HWND hWnd) {
    std::shared_ptr<WindowRecord> rec;
    {
        Lock lock = LockState();
        rec = FindWindowLocked(hWnd);
        if (!rec) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the owning thread may destroy a window, because DestroyTree calls its handlers
        // directly on the calling thread.
        if (rec->remote || rec->threadId != SelfLocked().id) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    DestroyTree(rec);
    return TRUE;
}

namespace {
std::atomic<q5::DefWindowProcHook> g_defHook{nullptr};
std::atomic<q5::TitleHook> g_titleHook{nullptr};
} // namespace

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
    // The inner block drops the lock before the hook, which can then read the new title through
    // GetWindowTitle.
    case WM_SETTEXT: {
        {
            Lock lock = LockState();
            auto rec = FindWindowLocked(hWnd);
            if (!rec)
                return FALSE;
            auto text = reinterpret_cast<LPCTSTR>(lParam);
            rec->title = text ? text : u"";
        }
        if (const q5::TitleHook hook = g_titleHook.load())
            hook(hWnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto buffer = reinterpret_cast<LPTSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        Lock lock = LockState();
        auto rec = FindWindowLocked(hWnd);
        const std::u16string title = rec ? rec->title : u"";
        // wParam counts the terminator. A title of 10 characters with wParam 5 copies 4, writes
        // the zero at index 4 and returns 4. The check above keeps the subtraction from wrapping
        // at 0.
        const std::size_t n = std::min<std::size_t>(title.size(), std::size_t(wParam) - 1);
        std::copy_n(title.data(), n, buffer);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        Lock lock = LockState();
        auto rec = FindWindowLocked(hWnd);
        return rec ? LRESULT(rec->title.size()) : 0;
    }
    // Closing means destroying unless the window handles WM_CLOSE itself and does not pass it on.
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    default: {
        // All other messages go to the installed hook; without one the answer is 0.
        const q5::DefWindowProcHook hook = g_defHook.load();
        return hook ? hook(hWnd, Msg, wParam, lParam) : 0;
    }
    }
}

void q5::SetDefWindowProcHook(DefWindowProcHook hook) { g_defHook.store(hook); }

void q5::SetTitleHook(TitleHook hook) { g_titleHook.store(hook); }

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : DefWindowProc(hWnd, Msg, wParam, lParam);
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    if (!rec) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpdwProcessId)
        *lpdwProcessId = rec->remote ? DWORD(rec->remotePid) : DWORD(getpid());
    // A window of another process gives its process id but thread id 0, so 0 alone does not prove
    // failure.
    return rec->remote ? 0 : rec->threadId;
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent as a message so that the window's own code sees the change and may handle it. For a
    // window of another thread this waits without a time limit.
    return SendMessage(hWnd, WM_SETTEXT, 0, LPARAM(lpString)) ? TRUE : FALSE;
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0)
        return 0;
    std::shared_ptr<WindowRecord> rec;
    bool own = false;
    {
        Lock lock = LockState();
        rec = FindWindowLocked(hWnd);
        if (!rec) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            lpString[0] = 0;
            return 0;
        }
        // A window of the calling thread is asked with WM_GETTEXT and may answer with its own
        // text. For others the stored title is copied, so the caller does not depend on another
        // thread answering.
        own = !rec->remote && rec->threadId == SelfLocked().id;
        if (!own) {
            // nMaxCount includes the terminator: with 1 only the zero is written and the result is
            // 0.
            const std::size_t n = std::min<std::size_t>(rec->title.size(), std::size_t(nMaxCount) - 1);
            std::copy_n(rec->title.data(), n, lpString);
            lpString[n] = 0;
            return int(n);
        }
    }
    return int(CallWindow(rec, WM_GETTEXT, WPARAM(nMaxCount), LPARAM(lpString)));
}

int GetWindowTextLength(HWND hWnd) {
    std::shared_ptr<WindowRecord> rec;
    {
        Lock lock = LockState();
        rec = FindWindowLocked(hWnd);
        if (!rec) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The same split as in GetWindowText, so the length and the text come from the same
        // source.
        if (rec->remote || rec->threadId != SelfLocked().id)
            return int(rec->title.size());
    }
    return int(CallWindow(rec, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetParent(HWND hWnd) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    // Null means either no parent or an unknown window.
    return rec ? rec->parent : nullptr;
}

namespace q5 {

HWND CreateWindowHandle(WNDPROC proc, LPCTSTR title, LPCTSTR className, HWND parent) {
    return NewWindow(proc, nullptr, title, className, parent);
}

HWND CreateWindowHandle(WindowHandler* handler, LPCTSTR title, LPCTSTR className, HWND parent) {
    return NewWindow(nullptr, handler, title, className, parent);
}

// The record keeps the bare pointer and does not own the handler. Unknown handles are ignored.
void SetWindowHandler(HWND hWnd, WindowHandler* handler) {
    Lock lock = LockState();
    if (auto rec = FindWindowLocked(hWnd))
        rec->handler = handler;
}

// Also decides whether the window counts as top-level for broadcasts, and with which parent
// DestroyTree takes it down. The new parent is not checked.
void SetWindowParentHandle(HWND hWnd, HWND parent) {
    Lock lock = LockState();
    if (auto rec = FindWindowLocked(hWnd))
        rec->parent = parent;
}

WindowHandler* GetWindowHandler(HWND hWnd) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    return rec ? rec->handler : nullptr;
}

WNDPROC GetWindowProc(HWND hWnd) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    return rec ? rec->proc : nullptr;
}

// Returns the previous procedure, which the new one can call through CallWindowProc. Null means an
// unknown window or one that had no procedure; CallWindowProc then uses DefWindowProc.
WNDPROC SetWindowProc(HWND hWnd, WNDPROC proc) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    if (!rec)
        return nullptr;
    WNDPROC old = rec->proc;
    rec->proc = proc;
    return old;
}

// Reads the stored title without sending WM_GETTEXT, so it works from any thread. The copy is made
// under the lock.
std::u16string GetWindowTitle(HWND hWnd) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    return rec ? rec->title : std::u16string();
}

std::u16string GetWindowClassName(HWND hWnd) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    return rec ? rec->className : std::u16string();
}

std::vector<HWND> GetWindows(bool topLevelOnly) {
    Lock lock = LockState();
    std::vector<HWND> out;
    for (auto& rec : AllWindowsLocked())
        if (!rec->remote && (!topLevelOnly || rec->parent == nullptr))
            out.push_back(rec->hwnd);
    return out;
}

bool IsRemoteWindow(HWND hWnd) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    return rec && rec->remote;
}

BOOL PostWindowCall(HWND hWnd, std::function<void()> call) {
    Lock lock = LockState();
    auto rec = FindWindowLocked(hWnd);
    if (!rec || rec->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ThreadState& self = SelfLocked();
    // On the owning thread the call runs at once, before this function returns, and without the
    // lock, so it may use the window functions. From another thread it is queued and runs later.
    if (rec->threadId == self.id) {
        lock.unlock();
        call();
        return TRUE;
    }
    auto target = FindThreadLocked(rec->threadId);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QueueCallLocked(*target, hWnd, std::move(call));
    return TRUE;
}

namespace {
std::mutex g_mainTitleLock;
std::u16string g_mainTitle; // the main window's caption when it became the main window
} // namespace

void SetMainWindow(HWND hWnd) {
    // Setting the same window again keeps the first title even if the caption has changed since,
    // and passing null keeps the last one.
    if (hWnd && g_mainWindow.load() != hWnd) {
        // Read before the title lock is taken, so the state lock and the title lock are not held
        // together.
        std::u16string title = GetWindowTitle(hWnd);
        std::lock_guard<std::mutex> g(g_mainTitleLock);
        g_mainTitle = std::move(title);
    }
    // Stored before the hook runs, so a hook that asks for the main window gets the new one.
    g_mainWindow.store(hWnd);
    // The program's title is its main window's: a new main window changes it.
    if (const q5::TitleHook hook = g_titleHook.load()) hook(hWnd);
}

HWND GetMainWindow() { return g_mainWindow.load(); }

std::u16string GetMainWindowFirstTitle() {
    std::lock_guard<std::mutex> g(g_mainTitleLock);
    return g_mainTitle;
}

void SetPaintSource(PaintSource source) { g_paintSource.store(source); }
void SetIdleHook(IdleHook hook) { g_idleHook.store(hook); }

void WakeThread(DWORD threadId) {
    (void)threadId;
    // Wakes all waiters, not just the given thread; message loops with nothing to take go back to
    // waiting.
    Lock lock = LockState();
    q5::NotifyObjectStateChanged();
}

} // namespace q5
