// The cable time series' pictures: creation, layout, axes, and filling from
// the cable records of the session.
#include "ProcA.h"

#include "AnalogData.h"
#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "Sliders.h"

#include <algorithm>
#include <new>

// ---- Creation ---------------------------------------------------------------------------------

void CProcA::CreatePictures() {
    // The cursor mode is read once and sent to every picture as it is created, so chronogram and
    // graphs start in the same mode.
    const WPARAM mode = WPARAM(CursorMode());
    // Kind 7 is the one kind that gets the alarm chronogram. For the others m_pChrono is not set
    // here, and the methods below test it for null before use.
    if (m_nRegKind == 7) {
        m_pChrono = NewChrono(u" ", kMemBase + 9);
        m_pChrono->SendMessage(WM_CURSOR_STATE, mode, LPARAM(-1));
        m_pChrono->TimeMarker(true);
        m_pChrono->SetAxisType(AXIS_TYPE_CHRONO, 8, m_strChronoRows, m_uChronoShown);
        m_pChrono->SetExistsCount();
    }
    for (int g = 0; g < m_nGraphs; ++g) {
        m_pGraph[g] = NewGraph(g, kMemBase + 10);
        m_pGraph[g]->SendMessage(WM_CURSOR_STATE, mode, LPARAM(-1));
        m_pGraph[g]->TimeMarker(true);
        m_pGraph[g]->SetMouseMove(true);
        m_pGraph[g]->SetPaint1over2(true);
        m_pGraph[g]->SetGraphType(4, 0);
        SetVScroll(g);
        m_pSlider[g] = NewSlider(g, kMemBase + 12);
    }
    // The scroll bars are members with one slot per possible graph. Slots past m_nGraphs are
    // hidden here because SetFormPositions shows just the first m_nGraphs of them.
    for (int g = m_nGraphs; g < proca::kMaxGraphs; ++g)
        if (m_Scroll[g].m_hWnd)
            m_Scroll[g].ShowWindow(SW_HIDE);
}

// ---- Layout -----------------------------------------------------------------------------------

int CProcA::SetFormPositions() {
    if (!CBDialog::SetFormPositions())
        return 0;
    // Reports success with nothing laid out while the window is not ready. The steps below use
    // m_pGraph[g] and m_pSlider[g] without a null test, so m_bReady may be set only after
    // CreatePictures has filled them.
    if (!m_bReady || !m_Home.m_hWnd)
        return 1;
    CGlobals& gl = *m_pGlobals;
    CRect client;
    GetClientRect(&client);
    const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
    CWnd* row[] = {&m_Interval, &m_Home, &m_Left, &m_Right, &m_End};
    int barRight = 0;
    if (ToolbarExists()) {
        CRect r;
        m_pCommandBar->GetWindowRect(&r);
        ScreenToClient(&r);
        barRight = r.right;
    }
    CL::SetCtrlPosition(barRight + 4, client.Width() - bar - 28, 1, 1, int(std::size(row)), row, &m_Time, &m_Second);
    {
        // Where the date and time do not fit left of the row (portrait), the
        // row moves over the scroll bars' column, which is free at its height.
        CRect time;
        m_Time.GetWindowRect(&time);
        CClientDC dc(&m_Time);
        CFont* font = m_Time.GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        // Measured in the control's own font, because the dialog's default font in a new DC would
        // give another width. The 4 pixels are spare room.
        const int need = int(dc.GetTextExtent(CString(u"00/00/00 00:00:00")).cx) + 4;
        // The old font goes back before the DC is destroyed, as GDI requires for selected objects.
        if (old)
            dc.SelectObject(old);
        if (time.Width() < need)
            CL::SetCtrlPosition(barRight + 4, client.Width() - 2, 1, 1, int(std::size(row)), row, &m_Time, &m_Second);
    }

    // The level labels are " %d" of at most four digits (A_D frequencies
    // such as " 1032"): the margin takes the widest in the painters' font.
    m_nAxisMargin = proca::kAxisMargin;
    // The measuring needs the first graph's window. Without it, or when the memory DC cannot be
    // made, the default kAxisMargin stays in force.
    if (m_pGraph[0] && m_pGraph[0]->m_hWnd) {
        CClientDC window(m_pGraph[0]);
        CDC dc;
        if (dc.CreateCompatibleDC(&window))
            m_nAxisMargin = proca::AxisMargin(int(dc.GetTextExtent(CString(u" 0000")).cx));
    }
    const proca::PointLayout points = proca::LayoutPoints(client.Width(), bar, gl.m_LineWidth, m_nAxisMargin);
    m_nShown = points.shown;
    m_nGraphWidth = points.width;
    if (gl.m_pSource && m_nShown > 0)
        gl.m_pSource->CreateMntForSec(m_nShown);

    CRect left;
    m_Left.GetWindowRect(&left);
    // The pictures start below the toolbar or the button row, whichever is taller.
    int top = std::max(m_nToolbarHeight, left.Height() + 2) + 2;
    const bool dark = gl.m_pGeneralReg && gl.m_pGeneralReg->bDarkGraphs;
    if (m_pChrono) {
        if (gl.m_pFontPlot)
            m_pChrono->SetExternalFont(gl.m_pFontPlot);
        m_strChronoCaption = u"Хронограмма аварий";
        m_pChrono->SetGraphCapture(&m_strChronoCaption);
        // Without graphs the chronogram is the lowest picture and gets 12 more pixels, the same 12
        // that SetAxisToPicture then passes as its second axis shift. The two conditions must stay
        // alike.
        const int h = std::max(m_pChrono->GetMinChronoHeight(), 0) + (m_nGraphs == 0 ? 12 : 0);
        m_pChrono->MoveWindow(0, top, m_nGraphWidth, h);
        m_pChrono->ShowWindow(SW_SHOW);
        top += h;
    }
    // Of the 20 pixels held back, 12 return to the last graph for its time axis. With a client
    // height of 600, top 60 and three graphs each is (600 - 60 - 20) / 3 = 173, the last gets 185,
    // and the stack ends at 591.
    const int each = m_nGraphs > 0 ? (client.Height() - top - 20) / m_nGraphs : 0;
    for (int g = 0; g < m_nGraphs; ++g) {
        const int h = std::max(each + (g == m_nGraphs - 1 ? 12 : 0), 0);
        if (gl.m_pFontPlot)
            m_pGraph[g]->SetExternalFont(gl.m_pFontPlot);
        m_pGraph[g]->MoveWindow(0, top, m_nGraphWidth, h);
        m_pGraph[g]->ShowWindow(SW_SHOW);
        if (m_Scroll[g].m_hWnd) {
            // The scroll bar stands directly right of the graph and the zoom slider right of that.
            // Both are inset by 2 pixels at top and bottom, and the height is held at 0 or more
            // for very low windows.
            m_Scroll[g].MoveWindow(m_nGraphWidth, top + 2, bar, std::max(h - 4, 0));
            m_Scroll[g].ShowWindow(SW_SHOW);
        }
        m_pSlider[g]->MoveWindow(m_nGraphWidth + bar, top + 2, 24, std::max(h - 4, 0));
        m_pSlider[g]->ShowWindow(SW_SHOW);
        top += h;
    }
    const CRect rest(0, 0, client.Width(), client.Height());
    SetRectToPaint(m_nGraphs == 0, gl.m_BackColors[dark ? 0 : 1], &rest);
    return 1;
}

// ---- Axes -------------------------------------------------------------------------------------

void CProcA::SetAxisToPicture() {
    if (!m_bReady)
        return;
    // The pitch of one point in pixels: line width plus one. LayoutPoints computes the same pitch,
    // so a change here must be made there too, or the number of points would no longer fit the
    // graph's width.
    const UINT width = UINT(std::max(m_pGlobals->m_LineWidth, 1) + 1);
    const int spacing = proca::LabelSpacing(m_nInterval, m_pGlobals->m_LineWidth);
    const CString unit = proca::AxisUnit(m_nInterval);
    if (m_pChrono) {
        m_pChrono->SetAxisShift(m_nAxisMargin, m_nGraphs == 0 ? 12 : 0);
        m_pChrono->SetAxisData(unit, width, spacing, 1, spacing);
    }
    for (int g = 0; g < m_nGraphs; ++g) {
        CPaintTwo* p = m_pGraph[g];
        if (!p)
            continue;
        const proca::Group grp = proca::GetGroup(m_Pr, g);
        // AxisLabels fills m_strAxis[g] and returns the division count, so it must run before the
        // label array and the count are handed to the painter.
        m_nDivisions[g] = proca::AxisLabels(grp, Generator(g), m_strAxis[g]);
        if (CVertSliderBtnC* s = m_pSlider[g]; s && s->m_hWnd) {
            // The slider range depends on the parameter, so it is set before the position taken
            // from the record's zoom.
            s->SetRange(0, proca::ZoomMax(m_usParam[g]));
            s->SetPos(grp.zoom);
        }
        p->SetAxisShift(m_nAxisMargin, g == m_nGraphs - 1 ? 12 : 0);
        // There is one label more than there are divisions, since both ends are labelled: 6
        // divisions take 7 labels. Holding the count at 0 or more keeps a negative one from
        // turning into a huge UINT.
        p->SetAxisType(2, UINT(std::max(m_nDivisions[g], 0) + 1), m_strAxis[g], nullptr);
        p->SetAxisData(unit, width, spacing, UINT(std::max(m_nDivisions[g], 1)), spacing);
        m_strCaption[g] = proca::ParamCaption(m_usParam[g]);
        p->SetGraphCapture(&m_strCaption[g]);
    }
}

// ---- Filling ----------------------------------------------------------------------------------

void CProcA::SetPointsToPictures(bool force) {
    // Refills the whole view from the source: cursor time, empty buffers, range of points, data,
    // pixels, norm lines, cursor text. While recording it does nothing unless force is set.
    CGlobals& gl = *m_pGlobals;
    if (!m_bReady || (gl.m_Recording && !force))
        return;
    // The buffers hold m_nCapacity points. A wider view would run past their end, so it is
    // refused, as is a last second that is negative when read as int.
    if (m_nShown <= 0 || m_nShown > m_nCapacity || int(m_nLastSecond) < 0)
        return;
    CMainSource* source = gl.m_pSource;
    const int length = proca::IntervalSeconds(m_nInterval);
    const int mode = CursorMode();

    CString text;
    double cursorTime = 0;
    // With a start year below 1971 the date stays out of the text and cursorTime stays 0.
    // Otherwise the cursor's time is the start plus cursor times interval length: point 10 at 60 s
    // lies 600 s after the start.
    if (m_stStart.wYear >= 1971) {
        const CTime t = CTime(m_stStart) + CTimeSpan(static_cast<long long>(m_nCursor) * length);
        CL::PMDateTimeFormatC(&t, text, 0);
        cursorTime = double(t.GetTime()) - 1e9;
    }
    if (StopHeld() && m_nCursor == CursorMax(PauseSecond()))
        CDataD::AddStopSymbol(text);
    if (m_Time.m_hWnd) {
        m_Time.SetWindowText(text);
        m_Time.Invalidate();
    }

    const std::size_t n = std::size_t(m_nCapacity);
    // The buffers are cleared over their full capacity, beyond the visible part too. Points the
    // source does not fill then hold the empty markers and not values of the previous view.
    for (auto& a : m_pAlarm)
        if (a)
            std::fill_n(a.get(), n, std::uint16_t(0));
    for (int g = 0; g < m_nGraphs; ++g) {
        std::fill_n(m_pMin[g].get(), n, A_EMPTY_MIN);
        std::fill_n(m_pMax[g].get(), n, A_EMPTY_MAX);
    }

    int first = 0;
    int count = source ? int(source->GetAPoints(m_nInterval, mode, std::max(m_nCursor, 0), m_nShown, first)) : 0;
    // More points than fit are normally cut to m_nShown. If the cursor lies beyond even that
    // larger count, nothing is drawn.
    if (count > m_nShown && m_nCursor > count)
        count = 0;
    count = std::clamp(count, 0, m_nShown);
    m_nCount = count;
    m_nBegin = first;
    const int half = (m_nShown - 1) / 2;
    // In mode 2 a cursor near the start leaves blank points on the left, so that it stays in the
    // middle. With 121 points shown half is 60, and a cursor at 10 gives an offset of 50.
    m_nLeftOffset = (mode == 2 && m_nCursor < half) ? half - m_nCursor : 0;

    // The registration kind decides which buffers are filled. Kind 8 writes three min/max pairs in
    // graph order, so it needs buffers for all three graphs.
    if (count > 0 && source) {
        const int second = int(m_nLastSecond);
        if (m_nRegKind == 6)
            source->GetA_N_Data(second, first, count, m_nInterval, m_pMin[0].get(), m_pMax[0].get());
        else if (m_nRegKind == 7)
            source->GetA_E_Data(second, first, count, m_nInterval, m_pAlarm[0].get(), m_pAlarm[1].get(),
                                m_pMin[0].get(), m_pMax[0].get());
        else if (m_nRegKind == 8)
            source->GetA_D_Data(second, first, count, m_nInterval, m_pMin[0].get(), m_pMax[0].get(),
                                m_pMin[1].get(), m_pMax[1].get(), m_pMin[2].get(), m_pMax[2].get());
    }
    if (m_pChrono) {
        m_pChrono->SetData(m_nLeftOffset, UINT(count), m_pAlarm[0].get(), m_pAlarm[1].get(), nullptr, nullptr);
        m_pChrono->SetStartPointX(cursorTime, CDataA::AnalogIntervalNumber(m_nInterval), 0);
    }
    // Channel 0 carries the bars; channel 1, without data, the norm lines.
    BYTE shown[2] = {1, 1};
    for (int g = 0; g < m_nGraphs; ++g) {
        CPaintTwo* p = m_pGraph[g];
        const proca::Group grp = proca::GetGroup(m_Pr, g);
        // Values become pixels against the current graph height and group, so layout and zoom must
        // be settled before this runs. After either changes, the bars have to be computed again.
        const int h = p->GetGraphHeight();
        const double generator = Generator(g);
        for (int i = 0; i < count; ++i)
            proca::BarPixels(m_pMin[g][i], m_pMax[g][i], grp, h, generator, m_pLow[g][i], m_pHigh[g][i]);
        p->SetDltPoints(true, shown, m_nLeftOffset, UINT(count), m_pLowPtr[g], m_pHighPtr[g]);
        p->SetStartPointX(cursorTime, CDataA::AnalogIntervalNumber(m_nInterval), 0);
    }
    // Both calls rely on the state stored above: the norm lines are m_nCount points long, and the
    // cursor text looks up m_pMin and m_pMax from m_nBegin.
    SetMaskPoints();
    GetCurrentData();
}

// Computes the norm lines into a local array, then copies them to m_pNorm, the member array whose
// address the painter is given.
void CProcA::SetMaskPoints() {
    for (int g = 0; g < m_nGraphs; ++g) {
        CPaintTwo* p = m_pGraph[g];
        if (!p)
            continue;
        tagDPoint lines[2][2];
        const int n = proca::NormLines(m_Setup, m_usParam[g], proca::GetGroup(m_Pr, g), p->GetGraphHeight(),
                                       Generator(g), m_nCount, lines);
        for (int k = 0; k < n; ++k)
            std::copy(lines[k], lines[k] + 2, m_pNorm[g][k]);
        m_nNormLines[g] = n;
        // Without lines the mask is set with a count of 0, which replaces lines from an earlier
        // set-up or zoom.
        if (n > 0)
            p->SetMask(n, m_uNormCounts, m_pNorm[g], 1);
        else
            p->SetMask(0, nullptr, nullptr, 1);
    }
}

void CProcA::GetCurrentData() {
    // The buffers start at point m_nBegin, so the cursor is turned into an index relative to it:
    // cursor 130 with begin 100 reads element 30. Outside the loaded points the text is empty and
    // is still sent, replacing the previous value.
    const int i = m_nCursor - m_nBegin;
    for (int g = 0; g < m_nGraphs; ++g) {
        m_strCursor[g] = (i >= 0 && i < m_nCount) ? proca::ValueText(m_pMin[g][i], m_pMax[g][i]) : CString();
        if (m_pGraph[g])
            m_pGraph[g]->SetCursorData(&m_strCursor[g], nullptr);
    }
}
