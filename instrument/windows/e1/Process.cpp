#include "Process.h"

#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "InfoDlg.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "Norms92.h"
#include "PaintKinds.h"
#include "PrSetup.h"
#include "Sliders.h"
#include "StopFrame.h"

#include <platform/clock.h>
#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace {

bool FileExists(const CString& path) {
    return !path.IsEmpty() && ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

constexpr UINT kBmpHome[2] = {217, 219}, kBmpEnd[2] = {222, 221}, kBmpRight[2] = {230, 223},
               kBmpLeft[2] = {228, 229};

} // namespace

IMPLEMENT_DYNAMIC(CProcess, CBDialog)

BEGIN_MESSAGE_MAP(CProcess, CBDialog)
    ON_BN_CLICKED(CProcess::IDC_INFO, &CProcess::OnBtnInfo)
    ON_CBN_SELCHANGE(CProcess::IDC_INTERVAL, &CProcess::OnSelchangeComboInterval)
    ON_BN_CLICKED(CProcess::IDC_UP, &CProcess::OnBtnPictUp)
    ON_BN_CLICKED(CProcess::IDC_DOWN, &CProcess::OnBtnPictDn)
    ON_BN_CLICKED(CProcess::IDC_PGUP, &CProcess::OnBtnPictPgUp)
    ON_BN_CLICKED(CProcess::IDC_PGDN, &CProcess::OnBtnPictPgDn)
    ON_BN_CLICKED(CProcess::IDC_HOME, &CProcess::OnBtnHome)
    ON_BN_CLICKED(CProcess::IDC_END, &CProcess::OnBtnEnd)
    ON_BN_CLICKED(CProcess::IDC_LEFT, &CProcess::OnBtnLeft)
    ON_BN_CLICKED(CProcess::IDC_RIGHT, &CProcess::OnBtnRight)
    ON_BN_CLICKED(CProcess::IDC_CHECK_A, &CProcess::OnCheckA)
    ON_BN_CLICKED(CProcess::IDC_CHECK_B, &CProcess::OnCheckB)
    ON_COMMAND(ID_ROTATE_SCREEN, &CProcess::OnRotate)
    ON_WM_SIZE()
END_MESSAGE_MAP()

// ---- Construction and settings ------------------------------------------------------------

CProcess::CProcess(CWnd*, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(nullptr, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {
    CMainSource* source = m_pGlobals ? m_pGlobals->m_pSource : nullptr;
    m_nRegKind = source ? std::max(source->GetRegSTCD(), 0) : 0;
    const bool delay = m_nRegKind == 1;
    CString session;
    if (m_pGlobals)
        m_pGlobals->GetDataProcessIniFile(session);
    m_strReadFrom = process::ChooseSettingsFile(session, delay, m_nRegKind, FileExists);
    const BYTE inUse = PortsInUse();
    m_bChannels = BYTE(((inUse & 1) ? 1 : 0) + ((inUse & 2) ? 1 : 0));
    process::ReadSettings(m_strReadFrom, m_bChannels, inUse, m_Pr);
    m_uPointCount =
        process::PointCapacity(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), m_bChannels);
    SetGistoCount();
    AllocateBuffers();
}

CProcess::~CProcess() {
#ifndef Q5_DESKTOP
    if (m_pGlobals && Live())
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
#endif
    DestroyPictures();
    SaveSettingsBoth();
}

void CProcess::SaveSettingsBoth() {
    if (!m_pGlobals)
        return;
    RestoreGisto();
    CString session, second;
    m_pGlobals->GetDataProcessIniFile(session);
    if (m_nRegKind == 1)
        CDataD::GetRegProcessIniFile(1, second);
    else
        CDataD::GetMappingProcessIniFile(second);
    process::SaveSettings(m_Pr, session, second);
}

void CProcess::AllocateBuffers() {
    const UINT n = std::max<UINT>(m_uPointCount, 1);
    m_pControlBuf.reset(new (std::nothrow) BYTE[n]());
    CL::_CHECK_MEM(m_pControlBuf.get(), kMemBase + 1);
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 2; ++k) {
            m_pChronoBuf[c][k].reset(new (std::nothrow) USHORT[n]());
            CL::_CHECK_MEM(m_pChronoBuf[c][k].get(), kMemBase + 2 + k);
        }
        for (int s = 0; s < process::kGraphSlots; ++s) {
            m_pLogBuf[s][c].reset(new (std::nothrow) UINT[n]());
            CL::_CHECK_MEM(m_pLogBuf[s][c].get(), kMemBase + 4);
            m_pUpBuf[s][c].reset(new (std::nothrow) int[n]());
            CL::_CHECK_MEM(m_pUpBuf[s][c].get(), kMemBase + 5);
            m_pLowBuf[s][c].reset(new (std::nothrow) int[n]());
            CL::_CHECK_MEM(m_pLowBuf[s][c].get(), kMemBase + 6);
        }
    }
}

void CProcess::SetGistoCount() {
    m_nActiveCount = process::BuildActive(m_Pr, m_nRegKind == 1, m_Active);
    m_nVisible = std::min<int>(m_Pr.bVisible + 1, m_nActiveCount);
    m_nFirstGraph = std::clamp(m_nFirstGraph, 0, std::max(m_nActiveCount - m_nVisible, 0));
}

void CProcess::RestoreGisto() { process::RestoreActive(m_Pr, m_nRegKind == 1, m_Active, m_nActiveCount); }

void CProcess::SetEffValues(int oldInterval) {
    for (int i = 0; i < m_nActiveCount; ++i) {
        if (oldInterval < 0)
            E1Data::SetEffVal(&m_Active[i], m_nInterval, 0);
        else
            E1Data::ChangeEffVal(&m_Active[i], m_nInterval, oldInterval);
    }
}

void CProcess::SetGraphTimeSec(SYSTEMTIME start, int seconds, int interval, int second) {
    SetGraphTime(start, seconds, interval, 0);
    m_nCursor = std::clamp(CursorMax(std::max(second, 0)), 0, std::max(int(m_nLastSecond), 0));
}

void CProcess::SetGraphTime(SYSTEMTIME start, int seconds, int interval, int cursor) {
    m_stStart = start;
    const bool live = m_pGlobals && Live();
    m_nLastSecond = UINT(std::max(live ? seconds - 1 : seconds, 0));
    m_nInterval = std::clamp(interval, 0, process::kIntervals - 1);
    m_nCursor = cursor;
}

// ---- State --------------------------------------------------------------------------------

bool CProcess::Live() const { return (m_pGlobals->m_Mode & 1) != 0; }

int& CProcess::CursorMode() const { return m_pGlobals->m_IntervalKind; }

int CProcess::CursorMax(int second) const {
    const int interval = std::max(m_nInterval, 0);
    if (m_pGlobals && m_pGlobals->m_pSource)
        return m_pGlobals->m_pSource->GetCursorMax(second, interval);
    return second / process::IntervalSeconds(interval);
}

bool CProcess::ErrorStopHeld() const {
    CStopFrame* sf = m_pGlobals ? m_pGlobals->m_pStopFrame : nullptr;
    if (!sf || !sf->GetHeaderPtrS())
        return false;
    return sf->GetHeaderPtrS()->iSec > 0 && (sf->GetContent() & 0x5F) == 0;
}

bool CProcess::ChannelInUse(int c) const {
    return m_pGlobals && m_pGlobals->m_pSource && m_pGlobals->m_pSource->fCanalData(c) != 0;
}

BYTE CProcess::PortsInUse() const {
    BYTE inUse = 0;
    for (int c = 0; c < 2; ++c)
        if (ChannelInUse(c))
            inUse |= BYTE(1 << c);
    return inUse;
}

bool CProcess::UpdateChannels() {
    const BYTE inUse = PortsInUse();
    const BYTE channels = BYTE(((inUse & 1) ? 1 : 0) + ((inUse & 2) ? 1 : 0));
    if (channels == m_bChannels || channels == 0)
        return false;
    // The buffers were sized for fewer channels, so they hold the points of more.
    m_bChannels = channels;
    if (channels == 1)
        (inUse & 1 ? m_Pr.bCanalA : m_Pr.bCanalB) = 1;
    ShowChecks();
    return true;
}

void CProcess::ShowChecks() {
    if (!m_CheckA.m_hWnd)
        return;
    m_CheckA.SetCheck(m_Pr.bCanalA ? BST_CHECKED : BST_UNCHECKED);
    m_CheckB.SetCheck(m_Pr.bCanalB ? BST_CHECKED : BST_UNCHECKED);
    m_CheckA.ShowWindow(ChannelInUse(0) ? SW_SHOW : SW_HIDE);
    m_CheckA.EnableWindow(ChannelInUse(1));
    m_CheckB.ShowWindow(ChannelInUse(1) ? SW_SHOW : SW_HIDE);
    m_CheckB.EnableWindow(ChannelInUse(0));
}

bool CProcess::ChannelShown(int c) const { return (c == 0 ? m_Pr.bCanalA : m_Pr.bCanalB) != 0; }

CString CProcess::TimeText() const {
    CString text;
    if (m_Time.m_hWnd)
        m_Time.GetWindowText(text);
    return text;
}

CWnd& CProcess::Button(UINT id) {
    switch (id) {
    case IDC_END: return m_End;
    case IDC_HOME: return m_Home;
    case IDC_RIGHT: return m_Right;
    case IDC_LEFT: return m_Left;
    case IDC_UP: return m_Up;
    case IDC_DOWN: return m_Down;
    case IDC_PGUP: return m_PgUp;
    case IDC_PGDN: return m_PgDn;
    case IDC_CHECK_A: return m_CheckA;
    case IDC_CHECK_B: return m_CheckB;
    case IDC_INTERVAL: return m_Interval;
    default: return m_Info;
    }
}

// ---- Framework hooks ----------------------------------------------------------------------

void CProcess::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_END), m_End);
    DDX_Control(dx, int(IDC_HOME), m_Home);
    DDX_Control(dx, int(IDC_RIGHT), m_Right);
    DDX_Control(dx, int(IDC_LEFT), m_Left);
    DDX_Control(dx, int(IDC_INTERVAL), m_Interval);
    DDX_Control(dx, int(IDC_UP), m_Up);
    DDX_Control(dx, int(IDC_DOWN), m_Down);
    DDX_Control(dx, int(IDC_PGUP), m_PgUp);
    DDX_Control(dx, int(IDC_PGDN), m_PgDn);
    DDX_Control(dx, int(IDC_INFO), m_Info);
    DDX_Control(dx, int(IDC_TIME), m_Time);
    DDX_Control(dx, int(IDC_SECOND), m_Second);
    DDX_Control(dx, int(IDC_CHECK_B), m_CheckB);
    DDX_Control(dx, int(IDC_CHECK_A), m_CheckA);
}

BOOL CProcess::OnInitDialog() {
    if (m_nInterval < 0)
        m_nInterval = 0;
    tag92 r92;
    CString path92;
    m_pGlobals->GetIniFile92(path92);
    CGlobals::ReadFile92(&path92, &r92);
    m_bOneDirection = BYTE(r92.sOneDirection != 0);
    SetGistoCount();
    for (int i = 0; i < std::min<int>(m_Pr.usCount, e1pr::kMaxGisto); ++i)
        E1Data::SetEffVal(&m_Pr.Gisto[i], m_nInterval, 0);
    SetGistoCount();
    CreatePictures();
    SetEffValues(-1);
    SetColorsAndLW();
    CBDialog::OnInitDialog();
#ifndef Q5_DESKTOP
    if (Live())
        m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
#endif
    CString title;
    if (m_pGlobals->m_pSource)
        m_pGlobals->m_pSource->GetShortDataType(title);
    SetWindowText(title);
    m_Home.SetBitmapBtn(kBmpHome[0], kBmpHome[1]);
    m_End.SetBitmapBtn(kBmpEnd[0], kBmpEnd[1]);
    m_Right.SetBitmapBtn(kBmpRight[0], kBmpRight[1]);
    m_Left.SetBitmapBtn(kBmpLeft[0], kBmpLeft[1]);
    m_Up.SetBitmapBtn(kBmpUp[0], kBmpUp[1]);
    m_Down.SetBitmapBtn(kBmpDown[0], kBmpDown[1]);
    m_PgUp.SetBitmapBtn(kBmpPgUp[0], kBmpPgUp[1]);
    m_PgDn.SetBitmapBtn(kBmpPgDn[0], kBmpPgDn[1]);
    SetBtnStopFrame();
    if (m_pGlobals->m_pFontMark) {
        m_Info.SetExternFont(m_pGlobals->m_pFontMark);
        m_Second.SetFont(m_pGlobals->m_pFontMark);
    }
    CRect left;
    m_Left.GetWindowRect(&left);
    m_Info.SetWindowPos(nullptr, 0, 0, left.Height(), left.Height(), SWP_NOMOVE | SWP_NOZORDER);

    m_nFirstInterval = std::clamp(m_pGlobals->GetFirstInterval(), 0, process::kIntervals - 1);
    const int last = std::clamp(m_pGlobals->m_LastInterval, m_nFirstInterval, process::kIntervals - 1);
    m_Interval.ResetContent();
    for (int k = m_nFirstInterval; k <= last; ++k)
        m_Interval.AddString(process::IntervalText(k));
    m_nInterval = std::clamp(m_nInterval, m_nFirstInterval, last);
    m_Interval.SetCurSel(m_nInterval - m_nFirstInterval);

    ShowChecks();

    m_nWindowBegin = 0;
    EnableBtn(false);
    EnableGraphBtn(false);
    SetFormPositions();
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
    m_Second.ShowWindow(SW_HIDE);
    for (CWnd* w : {static_cast<CWnd*>(&m_Info), static_cast<CWnd*>(&m_Up), static_cast<CWnd*>(&m_Down),
                    static_cast<CWnd*>(&m_PgUp), static_cast<CWnd*>(&m_PgDn)})
        w->ShowWindow(SW_SHOW);
    return TRUE;
}

void CProcess::OnOK() { CBDialog::OnOK(); }
void CProcess::OnCancel() { CDialog::OnCancel(); }
void CProcess::OnHelpMF() { CL::PM_ExecuteHelp(u"WinAnalys"); }

void CProcess::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, IDC_INFO, u"Таблица");
    StandardPopupMenu(32772);
}

void CProcess::InitCommandBar(int, bool withToolbar) { CBDialog::InitCommandBar(m_nMenuId, withToolbar); }

BOOL CProcess::OnCommand(WPARAM w, LPARAM l) {
    switch (LOWORD(w)) {
    case ID_HELP_BUTTON:
        OnHelpMF();
        return TRUE;
#ifdef Q5_DESKTOP
    case ID_REPORT_PRINT:
    case ID_REPORT_FILE:
    case ID_SETUP_PRINT:
    case ID_SETUP_FILE:
        OnReport(LOWORD(w));
        return TRUE;
#endif
    case ID_GENERAL_SETUP:
        m_bSubDlg = 1;
        ProcessSetup();
        m_bSubDlg = 0;
        return TRUE;
    default:
        return CBDialog::OnCommand(w, l);
    }
}

void CProcess::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (cx > 0 && cy > 0 && m_nInterval >= 0 && m_pChrono)
        SetFormPositions();
}

void CProcess::OnRestart() {
    if (!ErrorStopHeld())
        OnBtnEnd();
}

void CProcess::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
}

// ---- Navigation ----------------------------------------------------------------------------

void CProcess::TellPainters() {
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

void CProcess::Redraw() {
    SetPointsToPictures(m_nLastSecond > 2);
    PaintPictures();
    EnableBtn();
}

void CProcess::OnBtnHome() {
    CursorMode() = 2;
    m_nCursor = 0;
    TellPainters();
    Redraw();
}

void CProcess::OnBtnEnd() {
    if (Live()) {
        m_dwHoldTime = 0;
        CursorMode() = 1;
        TellPainters();
    }
    m_nCursor = CursorMax(int(m_nLastSecond));
    Redraw();
}

void CProcess::OnBtnLeft() {
    if (m_nCursor <= 0)
        return;
    if (CursorMode() != 2) {
        CursorMode() = 2;
        TellPainters();
    }
    --m_nCursor;
    Redraw();
}

void CProcess::OnBtnRight() {
    if (m_nCursor >= CursorMax(int(m_nLastSecond)))
        return;
    ++m_nCursor;
    Redraw();
}

void CProcess::ShowFirstGraph(int first) {
    m_nFirstGraph = std::clamp(first, 0, std::max(m_nActiveCount - m_nVisible, 0));
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
    PaintPictures();
    EnableGraphBtn();
}

void CProcess::OnBtnPictUp() { ShowFirstGraph(m_nFirstGraph - 1); }
void CProcess::OnBtnPictDn() { ShowFirstGraph(m_nFirstGraph + 1); }
void CProcess::OnBtnPictPgUp() { ShowFirstGraph(0); }
void CProcess::OnBtnPictPgDn() { ShowFirstGraph(m_nActiveCount - m_nVisible); }

void CProcess::GotoStopFrame() {
    m_dwHoldTime = 0;
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    const int second = sf && sf->GetHeaderPtrS() ? sf->GetHeaderPtrS()->iSec : 0;
    const int cursor = CursorMax(second);
    if (cursor < 0)
        return;
    m_nCursor = cursor;
    TellPainters();
    Redraw();
}

void CProcess::OnSelchangeComboInterval() {
    int n = m_Interval.GetCurSel();
    if (n < 0)
        n = m_Interval.GetCount() - 1;
    n = std::clamp(n + m_nFirstInterval, 0, process::kIntervals - 1);
    const int old = m_nInterval;
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    const bool held = ErrorStopHeld();
    const int follow = m_pGlobals->m_pSource ? m_pGlobals->m_pSource->GetCursorMax(int(m_nLastSecond), n)
                                             : int(m_nLastSecond) / process::IntervalSeconds(n);
    m_nCursor = process::CursorOnIntervalChange(held, held ? sf->GetHeaderPtrS()->iSec : 0, CursorMode(), m_nCursor,
                                                old, n, int(m_nLastSecond), follow);
    m_nInterval = n;
    SetEffValues(old);
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
    PaintPictures();
    EnableBtn();
}

void CProcess::EnableBtn(bool moveFocus) {
    if (!m_Home.m_hWnd)
        return;
    const bool held = ErrorStopHeld();
    const bool back = !held && m_nCursor > 0;
    const bool ahead = !held && m_nCursor < CursorMax(int(m_nLastSecond));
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

void CProcess::EnableGraphBtn(bool moveFocus) {
    if (!m_Up.m_hWnd)
        return;
    const bool up = m_nFirstGraph > 0;
    const bool down = m_nFirstGraph + m_nVisible < m_nActiveCount;
    const bool wasUp = m_Up.IsWindowEnabled(), wasDown = m_Down.IsWindowEnabled();
    m_Up.EnableWindow(up);
    m_PgUp.EnableWindow(up);
    m_Down.EnableWindow(down);
    m_PgDn.EnableWindow(down);
    if (moveFocus && ((wasUp && !up) || (wasDown && !down)))
        SetFocus();
}

void CProcess::OnCheckA() {
    m_Pr.bCanalA = m_CheckA.GetCheck() == BST_CHECKED ? 1 : 0;
    if (!m_Pr.bCanalA && !m_Pr.bCanalB) {
        m_Pr.bCanalB = 1;
        m_CheckB.SetCheck(BST_CHECKED);
    }
    SetFormPositions();
    SetAxisToPicture();
    Redraw();
}

void CProcess::OnCheckB() {
    m_Pr.bCanalB = m_CheckB.GetCheck() == BST_CHECKED ? 1 : 0;
    if (!m_Pr.bCanalA && !m_Pr.bCanalB) {
        m_Pr.bCanalA = 1;
        m_CheckA.SetCheck(BST_CHECKED);
    }
    SetFormPositions();
    SetAxisToPicture();
    Redraw();
}

void CProcess::OnBtnInfo() {
    SendMessage(WM_CLOSE);
    ::Sleep(100);
    if (m_pGlobals && m_pGlobals->m_hMainProg)
        ::PostMessage(m_pGlobals->m_hMainProg, WM_OPEN_INFO_VIEW, WPARAM(m_nCursor), LPARAM(m_nInterval));
    else if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_OPEN_INFO_VIEW, WPARAM(m_nCursor), LPARAM(m_nInterval));
}

// ---- Keys and messages -------------------------------------------------------------------

BOOL CProcess::PreTranslateMessage(MSG* msg) {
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
            if (process::KeyAccepted(int(msg->wParam), ::GetTickCount())) {
                if (msg->wParam == VK_LEFT)
                    OnBtnLeft();
                else
                    OnBtnRight();
            }
            return TRUE;
        case VK_UP:
            OnBtnPictUp();
            return TRUE;
        case VK_DOWN:
            OnBtnPictDn();
            return TRUE;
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

void CProcess::OnNewDataPr(int second) {
    if (m_dwHoldTime) {
        if (::GetTickCount() - m_dwHoldTime <= process::kHoldMs) {
            // The held point stays, but the newest record is known: End
            // goes there, not to the second the hold began at.
            if (Live())
                m_nLastSecond = UINT(std::max(second - 1, 0));
            return;
        }
        m_dwHoldTime = 0;
    }
    CBDialog::OnNewData(UINT(std::max(second, 0)));
    if (CursorMode() == 1)
        m_nCursor = CursorMax(second);
    if (Live()) {
        m_nLastSecond = UINT(std::max(second - 1, 0));
        if (m_nInterval == 0 && CursorMode() == 1)
            m_nCursor = CursorMax(second - 1);
    }
    if (CursorMode() == 2 && m_nCursor < 0)
        m_nCursor = 0;
    // A live window opened before the first second knows its channels only now.
    const bool channels = UpdateChannels();
    if (SetControlMask() || channels)
        SetFormPositions();
    if (channels)
        SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

void CProcess::OnGraphStep(WPARAM w, LPARAM l) {
    const int id = int(l);
    const int e = id - int(kGraphId);
    if (e >= 0 && e < m_nVisible) {
        tagE1GistoStruct& g = SlotGraph(e);
        if (w == 0xFFFF) {
            process::ToggleReadout(g);
        } else {
            E1Data::SetEffVal(&g, m_nInterval, int(short(w)));
            SetGraphAxis(e);
        }
        SetPointsToPictures(m_nLastSecond > 2);
        if (m_pGraph[e] && m_pGraph[e]->m_hWnd)
            m_pGraph[e]->Invalidate(FALSE);
        return;
    }
    if (id != int(kControlId) || ErrorStopHeld() || !m_pGlobals->m_pSource)
        return;
    int target = m_pGlobals->m_pSource->GetNewControlSec(m_nCursor, int(short(w)), m_nInterval);
    target = std::min(target, int(m_nLastSecond) / process::IntervalSeconds(m_nInterval));
    if (target == m_nCursor)
        return;
    if (CursorMode() == 1)
        CursorMode() = 2;
    m_nCursor = std::max(target, 0);
    TellPainters();
    Redraw();
}

void CProcess::OnCursorState(WPARAM w, LPARAM l) {
    if (ErrorStopHeld())
        return;
    m_dwHoldTime = 0;
    const int old = CursorMode();
    const int mode = int(l & 3);
    CursorMode() = mode;
    const int half = (m_nShownPoints - 1) / 2;
    if (old == 2 && mode == 2 && m_nCursor + int(w) - half < 0)
        return;
    TellPainters();
    if (mode == 2)
        m_nCursor = old == 1 ? m_nWindowBegin + int(w) : m_nCursor + int(w) - half;
    else if (mode == 1)
        m_nCursor = CursorMax(int(m_nLastSecond));
    Redraw();
}

void CProcess::OnGraphHold(WPARAM w, LPARAM l) {
    const int point = int(l);
    const int half = (m_nShownPoints - 1) / 2;
    const int absolute = point + (CursorMode() == 2 ? m_nCursor - half : m_nWindowBegin);
    m_dwHoldTime = (w != 0 && point != -1) ? ::GetTickCount() : 0;
    CMainSource* source = m_pGlobals->m_pSource;
    if (m_nInterval == 0 && point != -1 && source)
        for (int c = 0; c < 2; ++c)
            if (ChannelShown(c) && ChannelInUse(c))
                source->PrepareInfoSecDataInMnt(c, absolute);
    const int e = int(w) - int(kGraphId);
    if (e < 0 || e >= m_nVisible || !m_pGraph[e])
        return;
    for (int c = 0; c < 2; ++c) {
        if (!ChannelShown(c) || !ChannelInUse(c))
            continue;
        TCHAR text[64] = u"";
        if (point != -1)
            GetInfoData(m_pGlobals, c, m_bOneDirection, SlotGraph(e), m_nInterval, absolute, text);
        m_pGraph[e]->SetInfoTxt(c, text);
    }
    if (m_pGraph[e]->m_hWnd)
        m_pGraph[e]->Invalidate(FALSE);
}

void CProcess::OnSliderPos(WPARAM w, LPARAM l) {
    (void)l;
    const int e = int(w) - int(kSliderId);
    if (e < 0 || e >= m_nVisible || !m_pSlider[e])
        return;
    tagE1GistoStruct& g = SlotGraph(e);
    const int step = E1Data::GetMaxEffVal(&g, m_nInterval) - m_pSlider[e]->GetPos();
    if (step == g.iEffVal)
        return;
    g.iEffVal = step;
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
    if (m_pGraph[e]->m_hWnd)
        m_pGraph[e]->Invalidate(FALSE);
}

// A live second, as the window base hands it on (once, and only to a live
// window): nothing while a set-up runs; the second mark turns in any case.
void CProcess::OnNewData(UINT second) {
    if (!m_bSubDlg) {
        OnNewDataPr(int(second));
        EnableBtn(false);
    }
    if (m_Second.m_hWnd)
        m_Second.ShowWindow(m_Second.IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

LRESULT CProcess::WindowProc(UINT msg, WPARAM w, LPARAM l) {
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
        return 4;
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

// ---- Set-up --------------------------------------------------------------------------------

void CProcess::ProcessSetup() {
    RestoreGisto();
    auto* dlg = new (std::nothrow) CPrSetup(this);
    CL::_CHECK_MEM(dlg, kMemBase + 13);
    m_pSetup = dlg;
    m_pTblSetup = dlg;
    dlg->m_pGlobals = m_pGlobals;
    dlg->SetPrSetupData(&m_Pr);
    const int length = process::IntervalSeconds(m_nInterval);
    dlg->m_nSecond = m_nInterval == 0 ? length * m_nCursor : length * (m_nCursor + 1);
    dlg->m_stTime = m_stStart;
    const INT_PTR result = dlg->DoModal();
    if (!m_bSetupClosing && result == IDOK) {
        tagE1Pr pr;
        dlg->GetPrSetupData(&pr);
        const GeneralReg* reg = dlg->GetGeneralRegPtr();
        const bool recordChanged = std::memcmp(&pr, &m_Pr, sizeof pr) != 0;
        const bool regChanged =
            m_pGlobals->m_pGeneralReg && std::memcmp(reg, m_pGlobals->m_pGeneralReg, sizeof(GeneralReg)) != 0;
        const bool recording = m_pGlobals->m_Recording != 0;
        if (recordChanged || (regChanged && !recording)) {
            if (CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
                if (recordChanged) {
                    m_Pr = pr;
                    if (m_Pr.bVisible > process::kMaxVisibleMinus1)
                        m_Pr.bVisible = process::kMaxVisibleMinus1;
                    m_nFirstGraph = 0;
                    SetGistoCount();
                    m_CheckA.SetCheck(m_Pr.bCanalA ? BST_CHECKED : BST_UNCHECKED);
                    m_CheckB.SetCheck(m_Pr.bCanalB ? BST_CHECKED : BST_UNCHECKED);
                }
                if (regChanged)
                    *m_pGlobals->m_pGeneralReg = *reg;
            }
        } else if (regChanged && recording) {
            *m_pGlobals->m_pGeneralReg = *reg;
        }
    }
    if (m_pGlobals->m_pGeneralReg)
        m_pGlobals->SetGeneralSetupData(m_pGlobals->m_pGeneralReg);
    SendToMain(WM_MEASWND_CHANGED, 1, 0);
    SetColorsAndLW();
    SetEffValues(-1);
    SetAxisToPicture();
    SetFormPositions();
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
    PaintPictures();
    EnableGraphBtn();
    m_pTblSetup = nullptr;
    m_pSetup = nullptr;
    if (dlg->m_hWnd)
        dlg->DestroyWindow();
    delete dlg;
}
