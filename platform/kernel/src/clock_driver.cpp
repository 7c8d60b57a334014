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
};

void CountThread(const ThreadState& ts, void* context) {
    auto& c = *static_cast<Census*>(context);
    if (!ts.alive)
        return;
    ++c.state.threads;
    // A woken wait (a message posted to it, an object signalled, its
    // deadline come) is about to end; one not woken since it began has seen
    // everything there is and still waits. A sleeper's queue may hold
    // messages: they do not wake it.
    if (!ts.waiting || ts.wakePending || ts.waitDeadline <= c.now)
        return;
    ++c.state.settled;
    if (ts.waitDeadline < c.state.nextDeadline)
        c.state.nextDeadline = ts.waitDeadline;
}

ThreadsState QueryThreadsLocked() {
    Census c{{}, GetClock().TickMs()};
    ForEachThreadLocked(&CountThread, &c);
    return c.state;
}

std::atomic<bool> g_driverActive{false};
SteppedClock* g_steppedClock = nullptr;      // guarded by the state lock
std::atomic<std::uint64_t>* g_steps = nullptr; // guarded by the state lock

} // namespace

namespace detail {
bool DriverActive() { return g_driverActive.load(std::memory_order_relaxed); }
bool AllThreadsSettledLocked() { return QueryThreadsLocked().AllSettled(); }
void NoteThreadsSettled() { ThreadsSettled().notify_all(); }

bool StepClockLocked() {
    if (!g_steppedClock)
        return false;
    const ThreadsState st = QueryThreadsLocked();
    if (!st.AllSettled() || st.nextDeadline == UINT64_MAX)
        return false;
    const std::uint64_t now = g_steppedClock->TickMs();
    if (st.nextDeadline > now)
        g_steppedClock->Step(st.nextDeadline - now);
    g_steps->fetch_add(1, std::memory_order_relaxed);
    TimedWaitChanged().notify_all();
    WakeDueWaitersLocked(g_steppedClock->TickMs());
    return true;
}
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
    {
        Lock lock = LockState();
        g_steppedClock = &m_clock;
        g_steps = &m_steps;
    }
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
    {
        Lock lock = LockState();
        g_steppedClock = nullptr;
        g_steps = nullptr;
    }
    SetClock(nullptr);
}

void ClockDriver::Run() {
    Lock lock = LockState();
    while (!m_stop) {
        // The threads move the clock themselves when the last of them blocks;
        // this covers the other ways of settling (a thread ending).
        if (StepClockLocked())
            continue;
        // Woken when every thread is settled with no deadline to step to, or
        // a thread ends; the timeout guards against a change that announces
        // nothing.
        ThreadsSettled().wait_for(lock, std::chrono::milliseconds(5));
    }
}

} // namespace q5
