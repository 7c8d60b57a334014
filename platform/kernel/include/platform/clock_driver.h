// A clock that runs as fast as the program allows, for long recordings in
// little real time: the stepped clock moves only when every thread of the
// layer is blocked in a wait of the layer (a message wait, Sleep, a wait for
// objects) with nothing left in its queue, and then jumps straight to the
// earliest deadline among those waits. The threads run the same code as with
// the real clock and see the same gaps between their deadlines, however long
// their work takes in real time.
#pragma once

#include <platform/clock.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace q5 {

// A manual clock whose Sleep is a wait of the layer, so that a sleeping
// thread counts as blocked.
class SteppedClock : public ManualClock {
public:
    explicit SteppedClock(std::uint64_t startTickMs = 1000, std::int64_t startUtcMs = kDefaultUtcMs)
        : ManualClock(startTickMs, startUtcMs) {}
    void SleepMs(std::uint32_t ms) override;
    // Moves the clock; the caller wakes the waits that are due.
    void Step(std::uint64_t ms) { AdvanceQuietly(ms); }
};

// What the threads of the layer are doing now.
struct ThreadsState {
    std::size_t threads = 0;      // threads the layer knows
    std::size_t settled = 0;      // of them blocked since the last change, with an empty queue
    std::uint64_t nextDeadline = UINT64_MAX; // earliest deadline of their waits (none: UINT64_MAX)
    bool AllSettled() const { return threads > 0 && settled == threads; }
};
// Call it from a thread the layer does not know (it would count as busy).
ThreadsState QueryThreads();

// Installs a stepped clock and moves it from a thread of its own whenever
// every thread is settled and one of them waits for a deadline. Restores the
// real clock when destroyed. One at a time.
class ClockDriver {
public:
    // The date starts at startUtcMs (the real time of day by default).
    explicit ClockDriver(std::int64_t startUtcMs = RealUtcMs());
    ~ClockDriver();
    ClockDriver(const ClockDriver&) = delete;
    ClockDriver& operator=(const ClockDriver&) = delete;

    SteppedClock& Clock() { return m_clock; }
    // Steps taken so far.
    std::uint64_t Steps() const { return m_steps.load(std::memory_order_relaxed); }

    static std::int64_t RealUtcMs();

private:
    void Run();

    SteppedClock m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_steps{0};
    std::thread m_thread;
};

} // namespace q5
