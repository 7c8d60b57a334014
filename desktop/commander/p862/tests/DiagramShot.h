// Tests: the two diagrams a P.862 diagram view shows, cut from the screen
// (the row above them holds the record's date and channel).
#pragma once

#include "HorzGraph.h"
#include "P862Test.h"

#include <platform/raster.h>
#include <platform/screen.h>

#include <algorithm>

inline q5::Raster ShownDiagramsShot(CP862Test& view) {
    CRect all;
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        if (!view.Frame(d) || !view.Frame(d)->IsWindowVisible()) continue;
        CRect r;
        view.Frame(d)->GetWindowRect(&r);
        all = all.IsRectEmpty() ? r
                                : CRect(std::min(all.left, r.left), std::min(all.top, r.top),
                                        std::max(all.right, r.right), std::max(all.bottom, r.bottom));
    }
    const q5::Raster& screen = *q5::ui::GetScreen();
    q5::Raster shot(all.Width(), all.Height());
    for (int y = 0; y < all.Height(); ++y)
        for (int x = 0; x < all.Width(); ++x)
            shot.Set(x, y, screen.Get(all.left + x, all.top + y));
    return shot;
}
