/*
 * Lays out and paints pieces that several E1 windows share: the channel mark left of a port's
 * label, and a row of up to three tables. PlaceTablesSideBySide first picks one font for the
 * tables, then measures them and lets SpreadWithin adjust the start and the gap before it moves
 * them. Nothing is kept between calls; the windows and fonts belong to the caller.
 */
#include "E1Common.h"

#include "CL.h"
#include "Globals.h"
#include "PMListCtrl.h"

#include <algorithm>

namespace e1 {

void MakeRoomForMark(CWnd& parent, CWnd& label) {
    if (!label.m_hWnd)
        return;
    CRect r;
    label.GetWindowRect(&r);
    // SetWindowPos takes a child's place in the parent's client coordinates, while GetWindowRect
    // gives screen ones.
    parent.ScreenToClient(&r);
    const int width = std::max(0, int(r.Width()) - kMarkRoom);
    label.SetWindowPos(nullptr, r.left + kMarkRoom, r.top, width, r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintMarkAtLabel(CDC& dc, CWnd& parent, CWnd& label, BYTE port) {
    if (!label.m_hWnd)
        return;
    CRect r;
    label.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    CRect mark(r.left - kMarkRoom, r.top, r.left - kMarkRoom + 16, r.top + 17);
    CL::PaintCanalMark(&dc, &mark, port);
}

// x and gap are both input and result. With client 630, widths 300, 0, 310, x 10 and gap 20, 640
// pixels are needed; 20 are spare, so gap becomes 20 / 3 = 6 and x (20 - 6) / 2 = 7. Tables wider
// than the client leave both at 0.
void SpreadWithin(int clientWidth, const int* widths, int count, int& x, int& gap) {
    int sum = 0, shown = 0;
    for (int i = 0; i < count; ++i)
        if (widths[i] > 0)
            sum += widths[i], ++shown;
    if (shown == 0 || x + sum + gap * (shown - 1) <= clientWidth)
        return;
    const int spare = std::max(0, clientWidth - sum);
    gap = std::min(gap, spare / (shown + 1));
    x = std::min(x, std::max(0, (spare - gap * (shown - 1)) / 2));
}

void PlaceTablesSideBySide(CGlobals& g, const std::unique_ptr<CPMListCtrl> (&lists)[3], int clientWidth, bool wide,
                           int x, int gap, int top) {
    CFont* best = g.m_pFontValue;
    int narrowest = 0x7FFFFFFF;
    for (CFont* font : {g.m_pFontValue, g.m_pFontGrid, g.m_pFontRow, g.m_pFontToolTip, g.m_pFontPlot}) {
        if (!font)
            continue;
        int needed = x + 2 * gap;
        for (auto& list : lists)
            if (list && list->m_hWnd) {
                list->SetExternFont(font);
                needed += list->GetRowWidth() + 4;
            }
        if (needed < narrowest) {
            narrowest = needed;
            best = font;
        }
        // Only the value font ends the search early; the others compete on width, and a tie keeps
        // the earlier one.
        if (needed <= clientWidth && font == g.m_pFontValue)
            break;
    }
    int widths[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!lists[i] || !lists[i]->m_hWnd)
            continue;
        // The search left its last tried font in the lists, so the chosen one is set before the
        // final widths are taken.
        lists[i]->SetExternFont(best);
        if (wide)
            lists[i]->SetItemHeight(1);
        widths[i] = lists[i]->GetRowWidth() + 4;
    }
    SpreadWithin(clientWidth, widths, 3, x, gap);
    for (int i = 0; i < 3; ++i) {
        if (!widths[i])
            continue;
        lists[i]->SetWindowPos(nullptr, x, top, widths[i], lists[i]->GetListHeight() + 2, SWP_NOZORDER);
        x += widths[i] + gap;
    }
}

} // namespace e1
