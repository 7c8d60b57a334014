/*
 * Shows the response and the signal-to-noise ratio of one voice channel at tones 100 Hz apart.
 * GetData turns the selected record into tone values, HandlingData turns those into table rows and
 * curves for the two painters, SetMaskPoints rescales the masks, and UpdateGaugeRes compares the
 * response with them. The message and command handlers rerun the steps their event calls for. The
 * selected record and the mode live in the shared globals; cursors, sliders and the mask check
 * stay in Shared() between openings. TakeChannel has to run before HandlingData, since it sizes
 * the curve buffers and fixes the channel used as an index.
 */
#include "AFP.h"

#include "AfpCommon.h"
#include "CL.h"
#include "ColorText.h"
#include "CommonD.h"
#include "DataD.h"
#include "GaugeFile.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "LF.h"
#include "MaskTemplate.h"
#include "ObjectStore.h"
#include "SortStringArray.h"
#include "StopFrame.h"
#include "SpectrC.h"
#include "VoiceStore.h"

#include <platform/clock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The table stores code page 1251 bytes: "  Гц     АЧХ,дБ     С/Ш,дБ   ".
constexpr const char* kTableHeader = "  \xC3\xF6     \xC0\xD7\xD5,\xE4\xC1     \xD1/\xD8,\xE4\xC1   ";

} // namespace

BEGIN_MESSAGE_MAP(CAFP, CVoiceWnd)
    AFP_WINDOW_ENTRIES()
END_MESSAGE_MAP()

CAFP::CAFP(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CVoiceWnd(parent, templateId, menuId, toolbarId, globals) {
    // The nothrow form gives null on failure, which goes to _CHECK_MEM; the code 1 past kMemBase
    // tells this allocation from the table list's, 54 past it.
    m_pGraph = new (std::nothrow) CHorzGraphVert;
    CL::_CHECK_MEM(m_pGraph, kMemBase + 1);
}

CAFP::~CAFP() {
    if (m_pGlobals && (m_pGlobals->m_Mode & 1))
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
    // The graph goes first: its table window was given m_pRows as its store, so the list must
    // outlive that window.
    hg::DeleteChild(m_pGraph);
    delete m_pRows;
}

// Channels above 1 become 255, the mark for no usable channel, on which HandlingData and
// UpdateCursorData return early. The curves get their full length here because HandlingData writes
// into them by index and does not resize them.
void CAFP::TakeChannel() {
    char signal = 0;
    m_pGlobals->GetCanalNumberAndTS(m_bChannel, m_wTimeSlot, &signal);
    if (m_bChannel > 1)
        m_bChannel = 255;
    for (auto& c : m_Curve)
        c.assign(std::size_t(m_sCurveLen), 0);
}

BOOL CAFP::OnInitDialog() {
    CBDialog::OnInitDialog();
    SetWindowText(_T("Каналы ТЧ"));
    CGlobals& g = *m_pGlobals;
    if (g.m_Mode & 1)
        g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    tagAfpShared& s = Shared();
    const bool restore = s.graph.SameWidth(*this);

    m_pFile = g.m_pSpectrSgn;
    g.m_SelRecord = ClampVoiceRecord(g.m_SelRecord, RecordCount(), Live());
    // Both are 1 only when live with a recording running; SetCmbRec and OnSelchangeCmbRec pass the
    // same offset, so that filling the list and reading a choice from it agree.
    m_bStopEntry = m_bOffset = (Live() && g.m_Recording) ? 1 : 0;
    TakeChannel();

    CHorzGraphVert& graph = *m_pGraph;
    graph.Create(this, IDC_GRAPH, g.m_pFontPlot, 0x1926, g.m_pFontValue, g.m_pFontMain);
    graph.SetRangeParam(60, 20, 10, 10, 5, 1, -10);
    graph.SetRangeParamH(90, 30, 10, -10);
    s.graph.start.Restore(graph, restore);
    // Both value axes get their sliders back, matching the two axes that OnClose keeps. At another
    // window width the loop does not run at all.
    for (int a = 0; restore && a < 2; ++a) {
        graph.SetStartPosAndShift(s.graph.vertPos[a], s.graph.vertShift[a], a);
        graph.VertSliderPosSets(a);
    }
    graph.SetBtnCursor();
    graph.SetPointsG();
    graph.SetMaxPoints(AFP_POINTS);
    graph.SetMaxPointsCount(short(AFP_POINTS + 1));
    graph.ToLevel();
    m_pRows = AttachGraphTable(graph, g.m_pFontReport, 3, m_VertLines, 29, 30, kMemBase + 54);
    SetColorsAndLW();
    graph.SetVScroll(0);
    graph.SetVScroll(1);
    SetFormPositions();
    SetAxisToPicture();
    SetBtnStopFrame();
    EnableBtnPhoto();
    m_Header.SetWindowText(_T(""));
    SetCmbRec();
    m_sKind = -1;

    // The order matters: LoadGauge fills the masks, OfferCheck looks whether there are any and may
    // clear the shared check, and OnCkGauge then draws by that check.
    LoadGauge();
    m_Masks.OfferCheck(graph, s.maskCheck, false);
    OnCkGauge();
    // A held or mode 4 window takes no sound blocks, so its record is calculated here. Otherwise
    // the picture waits for the next WM_FTDI_SOUND_BLOCK.
    if (Frozen() || g.m_Mode == 4) {
        GetData();
        HandlingData();
        SetMaskPoints();
    }
    UpdateGaugeRes();
    if (g.m_pFontRow) {
        m_Header.SetFont(g.m_pFontRow);
        m_DateTime.SetFont(g.m_pFontRow);
    }
    SetDateTime();
    return TRUE;
}

// ---- Reading and showing a record ---------------------------------------------------------

void CAFP::ClearResult() {
    // Kind -1 and a count of 0 together mean no result: HandlingData then empties the table and
    // UpdateGaugeRes gives no verdict. The curves are zeroed but keep their length.
    m_sKind = -1;
    m_iValid = 0;
    std::fill(std::begin(m_Response), std::end(m_Response), 0.0);
    std::fill(std::begin(m_Noise), std::end(m_Noise), 0.0);
    for (auto& c : m_Curve)
        std::fill(c.begin(), c.end(), 0);
    m_Param.Empty();
}

// Sets up the spectrum calculation, runs it over the record's 16-bit samples and keeps the tone
// values when the signal is of kind 5. It draws no table or curve itself; HandlingData must follow
// to show the new values.
void CAFP::GetData() {
    CGlobals& g = *m_pGlobals;
    CSpectrSgn* sp = g.m_pSpectrSgn;
    // A record that is missing clears the picture as one without the
    // multi-tone signal does, rather than leaving the last record's curve.
    ClearResult();
    const BYTE* rec = sp ? SelectedRecord() : nullptr;
    // The largest int stands in until a held or mode 4 record supplies its own value from byte 20.
    // It is copied with memcpy because a byte buffer promises no alignment for an int.
    int second = 0x7FFFFFFF;
    if (rec && ((Frozen() && g.m_Recording == 2) || g.m_Mode == 4))
        std::memcpy(&second, rec + 20, sizeof second);
    // InitCalc has to come before CalcSpectr below. Its second number is 3 minus the level, so a
    // cLevel of 10 gives -7; a negative cSignal replaces both numbers by -99999.
    if (const tagInitSoundStruct* snd = g.GetInitSoundStruct(second)) {
        double a = double(float(snd->usFreq1)), b = double(float(3 - snd->cLevel));
        if (snd->cSignal < 0)
            a = b = -99999;
        if (sp)
            sp->InitCalc(short(sp->GetPoints()), a, b);
    }
    if (!rec || !sp) {
        ShowValue(CCommonD::thAllSiglalType(0));
        return;
    }
    tegE1VFCResult result{};
    sp->CalcSpectr(reinterpret_cast<const short*>(rec + 28));
    m_sKind = sp->GetResult(result, 1);
#ifdef Q5_DESKTOP
    m_ReportParams = result;
#endif
    SetHeader(m_sKind >= 0);
    // Other kinds leave m_iValid at 0 and m_Param empty, so they show just their name. The clamp
    // keeps the count within the two AFP_POINTS arrays that later loops index with it.
    if (m_sKind == 5) {
        CSpectrSgn::SignalStrParam(m_sKind, result, m_Param);
        m_iValid = std::clamp(sp->GetMTTS(m_Response, m_Noise), 0, AFP_POINTS);
    }
    // Kinds start at -1, hence the shift by one: -1 takes text 0, the same as a missing record,
    // and 5 takes text 6. Anything above 6 is held at text 7.
    ShowValue(CString(CCommonD::thAllSiglalType(std::clamp(m_sKind + 1, 0, 7))) + _T("  ") + m_Param);
}

// Puts the current result into the table and the painters without recalculating it, so it can be
// rerun whenever the scale or the size changes. Before OnInitDialog has attached the table list it
// does nothing.
void CAFP::HandlingData() {
    if (!m_pRows)
        return;
    CTableWindow* table = m_pGraph->m_twRep;
    if (m_pRows->GetCount() == 0)
        m_pRows->AddTableText(kTableHeader, 0);
    CPaintTwo* painters[2] = {m_pGraph->m_pPaintTwo, m_pGraph->m_pPaintTwo2};
    // Without tones the table shrinks to its header, and the painters get empty cursor texts and a
    // point count of 0, so the previous record's curve does not stay.
    if (m_iValid <= 0) {
        m_pRows->Clear();
        m_pRows->AddTableText(kTableHeader, 0);
        for (CPaintTwo* p : painters)
            if (p) {
                CString none;
                p->SetCursorData(&none, &none);
                p->SetLogPoints1(true, m_Shown, 0, 0, m_pCurveRows[0]);
            }
        PaintPictures();
        return;
    }
    // From here m_bChannel indexes m_Shown and m_pCurveRows, which have two entries; 255 would run
    // past them.
    if (m_bChannel > 1 || !m_pGraph->m_hWnd)
        return;
    m_pGraph->CheckCursors();
    WriteTableRows(*m_pRows, kTableHeader, m_iValid, m_bChannel,
                   [&](int i) { return AfpTableRow(i, m_Response[i], m_Noise[i]); });
    short spanT = 0, shiftT = 0, startT = 0, spanH = 0, shiftH = 0, startH = 0;
    m_pGraph->GetVertRangeT(&spanT, nullptr, &shiftT, &startT);
    m_pGraph->GetVertRangeH(&spanH, nullptr, &shiftH, &startH);
    // The value at the bottom edge is the axis start plus the slider's shift. UpperScale adds the
    // same two for the masks, which keeps mask and response on one scale.
    const double bottom[2] = {double(startT + shiftT), double(startH + shiftH)};
    const double span[2] = {double(spanT), double(spanH)};
    const double* values[2] = {m_Response, m_Noise};
    for (int k = 0; k < 2; ++k) {
        // The curve positions depend on the painter's height at this moment, so HandlingData has
        // to run again after a layout change.
        const int h = painters[k] ? painters[k]->GetGraphHeight() : 0;
        for (int i = 0; i < m_iValid; ++i)
            m_Curve[k][std::size_t(i)] = AfpCurveY(values[k][i], bottom[k], span[k], h);
    }
    // One channel is shown at a time. For channel 1, m_Shown becomes {0, 1} and each painter's
    // rows become {null, curve}, which puts the curve in that channel's place.
    m_Shown[0] = m_bChannel == 0;
    m_Shown[1] = m_bChannel == 1;
    for (int k = 0; k < 2; ++k) {
        m_pCurveRows[k][m_bChannel] = reinterpret_cast<UINT*>(m_Curve[k].data());
        m_pCurveRows[k][1 - m_bChannel] = nullptr;
        if (painters[k])
            painters[k]->SetLogPoints1(true, m_Shown, 0, UINT(m_iValid), m_pCurveRows[k]);
    }
    UpdateCursorData();
    m_pGraph->SetCursorS();
    SetAxisToPicture();
    if (table && table->m_hWnd)
        table->Invalidate();
    PaintPictures();
}

// Writes the value and frequency under each cursor, and with two cursors also the differences.
// Index i stands for (i + 1) * 100 Hz: cursors at 4 and 14 read 500 and 1500, and the distance is
// (14 - 4) * 100 = 1000.
void CAFP::UpdateCursorData() {
    if (m_bChannel > 1)
        return;
    CPaintTwo* painters[2] = {m_pGraph->m_pPaintTwo, m_pGraph->m_pPaintTwo2};
    const double* values[2] = {m_Response, m_Noise};
    // With no valid tones this is 0, so both cursors read the first, zeroed element.
    const int last = std::max(m_iValid - 1, 0);
    int c1 = std::clamp(m_pGraph->FullCursor(0, 0), 0, last);
    int c2 = std::clamp(m_pGraph->FullCursor(1, 0), 0, last);
    const bool two = m_pGraph->CursorCount() > 1;
    // Ordering the cursors keeps the frequency distance from coming out negative when the user has
    // dragged one past the other.
    if (two && c2 < c1)
        std::swap(c1, c2);
    for (int k = 0; k < 2; ++k) {
        if (!painters[k])
            continue;
        CString text;
        if (two)
            text.Format(_T("%6.3f(%d)  %6.3f(%d)  %.3f/%d"), values[k][c1], (c1 + 1) * 100, values[k][c2],
                        (c2 + 1) * 100, std::fabs(values[k][c2] - values[k][c1]), (c2 - c1) * 100);
        else
            text.Format(_T("%6.3f(%d) "), values[k][c1], (c1 + 1) * 100);
        // The text goes into the slot of the shown channel, and the other slot is blanked so that
        // no reading of the other channel remains.
        CString none;
        if (m_bChannel == 0)
            painters[k]->SetCursorData(&text, &none);
        else
            painters[k]->SetCursorData(&none, &text);
    }
}

// ---- Masks --------------------------------------------------------------------------------

void CAFP::LoadGauge() { m_Masks.Load(*m_pGlobals, GaugeRuleVoiceWindow()); }

// Rebuilds the painter copies from the masks as read, so repeated rescaling adds up no rounding.
// Just the upper painter's scale is used, since the masks belong to the response and not to the
// noise graph.
void CAFP::SetMaskPoints() {
    const tagVertScale v = UpperScale(*m_pGraph);
    m_Masks.MakePainterCopies([&](const tagDPoint& p) { return AfpMaskToPainter(p, v.bottom, v.span, v.height); });
}

// ShowCheckedMasks rebuilds the copies before it hands their pointers and counts to the painter,
// and renews the verdict last.
void CAFP::OnCkGauge() { ShowCheckedMasks(); }

// The verdict stays 255, meaning none, unless the signal is of kind 5, the mask check is on and
// there are tones. The masks as read are compared, not the painter copies, because m_Response is
// in dB and not in painter units.
void CAFP::UpdateGaugeRes() {
    m_bVerdict = 255;
    if (m_sKind == 5 && Shared().maskCheck && m_iValid > 0)
        m_bVerdict = AfpVerdict(m_Masks.read[0], m_Masks.read[1], m_Response, m_iValid);
    ShowVerdict(*m_pGraph, m_bVerdict);
}

void CAFP::OnBtnGauge() {
    // The editor is modal, so the masks are read again after the user has closed it. With false,
    // losing the last mask also clears the shared check.
    EditMasks(m_pGlobals, 100, 3800, -2, 2);
    AfterMaskEdit(false);
}

// ---- Records ------------------------------------------------------------------------------

void CAFP::SetCmbRec() { FillRecords(m_bStopEntry != 0, m_bOffset); }

void CAFP::OnSelchangeCmbRec() {
    const int record = ChosenRecord(m_bOffset);
    // An empty choice or the record already shown ends here, which saves a new spectrum
    // calculation.
    if (m_Records.GetCurSel() < 0 || record == m_pGlobals->m_SelRecord)
        return;
    m_pGlobals->m_SelRecord = record;
    // The channel is read after the new record is selected and before HandlingData, which files
    // the table rows and the curve under it.
    TakeChannel();
    SetDateTime();
    GetData();
    HandlingData();
    OnCkGauge();
    UpdateGaugeRes();
    Invalidate();
}

void CAFP::OnRestart() {
    CGlobals& g = *m_pGlobals;
    RestartRecords(m_bStopEntry != 0, m_bOffset);
    TakeChannel();
    EnableBtnPhoto();
    // While live and running, the old result stays until the next sound block; a held or mode 4
    // window has to be recalculated here.
    if (Frozen() || (g.m_Mode == 4)) {
        GetData();
        HandlingData();
        SetMaskPoints();
    }
    UpdateGaugeRes();
}

void CAFP::OnBtnPhoto() {
#ifndef Q5_DESKTOP
    m_pGlobals->PhotoSpecrtSgn();
#endif
    // The record list, date and buttons follow the photo. GetData is not called, so the curves are
    // redrawn from the result already at hand.
    ShowRecordButtons();
    SetMaskPoints();
    HandlingData();
    Invalidate();
}

// ---- Messages, commands, keys -------------------------------------------------------------

LRESULT CAFP::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The window's own work comes first; each message then goes on through GraphWindowProc to the
    // dialog, so the cases end in break and not in a return.
    switch (msg) {
    case WM_FTDI_SOUND_BLOCK:
        // New sound is ignored while the picture is held, in mode 4 and while m_pTblSetup is set,
        // so the shown result does not change under the user.
        if (!Frozen() && m_pGlobals->m_Mode != 4 && !m_pTblSetup) {
            GetData();
            HandlingData();
            SetMaskPoints();
            UpdateGaugeRes();
            SetDateTime();
        }
        break;
    case WM_RECORD_CHANGED:
        SetCmbRec();
        SetBtnStopFrame();
        EnableBtnPhoto();
        GetData();
        HandlingData();
        SetMaskPoints();
        SetDateTime();
        break;
#ifdef Q5_DESKTOP
    case WM_MEASWND_RELAYOUT:
        if (SetFormPositions()) {
            SetBtnStopFrame();
            EnableBtnPhoto();
            // Curves and mask copies fit one painter height. Mode 4 takes no sound blocks that
            // would refresh them, so they are converted again here.
            if (m_pGlobals->m_Mode == 4) {
                HandlingData();
                SetMaskPoints();
            }
        }
        break;
#endif
    default:
        break;
    }
    // A notification from the graph may mean a changed range or zoom: the axis labels are redone
    // first, then the curves and the mask copies.
    return GraphWindowProc(msg, w, l, [&] {
        SetAxisToPicture();
        HandlingData();
        SetMaskPoints();
    });
}

BOOL CAFP::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    BOOL result = FALSE;
    if (VoiceCommand(id, ID_SPECTRUM, w, l, result))
        return result;
    result = CBDialog::OnCommand(w, l);
    // The redraw comes after the base class has handled the command, so that it picks up what the
    // setup changed; a held picture gets no sound block to do it.
    if (id == ID_SETUP && Frozen()) {
        HandlingData();
        SetMaskPoints();
    }
    return result;
}

BOOL CAFP::PreTranslateMessage(MSG* msg) {
    return TakeGraphKey(*msg) ? TRUE : CBDialog::PreTranslateMessage(msg);
}

void CAFP::OnHelpMF() { CL::PM_ExecuteHelp(_T("WinVF_AFC")); }

void CAFP::AddPopupMenuItems() { AddVoiceMenuItems(ID_SPECTRUM, _T("Спектр")); }

// ---- Layout, axes, colours ----------------------------------------------------------------

int CAFP::SetFormPositions() {
    if (!CBDialog::SetFormPositions())
        return 0;
    if (!m_Header.m_hWnd || !m_pGraph->m_hWnd)
        return 1;
    CRect client, combo;
    GetClientRect(&client);
    m_Records.GetWindowRect(&combo);
    // Below the top row: the command bar, or where there is none (the
    // desktop), the header, the date and the record list.
    const int top = std::max(int(m_nToolbarHeight), 2 + combo.Height()) + 2;
    const int scroll = ::GetSystemMetrics(SM_CXVSCROLL);
#ifdef Q5_DESKTOP
    // The commander's window is as wide as its user makes it: the tones
    // spread over its width.
    const int tone = AfpTonePixels(client.Width(), scroll);
#else
    const int tone = AFP_TONE_PIXELS;
#endif
    const int width = AfpGraphWidth(tone, scroll);
    // With no command bar and a combo 24 high, top is max(0, 26) + 2 = 28, so a client 600 high
    // leaves 568 for the graph. A graph wider than the client is cut to it.
    m_pGraph->SetPositions(0, top, std::min(width, int(client.Width())), client.Height() - top - 4);
    // The axis holds the pixels per tone, so it is set again just when that number changes.
    if (tone != m_nTonePixels) {
        m_nTonePixels = tone;
        SetAxisToPicture();
    }
    // The value text's window has its new size only after SetPositions, so its font is chosen
    // again here.
    RefitValue();
    if (client.Height() >= client.Width())
        SetUpRowCntrlPos();
    CenterControlsX();
    // Placed last, because the row takes its right edge from where the graph finally stands.
    SetUpRowCntrlPos();
    return 1;
}

// Lines the record list up with the graph's right edge: with graph.right at 300 and a combo 60
// wide, it starts at 240.
void CAFP::SetUpRowCntrlPos() {
    CRect graph, combo;
    m_pGraph->GetWindowRect(&graph);
    ScreenToClient(&graph);
    m_Records.GetWindowRect(&combo);
    m_Records.SetWindowPos(nullptr, graph.right - combo.Width(), 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    PlaceTopRow(25);
}

// Labels both value axes from their current ranges. A span of 60 with step 10 gives 6 intervals
// and 7 labels; a zero step gives a single label.
void CAFP::SetAxisToPicture() {
    if (!m_pGraph->m_hWnd)
        return;
    CPaintTwo* painters[2] = {m_pGraph->m_pPaintTwo, m_pGraph->m_pPaintTwo2};
    CString* labels[2] = {m_LabelsT, m_LabelsH};
    for (int a = 0; a < 2; ++a) {
        short span = 0, step = 0, shift = 0, start = 0;
        if (a == 0)
            m_pGraph->GetVertRangeT(&span, &step, &shift, &start);
        else
            m_pGraph->GetVertRangeH(&span, &step, &shift, &start);
        const int marks = step ? span / step : 0;
        int count = 0;
        // With 12 or more intervals the labels would outgrow the 12-entry arrays, so none are
        // given.
        if (marks < 12) {
            // Two intervals alone would be sparse, so half steps are labelled too: step 1 from -1
            // gives -1.0, -0.5, 0.0, 0.5 and 1.0.
            const bool half = marks == 2;
            count = half ? 5 : marks + 1;
            for (int i = 0; i < count && i < 12; ++i) {
                if (half)
                    labels[a][i].Format(_T(" %4.1f"), i * step * 0.5 + start + shift);
                else
                    labels[a][i].Format(_T(" %d"), start + shift + i * step);
            }
        }
        if (CPaintTwo* p = painters[a]) {
            p->SetAxisType(2, UINT(std::min(count, 12)), labels[a], nullptr);
            p->SetGraphType(3, 0);
            p->SetAxisShift(32, a == 0 ? 0 : 12);
            // The first tone at 100 Hz.
            p->SetAxisData(CString(_T("Гц")), UINT(m_nTonePixels), 5.0, UINT(std::max(marks, 1)), 500.0);
            p->SetStartPointX(100.0, -1, 0);
            p->SetPaintPolyline(true);
            CString caption(a == 0 ? _T("АЧХ, дБ(Гц)") : _T("C/Ш, дБ(Гц)"));
            p->SetGraphCapture(&caption);
        }
    }
    m_pGraph->SetVertSliderRangeAndPos(1, 0);
    m_pGraph->SetVertSliderRangeAndPos(1, 1);
}

void CAFP::SetColorsAndLW() {
    ApplyColours({m_pGraph->m_pPaintTwo, m_pGraph->m_pPaintTwo2}, m_pRows, m_pGraph->m_twRep);
}

void CAFP::PaintPictures() {
    InvalidateShown({m_pGraph->m_pPaintTwo, m_pGraph->m_pPaintTwo2, m_pGraph->m_twRep});
}

void CAFP::OnFileOrientation() {
    // Turning changes the painters' height, so curves and mask copies are converted again
    // afterwards.
    TurnWindow();
    HandlingData();
    SetMaskPoints();
}

void CAFP::OnClose() {
    // Kept before the base class closes the window, while the rectangle, cursors and sliders can
    // still be read. The 2 covers both value axes, as OnInitDialog restores them.
    Shared().graph.Keep(*this, *m_pGraph, 2);
    CBDialog::OnClose();
}
