// The trackbar ("msctls_trackbar32"): a thumb that moves along a channel
// between a minimum and a maximum. Mouse and keys move it and report to the
// parent by WM_HSCROLL / WM_VSCROLL; every paint is announced to the parent by
// NM_CUSTOMDRAW, and every change of position repaints, because programs use
// that notification as their signal that the value changed.
#include "ctl_common.h"

#include <platform/commctrl.h>

#include <algorithm>

namespace q5::ui {
namespace {

// The state of one trackbar. pos is kept within min and max by passing each new value through
// ClampTrackbar. The default page of 20 agrees with the rule in RangeChanged, a fifth of 100.
struct Trackbar {
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    bool pageSet = false;  // otherwise the page follows the range (a fifth of it)
    int ticFreq = 1;
};

ctl::States<Trackbar>& TrackbarStates() {
    static ctl::States<Trackbar> s;
    return s;
}

constexpr int kThumbLength = 11;  // along the channel
constexpr int kTicSpace = 4;      // room for tick marks on a side
constexpr int kChannelThickness = 4;

// std::clamp needs its lower bound not to exceed the upper one. A reversed range, which can exist
// between setting the minimum and the maximum, collapses to the minimum: 10 to 5 gives 10.
int ClampTrackbar(const Trackbar& t, int pos) { return std::clamp(pos, t.min, std::max(t.min, t.max)); }

// The layout of a trackbar, in client coordinates.
struct TrackbarLayout {
    bool vertical = false;
    RECT client{};
    RECT channel{};
    RECT thumb{};
    int first = 0;  // pixel of the minimum along the channel
    int last = 0;   // pixel of the maximum
    bool ticsBefore = false, ticsAfter = false;  // above/left, below/right
};

// In a control 200 wide, first is 7 and last is 192. Position 50 of 0 to 100 then lies at 7 + 50 *
// 185 / 100 = 99, with the fraction dropped. An empty range puts the thumb at first and avoids
// dividing by zero.
int PixelOf(const TrackbarLayout& l, const Trackbar& t, int pos) {
    const long span = long(t.max) - t.min;
    if (span <= 0) return l.first;
    return l.first + int((long(ClampTrackbar(t, pos)) - t.min) * (l.last - l.first) / span);
}

TrackbarLayout MeasureTrackbar(HWND h, const Trackbar& t) {
    TrackbarLayout l;
    const DWORD style = ctl::Style(h);
    l.vertical = style & TBS_VERT;
    GetClientRect(h, &l.client);
    if (!(style & TBS_NOTICKS)) {
        l.ticsBefore = (style & TBS_BOTH) || (style & TBS_TOP);
        l.ticsAfter = (style & TBS_BOTH) || !(style & TBS_TOP);
    }
    const int along = l.vertical ? l.client.bottom : l.client.right;
    const int across = l.vertical ? l.client.right : l.client.bottom;
    // Half a thumb plus two pixels, so the thumb stays inside the client area at both ends. At
    // first = 7 it covers 2 to 13, and at 192 in a width of 200 it covers 187 to 198.
    const int inset = 2 + kThumbLength / 2;
    l.first = inset;
    // A control too short for any travel gets last equal to first. PosAt checks for that before it
    // divides.
    l.last = std::max(inset, along - inset - 1);
    const int bandStart = l.ticsBefore ? kTicSpace : 1;
    // At least one pixel thick, even in a very flat control. With a height of 30 and ticks below,
    // the band runs from 1 to 26 and the channel from 11 to 15.
    const int bandEnd = std::max(bandStart + 1, across - (l.ticsAfter ? kTicSpace : 1));
    const int mid = (bandStart + bandEnd) / 2;
    const int c0 = mid - kChannelThickness / 2, c1 = c0 + kChannelThickness;
    const int at = PixelOf(l, t, t.pos);
    const int t0 = at - kThumbLength / 2, t1 = t0 + kThumbLength;
    if (l.vertical) {
        l.channel = RECT{c0, l.first - 2, c1, l.last + 3};
        l.thumb = RECT{bandStart, t0, bandEnd, t1};
    } else {
        l.channel = RECT{l.first - 2, c0, l.last + 3, c1};
        l.thumb = RECT{t0, bandStart, t1, bandEnd};
    }
    return l;
}

// The position under a pixel along the channel.
int PosAt(const TrackbarLayout& l, const Trackbar& t, int pixel) {
    const long span = long(t.max) - t.min;
    const int room = l.last - l.first;
    if (span <= 0 || room <= 0) return t.min;
    // The inverse of PixelOf, rounded to the nearest position. Division truncates toward zero, so
    // half the room is added right of first and subtracted left of it. With first 7 and room 185,
    // pixel 99 gives (9200 + 92) / 185 = 50.
    const long p = t.min + ((long(pixel) - l.first) * span + (pixel >= l.first ? room / 2 : -room / 2)) / room;
    // Clamped while still a long, so a pointer far outside the control cannot give a value that
    // does not fit an int.
    return ClampTrackbar(t, int(std::clamp<long>(p, t.min, t.max)));
}

HWND TrackbarParent(HWND h) {
    HWND p = GetParent(h);
    // A window without a parent reports to its owner. Both may be missing, so callers test the
    // result.
    return p ? p : GetWindow(h, GW_OWNER);
}

LRESULT CustomDraw(HWND h, HDC dc, DWORD stage, const RECT& rc, DWORD_PTR item, UINT state) {
    HWND parent = TrackbarParent(h);
    // With nobody to ask, the default answer lets the control draw itself.
    if (!parent) return CDRF_DODEFAULT;
    NMCUSTOMDRAW cd{};
    cd.hdr = NMHDR{h, UINT_PTR(GetDlgCtrlID(h)), NM_CUSTOMDRAW};
    cd.dwDrawStage = stage;
    cd.hdc = dc;
    cd.rc = rc;
    cd.dwItemSpec = item;
    cd.uItemState = state;
    return SendMessage(parent, WM_NOTIFY, WPARAM(cd.hdr.idFrom), reinterpret_cast<LPARAM>(&cd));
}

void DrawTics(HDC dc, const TrackbarLayout& l, const Trackbar& t, DWORD style) {
    if (!l.ticsBefore && !l.ticsAfter) return;
    const COLORREF c = GetSysColor(COLOR_BTNTEXT);
    // Marks are one pixel wide and grow outward from the thumb band. On the near side a size of 3
    // covers 0 to 3 and a size of 2 covers 1 to 3, so the end marks are longer than those between.
    auto tic = [&](int at, int size) {
        const int across = l.vertical ? l.client.right : l.client.bottom;
        if (l.ticsBefore) {
            const RECT r = l.vertical ? RECT{kTicSpace - 1 - size, at, kTicSpace - 1, at + 1}
                                      : RECT{at, kTicSpace - 1 - size, at + 1, kTicSpace - 1};
            ctl::FillSolid(dc, r, c);
        }
        if (l.ticsAfter) {
            const int s = across - kTicSpace + 1;
            const RECT r = l.vertical ? RECT{s, at, s + size, at + 1} : RECT{at, s, at + 1, s + size};
            ctl::FillSolid(dc, r, c);
        }
    };
    tic(l.first, 3);
    tic(l.last, 3);
    if (!(style & TBS_AUTOTICKS) || t.ticFreq <= 0) return;
    const long span = long(t.max) - t.min;
    // Marks closer than two pixels would only blacken the side.
    if (span <= 0 || span / t.ticFreq > (l.last - l.first) / 2) return;
    // Both ends are left out because they were drawn above with the longer mark.
    for (long v = long(t.min) + t.ticFreq; v < t.max; v += t.ticFreq) tic(PixelOf(l, t, int(v)), 2);
}

void PaintTrackbar(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Trackbar t;
    // Painting works on a copy, so one paint shows one consistent state even if the parent moves
    // the thumb while it handles a notification.
    if (Trackbar* s = TrackbarStates().Get(h)) t = *s;
    const TrackbarLayout l = MeasureTrackbar(h, t);
    const DWORD style = ctl::Style(h);
    const bool enabled = ctl::Enabled(h);
    const UINT state = (GetFocus() == h ? CDIS_FOCUS : 0) | (enabled ? 0 : CDIS_DISABLED);
    if (dc) {
        const LRESULT answer = CustomDraw(h, dc, CDDS_PREPAINT, l.client, 0, state);
        // The parent's handler may have destroyed the control, or may have drawn everything itself
        // and asked to skip the rest.
        if (IsWindow(h) && !(answer & CDRF_SKIPDEFAULT)) {
            HBRUSH back = ctl::CtlColor(h, dc, WM_CTLCOLORSTATIC);
            FillRect(dc, &l.client, back ? back : GetSysColorBrush(COLOR_BTNFACE));
            // Draws one part, announcing it only if the parent asked for item notifications in its
            // answer to the first stage. The parent can skip a part or ask to be told after it, so
            // it can draw over the default look.
            auto part = [&](DWORD_PTR item, const RECT& r, auto draw) {
                if (answer & CDRF_NOTIFYITEMDRAW) {
                    const LRESULT a = CustomDraw(h, dc, CDDS_ITEMPREPAINT, r, item, state);
                    if (a & CDRF_SKIPDEFAULT) return;
                    draw();
                    if (a & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, dc, CDDS_ITEMPOSTPAINT, r, item, state);
                } else {
                    draw();
                }
            };
            // The order matters: the thumb is drawn last so that it covers the channel.
            part(TBCD_TICS, l.client, [&] { DrawTics(dc, l, t, style); });
            part(TBCD_CHANNEL, l.channel, [&] {
                ctl::FillSolid(dc, l.channel, GetSysColor(COLOR_WINDOW));
                ctl::Frame(dc, l.channel, GetSysColor(COLOR_BTNSHADOW));
            });
            part(TBCD_THUMB, l.thumb, [&] {
                ctl::FillSolid(dc, l.thumb, GetSysColor(enabled ? COLOR_BTNFACE : COLOR_WINDOW));
                ctl::Frame(dc, l.thumb, GetSysColor(state & CDIS_FOCUS ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
            });
            if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, dc, CDDS_POSTPAINT, l.client, 0, state);
        }
    }
    EndPaint(h, &ps);
}

// Sets the position; true when it changed.
bool MoveThumb(HWND h, int pos) {
    // This neither repaints nor reports. Callers do both, because a step does them even without a
    // change while a drag does them only after one.
    Trackbar* t = TrackbarStates().Get(h);
    if (!t) return false;
    pos = ClampTrackbar(*t, pos);
    if (pos == t->pos) return false;
    t->pos = pos;
    return true;
}

void Report(HWND h, UINT code, int pos = 0) {
    HWND parent = TrackbarParent(h);
    if (!parent) return;
    const UINT msg = (ctl::Style(h) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // The message has 16 bits for the position, so a larger one is cut: 70000 arrives as 4464.
    // TBM_GETPOS returns the full value. Codes sent without a position carry 0.
    SendMessage(parent, msg, MAKEWPARAM(code, unsigned(pos) & 0xFFFF), reinterpret_cast<LPARAM>(h));
}

// A user's step: the position moves, the control repaints, the parent hears.
void StepTrackbar(HWND h, UINT code) {
    Trackbar* t = TrackbarStates().Get(h);
    if (!t) return;
    // The new value may leave the range, since MoveThumb clamps it. From 95 with a page of 20 the
    // sum is 115 and the thumb stops at 100.
    int pos = t->pos;
    switch (code) {
    case TB_LINEUP: pos -= t->line; break;
    case TB_LINEDOWN: pos += t->line; break;
    case TB_PAGEUP: pos -= t->page; break;
    case TB_PAGEDOWN: pos += t->page; break;
    case TB_TOP: pos = t->min; break;
    case TB_BOTTOM: pos = t->max; break;
    default: break;
    }
    // The result is ignored on purpose: at the end of the range a key or click still repaints and
    // still reaches the parent.
    MoveThumb(h, pos);
    InvalidateRect(h, nullptr, FALSE);
    Report(h, code);
}

void ClickTrackbar(HWND h, LPARAM l) {
    if (!ctl::Enabled(h)) return;
    SetFocus(h);
    // Looked up after SetFocus, because the focus messages run other handlers that could destroy
    // the control.
    Trackbar* t = TrackbarStates().Get(h);
    if (!t) return;
    const TrackbarLayout lay = MeasureTrackbar(h, *t);
    const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    const int along = lay.vertical ? p.y : p.x;
    if (PtInRect(&lay.thumb, p)) {
        // Dragging the thumb: the position follows the pointer.
        const int grab = along - PixelOf(lay, *t, t->pos);
        ctl::TrackMouse(h, [&](UINT m, POINT screen) {
            if ((m != WM_MOUSEMOVE && m != WM_LBUTTONUP) || !IsWindow(h)) return;
            ScreenToClient(h, &screen);
            Trackbar* now = TrackbarStates().Get(h);
            if (!now) return;
            // The layout is the one from the start of the drag, but the state is read anew, so a
            // range changed by the parent takes effect at once.
            const int pos = PosAt(lay, *now, (lay.vertical ? screen.y : screen.x) - grab);
            if (!MoveThumb(h, pos)) return;
            InvalidateRect(h, nullptr, FALSE);
            // Paints at once, so the new thumb position and its NM_CUSTOMDRAW come before
            // TB_THUMBTRACK.
            UpdateWindow(h);
            Report(h, TB_THUMBTRACK, pos);
        });
        if (!IsWindow(h)) return;
        Trackbar* now = TrackbarStates().Get(h);
        if (!now) return;
        // Sent even if the thumb did not move, with the position read again because handlers may
        // have changed it during the drag.
        Report(h, TB_THUMBPOSITION, now->pos);
        Report(h, TB_ENDTRACK);
        return;
    }
    const int thumbStart = lay.vertical ? lay.thumb.top : lay.thumb.left;
    // A press beside the thumb moves one page toward the pointer, not to the pointer itself.
    StepTrackbar(h, along < thumbStart ? TB_PAGEUP : TB_PAGEDOWN);
    if (!IsWindow(h)) return;
    // The empty handler just follows the mouse, so a held button does not repeat the step and
    // TB_ENDTRACK is sent after tracking has ended.
    ctl::TrackMouse(h, [](UINT, POINT) {});
    if (IsWindow(h)) Report(h, TB_ENDTRACK);
}

// The same keys work in both orientations. Other keys give UINT(-1), because 0 is already a valid
// code, TB_LINEUP.
UINT KeyCode(WPARAM vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_UP: return TB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN: return TB_LINEDOWN;
    case VK_PRIOR: return TB_PAGEUP;
    case VK_NEXT: return TB_PAGEDOWN;
    case VK_HOME: return TB_TOP;
    case VK_END: return TB_BOTTOM;
    default: return UINT(-1);
    }
}

// A range change keeps the position inside and, unless set, the page a fifth of it.
void RangeChanged(Trackbar& t) {
    // At least 1, so the page keys still move in a small range: 0 to 3 would give 3 / 5 = 0. A
    // page set by TBM_SETPAGESIZE is left alone from then on.
    if (!t.pageSet) t.page = std::max(1, int((long(t.max) - t.min) / 5));
    t.pos = ClampTrackbar(t, t.pos);
}

LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) TrackbarStates().Make(h);
    Trackbar* t = TrackbarStates().Get(h);
    switch (msg) {
    case WM_NCDESTROY: TrackbarStates().Erase(h); return q5::UiDefWindowProc(h, msg, w, l);
    case WM_PAINT: PaintTrackbar(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    // A quick second press arrives as a double click and must act like a first one, or every other
    // fast click would be lost.
    case WM_LBUTTONDBLCLK: ClickTrackbar(h, l); return 0;
    case WM_KEYDOWN: {
        const UINT code = KeyCode(w);
        if (code != UINT(-1)) StepTrackbar(h, code);
        return 0;
    }
    case WM_KEYUP:
        if (KeyCode(w) != UINT(-1)) Report(h, TB_ENDTRACK);
        return 0;
    // Inside a dialog the arrow keys would otherwise move the focus between controls and not reach
    // WM_KEYDOWN here.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE: InvalidateRect(h, nullptr, FALSE); return 0;
    case TBM_GETPOS: return t ? t->pos : 0;
    case TBM_GETRANGEMIN: return t ? t->min : 0;
    case TBM_GETRANGEMAX: return t ? t->max : 0;
    case TBM_GETPAGESIZE: return t ? t->page : 0;
    case TBM_GETLINESIZE: return t ? t->line : 0;
    case TBM_SETPOS:
        // A position set by the program is clamped but not reported through Report, so a parent
        // that sets it from its scroll handler does not call itself again.
        if (t) t->pos = ClampTrackbar(*t, int(l));
        if (w) InvalidateRect(h, nullptr, FALSE);
        return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        if (!t) return 0;
        if (msg == TBM_SETRANGE) {
            // Both ends are packed into one parameter as signed 16-bit numbers, so they reach from
            // -32768 to 32767. Wider ranges need the separate messages for minimum and maximum.
            t->min = SHORT(LOWORD(DWORD(l)));
            t->max = SHORT(HIWORD(DWORD(l)));
        } else if (msg == TBM_SETRANGEMIN) {
            t->min = int(l);
        } else {
            t->max = int(l);
        }
        // Runs after each single change, so the order of the separate messages can move the
        // position. With 0 to 100 at 50, setting the minimum to 200 first puts the position at
        // 200.
        RangeChanged(*t);
        if (w) InvalidateRect(h, nullptr, FALSE);
        return 0;
    case TBM_SETPAGESIZE: {
        if (!t) return 0;
        const int old = t->page;
        t->page = int(l);
        t->pageSet = true;
        return old;
    }
    case TBM_SETLINESIZE: {
        if (!t) return 0;
        const int old = t->line;
        t->line = int(l);
        return old;
    }
    case TBM_SETTICFREQ:
        if (t) t->ticFreq = int(w);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
        auto* r = reinterpret_cast<RECT*>(l);
        if (!t || !r) return 0;
        const TrackbarLayout lay = MeasureTrackbar(h, *t);
        *r = msg == TBM_GETTHUMBRECT ? lay.thumb : lay.channel;
        return 0;
    }
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

const bool s_trackbarRegistered = [] {
    // CS_DBLCLKS makes the window receive WM_LBUTTONDBLCLK, which TrackbarProc handles as a press.
    ctl::RegisterControl(TRACKBAR_CLASS, &TrackbarProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
