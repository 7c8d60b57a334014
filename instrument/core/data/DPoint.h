// tagDPoint: a point of two doubles (16 bytes), x then y. Tolerance masks
// hold frequency and level in it; the painters hold mask lines in points
// and pixels.
#pragma once

struct tagDPoint {
    double x;
    double y;
};
static_assert(sizeof(tagDPoint) == 16);
