#include "ProcA.h"

#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "Sliders.h"
#include "StopFrame.h"
#include "VoiceViews.h"

#include <platform/clock.h>
#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr UINT kBmpHome[2] = {217, 219}, kBmpEnd[2] = {222, 221}, kBmpRight[2] = {230, 223},
               kBmpLeft[2] = {228, 229};
constexpr const char16_t* kChronoRows[8] = {u"LOS", u"AIS", u"LOF", u"LOM", u"CRC", u"RAI", u"MRAI", u"PL"};

// Left and Right each repeat at most once per 150 ms, over every opening.
tagKeyGuard& LeftGuard() {
    static tagKeyGuard g;
    return g;
}
tagKeyGuard& RightGuard() {
    static tagKeyGuard g;
    return g;
}

} // namespace

void CProcA::ResetKeyGuards() {
    LeftGuard() = tagKeyGuard{};
    RightGuard() = tagKeyGuard{};
}

IMPLEMENT_DYNAMIC(CProcA, CBDialog)

BEGIN_MESSAGE_MAP(CProcA, CBDialog)
    ON_CBN_SELCHANGE(CProcA::IDC_INTERVAL, &CProcA::OnSelchangeComboInterval)
    ON_BN_CLICKED(CProcA::IDC_HOME, &CProcA::OnBtnHome)
    ON_BN_CLICKED(CProcA::IDC_END, &CProcA::OnBtnEnd)
    ON_BN_CLICKED(CProcA::IDC_LEFT, &CProcA::OnBtnLeft)
    ON_BN_CLICKED(CProcA::IDC_RIGHT, &CProcA::OnBtnRight)
    ON_COMMAND(ID_ROTATE_SCREEN, &CProcA::OnRotate)
    ON_WM_SIZE()
END_MESSAGE_MAP()

// ---- Construction and settings ----------------------------------------------------------------

CProcA::CProcA(CWnd*, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(nullptr, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {
    CMainSource* source = m_pGlobals ? m_pGlobals->m_pSource : nullptr;
    if (source)
        m_nRegKind = Stored() ? source->GetSavedRegAnalog() : std::max(source->GetRegSTCD(), 0);
    m_nGraphs = proca::GraphCount(m_nRegKind);
    for (int g = 0; g < m_nGraphs; ++g)
        m_usParam[g] = std::uint16_t(proca::GraphParam(m_nRegKind, g));
    m_nCapacity = proca::Capacity(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    for (int i = 0; i < 8; ++i)
        m_strChronoRows[i] = kChronoRows[i];
}

CProcA::~CProcA() {
#ifndef Q5_DESKTOP
    if (m_pGlobals && Live())
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
#endif
    DestroyPictures();
    for (auto& lines : m_pNorm)
        for (tagDPoint*& p : lines) {
            delete[] p;
            p = nullptr;
        }
    SaveSettingsBoth();
}

void CProcA::SaveSettingsBoth() {
    if (!m_pGlobals || !m_bReady)
        return;
    CString session, regime;
    m_pGlobals->GetDataProcessIniFile(session);
    CDataD::GetRegProcessIniFile(m_nRegKind, regime);
    proca::SaveSettings(m_Pr, session, regime);
}

void CProcA::AllocateBuffers() {
    m_nAllocated = std::max(m_nCapacity, 1);
    m_nCapacity = m_nAllocated;
    const std::size_t n = std::size_t(m_nAllocated);
    if (m_nRegKind == 7)
        for (int k = 0; k < 2; ++k) {
            m_pAlarm[k].reset(new (std::nothrow) std::uint16_t[n]());
            CL::_CHECK_MEM(m_pAlarm[k].get(), kMemBase + 1 + k);
        }
    for (int g = 0; g < m_nGraphs; ++g) {
        for (int k = 0; k < 2; ++k) {
            m_pNorm[g][k] = new (std::nothrow) tagDPoint[2]();
            CL::_CHECK_MEM(m_pNorm[g][k], kMemBase + 7 + k);
        }
        m_pLow[g].reset(new (std::nothrow) int[n]());
        CL::_CHECK_MEM(m_pLow[g].get(), kMemBase + 3);
        m_pHigh[g].reset(new (std::nothrow) int[n]());
        CL::_CHECK_MEM(m_pHigh[g].get(), kMemBase + 4);
        m_pMin[g].reset(new (std::nothrow) float[n]());
        CL::_CHECK_MEM(m_pMin[g].get(), kMemBase + 5);
        m_pMax[g].reset(new (std::nothrow) float[n]());
        CL::_CHECK_MEM(m_pMax[g].get(), kMemBase + 6);
        m_pLowPtr[g][0] = m_pLow[g].get();
        m_pHighPtr[g][0] = m_pHigh[g].get();
    }
}

void CProcA::SetGraphTimeSec(SYSTEMTIME start, int seconds, int interval, int second) {
    m_stStart = start;
    const bool live = m_pGlobals && Live();
    m_nLastSecond = UINT(std::max(live ? seconds - 1 : seconds, 0));
    m_nInterval = std::clamp(interval, 0, proca::kIntervals - 1);
    m_nCursor = std::max(CursorMax(second), 0);
}

int CProcA::SLIDER_RANGE1(int g) const { return g >= 0 && g < m_nGraphs ? proca::ZoomHalf(m_usParam[g]) : 0; }

int CProcA::SLIDER_RANGE3(int g) const {
    return g >= 0 && g < m_nGraphs ? proca::ZoomMax(m_usParam[g]) - proca::ZoomHalf(m_usParam[g]) : 0;
}

// ---- State ------------------------------------------------------------------------------------

bool CProcA::Live() const { return (m_pGlobals->m_Mode & 1) != 0; }
bool CProcA::Stored() const { return m_pGlobals && (m_pGlobals->m_Mode & 4) != 0; }

int& CProcA::CursorMode() const { return m_pGlobals->m_IntervalKind; }

int CProcA::CursorMax(int second) const { return CMainSource::GetCursorMaxA(second, std::max(m_nInterval, 0)); }

// A pause: the stop frame holds a second and none of its pending contents.
bool CProcA::Held() const {
    CStopFrame* sf = m_pGlobals ? m_pGlobals->m_pStopFrame : nullptr;
    if (!sf || !sf->GetHeaderPtrS())
        return false;
    return sf->GetHeaderPtrS()->iSec > 0 && (sf->GetContent() & 0x5F) == 0;
}

int CProcA::PauseSecond() const {
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    return sf && sf->GetHeaderPtrS() ? sf->GetHeaderPtrS()->iSec : 0;
}

double CProcA::Generator(int g) const {
    return (g >= 0 && g < m_nGraphs && m_usParam[g] == 2 && m_pGlobals && m_pGlobals->m_pSource)
               ? double(m_pGlobals->FREQ_REG_A_D())
               : 0.0;
}

CString CProcA::TimeText() const {
    CString text;
    if (m_Time.m_hWnd)
        m_Time.GetWindowText(text);
    return text;
}

CWnd& CProcA::Button(UINT id) {
    switch (id) {
    case IDC_END: return m_End;
    case IDC_HOME: return m_Home;
    case IDC_RIGHT: return m_Right;
    case IDC_LEFT: return m_Left;
    case IDC_SECOND: return m_Second;
    default: return m_Interval;
    }
}

int CProcA::GraphOfId(UINT id, UINT base) const {
    const int g = int(id) - int(base);
    return g >= 0 && g < m_nGraphs ? g : -1;
}

void CProcA::CopySetup() {
    CGlobals& g = *m_pGlobals;
    if (g.m_Mode == 4 && g.m_pSpAnalog)
        g.m_pSpAnalog->GetAnalogSetup(m_Setup);
    else if (g.m_pASetup)
        m_Setup = *g.m_pASetup;
}

// ---- Framework hooks --------------------------------------------------------------------------

void CProcA::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_END), m_End);
    DDX_Control(dx, int(IDC_HOME), m_Home);
    DDX_Control(dx, int(IDC_RIGHT), m_Right);
    DDX_Control(dx, int(IDC_LEFT), m_Left);
    DDX_Control(dx, int(IDC_INTERVAL), m_Interval);
    DDX_Control(dx, int(IDC_TIME), m_Time);
    DDX_Control(dx, int(IDC_SECOND), m_Second);
    for (int g = 0; g < proca::kMaxGraphs; ++g)
        DDX_Control(dx, int(kScrollIds[g]), m_Scroll[g]);
}

BOOL CProcA::OnInitDialog() {
    CBDialog::OnInitDialog();
#ifndef Q5_DESKTOP
    if (Live())
        m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
#endif
    CGlobals& gl = *m_pGlobals;
    CString session, regime;
    gl.GetDataProcessIniFile(session);
    CDataD::GetRegProcessIniFile(m_nRegKind, regime);
    proca::ReadSettings(session, regime, m_nRegKind, m_Pr);
    m_strReadFrom = !session.IsEmpty() && ::GetFileAttributes(session) != INVALID_FILE_ATTRIBUTES ? session : regime;
    // A stored record is taken only as far as it is a view of its parameter.
    for (int g = 0; g < m_nGraphs; ++g) {
        proca::Group grp = proca::ApplyZoom(m_usParam[g], proca::GetGroup(m_Pr, g), proca::GetGroup(m_Pr, g).zoom);
        const int limit = (proca::Scale(m_usParam[g]).full - grp.span) / 2;
        grp.shift = std::int16_t(std::clamp(int(grp.shift), -limit, limit));
        proca::PutGroup(m_Pr, g, grp);
    }
    AllocateBuffers();
    CreatePictures();

    CString title;
    if (gl.m_pSource)
        gl.m_pSource->GetShortDataType(title);
    SetWindowText(title);
    m_Home.SetBitmapBtn(kBmpHome[0], kBmpHome[1]);
    m_End.SetBitmapBtn(kBmpEnd[0], kBmpEnd[1]);
    m_Right.SetBitmapBtn(kBmpRight[0], kBmpRight[1]);
    m_Left.SetBitmapBtn(kBmpLeft[0], kBmpLeft[1]);
    SetBtnStopFrame();

    m_nFirstInterval = std::clamp(gl.GetFirstInterval(), 0, proca::kIntervals - 1);
    const int last = std::clamp(int(gl.m_LastInterval), m_nFirstInterval, proca::kIntervals - 1);
    m_Interval.ResetContent();
    for (int k = m_nFirstInterval; k <= last; ++k)
        m_Interval.AddString(proca::IntervalText(k));
    if (m_nInterval < 0)
        m_nInterval = m_nFirstInterval;
    m_nInterval = std::clamp(m_nInterval, m_nFirstInterval, last);
    m_Interval.SetCurSel(m_nInterval - m_nFirstInterval);
    m_nBegin = 0;

    EnableHorzBtn(false);
    m_bReady = 1;
    SetAxisToPicture();
    SetFormPositions();
    SetAxisToPicture();
    SetColorsAndLW();
    CopySetup();
    if (gl.m_Mode == 4) {
        SetPointsToPictures(true);
        PaintPictures();
    }
    m_dwOpened = ::GetTickCount();
    m_nRefreshes = 0;
    m_Second.ShowWindow(SW_HIDE);
    if (gl.m_pFontMark)
        m_Second.SetFont(gl.m_pFontMark);
    m_bDataReady = 1;
    return TRUE;
}

void CProcA::OnOK() { CBDialog::OnOK(); }
void CProcA::OnCancel() { CDialog::OnCancel(); }
void CProcA::OnHelpMF() { CL::PM_ExecuteHelp(u"WinAnalysA"); }
void CProcA::AddPopupMenuItems() { StandardPopupMenu(32772); }
void CProcA::InitCommandBar(int, bool withToolbar) { CBDialog::InitCommandBar(m_nMenuId, withToolbar); }

BOOL CProcA::OnCommand(WPARAM w, LPARAM l) {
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

void CProcA::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (cx > 0 && cy > 0 && m_nInterval >= 0 && m_bReady)
        SetFormPositions();
}

void CProcA::OnRestart() {
    if (!Held())
        OnBtnEnd();
}

void CProcA::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    for (int g = 0; g < m_nGraphs; ++g)
        SetVScroll(g);
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

void CProcA::ProcessSetup() {
    const int length = proca::IntervalSeconds(m_nInterval);
    CommonSetup(false, -1, length * (m_nInterval == 0 ? m_nCursor : m_nCursor + 1), &m_stStart, 0);
    SetColorsAndLW();
    SetFormPositions();
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

// ---- Navigation --------------------------------------------------------------------------------

void CProcA::TellPainters() {
    const WPARAM mode = WPARAM(CursorMode());
    auto tell = [&](CWnd* p) {
        if (p && p->m_hWnd)
            p->PostMessage(WM_CURSOR_STATE, mode, LPARAM(-1));
    };
    tell(m_pChrono);
    for (CPaintTwo* p : m_pGraph)
        tell(p);
}

void CProcA::Redraw() {
    SetPointsToPictures(true);
    PaintPictures();
    EnableHorzBtn();
}

void CProcA::OnBtnHome() {
    CursorMode() = 2;
    m_nCursor = 0;
    TellPainters();
    Redraw();
}

void CProcA::OnBtnEnd() {
    if (Live()) {
        m_dwHold = 0;
        CursorMode() = 1;
        TellPainters();
    }
    m_nCursor = std::max(CursorMax(LastSecond()), 0);
    Redraw();
}

void CProcA::OnBtnLeft() {
    if (m_nCursor < 1)
        return;
    if (CursorMode() != 2) {
        CursorMode() = 2;
        TellPainters();
    }
    --m_nCursor;
    Redraw();
}

void CProcA::OnBtnRight() {
    if (m_nCursor >= CursorMax(LastSecond()))
        return;
    ++m_nCursor;
    Redraw();
}

void CProcA::GotoStopFrame() {
    m_dwHold = 0;
    const int cursor = CursorMax(PauseSecond());
    if (cursor < 0)
        return;
    m_nCursor = cursor;
    CursorMode() = 2;
    TellPainters();
    Redraw();
}

void CProcA::OnSelchangeComboInterval() {
    int n = m_Interval.GetCurSel();
    if (n < 0)
        n = m_Interval.GetCount() - 1;
    n = std::clamp(n + m_nFirstInterval, 0, proca::kIntervals - 1);
    const int newMax = CMainSource::GetCursorMaxA(LastSecond(), n);
    m_nCursor = proca::CursorOnIntervalChange(Held(), PauseSecond(), CursorMode(), m_nCursor, m_nInterval, n,
                                              LastSecond(), newMax);
    m_nInterval = n;
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
    EnableHorzBtn();
}

void CProcA::EnableHorzBtn(bool moveFocus) {
    if (!m_Home.m_hWnd)
        return;
    const bool held = Held();
    const bool back = !held && m_nCursor >= 1;
    const bool ahead = !held && m_nCursor < CursorMax(LastSecond());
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

// ---- Keys and messages ---------------------------------------------------------------------------

BOOL CProcA::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_GETDLGCODE)
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_HOME:
            OnBtnHome();
            return TRUE;
        case VK_END:
            OnBtnEnd();
            return TRUE;
        case VK_LEFT:
            if (LeftGuard().Accept(::GetTickCount()))
                OnBtnLeft();
            return TRUE;
        case VK_RIGHT:
            if (RightGuard().Accept(::GetTickCount()))
                OnBtnRight();
            return TRUE;
        case VK_RETURN:
        case VK_UP:
        case VK_DOWN:
            return TRUE;
        default:
            break;
        }
    }
    if (msg->message == WM_KEYUP)
        return TRUE;
    return CBDialog::PreTranslateMessage(msg);
}

void CProcA::OnNewDataPr(int second) {
    if (m_dwHold) {
        if (::GetTickCount() - m_dwHold < proca::kHoldMs)
            return;
        m_dwHold = 0;
    }
    if (!m_bDataReady)
        return;
    CBDialog::OnNewData(UINT(std::max(second, 0)));
    if (CursorMode() == 1)
        m_nCursor = CursorMax(second);
    else if (m_nCursor < 0)
        m_nCursor = 0;
    ++m_nRefreshes;
    SetPointsToPictures(true);
    PaintPictures();
}

void CProcA::OnGraphStep(WPARAM w, LPARAM l) {
    if (w == 0xFFFF)
        return;
    const int g = GraphOfId(UINT(l), kGraphId);
    if (g < 0)
        return;
    OnVertSliderPos(g, proca::GetGroup(m_Pr, g).zoom - int(short(w)));
}

void CProcA::OnCursorState(WPARAM w, LPARAM l) {
    if (Held())
        return;
    m_dwHold = 0;
    const int old = CursorMode();
    const int mode = int(l & 3);
    const int half = (m_nShown - 1) / 2;
    if (mode == 2 && old == 2 && m_nCursor + int(w) - half < 0)
        return;
    if (mode == 2 && old != 2 && m_nBegin + int(w) < 0)
        return;
    CursorMode() = mode;
    TellPainters();
    if (mode == 2)
        m_nCursor = old == 1 ? m_nBegin + int(w) : m_nCursor + int(w) - half;
    else if (mode == 1)
        m_nCursor = std::max(CursorMax(LastSecond()), 0);
    if (Stored() || Held()) {
        SetPointsToPictures(true);
        PaintPictures();
    }
    EnableHorzBtn();
}

void CProcA::OnGraphHold(WPARAM w, LPARAM l) {
    const int column = int(l);
    const int half = (m_nShown - 1) / 2;
    const int point = column == -1 ? -1 : column + (CursorMode() == 2 ? m_nCursor - half : m_nBegin);
    m_dwHold = (w != 0 && point != -1) ? std::max<DWORD>(::GetTickCount(), 1) : 0;
    const int g = GraphOfId(UINT(w), kGraphId);
    if (g < 0 || !m_pGraph[g])
        return;
    const int i = point - m_nBegin;
    CString text;
    if (point != -1 && i >= 0 && i < m_nCount)
        text = proca::ValueText(m_pMin[g][i], m_pMax[g][i]);
    m_pGraph[g]->SetInfoTxt(0, text);
    if (m_pGraph[g]->m_hWnd)
        m_pGraph[g]->Invalidate(FALSE);
}

void CProcA::OnSliderPos(WPARAM w) {
    const int g = GraphOfId(UINT(w), kSliderId);
    if (g < 0 || !m_pSlider[g])
        return;
    // The slider tells its position also when it only shows it again.
    const int z = m_pSlider[g]->GetPos();
    if (z != proca::GetGroup(m_Pr, g).zoom)
        OnVertSliderPos(g, z);
}

bool CProcA::CursorValue(int g, double& v) const {
    const int i = m_nCursor - m_nBegin;
    if (i < 0 || i >= m_nCount || !proca::MiddleValue(m_pMin[g][i], m_pMax[g][i], v))
        return false;
    v -= Generator(g);
    return true;
}

void CProcA::OnVertSliderPos(int g, int z) {
    const int p = m_usParam[g];
    const proca::Group before = proca::GetGroup(m_Pr, g);
    proca::Group now = proca::ApplyZoom(p, before, z);
    if (now.span != before.span) {
        double v = 0;
        const bool has = CursorValue(g, v);
        now.shift = proca::ShiftAfterZoom(p, now, has, v);
    }
    proca::PutGroup(m_Pr, g, now);
    SetVScroll(g);
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

void CProcA::Zoom(int g, int z) {
    if (g >= 0 && g < m_nGraphs)
        OnVertSliderPos(g, z);
}

void CProcA::SetVScroll(int g) {
    if (g < 0 || g >= m_nGraphs || !m_Scroll[g].m_hWnd)
        return;
    const proca::ScrollState s = proca::Scroll(m_usParam[g], proca::GetGroup(m_Pr, g));
    CL::SetScrollBarParam(&m_Scroll[g], s.maximum, s.position, s.page);
    m_Scroll[g].EnableWindow(s.enabled);
}

void CProcA::ScrollGraph(int g, int code, int thumb) {
    if (g < 0 || g >= m_nGraphs)
        return;
    const int p = m_usParam[g];
    proca::Group grp = proca::GetGroup(m_Pr, g);
    const proca::ScrollState s = proca::Scroll(p, grp);
    if (!s.enabled)
        return;
    int position = s.position;
    CL::ScrollReaction(position, code, thumb, 1, 2, s.maximum, 0);
    grp.shift = proca::ShiftOfScrollPos(p, grp, position);
    proca::PutGroup(m_Pr, g, grp);
    SetVScroll(g);
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

void CProcA::OnVScroll(WPARAM w, LPARAM l) {
    for (int g = 0; g < m_nGraphs; ++g)
        if (m_Scroll[g].m_hWnd && LPARAM(m_Scroll[g].m_hWnd) == l)
            ScrollGraph(g, int(LOWORD(w)), int(short(HIWORD(w))));
}

// A live second, as the window base hands it on (once, and only to a live
// window): nothing while a set-up runs; the second mark turns in any case.
void CProcA::OnNewData(UINT second) {
    if (!m_bSubDlg) {
        OnNewDataPr(int(second));
        EnableHorzBtn(false);
    }
    if (m_Second.m_hWnd)
        m_Second.ShowWindow(m_Second.IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

LRESULT CProcA::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_GRAPH_STEP:
        OnGraphStep(w, l);
        break;
    case WM_CURSOR_STATE:
        OnCursorState(w, l);
        break;
    case WM_MEASWND_GOTOSTOP:
        GotoStopFrame();
        break;
    case WM_GRAPH_HOLD:
        OnGraphHold(w, l);
        break;
    case WM_COLORS_CHANGED:
        SetColorsAndLW();
        PaintPictures();
        break;
    case WM_SLIDERBTN_POS:
        OnSliderPos(w);
        break;
    case WM_VSCROLL:
        OnVScroll(w, l);
        return 0;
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
