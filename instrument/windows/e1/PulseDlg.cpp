/*
 * Shows one ADC pulse block as an oscillogram and two pulse graphs, positive and negative, with
 * mask lines, value tables and an OK/ERR text. Live blocks arrive as window messages and run
 * through OnSamples, Evaluate and TakeResult; held and stored records come in by SetStaticPulse
 * and join the same path at TakeResult. From there PreparePulse fits the pulses and the Update
 * methods redraw. The newest result and the last one that passed the gate are kept apart, so a bad
 * block does not wipe a good curve. While a pause is held, new blocks do not replace the picture.
 */
#include "PulseDlg.h"

#include "CL.h"
#include "ColorText.h"
#include "DataD.h"
#include "E1Data.h"
#include "E1TextTables.h"
#include "JitterView.h"
#include "EngineMessages.h"
#include "Globals.h"
#include "LF.h"
#include "MaskTemplate.h"
#include "MemoFile.h"
#include "ObjectStore.h"
#include "PaintKinds.h"
#include "StopFrame.h"
#include "WidgetMessages.h"

#include <platform/codepage.h>
#include <platform/kernel.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace q5pulse;

namespace {

// Function keys the layer does not name.
constexpr WPARAM kKeyF5 = 0x74;

// Percent of the free height given to the pulse graphs, indexed by s_Split: 100 hides the
// oscillogram, 60 shows both, 0 hides the pulse graphs and the result lines.
constexpr int kShares[3] = {100, 60, 0};
// The pulse graphs: cursor button, value text and the table view.
constexpr DWORD kPulseStyle = HG_VALUE_TEXT | HG_NO_HOME_END | HG_TABLE;
// Pins the combined flags to their number, so a changed HG_ flag stops the build instead of
// quietly altering the graphs.
static_assert(kPulseStyle == 2058);
constexpr int kTableChars = 20;
// COLORREF holds blue in the high byte and red in the low one: 0x008000 is green, 0x0000FF is red.
constexpr COLORREF kGood = 0x008000, kBad = 0x0000FF;
constexpr DWORD kGraphSwitchPause = 150;
constexpr UINT kReceivers[2] = {WM_FTDI_PULSE_DATA, 1035};
// The view of each graph and the window rectangle of the last closing.
CRect s_LastRect;

} // namespace

// Static, so the chosen split outlives the window and the next one opens with it; 1 is the 60
// percent split.
int CImpulsDlg::s_Split = 1;

IMPLEMENT_DYNAMIC(CImpulsDlg, CMeasureView)

BEGIN_MESSAGE_MAP(CImpulsDlg, CMeasureView)
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_CBN_SELCHANGE(CImpulsDlg::IDC_SPLIT, &CImpulsDlg::OnSelchangeCmbPercent)
    ON_CBN_SELCHANGE(CImpulsDlg::IDC_RECORDS, &CImpulsDlg::OnSelchangeCmbRec)
    ON_COMMAND(ID_PHOTO, &CImpulsDlg::OnBtnPhoto)
END_MESSAGE_MAP()

CImpulsDlg::CImpulsDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CMeasureView(parent, templateId, menuId, toolbarId, globals, true) {
    // Provisional values from rate index 0; OnInitDialog replaces them with the capture's rate.
    // The rate is in kHz, so 1000 would give 1000 ns and 1 us. The fallback of 1.0 keeps the
    // periods above zero, because later code divides by them.
    m_nRate = E1Data::FR_KHZ_ADC(0);
    m_dPeriodNs = m_nRate > 0 ? 1.0e6 / m_nRate : 1.0;
    m_dPeriodUs = m_nRate > 0 ? 1000.0 / m_nRate : 1.0;
    // Sized up front: TakeResult and HoldPulse read ADC_PULSE_POINTS values even if no block has
    // been evaluated yet.
    m_Values.assign(ADC_PULSE_POINTS, 0.0);
    m_ShownValues.assign(ADC_PULSE_POINTS, 0.0);
}

// CloseViewImpuls dereferences m_pGlobals without a check, so it has to stay inside the test here.
CImpulsDlg::~CImpulsDlg() {
    if (m_pGlobals) {
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
        CloseViewImpuls();
    }
    m_Dump.Close();
}

// ---- State --------------------------------------------------------------------------

bool CImpulsDlg::Stored() const { return (m_pGlobals->m_Mode & 4) != 0; }

// Bit 2 of m_Mode wins over bit 0: mode 1 is live, while mode 5 has both bits set and counts as
// stored.
bool CImpulsDlg::Live() const { return (m_pGlobals->m_Mode & 1) != 0 && !Stored(); }

// The clamp keeps the table access in range whatever s_Split holds.
int CImpulsDlg::Share() const { return kShares[std::clamp(s_Split, 0, 2)]; }

// Reads back the text UpdateTxtData put on the pulse graph, "  OK ", "  ERR" or nothing. Only the
// lowest bit of the argument counts: 0 is the positive graph, 1 the negative.
CString CImpulsDlg::Verdict(int pulse) const {
    CHorzGraph* g = m_pGraph[1 + (pulse & 1)].get();
    CString s;
    if (g && g->m_pValueText)
        g->m_pValueText->GetText(s);
    return s;
}

// A line without a window gives an empty string rather than being left out, so the positions match
// m_pLines.
std::vector<CString> CImpulsDlg::Lines() const {
    std::vector<CString> out;
    for (const auto& l : m_pLines) {
        CString s;
        if (l && l->m_hWnd)
            l->GetWindowText(s);
        out.push_back(s);
    }
    return out;
}

bool CImpulsDlg::LinesVisible() const {
    for (const auto& l : m_pLines)
        if (l && l->m_hWnd && l->IsWindowVisible())
            return true;
    return false;
}

void CImpulsDlg::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_SPLIT), m_Split);
    DDX_Control(dx, int(IDC_DATETIME), m_DateTime);
    DDX_Control(dx, int(IDC_RECORDS), m_Records);
}

// ---- Start --------------------------------------------------------------------------

BOOL CImpulsDlg::OnInitDialog() {
    CBDialog::OnInitDialog();
    CGlobals& g = *m_pGlobals;
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    // Created without WS_VISIBLE and at a dummy place; SetFormPositions moves the lines and
    // decides whether they show. UpdateTxtData indexes up to kLines, so the full number must be
    // created.
    for (int i = 0; i < kLines; ++i) {
        auto line = std::make_unique<CStatic>();
        // Never wrapped: a value that does not fit stays on its line.
        line->Create(u" ", WS_CHILD | SS_LEFTNOWORDWRAP, CRect(0, 0, 152, 14), this, 0xFFFF);
        if (g.m_pFontRow)
            line->SetFont(g.m_pFontRow);
        m_pLines.push_back(std::move(line));
    }
#ifndef Q5_DESKTOP
    if (g.IsRegA_E()) {
        // Has to come before the rate lookup below, which turns m_ADCRate into the sample period.
        g.m_ADCRate = 0;
        g.DistortionInnToOutGL();
    }
    g.InitADCControl0(m_Control, 0x7FFF, 0x7FFF, 0x7FFF, g.m_pPromCoff, 0, 0, true);
#endif
    // Evaluate hands this scale to InitADC when it builds the evaluator, so it must be set before
    // the first block.
    g.m_ADCScale = 0.003;
    // The sample period of the capture's rate: the mask is scaled with it.
    if (const int rate = E1Data::FR_KHZ_ADC(g.m_ADCRate); rate > 0) {
        // Without a usable rate the periods from the constructor stay in force.
        m_nRate = rate;
        m_dPeriodNs = 1.0e6 / rate;
        m_dPeriodUs = 1000.0 / rate;
    }
    SetWindowText(u"Импульс");
    // The order fixes the graph index used everywhere else: 0 is the oscillogram, 1 the positive
    // pulse, 2 the negative. Code that loops over the pulses adds 1 to its own index.
    const UINT ids[3] = {kSignalGraph, kPositiveGraph, kNegativeGraph};
    for (int i = 0; i < 3; ++i) {
        m_pGraph[i] = std::make_unique<CHorzGraph>();
        CL::_CHECK_MEM(m_pGraph[i].get(), 1001 + i);
        m_pGraph[i]->Create(this, ids[i], g.m_pFontPlot, i == 0 ? HG_ZOOM : kPulseStyle,
                            i == 0 ? nullptr : g.m_pFontValue, nullptr);
        // One cursor at the start, as the painters and the cursor button
        // show; the second one comes with the button.
        m_pGraph[i]->SetStartDataValues0(i ? 20 : -1, i ? 24 : -1, 1.0, 0, 0, 1, 0);
        if (CPaintTwo* paint = m_pGraph[i]->m_pPaintTwo) {
            paint->SetExternalFont(g.m_pFontPlot);
            paint->SetAxisShift(32, 12);
            paint->SetGrid(1, 1);
            // The oscillogram's pixels are heights above the bottom.
            paint->SetGraphType(i == 0 ? 4 : 3, i == 0 ? 0 : 1);
        }
    }
    for (int p = 0; p < 2; ++p) {
        // The nothrow form returns null when memory runs out, which leaves the reaction to
        // _CHECK_MEM instead of an exception.
        m_pTable[p].reset(new (std::nothrow) CTableList(kTableChars));
        CL::_CHECK_MEM(m_pTable[p].get(), 1054);
        if (CTableWindow* t = m_pGraph[1 + p]->m_twRep) {
            if (g.m_pFontReport)
                t->SetExternalFont(g.m_pFontReport);
            t->SetColumnCount(kTableChars - 1);
            // The table window gets a plain pointer; the dialog keeps ownership through m_pTable.
            t->SetStoreList(m_pTable[p].get());
        }
        m_pMask[p] = std::make_unique<CMaskTemplate>();
        m_pMask[p]->InitMemoPs(INT_MAX, INT_MAX);
        CString caption(p == 0 ? u"ПИ,В(нс)" : u"ОИ,В(нс)");
        if (CPaintTwo* paint = m_pGraph[1 + p]->m_pPaintTwo)
            paint->SetGraphCapture(&caption);
    }
    if (CPaintTwo* paint = m_pGraph[0]->m_pPaintTwo) {
        CString caption(u"Осциллограмма,В(мкс)");
        paint->SetGraphCapture(&caption);
    }
    SetColorsAndLW();
    // The axis code reads this step, so it is set before the axes are built. SetFormPositions
    // comes next because the time axis needs the column count and zoom of the laid-out
    // oscillogram.
    m_Amp.step = 4;
    SetFormPositions();
    SetAxisToPicturePs();
    SetAxisToPictureSignal();
    if (!Stored())
        SendToFTDIThread(1);
    const CString length = q5jitter::ReadDefaultKey("SaveImpulsCount");
    // A missing key gives 0 and a negative number is raised to 0. A length of 1 or more arms the
    // dump at once, without waiting for F5.
    m_Dump.SetLength(length.IsEmpty() ? 0 : std::max(0, _ttoi(length)));
    if (m_Dump.Length() >= 1)
        m_Dump.Arm();
    // The order of these names must match kShares, since the list index becomes s_Split.
    m_Split.ResetContent();
    for (const CString& name : e1text::g_PulseModes)
        m_Split.AddString(name);
    m_Split.SetCurSel(std::clamp(s_Split, 0, 2));
    m_nRecord = 0;
    SetCmbRec();
    // A pause held without a pulse of its own: the analysis windows follow
    // the newest record again.
    if (PauseHeld() && g.m_pStopFrame && !g.m_pStopFrame->PulseExists())
        g.m_IntervalKind = 1;
    SetBtnStopFrame();
    // Fills the window at once from a stored record or a held pulse. If there is neither, it
    // clears the oscillogram and the picture waits for the first block.
    SetStaticPulse();
    EnableBtnPhoto();
    UpdateTxtData();
    return TRUE;
}

// Puts the two messages on the receive list before the control block goes out, so the window is
// registered when data starts. It does nothing unless the mode is live and the device is open. The
// closing Sleep blocks the calling thread for 200 ms.
void CImpulsDlg::SendToFTDIThread(int on) {
    CGlobals& g = *m_pGlobals;
    if (!Live() || !g.m_FTDIOpen)
        return;
    const std::uint32_t list[2] = {kReceivers[0], kReceivers[1]};
    UpdateFromFTDIMessList(2, list);
    m_Control.sOn = std::int16_t(on);
#ifndef Q5_DESKTOP
    g.SendToFTDIThread(WM_FTDI_ADC_CONTROL, g.m_ADCRate, reinterpret_cast<LPARAM>(&m_Control), sizeof m_Control);
#endif
    ::Sleep(200);
}

// Counterpart of SendToFTDIThread: the same two messages with a negated count, then the control
// block with sOn at 0. If the flag behind m_pKeepPulseView is set, the capture is left running for
// whoever set it.
void CImpulsDlg::CloseViewImpuls() {
    CGlobals& g = *m_pGlobals;
    if (!g.m_FTDIOpen || (g.m_pKeepPulseView && *g.m_pKeepPulseView) || Stored())
        return;
    m_Control.sOn = 0;
    const std::uint32_t list[2] = {kReceivers[0], kReceivers[1]};
    UpdateFromFTDIMessList(-2, list);
#ifndef Q5_DESKTOP
    g.SendToFTDIThread(WM_FTDI_ADC_CONTROL, 0, reinterpret_cast<LPARAM>(&m_Control), sizeof m_Control);
#endif
}

void CImpulsDlg::OnClose() {
    // The rectangle is read before the base class handles the close, while the window still
    // exists.
    if (m_hWnd)
        GetWindowRect(&s_LastRect);
    CBDialog::OnClose();
}

// ---- Commands and keys --------------------------------------------------------------

BOOL CImpulsDlg::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) != ID_GENERAL_SETUP)
        return CMeasureView::OnCommand(w, l);
    if (m_bShownValid) {
        // The setup runs inside this call. While the flag is set, PreTranslateMessage and
        // WindowProc swallow sample blocks without handling them, so the result being set up does
        // not change underneath. It must be cleared afterwards, or later blocks would be dropped
        // as well.
        m_bSubDlg = 1;
        SetCommonSetup(m_Shown.iSec);
        m_bSubDlg = 0;
    }
    return TRUE;
}

BOOL CImpulsDlg::PreTranslateMessage(MSG* msg) {
    // Posted blocks are taken here, before dispatch. Returning TRUE keeps them from reaching
    // WindowProc too, where the same block would be handled a second time.
    if (msg->message == WM_ADC_SAMPLES) {
        if (!m_bSubDlg)
            OnSamples(msg->lParam);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN) {
        CHorzGraph* active = m_nActive == int(kSignalGraph) ? m_pGraph[0].get()
                             : m_nActive == int(kPositiveGraph) ? m_pGraph[1].get()
                                                                : m_pGraph[2].get();
        switch (msg->wParam) {
        // Swallowed, because the dialog manager would otherwise turn Enter into the default button
        // and could close the window.
        case VK_RETURN:
            return TRUE;
        case VK_HOME:
        case VK_END:
            // Home and End act on the oscillogram alone, but the keys are consumed for the pulse
            // graphs as well.
            if (m_nActive == int(kSignalGraph) && active)
                msg->wParam == VK_HOME ? active->OnBtnHome() : active->OnBtnEnd();
            return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
            if (active)
                msg->wParam == VK_LEFT ? active->Left1Step() : active->Right1Step();
            return TRUE;
        case VK_UP:
        case VK_DOWN: {
            const DWORD now = ::GetTickCount();
            // Limits a held key to one switch per 150 ms. Unsigned subtraction survives the wrap
            // of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32 ms, still too soon.
            if (now - m_dwLastSwitch < kGraphSwitchPause)
                return TRUE;
            m_dwLastSwitch = now;
            // Both keys step the same way round: oscillogram, positive, negative, oscillogram.
            m_nActive = m_nActive == int(kSignalGraph) ? int(kPositiveGraph)
                        : m_nActive == int(kPositiveGraph) ? int(kNegativeGraph)
                                                           : int(kSignalGraph);
            return TRUE;
        }
        case kKeyF5:
#ifndef Q5_DESKTOP
            // Under the pause F5 saves the held pulse as text, otherwise it arms the dump. The
            // else belongs to the Arm call after the #endif; in a desktop build the test drops out
            // and F5 arms the dump in either case.
            if (PauseHeld())
                m_pGlobals->SavePulseTxtData(nullptr, m_Control);
            else
#endif
                m_Dump.Arm();
            return TRUE;
        default:
            break;
        }
    }
    // Reached by every message not consumed above, so the button states follow the program's state
    // without separate notifications. Work added here runs once per message and should stay cheap.
    for (auto& g : m_pGraph)
        if (g && g->m_hWnd)
            g->EnableHorzBtn();
    DynamicVisibleEnable();
    return CBDialog::PreTranslateMessage(msg);
}

LRESULT CImpulsDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_ADC_SAMPLES:
        // Sent rather than posted (tests, nested loops): handled the same way.
        if (!m_bSubDlg)
            OnSamples(l);
        return 0;
    case WM_CURSOR_STATE: {
        // The sender's number sits above the three lowest bits, and painters 1150, 1160 and 1170
        // belong to graphs 0, 1 and 2. For example, 9280 >> 3 is 1160, so the message is passed on
        // to the positive graph.
        const UINT painter = UINT(l) >> 3;
        for (int i = 0; i < 3; ++i)
            if (m_pGraph[i] && painter == 1150 + 10 * UINT(i) && m_pGraph[i]->m_hWnd)
                m_pGraph[i]->SendMessage(msg, w, l);
        return 0;
    }
    case WM_GRAPH_NOTIFY:
        if (UINT(w) == kSignalGraph) {
            UpdateSignal();
        } else {
            // With 1 the pulse is fitted again before the redraw; other values redraw with the fit
            // already at hand.
            if (l == 1)
                PreparePulse();
            UpdatePulse();
        }
        // The graph that reported last receives the cursor keys from now on.
        m_nActive = int(w);
        return 0;
    default:
        return CBDialog::WindowProc(msg, w, l);
    }
}

void CImpulsDlg::OnHelpMF() { CL::PM_ExecuteHelp(u"WinImpuls"); }

void CImpulsDlg::AddPopupMenuItems() { StandardPopupMenu(int(ID_IMPULS_WND)); }

// ---- Blocks -------------------------------------------------------------------------

void CImpulsDlg::OnSamples(LPARAM l) {
    // The parameter is the address of a sample block; a null one is ignored.
    if (!l)
        return;
    // Placed ahead of the pause test, so the dump goes on collecting blocks while the picture is
    // held.
    m_Dump.Add(reinterpret_cast<const void*>(l));
    // Under the pause the shown pulse and its samples stay as they were; the
    // held stop frame keeps that pulse once it is held.
    if (PauseHeld()) {
        // Needed here as well as in OnStopFrame: if the pause took effect only after that call,
        // the next block brings the pulse into the stop frame.
        HoldPulse();
        return;
    }
    m_Samples.resize(ADC_PULSE_SAMPLES);
    // From here on evaluation, drawing and HoldPulse work on the window's own copy, not on the
    // sender's memory.
    std::memcpy(m_Samples.data(), reinterpret_cast<const void*>(l), kBlockBytes);
    m_Extremes = FindExtremes(m_Samples.data(), ADC_PULSE_SAMPLES);
    Evaluate();
    m_pGlobals->GetCurrentSysTime(m_Result.st);
    TakeResult(m_Result, m_Values.data());
    // Points back to the live samples; after a record was shown it still refers to m_Stored.
    // UpdateSignal has to come after this line.
    m_pShownSamples = m_Samples.data();
    UpdateSignal();
}

// Builds the evaluator on the first block and reuses it. A null m_pFFT inside it marks a failed
// setup, which is not tried again in this window. When evaluation is impossible or fails, m_Values
// keeps its earlier content.
void CImpulsDlg::Evaluate() {
#ifndef Q5_DESKTOP
    CGlobals& g = *m_pGlobals;
    if (!m_pADC) {
        m_pADC = std::make_unique<CADCHandling>();
        CL::_CHECK_MEM(m_pADC.get(), 1010);
        m_pADC->m_pFFT = g.m_pFFT;
        // The evaluator is given the address of m_Result and writes there, so no result is
        // returned. The gain is read at this moment only.
        m_pADC->SetParamADC(reinterpret_cast<unsigned short*>(m_Samples.data()), &m_Result, m_Control.sGain, 120);
        if (!g.m_pFFT || !m_pADC->InitADC(E1Data::FR_KHZ_ADC(g.m_ADCRate), g.m_ADCScale))
            m_pADC->m_pFFT = nullptr;
    }
    if (!m_pADC->m_pFFT)
        return;
    // Set again for each block, because ShowResult assigns to m_Samples and the vector's storage
    // may have moved.
    m_pADC->m_pSamples = m_Samples.data();
    if (!m_pADC->fDoneADC())
        return;
    // The record keeps the mark of a valid result; the values are copied from
    // the evaluation into the window's own image.
    std::fill(m_Values.begin(), m_Values.end(), 0.0);
    // Bounds the copy below to the window's array if the point count is negative or too large.
    // Values past n stay at the zeros just written.
    const int n = std::clamp(m_Result.iPoints, 0, ADC_PULSE_POINTS);
    if (m_pADC->m_pShape && n > 0)
        std::memcpy(m_Values.data(), m_pADC->m_pShape, sizeof(double) * std::size_t(n));
#endif
}

// Sends a ready result down the same path as a live block. Non-null pointers must supply
// ADC_PULSE_SAMPLES samples and ADC_PULSE_POINTS values, and must not point into m_Samples or
// m_Values, since a vector cannot be assigned from itself. A null pointer keeps the earlier data.
void CImpulsDlg::ShowResult(const std::int16_t* samples, const tagADCResult& result, const double* values) {
    if (samples) {
        m_Samples.assign(samples, samples + ADC_PULSE_SAMPLES);
        m_Extremes = FindExtremes(m_Samples.data(), ADC_PULSE_SAMPLES);
        m_pShownSamples = m_Samples.data();
    }
    m_Result = result;
    if (values)
        m_Values.assign(values, values + ADC_PULSE_POINTS);
    TakeResult(m_Result, m_Values.data());
    UpdateSignal();
}

// m_Shown takes every result and supplies the date; m_Passed and m_ShownValues change only if the
// gate lets the pulse through. After a rejected pulse the curve and the lines therefore still show
// the last good one. The values must not point into m_ShownValues.
void CImpulsDlg::TakeResult(const tagADCResult& result, const double* values) {
    m_Shown = result;
    m_bShownValid = 1;
    if (PassesGate(result, values)) {
        m_Passed = result;
        m_ShownValues.assign(values, values + ADC_PULSE_POINTS);
        m_bHasPulse = 1;
        PreparePulse();
    } else {
        // PreparePulse updates the text itself; this branch does it separately so that the date
        // moves on for a rejected pulse too.
        UpdateTxtData();
    }
    UpdatePulse();
}

// The order matters: the fit needs the nominal amplitude, and the text needs the fit's inMask
// flags for OK or ERR.
void CImpulsDlg::PreparePulse() {
    if (!m_bHasPulse) {
        UpdateTxtData();
        return;
    }
    m_dNominal = NominalAmplitude(m_Passed);
    FitPulses(m_ShownValues.data(), m_dNominal, m_dPeriodNs, m_Fit);
    UpdateTxtData();
}

// ---- Drawing ------------------------------------------------------------------------

void CImpulsDlg::SetAxisToPicturePs() {
    // A run of the shared labels around " 0 " (index 8), -step to +step.
    const int top = std::clamp(m_Amp.step + 1, 1, 8);
    // Example: step 4 gives top 5, so the run starts at index 3 and takes 11 labels, 3 to 13, with
    // index 8 in the middle. The limit of 8 keeps the start from going below index 0.
    CString* labels = e1text::g_PulseSteps + (8 - top);
    const int n = 2 * top + 1;
    for (int p = 1; p < 3; ++p) {
        CPaintTwo* paint = m_pGraph[p] ? m_pGraph[p]->m_pPaintTwo : nullptr;
        if (!paint)
            continue;
        paint->SetAxisType(2, UINT(n), labels, nullptr);
        // A grid line every 10 columns stands for 10 sample periods, since a pulse graph has one
        // point per column. The n labels enclose n - 1 intervals.
        paint->SetAxisData(CString(u"нс"), 5, 10.0, UINT(n - 1), 10.0 * m_dPeriodNs);
        SetPulseOrigin(*paint);
    }
    // Remembers which step the labels belong to; UpdatePulse rebuilds the axes when the two
    // differ.
    m_nAxisStep = m_Amp.step;
}

// The pulse graphs' labels are whole nanoseconds from the pulse's first
// point: the painter takes the time of the column its grid is anchored at.
void CImpulsDlg::SetPulseOrigin(CPaintTwo& paint) const {
    paint.SetStartPointX(std::max(0, paint.AnchorColumn()) * m_dPeriodNs, -1, 0);
}

void CImpulsDlg::UpdatePulse() {
    if (!m_pGraph[1] || !m_pGraph[2])
        return;
    // Two results meet here: the newest must have its full number of points, while the curve
    // itself comes from the last pulse that passed the gate.
    const bool draw = m_bShownValid && m_Shown.iPoints == ADC_PULSE_POINTS && m_bHasPulse;
    if (draw)
        m_Amp.Update(StepAmplitude(m_Shown));
    if (m_nAxisStep != m_Amp.step)
        SetAxisToPicturePs();
    const double full = kAmpStep[std::clamp(m_Amp.step, 0, kAmpSteps - 1)];
    for (int p = 0; p < 2; ++p) {
        CPaintTwo* paint = m_pGraph[1 + p]->m_pPaintTwo;
        if (!paint)
            continue;
        const int h = paint->GetGraphHeight();
        m_PulsePixels[p].assign(kPointsPerPulse, 0);
        if (draw) {
            for (int j = 0; j < kPointsPerPulse; ++j) {
                const double v = m_ShownValues[std::size_t(p * kPointsPerPulse + j)];
                const double y = (v / (2 * full) + 0.5) * h;
                // Zero volts lies at half height. With h = 200, a value of half the full scale
                // gives (0.25 + 0.5) * 200 = 150, plus 1 is 151. The inner clamp keeps the
                // conversion to int within range, the outer one prevents a negative number from
                // becoming a huge UINT.
                m_PulsePixels[p][std::size_t(j)] = UINT(std::clamp(int(std::clamp(y, -1.0e6, 1.0e6)) + 1, 0, 1 << 20));
            }
            // The mask in the painter's pixels, the negative one mirrored.
            const double amplitude = 1.5 * h / full * (m_dNominal / 3.0) * (p == 0 ? 1 : -1);
            // The amplitude works out to nominal * h / (2 * full), the same scale as the curve: h
            // = 200, full = 5 and nominal = 3 give 60 pixels both ways. The mask is centred on the
            // curve's zero line at h / 2 and moved sideways by the fitted shift.
            m_pMask[p]->SetDataPs(amplitude, 1.0 / m_dPeriodNs, h / 2.0, 20.0 + m_Fit.shift[p], nullptr, nullptr);
            m_pMaskLines[p][0] = m_pMask[p]->GetLineUp();
            m_pMaskLines[p][1] = m_pMask[p]->GetLineDn();
            m_uMaskPoints[p][0] = UINT(m_pMask[p]->GetLineUpLength());
            m_uMaskPoints[p][1] = UINT(m_pMask[p]->GetLineDnLength());
            paint->SetMask(2, m_uMaskPoints[p], m_pMaskLines[p], 1);
        }
        // The painter receives addresses inside member arrays, not locals, because Invalidate only
        // requests a repaint that comes after this method has returned.
        m_pRows[p][0] = draw ? m_PulsePixels[p].data() : nullptr;
        m_pRows[p][1] = nullptr;
        BYTE shown[2] = {BYTE(draw), 0};
        std::memcpy(m_bShownBits, shown, sizeof shown);
        paint->SetLogPoints1(true, m_bShownBits, 0, UINT(draw ? kPointsPerPulse - 1 : 0), m_pRows[p]);
        SetPulseOrigin(*paint);
        UpdateCursorDataPulse(p, draw);
        paint->Invalidate(FALSE);
    }
    UpdatePulseTables(draw);
}

// The tables of the pulse graphs: the header once, then rows 0..38 of time
// and value, appended on the first pass and replaced later.
void CImpulsDlg::UpdatePulseTables(bool draw) {
    for (int p = 0; p < 2; ++p) {
        CTableList* table = m_pTable[p].get();
        if (!table)
            continue;
        if (table->GetCount() == 0 && table->HeaderRowCount() == 0)
            table->AddHeader(TableHeader(p));
        // At a share below 20 the pulse graphs are hidden, so the rows are left as they are.
        // Choosing another split calls UpdatePulse, which fills them.
        if (!draw || Share() < 20)
            continue;
        // Decided once before the loop: after the first added row the count is no longer zero, and
        // a test inside would switch to replacing rows that do not exist yet.
        const bool fill = table->GetCount() == 0;
        const double* values = m_ShownValues.data() + p * kPointsPerPulse;
        for (int r = 0; r < kPointsPerPulse - 1; ++r) {
            const std::string row = q5::ToUtf8(TableRow(r, m_dPeriodNs, values, m_Fit.shift[p]).GetString());
            if (fill)
                table->AddTableText(row.c_str(), 0);
            else
                table->ReplaceTableText(row.c_str(), 0, r);
        }
        if (CHorzGraph* g = m_pGraph[1 + p].get(); g && hg::Live(g->m_twRep))
            g->m_twRep->Invalidate(FALSE);
    }
}

// The read-out of a pulse graph's cursors: the value at the cursor's row as
// the table gives it, and the row's time.
void CImpulsDlg::UpdateCursorDataPulse(int p, bool draw) {
    CHorzGraph* g = m_pGraph[1 + p].get();
    CString& text = m_CursorText[1 + p];
    // Emptied first and handed over even when nothing is drawn, so an old read-out does not stay
    // on the graph.
    text.Empty();
    if (g && draw) {
        const int count = std::clamp(g->CursorCount(), 1, 2);
        double values[2] = {}, times[2] = {};
        for (int c = 0; c < count; ++c) {
            const int row = std::clamp(g->FullCursor(c, 0), 0, kPointsPerPulse - 1);
            // The fitted shift applies to the value but not to the time: at row 12 with a shift of
            // 2 the value is read at position 10, and the time is 12 periods.
            values[c] = ValueAt(m_ShownValues.data() + p * kPointsPerPulse, kPointsPerPulse, row - m_Fit.shift[p]);
            times[c] = row * m_dPeriodNs;
        }
        text = PulseCursorText(count, values, times);
    }
    if (g && g->m_pPaintTwo) {
        CString none;
        g->m_pPaintTwo->SetCursorData(&text, &none);
    }
}

// Reduces the samples to a lowest and a highest value per screen column, then turns both into
// pixels. It returns early when the split hides the oscillogram, so it must be called again once
// the graph is visible.
void CImpulsDlg::UpdateSignal(bool clear) {
    if (Share() > 80 || !m_pGraph[0] || !m_pGraph[0]->m_pPaintTwo)
        return;
    CHorzGraph& graph = *m_pGraph[0];
    CPaintTwo* paint = graph.m_pPaintTwo;
    const int columns = std::max<int>(m_shColumns, 1);
    SetSignalOrigin();
    int n = 0;
    if (clear || !m_pShownSamples) {
        m_SignalLow.assign(std::size_t(columns), 0);
        m_SignalHigh.assign(std::size_t(columns), 0);
    } else {
        // Samples per column at the present zoom, never below one.
        const double perColumn = std::max(graph.GetPointsG(), 1.0);
        const int first = int(graph.StartPoint());
        n = SignalColumns(m_pShownSamples, first, columns, perColumn, 4096, m_SignalLow, m_SignalHigh);
        // The cursor read-out takes the samples of the cursor columns.
        for (int c = 0; c < 2; ++c) {
            const int i = graph.Cursor(c);
            const bool at = i >= 0 && i < n;
            // Must happen before the loop below overwrites the same arrays with pixels. A cursor
            // outside the filled columns gets 2048, the middle of the 4096 range.
            m_SignalAtCursor[c][0] = at ? m_SignalLow[std::size_t(i)] : 2048;
            m_SignalAtCursor[c][1] = at ? m_SignalHigh[std::size_t(i)] : 2048;
        }
        // Pixels: sample x height / 4096, one pixel high at least.
        const int h = paint->GetGraphHeight();
        for (int i = 0; i < n; ++i) {
            int& lo = m_SignalLow[std::size_t(i)];
            int& hi = m_SignalHigh[std::size_t(i)];
            // Example with h = 200: sample 3000 becomes 600000 / 4096 = 146. If both ends land on
            // 146, the upper one moves to 147, so a flat stretch is still drawn.
            lo = int(std::int64_t(lo) * h / 4096);
            hi = int(std::int64_t(hi) * h / 4096);
            if (hi == lo)
                ++hi;
        }
    }
    // UpdateCursorDataSignal tests this flag, so it has to be set before the call below.
    m_bSignalShown[0] = BYTE(n > 0);
    m_bSignalShown[1] = 0;
    m_pSignalRows[0][0] = n > 0 ? m_SignalLow.data() : nullptr;
    m_pSignalRows[1][0] = n > 0 ? m_SignalHigh.data() : nullptr;
    m_pSignalRows[0][1] = m_pSignalRows[1][1] = nullptr;
    paint->SetDltPoints(true, m_bSignalShown, 0, UINT(n), m_pSignalRows[0], m_pSignalRows[1]);
    graph.SetCursorS();
    UpdateCursorDataSignal();
    paint->Invalidate(FALSE);
}

// The read-out of the oscillogram's cursors: the middle of the cursor
// column's lowest and highest sample in volts, and the column's time.
void CImpulsDlg::UpdateCursorDataSignal() {
    CHorzGraph* g = m_pGraph[0].get();
    CString& text = m_CursorText[0];
    text.Empty();
    if (!g || !g->m_pPaintTwo)
        return;
    if (m_bSignalShown[0]) {
        const int count = std::clamp(g->CursorCount(), 1, 2);
        double volts[2] = {}, times[2] = {};
        for (int c = 0; c < count; ++c) {
            // Dividing by 2.0 keeps the half step: 2000 and 2101 give 2050.5 before the conversion
            // to volts.
            volts[c] = SampleVolts((m_SignalAtCursor[c][0] + m_SignalAtCursor[c][1]) / 2.0, m_Control.sGain);
            times[c] = g->CursorPoint(c, 0) * m_dPeriodNs * 0.001;
        }
        text = SignalCursorText(count, volts, times);
    }
    CString none;
    g->m_pPaintTwo->SetCursorData(&text, &none);
}

// The oscillogram's axes: volts by the gain code, microseconds along.
void CImpulsDlg::SetAxisToPictureSignal() {
    CPaintTwo* p = m_pGraph[0] ? m_pGraph[0]->m_pPaintTwo : nullptr;
    if (!p)
        return;
    // The labels are written into a shared array, which the painter then gets. The gain must
    // already be in m_Control, hence the call after InitADCControl0 in OnInitDialog.
    SignalLabels(m_Control.sGain, e1text::g_OscLabels);
    p->SetAxisType(2, UINT(e1text::kOscLabels), e1text::g_OscLabels, nullptr);
    SetSignalOrigin();
}

// The time grid of the oscillogram at its zoom: a step of 1, 2 or 5 x 10^k
// microseconds at least 50 columns apart, labels from the anchored column.
void CImpulsDlg::SetSignalOrigin() {
    CHorzGraph* g = m_pGraph[0].get();
    CPaintTwo* p = g ? g->m_pPaintTwo : nullptr;
    if (!p)
        return;
    const double perColumn = std::max(g->GetPointsG(), 1.0);
    const double columnUs = perColumn * m_dPeriodUs;
    double grid = 0.001;
    // The factors 2, 2.5 and 2 run through 0.001, 0.002, 0.005, 0.01 and so on. At 0.15 us per
    // column, 5 us would be 33 columns, so the loop goes on to 10 us, which is 67. The cap of 30
    // steps guarantees an end.
    for (int k = 0; k < 30 && grid / columnUs < 50.0; ++k)
        grid *= (k % 3 == 1) ? 2.5 : 2.0;
    p->SetAxisData(CString(u"мкс"), 1, grid / columnUs, 4, grid);
    const double column = std::max(0, p->AnchorColumn()) * perColumn;
    // The anchor column is converted to samples and added to the scroll position, so the labels
    // stay true when the graph is zoomed or scrolled.
    p->SetStartPointX((g->StartPoint() + column) * m_dPeriodUs, grid < 0.1 ? -5 : grid < 1.0 ? -2 : -3, 0);
}

void CImpulsDlg::UpdateTxtData() {
    // Before OnInitDialog has made the lines there is nothing to write to, and the loop below
    // would index an empty vector.
    if (m_pLines.empty())
        return;
    CRect client;
    GetClientRect(&client);
    std::vector<CString> lines;
    // The lines of the last pulse that passed the gate.
    if (m_bHasPulse)
        lines = ResultLines(m_Passed, client.Width() > client.Height());
    for (int i = 0; i < kLines; ++i)
        if (m_pLines[std::size_t(i)]->m_hWnd)
            m_pLines[std::size_t(i)]->SetWindowText(i < int(lines.size()) ? lines[std::size_t(i)] : CString());
    for (int p = 0; p < 2; ++p) {
        CHorzGraph* g = m_pGraph[1 + p].get();
        if (!g || !g->m_pValueText)
            continue;
        // Until a pulse has passed the gate neither OK nor ERR is shown, as the fit flags do not
        // describe a pulse yet.
        const bool shown = m_bHasPulse != 0;
        g->m_pValueText->SetTXTColor(m_Fit.inMask[p] ? kGood : kBad);
        g->m_pValueText->SetTextOnly(shown ? (m_Fit.inMask[p] ? u"  OK " : u"  ERR") : u"");
    }
    if (m_DateTime.m_hWnd && m_bShownValid) {
        CString text;
        SYSTEMTIME st = m_Shown.st;
        CL::PMDateTimeFormat(&st, text, 2);
        // The stop mark goes only with the live pulse that the pause holds; records picked from
        // the file show their plain time.
        if (PauseHeld() && Live() && m_nRecord == 0)
            CDataD::AddStopSymbol(text);
        m_DateTime.SetWindowText(text);
    }
}

// ---- Records, pause, photo ------------------------------------------------------------

void CImpulsDlg::SetCmbRec() {
    if (!m_Records.m_hWnd)
        return;
    CMemoFile* file = m_pGlobals->m_pPulseFile;
    q5jitter::FillRecordList(m_Records, file ? file->GetRecordsCount() : 0, !Stored(), m_nRecord);
}

// Picks the record from one of three sources: the saved session, the stop frame for record 0, or
// the pulse file for the other live records. The data is copied first and then follows the path of
// a live block.
void CImpulsDlg::SetStaticPulse() {
    CGlobals& g = *m_pGlobals;
    CMemoFile* file = g.m_pPulseFile;
    tagADCPulseRecord rec{};
    bool ok = false;
    if (Stored()) {
        ok = g.GetSavedPulse(m_nRecord, rec);
    } else if (m_nRecord == 0) {
        // Live, record 0 is the pulse the pause holds, kept in the stop frame.
        CStopFrame* sf = g.m_pStopFrame;
        if (PauseHeld() && sf && sf->PulseExists()) {
            if (const tagADCResult* r = sf->GetADCPtrPS()) {
                // The result pointer is the head of a whole record: HoldPulse passed the stop
                // frame a result with values and samples behind it, so the full record size is
                // read.
                std::memcpy(&rec, r, sizeof rec);
                ok = true;
            }
        }
    } else if (file && file->GetRecordLengthDn() >= int(sizeof rec)) {
        // Shorter records are refused, because the copy below would read beyond their end.
        if (const BYTE* p = file->GetRecordPtr(m_nRecord)) {
            std::memcpy(&rec, p, sizeof rec);
            ok = true;
        }
    }
    if (!ok) {
        // Without a record only the oscillogram is wiped; the pulse curves and text stay as they
        // were.
        UpdateSignal(true);
        return;
    }
    // Kept in a member, because m_pShownSamples will point into it for later redraws.
    m_Stored.assign(1, rec);
    double values[ADC_PULSE_POINTS];
    // The values sit at a byte offset inside the record. Copying them out avoids reading doubles
    // through a cast pointer that may not be aligned.
    std::memcpy(values, reinterpret_cast<const BYTE*>(&m_Stored[0]) + ADC_POINTS_MARK, sizeof values);
    TakeResult(m_Stored[0].result, values);
    m_pShownSamples = reinterpret_cast<const std::int16_t*>(m_Stored[0].usSamples);
    UpdateSignal();
}

void CImpulsDlg::OnSelchangeCmbRec() {
    const int sel = m_Records.GetCurSel();
    // Covers CB_ERR, which is -1, and a repeated choice of the record already shown.
    if (sel < 0 || sel == m_nRecord)
        return;
    m_nRecord = sel;
    SetStaticPulse();
}

void CImpulsDlg::DynamicVisibleEnable() {
    if (m_Records.m_hWnd) {
        CMemoFile* file = m_pGlobals->m_pPulseFile;
        const int k = file ? file->GetRecordsCount() : 0;
        // A stored session needs at least two records for a choice. Live, the list works only
        // under the pause, since otherwise the next block would replace the chosen record.
        const bool on = Stored() ? k > 1 && Share() > 20 : PauseHeld() && k >= 1 && Share() > 20;
        m_Records.EnableWindow(on);
    }
    EnableBtnPhoto();
}

void CImpulsDlg::SetBtnStopFrame() {
    if (!ToolbarExists())
        return;
    CGlobals& g = *m_pGlobals;
    const bool hide = g.m_FTDIOpen == 0 || Stored();
    CToolBarCtrl& bar = m_CommandBar.GetToolBarCtrl();
    bar.HideButton(ID_PAUSE, hide);
    if (!hide)
        bar.SetState(ID_PAUSE, PauseHeld() && g.m_pStopFrame->PulseExists() ? HAND_DOWN : HAND_UP);
}

void CImpulsDlg::EnableBtnPhoto() {
    if (!ToolbarExists())
        return;
    CGlobals& g = *m_pGlobals;
    // The session being recorded: the held pulse goes to its "PULSE.dat".
    const bool show = PauseHeld() && Live() && g.m_Recording != 0 && !g.m_LiveFolder.IsEmpty() &&
                      m_bShownValid && m_Shown.iSec != m_nLastStamp;
    // The stamp comparison hides the button once the shown pulse has been dealt with; a pulse with
    // another iSec brings it back.
    m_CommandBar.GetToolBarCtrl().HideButton(ID_PHOTO, !show);
}

void CImpulsDlg::OnBtnPhoto() {
    if (!m_bShownValid || m_Shown.iSec == m_nLastStamp)
        return;
    // Noted before the rest, so a second press on the same pulse ends at the test above.
    m_nLastStamp = m_Shown.iSec;
#ifndef Q5_DESKTOP
    CGlobals& g = *m_pGlobals;
    if (!g.m_LiveFolder.IsEmpty() && g.AddSavingPulse())
        m_nRecord = 0;
#endif
    SetCmbRec();
    SetBtnStopFrame();
    SetStaticPulse();
    EnableBtnPhoto();
}

void CImpulsDlg::OnStopFrame() {
    SendToMain(WM_COMMAND, ID_PAUSE, 0);
    // Takes effect if the main window has already changed the pause during the call above;
    // otherwise OnSamples tries again with the next block.
    HoldPulse();
    EnableBtnPhoto();
    SendToMain(WM_MEASWND_REFRESH, 0, 0);
}

// The last evaluated pulse goes into the held stop frame, once per pause (the
// host may hold the pause only after the window asked for it).
void CImpulsDlg::HoldPulse() {
    CGlobals& g = *m_pGlobals;
    // PulseExists becomes true once the pulse is stored, which is what limits this to one run per
    // pause.
    if (PauseHeld() && g.m_pStopFrame && !g.m_pStopFrame->PulseExists()) {
        if (const SYSTEMTIME* st = g.m_pStopFrame->SysTimeStopFrame())
            m_Result.st = *st;
        // The pulse takes over the stop frame's time and second. The second is also the stamp by
        // which the photo button tells pulses apart.
        m_Result.iSec = g.m_pStopFrame->StopFrameSec();
        // The stop frame keeps the result with its values behind it.
        tagADCPulseRecord rec{};
        rec.result = m_Result;
        // Same byte offset as the one SetStaticPulse reads from; both places must change together.
        std::memcpy(reinterpret_cast<BYTE*>(&rec) + ADC_POINTS_MARK, m_Values.data(), sizeof(double) * ADC_PULSE_POINTS);
        if (!m_Samples.empty())
            std::memcpy(rec.usSamples, m_Samples.data(), kBlockBytes);
        // It becomes the live record (0) of the pulse file, ahead of the stored ones.
        if (g.m_pStopFrame->AddPulseData(&rec.result, rec.usSamples) && g.m_pPulseFile)
            g.m_pPulseFile->SetFramePtr(reinterpret_cast<BYTE*>(g.m_pStopFrame->GetADCPtrPS()), 0);
        // Selected before the list is filled, so that the list and SetStaticPulse both show the
        // held pulse.
        m_nRecord = 0;
        SetCmbRec();
        SetBtnStopFrame();
        SetStaticPulse();
        EnableBtnPhoto();
    }
}

// ---- Layout -------------------------------------------------------------------------

int CImpulsDlg::SetFormPositions() {
    // Returns before touching windows that do not exist yet, as resizing can reach this method
    // before OnInitDialog has built them.
    if (!CBDialog::SetFormPositions() || !m_pGraph[0] || !m_Split.m_hWnd)
        return 0;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    const bool landscape = w > h;
    m_Records.MoveWindow(w - 200, 1, 60, 120);
    m_Split.MoveWindow(w - 136, 1, 132, 120);
    int top = TopRowBottom(m_nToolbarHeight, {&m_Records, &m_Split}) + 2;
    const int lineHeight = 14;
    // The time and the channel mark share the top row; in portrait the
    // command bar takes that place, and they open the row below it.
    const int timeX = landscape ? w - 330 : 21;
    const int timeY = landscape ? 3 : top;
    m_DateTime.MoveWindow(timeX, timeY, 124, 14);
    m_MarkA = POINT{timeX - 18, timeY};
    if (landscape)
        top = TopRowBottom(m_nToolbarHeight, {&m_Records, &m_Split, &m_DateTime}) + 2;
    else
        top += lineHeight + 2;
    // Gives 227 pixels: the second graph starts at x = 232, and in landscape the result lines
    // start at 461.
    const int pulseWidth = 40 * 5 + 27;
    const int share = Share();
    int y = top;
    if (!landscape) {
        // Three columns of result lines below the top row, a line width apart.
        CFont* font = PortraitLineFont();
        for (int i = 0; i < kLines; ++i) {
            CStatic& line = *m_pLines[std::size_t(i)];
            if (font && line.GetFont() != font)
                line.SetFont(font, FALSE);
            line.MoveWindow(3 + (i % 3) * kLineWidth, y + (i / 3) * lineHeight, kLineWidth - kLineGap, lineHeight);
        }
        y += 5 * lineHeight;
    }
    const int free = h - y;
    // With 400 pixels free, a share of 60 gives the pulse graphs 240 and the oscillogram the
    // remaining 160.
    const int hPulse = share * free / 100;
    const bool pulses = share >= 21, signal = share <= 79;
    for (int p = 0; p < 2; ++p) {
        m_pGraph[1 + p]->SetMaxPoints(kPointsPerPulse - 1);
        m_pGraph[1 + p]->SetMaxPointsCount(short(kPointsPerPulse - 1));
        if (m_pGraph[1 + p]->m_pPaintTwo)
            m_pGraph[1 + p]->m_pPaintTwo->SetMaxPointsCount(UINT(kPointsPerPulse - 1));
        // At least 40 pixels even at share 0, so a hidden graph never gets an empty rectangle.
        m_pGraph[1 + p]->SetPositions(3 + p * (pulseWidth + 2), y, pulseWidth, std::max(hPulse, 40), 0);
        m_pGraph[1 + p]->ShowWindow(pulses ? SW_SHOW : SW_HIDE);
    }
    if (landscape)
        for (int i = 0; i < kLines; ++i) {
            if (m_pGlobals->m_pFontRow && m_pLines[std::size_t(i)]->GetFont() != m_pGlobals->m_pFontRow)
                m_pLines[std::size_t(i)]->SetFont(m_pGlobals->m_pFontRow, FALSE);
            m_pLines[std::size_t(i)]->MoveWindow(3 + 2 * (pulseWidth + 2), y + i * lineHeight,
                                                 std::max(w - 3 - 2 * (pulseWidth + 2), 60), lineHeight);
        }
    for (auto& l : m_pLines)
        l->ShowWindow(pulses ? SW_SHOW : SW_HIDE);
    if (pulses)
        y += hPulse;
    // No more columns than samples, and an odd number: a width of 800 leaves 760, which becomes
    // 759.
    int columns = std::min(w - 40, ADC_PULSE_SAMPLES);
    if (columns % 2 == 0)
        --columns;
    m_shColumns = short(std::max(columns, 1));
    m_pGraph[0]->SetMaxPoints(ADC_PULSE_SAMPLES);
    m_pGraph[0]->SetMaxPointsCount(m_shColumns);
    if (m_pGraph[0]->m_pPaintTwo)
        m_pGraph[0]->m_pPaintTwo->SetMaxPointsCount(UINT(m_shColumns));
    m_pGraph[0]->SetPositions(3, y, w - 6, std::max(h - y, 40), 0);
    m_pGraph[0]->ShowWindow(signal ? SW_SHOW : SW_HIDE);
    // Keeps the cursor keys off a graph that has just been hidden. With both kinds visible the
    // active graph is unchanged.
    if (!pulses)
        m_nActive = int(kSignalGraph);
    else if (!signal)
        m_nActive = int(kPositiveGraph);
    // Zoom, slider, scroll range and cursors depend on the point counts and sizes set above, so
    // they are brought up to date last.
    for (auto& g : m_pGraph) {
        g->SetPointsG();
        g->SliderHSets();
        g->SetHScroll();
        g->CheckCursors();
    }
    return 1;
}

// The font of the portrait lines: the row font, or the row font made as
// much smaller as the widest text a line can take (values of three digits)
// needs to fit the line width, so that no value is cut.
CFont* CImpulsDlg::PortraitLineFont() {
    CFont* row = m_pGlobals->m_pFontRow;
    if (!row || m_pLines.empty() || !m_pLines[0]->m_hWnd)
        return row;
    // Once a smaller font exists it is reused without measuring again.
    if (m_PortraitRowFont.GetSafeHandle())
        return &m_PortraitRowFont;
    tagADCResult widest{};
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k)
        widest.dParam[k] = k >= 4 && k <= 9 ? 888.8 : 8.88;
    widest.dParam[2] = widest.dParam[3] = 88.8;
    const std::vector<CString> lines = ResultLines(widest, false);
    CClientDC dc(m_pLines[0].get());
    const auto widestText = [&](CFont* font) {
        // The old font goes back into the device context before returning, because the loop below
        // deletes the measured font, and a GDI font must not be deleted while selected.
        CFont* old = dc.SelectObject(font);
        int most = 0;
        for (const CString& line : lines)
            most = std::max(most, int(dc.GetTextExtent(line).cx));
        dc.SelectObject(old);
        return most;
    };
    const int room = kLineWidth - kLineGap;
    int most = widestText(row);
    if (most <= room)
        return row;
    LOGFONTW lf{};
    row->GetLogFont(&lf);
    // Width 0 lets Windows choose a width in proportion to the new height.
    lf.lfWidth = 0;
    // The sign of lfHeight selects between character height and cell height, so it is carried over
    // to the smaller font.
    const int sign = lf.lfHeight < 0 ? -1 : 1;
    // Starts from a proportional estimate and then shrinks by one: height 16 with room 100 and
    // text 125 starts at 12. It stops at 6 even if the text is still too wide. If the estimate is
    // already below 6, no font is made and the row font is returned.
    for (int height = std::abs(int(lf.lfHeight)) * room / most; height >= 6 && most > room; --height) {
        lf.lfHeight = LONG(sign * height);
        // A CFont must give up its old handle before a new one is attached.
        m_PortraitRowFont.DeleteObject();
        if (!m_PortraitRowFont.CreateFontIndirect(&lf))
            return row;
        most = widestText(&m_PortraitRowFont);
    }
    return m_PortraitRowFont.GetSafeHandle() ? &m_PortraitRowFont : row;
}

void CImpulsDlg::OnSelchangeCmbPercent() {
    const int sel = m_Split.GetCurSel();
    if (sel < 0 || sel > 2)
        return;
    // Stored before the layout, which reads it through Share. The layout then sets heights and
    // column count, and the pixel arrays have to be computed anew from them.
    s_Split = sel;
    SetFormPositions();
    UpdatePulse();
    UpdateSignal();
    UpdateTxtData();
    DynamicVisibleEnable();
}

void CImpulsDlg::SelectSplit(int index) {
    if (m_Split.m_hWnd)
        m_Split.SetCurSel(index);
    // SetCurSel sends no CBN_SELCHANGE, so the handler is called directly.
    OnSelchangeCmbPercent();
}

void CImpulsDlg::OnFileOrientation() {
    // Sent, not posted, so the main window has handled the rotation before the size is taken and
    // the layout recomputed.
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    UpdatePulse();
    UpdateSignal();
    UpdateTxtData();
}

// ---- Colours and painting -----------------------------------------------------------

void CImpulsDlg::SetColorsAndLW() {
    CGlobals& g = *m_pGlobals;
    // Without the general settings the graphs fall back to light colours.
    const bool dark = g.m_pGeneralReg && g.m_pGeneralReg->bDarkGraphs;
    for (auto& gr : m_pGraph) {
        if (!gr || !gr->m_pPaintTwo)
            continue;
        gr->m_pPaintTwo->SetColorsAndLW(reinterpret_cast<DWORD*>(g.m_BackColors), &g.m_Colors, 2);
        gr->m_pPaintTwo->SetDarkLightColors(dark);
    }
}

// Repaints from the pixel arrays at hand without recomputing them; FALSE skips erasing the
// background, which would flicker.
void CImpulsDlg::PaintPictures() {
    for (auto& gr : m_pGraph)
        if (gr && gr->m_pPaintTwo && gr->m_pPaintTwo->m_hWnd)
            gr->m_pPaintTwo->Invalidate(FALSE);
}

void CImpulsDlg::OnPaint() { CBDialog::OnPaint(); }
