/*
 * Keeps the process-wide registry of thread states and window records, and builds blocking, waking
 * and cross-thread calls on it. A caller takes LockState, gets its own state from SelfLocked and
 * passes the lock to WaitLocked, which gives it up while blocked. Work from other threads arrives
 * in a state's sent queue and is run by RunOneSentLocked on the receiving thread. When a thread
 * ends, its state is retired: senders are released, owned mutexes abandoned and its windows
 * dropped. Functions with Locked in their name expect the caller to hold the lock.
 */
#include "threads_internal.h"

#include <platform/clock.h>

#include <algorithm>
#include <map>

namespace q5::detail {

namespace {

// Ids and window handles are handed out in steps of 4 (0x1000, 0x1004 and 0x10000, 0x10004), and
// an ended thread's id is not given out again. The ordered window map therefore lists windows in
// order of creation.
struct Registry {
    std::unordered_map<DWORD, std::shared_ptr<ThreadState>> threads;
    std::map<std::uintptr_t, std::shared_ptr<WindowRecord>> windows;
    DWORD nextThreadId = 0x1000;
    std::uintptr_t nextWindow = 0x10000;
};

Registry& Reg() {
    static Registry* reg = new Registry; // never destroyed: threads may end during exit
    return *reg;
}

void RetireLocked(ThreadState& ts);

// Removes the thread from the registry when it ends.
struct SelfSlot {
    std::shared_ptr<ThreadState> state;
    // Serves threads that end without RetireSelfLocked, such as those the layer did not start;
    // after RetireSelfLocked the slot is empty and nothing happens.
    ~SelfSlot() {
        if (!state)
            return;
        Lock lock = LockState();
        RetireLocked(*state);
    }
};

thread_local SelfSlot t_self;

void RetireLocked(ThreadState& ts) {
    ts.alive = false;
    // Drops the registry's reference, so the caller must hold another one while ts is used below.
    Reg().threads.erase(ts.id);
    // Senders still waiting get 0 instead of waiting for a thread that will never answer.
    for (auto& sm : ts.sent) {
        sm->result = 0;
        sm->done = true;
    }
    ts.sent.clear();
    ts.posted.clear();
    ts.timers.clear();
    for (auto& weak : ts.ownedMutexes) {
        // The entry may be a mutex that is destroyed or no longer owned by this thread; both are
        // skipped. Owner 0 lets the next TryWait take it, and abandoned tells that wait what
        // happened.
        if (auto m = weak.lock(); m && m->owner == ts.id) {
            m->owner = 0;
            m->recursion = 0;
            m->abandoned = true;
        }
    }
    ts.ownedMutexes.clear();
    // With this thread gone, all the remaining ones may be blocked, which is what the clock's
    // driver waits for.
    ThreadsSettled().notify_all();
    // Windows of an ended thread are gone.
    auto& windows = Reg().windows;
    for (auto it = windows.begin(); it != windows.end();) {
        // Remote records stand for another program's windows and do not end with a local thread.
        if (!it->second->remote && it->second->threadId == ts.id)
            it = windows.erase(it);
        else
            ++it;
    }
    NotifyObjectStateChanged();
}

void OnClockChange() {
    std::lock_guard<std::mutex> guard(ObjectStateMutex());
    // Only waits whose deadline has come are concerned.
    TimedWaitChanged().notify_all();
    WakeDueWaitersLocked(GetClock().TickMs());
}

void ListenToClock() {
    // The static initializer registers the listener exactly once, even when several threads arrive
    // together.
    static const int id = AddClockListener(&OnClockChange);
    (void)id;
}

} // namespace

// With consume false it only tells whether the caller could take the mutex. A second take by the
// owner raises recursion from 1 to 2 but adds no second entry to ownedMutexes.
bool MutexObject::TryWait(bool consume) {
    ThreadState& self = SelfLocked();
    if (owner != 0 && owner != self.id)
        return false;
    if (consume) {
        if (owner == 0) {
            owner = self.id;
            self.ownedMutexes.push_back(weak_from_this());
        }
        ++recursion;
    }
    return true;
}

Lock LockState() {
    ListenToClock(); // registered before the lock is taken: listeners take it
    return Lock(ObjectStateMutex());
}

ThreadState& SelfLocked() {
    if (!t_self.state) {
        auto ts = std::make_shared<ThreadState>();
        ts->id = Reg().nextThreadId;
        Reg().nextThreadId += 4;
        Reg().threads.emplace(ts->id, ts);
        t_self.state = std::move(ts);
    }
    return *t_self.state;
}

std::shared_ptr<ThreadState> FindThreadLocked(DWORD id) {
    auto it = Reg().threads.find(id);
    return it == Reg().threads.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadState> NewThreadStateLocked() {
    auto ts = std::make_shared<ThreadState>();
    ts->id = Reg().nextThreadId;
    Reg().nextThreadId += 4;
    // Marks a thread with ThreadMain below it to catch ThreadExit; EndCallingThread and
    // CheckTerminateLocked throw only on such threads.
    ts->layerThread = true;
    Reg().threads.emplace(ts->id, ts);
    return ts;
}

void AdoptThreadState(std::shared_ptr<ThreadState> state) { t_self.state = std::move(state); }

void RetireSelfLocked() {
    if (!t_self.state)
        return;
    RetireLocked(*t_self.state);
    // Empties the slot so that its destructor does not retire the state twice. A later SelfLocked
    // on this thread would register a new state under a new id.
    t_self.state.reset();
}

bool IsLayerThreadLocked() { return t_self.state && t_self.state->layerThread; }

bool HasSelfLocked() { return t_self.state != nullptr; }

std::uint64_t NowMs() { return GetClock().TickMs(); }

// The sum is 64 bits wide, so it does not wrap like a DWORD: at 5000 ms, a wait of 250 ends at
// 5250.
std::uint64_t DeadlineAfter(DWORD ms) { return ms == INFINITE ? kNoDeadline : NowMs() + ms; }

namespace {
// Marks the calling thread as blocked for the stepped clock's driver.
struct WaitMark {
    ThreadState* self;
    WaitMark(ThreadState* state, std::uint64_t deadline) : self(state) {
        if (!self)
            return;
        self->waiting = true;
        // Cleared before the clock may be stepped below, because that step can wake this very
        // thread. WaitLocked then finds the flag set and skips blocking, where the notification
        // alone would be lost.
        self->wakePending = false;
        self->waitDeadline = deadline;
        // The last thread to block moves the stepped clock itself, which
        // spares a round through the driver's thread on every step.
        if (DriverActive() && !StepClockLocked() && AllThreadsSettledLocked())
            NoteThreadsSettled();
    }
    ~WaitMark() {
        if (self) {
            self->waiting = false;
            self->wakePending = false;
        }
    }
};

void WakeLocked(ThreadState& ts) {
    // One notification per wait is enough; further wakes are skipped until the thread has left its
    // wait.
    if (ts.waiting && !ts.wakePending) {
        ts.wakePending = true;
        ts.wake.notify_one();
    }
}
} // namespace

void WakeAllWaitersLocked() {
    for (auto& entry : Reg().threads)
        WakeLocked(*entry.second);
}

void WakeThreadLocked(ThreadState& ts) { WakeLocked(ts); }

void WakeDueWaitersLocked(std::uint64_t now) {
    for (auto& entry : Reg().threads)
        if (entry.second->waitDeadline <= now)
            WakeLocked(*entry.second);
}

// May return before the deadline or without the awaited change, so callers test their condition
// again in a loop. The lock is held again on return.
void WaitLocked(Lock& lock, std::uint64_t deadline) {
    ThreadState* self = t_self.state.get();
    if (deadline == kNoDeadline) {
        WaitMark mark(self, deadline);
        // A thread without a state has no condition of its own and waits on the shared one.
        if (!(self && self->wakePending))
            (self ? self->wake : ObjectStateChanged()).wait(lock);
        return;
    }
    Clock& clock = GetClock();
    if (clock.TickMs() >= deadline)
        return;
    // A result of max() gives no real time to wait until; such a wait ends only by a wake, for
    // example from OnClockChange.
    const auto until = clock.SteadyDeadline(deadline);
    clock.BeginTimedWait();
    {
        WaitMark mark(self, deadline);
        std::condition_variable& cv = self ? self->wake : TimedWaitChanged();
        if (self && self->wakePending)
            ; // woken while blocking (the clock moved to its deadline)
        else if (until == std::chrono::steady_clock::time_point::max())
            cv.wait(lock);
        else
            cv.wait_until(lock, until);
    }
    clock.EndTimedWait();
}

// fn runs with the lock held and inside the loop, so it must not call LockState or add and remove
// threads.
void ForEachThreadLocked(void (*fn)(const ThreadState&, void*), void* context) {
    for (auto& [id, ts] : Reg().threads)
        fn(*ts, context);
}

std::condition_variable& ThreadsSettled() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

void CheckTerminateLocked(ThreadState& self) {
    if (self.terminate && self.layerThread) {
        // Cleared before the throw, so a check made while the stack unwinds does not throw a
        // second time. Threads the layer did not start have no handler for ThreadExit and are left
        // alone.
        self.terminate = false;
        throw ThreadExit{self.terminateCode, true};
    }
}

std::shared_ptr<WindowRecord> FindWindowLocked(HWND hwnd) {
    auto it = Reg().windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == Reg().windows.end() ? nullptr : it->second;
}

HWND AddWindowLocked(std::shared_ptr<WindowRecord> rec) {
    const std::uintptr_t key = Reg().nextWindow;
    Reg().nextWindow += 4;
    rec->hwnd = reinterpret_cast<HWND>(key);
    Reg().windows.emplace(key, rec);
    return rec->hwnd;
}

std::vector<std::shared_ptr<WindowRecord>> AllWindowsLocked() {
    std::vector<std::shared_ptr<WindowRecord>> out;
    for (auto& [key, rec] : Reg().windows)
        out.push_back(rec);
    return out;
}

void ForgetWindowLocked(const std::shared_ptr<WindowRecord>& rec) {
    Reg().windows.erase(reinterpret_cast<std::uintptr_t>(rec->hwnd));
    // If the owning thread has already ended, its queue went with it and there is nothing to
    // clean.
    if (auto ts = FindThreadLocked(rec->threadId)) {
        auto& q = ts->posted;
        q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == rec->hwnd; }), q.end());
        auto& t = ts->timers;
        t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == rec->hwnd; }), t.end());
        // Senders waiting for the window get 0 instead of waiting on.
        auto& sent = ts->sent;
        // Only messages not yet begun are still in this queue; one already taken finishes
        // normally. The result keeps its initial 0.
        for (auto& sm : sent)
            if (sm->hwnd == rec->hwnd)
                sm->done = true;
        sent.erase(std::remove_if(sent.begin(), sent.end(), [](const auto& sm) { return sm->done; }), sent.end());
        NotifyObjectStateChanged();
    }
}

// The handler wins over the window procedure, and a record with neither gets the default handling.
LRESULT CallWindow(const std::shared_ptr<WindowRecord>& rec, UINT message, WPARAM wParam, LPARAM lParam) {
    if (rec->handler)
        return rec->handler->HandleWindowMessage(rec->hwnd, message, wParam, lParam);
    if (rec->proc)
        return rec->proc(rec->hwnd, message, wParam, lParam);
    return DefWindowProc(rec->hwnd, message, wParam, lParam);
}

bool RunOneSentLocked(Lock& lock, ThreadState& self) {
    if (self.sent.empty())
        return false;
    std::shared_ptr<SentMessage> sm = self.sent.front();
    // Taken off before the lock is released, so a handler that looks at messages itself gets the
    // next one and not this one again.
    self.sent.pop_front();
    sm->taken = true;
    auto rec = FindWindowLocked(sm->hwnd);
    LRESULT result = 0;
    // If the window has gone, the message ends with 0 and a call meant for it is dropped. A call
    // with a null hwnd belongs to the thread and needs no window.
    if (rec || (!sm->hwnd && sm->call)) {
        lock.unlock();
        try {
            if (sm->call)
                sm->call();
            else
                result = CallWindow(rec, sm->message, sm->wParam, sm->lParam);
        } catch (...) {
            // Also the path of a ThreadExit thrown by the handler: the sender is released, and the
            // lock is held again as the caller expects, before the exception goes on.
            lock.lock();
            sm->done = true;
            NotifyObjectStateChanged();
            throw;
        }
        lock.lock();
    }
    sm->result = result;
    sm->done = true;
    NotifyObjectStateChanged();
    return true;
}

void QueueCallLocked(ThreadState& target, HWND hwnd, std::function<void()> call) {
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->message = WM_NULL;
    sm->wParam = 0;
    sm->lParam = 0;
    sm->call = std::move(call);
    target.sent.push_back(std::move(sm));
    NotifyObjectStateChanged();
}

bool PostThreadCall(DWORD threadId, std::function<void()> call) {
    Lock lock = LockState();
    auto target = FindThreadLocked(threadId);
    if (!target)
        return false;
    QueueCallLocked(*target, nullptr, std::move(call));
    // Means queued, not run: if the target ends first, RetireLocked discards the call.
    return true;
}

std::uint64_t NextTimerDueLocked(const ThreadState& ts) {
    std::uint64_t due = kNoDeadline;
    for (const Timer& t : ts.timers)
        due = std::min(due, t.due);
    return due;
}

// Worked out from the queues on every call. A pending quit counts as a posted message, and without
// timers the due time is kNoDeadline, so QS_TIMER stays off.
DWORD QueueStatusLocked(const ThreadState& ts) {
    DWORD bits = 0;
    if (!ts.sent.empty())
        bits |= QS_SENDMESSAGE;
    if (!ts.posted.empty() || ts.quit)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (NextTimerDueLocked(ts) <= NowMs())
        bits |= QS_TIMER;
    return bits;
}

} // namespace q5::detail
