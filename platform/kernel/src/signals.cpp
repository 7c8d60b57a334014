// The end signals: a handler that only writes to a pipe, and a thread that
// turns the first into a call on the program's main thread and ends the
// program on a later one only when its close has stopped moving.
#include <platform/signals.h>

#include "threads_internal.h"

#include <platform/clock.h>
#include <platform/clock_driver.h>
#include <platform/threads.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::uint32_t kDefaultStillMs = 5000;
// A clock that stopped with the close (a stepped clock whose threads all
// wait without a deadline) is backed by real time, this many times longer.
constexpr std::uint32_t kRealTimeFactor = 4;
// Real-time period at which a repeated signal looks at the close again.
constexpr int kStuckLookMs = 20;

std::atomic<int> g_writeEnd{-1};

// Gives the signal the action (SIG_DFL, SIG_IGN); true when it was ignored
// before. Async-signal-safe.
bool SetSignalAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    struct sigaction before {};
    return ::sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN;
}

// Set when the layer loads, before the program's main: SIGPIPE ignored, and
// whether the caller had ignored it already (then the children keep that).
const bool g_sigpipeInheritedIgnored = SetSignalAction(SIGPIPE, SIG_IGN);

// Never destroyed: the signal thread outlives the program's statics.
std::mutex& CloseLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Everything under CloseLock.
struct CloseState {
    std::function<void(int)> close;
    DWORD thread = 0;
    bool asked = false;   // a signal carried the close since the handlers were armed
    int repeated = 0;     // a signal that came after it (0: none)
    q5::Clock* stepClock = nullptr; // the clock stepTick was read on
    std::uint64_t stepTick = 0;
    std::uint64_t stepReal = 0;          // RealMsLocked at the step
    q5::Clock* realClock = nullptr;      // stands for real time (tests); null: the steady clock
    std::uint32_t stillMs = kDefaultStillMs;
    std::function<void()> cut;
};
CloseState& State() {
    static auto* state = new CloseState;
    return *state;
}

std::uint64_t RealMsLocked(const CloseState& s) {
    if (s.realClock)
        return s.realClock->TickMs();
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void MarkStepLocked(CloseState& s) {
    s.stepClock = &q5::GetClock();
    s.stepTick = s.stepClock->TickMs();
    s.stepReal = RealMsLocked(s);
}

bool StuckLocked(CloseState& s) {
    if (!s.asked)
        return false;
    // Another clock (the fast clock's end restores the real one) counts from
    // the moment it is first seen; real time goes on.
    q5::Clock& clock = q5::GetClock();
    const std::uint64_t now = clock.TickMs();
    if (&clock != s.stepClock || now < s.stepTick) {
        s.stepClock = &clock;
        s.stepTick = now;
    }
    // A stepped clock jumps to the next deadline whenever every thread
    // waits, however short the real wait: its time says nothing of a close
    // that stands still, and only real time bounds it.
    const bool stepped = dynamic_cast<q5::SteppedClock*>(&clock) != nullptr;
    if (!stepped && now - s.stepTick >= s.stillMs)
        return true;
    const std::uint64_t real = RealMsLocked(s);
    return real >= s.stepReal && real - s.stepReal >= std::uint64_t(s.stillMs) * kRealTimeFactor;
}

// Async-signal-safe: one write, errno kept.
void OnEndSignal(int signal) {
    const int saved = errno;
    const int fd = g_writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

bool PostCloseLocked(const CloseState& s, int signal) {
    std::function<void(int)> close = s.close;
    return q5::detail::PostThreadCall(s.thread, [close, signal] { close(signal); });
}

// The first signal carries the close; a later one only waits for it.
void TakeSignal(int signal) {
    std::lock_guard<std::mutex> guard(CloseLock());
    CloseState& s = State();
    if (!s.close)
        return;
    if (s.asked) {
        s.repeated = signal;
        return;
    }
    s.asked = true;
    MarkStepLocked(s);
    PostCloseLocked(s, signal);
}

// The close is stuck and a signal asked again: what the program gave is cut,
// then the signal takes the system's action.
[[noreturn]] void EndStuckProgram(int signal) {
    std::function<void()> cut;
    {
        std::lock_guard<std::mutex> guard(CloseLock());
        cut = State().cut;
    }
    if (cut)
        cut();
    SetSignalAction(signal, SIG_DFL);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

// Never ends: the pipe lives as long as the program.
void Watch(int readEnd) {
    for (;;) {
        int end = 0;
        bool waiting = false;
        {
            std::lock_guard<std::mutex> guard(CloseLock());
            CloseState& s = State();
            if (s.repeated && StuckLocked(s))
                end = s.repeated;
            else
                waiting = s.repeated != 0;
        }
        if (end)
            EndStuckProgram(end); // out of the lock: the cut may take a while
        pollfd look{readEnd, POLLIN, 0};
        const int ready = ::poll(&look, 1, waiting ? kStuckLookMs : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0)
            continue;
        unsigned char byte = 0;
        const ssize_t n = ::read(readEnd, &byte, 1);
        if (n == 1)
            TakeSignal(byte);
        else if (n == 0 || (n < 0 && errno != EINTR))
            return;
    }
}

// The pipe and its reader, made once.
bool StartWatcher() {
    static const bool started = [] {
        // The reader looks at the clock in force under CloseLock; a clock
        // being replaced waits here until that look is over, so that it is
        // not destroyed under it.
        q5::AddClockListener([] { std::lock_guard<std::mutex> guard(CloseLock()); });
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // A full pipe drops the byte rather than blocking the handler.
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        g_writeEnd.store(fds[1]);
        std::thread([readEnd = fds[0]] { Watch(readEnd); }).detach();
        return true;
    }();
    return started;
}

} // namespace

namespace q5 {

bool CloseOnEndSignals(std::function<void(int signal)> close) {
    if (!StartWatcher())
        return false;
    const DWORD thread = ::GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> guard(CloseLock());
        CloseState& s = State();
        s.close = std::move(close);
        s.thread = thread;
        s.asked = false;
        s.repeated = 0;
    }
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on; every signal of a kind comes to the handler.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    // A hang-up or a terminal's Ctrl-C that the caller set to be ignored
    // (nohup, a background job of a script) stays ignored: the caller asked
    // that they not reach the program. SIGTERM, the way to stop a program
    // started so, is always taken. Signals a spawner held back are released
    // here (one that came meanwhile arrives now, or is dropped if ignored).
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndSignals) {
        struct sigaction inherited {};
        const bool keepIgnored = signal != SIGTERM && ::sigaction(signal, nullptr, &inherited) == 0 &&
                                 inherited.sa_handler == SIG_IGN;
        if (!keepIgnored)
            ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
        sigaddset(&held, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
    return ok;
}

void SetChildSignals(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    if (!g_sigpipeInheritedIgnored) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes, &pipe);
        flags |= POSIX_SPAWN_SETSIGDEF;
    }
    ::posix_spawnattr_setflags(&attributes, flags);
}

void SetChildSignalsAfterFork() {
    if (!g_sigpipeInheritedIgnored)
        SetSignalAction(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool SigpipeInheritedIgnored() { return g_sigpipeInheritedIgnored; }

bool CloseWasAsked() {
    std::lock_guard<std::mutex> guard(CloseLock());
    return State().asked;
}

void SetStuckCloseRealClock(Clock* clock) {
    std::lock_guard<std::mutex> guard(CloseLock());
    CloseState& s = State();
    s.realClock = clock;
    s.stepReal = RealMsLocked(s);
}

bool RequestClose() {
    std::lock_guard<std::mutex> guard(CloseLock());
    const CloseState& s = State();
    return s.close && PostCloseLocked(s, 0);
}

void NoteCloseProgress() {
    std::lock_guard<std::mutex> guard(CloseLock());
    MarkStepLocked(State());
}

void SetStuckClose(std::uint32_t stillMs, std::function<void()> cut) {
    std::lock_guard<std::mutex> guard(CloseLock());
    CloseState& s = State();
    s.stillMs = stillMs;
    s.cut = std::move(cut);
}

bool CloseIsStuck() {
    std::lock_guard<std::mutex> guard(CloseLock());
    return StuckLocked(State());
}

} // namespace q5
