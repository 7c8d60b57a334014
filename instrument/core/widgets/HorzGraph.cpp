/*
 * Runs a graph window made of one or two painters, a zoom slider, a scroll bar, buttons and an
 * optional table. The view is shared state: m_bScale picks the zoom, m_dPointsG is the data points
 * per column, m_nLen the columns of the whole data at that zoom, m_sBeg the first column in view
 * and m_sCursor the cursors inside the window. User actions change this state and then post
 * WM_GRAPH_NOTIFY to the owner through HandlingData; the data itself is not drawn here. Create
 * must come first, and the width and m_nMaxPoints must be set before a zoom level is worked out.
 */
#include "HorzGraph.h"

#include "BitmapBtn.h"
#include "CL.h"
#include "ColorText.h"
#include "DataD.h"
#include "Sliders.h"

#include <algorithm>
#include <cmath>

namespace {

using hg::DeleteChild;
using hg::Live;

template <class T>
T* NewChild(int number) {
    T* p = new T;
    CL::_CHECK_MEM(p, number);
    return p;
}

} // namespace

IMPLEMENT_DYNAMIC(CHorzGraph, CWnd)

BEGIN_MESSAGE_MAP(CHorzGraph, CWnd)
    ON_COMMAND(CHorzGraph::ID_END, &CHorzGraph::OnBtnEnd)
    ON_COMMAND(CHorzGraph::ID_HOME, &CHorzGraph::OnBtnHome)
    ON_COMMAND(CHorzGraph::ID_LEFT, &CHorzGraph::OnBtnLeft)
    ON_COMMAND(CHorzGraph::ID_RIGHT, &CHorzGraph::OnBtnRight)
    ON_COMMAND(CHorzGraph::ID_ZOOM_OUT, &CHorzGraph::OnBtnUp)
    ON_COMMAND(CHorzGraph::ID_ZOOM_IN, &CHorzGraph::OnBtnDn)
    ON_WM_HSCROLL()
    ON_COMMAND(CHorzGraph::ID_CURSOR, &CHorzGraph::OnBtnCursor)
    ON_COMMAND(CHorzGraph::ID_TABLE_BTN, &CHorzGraph::OnBtnInfo)
    ON_NOTIFY(NM_CUSTOMDRAW, CHorzGraph::ID_SLIDER, &CHorzGraph::OnCustomdrawSliderScale)
    ON_WM_PAINT()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CHorzGraph::CHorzGraph() = default;

CHorzGraph::~CHorzGraph() {
    // Destroying the children can still send messages here; the flag makes the enabling methods
    // return at once instead of using children that are going away.
    m_bDestroying = true;
    // m_pMainPaint is a second pointer to one of these painters. The other name is cleared first,
    // so that the object is deleted once and no pointer to it is left behind.
    if (m_pMainPaint == m_pPaintTwo) m_pPaintTwo = nullptr;
    if (m_pMainPaint == m_pPaintChrono) m_pPaintChrono = nullptr;
    DeleteChild(m_pMainPaint);
    DeleteChild(m_pPaintTwo2);
    DeleteChild(m_pSlider);
    DeleteChild(m_pScroll);
    DeleteChild(m_pBtnZoomIn);
    DeleteChild(m_pBtnZoomOut);
    DeleteChild(m_pBtnCursor);
    DeleteChild(m_pBtnInfo);
    DeleteChild(m_pBtnHome);
    DeleteChild(m_pBtnEnd);
    DeleteChild(m_pBtnLeft);
    DeleteChild(m_pBtnRight);
    DeleteChild(m_pValueText);
    DeleteChild(m_twRep);
    if (Live(this)) DestroyWindow();
}

CPaintBase* CHorzGraph::Painter(int i) const {
    // Index 0 is the main painter of either kind; other indexes give the second one, which is null
    // unless HG_SECOND_PAINTER was set.
    if (i == 0) return m_pMainPaint;
    return m_pPaintTwo2;
}

int CHorzGraph::Create(CWnd* owner, UINT id, CFont* plotFont, DWORD style, CFont* valueFont, CFont* buttonFont) {
    m_pOwner = owner;
    m_uId = id;
    m_uPaintId1 = id + 1;
    m_uPaintId2 = id + 10;
    m_bHomeEnd = (style & HG_NO_HOME_END) ? 0 : 1;
    m_bSecond = (style & HG_SECOND_PAINTER) ? 1 : 0;
    m_bChrono = (style & HG_CHRONO) ? 1 : 0;
    m_bNotOnlyPaint = (style & HG_PAINTERS_ONLY) ? 0 : 1;
    m_bTableBtn = (style & HG_TABLE) ? 1 : 0;
    const CRect place(0, 0, 100, 100);
    // Without the frame window there is nothing to build on.
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, place, owner, id)) return 0;

    const DWORD painterStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (m_bChrono) {
        m_pPaintChrono = NewChild<CPaintChrono>(16001);
        m_pPaintChrono->Create(u" ", painterStyle, place, this, m_uPaintId1);
        // In chrono mode m_pPaintTwo stays null, so code that needs the painter of either kind
        // goes through m_pMainPaint.
        m_pMainPaint = m_pPaintChrono;
    } else {
        m_pPaintTwo = NewChild<CPaintTwo>(16001);
        m_pPaintTwo->Create(u" ", painterStyle, place, this, m_uPaintId1);
        m_pMainPaint = m_pPaintTwo;
    }
    if (m_bSecond) {
        m_pPaintTwo2 = NewChild<CPaintTwo>(16002);
        m_pPaintTwo2->Create(u" ", painterStyle, place, this, m_uPaintId2);
    }
    // A frame of painters only places no buttons: they stay hidden, or they
    // would lie on the painters' top-left corner.
    const DWORD buttonShown = m_bNotOnlyPaint ? WS_VISIBLE : 0;
    auto pictureButton = [&](CBitmapBtn*& btn, UINT btnId, UINT normal, UINT disabled, int number) {
        btn = NewChild<CBitmapBtn>(number);
        btn->Create(u"", WS_CHILD | buttonShown | BS_OWNERDRAW | WS_TABSTOP, place, this, btnId);
        btn->SetBitmapBtn(normal, disabled);
    };
    if (style & HG_ZOOM) {
        m_pSlider = NewChild<CHorzSliderC>(16003);
        m_pSlider->CreateEx(WS_EX_STATICEDGE, WS_CHILD | WS_VISIBLE | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, place,
                            this, ID_SLIDER);
        m_pScroll = NewChild<CScrollBar>(16004);
        m_pScroll->Create(WS_CHILD | WS_VISIBLE | SBS_BOTTOMALIGN | WS_TABSTOP, place, this, ID_SCROLL);
        pictureButton(m_pBtnZoomIn, ID_ZOOM_IN, 235, 236, 16005);
        pictureButton(m_pBtnZoomOut, ID_ZOOM_OUT, 233, 234, 16006);
    }
    if (style & HG_VALUE_TEXT) {
        m_pValueText = NewChild<CColorText>(16007);
        m_pValueText->Create(u"-", WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, this, 0xFFFF);
        m_pValueText->SetBgColor(::GetSysColor(COLOR_BTNFACE), COLORREF(-1));
        m_pValueText->SetTXTColor(::GetSysColor(COLOR_BTNTEXT));
        // A missing or empty value font falls back to the plot font.
        m_pValueFont = valueFont && valueFont->GetSafeHandle() ? valueFont : plotFont;
        m_pValueText->SetExternFont(m_pValueFont);
    }
    auto textButton = [&](CBitmapBtn*& btn, UINT btnId, LPCTSTR caption, int number) {
        btn = NewChild<CBitmapBtn>(number);
        btn->Create(caption, WS_CHILD | buttonShown | BS_PUSHBUTTON | WS_TABSTOP, place, this, btnId);
        btn->SetExternFont(buttonFont);
    };
    if (!(style & HG_NO_CURSOR_BTN)) textButton(m_pBtnCursor, ID_CURSOR, u"K1", 16008);
    if (m_bTableBtn) {
        textButton(m_pBtnInfo, ID_TABLE_BTN, u"Т", 16009);
        m_twRep = NewChild<CTableWindow>(16010);
        if (!m_twRep->CreateEx(WS_EX_CLIENTEDGE, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                               place, this, ID_TABLE)) {
            ::MessageBox(m_hWnd, u"Cannot create m_twRep", nullptr, MB_ICONHAND);
        } else {
            m_twRep->WithCurSel(true);
        }
    }
    if (m_bHomeEnd) {
        pictureButton(m_pBtnHome, ID_HOME, 217, 219, 16011);
        pictureButton(m_pBtnEnd, ID_END, 222, 221, 16012);
    }
    // The step buttons are created whatever the style; SetPositions takes the height of the button
    // row from the left one.
    pictureButton(m_pBtnLeft, ID_LEFT, 228, 229, 16013);
    pictureButton(m_pBtnRight, ID_RIGHT, 230, 223, 16014);

    if (plotFont && plotFont->GetSafeHandle()) {
        m_pMainPaint->SetExternalFont(plotFont);
        if (m_pPaintTwo2) m_pPaintTwo2->SetExternalFont(plotFont);
    }
    m_pMainPaint->SendMessage(WM_CURSOR_STATE, 3, -1);
    if (m_pPaintTwo2) m_pPaintTwo2->PostMessage(WM_CURSOR_STATE, 3, -1);
    return 1;
}

// ---- layout ---------------------------------------------------------------------

void CHorzGraph::SetPositions(int x, int y, int cx, int cy, int extraWidth) {
    if (!Live(this)) return;
    MoveWindow(x, y, cx + extraWidth, cy);
    const int hs = ::GetSystemMetrics(SM_CYHSCROLL);
    if (Live(m_pScroll)) m_pScroll->MoveWindow(0, cy - hs, cx, hs);
    // Stays 0 for a frame of painters only, so that the painters start at the top.
    int h = 0;
    if (m_bNotOnlyPaint && Live(m_pBtnLeft)) {
        CRect r;
        m_pBtnLeft->GetWindowRect(&r);
        h = r.Height();
        for (CBitmapBtn* b : {m_pBtnCursor, m_pBtnInfo})
            if (Live(b)) b->SetWindowPos(nullptr, 0, 0, h, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CWnd* row[6] = {m_pBtnInfo, m_pBtnCursor, m_pBtnHome, m_pBtnLeft, m_pBtnRight, m_pBtnEnd};
        m_nBtnRowWidth = CL::SetCtrlPosition(0, cx, 1, 0, 6, row, nullptr, nullptr);
        // The width that the button row leaves for the value text and the zoom group.
        const int f = cx - m_nBtnRowWidth;
        int zoomX = 0;
        if (Live(m_pSlider) && Live(m_pBtnZoomOut) && Live(m_pBtnZoomIn)) {
            CRect out;
            m_pBtnZoomOut->GetWindowRect(&out);
            const int bw = out.Width();
            // The slider gets a quarter of the free width. With f at 400, q is 100 and rest 298;
            // zoomX is then 149, or 223 when there is a value text to make room for.
            const int q = f / 4, rest = f - q - 2;
            zoomX = rest / 2 + (m_pValueText ? rest / 4 : 0);
            // With extra width the zoom group is pushed right until it ends 4 pixels before f. For
            // f at 400 and buttons 20 wide, zoomX is 248, the slider covers 272 to 372 and the
            // last button ends at 396.
            if (extraWidth != 0 && m_pValueText) zoomX = rest - 2 * (bw + 5);
            m_pBtnZoomOut->SetWindowPos(nullptr, zoomX, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            const int sliderX = zoomX + bw + 4;
            m_pSlider->MoveWindow(sliderX, 0, q, h);
            m_pBtnZoomIn->SetWindowPos(nullptr, sliderX + q + 4, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (Live(m_pValueText)) {
            // The value text ends 5 pixels before the zoom group, or uses the free width when
            // there is no slider.
            const int width = Live(m_pSlider) ? zoomX - 5 : f - 4;
            m_pValueText->MoveWindow(2, h / 6, std::max(0, width), h - h / 6);
        }
        if (Live(m_twRep)) m_twRep->MoveWindow(0, h, cx + extraWidth, std::max(0, cy - h));
    }
    // What is left under the buttons, less the margins and the scroll bar. With cy 300, h 24 and a
    // bar of 16 this is 256, so two painters get 128 each, at 26 and 154.
    const int available = cy - h - 4 - (Live(m_pScroll) ? hs : 0);
    if (Live(m_pPaintTwo2)) {
        m_pMainPaint->MoveWindow(0, h + 2, cx, std::max(0, available / 2));
        m_pPaintTwo2->MoveWindow(0, h + 2 + available / 2, cx, std::max(0, available / 2));
    } else if (Live(m_pMainPaint)) {
        m_pMainPaint->MoveWindow(0, h + 2, cx, std::max(0, available));
    }
    SetBtnInfo();
    ShowTableOrGraph();
}

void CHorzGraph::ShowTableOrGraph() {
    const bool table = m_nShowTable != 0;
    if (Live(m_twRep)) m_twRep->ShowWindow(table ? SW_SHOW : SW_HIDE);
    // The table and the graph share the same area, so the zoom and scroll controls are hidden
    // together with the painters.
    for (CWnd* w : std::initializer_list<CWnd*>{m_pMainPaint, m_pPaintTwo2, m_pSlider, m_pScroll, m_pBtnZoomIn,
                                                m_pBtnZoomOut})
        if (Live(w)) w->ShowWindow(table ? SW_HIDE : SW_SHOW);
}

void CHorzGraph::SetBtnInfo() {
    if (Live(m_pBtnInfo)) m_pBtnInfo->SetWindowText(m_nShowTable ? u"Д" : u"Т");
}

// ---- zoom ------------------------------------------------------------------------

int CHorzGraph::ScaleCount() const {
    // The callee takes a short. A width of 800 times 64 is 51200, which would wrap to a negative
    // number in the cast; it is held at 32767 instead.
    const int divisor = std::clamp<int>(int(m_sWidth) * int(m_uDiscret), -32768, 32767);
    return CDataD::fSignalScaleCount1(m_nMaxPoints, short(divisor));
}

void CHorzGraph::SetMaxPointsCount(short w) {
    m_sWidth = w;
    // A chrono main painter is not in this list and gets no point count from here.
    for (CPaintTwo* p : {m_pPaintTwo, m_pPaintTwo2}) {
        if (!p) continue;
        p->uPointCount = UINT(std::max<short>(0, w));
        p->MemoHandling(true);
    }
}

// Derives points per column and total columns from the scale and returns whether the points per
// column changed. With 1000 points, a width of 100 and 5 scales, scale 0 gives 10 points and 100
// columns, scale 2 gives 4 and 250, and scale 4 gives 1 and 1000. A width below 2 leaves the old
// values in place.
bool CHorzGraph::SetPointsG() {
    const int W = m_sWidth, N = m_nMaxPoints;
    if (W < 2) return false;
    const int L = ScaleCount();
    double P;
    int C;
    if (m_bScale == 0) {
        P = double(N) / W;
        C = W;
        // Fewer points than columns are not stretched: one point per column, and the graph is
        // shorter than the window.
        if (P < 1.0) P = 1.0, C = N;
    } else if (m_bScale == L - 1) {
        P = 1.0;
        C = N;
    } else {
        const int E = int(std::pow(2.0, double(L - m_bScale - 1)));
        P = E > 1 ? double(E) : 1.0;
        C = int(N / P + 0.5);
    }
    m_nLen = C;
    const bool changed = P != m_dPointsG;
    m_dPointsG = P;
    return changed;
}

bool CHorzGraph::ToLevel() {
    const double oldP = m_dPointsG;
    const unsigned char oldScale = m_bScale;
    const int L = ScaleCount();
    // The number of scales depends on the data and the width, so a scale kept from before may no
    // longer exist; it drops to the last one.
    if (m_bScale >= L) {
        m_bScale = (unsigned char)(std::max(0, L - 1));
        const int pos = (L - 1) + int(m_uDiscret);
        if (Live(m_pSlider)) m_pSlider->SetPos(pos);
        m_sSliderPos = short(pos);
    }
    SetPointsG();
    // SetPointsG has to run first, because the new begin is limited by the new m_nLen. The ratio
    // turns old columns into new ones: going from 4 points per column to 2 gives 2.
    if (m_dPointsG != oldP || m_bScale != oldScale) NewBegPointAndCursor(oldP / m_dPointsG);
    SetHScroll();
    EnableScroll();
    return m_dPointsG != oldP;
}

void CHorzGraph::NewBegPointAndCursor(double r) {
    const int W = m_sWidth;
    int column[2];
    // Scales the middle of each cursor's column in the whole graph. With the begin at 100, a
    // cursor at 49 and a ratio of 2, 149.5 becomes 299; at a width of 100 the begin moves to 249
    // and the cursor to 50, near the middle.
    for (int i = 0; i < 2; ++i) column[i] = int((double(m_sBeg + m_sCursor[i]) + 0.5) * r);
    int beg = 0;
    if (m_bScale != 0) {
        beg = column[m_nActive & 1] - W / 2;
        // The right end is checked before zero, so a graph shorter than the window ends up with
        // begin 0.
        if (beg + W >= m_nLen) beg = m_nLen - W;
        if (beg < 0) beg = 0;
    }
    m_sBeg = short(beg);
    for (int i = 0; i < m_nCursorCount && i < 2; ++i) {
        int c = std::min(column[i] - beg, W - 1);
        if (c < 1) c = 0;
        m_sCursor[i] = short(c);
    }
}

void CHorzGraph::SliderHSets() {
    if (!Live(m_pSlider)) return;
    const int L = ScaleCount();
    if (int(m_bScale) + int(m_uDiscret) == 1) m_pSlider->SetPos(0);
    // The slider runs through the scales first and then through m_uAddScale further steps of
    // m_uDiscret. With 5 scales and 2 added steps the maximum is 6, reached at scale 4 with
    // m_uDiscret at 3.
    const int maximum = L + int(m_uAddScale) - 1;
    m_pSlider->SetRange(0, maximum);
    m_sSliderMax = short(maximum);
    m_pSlider->SetPos(std::min(int(m_bScale) + int(m_uDiscret) - 1, maximum));
    m_pSlider->SetPageSize(1);
    EnableHorzSliderUpDn();
}

void CHorzGraph::EnableHorzSliderUpDn() {
    if (m_bDestroying || !Live(m_pSlider) || !Live(m_pBtnZoomIn) || !Live(m_pBtnZoomOut)) return;
    const bool on = ScaleCount() + int(m_uAddScale) >= 2;
    int lo = 0, hi = 0;
    m_pSlider->GetRange(lo, hi);
    const int pos = m_pSlider->GetPos();
    // DefWindowProc calls this method for the messages it gets, so a window is enabled or disabled
    // just when its state differs; repeated calls would cause needless messages and repainting.
    if (bool(m_pSlider->IsWindowEnabled()) != on) m_pSlider->EnableWindow(on);
    const bool out = on && pos != 0, in = on && pos < hi - lo;
    if (bool(m_pBtnZoomOut->IsWindowEnabled()) != out) m_pBtnZoomOut->EnableWindow(out);
    if (bool(m_pBtnZoomIn->IsWindowEnabled()) != in) m_pBtnZoomIn->EnableWindow(in);
}

// Reads a slider position back into the state and returns whether anything changed. With 5 scales,
// position 4 stands for the last scale, while 5 and 6 set m_uDiscret to 2 and 3.
bool CHorzGraph::OnSliderScale(int p) {
    const int L = ScaleCount();
    if (p < L) {
        if (m_uDiscret > 1) {
            m_uDiscret = 1;
            return true;
        }
        if (p != m_bScale) {
            m_bScale = (unsigned char)p;
            ToLevel();
            return true;
        }
        return false;
    }
    if (UINT(p - L + 2) != m_uDiscret) {
        m_uDiscret = UINT(p - L + 2);
        return true;
    }
    return false;
}

void CHorzGraph::OnRightScale() {
    const int L = ScaleCount();
    // Goes up through the scales and then raises m_uDiscret as far as m_uAddScale + 1; OnLeftScale
    // undoes the steps in reverse order. Neither of them notifies the owner.
    if (m_bScale + 1 < L) {
        ++m_bScale;
        ToLevel();
    } else if (m_uDiscret <= m_uAddScale) {
        ++m_uDiscret;
    }
}

void CHorzGraph::OnLeftScale() {
    if (m_uDiscret >= 2) {
        --m_uDiscret;
    } else if (m_bScale > 0) {
        --m_bScale;
        ToLevel();
    }
}

void CHorzGraph::OnCustomdrawSliderScale(NMHDR*, LRESULT* result) {
    if (result) *result = 0;
    if (!Live(m_pSlider)) return;
    const int pos = m_pSlider->GetPos();
    // Custom draw arrives at every repaint of the slider, not just on a move, so the last position
    // is remembered and repeats are ignored.
    if (pos != m_sSliderPos) {
        if (OnSliderScale(pos)) HandlingData(1);
        m_sSliderPos = short(pos);
    }
}

void CHorzGraph::OnBtnUp() {
    if (!Live(m_pSlider)) return;
    const int pos = m_pSlider->GetPos();
    // Moving the slider is enough: its repaint brings the custom draw notification, and the zoom
    // is changed there.
    if (pos > 0) m_pSlider->SetPos(pos - 1);
}

void CHorzGraph::OnBtnDn() {
    if (!Live(m_pSlider)) return;
    const int pos = m_pSlider->GetPos();
    if (pos < m_sSliderMax) m_pSlider->SetPos(pos + 1);
}

// ---- scrolling --------------------------------------------------------------------

void CHorzGraph::SetHScroll() {
    if (!Live(m_pScroll)) return;
    // The scroll range is the number of columns out of view, 0 when the whole graph fits.
    const int range = std::max(0, m_nLen - m_sWidth);
    CL::SetScrollBarParam(m_pScroll, range, std::min<int>(m_sBeg, range), m_sWidth);
    EnableScroll();
}

void CHorzGraph::EnableScroll() {
    if (m_bDestroying || !Live(m_pScroll)) return;
    const bool on = m_bScale > 0 && m_nLen > m_sWidth;
    if (bool(m_pScroll->IsWindowEnabled()) != on) m_pScroll->EnableWindow(on);
}

void CHorzGraph::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // The zoom slider is heard through its custom drawing only.
    if (!Live(m_pScroll) || !bar || bar->m_hWnd != m_pScroll->m_hWnd) return;
    ScrollH(code, pos);
}

void CHorzGraph::ScrollH(UINT code, UINT pos) {
    int p = m_pScroll->GetScrollPos();
    const int old = p;
    CL::ScrollReaction(p, int(code), int(pos), 1, m_sWidth / 5, 0x7FFFFFFF, 0);
    // Just the distance is taken from the scroll bar's answer; the limits of the data are applied
    // in SpPictureL and SpPictureR.
    const int d = p - old;
    if (d == 0) {
#ifdef Q5_DESKTOP
        m_pScroll->SendMessage(WM_KILLFOCUS, 0, 0);
#endif
        return;
    }
    if (d < 0)
        SpPictureR(short(std::min(-d, 0x7FFF)));
    else
        SpPictureL(short(std::min(d, 0x7FFF)));
    // The thumb is set from m_sBeg and not from p, since the view may have stopped earlier at an
    // end of the data.
    m_pScroll->SetScrollPos(std::min<int>(m_sBeg, std::max(0, m_nLen - m_sWidth)));
    HandlingData(2);
}

void CHorzGraph::SpPictureL(short n) {
    // Moves the view forward by at most the columns left. The cursors go back by the same amount
    // to stay on their data, and stop at the edge: with begin 100, width 100 and length 250, a
    // move of 80 becomes 50, and cursors at 70 and 30 go to 20 and 0.
    const int limit = m_nLen - m_sBeg - m_sWidth;
    if (limit > 0) {
        const int k = std::min<int>(n, limit);
        m_sBeg = short(m_sBeg + k);
        for (int i = 0; i < m_nCursorCount && i < 2; ++i) m_sCursor[i] = short(std::max(0, m_sCursor[i] - k));
    }
    EnableScroll();
}

void CHorzGraph::SpPictureR(short n) {
    // The mirror of SpPictureL: the view goes back no further than column 0, and the cursors move
    // right up to the last column of the window.
    const int k = std::min<int>(n, m_sBeg);
    if (k > 0) {
        m_sBeg = short(m_sBeg - k);
        for (int i = 0; i < m_nCursorCount && i < 2; ++i)
            m_sCursor[i] = short(std::min(m_sWidth - 1, m_sCursor[i] + k));
    }
    EnableScroll();
}

// ---- cursors -------------------------------------------------------------------------

void CHorzGraph::HandlingData(int code) {
    // The message is posted, so the owner handles it later, and the calling thread then pauses.
    // Code 1 follows a zoom by the slider and 2 a scroll by the bar; the cursor methods, a hold
    // move and the return from the table send 0.
    if (Live(m_pOwner)) m_pOwner->PostMessage(WM_GRAPH_NOTIFY, WPARAM(m_uId), LPARAM(code));
    ::Sleep(kNotifyPause);
}

void CHorzGraph::Left1Step() {
    short& a = m_sCursor[m_nActive & 1];
    a = short(std::max<int>(a - 1, m_nBegShift));
    HandlingData(0);
}

void CHorzGraph::Right1Step() {
    short& a = m_sCursor[m_nActive & 1];
    // The last allowed column depends on the shorter of window and graph: with a shift of 10, a
    // width of 100 and 60 columns it is 69. The view does not scroll when the cursor gets there.
    a = short(std::min<int>(a + 1, m_nBegShift + std::min<int>(m_sWidth, m_nLen) - 1));
    HandlingData(0);
}

void CHorzGraph::OnBtnHome() {
    if (!m_pMainPaint) return;
    m_sCursor[m_nActive & 1] = short(m_nBegShift);
    HandlingData(0);
}

void CHorzGraph::OnBtnEnd() {
    if (!m_pMainPaint) return;
    m_sCursor[m_nActive & 1] = short(m_nBegShift + std::min<int>(m_sWidth, m_nLen) - 1);
    HandlingData(0);
}

void CHorzGraph::OnBtnCursor() {
    m_nActive = (m_nActive + 1) % 2;
    // The count follows the active cursor, so the button switches between the first cursor alone
    // and both cursors with the second active.
    m_nCursorCount = m_nActive + 1;
    SetBtnCursor();
    HandlingData(0);
}

void CHorzGraph::SetBtnCursor() {
    for (int i = 0; i < 2; ++i) {
        CPaintBase* p = Painter(i);
        if (!p) continue;
        // The count goes first because the active index below is accepted only if it is under the
        // painter's own count.
        if (m_nCursorCount == 1 || m_nCursorCount == 2) p->SetCursorCount(m_nCursorCount);
        if (m_nActive < p->m_nCursorCount) p->SetActiveCursor(m_nActive);
    }
    if (Live(m_pBtnCursor)) {
        CString caption;
        caption.Format(u"K%d", m_nActive + 1);
        m_pBtnCursor->SetWindowText(caption);
    }
}

void CHorzGraph::SendCursorState(int i) {
    // The position fills the low word and the cursor number, counted from 1, the high word: the
    // second cursor at column 50 gives 0x20032. The unsigned cast keeps a negative position from
    // running into the high word.
    const LPARAM l = LPARAM(std::uint16_t(m_sCursor[i & 1])) | LPARAM((i & 1) + 1) << 16;
    for (int k = 0; k < 2; ++k)
        if (CPaintBase* p = Painter(k); Live(p)) p->PostMessage(WM_CURSOR_STATE, 3, l);
}

void CHorzGraph::SetCursorS() {
    SendCursorState(0);
    if (m_nCursorCount == 2) SendCursorState(1);
}

void CHorzGraph::CheckCursors() {
    const int w = std::min<int>(m_nLen - m_sBeg, m_sWidth), s = m_nBegShift;
    // A cursor outside the visible columns gets a default place, one inside is left alone. With no
    // shift and 160 columns the first goes to 40 - 10 = 30 and the second to 30 + 20 = 50.
    if (m_sCursor[0] < s || m_sCursor[0] >= s + w) m_sCursor[0] = short(std::max(s, (s + w) / 4 - w / 16));
    if (m_sCursor[1] < s || m_sCursor[1] >= s + w) m_sCursor[1] = short(std::min(w - 1, m_sCursor[0] + 2 * (w / 16)));
}

void CHorzGraph::EnableHorzBtn() {
    if (!Live(this) || !IsWindowVisible() || !Live(m_pBtnLeft)) return;
    const bool table = m_nShowTable != 0;
    const int a = m_sCursor[m_nActive & 1];
    const bool back = !(a == m_nBegShift || table);
    const bool forth = !(a - m_nBegShift >= std::min<int>(m_nLen - m_sBeg, m_sWidth) - 1 || table);
    auto enable = [](CWnd* w, bool on) {
        if (Live(w)) w->EnableWindow(on);
    };
    enable(m_pBtnHome, back);
    enable(m_pBtnLeft, back);
    enable(m_pBtnEnd, forth);
    enable(m_pBtnRight, forth);
    enable(m_pBtnCursor, !table);
    // The table can be opened when one column is one data point, because OnBtnInfo takes a column
    // as a row number. In table view the button stays on as the way back.
    enable(m_pBtnInfo, m_dPointsG == 1.0 || table);
}

void CHorzGraph::SetStartDataValues0(short c0, short c1, double pointsG, unsigned char scale, short beg, int count,
                                     int active) {
    m_sCursor[0] = c0;
    m_sCursor[1] = c1;
    // Values below one point per column and a negative begin are corrected, and a count or active
    // index out of range leaves the present one. The cursors are stored unchecked; CheckCursors
    // brings them into view.
    m_dPointsG = std::max(1.0, pointsG);
    m_bScale = scale;
    m_sBeg = short(std::max<short>(0, beg));
    if (count == 1 || count == 2) m_nCursorCount = count;
    if (active == 0 || active == 1) m_nActive = active;
}

void CHorzGraph::GetStartDataValues0(short& c0, short& c1, double& pointsG, unsigned char& scale, short& beg) const {
    c0 = m_sCursor[0];
    c1 = m_sCursor[1];
    pointsG = m_dPointsG;
    scale = m_bScale;
    beg = m_sBeg;
}

void CHorzGraph::SetBegShift(int shift) {
    m_nBegShift = shift;
    if (m_pMainPaint) m_pMainPaint->SetBegShift(shift);
    if (m_pPaintTwo) m_pPaintTwo->SetBegShift(shift);
}

// ---- table view ------------------------------------------------------------------------

void CHorzGraph::CentreTableRow(int row, int visible) {
    if (!Live(m_twRep)) return;
    // Scrolls as if the thumb were dragged to the row that puts the wanted one in the middle: row
    // 50 with 20 visible asks for row 40.
    m_twRep->OnVScroll(SB_THUMBTRACK, UINT(std::max(0, row - visible / 2)), nullptr);
}

void CHorzGraph::OnBtnInfo() {
    if (!m_twRep) return;
    m_nShowTable = m_nShowTable ? 0 : 1;
    if (m_nShowTable) {
        int row = 0;
        if (m_bRowArray) {
            row = SetTableCursor();
        } else {
            const int a = m_pMainPaint ? m_pMainPaint->GetActiveCursor() : -1;
            // The cursor is a window column that includes the shift; adding the begin and taking
            // the shift off gives the row.
            row = a >= 0 ? m_sCursor[a & 1] + m_sBeg - m_nBegShift : 0;
        }
        m_twRep->SetCurSel(row);
        CentreTableRow(row, m_twRep->GetRowCount());
        m_twRep->Invalidate();
    } else {
        // Rows picked in the table may have moved the cursor and the view while the painters were
        // hidden, so the owner is told on the way back.
        HandlingData(0);
    }
    SetBtnInfo();
    ShowTableOrGraph();
    EnableHorzBtn();
}

int CHorzGraph::CurselByTableCursor() {
    // Turns the picked table row into a graph column through the row array; -1 means there is no
    // array or no such row.
    if (!m_pRows || m_nTableRow < 0 || m_nTableRow >= m_pRows->GetSize()) return -1;
    return m_pRows->GetAt(m_nTableRow);
}

void CHorzGraph::TableRowPicked() {
    const int row = m_twRep->GetCurSel();
    int column = row;
    if (m_bRowArray) {
        m_nTableRow = row;
        column = CurselByTableCursor();
        if (column < 0) return;
    }
    const int rows = int(m_twRep->GetCount());
    if (row < 0 || row >= rows) return;
    const int visible = m_twRep->GetRowCount();
    // The top row is limited so that the last page stays full: for row 95 of 100 with 20 visible
    // it is 80, not 85.
    m_twRep->OnVScroll(SB_THUMBTRACK, UINT(std::max(0, std::min(row - visible / 2, rows - visible))), nullptr);
    AfterChangeCursel(column);
}

void CHorzGraph::AfterChangeCursel(int n) {
    const int W = m_sWidth;
    // The view moves only if the column lies outside it, and then centres on it as far as the data
    // allows. With width 100, length 500 and begin 0, column 300 gives begin 250 and, without a
    // shift, a cursor at 50.
    if (n < m_sBeg)
        m_sBeg = short(std::max(0, n - W / 2));
    else if (n > m_sBeg + W)
        m_sBeg = short(std::max(0, std::min(n - W / 2, m_nLen - W)));
    const int a = m_pMainPaint ? m_pMainPaint->GetActiveCursor() : -1;
    if (a < 0) return;  // no active cursor: only the begin follows
    const int other = (a + 1) % 2;
    // The other cursor keeps its distance from the active one unless the window edge stops it.
    const int d = m_sCursor[other] - m_sCursor[a];
    const int active = std::clamp(n + m_nBegShift - m_sBeg, 0, std::max(0, W - 1));
    m_sCursor[a] = short(active);
    m_sCursor[other] = short(std::clamp(active + d, 0, std::max(0, W - 1)));
}

void CHorzGraph::DifferentCursor(CArray<short int, short int>* rows) {
    m_bRowArray = rows != nullptr;
    // The pointer is kept, not the contents, so the array must stay alive until another one or
    // null is passed.
    m_pRows = rows;
    m_nTableRow = 0;
    if (rows) SetTableCursor();
}

int CHorzGraph::SetTableCursor() {
    if (!m_pRows || m_pRows->GetSize() == 0) return m_nTableRow;
    const int column = m_sBeg + m_sCursor[m_nActive & 1];
    int row = 0;
    // Takes the last row whose column is not past the cursor, which relies on ascending columns.
    // For 5, 20, 40 and a cursor at 25 this is row 1, and the cursor then moves to 20; a cursor
    // before 5 gets row 0.
    for (int i = 0; i < m_pRows->GetSize(); ++i)
        if (m_pRows->GetAt(i) <= column) row = i;
    m_nTableRow = row;
    if (m_twRep) m_twRep->SetCurSel(row);
    AfterChangeCursel(m_pRows->GetAt(row));
    return row;
}

void CHorzGraph::OnCursorState(UINT w) {
    const int index = int(HIWORD(w));
    if (index != 0 && index != 1) return;
    // The cast to short restores the sign of a position dragged left of the window, so that the
    // clamp below sees it as negative.
    const int pos = short(LOWORD(w));
    // Kept within the visible window, as the painter keeps it.
    const int high = m_nBegShift + std::max(0, int(m_sWidth) - 1);
    m_sCursor[index] = short(std::clamp(pos, m_nBegShift, std::max(m_nBegShift, high)));
    HandlingData(0);
}

// ---- messages ---------------------------------------------------------------------------

LRESULT CHorzGraph::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_GRAPH_STEP:
        if (CWnd* parent = GetParent(); parent && parent->m_hWnd) parent->SendMessage(msg, w, l);
        break;
    case WM_CURSOR_STATE:
        // Two kinds of sender use this message. The table is recognised by its own window handle
        // in l; otherwise w carries a cursor index, counted from 0, and a position.
        if (Live(m_twRep) && l == reinterpret_cast<LPARAM>(m_twRep->m_hWnd))
            TableRowPicked();
        else
            OnCursorState(UINT(w));
        break;
    case WM_GRAPH_HOLD: {
        const short n = short(LOWORD(w));
        // The sign gives the direction: negative moves the view back, positive forward. Negating
        // -32768 does not fit a short, hence the limit.
        if (n < 1)
            SpPictureR(short(std::min(-int(n), 0x7FFF)));
        else
            SpPictureL(n);
        HandlingData(0);
        break;
    }
    default: break;
    }
    EnableHorzSliderUpDn();
    return CWnd::DefWindowProc(msg, w, l);
}

void CHorzGraph::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
}

void CHorzGraph::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    EnableScroll();
}
