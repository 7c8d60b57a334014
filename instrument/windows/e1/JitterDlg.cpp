/*
 * Shows the jitter of one port at a time as readouts, a spectrum and an oscillogram, fed either by
 * live shots from the acquisition side or by records of the session's jitter file. Each change of
 * source passes through SetJitterData, which checks the record, converts its samples, and
 * refreshes the texts and both graphs. The layout has to run before any drawing, because it fixes
 * the column counts that the spectrum and the envelope are built for. Both graphs share one
 * amplitude step, which the oscillogram settles before the spectrum is scaled. A live shot stays
 * in memory the acquisition side rewrites, so it is read under CGlobals' lock.
 */
#include "JitterDlg.h"

#include "CL.h"
#include "DataD.h"
#include "EngineMessages.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "MemoFile.h"
#include "PaintKinds.h"
#include "StopFrame.h"
#include "WidgetMessages.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace q5jitter;

namespace {

// Function keys the layer does not name.
constexpr WPARAM kKeyF3 = 0x72, kKeyF5 = 0x74;

// Percent of the graph height given to the spectrum; the oscillogram gets the rest. s_ViewMode
// indexes this table and kViewNames alike, so both have to keep the same order.
constexpr int kShares[3] = {100, 50, 0};
const char16_t* const kViewNames[3] = {u"Спектр", u"Спектр,Осц.", u"Осциллогр."};
// The oscillogram's drawing mode, shared by the openings of the window: set
// = difference drawing, clear = polygon drawing.
BYTE s_DeltaDrawing = 1;
// The window rectangle of the last closing.
CRect s_LastRect;

} // namespace

// These outlive the window, so a reopened window starts in the last view. The photo bits are taken
// up again only if the pause still stands at the second in s_PhotoStopNumber.
int CDlgJitter::s_ViewMode = 1;
BYTE CDlgJitter::s_PhotoBits = 0;
int CDlgJitter::s_PhotoStopNumber = -1;

IMPLEMENT_DYNAMIC(CDlgJitter, CMeasureView)

BEGIN_MESSAGE_MAP(CDlgJitter, CMeasureView)
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_BN_CLICKED(CDlgJitter::IDC_CHECK_A, &CDlgJitter::OnCheckA)
    ON_BN_CLICKED(CDlgJitter::IDC_CHECK_B, &CDlgJitter::OnCheckB)
    ON_CBN_SELCHANGE(CDlgJitter::IDC_VIEW, &CDlgJitter::OnSelchangeCmbPercent)
    ON_CBN_SELCHANGE(CDlgJitter::IDC_RECORDS, &CDlgJitter::OnSelchangeCmbRec)
    ON_COMMAND(ID_PHOTO, &CDlgJitter::OnBtnPhoto)
END_MESSAGE_MAP()

CDlgJitter::CDlgJitter(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CMeasureView(parent, templateId, menuId, toolbarId, globals, true) {
    // The index table gets its full length here because PrepareSpectr passes its bare address on
    // and never resizes it.
    m_Samples.reserve(JITTER_SAMPLES);
    m_Index.assign(JITTER_POINTS, 0);
}

CDlgJitter::~CDlgJitter() {
    // Hands the bits to the next opening; OnInitDialog decides whether they still apply.
    s_PhotoBits = m_bPhotoBits;
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

// ---- State --------------------------------------------------------------------------

bool CDlgJitter::Stored() const { return (m_pGlobals->m_Mode & 4) != 0; }

bool CDlgJitter::LiveJtf() const { return (m_pGlobals->m_Mode & 1) != 0 && m_pGlobals->IsRegJTF(); }

// The clamp guards the table lookup. View 0 gives 100, view 1 gives 50 and view 2 gives 0.
int CDlgJitter::SpectrumShare() const { return kShares[std::clamp(s_ViewMode, 0, 2)]; }

bool CDlgJitter::PolygonMode() const { return s_DeltaDrawing == 0; }

int CDlgJitter::RecordCount() const {
    CMemoFile* file = m_pGlobals->m_pJitterFile;
    return file ? file->GetRecordsCount() : 0;
}

// The live shot is shown: live without the pause, or index 0 under it.
bool CDlgJitter::LiveShown() const { return !Stored() && (m_nSelected == 0 || !PauseHeld()); }

CString CDlgJitter::Text(UINT id) const {
    CString s;
    // A control absent from the template yields an empty string.
    if (const CWnd* w = GetDlgItem(int(id)))
        w->GetWindowText(s);
    return s;
}

void CDlgJitter::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_JITTER), m_Jitter);
    DDX_Control(dx, int(IDC_FREQ), m_Freq);
    DDX_Control(dx, int(IDC_BAND1), m_Band1);
    DDX_Control(dx, int(IDC_BAND2), m_Band2);
    DDX_Control(dx, int(IDC_CHECK_A), m_CheckA);
    DDX_Control(dx, int(IDC_CHECK_B), m_CheckB);
    DDX_Control(dx, int(IDC_VIEW), m_View);
    DDX_Control(dx, int(IDC_DATETIME), m_DateTime);
    DDX_Control(dx, int(IDC_RECORDS), m_Records);
    DDX_Control(dx, int(IDC_AVERAGE), m_Average);
}

// ---- Start --------------------------------------------------------------------------

BOOL CDlgJitter::OnInitDialog() {
    CGlobals& g = *m_pGlobals;
    if (g.m_pJitterControl)
        m_JC = *g.m_pJitterControl;
    // wPort counts from 1 and m_nPort from 0: a wPort of 2 gives port 1, while 0 or anything above
    // 2 falls back to port 0.
    m_nPort = m_JC.wPort >= 1 && m_JC.wPort <= 2 ? m_JC.wPort - 1 : 0;
    if (Stored()) {
        for (int p = 0; p < 2; ++p)
            if (const tagCanalData* cd = g.m_pSource ? g.m_pSource->GetCanalDataByReg(p) : nullptr)
                m_Canal[p] = *cd;
    } else if (g.m_pSource) {
        // When bCanals is 2, the first channel's data serves both entries, so both ports then
        // count as on or off together.
        m_Canal[0] = g.m_pSource->m_CanalData[0];
        m_Canal[1] = g.m_pSource->m_CanalData[g.m_pHostState && g.m_pHostState->bCanals == 2 ? 0 : 1];
    }
    // Moves away from a port that is off. The order matters when both are off: the first test
    // selects port 1 and the second puts it back to 0, so m_nPort stays a valid index.
    if (m_Canal[0].usON == 0)
        m_nPort = 1;
    if (m_Canal[1].usON == 0)
        m_nPort = 0;
    // The corrected port goes into both copies of the block. CanalChanged compares them to find
    // out whether a switch is real, so they have to agree from the start.
    m_JC.wPort = std::uint16_t(m_nPort + 1);
    if (g.m_pJitterControl)
        g.m_pJitterControl->wPort = m_JC.wPort;

    CBDialog::OnInitDialog();
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    SetWindowText(u"Джиттер");

    // A live session with a zero usWorkCanal gets the window's block at once, and m_bWasOn = 0
    // tells PreClose to send a zero port on the way out. In a stored session the flag stays 1 and
    // closing sends nothing.
    const std::uint16_t liveWord = g.m_pSource ? g.m_pSource->m_TwoCanalData.dist.usWorkCanal : 0;
    m_bWasOn = 1;
    if (!Stored() && liveWord == 0) {
        SendToFTDIThread();
        m_bWasOn = 0;
    }
    m_CheckA.SetCheck(m_nPort == 0 ? BST_CHECKED : BST_UNCHECKED);
    m_CheckB.SetCheck(m_nPort == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_CheckA.ShowWindow(m_Canal[0].usON ? SW_SHOW : SW_HIDE);
    m_CheckB.ShowWindow(m_Canal[1].usON ? SW_SHOW : SW_HIDE);

    // A port counts as photographed only within one pause. If the pause has ended, or stands at
    // another second, both ports may be photographed again.
    m_bPhotoBits = 0;
    if (PauseHeld() && g.m_pStopFrame->StopFrameSec() == s_PhotoStopNumber)
        m_bPhotoBits = s_PhotoBits;
    SetBtnStopFrame();

    // Only a value beginning with Y or y turns the full view on. Outside it the floor of 3 shuts
    // out the three lowest amplitude steps.
    const CString full = ReadDefaultKey("FullJitterShow");
    m_bFullView = BYTE(!full.IsEmpty() && (full[0] == u'Y' || full[0] == u'y'));
    m_Amp.floor = m_bFullView ? 0 : 3;

    // Builds one graph frame. It is left hidden, since SetFormPositions decides from the view
    // which frames appear and where.
    const auto make = [&](UINT id, DWORD style, const char16_t* caption) {
        auto frame = std::make_unique<CHorzGraphVert>();
        frame->Create(this, id, g.m_pFontPlot, style, g.m_pFontMain, nullptr);
        // Slider positions count from the floor, not from step 0: with a floor of 3, step 5 is
        // position 2. Every exchange with a slider therefore adds or subtracts m_Amp.floor.
        frame->SetRangeParam(kTopStep - m_Amp.floor, 1, 1, 1, 0, 0, m_Amp.floor);
        // The window's automatic step drives the slider until the user takes it.
        frame->SetAutoCheck(0, 0);
        CString text(caption);
        if (CPaintTwo* paint = frame->m_pPaintTwo) {
            paint->SetGraphCapture(&text);
            paint->SetExternalFont(g.m_pFontPlot);
            paint->SetAxisShift(32, 12);
            paint->SetGrid(1, 1);
        }
        // The cursor is used only in the full view; both cursor text methods return early without
        // it.
        if (!m_bFullView && frame->m_pPaintTwo)
            frame->m_pPaintTwo->SetPaintCursor(0);
        frame->ShowWindow(SW_HIDE);
        return frame;
    };
    m_pSpectrum = make(kSpectrumFrame, m_bFullView ? 0x460 : 0x660, u"Спектр,ЕИ(Гц)");
    m_pSignal = make(kSignalFrame, m_bFullView ? 0x461 : 0x660, u"Осциллограмма,ЕИ(мс)");
    CL::_CHECK_MEM(m_pSpectrum.get(), 57003);
    CL::_CHECK_MEM(m_pSignal.get(), 57005);
    m_pSignal->SetStartDataValues0(-1, -1, 1.0, 0, 0, 1, 0);
    if (m_pSignal->m_pPaintTwo)
        m_pSignal->m_pPaintTwo->SetPaintPolygon(s_DeltaDrawing == 0);

    SetColorsAndLW();
    // Step floor + 1 is slider position 1, so the next two lines put both sliders where m_Amp
    // already stands.
    m_Amp.step = m_Amp.floor + 1;
    m_pSpectrum->SetAmpNumber(1, 0);
    m_pSignal->SetAmpNumber(1, 0);
    // Column i of the spectrum stands at m_dStart + i * m_dStep on the axis. With these values the
    // axis point 1.0 falls on column (1 - 0.89279) / 0.01638 = 6.5, rounded to 7.
    m_dStart = 0.89279;
    m_dStep = 0.01638;
    // Needs the frames, and returns without doing anything before they exist. It has to precede
    // SetJitterData, because PrepareSpectr gives up while m_iLgSpLen is below 1.
    SetFormPositions();

    m_View.ResetContent();
    for (const char16_t* name : kViewNames)
        m_View.AddString(name);
    m_View.SetCurSel(std::clamp(s_ViewMode, 0, 2));
    m_nSelected = 0;
    SetCmbRec();
    SetJitterData();
    EnableBtnPhoto();
    if (g.m_pFontRow)
        for (CWnd* w : {static_cast<CWnd*>(&m_Jitter), static_cast<CWnd*>(&m_Freq), static_cast<CWnd*>(&m_Band1),
                        static_cast<CWnd*>(&m_Band2), static_cast<CWnd*>(&m_Average)})
            if (w->m_hWnd)
                w->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g.m_pFontRow->m_hObject), TRUE);
    // Cleared after the first SetJitterData, which has already passed the average to MakeReadouts,
    // so that averaging begins empty with the next shot.
    m_Average_.Clear();
    SetCanalCheckS();
    return TRUE;
}

// Passes the address and size of the window's own block, so m_JC has to be complete before the
// call. A stored session sends nothing, nor does the desktop build.
void CDlgJitter::SendToFTDIThread() {
#ifndef Q5_DESKTOP
    if (!Stored())
        m_pGlobals->SendToFTDIThread(WM_FTDI_JITTER_CONTROL, 0, reinterpret_cast<LPARAM>(&m_JC), sizeof m_JC);
#endif
}

// The master block takes the window's block (the desktop has no measurement).
void CDlgJitter::AfterChangingJC() {
#ifndef Q5_DESKTOP
    m_pGlobals->AfterChangingJC(m_JC);
#endif
}

// ---- Closing ------------------------------------------------------------------------

void CDlgJitter::PreClose() {
    // Undoes the start made in OnInitDialog. The port is zeroed before the send because the block
    // goes out as it stands, and a second pass through here finds wPort already 0 and sends
    // nothing.
    if (!m_bWasOn && m_JC.wPort != 0) {
        m_JC.wPort = 0;
        SendToFTDIThread();
        AfterChangingJC();
    }
    if (m_hWnd)
        GetWindowRect(&s_LastRect);
}

void CDlgJitter::OnOK() {
    PreClose();
    CBDialog::OnOK();
}

void CDlgJitter::OnCancel() {
    PreClose();
    CBDialog::OnCancel();
}

void CDlgJitter::OnClose() {
    PreClose();
    CBDialog::OnClose();
}

// ---- Commands and keys --------------------------------------------------------------

BOOL CDlgJitter::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) != ID_GENERAL_SETUP)
        return CMeasureView::OnCommand(w, l);
    // The set-up of the shown record's second; without a record (no shot
    // yet) that of the newest second, so that the button never does nothing.
    int second = int(m_nLastSecond);
    if (m_Shot.rec) {
        // The shown record may be the live shot, so its second is read under the lock; the lock is
        // released before the set-up opens.
        CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
        second = m_Shot.rec->iStopSecond;
    }
    // While this is set OnJitterShot drops arriving shots, so the shown record does not change
    // beneath the set-up.
    m_bBusy = 1;
    SetCommonSetup(second);
    m_bBusy = 0;
    return TRUE;
}

void CDlgJitter::ToggleDrawingMode() {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. m_bF4Seen lets the first press through, as there is no earlier time to compare
    // with.
    const DWORD now = ::GetTickCount();
    if (m_bF4Seen && now - m_dwLastF4 < kF4Debounce)
        return;
    m_bF4Seen = 1;
    // Only accepted presses renew the time. A key held down therefore toggles again after each
    // kF4Debounce instead of being blocked until it is released.
    m_dwLastF4 = now;
    s_DeltaDrawing = s_DeltaDrawing ? 0 : 1;
    if (m_pSignal && m_pSignal->m_pPaintTwo) {
        m_pSignal->m_pPaintTwo->SetPaintPolygon(s_DeltaDrawing == 0);
        m_pSignal->m_pPaintTwo->Invalidate();
    }
    // A passing hint in the jitter field; the next UpdateTxtData writes the readout over it.
    if (m_Jitter.m_hWnd)
        m_Jitter.SetWindowText(s_DeltaDrawing ? u"dlt" : u"plg");
}

BOOL CDlgJitter::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        // Swallowed, since Enter would otherwise press the dialog's default button and could close
        // the window.
        case VK_RETURN:
            return TRUE;
        case kKeyF3: {
            CString text;
            text.Format(u"JITTER_Fs_kHz=%d, JITTER_BITS=%d", 1024, 8);
            ::MessageBox(m_hWnd, text, u"", MB_OK);
            DynamicVisibleEnable();
            return TRUE;
        }
        case VK_F4:
            ToggleDrawingMode();
            DynamicVisibleEnable();
            return TRUE;
        case kKeyF5:
#ifndef Q5_DESKTOP
            m_pGlobals->SetFTDIWriteJitterData();
#endif
            DynamicVisibleEnable();
            return TRUE;
        default:
            break;
        }
    }
    // Runs for each message that comes through here, which keeps the record list and the photo
    // button in step with the pause without a notification. It has to stay cheap for that reason.
    DynamicVisibleEnable();
    return CBDialog::PreTranslateMessage(msg);
}

LRESULT CDlgJitter::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_FTDI_JITTER_SHOT:
        OnJitterShot(l);
        return 0;
    case WM_GRAPH_NOTIFY:
        OnGraphNotify(w, l);
        return 0;
    case WM_CURSOR_STATE:
        if (m_bFullView) {
            // The bits of l above the lowest three hold the painter's id, which is its frame's id
            // plus one. The frame handles the message first, because the update that follows reads
            // the cursor column from the painter.
            const UINT painter = UINT(l) >> 3;
            CHorzGraphVert* frame = painter == kSpectrumFrame + 1 ? m_pSpectrum.get()
                                    : painter == kSignalFrame + 1 ? m_pSignal.get()
                                                                  : nullptr;
            if (frame && frame->m_hWnd) {
                frame->SendMessage(msg, w, l);
                frame == m_pSpectrum.get() ? UpdateSpectr() : UpdateSignal();
            }
        }
        return 0;
    default:
        return CBDialog::WindowProc(msg, w, l);
    }
}

void CDlgJitter::OnHelpMF() { CL::PM_ExecuteHelp(u"WinJitter"); }

void CDlgJitter::AddPopupMenuItems() { StandardPopupMenu(int(ID_JITTER_WND)); }

// ---- Shots --------------------------------------------------------------------------

void CDlgJitter::OnJitterShot(LPARAM l) {
    // A shot without a record, of another port, under the pause, in a stored
    // session or while a nested dialog runs changes nothing.
    if (!l || PauseHeld() || Stored() || m_bBusy)
        return;
    // Held until the method ends, while SetJitterData and UpdateTxtData take the same lock again
    // on this thread. m_Lock therefore has to be re-entrant.
    CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
    const auto* shot = reinterpret_cast<const tagJitterResult*>(l);
    if (shot->iCanal != m_nPort)
        return;
    // Only the address is kept, and later redraws read through it, so the shot's memory has to
    // outlive this message.
    m_pLiveShot = shot;
    m_nSelected = 0;
    SetJitterData();
    // Shots the session kept since the list was filled join it.
    const int k = RecordCount();
    // A live list holds the live shot as entry 0 and then the k kept records, hence k + 1.
    // Comparing the counts avoids refilling the list on every shot.
    if (k > 0 && m_Records.m_hWnd && m_Records.GetCount() != k + 1)
        SetCmbRec();
}

// Takes over a record once CheckShot accepts it. SetJitterData has emptied m_Samples beforehand,
// so a refused record leaves no samples of the previous one on screen.
void CDlgJitter::TakeShot(const void* rec, std::size_t size) {
    if (!CheckShot(rec, size, m_Shot))
        return;
    SamplesToUI(*m_Shot.rec, m_Shot.samples, m_Samples);
    // A shot spans 64 ms however many samples it has: 32768 samples give 1/512 ms each. The same
    // 1/512 serves a shot without samples, which keeps the divisor from being zero.
    m_dTimeStep = m_Shot.samples > 0 ? 64.0 / m_Shot.samples : 1.0 / 512;
    m_Env.Clear();
    if (m_Shot.samples == 0) {
        // No oscillogram to measure: the step follows the shot's jitter, half
        // of it being the amplitude the frames show.
        const double jitter = m_Shot.rec->dJitter;
        if (std::isfinite(jitter) && jitter > 0.0) {
            m_Amp.step = std::clamp(CDataD::GetAmpNumber_SG_J(jitter * 0.5), m_Amp.floor, q5jitter::kTopStep);
            m_Amp.counter = 0;
            if (m_pSignal)
                m_pSignal->SetAmpNumber(m_Amp.step - m_Amp.floor, 0);
            if (m_pSpectrum)
                m_pSpectrum->SetAmpNumber(m_Amp.step - m_Amp.floor, 0);
        }
    }
    if (m_pSignal) {
        m_pSignal->SetMaxPoints(m_Shot.samples);
        m_pSignal->SetPointsG();
        m_pSignal->SliderHSets();
        m_pSignal->SetHScroll();
    }
}

// Reloads everything from the chosen source. The view and samples are dropped first, so that
// without a live shot, a file or a valid record the window shows no data instead of the old curve.
void CDlgJitter::SetJitterData() {
    m_Shot = ShotView{};
    m_Samples.clear();
    CGlobals& g = *m_pGlobals;
    if (LiveShown()) {
        if (m_pLiveShot) {
            // The acquisition side rewrites the live shot: read it under the lock.
            CSingleLock lock(&g.m_Lock, TRUE);
            TakeShot(m_pLiveShot, sizeof(tagJitterResult));
            PrepareSpectr();
            UpdateTxtData();
        } else {
            UpdateTxtData();
        }
    } else if (CMemoFile* file = g.m_pJitterFile) {
        // Records of a stored session and records kept in a live one have different lengths, and
        // the length limits what CheckShot may accept.
        const int size = Stored() ? file->GetRecordLengthSt() : file->GetRecordLengthDn();
        const BYTE* rec = file->GetRecordPtr(m_nSelected);
        if (rec && size > 0)
            TakeShot(rec, std::size_t(size));
        PrepareSpectr();
        UpdateTxtData();
    }
    // A record brings its own port. Only 0 and 1 are taken over, because m_nPort indexes the
    // two-element row arrays.
    if (!LiveShown() && m_Shot.rec && (m_Shot.rec->iCanal == 0 || m_Shot.rec->iCanal == 1))
        m_nPort = m_Shot.rec->iCanal;
    // The order counts: the envelope has to exist before UpdateSignal draws from it, and
    // UpdateSignal settles m_Amp.step, which UpdateSpectr then uses for its scale and labels.
    PrepareSignal();
    UpdateSignal();
    UpdateSpectr();
    SetDateTimeTxt();
}

void CDlgJitter::PrepareSpectr() {
    if (m_iLgSpLen < 1)
        return;
    // One value per screen column, zeroed even without a record so that an earlier curve cannot
    // remain.
    m_Display.assign(std::size_t(m_iLgSpLen), 0.0);
    if (!m_Shot.rec)
        return;
    // A stored record lies 4 bytes off an 8-byte boundary: its arrays are copied as bytes.
    const std::size_t bytes = std::size_t(m_Shot.points) * sizeof(double);
    m_X.resize(std::size_t(m_Shot.points));
    m_Y.resize(std::size_t(m_Shot.points));
    const auto* rec = reinterpret_cast<const BYTE*>(m_Shot.rec);
    std::memcpy(m_X.data(), rec + offsetof(tagJitterResult, dFreqs), bytes);
    std::memcpy(m_Y.data(), rec + offsetof(tagJitterResult, dValues), bytes);
    q5jitter::PrepareSpectr(m_X.data(), m_Y.data(), m_Shot.points, m_iLgSpLen, m_Index.data(), m_Display.data(),
                            m_dStart, m_dStep);
}

// Draws the present shot again after a change of layout. Only the spectrum needs the lock, since
// it goes back to the record; the oscillogram works from m_Samples, the window's own copy.
void CDlgJitter::Redraw() {
    if (LiveShown() && m_pLiveShot) {
        CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
        PrepareSpectr();
    } else {
        PrepareSpectr();
    }
    PrepareSignal();
    UpdateSignal();
    UpdateSpectr();
}

void CDlgJitter::PrepareSignal() {
    // Needs the column count from the layout. When it returns early the envelope stays as it was,
    // and UpdateSignal waits if it needs one that is not ready.
    if (!m_pSignal || m_shMaxPointsCountSg <= 1 || m_Samples.empty())
        return;
    m_Env.Build(m_Samples.data(), int(m_Samples.size()), m_pSignal->GetPointsG(), m_pSignal->GetLen());
}

// ---- Drawing ------------------------------------------------------------------------

void CDlgJitter::UpdateSpectr() {
    // The spectrum is hidden in the view with share 0, so nothing is computed for it there.
    if (SpectrumShare() < 20 || m_nPort < 0 || m_nPort > 1 || !m_pSpectrum || !m_pSpectrum->m_pPaintTwo)
        return;
    CPaintTwo* p = m_pSpectrum->m_pPaintTwo;
    std::vector<UINT>& px = m_SpPixels[m_nPort];
    // At least one element, so that the row has a real address even before the layout has set a
    // length.
    px.assign(std::size_t(std::max(m_iLgSpLen, 1)), 0);
    m_pSpectrum->CheckCursors();
    if (m_nSpectrLabelStep != m_Amp.step) {
        m_nSpectrLabelStep = m_Amp.step;
        SpectrumLabels(m_Amp.step, m_SpectrLabels);
        p->SetAxisType(2, 6, m_SpectrLabels, nullptr);
    }
    const int h = p->GetGraphHeight();
    // Bounded by both lengths, as m_Display may still be empty. Negative heights are cut to 0
    // before the cast; as a UINT, -3 would become 4294967293.
    for (int i = 0; i < m_iLgSpLen && i < int(m_Display.size()); ++i)
        px[std::size_t(i)] = UINT(std::max(0, SpectrumPixel(m_Display[std::size_t(i)], h, m_Amp.step)));
    // Only the shown port gets a row. The rows are members, not locals, so their addresses remain
    // valid after this method returns, until a later resize moves them.
    for (int c = 0; c < 2; ++c) {
        m_bShown[c] = BYTE(c == m_nPort && m_Shot.rec);
        m_pSpRows[c] = c == m_nPort ? px.data() : nullptr;
    }
    p->SetLogPoints1(true, m_bShown, 0, UINT(m_iLgSpLen), m_pSpRows);
    p->SetGraphType(3, 1);
    // One axis unit takes 1 / m_dStep columns, about 61 with the step set at opening.
    p->SetAxisData(CString(u"Гц"), 3, 1.0 / m_dStep, 5, 1.0);
    p->SetStartPointX(1.0, -4, int((1.0 - m_dStart) / m_dStep + 0.5));
    m_pSpectrum->SetCursorS();
    SpectrumCursorText();
    p->Invalidate(FALSE);
}

void CDlgJitter::UpdateSignal() {
    if (m_nPort < 0 || m_nPort > 1 || !m_pSignal || !m_pSignal->m_pPaintTwo)
        return;
    // The number of samples in one column. Above 1 a column is drawn from the envelope, and if
    // that has been cleared but not rebuilt, drawing waits for PrepareSignal.
    const double s = m_pSignal->GetPointsG();
    if (s > 1.0 && !m_Env.Ready() && !m_Samples.empty())
        return;
    CPaintTwo* p = m_pSignal->m_pPaintTwo;
    const int zoom = std::clamp(int(m_pSignal->Scale()), 0, kZooms - 1);
    // Grid spacing in ms, divided below by the time of one column. With 1/512 ms per sample and 16
    // samples per column, a column is 1/32 ms, so a 10 ms grid takes 320 columns.
    const double gridMs = 10.0 / Z[zoom];
    // The envelope pixels are heights above the bottom (zero at H/2).
    p->SetGraphType(4, 0);
    p->SetAxisData(CString(u"мс"), 1, gridMs / (m_dTimeStep * std::max(s, 1.0)), 4, gridMs);
    // The labels are times in ms: the painter takes the time of the column
    // its grid is anchored at, also while no shot is drawn.
    const auto origin = [&] {
        const double column = std::max(0, p->AnchorColumn()) * std::max(s, 1.0);
        p->SetStartPointX((m_pSignal->StartPoint() + column) * m_dTimeStep, -2, 0);
    };
    // Set here as well as at the end, because the returns below would otherwise leave an empty
    // graph with old time labels.
    origin();
    const int width = std::max<int>(m_shMaxPointsCountSg, 1);
    for (int c = 0; c < 2; ++c) {
        m_SgLower[c].assign(std::size_t(width), kNoPixel);
        m_SgUpper[c].assign(std::size_t(width), kNoPixel);
    }
    const int beg = m_pSignal->GetBegPoint();
    const int count = std::min(m_pSignal->GetPointsCount(), width);
    if (m_Samples.empty() || count <= 0)
        return;
    // From here beg counts envelope columns when columns is set and single samples otherwise;
    // available is measured in the same unit.
    const bool columns = s > 1.0;
    const int available = columns ? int(m_Env.lower.size()) : int(m_Samples.size());
    // What is left after the scroll position, within the width. With 500 available, a start of 450
    // and room for 100, n is 50; a start past the end gives 0.
    const int n = std::clamp(available - beg, 0, count);
    double e = 0.0;
    if (columns) {
        e = std::max(LargestAbs(m_Env.lower.data() + beg, n), LargestAbs(m_Env.upper.data() + beg, n));
    } else {
        e = LargestAbs(m_Samples.data() + beg, n);
    }
    // Here a checked box means that the slider rules: the step is its position plus the floor.
    // Unchecked, m_Amp follows the largest value now visible, so scrolling can change the scale.
    if (m_pSignal->IsAutoChecked(0))
        m_Amp.step = std::clamp(m_pSignal->GetAmpNumber(0) + m_Amp.floor, m_Amp.floor, kTopStep);
    else
        m_Amp.Update(e);
    m_pSignal->SetAmpNumber(m_Amp.step - m_Amp.floor, 0);
    if (m_pSpectrum)
        m_pSpectrum->SetAmpNumber(m_Amp.step - m_Amp.floor, 0);
    // Leaves only now because the spectrum, shown alone in this view, still needs the step settled
    // above.
    if (SpectrumShare() > 80)
        return;
    if (m_nLabelStep != m_Amp.step) {
        m_nLabelStep = m_Amp.step;
        m_SignalLabels[2] = u" 0 ";
        SignalLabels(m_Amp.step, m_SignalLabels);
        p->SetAxisType(2, 5, m_SignalLabels, nullptr);
    }
    const int h = p->GetGraphHeight();
    std::vector<int>& lo = m_SgLower[m_nPort];
    std::vector<int>& up = m_SgUpper[m_nPort];
    for (int i = 0; i < n; ++i) {
        if (columns) {
            up[std::size_t(i)] = EnvelopePixel(m_Env.upper[std::size_t(beg + i)], m_Amp.step, h);
            lo[std::size_t(i)] = EnvelopePixel(m_Env.lower[std::size_t(beg + i)], m_Amp.step, h);
        } else {
            up[std::size_t(i)] = lo[std::size_t(i)] = SamplePixel(m_Samples[std::size_t(beg + i)], m_Amp.step, h);
        }
        // Equal ends would make a column without height. One pixel is added each way, so a sample
        // at height 40 runs from 39 to 41.
        if (lo[std::size_t(i)] == up[std::size_t(i)]) {
            --lo[std::size_t(i)];
            ++up[std::size_t(i)];
        }
    }
    for (int c = 0; c < 2; ++c) {
        m_bShown[c] = BYTE(c == m_nPort);
        m_pSgLowRows[c] = c == m_nPort ? lo.data() : nullptr;
        m_pSgUpRows[c] = c == m_nPort ? up.data() : nullptr;
    }
    p->SetDltPoints(true, m_bShown, 0, UINT(n), m_pSgLowRows, m_pSgUpRows);
    m_pSignal->SetCursorS();
    SignalCursorText(s);
    // Repeated because the anchor column is read from the painter, which has meanwhile been given
    // new points and a cursor.
    origin();
    p->Invalidate(FALSE);
}

namespace {

// The column the painter's cursor stands on, as it draws it (its first
// paint puts the cursors about the middle).
int CursorColumn(const CPaintBase& p) {
    // Before its first paint the painter has no positions to read, so they are worked out. With
    // 241 columns the centre is 121 and the offset 20, which puts two cursors at 101 and 141, the
    // odd one on the right.
    if (p.m_uCursorState == 3 && p.m_bInitCursors) {
        const int c = int(p.uMaxPointsCount + 1) / 2, d = int(p.uMaxPointsCount / 12);
        return p.m_nCursorCount == 1 ? c : (p.m_nActiveCursor & 1) ? c + d : c - d;
    }
    if (p.m_uCursorState == 3)
        return int(p.m_uCursorPos[p.m_nActiveCursor & 1]);
    if (p.m_uCursorState == 2)
        return std::max(0, (int(p.uMaxPointsCount) - 1) / 2);
    return p.uPointCount ? int(p.uPointCount) - 1 : 0;
}

} // namespace

// The full view's cursor text of the spectrum, in the text of the shown port.
void CDlgJitter::SpectrumCursorText() {
    if (!m_bFullView || !m_pSpectrum || !m_pSpectrum->m_pPaintTwo)
        return;
    CPaintTwo* p = m_pSpectrum->m_pPaintTwo;
    // Both ports' texts are cleared first; otherwise the text of the other port would stay after a
    // switch, or after the shot is gone.
    p->NullInfoTxt(0);
    p->NullInfoTxt(1);
    const int i = CursorColumn(*p);
    if (!m_Shot.rec || i < 0 || i >= int(m_Display.size()))
        return;
    p->SetInfoTxt(m_nPort, q5jitter::SpectrumCursorText(m_Display[std::size_t(i)], m_dStart, m_dStep, i));
}

#ifdef Q5_DESKTOP
// Hands the drawn spectrum to the report in whole thousandths, so 0.25 becomes 250. Record is the
// address of the shown shot, not a copy, so it is valid only as long as that shot is.
CDlgJitter::JitterReportSource CDlgJitter::ReportSource() const {
    JitterReportSource s;
    s.record = m_Shot.rec;
    const int step = std::clamp(m_Amp.step, 0, kTopStep);
    s.fullScale = std::int32_t(S[step] * 1000.0);
    s.spectrum.reserve(m_Display.size());
    // Values that are not finite or reach kNoValue become kNoPixel. The rest are clamped before
    // the cast, because 2.0e9 still fits 32 bits and converting a larger double would be
    // undefined.
    for (double v : m_Display)
        s.spectrum.push_back(std::isfinite(v) && v < kNoValue ? std::int32_t(std::clamp(v * 1000.0, -2.0e9, 2.0e9))
                                                              : std::int32_t(kNoPixel));
    s.start = m_dStart;
    s.step = m_dStep;
    for (int i = 0; i < 6; ++i)
        s.labels[i] = m_SpectrLabels[i];
    s.cursorShown = m_bFullView != 0;
    if (m_pSpectrum && m_pSpectrum->m_pPaintTwo && m_Shot.rec) {
        const int i = CursorColumn(*m_pSpectrum->m_pPaintTwo);
        if (i >= 0 && i < int(m_Display.size()))
            s.caption = q5jitter::SpectrumCursorText(m_Display[std::size_t(i)], m_dStart, m_dStep, i);
    }
    return s;
}
#endif

// The full view's cursor text of the oscillogram: the sample of the column,
// or the column's envelope when a column holds s samples.
void CDlgJitter::SignalCursorText(double s) {
    if (!m_bFullView || !m_pSignal || !m_pSignal->m_pPaintTwo)
        return;
    CPaintTwo* p = m_pSignal->m_pPaintTwo;
    p->NullInfoTxt(0);
    p->NullInfoTxt(1);
    // Counted from the start of the shot, not of the visible part, so it serves both as index and
    // as time. With 16 samples per column and 1/512 ms per sample, column 100 lies at 3.125 ms.
    const int i = m_pSignal->GetBegPoint() + CursorColumn(*p);
    if (m_Samples.empty() || i < 0)
        return;
    if (s <= 1.0) {
        if (i < int(m_Samples.size()))
            p->SetInfoTxt(m_nPort, q5jitter::SampleCursorText(m_Samples[std::size_t(i)], i * m_dTimeStep));
    } else if (i < int(m_Env.lower.size()) && i < int(m_Env.upper.size())) {
        p->SetInfoTxt(m_nPort, q5jitter::EnvelopeCursorText(m_Env.lower[std::size_t(i)], m_Env.upper[std::size_t(i)],
                                                            i * s * m_dTimeStep));
    }
}

void CDlgJitter::UpdateTxtData() {
    if (!m_Jitter.m_hWnd)
        return;
    std::uint32_t generator = 0;
    if (m_pGlobals->m_pSource)
        generator = m_pGlobals->m_pSource->m_TwoCanalData.dist.uJitterAmp;
    // The shown shot may be the live one, which the acquisition side
    // rewrites: read it under the lock (a turn of the screen comes here too).
    const Readouts r = [&] {
        CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
        return MakeReadouts(m_Shot.rec, LiveJtf(), generator, m_bFullView, m_Average_, LiveShown());
    }();
    m_Jitter.SetWindowText(r.jitter);
    m_Band1.SetWindowText(r.band1);
    m_Band2.SetWindowText(r.band2);
    m_Freq.SetWindowText(r.frequency);
    if (m_Average.m_hWnd)
        m_Average.SetWindowText(r.average);
}

void CDlgJitter::SetDateTimeTxt() {
    if (!m_DateTime.m_hWnd)
        return;
    // The record's own time is shown just where LiveShown() is false and a record exists: in a
    // stored session, or for a kept record chosen under the pause.
    const bool recordTime = m_Shot.rec && ((!Stored() && PauseHeld() && m_nSelected > 0) || Stored());
    if (recordTime) {
        CString text;
        SYSTEMTIME st = m_Shot.rec->stStopTime;
        CL::PMDateTimeFormat(&st, text, 2);
        m_DateTime.SetWindowText(text);
    } else {
        m_pGlobals->SetDateTimeToStatic(m_DateTime);
    }
    m_DateTime.Invalidate();
}

// ---- Records ------------------------------------------------------------------------

void CDlgJitter::SetCmbRec() {
    FillRecordList(m_Records, RecordCount(), !Stored(), m_nSelected);
}

void CDlgJitter::OnSelchangeCmbRec() {
    const int sel = m_Records.GetCurSel();
    if (sel < 0 || sel == m_nSelected)
        return;
    m_nSelected = sel;
    // Comes before the port boxes, because loading a record can change m_nPort to the record's
    // port.
    SetJitterData();
    SetCanalCheckS();
}

void CDlgJitter::DynamicVisibleEnable() {
    if (m_Records.m_hWnd) {
        const int k = RecordCount();
        // The list is of use only when there is something to choose: two records in a stored
        // session, but one kept record under the pause, where the live shot is the other entry.
        const bool on = Stored() ? SpectrumShare() > 20 && k > 1 : PauseHeld() && SpectrumShare() > 20 && k >= 1;
        m_Records.EnableWindow(on);
    }
    EnableBtnPhoto();
}

void CDlgJitter::EnableBtnPhoto() {
    CGlobals& g = *m_pGlobals;
    const bool held = PauseHeld();
    // One bit per port: after a photo of port 0 the bits are 1, which blocks port 0 and still
    // allows port 1.
    m_bPhotoAllowed = BYTE(held && !(m_bPhotoBits & (1 << (m_nPort & 1))));
    if (!ToolbarExists())
        return;
    // The session being recorded: the photo goes to its "JITTER.dat".
    const bool conditions = held && !Stored() && g.m_Recording != 0 && !g.m_LiveFolder.IsEmpty();
    if (conditions && !m_Shot.rec)
        return;
    m_CommandBar.GetToolBarCtrl().HideButton(ID_PHOTO, !(m_bPhotoAllowed && conditions));
}

void CDlgJitter::OnBtnPhoto() {
    CGlobals& g = *m_pGlobals;
    // The shot is copied under the lock: the store writes its stop-frame
    // second and time into the copy, never into the live shot.
    std::vector<BYTE> copy;
    int port = -1;
    if (!g.m_LiveFolder.IsEmpty() && m_Shot.rec) {
        CSingleLock lock(&g.m_Lock, TRUE);
        // Bytes in use, counted in 16-bit words: one per sample, eight per point for its two
        // doubles, and 48 more. For 1000 samples and 100 points that is 2 * (1000 + 800 + 48) =
        // 3696. The copy is also limited to the size of the structure.
        const std::size_t size = std::size_t(2) * std::size_t(m_Shot.samples + 8 * m_Shot.points + 48);
        copy.assign(reinterpret_cast<const BYTE*>(m_Shot.rec),
                    reinterpret_cast<const BYTE*>(m_Shot.rec) + std::min(size, sizeof(tagJitterResult)));
        // Read under the same lock as the copy, so that the port belongs to the copied shot. It
        // stays -1 if nothing was copied.
        port = m_Shot.rec->iCanal;
    }
    if (port == 0 || port == 1) {
#ifndef Q5_DESKTOP
        if (g.AddSavingJitter(reinterpret_cast<tagJitterResult*>(copy.data()))) {
            // The port is marked only after the store reports success, so a failed photo can be
            // tried again. The second is kept with the bits for a reopening under the same pause.
            m_bPhotoBits = BYTE(m_bPhotoBits | (1 << port));
            s_PhotoBits = m_bPhotoBits;
            s_PhotoStopNumber = g.m_pStopFrame ? g.m_pStopFrame->StopFrameSec() : -1;
        }
#endif
        m_nSelected = 0;
    }
    // The list is refilled first to include the new record, and the button comes last because it
    // depends on the new bits and on the shot just loaded.
    SetCmbRec();
    SetBtnStopFrame();
    SetJitterData();
    EnableBtnPhoto();
}

// ---- Ports --------------------------------------------------------------------------

void CDlgJitter::SetCanalCheckS() {
    if (!m_CheckA.m_hWnd)
        return;
    const bool held = PauseHeld();
    if (held || Stored()) {
        m_CheckA.SetCheck(m_nPort == 0 ? BST_CHECKED : BST_UNCHECKED);
        m_CheckB.SetCheck(m_nPort == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    // A record fixes the port, so the boxes only display it.
    if (Stored() || (held && m_Records.m_hWnd && m_Records.GetCurSel() > 0)) {
        m_CheckA.EnableWindow(FALSE);
        m_CheckB.EnableWindow(FALSE);
        return;
    }
    // Each box depends on the other port being on, because clearing a box switches to the other
    // port. With only one port on there is nothing to switch to.
    m_CheckA.EnableWindow(m_Canal[1].usON == 1);
    m_CheckB.EnableWindow(m_Canal[0].usON == 1);
}

// The two boxes work as a pair: clearing A selects port B, and clearing B selects port A.
void CDlgJitter::OnCheckA() { CanalChanged(m_CheckA.GetCheck() ? 0 : 1); }

void CDlgJitter::OnCheckB() { CanalChanged(m_CheckB.GetCheck() ? 1 : 0); }

void CDlgJitter::CanalChanged(int port) {
    m_nPort = port;
    m_CheckA.SetCheck(port == 0 ? BST_CHECKED : BST_UNCHECKED);
    m_CheckB.SetCheck(port == 1 ? BST_CHECKED : BST_UNCHECKED);
    // Back to the count from 1; 255 would give 0, no port, though the two handlers above pass only
    // 0 or 1.
    m_JC.wPort = std::uint16_t(port == 255 ? 0 : port + 1);
    const std::uint16_t master = m_pGlobals->m_pJitterControl ? m_pGlobals->m_pJitterControl->wPort : 0;
    // Clicks that leave the port as it is send nothing and keep the shot. Without a master block
    // the comparison is with 0, so either port counts as a change.
    if (m_JC.wPort != master) {
        SendToFTDIThread();
        // The shot of the other port arrives with the next 1073.
        m_pLiveShot = nullptr;
        HandleMem();
        SetJitterData();
    }
    // Last, because the comparison above needs the master's previous port.
    AfterChangingJC();
}

// ---- Layout -------------------------------------------------------------------------

void CDlgJitter::HandleMem() {
    // Sizes the spectrum buffers to the layout and wipes them, so a caller that wants a curve has
    // to prepare the spectrum again.
    const std::size_t len = std::size_t(std::max<int>(m_iLgSpLen, 1));
    m_Display.assign(len, 0.0);
    for (int c = 0; c < 2; ++c)
        m_SpPixels[c].assign(len, 0);
}

int CDlgJitter::SetFormPositions() {
    // Does nothing until both frames and the readout controls exist, so a call during start-up is
    // harmless.
    if (!CBDialog::SetFormPositions() || !m_pSpectrum || !m_pSignal || !m_Jitter.m_hWnd)
        return 0;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    const auto place = [](CWnd& c, int x, int y, int cx, int cy) {
        if (c.m_hWnd)
            c.MoveWindow(x, y, cx, cy);
    };
    const int line = 16;
    // The two combos at the top right, the time beside the port boxes. Where
    // the top row has no room for them right of the command bar (portrait),
    // the port boxes and the time take a row of their own below it.
    int barRight = 0;
    if (ToolbarExists()) {
        CRect bar;
        m_CommandBar.GetWindowRect(&bar);
        ScreenToClient(&bar);
        barRight = bar.right;
    }
    place(m_Records, w - 200, 1, 60, 120);
    place(m_View, w - 136, 1, 132, 120);
    int top = TopRowBottom(m_nToolbarHeight, {&m_Records, &m_View}) + 2;
    // The time begins 444 pixels from the right edge and has to clear the command bar by 2. With a
    // bar ending at 300, a width of 746 or more keeps everything in one row.
    if (w - 444 >= barRight + 2) {
        place(m_CheckA, w - 320, 2, 34, 16);
        place(m_CheckB, w - 284, 2, 34, 16);
        place(m_DateTime, w - 444, 3, 120, 14);
        top = TopRowBottom(m_nToolbarHeight, {&m_Records, &m_View, &m_CheckA, &m_CheckB, &m_DateTime}) + 2;
    } else {
        place(m_CheckA, 4, top, 34, 16);
        place(m_CheckB, 40, top, 34, 16);
        place(m_DateTime, 80, top + 1, 160, 14);
        top += line + 2;
    }
    const bool wide = w > h;
    const int half = (w - 8) / 2;
    place(m_Jitter, 4, top, half, line);
    place(m_Freq, 4 + half, top, half, line);
    place(m_Band1, 4, top + line, half, line);
    if (wide)
        place(m_Band2, 4 + half, top + line, half, line);
    else
        place(m_Band2, 4, top + 2 * line, half, line);
    int y = top + (wide ? 2 : 3) * line + 2;
    if (m_bFullView) {
        place(m_Average, 4 + half, top + 2 * line, half, line);
        m_Average.ShowWindow(SW_SHOW);
        y = std::max(y, top + 3 * line + 2);
    } else if (m_Average.m_hWnd) {
        m_Average.ShowWindow(SW_HIDE);
    }
    const int share = SpectrumShare();
    // Shares of 100 and 0 show one frame, 50 shows two. The space reserved per frame below depends
    // on this count.
    const int visible = (share >= 21) + (share <= 79);
    const int hLeft = std::max(h - y - visible * (m_bFullView ? 36 : 16), 40);
    // The oscillogram takes the rounding remainder: of 401 pixels at 50 percent, the spectrum gets
    // 200 + 12 and the oscillogram 201 + 12.
    const int hSp = share * hLeft / 100 + 12, hSg = hLeft - share * hLeft / 100 + 12;
    int t = w - 4;
    const int a = CHorzGraphVert::GetAddWidth(0x20);
    // The spectrum uses three pixels per column and the oscillogram one. Both widths shrink until
    // the column count is odd, so that there is a true middle column: 603 usable pixels give 200,
    // and one fewer gives 199.
    int sp = (t - a - 32) / 3 - 1;
    while (sp > 1 && sp % 2 == 0)
        sp = (--t - a - 32) / 3 - 1;
    m_shMaxPointsCountSp = short(std::max(sp, 1));
    t = w - 4;
    int sg = t - a - 33;
    while (sg > 1 && sg % 2 == 0)
        sg = --t - a - 34;
    m_shMaxPointsCountSg = short(std::max(sg, 1));
    m_iLgSpLen = m_shMaxPointsCountSp;
    m_pSpectrum->SetMaxPoints(m_iLgSpLen);
    m_pSpectrum->SetMaxPointsCount(m_shMaxPointsCountSp);
    if (m_pSpectrum->m_pPaintTwo)
        m_pSpectrum->m_pPaintTwo->SetMaxPointsCount(UINT(m_shMaxPointsCountSp));
    // Before the first shot m_Shot.samples is 0, so the full JITTER_SAMPLES keeps the scroll range
    // usable.
    m_pSignal->SetMaxPoints(std::max(m_Shot.samples, JITTER_SAMPLES));
    m_pSignal->SetMaxPointsCount(m_shMaxPointsCountSg);
    if (share >= 21) {
        m_pSpectrum->SetPositions(2, y, w - 4, hSp);
        m_pSpectrum->ShowWindow(SW_SHOW);
        y += hSp;
    } else {
        m_pSpectrum->ShowWindow(SW_HIDE);
    }
    if (share <= 79) {
        m_pSignal->SetPositions(2, y, w - 4, std::min(hSg, h - y));
        m_pSignal->ShowWindow(SW_SHOW);
    } else {
        m_pSignal->ShowWindow(SW_HIDE);
    }
    // The frames derive their points per column, slider and scroll range from the sizes set above,
    // so this has to follow them.
    for (CHorzGraphVert* f : {m_pSpectrum.get(), m_pSignal.get()}) {
        f->SetPointsG();
        f->SliderHSets();
        f->SetHScroll();
        f->CheckCursors();
    }
    // The envelope was built for the old column width, and HandleMem wipes the spectrum. The
    // caller has to finish with Redraw or SetJitterData, or the graphs stay empty.
    m_Env.Clear();
    HandleMem();
    EnableBtnPhoto();
    return 1;
}

void CDlgJitter::OnSelchangeCmbPercent() {
    const int sel = m_View.GetCurSel();
    if (sel < 0 || sel > 2)
        return;
    // Stored before the layout, which reads its share from it.
    s_ViewMode = sel;
    SetFormPositions();
    Redraw();
}

void CDlgJitter::OnFileOrientation() {
    // Keeps shots out while the screen turns, as they would draw into a half-finished layout.
    m_bBusy = 1;
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    Redraw();
    UpdateTxtData();
    m_bBusy = 0;
}

// Returns to the live entry and wipes the spectrum buffers without reading a shot; the next shot
// message fills them.
void CDlgJitter::OnRestart() {
    if (m_Records.m_hWnd && m_Records.GetCurSel() >= 0)
        m_Records.SetCurSel(0);
    m_nSelected = 0;
    SetBtnStopFrame();
    HandleMem();
    Invalidate();
    PaintPictures();
}

void CDlgJitter::OnStopFrame() {
    // The base handler runs first because the steps after it ask PauseHeld() again.
    CBDialog::OnStopFrame();
    ::Sleep(100);
    // The bits belong to one pause, so each stop-frame command allows both ports to be
    // photographed anew.
    m_bPhotoBits = 0;
    SetJitterData();
    EnableBtnPhoto();
    // The list precedes the port boxes, which look at its selection to decide whether they are
    // enabled.
    SetCmbRec();
    SetCanalCheckS();
}

void CDlgJitter::OnGraphNotify(WPARAM w, LPARAM l) {
    CHorzGraphVert* from = UINT(w) == kSpectrumFrame ? m_pSpectrum.get() : m_pSignal.get();
    CHorzGraphVert* other = from == m_pSpectrum.get() ? m_pSignal.get() : m_pSpectrum.get();
    if (!from || !other)
        return;
    // Codes 10 to 19 carry the state of the auto box as code minus 10. It is copied to the other
    // frame so that both sliders are either manual or automatic.
    if (l >= 10 && l < 20) {
        other->SetAutoCheck(int(l - 10), 0);
        return;
    }
    // Code 1 from the oscillogram rebuilds the envelope before drawing, whereas code 2 only
    // redraws from the existing one.
    if (from == m_pSignal.get() && l == 1) {
        m_Env.Clear();
        PrepareSignal();
        UpdateSignal();
        return;
    }
    if (from == m_pSignal.get() && l == 2) {
        UpdateSignal();
        return;
    }
    if (l < 10) {
        // Both graphs share one step, so a slider moved in one is copied to the other. The
        // oscillogram again goes first, since it turns the slider position into the step.
        other->SetVertSliderPos(from->GetVertSliderPos(0), 0);
        other->VertSliderPosSets(0);
        UpdateSignal();
        UpdateSpectr();
    }
}

// ---- Colours and painting -----------------------------------------------------------

void CDlgJitter::SetColorsAndLW() {
    CGlobals& g = *m_pGlobals;
    // Without general settings the light set is used.
    const UINT set = g.m_pGeneralReg && g.m_pGeneralReg->bDarkGraphs ? 0 : 1;
    for (auto* f : {m_pSpectrum.get(), m_pSignal.get()}) {
        if (!f || !f->m_pPaintTwo)
            continue;
        f->m_pPaintTwo->SetColorsAndLW(reinterpret_cast<DWORD*>(g.m_BackColors), &g.m_Colors,
                                       f == m_pSpectrum.get() ? 3 : 1);
        f->m_pPaintTwo->SetDarkLightColors(set == 0);
    }
}

// Asks for a repaint of what the painters already hold; nothing is computed anew.
void CDlgJitter::PaintPictures() {
    for (auto* f : {m_pSpectrum.get(), m_pSignal.get()})
        if (f && f->m_pPaintTwo && f->m_pPaintTwo->m_hWnd)
            f->m_pPaintTwo->Invalidate(FALSE);
}

void CDlgJitter::OnPaint() {
    // The boxes are brought up to date at every paint, so they follow the pause and the list
    // selection even where no handler did it.
    SetCanalCheckS();
    CBDialog::OnPaint();
}
