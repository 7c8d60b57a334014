// The screen's columns within a rectangle where two pictures of it differ
// (the bars of a graph: its picture with a signal against one without).
// Shared by the instrument's and the desktop's tests of the voice windows.
#pragma once

#include <platform/raster.h>
#include <platform/ui.h>

#include <algorithm>
#include <vector>

inline std::vector<int> ChangedColumns(const q5::Raster& a, const q5::Raster& b, const CRect& r) {
    std::vector<int> columns;
    for (int x = std::max(0, int(r.left)); x < std::min(int(r.right), a.Width()); ++x)
        for (int y = std::max(0, int(r.top)); y < std::min(int(r.bottom), a.Height()); ++y)
            if (a.Get(x, y) != b.Get(x, y)) {
                columns.push_back(x);
                break;
            }
    return columns;
}
