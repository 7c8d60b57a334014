/*
 * Checks the replaceable clock: a manual clock stands still until it is advanced, and listeners
 * hear of the installed clock only.
 */
#include <platform/kernel.h>

#include <gtest/gtest.h>

namespace {

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    int calls = 0;
    const int id = q5::AddClockListener([&] { ++calls; });
    {
        q5::ScopedManualClock clock(500, 1000);
        EXPECT_EQ(calls, 1); // installing a clock wakes waiters too
        EXPECT_EQ(&q5::GetClock(), &clock);
        EXPECT_EQ(clock.TickMs(), 500u);
        clock.Advance(25);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(clock.TickMs(), 525u);
        EXPECT_EQ(clock.UtcMs(), 1025);
        // The listener count is 2 before this and 3 after the scope, so setting the date and
        // sleeping 0 ms add no calls beyond the one for restoring the clock.
        clock.SetUtcMs(-5); // the date moves alone
        EXPECT_EQ(clock.UtcMs(), -5);
        EXPECT_EQ(clock.TickMs(), 525u);
        EXPECT_EQ(clock.Waiters(), 0u);
        clock.SleepMs(0); // returns at once
    }
    EXPECT_EQ(calls, 3);
    q5::RemoveClockListener(id);
    q5::ManualClock other;
    other.Advance(1);
    EXPECT_EQ(calls, 3);
    EXPECT_NE(dynamic_cast<q5::RealClock*>(&q5::GetClock()), nullptr);
}

TEST(Clock, RealClockDeadlinesAreSteadyTime) {
    q5::RealClock real;
    using namespace std::chrono;
    EXPECT_EQ(duration_cast<milliseconds>(real.SteadyDeadline(5000).time_since_epoch()).count(), 5000);
    q5::ManualClock manual;
    // Manual time has no matching moment in steady time, so its deadline is the farthest one.
    EXPECT_EQ(manual.SteadyDeadline(5000), steady_clock::time_point::max());
}

} // namespace
