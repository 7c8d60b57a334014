/*
 * Scales an integer by a fraction in 64-bit arithmetic, rounding halves away from zero; -1 reports
 * a zero denominator or a quotient outside int.
 */
#include <platform/wintypes.h>

#include <climits>
#include <cstdint>

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = denominator < 0 ? -std::int64_t(denominator) : denominator;
    // 7 over 2 becomes (7 + 1) / 2 = 4.
    std::int64_t q = (magnitude + divisor / 2) / divisor;
    if ((product < 0) != (denominator < 0))
        q = -q;
    return q > INT_MAX || q < INT_MIN ? -1 : int(q);
}
