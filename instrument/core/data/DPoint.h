// A point of two doubles (16 bytes), shared by the tolerance masks of the
// engine and the painters' mask lines: x in points, y in values or pixels.
#pragma once

struct tagDPoint {
    double x;
    double y;
};
static_assert(sizeof(tagDPoint) == 16);
