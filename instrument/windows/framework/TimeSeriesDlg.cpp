/*
 * Keeps one cursor over a row of records and turns buttons, keys, painter messages and live
 * seconds into moves of it. A user's move sets m_nCursor and, where needed, the cursor mode;
 * TellPainters then posts the mode to the pictures, and Redraw refills and invalidates them and
 * updates the buttons. A live second goes through OnNewDataPr instead. How far the cursor may go
 * and what the pictures hold come from the derived window's virtual functions.
 */
#include "TimeSeriesDlg.h"

#include "CL.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "Sliders.h"
#include "StopFrame.h"
#include "WidgetMessages.h"

#include <platform/kernel.h>

#include <algorithm>
#include <new>

namespace {

constexpr UINT kBmpHome[2] = {217, 219}, kBmpEnd[2] = {222, 221}, kBmpRight[2] = {230, 223},
               kBmpLeft[2] = {228, 229};

} // namespace

IMPLEMENT_DYNAMIC(CTimeSeriesDlg, CBDialog)

BEGIN_MESSAGE_MAP(CTimeSeriesDlg, CBDialog)
    ON_BN_CLICKED(CTimeSeriesDlg::IDC_HOME, &CTimeSeriesDlg::OnBtnHome)
    ON_BN_CLICKED(CTimeSeriesDlg::IDC_END, &CTimeSeriesDlg::OnBtnEnd)
    ON_BN_CLICKED(CTimeSeriesDlg::IDC_LEFT, &CTimeSeriesDlg::OnBtnLeft)
    ON_BN_CLICKED(CTimeSeriesDlg::IDC_RIGHT, &CTimeSeriesDlg::OnBtnRight)
    ON_COMMAND(ID_ROTATE_SCREEN, &CTimeSeriesDlg::OnRotate)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CTimeSeriesDlg::CTimeSeriesDlg(const Ids& ids, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(nullptr, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals), m_Ids(ids) {}

// ---- State --------------------------------------------------------------------------------

bool CTimeSeriesDlg::Live() const { return (m_pGlobals->m_Mode & 1) != 0; }

// Returns a reference into the globals, so an assignment through it changes the mode for
// everything that reads m_IntervalKind, even though the method is const. Here 2 is the fixed
// cursor and 1 the one that OnBtnEnd sets on a live window.
int& CTimeSeriesDlg::CursorMode() const { return m_pGlobals->m_IntervalKind; }

bool CTimeSeriesDlg::StopHeld() const {
    CStopFrame* sf = m_pGlobals ? m_pGlobals->m_pStopFrame : nullptr;
    if (!sf || !sf->GetHeaderPtrS())
        return false;
    // The mask 0x5F covers bits 0 to 4 and bit 6, so a content of 0x20 still counts as a pause
    // while 0x01 does not.
    return sf->GetHeaderPtrS()->iSec > 0 && (sf->GetContent() & 0x5F) == 0;
}

// Zero stands for no stop frame or no header. Unlike StopHeld, this ignores the content bits and
// needs m_pGlobals to be set.
int CTimeSeriesDlg::PauseSecond() const {
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    return sf && sf->GetHeaderPtrS() ? sf->GetHeaderPtrS()->iSec : 0;
}

CString CTimeSeriesDlg::TimeText() const {
    CString text;
    if (m_Time.m_hWnd)
        m_Time.GetWindowText(text);
    return text;
}

void CTimeSeriesDlg::LogWindowEvent(short event) const {
#ifndef Q5_DESKTOP
    if (m_pGlobals && Live())
        m_pGlobals->LogWindow(event, m_Ids.window);
#else
    (void)event;
#endif
}

// The subtraction is done in int so that an id below the base turns negative instead of wrapping.
// With base 100 and count 8, id 107 gives 7, while 99 and 108 give -1.
int CTimeSeriesDlg::SlotOfId(UINT id, UINT base, int count) const {
    const int g = int(id) - int(base);
    return g >= 0 && g < count ? g : -1;
}

// ---- Framework hooks ----------------------------------------------------------------------

void CTimeSeriesDlg::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_END), m_End);
    DDX_Control(dx, int(IDC_HOME), m_Home);
    DDX_Control(dx, int(IDC_RIGHT), m_Right);
    DDX_Control(dx, int(IDC_LEFT), m_Left);
    DDX_Control(dx, int(IDC_INTERVAL), m_Interval);
    DDX_Control(dx, int(IDC_TIME), m_Time);
    DDX_Control(dx, int(IDC_SECOND), m_Second);
}

void CTimeSeriesDlg::ShowSourceTitle() { SetWindowText(SessionKindCaption()); }

void CTimeSeriesDlg::SetNavBitmaps() {
    m_Home.SetBitmapBtn(kBmpHome[0], kBmpHome[1]);
    m_End.SetBitmapBtn(kBmpEnd[0], kBmpEnd[1]);
    m_Right.SetBitmapBtn(kBmpRight[0], kBmpRight[1]);
    m_Left.SetBitmapBtn(kBmpLeft[0], kBmpLeft[1]);
}

// Needs a count of at least 1, or the clamps get an upper bound below the lower one. Row 0 of the
// box stands for m_nFirstInterval: with count 10, first 2 and last 6 the box gets five rows, and
// an m_nInterval still at -1 becomes 2, which is row 0.
void CTimeSeriesDlg::FillIntervals(int count, LPCTSTR (*text)(int)) {
    m_nFirstInterval = std::clamp(m_pGlobals->GetFirstInterval(), 0, count - 1);
    const int last = std::clamp(int(m_pGlobals->m_LastInterval), m_nFirstInterval, count - 1);
    m_Interval.ResetContent();
    for (int k = m_nFirstInterval; k <= last; ++k)
        m_Interval.AddString(text(k));
    m_nInterval = std::clamp(m_nInterval, m_nFirstInterval, last);
    m_Interval.SetCurSel(m_nInterval - m_nFirstInterval);
}

int CTimeSeriesDlg::ChosenInterval(int count) const {
    int n = m_Interval.GetCurSel();
    if (n < 0)
        n = m_Interval.GetCount() - 1;
    // Undoes the offset of FillIntervals: with a first interval of 2, row 4 is interval 6.
    return std::clamp(n + m_nFirstInterval, 0, count - 1);
}

void CTimeSeriesDlg::OnOK() { CBDialog::OnOK(); }
void CTimeSeriesDlg::OnCancel() { CDialog::OnCancel(); }
// The menu id passed in is ignored; m_nMenuId is used in its place.
void CTimeSeriesDlg::InitCommandBar(int, bool withToolbar) { CBDialog::InitCommandBar(m_nMenuId, withToolbar); }

BOOL CTimeSeriesDlg::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
#ifdef Q5_DESKTOP
    if (report_cmd::Is(id)) {
        OnReport(id);
        return TRUE;
    }
#endif
    if (id == ID_GENERAL_SETUP) {
        // While the set-up runs, OnNewData sees this flag and leaves the cursor and pictures
        // alone.
        m_bSubDlg = 1;
        ProcessSetup();
        m_bSubDlg = 0;
        return TRUE;
    }
    return CBDialog::OnCommand(w, l);
}

void CTimeSeriesDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE can arrive while the dialog is still being created or is minimized, so layout waits
    // for a real size, a chosen interval (m_nInterval starts at -1) and existing pictures.
    if (cx > 0 && cy > 0 && m_nInterval >= 0 && LaidOut())
        SetFormPositions();
}

// During a pause the cursor stays where it is; otherwise a restart acts like the End button.
void CTimeSeriesDlg::OnRestart() {
    if (!StopHeld())
        OnBtnEnd();
}

// ---- Pictures -------------------------------------------------------------------------------

CPaintChrono* CTimeSeriesDlg::NewChrono(LPCTSTR text, int memCode) {
    // The nothrow form yields null on failure, which lets _CHECK_MEM report it under memCode. The
    // window starts without WS_VISIBLE and with a placeholder size, so it must be laid out and
    // shown later.
    auto* p = new (std::nothrow) CPaintChrono;
    CL::_CHECK_MEM(p, memCode);
    p->Create(text, WS_CHILD, CRect(0, 0, 10, 10), this, m_Ids.chrono);
    return p;
}

CPaintTwo* CTimeSeriesDlg::NewGraph(int slot, int memCode) {
    auto* p = new (std::nothrow) CPaintTwo;
    CL::_CHECK_MEM(p, memCode);
    p->Create(nullptr, WS_CHILD, CRect(0, 0, 10, 10), this, m_Ids.graph + UINT(slot));
    return p;
}

CVertSliderBtnC* CTimeSeriesDlg::NewSlider(int slot, int memCode) {
    auto* p = new (std::nothrow) CVertSliderBtnC;
    CL::_CHECK_MEM(p, memCode);
    p->CreateEx(0, WS_CHILD, CRect(0, 0, 10, 10), this, m_Ids.slider + UINT(slot));
    return p;
}

// The window owns its pictures, including m_pControl, so each must come from plain new. The window
// handle is destroyed before the object is deleted, and the pointer is cleared, so a second call
// does nothing.
void CTimeSeriesDlg::DestroyPictures() {
    auto drop = [](auto*& p) {
        if (!p)
            return;
        if (p->m_hWnd)
            p->DestroyWindow();
        delete p;
        p = nullptr;
    };
    drop(m_pChrono);
    drop(m_pControl);
    for (int i = 0; i < kMaxSlots; ++i) {
        drop(m_pGraph[i]);
        drop(m_pSlider[i]);
    }
}

void CTimeSeriesDlg::SetColorsAndLW() {
    CGlobals& g = *m_pGlobals;
    const bool dark = g.m_pGeneralReg && g.m_pGeneralReg->bDarkGraphs;
    auto apply = [&](CPaintBase* p) {
        if (!p)
            return;
        p->SetDarkLightColors(dark);
        // A line width of 0 or less is raised to 1.
        p->SetColorsAndLW(reinterpret_cast<DWORD*>(g.m_BackColors), &g.m_Colors, UINT(std::max(g.m_LineWidth, 1)));
    };
    apply(m_pChrono);
    apply(m_pControl);
    for (CPaintTwo* p : m_pGraph)
        apply(p);
}

void CTimeSeriesDlg::PaintPictures() {
    if (m_pControl && m_pControl->m_hWnd && m_pControl->IsWindowVisible())
        m_pControl->Invalidate(FALSE);
    if (m_pChrono && m_pChrono->m_hWnd && m_pChrono->IsWindowVisible())
        m_pChrono->Invalidate(FALSE);
    // The derived window's number is capped at the size of the m_pGraph array.
    const int n = std::min(PaintedGraphs(), kMaxSlots);
    for (int k = 0; k < n; ++k)
        if (m_pGraph[k] && m_pGraph[k]->m_hWnd)
            m_pGraph[k]->Invalidate(FALSE);
}

// ---- Navigation ----------------------------------------------------------------------------

void CTimeSeriesDlg::TellPainters() {
    const WPARAM mode = WPARAM(CursorMode());
    auto tell = [&](CWnd* p) {
        if (p && p->m_hWnd)
            p->PostMessage(WM_CURSOR_STATE, mode, LPARAM(-1));
    };
    tell(m_pChrono);
    tell(m_pControl);
    for (CPaintTwo* p : m_pGraph)
        tell(p);
}

void CTimeSeriesDlg::Redraw() {
    // The points go in before the pictures are invalidated, so that the coming repaint shows the
    // new records.
    SetPointsToPictures(FullRefill());
    PaintPictures();
    EnableHorzBtn();
}

void CTimeSeriesDlg::OnBtnHome() {
    CursorMode() = 2;
    m_nCursor = 0;
    TellPainters();
    Redraw();
}

void CTimeSeriesDlg::OnBtnEnd() {
    // Only a live window leaves the fixed cursor here; with stored data the mode stays and just
    // the cursor moves.
    if (Live()) {
        m_dwHold = 0;
        CursorMode() = 1;
        TellPainters();
    }
    m_nCursor = EndCursor();
    Redraw();
}

void CTimeSeriesDlg::OnBtnLeft() {
    if (m_nCursor <= 0)
        return;
    // A step back from any other mode first fixes the cursor, and the painters are told only when
    // the mode really changes.
    if (CursorMode() != 2) {
        CursorMode() = 2;
        TellPainters();
    }
    --m_nCursor;
    Redraw();
}

void CTimeSeriesDlg::OnBtnRight() {
    if (m_nCursor >= CursorMax(LastSecond()))
        return;
    ++m_nCursor;
    Redraw();
}

void CTimeSeriesDlg::GoToPause(bool stay) {
    m_dwHold = 0;
    const int cursor = CursorMax(PauseSecond());
    // A negative position means there is no record for the pause, so cursor and mode stay, though
    // the hold has already been cleared.
    if (cursor < 0)
        return;
    m_nCursor = cursor;
    if (stay)
        CursorMode() = 2;
    TellPainters();
    Redraw();
}

// A pause disables all four buttons; otherwise each pair follows the room left on its side of the
// cursor. The early return covers calls made before DoDataExchange has attached the controls.
void CTimeSeriesDlg::EnableHorzBtn(bool moveFocus) {
    if (!m_Home.m_hWnd)
        return;
    const bool held = StopHeld();
    const bool back = !held && m_nCursor > 0;
    const bool ahead = !held && m_nCursor < CursorMax(LastSecond());
    // The old states must be read before EnableWindow changes them, because they show whether a
    // button has just gone dead. Such a button could still hold the focus and the keys would be
    // lost, so the focus goes to the dialog.
    const bool wasBack = m_Home.IsWindowEnabled(), wasAhead = m_End.IsWindowEnabled();
    m_Home.EnableWindow(back);
    m_Left.EnableWindow(back);
    m_End.EnableWindow(ahead);
    m_Right.EnableWindow(ahead);
    if (moveFocus && ((wasBack && !back) || (wasAhead && !ahead)))
        SetFocus();
    if (Live())
        SetBtnStopFrame();
}

// Takes the column from w and the mode from the low two bits of l, and leaves the redraw to the
// caller. In fixed mode the cursor sits at the middle column: with 101 columns shown half is 50,
// so a click on column 60 with the cursor at 200 gives 210. Coming from mode 1, the column counts
// from m_nBegin instead. Only the lower end is checked here.
bool CTimeSeriesDlg::CursorFromPainter(WPARAM w, LPARAM l, bool guardBegin) {
    if (StopHeld())
        return false;
    m_dwHold = 0;
    const int old = CursorMode();
    const int mode = int(l & 3);
    const int half = (m_nShown - 1) / 2;
    if (mode == 2 && old == 2 && m_nCursor + int(w) - half < 0)
        return false;
    if (guardBegin && mode == 2 && old != 2 && m_nBegin + int(w) < 0)
        return false;
    CursorMode() = mode;
    TellPainters();
    if (mode == 2)
        m_nCursor = old == 1 ? m_nBegin + int(w) : m_nCursor + int(w) - half;
    else if (mode == 1)
        m_nCursor = EndCursor();
    return true;
}

// Uses the same geometry as CursorFromPainter: in fixed mode the left column is m_nCursor - half,
// in other modes it is m_nBegin. The result is not checked against the records that exist.
int CTimeSeriesDlg::PointOfColumn(int column) const {
    const int half = (m_nShown - 1) / 2;
    return column == -1 ? -1 : column + (CursorMode() == 2 ? m_nCursor - half : m_nBegin);
}

// ---- Keys and messages -------------------------------------------------------------------

BOOL CTimeSeriesDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_HOME:
            OnBtnHome();
            return TRUE;
        case VK_END:
            OnBtnEnd();
            return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
            if (ArrowAccepted(int(msg->wParam))) {
                if (msg->wParam == VK_LEFT)
                    OnBtnLeft();
                else
                    OnBtnRight();
            }
            // The arrow is consumed even when ArrowAccepted refuses it; passed on, it would move
            // the focus between the dialog's controls.
            return TRUE;
        case VK_UP:
        case VK_DOWN:
            OnUpDownKey(int(msg->wParam));
            return TRUE;
        // Swallowed so that Enter does not press the dialog's default button.
        case VK_RETURN:
            return TRUE;
        default:
            break;
        }
    }
    if (msg->message == WM_KEYUP)
        return TRUE;
    return CBDialog::PreTranslateMessage(msg);
}

// A live second, as the window base hands it on (once, and only to a live
// window): nothing while a set-up runs; the second mark turns in any case.
void CTimeSeriesDlg::OnNewData(UINT second) {
    if (!m_bSubDlg) {
        OnNewDataPr(int(second));
        // Passing false keeps a live second from moving the focus while the user is working.
        EnableHorzBtn(false);
    }
    if (m_Second.m_hWnd)
        m_Second.ShowWindow(m_Second.IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

// Messages that leave the switch by break also reach CBDialog after their hook has run. An exit
// command instead closes the window through OnOK and returns at once, so it never gets to
// OnCommand.
LRESULT CTimeSeriesDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_GRAPH_STEP:
        OnGraphStep(w, l);
        break;
    case WM_CURSOR_STATE:
        OnCursorState(w, l);
        break;
    case WM_GRAPH_HOLD:
        OnGraphHold(w, l);
        break;
    case WM_SLIDERBTN_POS:
        OnSliderPos(w, l);
        break;
    case WM_MEASWND_GOTOSTOP:
        GotoStopFrame();
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    case WM_COMMAND:
        if (LOWORD(w) == ID_APP_EXIT) {
            OnOK();
            return 1;
        }
        break;
    default:
        break;
    }
    return CBDialog::WindowProc(msg, w, l);
}
