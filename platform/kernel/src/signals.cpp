// The end signals: a handler that only writes to a pipe, and a thread that
// turns each byte into a call on the program's main thread.
#include <platform/signals.h>

#include "threads_internal.h"

#include <platform/threads.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_writeEnd{-1};

std::mutex& CloseLock() {
    static std::mutex lock;
    return lock;
}
struct CloseTarget {
    std::function<void(int)> close;
    DWORD thread = 0;
};
CloseTarget& Target() {
    static CloseTarget target;
    return target;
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

bool Deliver(int signal) {
    std::lock_guard<std::mutex> guard(CloseLock());
    const CloseTarget& t = Target();
    if (!t.close)
        return false;
    std::function<void(int)> close = t.close;
    return q5::detail::PostThreadCall(t.thread, [close, signal] { close(signal); });
}

// Never ends: the pipe lives as long as the program.
void Watch(int readEnd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(readEnd, &byte, 1);
        if (n == 1)
            Deliver(byte);
        else if (n < 0 && errno != EINTR)
            return;
    }
}

// The pipe and its reader, made once.
bool StartWatcher() {
    static const bool started = [] {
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
        Target().close = std::move(close);
        Target().thread = thread;
    }
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on; the second signal of a kind is the system's.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool ok = true;
    for (int signal : kEndSignals)
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

bool RequestClose() { return Deliver(0); }

} // namespace q5
