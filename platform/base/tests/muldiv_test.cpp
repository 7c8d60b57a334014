#include <platform/wintypes.h>

#include <gtest/gtest.h>

#include <climits>

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {10, 300, 72, 42},          // 41.67: points to printer dots
        {1, 1, 2, 1},               // a half rounds up
        {-1, 1, 2, -1},             // and away from zero below it
        {3, 1, -2, -2},
        {-3, -1, 2, 2},
        {5, 3, 0, -1},              // no denominator
        {INT_MAX, 2, 2, INT_MAX},   // the product needs 64 bits
        {INT_MAX, 2, 1, -1},        // the result does not fit
        {INT_MIN, 1, 1, INT_MIN},
        {0, 123, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}
