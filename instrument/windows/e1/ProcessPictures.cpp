// The error analysis window's pictures: layout, axes and filling from the
// statistics of the session.
#include "Process.h"

#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "E1TextTables.h"
#include "Globals.h"
#include "InfoDlg.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "RecordStart.h"
#include "Sliders.h"
#include "StopFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Marks "no value" in the readouts and the upper and lower point buffers. A zero would not do,
// since 0 is a real reading there.
constexpr int kNoValue = INT_MAX;
// Starting value of the minimum and maximum handed to the source, so a range it never filled in
// can be told from a measured 0 or a negative value.
constexpr int kUnset = INT_MIN;

} // namespace

// ---- Creation ---------------------------------------------------------------------------------

void CProcess::CreatePictures() {
    // Everything is created in one go because the later methods test little more than m_pChrono
    // before they use the control strip and the graphs.
    m_pChrono = NewChrono(nullptr, kMemBase + 9);
    m_pControl = new (std::nothrow) CPaintControl;
    // The nothrow new yields null when memory runs out, so the pointer passes the check before
    // Create is called on it.
    CL::_CHECK_MEM(m_pControl, kMemBase + 10);
    // The 10 by 10 rectangle is only a start. The window is created without WS_VISIBLE and stays
    // hidden until SetFormPositions sizes and shows it.
    m_pControl->Create(nullptr, WS_CHILD, CRect(0, 0, 10, 10), this, kControlId);
    // All slots get a graph and a slider, whatever the number shown. The layout hides those from
    // m_nVisible up, so a change of that number needs no new windows.
    for (int i = 0; i < process::kGraphSlots; ++i) {
        m_pGraph[i] = NewGraph(i, kMemBase + 11);
        m_pSlider[i] = NewSlider(i, kMemBase + 12);
    }
    const WPARAM mode = WPARAM(CursorMode());
    m_pChrono->SendMessage(WM_CURSOR_STATE, mode, LPARAM(-1));
    m_pControl->SendMessage(WM_CURSOR_STATE, mode, LPARAM(-1));
    for (int i = 0; i < process::kGraphSlots; ++i)
        m_pGraph[i]->SendMessage(WM_CURSOR_STATE, mode, LPARAM(-1));
}

// ---- Layout -----------------------------------------------------------------------------------

bool CProcess::SetControlMask() {
    // Without a source the raw byte is 0, which gives an empty mask, and SetFormPositions then
    // hides the strip.
    const BYTE raw = m_pGlobals->m_pSource ? m_pGlobals->m_pSource->fControlData() : 0;
    const BYTE mask =
        process::ControlMask(raw, ChannelInUse(0) && ChannelShown(0), ChannelInUse(1) && ChannelShown(1));
    // The result tells whether the mask differs from the one of the last call. SetFormPositions
    // ignores it because it lays out everything anyway.
    const bool changed = mask != m_bControlMask;
    m_bControlMask = mask;
    return changed;
}

// Extra pixels between the first free row and the pictures: in landscape 4 when the chronogram has
// fewer than two lines and 0 otherwise, and 6 in portrait or before the chronogram has a window.
int CProcess::PlusHeight() const {
    CRect client;
    GetClientRect(&client);
    if (client.Height() < client.Width() && m_pChrono && m_pChrono->m_hWnd)
        return m_pChrono->VertExistsCount() < 2 ? 4 : 0;
    return 6;
}

// Places the top row from the command bar's right edge to the pictures' right edge. It reads
// m_nPictureWidth, so it has to run after the point layout has set that.
void CProcess::SetButtonsPositions(int y) {
    CRect client;
    GetClientRect(&client);
    const bool landscape = client.Height() < client.Width();
    int barRight = 0;
    if (ToolbarExists()) {
        CRect bar;
        m_pCommandBar->GetWindowRect(&bar);
        // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in those
        // of its parent.
        ScreenToClient(&bar);
        barRight = bar.right;
    }
    // The width of the first box serves for both.
    CRect check;
    m_CheckA.GetWindowRect(&check);
    int start = barRight + 1;
    if (landscape) {
        int x = barRight + 11;
        for (CButton* b : {&m_CheckA, &m_CheckB}) {
            // A box without the style takes no room, and the row after it moves left.
            if (!(b->GetStyle() & WS_VISIBLE))  // the window itself may not show yet
                continue;
            b->SetWindowPos(nullptr, x, 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            x += check.Width() + 2;
        }
        // Taking off 2 undoes the gap added after the last box. With barRight 100 and one box 20
        // wide, x goes from 111 to 133 and start is 146, which is 15 pixels past the box's edge at
        // 131.
        start = x + 15 - 2;
    }
    CWnd* row[] = {&m_Info, &m_Interval, &m_Home, &m_Left, &m_Right, &m_End};
    CL::SetCtrlPosition(start, m_nPictureWidth, 1, y, int(std::size(row)), row, &m_Time, &m_Second);
    if (!landscape) {
        // Portrait: the row right of the command bar is too short for the
        // date and time. The channel boxes take its place there, and the
        // time its own line below, as wide as the pictures allow.
        CRect time;
        // Read only after SetCtrlPosition has run, since the boxes go to the place the row gave
        // the time.
        m_Time.GetWindowRect(&time);
        ScreenToClient(&time);
        int x = time.left + 2;
        for (CButton* b : {&m_CheckA, &m_CheckB}) {
            b->SetWindowPos(nullptr, x, 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            x += check.Width() + 2;
        }
        // The time keeps at least its present width and otherwise reaches to the pictures' right
        // edge. With left 150, width 60 and pictures 216 wide it becomes 66 wide.
        m_Time.SetWindowPos(nullptr, time.left, 3 + time.Height(), std::max(int(time.Width()), m_nPictureWidth - int(time.left)),
                            time.Height(), SWP_NOZORDER);
    }
}

// Lays the pictures out from top to bottom: control strip, chronogram, graphs, with top moving
// down by each height. Returns 0 when the base layout fails or the controls do not exist yet, and
// 1 otherwise, even if the chronogram is still missing and nothing was placed.
int CProcess::SetFormPositions() {
    if (!CBDialog::SetFormPositions() || !m_Info.m_hWnd)
        return 0;
    if (!m_pChrono || !m_pChrono->m_hWnd)
        return 1;
    CRect client;
    GetClientRect(&client);
    const int plus = PlusHeight();
    // The first free row below the command bar and the top row.
    CRect left;
    m_Left.GetWindowRect(&left);
    int firstFree = std::max(m_nToolbarHeight, left.Height() + 2);
    // In portrait the time has its own line below the row, so the pictures start lower there.
    if (client.Height() >= client.Width()) {
        CRect check;
        m_CheckA.GetWindowRect(&check);
        firstFree = std::max(firstFree, left.Height() + check.Height() + 4);
    }
    int top = firstFree + plus;
    const int height = client.Height() - plus - firstFree;
    // Comes before any picture is placed, because the number of points and the picture width
    // decide all the rectangles below.
    const process::PointLayout points =
        process::LayoutPoints(client.Width(), m_bChannels, m_pGlobals->m_LineWidth);
    m_nShown = points.shown;
    m_nPictureWidth = points.pictureWidth;
    // The source learns the new point count at each layout. SetPointsToPictures later asks for at
    // most this many points when it prepares the seconds.
    if (m_pGlobals->m_pSource && m_nShown > 0)
        m_pGlobals->m_pSource->CreateMntForSec(m_nShown);

    // The mask is refreshed before the flags are derived from it, and the flags are set before the
    // strip's height is asked for.
    SetControlMask();
    process::ControlFlags(m_bControlMask, m_uControlFlags);
    m_pControl->SetAxisType(9, 5, e1text::g_ControlLines, m_uControlFlags);
    m_pControl->SetExistsCount();
    int controlHeight = 0;
    // The strip needs both the setting and at least one mask bit. Otherwise controlHeight stays 0
    // and the chronogram moves up into its place.
    if (m_Pr.bControl && m_bControlMask) {
        if (m_pGlobals->m_pFontPlot)
            m_pControl->SetExternalFont(m_pGlobals->m_pFontPlot);
        controlHeight = std::max(m_pControl->GetMinControlHeight(), 0);
        m_pControl->MoveWindow(0, top, m_nPictureWidth, controlHeight);
        m_pControl->ShowWindow(SW_SHOW);
        top += controlHeight;
    } else {
        m_pControl->ShowWindow(SW_HIDE);
    }

    // The chronogram and the graphs write their labels in the shared font
    // too: in the default one two-digit time labels do not fit the 5 points
    // between them when both channels are shown.
    if (m_pGlobals->m_pFontPlot) {
        m_pChrono->SetExternalFont(m_pGlobals->m_pFontPlot);
        for (int k = 0; k < process::kGraphSlots; ++k)
            m_pGraph[k]->SetExternalFont(m_pGlobals->m_pFontPlot);
    }
    process::ChronoSwitches(m_Pr, m_nRegKind == 1, m_uChronoSwitches);
    m_pChrono->SetAxisType(AXIS_TYPE_CHRONO, 8, e1text::g_DefectLines, m_uChronoSwitches);
    m_pChrono->SetExistsCount();
    m_strChronoCaption = u"Хронограмма аварий";
    m_pChrono->SetGraphCapture(&m_strChronoCaption);
    // With no graph below it the chronogram is the lowest picture and gets 12 pixels more.
    // SetAxisToPicture gives it a matching axis shift of 12, and the two must stay equal.
    int chronoHeight = std::max(m_pChrono->GetMinChronoHeight(), 0) + (m_nVisible == 0 ? 12 : 0);
    m_pChrono->MoveWindow(0, top, m_nPictureWidth, chronoHeight);
    m_pChrono->ShowWindow(SW_SHOW);
    const bool dark = m_pGlobals->m_pGeneralReg && m_pGlobals->m_pGeneralReg->bDarkGraphs;
    // The graph buttons at the chronogram's right edge, stacked upward from its bottom.
    CRect button;
    m_Up.GetWindowRect(&button);
    const int bh = button.Height();
    // The last button ends one pixel above the chronogram's bottom. With top 100, height 90 and
    // buttons of 20, the stack runs from 109 to 189.
    int by = top + chronoHeight - 4 * bh - 1;
    for (CBitmapBtn* b : {&m_PgUp, &m_Up, &m_Down, &m_PgDn}) {
        b->SetWindowPos(nullptr, m_nPictureWidth + 1, by, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        by += bh;
    }
    top += chronoHeight;

    const int visible = m_nVisible;
    // The 12 pixels for the lowest graph are set aside before the division. With height 500, strip
    // 40, chronogram 100 and 3 graphs, each gets 348 / 3 = 116 and the last one 128. A remainder
    // of the division falls to the area painted below.
    const int each = visible > 0 ? (height - controlHeight - chronoHeight - 12) / visible : 0;
    for (int k = 0; k < process::kGraphSlots; ++k) {
        if (k >= visible) {
            m_pGraph[k]->ShowWindow(SW_HIDE);
            m_pSlider[k]->ShowWindow(SW_HIDE);
            continue;
        }
        // A window too low for its pictures would give a negative height, which is cut to 0.
        const int h = std::max(each + (k == visible - 1 ? 12 : 0), 0);
        m_pGraph[k]->MoveWindow(0, top, m_nPictureWidth, h);
        m_pGraph[k]->ShowWindow(SW_SHOW);
        m_pSlider[k]->MoveWindow(m_nPictureWidth + 2, top, 24, std::max(h - 3, 0));
        m_pSlider[k]->ShowWindow(SW_SHOW);
        // The painter gets the addresses of these strings, so they are members of the window and
        // not locals. SetPointsToPictures fills them later.
        m_strCursor[k][0] = m_strCursor[k][1] = u" ";
        m_pGraph[k]->SetCursorData(&m_strCursor[k][0], &m_strCursor[k][1]);
        top += h;
    }
    // What the graphs leave free down to the window's bottom, painted in the background colour
    // that goes with the dark or light setting.
    const CRect rest(0, top, client.Width(), client.Height());
    SetRectToPaint(visible > 0, m_pGlobals->m_BackColors[dark ? 0 : 1], &rest);
    SetButtonsPositions(1);
    return 1;
}

// ---- Axes -------------------------------------------------------------------------------------

void CProcess::SetSliderRangeAndPos(int slot) {
    // The slider runs against the step: position 0 is the largest step. For a count graph the
    // range ends 2 short, so the step cannot be dragged below 2. With max 8 the range is 0 to 6,
    // and step 2 sits at position 6.
    CVertSliderBtnC* s = m_pSlider[slot];
    if (!s || !s->m_hWnd)
        return;
    const tagE1GistoStruct& g = SlotGraph(slot);
    const int max = E1Data::GetMaxEffVal(&g, m_nInterval);
    s->SetRange(0, process::IsCountGraph(g) ? std::max(max - 2, 0) : max);
    s->SetPos(max - g.iEffVal);
}

void CProcess::SetGraphAxis(int slot) {
    CPaintTwo* p = m_pGraph[slot];
    if (!p)
        return;
    const tagE1GistoStruct& g = SlotGraph(slot);
    SetSliderRangeAndPos(slot);
    // Only the lowest graph has the bottom shift of 12, the same 12 pixels the layout adds to its
    // height.
    p->SetAxisShift(30, slot == m_nVisible - 1 ? 12 : 0);
    UINT divisions;
    if (process::IsCountGraph(g)) {
        // A step of n makes n divisions and n + 1 lines, so it is cut to one less than the number
        // of decade texts.
        const int step = std::clamp(g.iEffVal, 0, e1text::kDecadeLabels - 1);
        // The painter labels its value lines only from as many texts as it
        // is told the array holds: every division line has its label.
        p->SetAxisType(2, UINT(e1text::kDecadeLabels), e1text::g_DecadeLabels, nullptr);
        p->SetGraphType(3, 1);
        divisions = UINT(step);
    } else {
        // The number of divisions can depend on the plot height, so the graph must already have
        // its final size here. The texts go into a member array because the painter is handed its
        // address.
        divisions = UINT(process::ParameterLabels(g, g.iEffVal, p->GetGraphHeight(), m_strAxis[slot]));
        const bool freq = process::IsFreqGraph(g);
        // The full array length is passed even if fewer labels are in use, as ParameterLabels
        // leaves the others empty.
        p->SetAxisType(2, UINT(process::kLabels), m_strAxis[slot], nullptr);
        p->SetGraphType(4, freq ? 1 : 0);
    }
    p->SetAxisData(process::TimeCaption(m_nInterval), UINT(process::PointWidth(m_bChannels, m_pGlobals->m_LineWidth)),
                   process::LabelStep(m_bChannels), divisions, process::LabelStep(m_bChannels));
    E1Data::GetGroupAndGraphText(&g, m_strCaption[slot]);
    p->SetGraphCapture(&m_strCaption[slot]);
}

// Renews switches, axes and captions without moving any window. It takes m_bControlMask as
// SetControlMask last left it and does not work it out again.
void CProcess::SetAxisToPicture() {
    if (!m_pChrono)
        return;
    const UINT width = UINT(process::PointWidth(m_bChannels, m_pGlobals->m_LineWidth));
    const int step = process::LabelStep(m_bChannels);
    process::ChronoSwitches(m_Pr, m_nRegKind == 1, m_uChronoSwitches);
    m_pChrono->SetAxisType(AXIS_TYPE_CHRONO, 8, e1text::g_DefectLines, m_uChronoSwitches);
    m_pChrono->SetExistsCount();
    process::ControlFlags(m_bControlMask, m_uControlFlags);
    m_pControl->SetAxisType(9, 5, e1text::g_ControlLines, m_uControlFlags);
    m_pControl->SetExistsCount();
    for (CPaintBase* p : {static_cast<CPaintBase*>(m_pChrono), static_cast<CPaintBase*>(m_pControl)}) {
        // Both strips share the left shift of 30 with the graphs, which keeps their points in the
        // same columns.
        p->SetAxisShift(30, (p == m_pChrono && m_nVisible == 0) ? 12 : 0);
        p->SetAxisData(process::TimeCaption(m_nInterval), width, step, 1, step);
    }
    for (int k = 0; k < m_nVisible; ++k)
        SetGraphAxis(k);
}

// ---- Filling ----------------------------------------------------------------------------------

void CProcess::SetPointsToPictures(bool force) {
    // During recording an ordinary call leaves the pictures alone, and only a forced one refills
    // them.
    if (m_pGlobals->m_Recording && !force)
        return;
    // The buffers hold m_uPointCount points per channel, so a larger m_nShown would write past
    // their ends. The last second is read as signed, which makes a value such as 0xFFFFFFFF mean
    // that there is none yet.
    if (m_nShown <= 0 || UINT(m_nShown) > m_uPointCount || int(m_nLastSecond) < 0 || !m_pChrono)
        return;
    CMainSource* source = m_pGlobals->m_pSource;
    const int mode = CursorMode();

    // Cursor time: the start of the cursor's record, which for every record
    // of the whole-session file is the session's start. Joined daily
    // sessions are a day a record, and their time labels those of days.
    const bool joinedDays = m_pGlobals->m_Mode == 12;
    const int labelFormat = joinedDays && m_nInterval == E1_LEVEL_FULL ? int(E1_LEVEL_DAY) : m_nInterval;
    CString text;
    double cursorTime = 0;
    // Without a plausible start year the time text stays empty and cursorTime stays 0, but the
    // pictures are still filled.
    if (m_stStart.wYear >= 1971) {
        const CTime t =
            CTime(m_stStart) + CTimeSpan(E1RecordStartSeconds(m_nInterval, m_nCursor, joinedDays));
        CL::PMDateTimeFormatC(&t, text, 0);
        // The painters get the time less 1e9 seconds, so 1,700,000,000 is passed on as
        // 700,000,000. The same offset has to be used wherever SetStartPointX is called.
        cursorTime = double(t.GetTime()) - 1e9;
    }
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    // The stop symbol is added only while the cursor stands on the record that CursorMax gives for
    // the stop second.
    if (StopHeld() && m_nCursor == CursorMax(sf->GetHeaderPtrS()->iSec))
        CDataD::AddStopSymbol(text);
    if (m_Time.m_hWnd) {
        m_Time.SetWindowText(text);
        m_Time.Invalidate();
    }

    int counts[2] = {0, 0}, begins[2] = {0, 0};
    bool anyValue[process::kGraphSlots] = {};
    int readout[process::kGraphSlots][2];
    for (auto& r : readout)
        r[0] = r[1] = kNoValue;
    BYTE shown[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        const UINT n = m_uPointCount;
        // The buffers are cleared over their whole length, for hidden channels and unused slots
        // too, so that nothing of the previous fill can show. Counts and defects start at 0, the
        // upper and lower points at kNoValue.
        std::fill_n(m_pChronoBuf[c][0].get(), n, USHORT(0));
        std::fill_n(m_pChronoBuf[c][1].get(), n, USHORT(0));
        for (int k = 0; k < process::kGraphSlots; ++k) {
            std::fill_n(m_pLogBuf[k][c].get(), n, 0u);
            std::fill_n(m_pUpBuf[k][c].get(), n, kNoValue);
            std::fill_n(m_pLowBuf[k][c].get(), n, kNoValue);
        }
        if (!source || !ChannelInUse(c) || !ChannelShown(c))
            continue;
        // Set before the records are asked for, so a shown channel without records still counts as
        // shown and gets a readout.
        shown[c] = 1;
        int first = 0;
        int count = int(source->GetPoints(c, m_nInterval, mode, std::max(m_nCursor, 0), m_nShown, first));
        // A count above m_nShown but below the cursor drops the channel's points. With 101 shown
        // and the cursor at 500, a count of 300 becomes 0, while 600 is cut to 101.
        if (count > m_nShown && count < m_nCursor)
            count = 0;
        count = std::min(count, m_nShown);
        counts[c] = count;
        begins[c] = first;
        if (count <= 0)
            continue;
        source->GetChronoData(c, m_nInterval, first, count, m_pChronoBuf[c][0].get(), m_pChronoBuf[c][1].get());
        // Interval 0 is the one of seconds. Its graph data are prepared before the loop below
        // reads them, and this is left out when no graph is visible.
        if (m_nVisible > 0 && m_nInterval == 0) {
            source->PrepareSecDataInMnt(c, first, count);
            source->PrepareInfoSecDataInMnt(c, m_nCursor);
        }
        for (int k = 0; k < m_nVisible; ++k) {
            CPaintTwo* p = m_pGraph[k];
            const tagE1GistoStruct& g = SlotGraph(k);
            const int P = p->GetGraphHeight();
            // A plot this low is not worth scaling: the channel's points keep their cleared
            // values.
            if (P <= 4)
                continue;
            if (process::IsCountGraph(g)) {
                const int step = g.iEffVal > 0 ? g.iEffVal : 1;
                // The height is rounded down to whole decades. A plot of 100 with step 6 has 16
                // pixels per decade and uses 96.
                const int h = process::PixelsPerDecade(P, step) * step;
                // The negative start values show afterwards whether the source supplied a peak,
                // since a count cannot be below 0.
                double peak = -0.1, base = -0.1;
                source->GetLogData(c, m_nInterval, mode, m_nCursor, first, count, g, m_bOneDirection, h, &peak,
                                   m_pLogBuf[k][c].get(), &base);
                // The upper bound keeps the conversion within int and excludes INT_MAX, which
                // would read as kNoValue.
                if (peak >= 0 && peak < 2147483647.0)
                    readout[k][c] = int(std::llround(peak));
                // One look at the first point decides. A 0 there is a value too, and only the
                // marker means none.
                if (count > 0 && m_pLogBuf[k][c][0] != UINT(kNoValue))
                    anyValue[k] = true;
                continue;
            }
            const double value = process::ScaleValue(g, g.iEffVal);
            int mn = kUnset, mx = kUnset;
            // Zero lies in the middle of this graph, so half the height stands for the scale
            // value. With height 100 and value 50 a unit is one pixel.
            if (process::IsFreqGraph(g)) {
                source->GetFreqData(c, m_nInterval, mode, m_nCursor, first, count, (P * 0.5) / value, &mn, &mx,
                                    m_pLowBuf[k][c].get(), m_pUpBuf[k][c].get());
            } else {
                double scale;
                int kind = 0;
                // The level axis runs from 0 at the top to minus twice the scale value, and the
                // data count tenths of its unit. With height 200 and value 5 the factor is 2, so
                // 100 units fill the plot, whose bottom label is -10.0.
                if (process::IsLevelGraph(g))
                    scale = (P * 0.5 / value) * 0.1;
                else if (process::IsJitterGraph(g))
                    scale = P * 0.05 / value, kind = g.usGraph - 2;
                else
                    scale = (P * 0.5) / value, kind = g.usGraph - 2;
                source->GetUINTData(c, kind, m_nInterval, mode, m_nCursor, first, count, scale, &mn, &mx,
                                    m_pLowBuf[k][c].get(), m_pUpBuf[k][c].get());
                // Level values hang down from the 0 line at the top, so the heights are turned
                // over: with P 200, 30 becomes 170. Markers must be left out, or P minus kNoValue
                // would pass for a point.
                if (process::IsLevelGraph(g)) {
                    for (int i = 0; i < count; ++i) {
                        int& up = m_pUpBuf[k][c][i];
                        int& low = m_pLowBuf[k][c][i];
                        if (up != kNoValue)
                            up = std::max(P - up, 1);
                        if (low != kNoValue)
                            low = std::max(P - low, -1);
                    }
                }
            }
            if (mx != kUnset && mx != kNoValue && mn != kNoValue) {
                // The readout is the extreme farther from zero, and the minimum on a tie: -7 and 5
                // give -7. Doubles are used because the absolute value of INT_MIN does not fit an
                // int.
                const int v = std::abs(double(mn)) >= std::abs(double(mx)) ? mn : mx;
                readout[k][c] = v;
                anyValue[k] = true;
            }
            if (count > 0 && m_pUpBuf[k][c][0] != kNoValue)
                anyValue[k] = true;
        }
    }
    int t = 0;
    if (shown[0] && shown[1]) {
        // With both channels shown, only the points that both have are drawn, from the smaller of
        // the two beginnings.
        t = std::min(counts[0], counts[1]);
        m_nBegin = std::min(begins[0], begins[1]);
    } else if (shown[0] || shown[1]) {
        const int c = shown[0] ? 0 : 1;
        t = counts[c];
        m_nBegin = begins[c];
    }
    // In mode 2 the window begins where the source said. Otherwise the cursor is the last record
    // shown: cursor 120 and 101 points begin at 20.
    const int firstRecord = mode == 2 ? m_nBegin : m_nCursor - t + 1;
    if (m_bControlMask && source && t > 0)
        source->GetControlData(m_bControlMask, m_nInterval, firstRecord, t, m_pControlBuf.get());
    const int half = (m_nShown - 1) / 2;
    // In mode 2 the cursor belongs in the middle. Near the session's start there are too few
    // records to its left, so the points move right: 101 shown and cursor 20 give a shift of 50 -
    // 20 = 30.
    const int shift = (mode == 2 && m_nCursor < half) ? half - m_nCursor : 0;
    // Without records at the cursor the pictures are empty, and their time
    // labels are still those of the cursor and the interval.
    const UINT points = UINT(std::max(t, 0));
    // A null pointer tells the painter that the channel is not shown, which differs from a shown
    // channel with no points.
    m_pChrono->SetData(shift, points, shown[0] ? m_pChronoBuf[0][0].get() : nullptr,
                       shown[0] ? m_pChronoBuf[0][1].get() : nullptr, shown[1] ? m_pChronoBuf[1][0].get() : nullptr,
                       shown[1] ? m_pChronoBuf[1][1].get() : nullptr);
    m_pChrono->SetStartPointX(cursorTime, labelFormat, 0);
    if (m_Pr.bControl) {
        m_pControl->SetData(shift, points, m_pControlBuf.get());
        m_pControl->SetStartPointX(cursorTime, labelFormat, 0);
    }
    for (int k = 0; k < m_nVisible; ++k) {
        CPaintTwo* p = m_pGraph[k];
        const tagE1GistoStruct& g = SlotGraph(k);
        if (process::IsCountGraph(g)) {
            // The painter keeps the pointer arrays: they live in the window.
            m_pLogPtr[k][0] = m_pLogBuf[k][0].get();
            m_pLogPtr[k][1] = m_pLogBuf[k][1].get();
            p->SetLogPoints1(anyValue[k], shown, shift, UINT(std::max(t, 0)), m_pLogPtr[k]);
        } else {
            // Both channels' pointers are set, shown or not, and the shown array tells the painter
            // which to draw.
            for (int c = 0; c < 2; ++c) {
                m_pUpPtr[k][c] = m_pUpBuf[k][c].get();
                m_pLowPtr[k][c] = m_pLowBuf[k][c].get();
            }
            p->SetDltPoints(anyValue[k], shown, shift, UINT(std::max(t, 0)), m_pUpPtr[k], m_pLowPtr[k]);
        }
        for (int c = 0; c < 2; ++c) {
            // The dash remains when a shown channel has no readout at the cursor.
            m_strCursor[k][c] = u"\u2013";
            if (!shown[c])
                continue;
            // These kinds, and any entry switched to the full readout, take their text from
            // GetInfoData. The others show the extreme or peak gathered above, in short exponent
            // form.
            const bool full = process::IsFreqGraph(g) || process::IsLevelGraph(g) || process::IsJitterGraph(g) ||
                              process::ReadoutFull(g);
            if (full) {
                // Starts empty so that the text is valid even if nothing is written to it.
                TCHAR buf[64] = u"";
                GetInfoData(m_pGlobals, c, m_bOneDirection, g, m_nInterval, m_nCursor, buf);
                m_strCursor[k][c] = buf;
            } else if (readout[k][c] != kNoValue) {
                TCHAR buf[64];
                CL::PMExpFormat2(double(readout[k][c]), buf, 4, true);
                m_strCursor[k][c] = buf;
            }
        }
        p->SetCursorData(shown[0] ? &m_strCursor[k][0] : nullptr, shown[1] ? &m_strCursor[k][1] : nullptr);
        p->SetStartPointX(cursorTime, labelFormat, 0);
    }
}
