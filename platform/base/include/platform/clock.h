// The one clock behind GetTickCount, Sleep, GetLocalTime, GetSystemTime,
// timers and waits. Tests install a manual clock and advance it, so timed
// behaviour is tested without real waits.
#pragma once

#include <cstdint>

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
};

// The clock in force; the real one unless a test installed another.
Clock& GetClock();
// Installs a clock (nullptr restores the real one). The caller keeps ownership.
void SetClock(Clock* clock);

} // namespace q5
