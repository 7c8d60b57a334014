// Shared state of threads, queues, windows and waits. Everything here is
// guarded by q5::ObjectStateMutex(): one lock for queues and waitable
// objects, so a thread can wait for objects and messages at once.
#pragma once

#include <platform/kernel_threads.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace q5::detail {

using Lock = std::unique_lock<std::mutex>;
constexpr std::uint64_t kNoDeadline = UINT64_MAX;

// Thrown by ExitThread and caught by the thread's start routine.
struct ThreadExit {
    DWORD code;
    bool deleteObject;
};

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool taken = false; // the receiver began it
    bool done = false;
    // A call carried to the window's thread (PostWindowCall), or to a thread
    // without a window (PostThreadCall, hwnd null): run there in place of the
    // window procedure; nobody waits for it.
    std::function<void()> call;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    std::uint64_t due;
    TIMERPROC proc;
};

class MutexObject;

struct ThreadState {
    DWORD id = 0;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool terminate = false;
    DWORD terminateCode = 0;
    bool alive = true;
    bool layerThread = false;
    DWORD lastMessageTime = 0;
    std::vector<std::weak_ptr<MutexObject>> ownedMutexes;
    // Inside WaitLocked: whether it waits, until when, and whether it has
    // been woken and not yet looked again. Each thread waits on its own
    // condition, so a message posted to one thread wakes only that one.
    bool waiting = false;
    bool wakePending = false;
    std::uint64_t waitDeadline = 0;
    std::condition_variable wake;
};

struct WindowRecord {
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    WNDPROC proc = nullptr;
    WindowHandler* handler = nullptr;
    std::u16string title;
    std::u16string className;
    HWND parent = nullptr;
    // Proxy of another program's window.
    bool remote = false;
    std::string socketPath;
    std::uint64_t remoteHwnd = 0;
    int remotePid = 0;
};

class MutexObject : public KernelObject, public std::enable_shared_from_this<MutexObject> {
public:
    MutexObject() : KernelObject(ObjectKind::Mutex) {}
    bool IsWaitable() const override { return true; }
    bool TryWait(bool consume) override;
    DWORD owner = 0;
    LONG recursion = 0;
    bool abandoned = false; // set when the owner ended; reported by the next wait
};

Lock LockState();
// Calling thread's state, created (with its queue) on first use. Lock held.
ThreadState& SelfLocked();
std::shared_ptr<ThreadState> FindThreadLocked(DWORD id);
// Registers the state of a thread the layer starts (before it runs).
std::shared_ptr<ThreadState> NewThreadStateLocked();
// The new thread adopts the state made for it.
void AdoptThreadState(std::shared_ptr<ThreadState> state);
// The calling thread's queue and windows end now (before its handle is signalled).
void RetireSelfLocked();
// True for a thread the layer started.
bool IsLayerThreadLocked();
// True when the calling thread has a state (the layer started it or it has
// used a queue, a wait or a window of the layer).
bool HasSelfLocked();
// Blocks until notified or the clock reaches deadline; lock held.
void WaitLocked(Lock& lock, std::uint64_t deadline);
std::uint64_t NowMs();
std::uint64_t DeadlineAfter(DWORD ms);
// Throws ThreadExit when TerminateThread asked the calling thread to end.
void CheckTerminateLocked(ThreadState& self);

std::shared_ptr<WindowRecord> FindWindowLocked(HWND hwnd);
// Calls the window (no lock held).
LRESULT CallWindow(const std::shared_ptr<WindowRecord>& rec, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the first message sent to the calling thread, releasing the lock
// meanwhile; false when none was waiting.
bool RunOneSentLocked(Lock& lock, ThreadState& self);
// Queues a call for the thread, run with its sent messages (hwnd null: a
// call for the thread itself).
void QueueCallLocked(ThreadState& target, HWND hwnd, std::function<void()> call);
// Carries a call to a thread that may have no window: run there, in order
// with its sent messages, the next time it looks at its messages (GetMessage,
// PeekMessage, a wait that takes sent messages). False when the thread is no
// thread of the layer. Takes the lock.
bool PostThreadCall(DWORD threadId, std::function<void()> call);
// Earliest due time of the thread's timers (kNoDeadline without timers).
std::uint64_t NextTimerDueLocked(const ThreadState& ts);
// QS_ bits of what the queue holds now.
DWORD QueueStatusLocked(const ThreadState& ts);
// Window messages of a destroyed window leave its thread's queue.
void ForgetWindowLocked(const std::shared_ptr<WindowRecord>& rec);

// Sends to a proxy window of another program (no lock held).
LRESULT SendRemote(const std::shared_ptr<WindowRecord>& rec, UINT message, WPARAM wParam, LPARAM lParam,
                   DWORD timeoutMs, bool* ok);
bool IsRemoteWindowAlive(const std::shared_ptr<WindowRecord>& rec);
// Starts publishing this program's top-level windows.
void EnsurePublished();
// New window record registered under a fresh handle. Lock held.
HWND AddWindowLocked(std::shared_ptr<WindowRecord> rec);
std::vector<std::shared_ptr<WindowRecord>> AllWindowsLocked();

// Waits with a deadline of threads the layer does not know wait here: woken
// by every change of state and also when the clock moves.
std::condition_variable& TimedWaitChanged();
// Wakes every waiting thread the layer knows (a change anyone may wait for),
// one thread (a message for it), or the threads whose deadline has come.
// Lock held.
void WakeAllWaitersLocked();
void WakeThreadLocked(ThreadState& ts);
void WakeDueWaitersLocked(std::uint64_t now);
// Calls fn for every thread the layer knows. Lock held.
void ForEachThreadLocked(void (*fn)(const ThreadState&, void*), void* context);
// Woken when the last busy thread begins a wait, or a thread ends (the
// stepped clock's driver).
std::condition_variable& ThreadsSettled();
// Whether a stepped clock's driver runs, and whether every thread is blocked
// since the last change (clock_driver.cpp). Lock held.
bool DriverActive();
bool AllThreadsSettledLocked();
// When every thread is settled and one waits for a deadline, moves the
// stepped clock to the earliest deadline and wakes the waits that are due;
// false when it cannot move. Lock held.
bool StepClockLocked();
// Tells the driver (lock held).
void NoteThreadsSettled();

} // namespace q5::detail
