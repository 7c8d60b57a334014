/*
 * Adds value axis controls to the horizontal graph frame: for one or two axes a slider that
 * narrows the visible span, a scroll bar that shifts it, optional set buttons and auto checkboxes,
 * and a gauge verdict. A slider position goes through Zone, which yields span, start and step; the
 * shift is then refitted to the new span, the scroll bar is reset and HandlingData notifies the
 * owner. Index 0 is the T axis and 1 the H axis. Both share the three step factors given with the
 * T ranges, so those ranges have to be set first.
 */
#include "HorzGraphVert.h"

#include "BitmapBtn.h"
#include "CL.h"
#include "ColorText.h"
#include "Sliders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Tick count of the last vertical scroll message any frame accepted.
DWORD s_dwLastVScroll = 0;
// Kept apart from the tick count because 0 is a legal tick value: without the flag, a first scroll
// within 500 ms of tick 0 would be dropped.
bool s_bVScrollSeen = false;

using hg::DeleteChild;
using hg::Live;

// Span, start, step and shift are stored as short, so results are computed in 64 bits and limited
// here; a plain cast would wrap and could flip the sign.
int Clamp16(std::int64_t v) { return int(std::clamp<std::int64_t>(v, -32768, 32767)); }

} // namespace

// WM_GRAPH_STEP and WM_SLIDERBTN_POS have no entry in this map; DefWindowProc below handles them.
// The WM_PAINT entry takes precedence over the base class, so OnPaint here has to fill the
// background itself.
BEGIN_MESSAGE_MAP(CHorzGraphVert, CHorzGraph)
    ON_COMMAND(CHorzGraphVert::ID_SET_T, &CHorzGraphVert::OnBtnSetT)
    ON_COMMAND(CHorzGraphVert::ID_SET_H, &CHorzGraphVert::OnBtnSetH)
    ON_WM_VSCROLL()
    ON_COMMAND(CHorzGraphVert::ID_AUTO_T, &CHorzGraphVert::OnCkAutoT)
    ON_COMMAND(CHorzGraphVert::ID_AUTO_H, &CHorzGraphVert::OnCkAutoH)
    ON_COMMAND(CHorzGraphVert::ID_GAUGE_BTN, &CHorzGraphVert::OnBtnGaugeT)
    ON_COMMAND(CHorzGraphVert::ID_GAUGE_CHECK, &CHorzGraphVert::OnCkGaugeT)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CHorzGraphVert::CHorzGraphVert() = default;

CHorzGraphVert::~CHorzGraphVert() {
    for (int a = 0; a < 2; ++a) {
        DeleteChild(m_pSliderV[a]);
        DeleteChild(m_pBtnSet[a]);
        DeleteChild(m_pCkAuto[a]);
        DeleteChild(m_pScrollV[a]);
    }
    DeleteChild(m_pCkGauge);
    DeleteChild(m_pBtnGauge);
}

// Lets the next scroll message through at once. The gate is shared by all frames, so this opens it
// for each of them.
void CHorzGraphVert::ResetScrollGate() {
    s_dwLastVScroll = 0;
    s_bVScrollSeen = false;
}

// The set buttons, auto boxes, scroll bars and gauge controls are created only together with
// HG_VALUE_SLIDERS; without that bit their own bits create nothing. If the base fails, its result
// is returned before any state here changes.
int CHorzGraphVert::Create(CWnd* owner, UINT id, CFont* plotFont, DWORD style, CFont* valueFont,
                           CFont* buttonFont) {
    const int result = CHorzGraph::Create(owner, id, plotFont, style, valueFont, buttonFont);
    if (!result) return result;
    m_dwStyle = style;
    // WM_SLIDERBTN_POS carries the slider id, and AxisOfSlider compares it with these, so the four
    // offsets must stay distinct.
    m_uSliderId[0] = id + 6;
    m_uScrollId[0] = id + 14;
    m_uSliderId[1] = id + 26;
    m_uScrollId[1] = id + 34;
    const int axes = m_bSecond ? 2 : 1;
    const CRect place(0, 0, 24, 100);
    if (style & HG_VALUE_SLIDERS) {
        for (int a = 0; a < axes; ++a) {
            m_pSliderV[a] = new CVertSliderBtnC;
            CL::_CHECK_MEM(m_pSliderV[a], 16021);
            m_pSliderV[a]->CreateEx(WS_EX_STATICEDGE, WS_CHILD | WS_VISIBLE, place, this, m_uSliderId[a]);
        }
        if (style & HG_SET_BUTTONS)
            for (int a = 0; a < axes; ++a) {
                m_pBtnSet[a] = new CBitmapBtn;
                CL::_CHECK_MEM(m_pBtnSet[a], 16022);
                m_pBtnSet[a]->Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, place, this, a ? ID_SET_H : ID_SET_T);
                m_pBtnSet[a]->SetBitmapBtn(367, 367);
            }
        if (style & HG_AUTO_CHECKS)
            for (int a = 0; a < axes; ++a) {
                m_pCkAuto[a] = new CButton;
                CL::_CHECK_MEM(m_pCkAuto[a], 16023);
                m_pCkAuto[a]->Create(u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 16, 16), this,
                                     a ? ID_AUTO_H : ID_AUTO_T);
                // Auto starts off, and its slider stays disabled until the box is ticked, the same
                // state AfterCkAuto sets for an unticked box.
                m_nAuto[a] = 0;
                if (Live(m_pSliderV[a])) m_pSliderV[a]->EnableWindow(FALSE);
            }
        if (style & HG_VALUE_SCROLLS)
            for (int a = 0; a < axes; ++a) {
                m_pScrollV[a] = new CScrollBar;
                CL::_CHECK_MEM(m_pScrollV[a], 16024);
                m_pScrollV[a]->Create(WS_CHILD | WS_VISIBLE | SBS_VERT, place, this, m_uScrollId[a]);
            }
        if (style & HG_GAUGE) {
            m_pCkGauge = new CButton;
            CL::_CHECK_MEM(m_pCkGauge, 16025);
            m_pCkGauge->Create(u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 16, 16), this, ID_GAUGE_CHECK);
            // SetGaugeChecked and EnableGaugeCheck store their state even without a window, so
            // calls made before Create take effect here.
            m_pCkGauge->SetCheck(m_nGaugeChecked);
            m_pCkGauge->EnableWindow(m_nGaugeEnabled);
            m_pBtnGauge = new CBitmapBtn;
            CL::_CHECK_MEM(m_pBtnGauge, 16026);
            m_pBtnGauge->Create(u"Мк", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, place, this, ID_GAUGE_BTN);
            m_pBtnGauge->SetExternFont(buttonFont);
            // 255 means that there is no verdict yet, and OnPaint draws none.
            m_bGaugeResult = 255;
        }
    }
    return result;
}

// Has to agree with the width SetPositions takes from the graph: 26 for the sliders, plus the
// scroll bar width and 2 more for the scroll bars. With 17 pixel bars both give 45.
int CHorzGraphVert::GetAddWidth(DWORD style) {
    int w = 0;
    if (style & HG_VALUE_SLIDERS) w += 26;
    if (style & HG_VALUE_SCROLLS) w += ::GetSystemMetrics(SM_CXVSCROLL) + 2;
    return w;
}

void CHorzGraphVert::SetPositions(int x, int y, int cx, int cy) {
    const int vs = ::GetSystemMetrics(SM_CXVSCROLL);
    if (!(m_dwStyle & HG_VALUE_SLIDERS)) {
        CHorzGraph::SetPositions(x, y, cx, cy, 0);
        return;
    }
    const int graphWidth = (m_dwStyle & HG_VALUE_SCROLLS) ? cx - vs - 28 : cx - 26;
    // The base places its children first, because the heights of the left button and the main
    // painter are measured from their windows below.
    CHorzGraph::SetPositions(x, y, graphWidth, cy, cx - graphWidth);
    int buttonHeight = 0;
    if (m_bNotOnlyPaint) {
        if (!Live(m_pBtnLeft)) return;
        CRect r;
        m_pBtnLeft->GetWindowRect(&r);
        buttonHeight = r.Height();
    }
    const int t = m_bNotOnlyPaint ? buttonHeight + 2 : 2;
    int g = 0;
    if (Live(m_pMainPaint)) {
        CRect r;
        m_pMainPaint->GetWindowRect(&r);
        g = r.Height();
    }
    // The second axis starts one main painter height below the first, and both columns use that
    // same height g.
    int top[2] = {t, t + g};
    if (Live(m_pScroll)) cy -= ::GetSystemMetrics(SM_CYHSCROLL);
    if (Live(m_pCkAuto[0]) || Live(m_pCkAuto[1])) {
        for (int a = 0; a < 2; ++a)
            if (Live(m_pCkAuto[a])) m_pCkAuto[a]->MoveWindow(cx - 21, top[a], 16, 16);
        // Sliders and scroll bars start 18 pixels lower to clear the 16 pixel boxes, and lose the
        // same height so that their bottom edge stays put.
        top[0] += 18, top[1] += 18, g -= 18;
    }
    if (Live(m_pBtnSet[0])) {
        CRect b;
        m_pBtnSet[0]->GetWindowRect(&b);
        const int bx = (m_dwStyle & HG_VALUE_SCROLLS) ? cx - vs - 26 : cx - 24;
        // With two buttons, each stands at the bottom of its half of the frame; a single one
        // stands at the very bottom.
        const int bottoms[2] = {Live(m_pBtnSet[1]) ? cy / 2 - 1 : cy - 1, 2 * (cy / 2) - 1};
        for (int a = 0; a < 2; ++a)
            if (Live(m_pBtnSet[a]))
                m_pBtnSet[a]->SetWindowPos(nullptr, bx, bottoms[a] - b.Height(), 0, 0,
                                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        g -= b.Height();
    }
    for (int a = 0; a < 2; ++a) {
        if (Live(m_pSliderV[a])) {
            // In a low frame the boxes and buttons can use up more than the painter's height,
            // hence the limit at 0.
            m_pSliderV[a]->MoveWindow(cx - 25, top[a], 24, std::max(0, g));
            m_pSliderV[a]->ShowWindow(SW_SHOW);
        }
        if (Live(m_pScrollV[a])) m_pScrollV[a]->MoveWindow(cx - vs - 27, top[a], vs, std::max(0, g));
    }
    if ((m_dwStyle & HG_GAUGE) && (m_dwStyle & HG_VALUE_SCROLLS)) {
        const int h = buttonHeight;
        if (Live(m_pCkGauge)) m_pCkGauge->MoveWindow(cx - vs - 27, (h - 16) / 2, 16, 16);
        if (Live(m_pBtnGauge)) m_pBtnGauge->MoveWindow(cx - vs - 11, 0, vs + 9, h);
        if (Live(m_pValueText)) {
            // The value text starts right of the verdict ("OK" or "ERR" from
            // x 2, in the value font), never on it.
            CClientDC dc(this);
            CFont* old = m_pValueFont ? dc.SelectObject(m_pValueFont) : nullptr;
            const int left = std::max(26, 2 + int(dc.GetTextExtent(CString(u"ERR")).cx) + 2);
            if (old)
                dc.SelectObject(old);
            m_pValueText->MoveWindow(left, h / 6, std::max(0, cx - m_nBtnRowWidth - vs - 32 - left), h - h / 6);
        }
    }
}

void CHorzGraphVert::ShowTableOrGraph() {
    CHorzGraph::ShowTableOrGraph();
    // Read after the base has run, so the controls follow the state it leaves in m_nShowTable. The
    // gauge box and button are not in the list and stay as they are.
    const int show = m_nShowTable ? SW_HIDE : SW_SHOW;
    for (int a = 0; a < 2; ++a)
        for (CWnd* w : std::initializer_list<CWnd*>{m_pSliderV[a], m_pBtnSet[a], m_pCkAuto[a], m_pScrollV[a]})
            if (Live(w)) w->ShowWindow(show);
}

// ---- value zones ------------------------------------------------------------------

int CHorzGraphVert::SliderRange(int axis) const {
    const int a = axis & 1;
    // Without zones, each position takes one unit off the span, so there are as many positions as
    // units in the full range.
    if (std::int64_t(m_nF1) * m_nF2 == 0) return std::max(0, m_nR0[a]);
    const std::int64_t z1 = (std::int64_t(m_nR0[a]) - m_nR1[a]) / m_nF1 / 2;
    const std::int64_t z2 = (std::int64_t(m_nR1[a]) - m_nR2[a]) / m_nF2 / 2;
    const std::int64_t z3 = m_nF3 ? (std::int64_t(m_nR2[a]) - m_nR3[a]) / m_nF3 / 2 : 0;
    return int(std::clamp<std::int64_t>(z1 + z2 + z3, 0, 32767));
}

// Turns slider position p into a value window. Each step in a zone cuts the span by twice that
// zone's factor and raises the start by one factor, so the middle stays put. With r0=100, r1=60,
// r2=20, factors 10, 5, 2 and m=0, the first zones have 2 and 4 positions; p=3 gives span
// 60-10=50, start 20+5=25 and step 5, still centred on 50.
void CHorzGraphVert::Zone(int axis, int p, int& span, int& start, int& step) const {
    const int a = axis & 1;
    const std::int64_t r0 = m_nR0[a], r1 = m_nR1[a], r2 = m_nR2[a], r3 = m_nR3[a], m = m_nM[a];
    const std::int64_t f1 = m_nF1, f2 = m_nF2, f3 = m_nF3;
    // Also guards the divisions below. In this case the start stays at m and only the span
    // shrinks.
    if (f1 * f2 * f3 == 0) {
        span = Clamp16(r0 - p);
        start = Clamp16(m);
        step = Clamp16(f1);
        return;
    }
    const std::int64_t z1 = (r0 - r1) / f1 / 2, z2 = (r1 - r2) / f2 / 2;
    if (p <= z1) {
        span = Clamp16(r0 - 2 * f1 * p);
        start = Clamp16(m + f1 * p);
        step = Clamp16(f1);
    } else if (p < z1 + z2) {
        span = Clamp16(r1 - 2 * f2 * (p - z1));
        start = Clamp16(m + f1 * z1 + f2 * (p - z1));
        step = Clamp16(f2);
    } else {
        span = Clamp16(r2 - 2 * f3 * (p - z1 - z2));
        start = Clamp16(m + f1 * z1 + f2 * z2 + f3 * (p - z1 - z2));
        step = Clamp16(f3);
    }
    (void)r3;
}

void CHorzGraphVert::SetRangeParam(int r0, int r1, int r2, int f1, int f2, int f3, int m) {
    m_nF1 = f1, m_nF2 = f2, m_nF3 = f3;
    m_nR0[0] = r0, m_nR1[0] = r1, m_nR2[0] = r2, m_nM[0] = m;
    // The narrowest span is two of the finest steps in use. Without a third factor it equals two
    // second factors, and SliderRange counts no third zone.
    m_nR3[0] = f3 ? 2 * f3 : 2 * f2;
    VertSliderPosSets(0);
}

// Reuses the factors stored by SetRangeParam. After a later change of those factors this has to be
// called again, or the H axis keeps the window computed from the old ones.
void CHorzGraphVert::SetRangeParamH(int r0, int r1, int r2, int m) {
    m_nR0[1] = r0, m_nR1[1] = r1, m_nR2[1] = r2, m_nM[1] = m;
    m_nR3[1] = m_nF3 ? 2 * m_nF3 : 2 * m_nF2;
    VertSliderPosSets(1);
}

// Limits the stored position to the current range and derives the window from it. The controls are
// untouched and nobody is notified; SetVertSliderRangeAndPos and SetVScroll update the controls.
void CHorzGraphVert::VertSliderPosSets(int axis) {
    const int a = axis & 1;
    m_sSliderPosV[a] = short(std::clamp<int>(m_sSliderPosV[a], 0, SliderRange(a)));
    int span, start, step;
    Zone(a, m_sSliderPosV[a], span, start, step);
    m_sSpan[a] = short(span), m_sStart[a] = short(start), m_sStep[a] = short(step);
}

void CHorzGraphVert::SetVertSliderRangeAndPos(int page, int axis) {
    const int a = axis & 1;
    if (!Live(m_pSliderV[a])) return;
    m_pSliderV[a]->SetRange(0, SliderRange(a), TRUE);
    m_pSliderV[a]->SetPos(m_sSliderPosV[a]);
    m_pSliderV[a]->SetPageSize(page);
}

// The bar counts whole steps from the top, and shift 0 is its middle. With r0=100, span 50, step 5
// and shift 20 the position is (25-20)/5=1 of 10. It is disabled when the span covers the full
// range.
void CHorzGraphVert::SetVScroll(int axis) {
    const int a = axis & 1;
    if (!Live(m_pScrollV[a]) || m_sStep[a] == 0) return;
    const int free = m_nR0[a] - m_sSpan[a], step = m_sStep[a];
    CL::SetScrollBarParam(m_pScrollV[a], free / step, (free / 2 - m_sShift[a]) / step, m_sSpan[a] / step);
    m_pScrollV[a]->EnableWindow(m_sSpan[a] < m_nR0[a]);
}

short CHorzGraphVert::GetVertRangeT(short* span, short* step, short* shift, short* start) const {
    if (span) *span = m_sSpan[0];
    if (step) *step = m_sStep[0];
    if (shift) *shift = m_sShift[0];
    if (start) *start = m_sStart[0];
    return m_sSpan[0];
}

short CHorzGraphVert::GetVertRangeH(short* span, short* step, short* shift, short* start) const {
    if (span) *span = m_sSpan[1];
    if (step) *step = m_sStep[1];
    if (shift) *shift = m_sShift[1];
    if (start) *start = m_sStart[1];
    return m_sSpan[1];
}

int CHorzGraphVert::YMCount(int axis) const {
    const int a = axis & 1;
    return m_sStep[a] ? m_sSpan[a] / m_sStep[a] : 0;
}

// Only stores the values. The position is limited and turned into a window by the next
// VertSliderPosSets, for example through SetRangeParam.
void CHorzGraphVert::SetStartPosAndShift(short pos, short shift, int axis) {
    m_sSliderPosV[axis & 1] = pos;
    m_sShift[axis & 1] = shift;
}

void CHorzGraphVert::GetStartPosAndShift(short& pos, short& shift, int axis) const {
    pos = m_sSliderPosV[axis & 1];
    shift = m_sShift[axis & 1];
}

// The number runs against the slider: with r0=100, position 30 gives 70. The call also overwrites
// the stored number.
int CHorzGraphVert::GetAmpNumber(int axis) {
    const int a = axis & 1;
    m_nAmpNumber[a] = m_nR0[a] - m_sSliderPosV[a];
    return m_nAmpNumber[a];
}

// Moves the slider only in auto mode and only when the number changes; otherwise the number is
// just remembered for AfterCkAuto.
void CHorzGraphVert::SetAmpNumber(int number, int axis) {
    const int a = axis & 1;
    if (m_nAuto[a] && number != m_nAmpNumber[a] && Live(m_pSliderV[a])) m_pSliderV[a]->SetPos(m_nR0[a] - number);
    m_nAmpNumber[a] = number;
}

void CHorzGraphVert::SetAutoCheck(int state, int axis) {
    const int a = axis & 1;
    m_nAuto[a] = state;
    if (Live(m_pCkAuto[a])) m_pCkAuto[a]->SetCheck(state);
    AfterCkAuto(a);
}

void CHorzGraphVert::SetGaugeChecked(int state) {
    m_nGaugeChecked = state;
    if (Live(m_pCkGauge)) m_pCkGauge->SetCheck(state);
}

void CHorzGraphVert::EnableGaugeCheck(int state) {
    m_nGaugeEnabled = state;
    if (Live(m_pCkGauge)) m_pCkGauge->EnableWindow(state);
}

// The caller must store the new position in m_sSliderPosV first. If the span comes out unchanged,
// the shift stays and the owner is not notified.
void CHorzGraphVert::OnVertSliderPos(int axis) {
    const int a = axis & 1;
    const short oldSpan = m_sSpan[a];
    VertSliderPosSets(a);
    if (m_sSpan[a] == oldSpan) return;
    const int d = m_nR0[a] - m_sSpan[a];
    int h, direction;
    if (m_dCentre[a] < kNone) {
        // Distance from the data's centre to the middle of the full range, limited to half the
        // free room. With r0=100, nM=0, centre 70 and span 50, m is -20, so the shift becomes +20:
        // positive shifts look higher.
        const double m = double((std::int64_t(m_nR0[a]) + 2 * std::int64_t(m_nM[a])) / 2) - m_dCentre[a];
        h = int(std::min<double>(std::floor(std::fabs(m) + 0.5), d / 2));
        direction = m > 0 ? -1 : 1;
    } else {
        // With no known centre the old shift is kept, cut to what the new span leaves free.
        h = std::min(std::abs(int(m_sShift[a])), d / 2);
        direction = m_sShift[a] < 0 ? -1 : 1;
    }
    const int step = m_sStep[a] ? std::abs(int(m_sStep[a])) : 1;
    // Rounds the size up to whole steps, since the scroll bar can only stand on those: 12 with
    // step 5 becomes 15.
    m_sShift[a] = short(Clamp16(std::int64_t(step) * ((std::max(0, h) + step - 1) / step) * direction));
    SetVScroll(a);
    HandlingData(0);
}

// Finds the narrowest window whose half span still holds m_dFit, searching from the last position
// back towards 0. With the ranges in the Zone example, a fit of 22 rejects half span 20 at p=4 and
// stops at p=3 with 25.
void CHorzGraphVert::OnSetValue(int axis) {
    const int a = axis & 1;
    if (m_dFit[a] >= kNone) return;
    int p = SliderRange(a);
    for (;;) {
        int span, start, step;
        Zone(a, p, span, start, step);
        if (!(m_dFit[a] > span / 2 && p > 0)) break;
        --p;
    }
    // The window is centred first. If the position changes too, OnVertSliderPos may shift it again
    // towards a known centre, so the owner can be notified twice.
    if (m_sShift[a] != 0) {
        m_sShift[a] = 0;
        SetVScroll(a);
        HandlingData(0);
    }
    if (p != m_sSliderPosV[a]) {
        m_sSliderPosV[a] = short(p);
        OnVertSliderPos(a);
        if (Live(m_pSliderV[a])) m_pSliderV[a]->SetPos(p);
    }
}

void CHorzGraphVert::AfterCkAuto(int axis) {
    const int a = axis & 1;
    if (!Live(m_pSliderV[a])) return;
    // Only the value 1 enables the slider, which then spans all numbers from 0 to r0, the largest
    // at position 0.
    if (m_nAuto[a] == 1) {
        m_pSliderV[a]->SetRange(0, m_nR0[a], TRUE);
        m_pSliderV[a]->SetPos(m_nR0[a] - m_nAmpNumber[a]);
        m_pSliderV[a]->EnableWindow(TRUE);
    } else {
        m_pSliderV[a]->SetRange(0, -1, TRUE);
        m_pSliderV[a]->SetPos(2);
        m_pSliderV[a]->EnableWindow(FALSE);
    }
}

void CHorzGraphVert::OnCkAuto(int axis) {
    const int a = axis & 1;
    if (!Live(m_pCkAuto[a])) return;
    const int state = m_pCkAuto[a]->GetCheck() == BST_CHECKED ? 1 : 0;
    m_nAuto[a] = state;
    // Called before AfterCkAuto, so a range or number the owner changes during the notification is
    // already in place when the slider is set. The code is 10 for off and 11 for on, for either
    // axis.
    HandlingData(10 + state);
    AfterCkAuto(a);
}

void CHorzGraphVert::OnCkGaugeT() {
    const int state = Live(m_pCkGauge) && m_pCkGauge->GetCheck() == BST_CHECKED ? 1 : 0;
    // The box shows the new state now: the owner judges by it when the
    // notification comes, as it does by a state it gave the box itself.
    m_nGaugeChecked = state;
    HandlingData(30 + state);
}

void CHorzGraphVert::OnScrollV(UINT code, UINT pos, int axis) {
    const int a = axis & 1;
    CScrollBar* bar = m_pScrollV[a];
    if (!Live(bar) || m_sStep[a] == 0) return;
    int lo = 0, hi = 0;
    bar->GetScrollRange(&lo, &hi);
    int p = bar->GetScrollPos();
    const int old = p;
    CL::ScrollReaction(p, int(code), int(pos), 1, std::max(1, (hi - lo) / 10),
                       std::max(0, (m_nR0[a] - m_sSpan[a]) / m_sStep[a]), 0);
    if (p == old) return;
    // The inverse of SetVScroll: position 1 with 50 units free and step 5 gives 25-5=20.
    m_sShift[a] = short(Clamp16((m_nR0[a] - m_sSpan[a]) / 2 - std::int64_t(p) * m_sStep[a]));
    SetVScroll(a);
    HandlingData(0);
}

void CHorzGraphVert::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    const DWORD now = ::GetTickCount();
    // At most one message per 500 ms is accepted over all frames. Dropped messages do not renew
    // the time, so a held arrow keeps scrolling at that pace. The unsigned difference stays right
    // when the tick count wraps.
    if (s_bVScrollSeen && now - s_dwLastVScroll < 500) return;
    s_bVScrollSeen = true;
    s_dwLastVScroll = now;
    if (!bar) return;
    for (int a = 0; a < 2; ++a)
        if (Live(m_pScrollV[a]) && bar->m_hWnd == m_pScrollV[a]->m_hWnd) OnScrollV(code, pos, a);
}

int CHorzGraphVert::AxisOfSlider(UINT id) const {
    for (int a = 0; a < 2; ++a)
        if (id == m_uSliderId[a] && Live(m_pSliderV[a])) return a;
    return -1;
}

LRESULT CHorzGraphVert::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_GRAPH_STEP) {
        // Any painter id other than the second one counts as the T axis.
        const int a = UINT(l) == m_uPaintId2 ? 1 : 0;
        if (m_nAuto[a] && w != 0xFFFF) {
            // The low word is a signed step added to the current number, and a result outside 0 to
            // r0 is ignored. A parameter of exactly 0xFFFF is not taken as a step of -1.
            const int n = int(std::int16_t(LOWORD(w))) + GetAmpNumber(a);
            if (n >= 0 && n <= m_nR0[a]) SetAmpNumber(n, a);
        }
    } else if (msg == WM_SLIDERBTN_POS) {
        const int a = AxisOfSlider(UINT(w));
        if (a >= 0) {
            const int pos = m_pSliderV[a]->GetPos();
            // A repeated message for a position already stored, such as one set by OnSetValue,
            // causes no second notification.
            if (pos != m_sSliderPosV[a]) {
                m_sSliderPosV[a] = short(pos);
                OnVertSliderPos(a);
            }
        }
    }
    return CHorzGraph::DefWindowProc(msg, w, l);
}

void CHorzGraphVert::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    // The paint DC and the fill come before this exit, so the area is validated and cleared even
    // when there is no verdict to show.
    if (!Live(m_pCkGauge) || m_pCkGauge->GetCheck() != BST_CHECKED || m_bGaugeResult == 255) return;
    CFont* old = m_pValueFont ? dc.SelectObject(m_pValueFont) : nullptr;
    TEXTMETRICW tm{};
    const int textHeight = dc.GetTextMetrics(&tm) ? int(tm.tmHeight) : 20;
    int rowHeight = 0;
    if (Live(m_pBtnLeft)) {
        CRect r;
        m_pBtnLeft->GetWindowRect(&r);
        rowHeight = r.Height();
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_bGaugeResult ? RGB(0, 128, 0) : RGB(255, 0, 0));
    const CString verdict = m_bGaugeResult ? CString(u"OK") : CString(u"ERR");
    // From x 2, at least to x 26, and as wide as the value font needs.
    const int right = std::max(26, 2 + int(dc.GetTextExtent(verdict).cx));
    CRect r(2, (rowHeight - textHeight) / 2, right, (rowHeight - textHeight) / 2 + textHeight);
    dc.DrawText(verdict, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
    if (old) dc.SelectObject(old);
}
