// The one clock behind GetTickCount, Sleep, GetLocalTime, GetSystemTime,
// timers and waits. Tests install a manual clock and advance it, so timed
// behaviour is tested without real waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace q5 {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic count (GetTickCount wraps it to 32 bits).
    virtual std::uint64_t TickMs() = 0;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UtcMs() = 0;
    // Blocks the calling thread for ms of this clock's time.
    virtual void SleepMs(std::uint32_t ms) = 0;

    // The real time at which TickMs() reaches tickMs, for waits on a
    // condition variable. A clock that is not real answers time_point::max():
    // its waiters are woken by the advance listeners instead.
    virtual std::chrono::steady_clock::time_point SteadyDeadline(std::uint64_t tickMs) {
        (void)tickMs;
        return std::chrono::steady_clock::time_point::max();
    }
    // A thread announces that it blocks until a deadline of this clock (and
    // that it stopped), so that a test can wait until it is blocked before
    // advancing a manual clock.
    virtual void BeginTimedWait() {}
    virtual void EndTimedWait() {}
};

// The clock in force; the real one unless a test installed another.
Clock& GetClock();
// Installs a clock (nullptr restores the real one). The caller keeps ownership.
void SetClock(Clock* clock);

// Listeners run after a manual clock moved forward and after a clock was
// installed, on the thread that did it, so that code waiting on its own
// condition variable with a deadline checks the deadline again. A listener
// must not install clocks or add listeners.
int AddClockListener(std::function<void()> listener);
void RemoveClockListener(int id);

// The system's clock: steady for ticks, the system clock for the date.
class RealClock : public Clock {
public:
    std::uint64_t TickMs() override;
    std::int64_t UtcMs() override;
    void SleepMs(std::uint32_t ms) override;
    std::chrono::steady_clock::time_point SteadyDeadline(std::uint64_t tickMs) override;
};

// A clock that moves only when told. Advance wakes sleepers and timed waits
// whose deadline passed. Thread-safe.
class ManualClock : public Clock {
public:
    // 2026-01-01 00:00:00 UTC, a fixed date for tests.
    static constexpr std::int64_t kDefaultUtcMs = 1767225600000;

    explicit ManualClock(std::uint64_t startTickMs = 1000, std::int64_t startUtcMs = kDefaultUtcMs);

    std::uint64_t TickMs() override;
    std::int64_t UtcMs() override;
    void SleepMs(std::uint32_t ms) override;
    void BeginTimedWait() override;
    void EndTimedWait() override;

    // Moves the tick count and the date forward by ms.
    void Advance(std::uint64_t ms);
    // Sets the date without moving the tick count.
    void SetUtcMs(std::int64_t utcMs);
    // Threads now blocked in Sleep or a wait with a deadline on this clock.
    std::size_t Waiters();
    // Blocks (on a condition, not by sleeping) until at least n threads are
    // blocked in Sleep or a timed wait on this clock.
    void WaitForWaiters(std::size_t n);

protected:
    // Moves the clock without telling the listeners, for a clock whose
    // owner wakes the waiters itself.
    void AdvanceQuietly(std::uint64_t ms);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_tick;
    std::int64_t m_utc;
    std::size_t m_waiters = 0;
};

// Installs a manual clock for the lifetime of the object (tests).
class ScopedManualClock : public ManualClock {
public:
    explicit ScopedManualClock(std::uint64_t startTickMs = 1000, std::int64_t startUtcMs = kDefaultUtcMs)
        : ManualClock(startTickMs, startUtcMs) {
        SetClock(this);
    }
    ~ScopedManualClock() override { SetClock(nullptr); }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
};

} // namespace q5
