// Scroll bars: the values of a window's own bars and of the "SCROLLBAR"
// control, their drawing, and the tracking of clicks on arrows, page areas
// and the thumb, reported as WM_HSCROLL / WM_VSCROLL.
#include "ctl_common.h"

#include <algorithm>

namespace q5::ui {

namespace {

// Positions along a bar, from its start.
struct Geometry {
    int length = 0;
    // Length of each arrow button; two of them never take more than the bar's length.
    int arrow = 0;
    // Measured from the start of the bar, so it includes the first arrow.
    int thumbStart = 0;
    int thumbLength = 0;  // 0: no thumb (nothing to scroll or no room)
};

// The last position at which a full page still fits: range 0 to 99 with page 10 gives 90. Pages 0
// and 1 both give max itself.
int MaxPos(const ScrollBarState& s) { return s.max - std::max(int(s.page) - 1, 0); }
// False when the page covers the whole range, as with 0 to 99 and page 100, where the last
// position is 0.
bool Needed(const ScrollBarState& s) { return MaxPos(s) > s.min; }

// Drawing and hit testing both use this, so what is clicked matches what is drawn. For length 200,
// thickness 16, range 0 to 99, page 10 and position 45, the arrows take 16 each and the shaft is
// 168. The thumb is 168 * 10 / 100 = 16 long and starts at 16 + 45 * 152 / 90 = 92.
Geometry MeasureScrollBar(int length, int thickness, const ScrollBarState& s) {
    Geometry g;
    g.length = length;
    g.arrow = std::min(thickness, length / 2);
    const int shaft = length - 2 * g.arrow;
    // Returning here leaves thumbLength at 0, which callers read as no thumb. Past this point
    // MaxPos is above min, so the clamp below has valid bounds.
    if (shaft <= 0 || !Needed(s) || s.disabled == ESB_DISABLE_BOTH) return g;
    const long range = long(s.max) - s.min + 1;
    // The thumb is to the shaft as the page is to the range, but at least 8 pixels long, or the
    // whole shaft if that is shorter. Without a page it is as long as the bar is thick.
    g.thumbLength = s.page ? int(std::max<long>(std::min<long>(shaft, long(shaft) * long(s.page) / range), std::min(8, shaft)))
                           : std::min(thickness, shaft);
    const int span = MaxPos(s) - s.min;
    // During a drag the thumb is placed by trackPos, so it follows the pointer even if the owner
    // has not yet stored a new pos.
    const int pos = std::clamp(s.tracking ? s.trackPos : s.pos, s.min, MaxPos(s));
    g.thumbStart = g.arrow + int(long(pos - s.min) * (shaft - g.thumbLength) / std::max(span, 1));
    return g;
}

enum class Zone { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Zones are half-open, so each offset belongs to one zone. Both arrows are tested before the thumb
// because they exist even when there is none; the shaft of a bar without a thumb gives None.
Zone ZoneAt(const Geometry& g, int offset) {
    if (offset < 0 || offset >= g.length) return Zone::None;
    if (offset < g.arrow) return Zone::LineUp;
    if (offset >= g.length - g.arrow) return Zone::LineDown;
    if (!g.thumbLength) return Zone::None;
    if (offset < g.thumbStart) return Zone::PageUp;
    if (offset < g.thumbStart + g.thumbLength) return Zone::Thumb;
    return Zone::PageDown;
}

// The result points into the window record, so callers use it while they hold the lock. SB_BOTH
// and unknown values give null.
ScrollBarState* Bar(Window& w, int bar) {
    switch (bar) {
    case SB_HORZ: return &w.hbar;
    case SB_VERT: return &w.vbar;
    case SB_CTL: return &w.ctlbar;
    default: return nullptr;
    }
}

// The order matters: the page limit depends on the range, and the position limit on both. With
// range 0 to 99, a page of 150 becomes 100, the last position becomes 0, and so does pos.
void ClampScrollBar(ScrollBarState& s) {
    if (s.max < s.min) s.max = s.min;
    s.page = std::min<UINT>(s.page, UINT(s.max - s.min + 1));
    s.pos = std::clamp(s.pos, s.min, std::max(s.min, MaxPos(s)));
}

// Applies a SCROLLINFO to a bar's values.
void ApplyScrollInfo(ScrollBarState& s, const SCROLLINFO& si) {
    if (si.fMask & SIF_RANGE) {
        s.min = si.nMin;
        s.max = si.nMax;
    }
    if (si.fMask & SIF_PAGE) s.page = si.nPage;
    if (si.fMask & SIF_POS) s.pos = si.nPos;
    // Clamping waits until every masked field is in, so a new position is judged by the range and
    // page that came with it.
    ClampScrollBar(s);
}

void FillScrollInfo(const ScrollBarState& s, SCROLLINFO& si) {
    if (si.fMask & SIF_RANGE) {
        si.nMin = s.min;
        si.nMax = s.max;
    }
    if (si.fMask & SIF_PAGE) si.nPage = s.page;
    if (si.fMask & SIF_POS) si.nPos = s.pos;
    // Outside a drag the track position is simply the current position.
    if (si.fMask & SIF_TRACKPOS) si.nTrackPos = s.tracking ? s.trackPos : s.pos;
}

// A window's bar appeared or went: its client area changed.
void ScrollFrameChanged(HWND h) {
    {
        // The lock covers just the lookup and the invalidation; it is released before WM_SIZE is
        // sent, since the window's handler runs arbitrary code.
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return;
        if (Visible(*w)) InvalidateScreen(ScreenRect(*w));
    }
    // Read after the style change, so the size sent is that of the new client area.
    RECT c{};
    GetClientRect(h, &c);
    SendMessage(h, WM_SIZE, 0, MAKELPARAM(unsigned(c.right), unsigned(c.bottom)));
}

// The control's bar is its whole client area and goes through WM_PAINT; a window's own bars belong
// to its frame.
void RedrawBar(HWND h, int bar) {
    if (bar == SB_CTL)
        InvalidateRect(h, nullptr, FALSE);
    else
        DrawFrame(h);
}

// Where a bar lies on the screen and which way it runs.
bool ScrollBarOnScreen(HWND h, int bar, RECT* r, bool* vertical) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return false;
    if (bar == SB_CTL) {
        *r = ClientRectScreen(*w);
        *vertical = w->style & SBS_VERT;
        return true;
    }
    const RECT wr = ScreenRect(*w);
    *vertical = bar == SB_VERT;
    *r = ScrollBarRect(*w, *vertical);
    OffsetRect(r, wr.left, wr.top);
    // An empty rectangle means there is no bar to track.
    return r->right > r->left;
}

} // namespace

void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollBarState& s, bool enabled) {
    ctl::FillSolid(dc, r, GetSysColor(COLOR_SCROLLBAR));
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    const Geometry g = MeasureScrollBar(length, thickness, s);
    // Maps a stretch along the bar to a rectangle across its full thickness, so the rest of the
    // drawing need not care about direction.
    auto along = [&](int a, int b) {
        return vertical ? RECT{r.left, r.top + a, r.right, r.top + b} : RECT{r.left + a, r.top, r.left + b, r.bottom};
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE), edge = GetSysColor(COLOR_BTNSHADOW);
    const RECT first = along(0, g.arrow), second = along(length - g.arrow, length);
    for (const RECT& a : {first, second}) {
        ctl::FillSolid(dc, a, face);
        ctl::Frame(dc, a, edge);
    }
    // An arrow looks active only if the bar is enabled, that arrow is not disabled and there is
    // something to scroll.
    const bool firstOn = enabled && !(s.disabled & ESB_DISABLE_LTUP) && Needed(s);
    const bool secondOn = enabled && !(s.disabled & ESB_DISABLE_RTDN) && Needed(s);
    ctl::Arrow(dc, first, vertical ? 0 : 2, GetSysColor(firstOn ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    ctl::Arrow(dc, second, vertical ? 1 : 3, GetSysColor(secondOn ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (g.thumbLength && enabled) {
        const RECT thumb = along(g.thumbStart, g.thumbStart + g.thumbLength);
        ctl::FillSolid(dc, thumb, face);
        ctl::Frame(dc, thumb, edge);
    }
}

// Handles one press from button down to the end of tracking. The bar's position is not changed
// here: the target window gets scroll messages and is expected to set it. Handlers may destroy
// windows meanwhile, so the window is looked up again under the lock instead of being kept as a
// pointer.
void TrackScrollBar(HWND h, int bar, POINT start) {
    RECT r{};
    bool vertical = false;
    if (!ScrollBarOnScreen(h, bar, &r, &vertical) || !IsWindowEnabled(h)) return;
    HWND target = h;
    LPARAM from = 0;
    // A control reports to its parent, or to its owner if it has no parent, and passes its own
    // handle in lParam. A window's own bars report to the window itself with lParam 0.
    if (bar == SB_CTL) {
        target = GetParent(h);
        if (!target) target = GetWindow(h, GW_OWNER);
        from = reinterpret_cast<LPARAM>(h);
    }
    const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    auto offset = [&](POINT p) { return vertical ? p.y - r.top : p.x - r.left; };
    // Returns a copy, so the lock is not held while messages are sent.
    auto state = [&]() -> ScrollBarState {
        Guard g(Lock());
        Window* w = Find(h);
        return w ? *Bar(*w, bar) : ScrollBarState{};
    };
    auto send = [&](UINT code, int pos) {
        // The message carries just the low 16 bits of the position. During a drag a handler can
        // read the full value through SIF_TRACKPOS.
        if (target) SendMessage(target, msg, MAKEWPARAM(code, unsigned(pos) & 0xFFFF), from);
    };
    const ScrollBarState s = state();
    const Geometry g = MeasureScrollBar(length, thickness, s);
    const Zone zone = ZoneAt(g, offset(start));
    if (zone == Zone::None || !Needed(s)) return;
    if ((zone == Zone::LineUp && (s.disabled & ESB_DISABLE_LTUP)) ||
        (zone == Zone::LineDown && (s.disabled & ESB_DISABLE_RTDN)))
        return;
    // A press on an arrow or page area sends one scroll message. The empty callback ignores mouse
    // events until tracking ends, and then SB_ENDSCROLL follows.
    if (zone != Zone::Thumb) {
        const UINT code = zone == Zone::LineUp     ? SB_LINEUP
                          : zone == Zone::LineDown ? SB_LINEDOWN
                          : zone == Zone::PageUp   ? SB_PAGEUP
                                                   : SB_PAGEDOWN;
        send(code, 0);
        ctl::TrackMouse(h, [](UINT, POINT) {});
        send(SB_ENDSCROLL, 0);
        return;
    }
    // Dragging the thumb: the track position follows the pointer.
    const int grab = offset(start) - g.thumbStart;
    // Pixels the thumb can travel; at least 1 because it is used as a divisor.
    const int room = std::max(1, length - 2 * g.arrow - g.thumbLength);
    const int span = MaxPos(s) - s.min;
    auto setTracking = [&](bool on, int pos) {
        Guard lock(Lock());
        if (Window* w = Find(h)) {
            Bar(*w, bar)->tracking = on;
            Bar(*w, bar)->trackPos = pos;
        }
    };
    int trackPos = s.pos;
    setTracking(true, trackPos);
    ctl::TrackMouse(h, [&](UINT m, POINT p) {
        if (m != WM_MOUSEMOVE && m != WM_LBUTTONUP) return;
        const int at = offset(p) - grab - g.arrow;
        // Converts pixels to a position, adding half of room to round to nearest. With room 152
        // and span 90, a thumb 76 pixels into the shaft gives (76 * 90 + 76) / 152 = 45. Pointers
        // beyond either end are clamped.
        const int pos = std::clamp(s.min + int((long(at) * span + room / 2) / room), s.min, MaxPos(s));
        // Moves too small to change the position send no message.
        if (pos == trackPos) return;
        trackPos = pos;
        // Stored before the message goes out, so a handler that calls GetScrollInfo sees the new
        // track position.
        setTracking(true, pos);
        send(SB_THUMBTRACK, pos);
        // The handler of the message just sent may have destroyed the window.
        if (IsWindow(h)) RedrawBar(h, bar);
    });
    if (!IsWindow(h)) return;
    // Sent while tracking is still on, so SIF_TRACKPOS still gives the final drag position. Once
    // tracking is off the thumb is drawn from pos, and returns to its old place if the owner did
    // not store the new one.
    send(SB_THUMBPOSITION, trackPos);
    setTracking(false, trackPos);
    send(SB_ENDSCROLL, 0);
    if (IsWindow(h)) RedrawBar(h, bar);
}

namespace {

// The "SCROLLBAR" control keeps its values in its window record (ctlbar).
LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_CREATE: {
        // Aligned bars take the standard thickness at one side of the given rectangle.
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
        const DWORD style = DWORD(cs->style);
        if (style & SBS_SIZEBOX) return 0;
        int x = cs->x, y = cs->y, cx = cs->cx, cy = cs->cy;
        if (style & SBS_VERT) {
            if (style & SBS_LEFTALIGN) cx = GetSystemMetrics(SM_CXVSCROLL);
            if (style & SBS_RIGHTALIGN) {
                // x must move before cx is replaced: a rectangle 100 wide with a 16 pixel bar
                // shifts by 84, keeping the right edge in place.
                x += cx - GetSystemMetrics(SM_CXVSCROLL);
                cx = GetSystemMetrics(SM_CXVSCROLL);
            }
        } else {
            if (style & SBS_TOPALIGN) cy = GetSystemMetrics(SM_CYHSCROLL);
            if (style & SBS_BOTTOMALIGN) {
                y += cy - GetSystemMetrics(SM_CYHSCROLL);
                cy = GetSystemMetrics(SM_CYHSCROLL);
            }
        }
        if (x != cs->x || y != cs->y || cx != cs->cx || cy != cs->cy)
            SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r{};
        GetClientRect(h, &r);
        ScrollBarState s;
        DWORD style = 0;
        {
            // The values are copied under the lock, and the drawing is done without it.
            Guard g(Lock());
            if (Window* win = Find(h)) {
                s = win->ctlbar;
                style = win->style;
            }
        }
        if (dc) {
            if (style & SBS_SIZEBOX)
                ctl::FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
            else
                DrawScrollBar(dc, r, style & SBS_VERT, s, !(style & WS_DISABLED));
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    // The class is registered with CS_DBLCLKS, so the second press of a quick pair arrives as a
    // double click and has to count as a press too.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // TrackScrollBar compares the point with a screen rectangle.
        ClientToScreen(h, &p);
        TrackScrollBar(h, SB_CTL, p);
        return 0;
    }
    // Keys only notify the parent, which is left to move the bar; each scroll code is followed by
    // SB_ENDSCROLL, as with the mouse.
    case WM_KEYDOWN: {
        UINT code;
        switch (w) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        const UINT sm = (ctl::Style(h) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        if (HWND parent = GetParent(h)) {
            SendMessage(parent, sm, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(h));
            SendMessage(parent, sm, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
        }
        return 0;
    }
    // Asks a dialog to pass the arrow keys on instead of using them to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<LPCSCROLLINFO>(l);
        int pos = 0;
        {
            Guard g(Lock());
            Window* win = Find(h);
            if (!win || !si) return 0;
            ApplyScrollInfo(win->ctlbar, *si);
            // A new range or page decides the disabled state afresh: both arrows go off if nothing
            // can be scrolled and SIF_DISABLENOSCROLL is set, otherwise both come on. A change of
            // position alone leaves it as it was.
            if (si->fMask & (SIF_RANGE | SIF_PAGE))
                win->ctlbar.disabled = !Needed(win->ctlbar) && (si->fMask & SIF_DISABLENOSCROLL) ? ESB_DISABLE_BOTH : 0;
            pos = win->ctlbar.pos;
        }
        if (w) InvalidateRect(h, nullptr, FALSE);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<LPSCROLLINFO>(l);
        Guard g(Lock());
        Window* win = Find(h);
        if (!win || !si) return FALSE;
        FillScrollInfo(win->ctlbar, *si);
        return TRUE;
    }
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = 0;
        {
            Guard g(Lock());
            Window* win = Find(h);
            if (!win) return 0;
            // All three messages return the previous position, including the two that set the
            // range.
            old = win->ctlbar.pos;
            if (msg == SBM_SETPOS) {
                win->ctlbar.pos = int(w);
            } else {
                win->ctlbar.min = int(w);
                win->ctlbar.max = int(l);
            }
            // A new range may leave the page or position outside it, so both are brought back in.
            ClampScrollBar(win->ctlbar);
        }
        // For SBM_SETPOS lParam is the redraw flag, but for the range messages it is the maximum,
        // so the message has to be checked as well.
        if ((msg == SBM_SETPOS && l) || msg == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case SBM_GETPOS: {
        Guard g(Lock());
        Window* win = Find(h);
        return win ? win->ctlbar.pos : 0;
    }
    case SBM_GETRANGE: {
        Guard g(Lock());
        Window* win = Find(h);
        if (!win) return 0;
        if (w) *reinterpret_cast<LPINT>(w) = win->ctlbar.min;
        if (l) *reinterpret_cast<LPINT>(l) = win->ctlbar.max;
        return 0;
    }
    case SBM_ENABLE_ARROWS: {
        {
            Guard g(Lock());
            Window* win = Find(h);
            if (!win) return FALSE;
            win->ctlbar.disabled = UINT(w) & ESB_DISABLE_BOTH;
        }
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

const bool s_scrollBarRegistered = [] {
    ctl::RegisterControl(u"SCROLLBAR", &ScrollBarProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui

using namespace q5::ui;

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
    if (!si) return 0;
    // A control's values are changed by its own window procedure, which also handles its disabled
    // state and redraw.
    if (bar == SB_CTL) return int(SendMessage(h, SBM_SETSCROLLINFO, WPARAM(redraw), reinterpret_cast<LPARAM>(si)));
    bool frameChanged = false;
    int pos = 0;
    {
        Guard g(Lock());
        Window* w = Find(h);
        ScrollBarState* s = w ? Bar(*w, bar) : nullptr;
        if (!s) return 0;
        ApplyScrollInfo(*s, *si);
        pos = s->pos;
        // A bar that is not needed goes (or is only disabled); one that is needed shows.
        if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
            const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
            const DWORD before = w->style;
            // The bar's visibility follows its values. When a needed bar returns, only a full
            // disable is lifted; a single arrow disabled through EnableScrollBar stays so. A bar
            // that is hidden keeps its values.
            if (Needed(*s)) {
                w->style |= flag;
                if (s->disabled == ESB_DISABLE_BOTH) s->disabled = 0;
            } else if (si->fMask & SIF_DISABLENOSCROLL) {
                s->disabled = ESB_DISABLE_BOTH;
            } else {
                w->style &= ~flag;
            }
            frameChanged = before != w->style;
        }
    }
    // A bar that appears or goes changes the client area, so the window is told whatever redraw
    // says. This runs after the lock is released.
    if (frameChanged)
        ScrollFrameChanged(h);
    else if (redraw)
        DrawFrame(h, true);  // only the bars changed
    // This is the position after clamping: asking for 95 with range 0 to 99 and page 10 returns
    // 90.
    return pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
    if (!si) return FALSE;
    if (bar == SB_CTL) return BOOL(SendMessage(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
    Guard g(Lock());
    Window* w = Find(h);
    ScrollBarState* s = w ? Bar(*w, bar) : nullptr;
    if (!s) return FALSE;
    FillScrollInfo(*s, *si);
    return TRUE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
    // Read first, because SetScrollInfo returns the new position and not the old one.
    const int old = GetScrollPos(h, bar);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(h, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND h, int bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // A failed lookup gives 0, the same as a bar standing at 0.
    return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND h, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // Checked separately because the result of SetScrollInfo is a position and cannot show
    // failure.
    if (!IsWindow(h)) return FALSE;
    SetScrollInfo(h, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND h, int bar, LPINT minPos, LPINT maxPos) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(h, bar, &si)) return FALSE;
    // Either pointer may be null; on failure neither target is written.
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
    if (bar == SB_CTL) {
        ShowWindow(h, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    bool changed;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return FALSE;
        DWORD flags = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
        const DWORD before = w->style;
        if (show)
            w->style |= flags;
        else
            w->style &= ~flags;
        // Compared so that a call that changes nothing causes no repaint and no WM_SIZE.
        changed = before != w->style;
    }
    if (changed) ScrollFrameChanged(h);
    return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows) {
    if (bar == UINT(SB_CTL)) return BOOL(SendMessage(h, SBM_ENABLE_ARROWS, arrows, 0));
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return FALSE;
        // SB_BOTH sets both bars. The mask keeps just the two arrow bits, and arrows of 0 enables
        // both again.
        if (bar == UINT(SB_HORZ) || bar == UINT(SB_BOTH)) w->hbar.disabled = arrows & ESB_DISABLE_BOTH;
        if (bar == UINT(SB_VERT) || bar == UINT(SB_BOTH)) w->vbar.disabled = arrows & ESB_DISABLE_BOTH;
    }
    DrawFrame(h);
    return TRUE;
}
