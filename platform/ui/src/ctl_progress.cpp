// The progress bar ("msctls_progress32"): a frame filled in proportion to a
// position inside a range; left to right, or bottom to top with PBS_VERTICAL.
#include "ctl_common.h"

#include <platform/commctrl.h>

#include <algorithm>

namespace q5::ui {
namespace {

// State kept for each window: ProgressProc makes an entry on WM_NCCREATE and erases it on
// WM_NCDESTROY. Without an entry, painting falls back to these defaults.
struct Progress {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
};

ctl::States<Progress>& ProgressStates() {
    static ctl::States<Progress> s;
    return s;
}

// Using the larger of low and high as the upper bound keeps std::clamp valid for an inverted
// range; the result is then low.
int ClampProgress(const Progress& p, int pos) { return std::clamp(pos, p.low, std::max(p.low, p.high)); }

void PaintProgress(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Progress p;
    if (Progress* s = ProgressStates().Get(h)) p = *s;
    if (dc) {
        RECT r{};
        GetClientRect(h, &r);
        ctl::FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
        ctl::Frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
        // An empty or inverted range shows no fill, and the test below also rules out a zero
        // divisor. With range 0 to 100, position 30 and an inner width of 200, the fill is 30 *
        // 200 / 100 = 60 pixels.
        const long span = long(p.high) - p.low;
        if (span > 0 && r.right > r.left && r.bottom > r.top) {
            const long done = long(ClampProgress(p, p.pos)) - p.low;
            RECT fill = r;
            if (ctl::Style(h) & PBS_VERTICAL)
                fill.top = r.bottom - int(done * (r.bottom - r.top) / span);
            else
                fill.right = r.left + int(done * (r.right - r.left) / span);
            if (fill.right > fill.left && fill.bottom > fill.top) ctl::FillSolid(dc, fill, GetSysColor(COLOR_HIGHLIGHT));
        }
    }
    EndPaint(h, &ps);
}

// Sets the position (kept in the range); returns the one before.
LRESULT SetPos(HWND h, Progress& p, long pos) {
    const int old = p.pos;
    // The clamp runs on the long value first, so a sum from PBM_DELTAPOS or PBM_STEPIT is cut to
    // the range before it is narrowed to int.
    p.pos = ClampProgress(p, int(std::clamp<long>(pos, p.low, std::max(p.low, p.high))));
    if (p.pos != old) InvalidateRect(h, nullptr, FALSE);
    return old;
}

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // The entry must exist before the lookup that follows, or the handlers would see a null state.
    if (msg == WM_NCCREATE) ProgressStates().Make(h);
    Progress* p = ProgressStates().Get(h);
    switch (msg) {
    case WM_NCDESTROY: ProgressStates().Erase(h); return q5::UiDefWindowProc(h, msg, w, l);
    case WM_PAINT: PaintProgress(h); return 0;
    // PaintProgress fills the whole client area itself, so no separate erase is needed.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: InvalidateRect(h, nullptr, FALSE); return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        if (!p) return 0;
        // The old range is packed before it is overwritten; each limit keeps just its low 16 bits.
        const LRESULT old = MAKELPARAM(unsigned(p->low) & 0xFFFF, unsigned(p->high) & 0xFFFF);
        if (msg == PBM_SETRANGE) {
            p->low = int(LOWORD(DWORD(l)));
            p->high = int(HIWORD(DWORD(l)));
        } else {
            p->low = int(w);
            p->high = int(l);
        }
        // The position must follow the new limits: 80 becomes 50 when the range shrinks to 0 to
        // 50.
        p->pos = ClampProgress(*p, p->pos);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE: {
        if (!p) return 0;
        if (auto* r = reinterpret_cast<PBRANGE*>(l)) *r = PBRANGE{p->low, p->high};
        return w ? p->low : p->high;
    }
    case PBM_SETPOS: return p ? SetPos(h, *p, int(w)) : 0;
    case PBM_DELTAPOS: return p ? SetPos(h, *p, long(p->pos) + int(w)) : 0;
    case PBM_GETPOS: return p ? p->pos : 0;
    case PBM_SETSTEP: {
        if (!p) return 0;
        const int old = p->step;
        p->step = int(w);
        return old;
    }
    case PBM_STEPIT: {
        if (!p) return 0;
        // Past the end the bar starts over from the beginning.
        long next = long(p->pos) + p->step;
        // With range 0 to 100 and step 10, 95 goes to 105 and wraps to 5, while 90 stops at
        // exactly 100. A negative step wraps the other way. SetPos clamps whatever is still
        // outside after one wrap.
        if (next > p->high) next = p->low + (next - p->high);
        if (next < p->low) next = p->high - (p->low - next);
        return SetPos(h, *p, next);
    }
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

const bool s_progressRegistered = [] {
    ctl::RegisterControl(PROGRESS_CLASS, &ProgressProc);
    return true;
}();

} // namespace
} // namespace q5::ui

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
