#include "CableAFP.h"

#include "AfpCommon.h"
#include "CL.h"
#include "ColorText.h"
#include "DataD.h"
#include "E1Data.h"
#include "Gauge.h"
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

namespace {

// Kept from one opening to the next.
struct SharedState {
    tagGraphKeep graph;
    int maskCheck = 0;
    tagKeyGuard left, right;
};
SharedState& Shared() {
    static SharedState s;
    return s;
}

} // namespace

BEGIN_MESSAGE_MAP(CA_AFP, CBDialog)
    ON_WM_CLOSE()
    ON_CBN_SELCHANGE(CA_AFP::IDC_RECORDS, &CA_AFP::OnSelchangeCmbRec)
    ON_COMMAND(ID_PHOTO, &CA_AFP::OnBtnPhoto)
END_MESSAGE_MAP()

int& CA_AFP::MaskCheck() { return Shared().maskCheck; }

void CA_AFP::ResetSharedState() { Shared() = SharedState{}; }

CA_AFP::CA_AFP(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {
    m_Curve.assign(std::size_t(m_sCurveLen), 0);
    m_pGraph = new (std::nothrow) CHorzGraphVert;
    CL::_CHECK_MEM(m_pGraph, kMemBase + 1);
}

CA_AFP::~CA_AFP() {
    if (m_pGlobals && Live() && m_pGlobals->m_LogWindows)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
    hg::DeleteChild(m_pGraph);
    delete m_pRows;
}

void CA_AFP::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DATETIME, m_DateTime);
    DDX_Control(dx, IDC_RECORDS, m_Records);
}

bool CA_AFP::Live() const { return (m_pGlobals->m_Mode & 1) != 0; }

int CA_AFP::RecordCount() const { return m_pSp ? m_pSp->GetRecordsCount() : 0; }

BOOL CA_AFP::OnInitDialog() {
    CBDialog::OnInitDialog();
#ifdef Q5_DESKTOP
    m_Report.Reset();
    m_ReportTable.Allocate(kMemBase + 90);
#endif
    CGlobals& g = *m_pGlobals;
    SharedState& s = Shared();
    CHorzGraphVert& graph = *m_pGraph;
    graph.SetRangeParam(120, 40, 40, 10, 5, 5, -20);
    m_pSp = g.m_pSpAnalog;
    g.m_SelRecord = ClampVoiceRecord(g.m_SelRecord, RecordCount(), Live());

    CString caption;
    if (g.m_Mode == 4 && g.m_pSource)
        g.m_pSource->GetShortDataType(caption);
    else if (g.m_pGeneralReg)
        caption = CDataD::thAllRegBg(g.m_pGeneralReg->bRegKind);
    SetWindowText(caption);

    graph.Create(this, IDC_GRAPH, g.m_pFontPlot, 0x1922, g.m_pFontValue, g.m_pFontMain);
    s.graph.Restore(*this, graph);
    graph.SetBtnCursor();
    m_pRows = new (std::nothrow) CTableList(30);
    CL::_CHECK_MEM(m_pRows, kMemBase + 54);
    if (graph.m_twRep) {
        graph.m_twRep->SetExternalFont(g.m_pFontReport);
        graph.m_twRep->SetVertLines(2, m_VertLines);
        graph.m_twRep->SetStoreList(m_pRows);
        graph.m_twRep->SetColumnCount(29);
    }
    SetColorsAndLW();
    graph.SetVScroll(0);
    SetFormPositions();
    SetBtnStopFrame();
    EnableBtnPhoto();
    SetCmbRec();
    m_fStep = CABLE_AFP_FIRST_STEP;
    m_bReady = 1;
    m_Response.clear();

    LoadGauge();
    const bool anyMask = !m_Mask[0].empty() || !m_Mask[1].empty();
    if (!anyMask)
        s.maskCheck = 0;
    graph.SetGaugeChecked(s.maskCheck);
    graph.EnableGaugeCheck(anyMask ? 1 : 0);
    OnCkGauge();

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
        CString copy = text, none;
        p->SetCursorData(&copy, &none);
    }
}

void CA_AFP::HandlingData(bool read) {
    if (!m_bReady || !m_pSp)
        return;
    CGlobals& g = *m_pGlobals;
    std::fill(m_Curve.begin(), m_Curve.end(), 0);
    if (read) {
        m_nAdcKHz = E1Data::FR_KHZ_ADC(g.m_ADCRate);
        float* first = nullptr;
        float* second = nullptr;
        float* third = nullptr;
        bool got = false;
        const int sel = g.m_SelRecord;
        if (Live() && !Frozen())
            got = m_pSp->GetAnalogResult(m_Res, &first, &second, &third);
        else
            got = sel >= 0 && sel < RecordCount() && m_pSp->GetResultSS(sel, m_Res, &first, &second, &third);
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
        m_Response.assign(second, second + CABLE_AFP_POINTS);
        m_fStep = CableAfpStep(m_nAdcKHz, m_fStep);
        m_ValueText = CableAfpValueText(m_Res);
        if (CColorText* text = m_pGraph->m_pValueText)
            text->SetTextOnly(m_ValueText);
    }
    if (!m_pGraph->m_hWnd || m_Response.empty())
        return;
    m_sShown = short(std::clamp(m_pGraph->GetPointsCount(), 0, CABLE_AFP_POINTS));
    m_pGraph->CheckCursors();
    if (m_pRows->GetCount() == 0) {
        if (hg::Live(m_pGraph->m_twRep))
            m_pGraph->m_twRep->SendMessage(WM_VSCROLL, SB_TOP, 0);
        m_pRows->AddTableText(CableAfpTableHeader(), 0);
    }
    const bool matched = m_pRows->GetCount() == m_sShown + 1;
    if (!matched) {
        m_pRows->Clear();
        m_pRows->AddTableText(CableAfpTableHeader(), 0);
    }
    for (int i = 0; i < m_sShown; ++i) {
        const std::string row = AfpRowText(CableAfpRow(i, m_fStep, m_Response[std::size_t(i)]));
        if (matched)
            m_pRows->ReplaceTableText(row.c_str(), 0, i + 1);
        else
            m_pRows->AddTableText(row.c_str(), 0);
    }
    short span = 0, shift = 0, start = 0;
    m_pGraph->GetVertRangeT(&span, nullptr, &shift, &start);
    CPaintTwo* p = m_pGraph->m_pPaintTwo;
    const int h = p ? p->GetGraphHeight() : 0;
    for (int i = 0; i < m_sShown; ++i)
        m_Curve[std::size_t(i)] = CableAfpCurveY(m_Response[std::size_t(i)], float(start + shift), float(span), h);
    m_pCurveRows[0] = reinterpret_cast<UINT*>(m_Curve.data());
    m_pCurveRows[1] = nullptr;
    if (p)
        p->SetLogPoints1(true, m_Shown, 0, UINT(m_sShown), m_pCurveRows);
    UpdateCursorData();
    SetAxisToPictureP();
    m_pGraph->SetCursorS();
    PaintPictures();
}

void CA_AFP::UpdateCursorData() {
    if (m_Response.empty() || m_sShown <= 0)
        return;
    const int c0 = m_pGraph->FullCursor(0, 0);
    const int c1 = m_pGraph->FullCursor(1, 0);
    const bool two = m_pGraph->CursorCount() > 1;
    SetReadOut(CableAfpCursorText(m_Response.data(), m_sShown, c0, c1, two, m_fStep));
}

// ---- Masks --------------------------------------------------------------------------------

void CA_AFP::LoadGauge() {
    for (int side = 0; side < 2; ++side)
        m_Mask[side] = LoadChosenMask(*m_pGlobals, side, GaugeRuleCableWindow());
}

void CA_AFP::SetMaskPoints() {
    short span = 0, shift = 0, start = 0;
    m_pGraph->GetVertRangeT(&span, nullptr, &shift, &start);
    const int h = m_pGraph->m_pPaintTwo ? m_pGraph->m_pPaintTwo->GetGraphHeight() : 0;
    for (int side = 0; side < 2; ++side) {
        m_MaskPaint[side].clear();
        for (const tagDPoint& p : m_Mask[side])
            m_MaskPaint[side].push_back(CableAfpMaskToPainter(p, m_fStep, double(start + shift), double(span), h));
        m_pMaskLines[side] = m_MaskPaint[side].empty() ? nullptr : m_MaskPaint[side].data();
        m_MaskCounts[side] = UINT(m_MaskPaint[side].size());
    }
}

void CA_AFP::OnCkGauge() {
    SetMaskPoints();
    ShowMasks(m_pGraph->m_pPaintTwo, Shared().maskCheck != 0, m_MaskCounts, m_pMaskLines, m_MaskKinds);
    UpdateGaugeRes();
}

void CA_AFP::UpdateGaugeRes() {
    m_bVerdict = 255;
    if (Shared().maskCheck && m_sShown > 0 && !m_Response.empty())
        m_bVerdict = CableAfpVerdict(m_Mask[0], m_Mask[1], m_Response.data(), m_sShown, m_fStep);
    m_pGraph->m_bGaugeResult = m_pGraph->m_nGaugeChecked ? m_bVerdict : 255;
    if (m_pGraph->m_hWnd)
        m_pGraph->Invalidate();
}

void CA_AFP::AfterMasksRead() {
    const bool anyMask = !m_Mask[0].empty() || !m_Mask[1].empty();
    // Without mask points the box is cleared; the shared state stays.
    m_pGraph->SetGaugeChecked(anyMask ? Shared().maskCheck : 0);
    m_pGraph->EnableGaugeCheck(anyMask ? 1 : 0);
    OnCkGauge();
}

void CA_AFP::OnBtnGauge() {
    CGauge editor(nullptr);
    editor.SetMinMaxValues(UINT(std::lround(m_fStep)), UINT(std::lround(CABLE_AFP_POINTS * double(m_fStep))), -20,
                           100, 3);
    editor.m_pGlobals = m_pGlobals;
    editor.DoModal();
    LoadGauge();
    AfterMasksRead();
}

// ---- Records ------------------------------------------------------------------------------

void CA_AFP::SetCmbRec() { FillCableRecords(m_Records, RecordCount(), Live(), Frozen(), m_pGlobals->m_SelRecord); }

void CA_AFP::OnSelchangeCmbRec() {
    if (!TakeChosenRecord(m_Records, m_pGlobals->m_SelRecord))
        return;
    HandlingData(true);
    UpdateGaugeRes();
    SetDateTime();
    Invalidate();
}

void CA_AFP::SetDateTime() { ShowAnalogDateTime(*m_pGlobals, m_DateTime); }

void CA_AFP::OnRestart() {
    if (Live())
        m_pGlobals->m_SelRecord = 0;
    SetCmbRec();
    EnableBtnPhoto();
    HandlingData(false);
    UpdateGaugeRes();
}

// The photo button as in the voice-channel windows: while a pause is held
// during the recording, for a second not yet taken.
void CA_AFP::EnableBtnPhoto() {
#ifndef Q5_DESKTOP
    if (ToolbarExists())
        m_CommandBar.GetToolBarCtrl().HideButton(ID_PHOTO, !AnalogPhotoAllowed(*m_pGlobals, Frozen()));
#else
    CBDialog::EnableBtnPhoto();
#endif
}

bool CA_AFP::PhotoShown() {
    return ToolbarExists() && !m_CommandBar.GetToolBarCtrl().IsButtonHidden(int(ID_PHOTO));
}

void CA_AFP::OnBtnPhoto() {
#ifndef Q5_DESKTOP
    m_pGlobals->PhotoSpecrtASgn();
#endif
    SetCmbRec();
    SetDateTime();
    SetBtnStopFrame();
    EnableBtnPhoto();
    Invalidate();
}

// ---- Messages, commands, keys -------------------------------------------------------------

LRESULT CA_AFP::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    CGlobals& g = *m_pGlobals;
    switch (msg) {
    case WM_CURSOR_STATE:
        if (m_pGraph->m_hWnd)
            m_pGraph->SendMessage(msg, w, l);
        break;
    case WM_RECORD_CHANGED:
        SetCmbRec();
        SetBtnStopFrame();
        EnableBtnPhoto();
        HandlingData(false);
        UpdateGaugeRes();
        SetDateTime();
        break;
    case WM_ANALOG_BLOCK:
#ifdef Q5_DESKTOP
        if (m_bReady && g.m_Mode != 4 && !m_pTblSetup) {
#else
        if (m_bReady && !Frozen() && g.m_Mode != 4 && !m_pTblSetup) {
#endif
            HandlingData(true);
            UpdateGaugeRes();
            SetDateTime();
        }
        break;
    case WM_GRAPH_NOTIFY:
        if (w == IDC_GRAPH) {
            if (l == 20) {
                OnBtnGauge();
            } else {
                if (l >= 30) {
                    Shared().maskCheck = int(l - 30);
                    OnCkGauge();
                }
                SetAxisToPictureP();
                SetMaskPoints();
                HandlingData(false);
            }
        }
        break;
    default:
        break;
    }
    return CBDialog::WindowProc(msg, w, l);
}

BOOL CA_AFP::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == IDOK)
        return TRUE;
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
#ifdef Q5_DESKTOP
    if (id == ID_REPORT_PRINT || id == ID_REPORT_FILE || id == ID_SETUP_PRINT || id == ID_SETUP_FILE) {
        OnReport(id);
        return TRUE;
    }
#endif
    const BOOL result = CBDialog::OnCommand(w, l);
    if (id == ID_SETUP)
        HandlingData(false);
    return result;
}

BOOL CA_AFP::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN &&
        AfpGraphKey(*m_pGraph, msg->wParam, Shared().left, Shared().right, ::GetTickCount()))
        return TRUE;
    if (m_pGraph->m_hWnd)
        m_pGraph->EnableHorzBtn();
    return CBDialog::PreTranslateMessage(msg);
}

void CA_AFP::OnNewData(UINT second) {
    CBDialog::OnNewData(second);
    SetDateTime();
}

void CA_AFP::OnHelpMF() { CL::PM_ExecuteHelp(_T("WinA_AFC")); }

void CA_AFP::AddPopupMenuItems() { StandardPopupMenu(int(ID_OWN)); }

// ---- Layout, axes, colours ----------------------------------------------------------------

int CA_AFP::SetFormPositions() {
    if (!CBDialog::SetFormPositions())
        return 0;
    if (!m_pGraph->m_hWnd || !m_pSp || !m_Records.m_hWnd)
        return 1;
    CRect client, combo, bar(0, 0, 0, 0);
    GetClientRect(&client);
    const int width = CHorzGraphVert::GetAddWidth(0x1922) + 4 * (CABLE_AFP_POINTS + 1 - 1) + 20;
    m_Records.GetWindowRect(&combo);
    m_Records.SetWindowPos(nullptr, width - combo.Width(), 1, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    m_pGraph->SetMaxPoints(CABLE_AFP_POINTS);
    m_pGraph->SetMaxPointsCount(short(CABLE_AFP_POINTS + 1));
    m_pGraph->SetPointsG();
    const int top = 1 + combo.Height() + 1;
    m_pGraph->SetPositions(0, top, width, client.Height() - top - 5);
    CenterControlsX();
    if (ToolbarExists()) {
        m_CommandBar.GetWindowRect(&bar);
        ScreenToClient(&bar);
    }
    m_MarkA = POINT{bar.right + 8, 6};
    m_MarkB = POINT{kNoMark, kNoMark};
    m_DateTime.SetWindowPos(nullptr, bar.right + 29, 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    SetAxisToPictureP();
    return 1;
}

void CA_AFP::SetAxisToPictureP() {
    if (!m_pGraph->m_hWnd)
        return;
    short span = 0, step = 0, shift = 0, start = 0;
    m_pGraph->GetVertRangeT(&span, &step, &shift, &start);
    const int marks = step ? std::min(span / step, 12) : 0;
    for (int i = 0; i <= marks; ++i)
        m_Labels[i].Format(_T(" %d"), start + i * step + shift);
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo) {
        p->SetAxisType(2, UINT(marks + 1), m_Labels, nullptr);
        p->SetGraphType(3, 0);
        p->SetAxisShift(20, 12);
        p->SetAxisData(CString(_T("кГц")), UINT(m_nDivX), 10.0, UINT(std::max(marks, 1)), 10.0 * double(m_fStep));
        p->SetStartPointX(double(m_fStep), -1, 0);
        p->SetPaintPolyline(true);
        CString caption(_T("АЧХ, дБ(кГц)"));
        p->SetGraphCapture(&caption);
    }
    m_pGraph->SetVertSliderRangeAndPos(1, 0);
}

void CA_AFP::SetColorsAndLW() {
    CGlobals& g = *m_pGlobals;
    DWORD back[2] = {g.m_BackColors[0], g.m_BackColors[1]};
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo) {
        p->SetColorsAndLW(back, &g.m_Colors, UINT(g.m_LineWidth));
        p->SetGrid(1, 1);
    }
    if (m_pRows)
        m_pRows->Set3Colors(g.m_Colors.crA1, g.m_Colors.crB1, g.m_Colors.crA2);
}

void CA_AFP::PaintPictures() {
    for (CWnd* w : {static_cast<CWnd*>(m_pGraph->m_pPaintTwo), static_cast<CWnd*>(m_pGraph->m_twRep)})
        if (hg::Live(w) && w->IsWindowVisible())
            w->Invalidate();
}

void CA_AFP::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    SetMaskPoints();
    HandlingData(false);
}

void CA_AFP::OnClose() {
    Shared().graph.Keep(*this, *m_pGraph);
    CBDialog::OnClose();
}
