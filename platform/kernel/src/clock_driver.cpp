// The stepped clock and its driver.
#include <platform/clock_driver.h>

#include "threads_internal.h"

#include <chrono>

namespace q5 {

using namespace detail;

void SteppedClock::SleepMs(std::uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    Lock lock = LockState();
    SelfLocked(); // a sleeper must be known to count as blocked
    const std::uint64_t deadline = TickMs() + ms;
    while (TickMs() < deadline)
        WaitLocked(lock, deadline);
}

namespace {

struct Census {
    ThreadsState state;
    std::uint64_t now;
    std::uint64_t generation;
};

void CountThread(const ThreadState& ts, void* context) {
    auto& c = *static_cast<Census*>(context);
    if (!ts.alive)
        return;
    ++c.state.threads;
    // A wait begun before the latest change (a message posted, an object
    // signalled, the clock moved) may be ending right now; one begun after it
    // has seen everything there is and still waits. A sleeper's queue may
    // hold messages: they do not wake it.
    if (!ts.waiting || ts.waitGeneration != c.generation || ts.waitDeadline <= c.now)
        return;
    ++c.state.settled;
    if (ts.waitDeadline < c.state.nextDeadline)
        c.state.nextDeadline = ts.waitDeadline;
}

ThreadsState QueryThreadsLocked() {
    Census c{{}, GetClock().TickMs(), StateGeneration()};
    ForEachThreadLocked(&CountThread, &c);
    return c.state;
}

std::atomic<bool> g_driverActive{false};

} // namespace

namespace detail {
bool DriverActive() { return g_driverActive.load(std::memory_order_relaxed); }
bool AllThreadsSettledLocked() { return QueryThreadsLocked().AllSettled(); }
void NoteThreadsSettled() { ThreadsSettled().notify_all(); }
} // namespace detail

ThreadsState QueryThreads() {
    Lock lock = LockState();
    return QueryThreadsLocked();
}

std::int64_t ClockDriver::RealUtcMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ClockDriver::ClockDriver(std::int64_t startUtcMs) : m_clock(1000, startUtcMs) {
    SetClock(&m_clock);
    g_driverActive = true;
    m_thread = std::thread([this] { Run(); });
}

ClockDriver::~ClockDriver() {
    {
        Lock lock = LockState();
        m_stop = true;
        ThreadsSettled().notify_all();
    }
    m_thread.join();
    g_driverActive = false;
    SetClock(nullptr);
}

void ClockDriver::Run() {
    Lock lock = LockState();
    while (!m_stop) {
        const ThreadsState st = QueryThreadsLocked();
        if (st.AllSettled() && st.nextDeadline != UINT64_MAX) {
            const std::uint64_t now = m_clock.TickMs();
            lock.unlock();
            m_clock.Advance(st.nextDeadline - now);
            m_steps.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
            continue;
        }
        // Woken when the last busy thread begins a wait or a thread ends; the
        // timeout only guards against a change that announces nothing.
        ThreadsSettled().wait_for(lock, std::chrono::milliseconds(5));
    }
}

} // namespace q5
