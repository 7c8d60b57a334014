// The pixels of a line as Bresenham steps them, reachable at any step, so
// that a line is walked only where it can be seen, however far its ends lie.
#pragma once

#include <climits>
#include <cstdint>

namespace q5 {

// Raster coordinates: a logical coordinate plus the origins leaves the 32-bit
// range, so they stay in 64 bits until clipped.
using Coord = std::int64_t;

// A 64-bit value brought into the range of int.
constexpr int ClampToInt(Coord v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v); }

// The pixels of the line from (x0, y0) to (x1, y1) without its end point: one
// per step along the longer axis; the other axis moves one pixel where the
// exact line crosses the middle between two pixels (on the middle too).
class LineSteps {
public:
    LineSteps(Coord x0, Coord y0, Coord x1, Coord y1);

    // The number of pixels (the end point left out).
    Coord Count() const { return m_major; }
    // The steps [first, last] whose pixels lie in [left, right] x [top,
    // bottom] (every bound included); false when there are none.
    bool Clip(Coord left, Coord top, Coord right, Coord bottom, Coord& first, Coord& last) const;
    Coord X(Coord step) const { return m_x0 + m_sx * (m_steep ? Minor(step) : step); }
    Coord Y(Coord step) const { return m_y0 + m_sy * (m_steep ? step : Minor(step)); }

    // Calls plot(x, y) for the pixels of steps first ..= last.
    template <class Plot>
    void Walk(Coord first, Coord last, Plot&& plot) const {
        if (first > last) return;
        Coord x = X(first), y = Y(first);
        const Coord ax = m_steep ? m_minor : m_major, ay = m_steep ? m_major : m_minor;
        Coord err = Error(first);
        for (Coord n = first; n <= last; ++n) {
            plot(x, y);
            const Coord e2 = 2 * err;
            if (e2 >= -ay) {
                err -= ay;
                x += m_sx;
            }
            if (e2 <= ax) {
                err += ax;
                y += m_sy;
            }
        }
    }

private:
    // Pixels moved along the shorter axis by the given step.
    Coord Minor(Coord step) const;
    // The walk's error term at a step.
    Coord Error(Coord step) const;

    Coord m_x0, m_y0;
    Coord m_major, m_minor;  // lengths along the longer and the shorter axis
    int m_sx, m_sy;
    bool m_steep;            // the longer axis is y
};

} // namespace q5
