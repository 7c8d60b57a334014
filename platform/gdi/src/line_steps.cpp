#include "line_steps.h"

#include <algorithm>

namespace q5 {

namespace {

// Products of two lengths need more than 64 bits, unless both lie below
// 2^30 (every line on a screen): 64-bit arithmetic is much cheaper then.
using Wide = __int128;
constexpr Coord kNarrow = Coord(1) << 30;
bool Narrow(Coord v) { return v > -kNarrow && v < kNarrow; }

template <class T>
T CeilDiv(T num, T den) {  // den > 0
    const T q = num / den;
    return q * den < num ? q + 1 : q;
}

// The steps [lo, hi] where start + sign x step lies in [low, high].
void AxisSteps(Coord start, int sign, Coord low, Coord high, Coord& lo, Coord& hi) {
    lo = sign > 0 ? low - start : start - high;
    hi = sign > 0 ? high - start : start - low;
}

} // namespace

LineSteps::LineSteps(Coord x0, Coord y0, Coord x1, Coord y1)
    : m_x0(x0), m_y0(y0), m_sx(x0 < x1 ? 1 : -1), m_sy(y0 < y1 ? 1 : -1) {
    const Coord ax = x1 > x0 ? x1 - x0 : x0 - x1, ay = y1 > y0 ? y1 - y0 : y0 - y1;
    m_steep = ay > ax;
    m_major = m_steep ? ay : ax;
    m_minor = m_steep ? ax : ay;
}

// The walk moves the shorter axis on the step into n when
// major x (2 x moved + 1) <= 2 x minor x n, which gives
// moved(n) = floor((2 x minor x n + major) / (2 x major)).
Coord LineSteps::Minor(Coord step) const {
    if (m_major == 0) return 0;
    if (Narrow(m_major) && Narrow(step)) return (2 * m_minor * step + m_major) / (2 * m_major);
    return Coord((2 * Wide(m_minor) * step + m_major) / (2 * Wide(m_major)));
}

// The walk's error is |dx| (1 + y steps) - |dy| (1 + x steps).
Coord LineSteps::Error(Coord step) const {
    const Coord moved = Minor(step);
    const Coord ix = m_steep ? moved : step, iy = m_steep ? step : moved;
    const Coord ax = m_steep ? m_minor : m_major, ay = m_steep ? m_major : m_minor;
    if (Narrow(m_major) && Narrow(step)) return ax * (1 + iy) - ay * (1 + ix);
    return Coord(Wide(ax) * (1 + iy) - Wide(ay) * (1 + ix));
}

bool LineSteps::Clip(Coord left, Coord top, Coord right, Coord bottom, Coord& first, Coord& last) const {
    if (m_major == 0 || left > right || top > bottom) return false;
    const Coord major0 = m_steep ? m_y0 : m_x0, minor0 = m_steep ? m_x0 : m_y0;
    const int majorSign = m_steep ? m_sy : m_sx, minorSign = m_steep ? m_sx : m_sy;
    Coord lo, hi;
    AxisSteps(major0, majorSign, m_steep ? top : left, m_steep ? bottom : right, lo, hi);
    first = std::max<Coord>(lo, 0);
    last = std::min<Coord>(hi, m_major - 1);
    // The pixels moved along the shorter axis must lie in [low, high].
    Coord low, high;
    AxisSteps(minor0, minorSign, m_steep ? left : top, m_steep ? right : bottom, low, high);
    if (m_minor == 0) {
        if (low > 0 || high < 0) return false;
    } else {
        // moved(n) >= low from n = ceil((2 major low - major) / (2 minor));
        // moved(n) <= high while n < (2 major high + major) / (2 minor).
        Wide from, to;
        if (Narrow(m_major) && Narrow(low) && Narrow(high)) {
            const Coord a = m_major, b = m_minor;
            from = CeilDiv(2 * a * low - a, 2 * b);
            to = CeilDiv(2 * a * high + a, 2 * b) - 1;
        } else {
            const Wide a = m_major, b = m_minor;
            from = CeilDiv(2 * a * low - a, 2 * b);
            to = CeilDiv(2 * a * high + a, 2 * b) - 1;
        }
        if (from > first) first = from > Wide(last) ? last + 1 : Coord(from);
        if (to < last) last = to < Wide(first) ? first - 1 : Coord(to);
    }
    return first <= last;
}

} // namespace q5
