// The scroll window's arithmetic, in pixels, apart from any window.
#pragma once

#include <platform/base.h>

struct CScrollSteps {
    CSize page;
    CSize line;
};
// A zero page step is a fifth of the total, a zero line step a tenth of the page.
CScrollSteps DefaultScrollSteps(CSize total);

struct CScrollBarState {
    CSize range;     // total - client, grown by the other bar
    CPoint position; // target position
    CSize client;    // client size without the bars needed
    bool bHorz = false;
    bool bVert = false;
};
// Which bars a total needs in a client area (bar space included) and where
// the position lands.
CScrollBarState GetScrollBarState(CSize total, CSize client, CPoint current, CSize barSpace);

// New position on a bar's axis for a scroll code.
int ScrollCodePosition(UINT nCode, int nCurrent, int nLine, int nPage, int nThumb);

// Vertical (or horizontal) wheel displacement; nLines -1 scrolls by pages.
int WheelDisplacement(int nDelta, int nLines, int nLineStep, int nPageStep);

