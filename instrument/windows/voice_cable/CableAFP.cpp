/*
 * Keeps one response of 102 points in m_Response and derives the table, curve heights, cursor text
 * and mask verdict from it. HandlingData(true) fetches a result, checks it and copies its second
 * array; HandlingData(false) redraws from that copy after a change of scale or layout.
 * UpdateGaugeRes judges the same copy, so it has to run after HandlingData, which sets the number
 * of points shown. The frequency step m_fStep links all of these: it labels the axis and places
 * masks and cursors, so whatever depends on it must be rebuilt when it changes.
 */
#include "CableAFP.h"

#include "AfpCommon.h"
#include "CL.h"
#include "ColorText.h"
#include "DataD.h"
#include "E1Data.h"
#include "GaugeFile.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "LF.h"
#include "MainSource.h"
#include "ObjectStore.h"
#include "SortStringArray.h"
#include "SpAnalog.h"
#include "StopFrame.h"
#include "VoiceViews.h"

#include <platform/clock.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

BEGIN_MESSAGE_MAP(CA_AFP, CCableGraphWnd)
    AFP_WINDOW_ENTRIES()
END_MESSAGE_MAP()

CA_AFP::CA_AFP(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CCableGraphWnd(parent, templateId, menuId, toolbarId, globals, kMemBase) {
    // The size is set once here and later code just refills the entries, so the address put into
    // m_pCurveRows stays valid for the life of the window.
    m_Curve.assign(std::size_t(m_sCurveLen), 0);
}

CA_AFP::~CA_AFP() {
    // m_pGlobals is tested first because Live() reads through it.
    if (m_pGlobals && Live() && m_pGlobals->m_LogWindows)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

BOOL CA_AFP::OnInitDialog() {
    CBDialog::OnInitDialog();
#ifdef Q5_DESKTOP
    m_Report.Reset();
    m_ReportTable.Allocate(kMemBase + 90);
#endif
    CGlobals& g = *m_pGlobals;
    tagAfpShared& s = Shared();
    CHorzGraphVert& graph = *m_pGraph;
    graph.SetRangeParam(120, 40, 40, 10, 5, 5, -20);
    // Must precede the clamp below and the layout: RecordCount() gives 0 without m_pSp, and
    // SetFormPositions stops early.
    m_pSp = g.m_pSpAnalog;
    g.m_SelRecord = ClampVoiceRecord(g.m_SelRecord, RecordCount(), Live());

    SetWindowText(SessionKindCaption());

    graph.Create(this, IDC_GRAPH, g.m_pFontPlot, 0x1922, g.m_pFontValue, g.m_pFontMain);
    s.graph.Restore(*this, graph);
    graph.SetBtnCursor();
    m_pRows = AttachGraphTable(graph, g.m_pFontReport, 2, m_VertLines, 29, 30, kMemBase + 54);
    SetColorsAndLW();
    graph.SetVScroll(0);
    SetFormPositions();
    SetBtnStopFrame();
    EnableBtnPhoto();
    SetCmbRec();
    m_fStep = CABLE_AFP_FIRST_STEP;
    // Until this flag is set HandlingData returns at once, so calls made during the set-up above
    // cannot draw with a half-built graph or table.
    m_bReady = 1;
    m_Response.clear();

    LoadGauge();
    m_Masks.OfferCheck(graph, s.maskCheck, false);
    OnCkGauge();

    // Reading comes before judging: the verdict needs the points, the step and m_sShown that this
    // call sets.
    HandlingData(true);
    UpdateGaugeRes();
    if (g.m_pFontRow)
        m_DateTime.SetFont(g.m_pFontRow);
    SetDateTime();
    CenterControlsX();
    if (Live() && g.m_LogWindows)
        g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    return TRUE;
}

// ---- Reading and showing a result ------------------------------------------------------------

void CA_AFP::SetReadOut(const CString& text) {
    m_ReadOut = text;
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo) {
        // SetCursorData takes pointers to strings, so it gets a local copy instead of the caller's
        // const text.
        CString copy = text, none;
        p->SetCursorData(&copy, &none);
    }
}

// With read set, takes a new result and updates the step and value text; without it, the kept
// response is laid out again at the graph's present scale. Does nothing before OnInitDialog sets
// m_bReady or without m_pSp.
void CA_AFP::HandlingData(bool read) {
    if (!m_bReady || !m_pSp)
        return;
    CGlobals& g = *m_pGlobals;
    // Only the first m_sShown entries are written below, so clearing keeps old heights out of the
    // rest.
    std::fill(m_Curve.begin(), m_Curve.end(), 0);
    if (read) {
        m_nAdcKHz = E1Data::FR_KHZ_ADC(g.m_ADCRate);
        float* first = nullptr;
        float* second = nullptr;
        float* third = nullptr;
        bool got = false;
        const int sel = g.m_SelRecord;
        // A live, unfrozen window takes the current result; otherwise the selected record is read,
        // and its index is range-checked before the call.
        if (Live() && !Frozen())
            got = m_pSp->GetAnalogResult(m_Res, &first, &second, &third);
        else
            got = sel >= 0 && sel < RecordCount() && m_pSp->GetResultSS(sel, m_Res, &first, &second, &third);
        // In this mode the step must come from the record's own rate, not the present ADC setting.
        // Without a record the frequency is 0, which makes CableAfpStep keep the step it has.
        if (g.m_Mode & 4) {
            const tagSpectrAStruct* rec = sel >= 0 && sel < RecordCount() ? m_pSp->GetStruct(sel) : nullptr;
            m_nAdcKHz = rec ? E1Data::FR_KHZ_ADC(int(rec->uRate)) : 0;
        }
        if (!CableAfpUsable(got, m_Res, second)) {
            SetReadOut(CableAfpNoResultText());
            SetAxisToPictureP();
            PaintPictures();
            return;
        }
        // The check above has established a non-null array and a length of 102, so this copy stays
        // in range. Later redraws work from the copy and need no new read.
        m_Response.assign(second, second + CABLE_AFP_POINTS);
        m_fStep = CableAfpStep(m_nAdcKHz, m_fStep);
        m_ValueText = CableAfpValueText(m_Res);
        ShowValue(m_ValueText);
    }
    if (!m_pGraph->m_hWnd || m_Response.empty())
        return;
    // The layout allows the graph 103 points but the response holds 102, so the count is limited
    // before it is used as an index bound.
    m_sShown = short(std::clamp(m_pGraph->GetPointsCount(), 0, CABLE_AFP_POINTS));
    m_pGraph->CheckCursors();
    if (m_pRows->GetCount() == 0) {
        if (hg::Live(m_pGraph->m_twRep))
            m_pGraph->m_twRep->SendMessage(WM_VSCROLL, SB_TOP, 0);
        m_pRows->AddTableText(CableAfpTableHeader(), 0);
    }
    WriteTableRows(*m_pRows, CableAfpTableHeader(), m_sShown, 0,
                   [&](int i) { return CableAfpRow(i, m_fStep, m_Response[std::size_t(i)]); });
    short span = 0, shift = 0, start = 0;
    // The lower edge of the visible range is start + shift; the curve heights must use the same
    // edge as the axis labels in SetAxisToPictureP.
    m_pGraph->GetVertRangeT(&span, nullptr, &shift, &start);
    CPaintTwo* p = m_pGraph->m_pPaintTwo;
    const int h = p ? p->GetGraphHeight() : 0;
    for (int i = 0; i < m_sShown; ++i)
        m_Curve[std::size_t(i)] = CableAfpCurveY(m_Response[std::size_t(i)], float(start + shift), float(span), h);
    // One curve is drawn, so the second row stays null.
    m_pCurveRows[0] = reinterpret_cast<UINT*>(m_Curve.data());
    m_pCurveRows[1] = nullptr;
    if (p)
        p->SetLogPoints1(true, m_Shown, 0, UINT(m_sShown), m_pCurveRows);
    // Comes after m_sShown and the step are settled, since the cursor text is cut to the shown
    // points and gives frequencies from the step.
    UpdateCursorData();
    SetAxisToPictureP();
    m_pGraph->SetCursorS();
    PaintPictures();
}

// Cursor positions may lie past the shown points; CableAfpCursorText clamps them, but it needs at
// least one point, hence the test.
void CA_AFP::UpdateCursorData() {
    if (m_Response.empty() || m_sShown <= 0)
        return;
    const int c0 = m_pGraph->FullCursor(0, 0);
    const int c1 = m_pGraph->FullCursor(1, 0);
    const bool two = m_pGraph->CursorCount() > 1;
    SetReadOut(CableAfpCursorText(m_Response.data(), m_sShown, c0, c1, two, m_fStep));
}

// ---- Masks --------------------------------------------------------------------------------

void CA_AFP::LoadGauge() { m_Masks.Load(*m_pGlobals, GaugeRuleCableWindow()); }

// Painter copies depend on the step and on the vertical scale, so they must be remade when either
// changes. The masks as read stay in kHz and dB for the verdict.
void CA_AFP::SetMaskPoints() {
    const tagVertScale v = UpperScale(*m_pGraph);
    m_Masks.MakePainterCopies(
        [&](const tagDPoint& p) { return CableAfpMaskToPainter(p, m_fStep, v.bottom, v.span, v.height); });
}

void CA_AFP::OnCkGauge() { ShowCheckedMasks(); }

// 255 means not judged and stays when the mask check is off or there are no points. Just the
// m_sShown points on the graph are judged, against the masks in kHz and dB, so the vertical scale
// has no effect.
void CA_AFP::UpdateGaugeRes() {
    m_bVerdict = 255;
    if (Shared().maskCheck && m_sShown > 0 && !m_Response.empty())
        m_bVerdict = CableAfpVerdict(m_Masks.read[0], m_Masks.read[1], m_Response.data(), m_sShown, m_fStep);
    ShowVerdict(*m_pGraph, m_bVerdict);
}

void CA_AFP::OnBtnGauge() {
    // The frequency limits are those of the first and last point: with a 40 kHz step, 40 and 4080.
    EditMasks(m_pGlobals, UINT(std::lround(m_fStep)), UINT(std::lround(CABLE_AFP_POINTS * double(m_fStep))), -20,
              100);
    // Without mask points the box is cleared; the shared state stays.
    AfterMaskEdit(true);
}

// ---- Records ------------------------------------------------------------------------------

void CA_AFP::OnRestart() {
    // Goes first because it resets the live selection; the redraw that follows uses the kept
    // response and fetches nothing.
    RestartRecords();
    HandlingData(false);
    UpdateGaugeRes();
}

void CA_AFP::OnBtnPhoto() {
#ifndef Q5_DESKTOP
    m_pGlobals->PhotoSpecrtASgn();
#endif
    ShowRecordButtons();
    Invalidate();
}

// ---- Messages, commands, keys -------------------------------------------------------------

LRESULT CA_AFP::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    CGlobals& g = *m_pGlobals;
    switch (msg) {
    case WM_RECORD_CHANGED:
        SetCmbRec();
        SetBtnStopFrame();
        EnableBtnPhoto();
        HandlingData(false);
        UpdateGaugeRes();
        SetDateTime();
        break;
    case WM_ANALOG_BLOCK:
        if (TakesAnalogBlock(g.m_Mode == 4))
            ReadAndDate();
        break;
#ifdef Q5_DESKTOP
    case WM_MEASWND_RELAYOUT:
        if (SetFormPositions()) {
            SetBtnStopFrame();
            SetAxisToPictureP();
            HandlingData(false);
        }
        break;
#endif
    default:
        break;
    }
    // The function handed over redoes the axis, then the masks, then the curve from the kept
    // response, so all three end up on the same scale.
    return GraphWindowProc(msg, w, l, [&] {
        SetAxisToPictureP();
        SetMaskPoints();
        HandlingData(false);
    });
}

BOOL CA_AFP::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == ID_MASK_BUTTON) {
        OnBtnGauge();
        return TRUE;
    }
    if (id == ID_MASK_CHECK) {
        // The mask check state follows the graph's check box.
        const bool checked = m_pGraph->m_pCkGauge && m_pGraph->m_pCkGauge->m_hWnd &&
                             m_pGraph->m_pCkGauge->GetCheck() == BST_CHECKED;
        Shared().maskCheck = checked ? 1 : 0;
        m_pGraph->SetGaugeChecked(Shared().maskCheck);
        OnCkGauge();
        return TRUE;
    }
    // The base handles the command first, so the redraw after a set-up command sees whatever the
    // command changed.
    const BOOL result = CCableGraphWnd::OnCommand(w, l);
    if (id == ID_SETUP)
        HandlingData(false);
    return result;
}

BOOL CA_AFP::PreTranslateMessage(MSG* msg) {
    return TakeGraphKey(*msg) ? TRUE : CBDialog::PreTranslateMessage(msg);
}

void CA_AFP::OnHelpMF() { CL::PM_ExecuteHelp(_T("WinA_AFC")); }

void CA_AFP::AddPopupMenuItems() { StandardPopupMenu(int(ID_OWN)); }

// ---- Layout, axes, colours ----------------------------------------------------------------

int CA_AFP::SetFormPositions() {
    if (!CBDialog::SetFormPositions())
        return 0;
    // Layout can be asked for before the controls exist; it then reports success without touching
    // them.
    if (!m_pGraph->m_hWnd || !m_pSp || !m_Records.m_hWnd)
        return 1;
    CRect client, combo;
    GetClientRect(&client);
    const int add = CHorzGraphVert::GetAddWidth(0x1922);
#ifdef Q5_DESKTOP
    // The commander's window is as wide as its user makes it: the points
    // spread over its width, right of the value labels' 20 pixels.
    m_nDivX = CableAfpPointPixels(client.Width() - add - 20);
#endif
    // Width is the label margin, 102 points of m_nDivX pixels and 20 pixels for value labels: at 4
    // pixels a point, 408 + 20 plus the margin. The record list is then aligned to this right
    // edge.
    const int width = add + m_nDivX * (CABLE_AFP_POINTS + 1 - 1) + 20;
    m_Records.GetWindowRect(&combo);
    m_Records.SetWindowPos(nullptr, width - combo.Width(), 1, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    m_pGraph->SetMaxPoints(CABLE_AFP_POINTS);
    m_pGraph->SetMaxPointsCount(short(CABLE_AFP_POINTS + 1));
    m_pGraph->SetPointsG();
    const int top = 1 + combo.Height() + 1;
    m_pGraph->SetPositions(0, top, width, client.Height() - top - 5);
    RefitValue();
    CenterControlsX();
    PlaceMarkAndDate(8, 29);
    SetAxisToPictureP();
    return 1;
}

void CA_AFP::SetAxisToPictureP() {
    if (!m_pGraph->m_hWnd)
        return;
    short span = 0, step = 0, shift = 0, start = 0;
    m_pGraph->GetVertRangeT(&span, &step, &shift, &start);
    // m_Labels has 13 entries and the loop includes its upper bound, hence the limit of 12. A zero
    // step gives a single label instead of a division by zero. Span 40, step 10, start -20 and
    // shift 0 give 4 marks, labelled -20 to 20.
    const int marks = step ? std::min(span / step, 12) : 0;
    for (int i = 0; i <= marks; ++i)
        m_Labels[i].Format(_T(" %d"), start + i * step + shift);
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo) {
        p->SetAxisType(2, UINT(marks + 1), m_Labels, nullptr);
        p->SetGraphType(3, 0);
        p->SetAxisShift(20, 12);
        // Ten points make one division of the frequency axis, 400 kHz at a 40 kHz step; at least
        // one vertical division is passed even when there are no marks.
        p->SetAxisData(CString(_T("кГц")), UINT(m_nDivX), 10.0, UINT(std::max(marks, 1)), 10.0 * double(m_fStep));
        // Point 0 stands for one step, not for 0 kHz, in line with CableAfpFrequency.
        p->SetStartPointX(double(m_fStep), -1, 0);
        p->SetPaintPolyline(true);
        CString caption(_T("АЧХ, дБ(кГц)"));
        p->SetGraphCapture(&caption);
    }
    m_pGraph->SetVertSliderRangeAndPos(1, 0);
}

void CA_AFP::SetColorsAndLW() {
    ApplySetColours(*m_pGlobals, m_pGraph->m_pPaintTwo, UINT(m_pGlobals->m_LineWidth));
    ApplyTableColours(*m_pGlobals, m_pRows, m_pGraph->m_twRep);
}

void CA_AFP::PaintPictures() {
    InvalidateShown({m_pGraph->m_pPaintTwo, m_pGraph->m_twRep});
}

void CA_AFP::OnFileOrientation() {
    TurnWindow();
    // Turning changes the graph's size, so mask copies and curve heights must both be worked out
    // again.
    SetMaskPoints();
    HandlingData(false);
}

void CA_AFP::OnClose() {
    // Kept before the base closes the window, while the graph can still be read; OnInitDialog
    // restores it.
    Shared().graph.Keep(*this, *m_pGraph);
    CBDialog::OnClose();
}
