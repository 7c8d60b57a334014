/*
 * Works out scroll steps, bar visibility, positions and wheel distances from plain numbers, with
 * no state kept between calls. GetScrollBarState caps a position at the end of the range, while
 * ScrollCodePosition does no limiting, so its result can lie outside the range.
 */
#include "ScrollArithmetic.h"

#include <platform/controls.h>
#include <platform/winuser.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

CScrollSteps DefaultScrollSteps(CSize total) {
    CScrollSteps s;
    total.cx = std::abs(total.cx);
    total.cy = std::abs(total.cy);
    s.page = CSize(total.cx / 5, total.cy / 5);
    // Integer division: a total of 1000 gives a page of 200 and a line of 20, but below 50 the
    // line step is 0.
    s.line = CSize(s.page.cx / 10, s.page.cy / 10);
    return s;
}

CScrollBarState GetScrollBarState(CSize total, CSize client, CPoint current, CSize barSpace) {
    CScrollBarState s;
    s.range = CSize(total.cx - client.cx, total.cy - client.cy);
    if (s.range.cx > 0) {
        s.bHorz = true;
        s.range.cy += barSpace.cy;
    }
    // One bar's thickness can make the other necessary. Total 95x120 in a client of 100x100 with
    // 16 pixel bars: the range is -5x20, the vertical bar makes it 11x20, so the horizontal bar
    // comes too and the range ends at 11x36.
    if (s.range.cy > 0) {
        s.bVert = true;
        s.range.cx += barSpace.cx;
        if (!s.bHorz && s.range.cx > 0) {
            s.bHorz = true;
            s.range.cy += barSpace.cy;
        }
    }
    // Plain values: the layer's points and sizes are packed.
    auto target = [](bool bar, LONG position, LONG range) -> LONG {
        if (!bar)
            return 0;
        return position >= range ? (range > 0 ? range : 0) : position;
    };
    s.position = CPoint(target(s.bHorz, current.x, s.range.cx), target(s.bVert, current.y, s.range.cy));
    s.client = client;
    if (s.bHorz)
        s.client.cy -= barSpace.cy;
    if (s.bVert)
        s.client.cx -= barSpace.cx;
    return s;
}

int ScrollCodePosition(UINT nCode, int nCurrent, int nLine, int nPage, int nThumb) {
    switch (nCode) {
    case SB_LINEUP:
        return nCurrent - nLine;
    case SB_LINEDOWN:
        return nCurrent + nLine;
    case SB_PAGEUP:
        return nCurrent - nPage;
    case SB_PAGEDOWN:
        return nCurrent + nPage;
    case SB_THUMBTRACK:
        return nThumb;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return INT_MAX;
    default:
        return nCurrent;
    }
}

int WheelDisplacement(int nDelta, int nLines, int nLineStep, int nPageStep) {
    if (nLines == -1)
        return nDelta > 0 ? -nPageStep : nPageStep;
    const int n = MulDiv(-nDelta, nLines, 120);
    const long long d = (long long)n * nLineStep;
    // At most one page either way, which needs a page step that is not negative. The 64-bit
    // product cannot overflow before the clamp.
    return int(std::clamp<long long>(d, -nPageStep, nPageStep));
}
