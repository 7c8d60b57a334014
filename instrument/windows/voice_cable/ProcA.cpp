/*
 * Runs the window that draws one to several graphs of minimum and maximum pairs over time, with
 * zoom, vertical scroll and a cursor. The constructor fixes the regime, which decides the number
 * of graphs and their parameters; OnInitDialog then loads the settings, allocates the buffers and
 * opens the window for data. After that each user action changes the cursor, the interval or one
 * graph's group in m_Pr, and ends in the same chain: SetAxisToPicture where the scale may have
 * changed, SetPointsToPictures, PaintPictures. New measurement data enters through OnNewDataPr,
 * and the destructor writes the settings back.
 */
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

constexpr const char16_t* kChronoRows[8] = {u"LOS", u"AIS", u"LOF", u"LOM", u"CRC", u"RAI", u"MRAI", u"PL"};

// Left and Right each repeat at most once per 150 ms, over every opening.
tagKeyGuard& LeftGuard() {
    // A function-local static outlives the dialog, so closing and reopening the window does not
    // restart the 150 ms.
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

IMPLEMENT_DYNAMIC(CProcA, CTimeSeriesDlg)

// Home, End, Left, Right, rotation and size are the family's.
BEGIN_MESSAGE_MAP(CProcA, CTimeSeriesDlg)
    ON_CBN_SELCHANGE(CProcA::IDC_INTERVAL, &CProcA::OnSelchangeComboInterval)
END_MESSAGE_MAP()

// ---- Construction and settings ----------------------------------------------------------------

CProcA::CProcA(CWnd*, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CTimeSeriesDlg({BYTE(kWindowNumber), kMemBase, kGraphId, kChronoId, kSliderId}, templateId, menuId, toolbarId,
                     globals) {
    // The regime must be known here, since graph count, parameters, settings file and buffers all
    // follow from it. A stored session names its own regime; for a live one a negative kind is
    // raised to 0, and without a source the inherited value stays.
    CMainSource* source = m_pGlobals ? m_pGlobals->m_pSource : nullptr;
    if (source)
        m_nRegKind = Stored() ? source->GetSavedRegAnalog() : std::max(LiveSessionKind(), 0);
    m_nGraphs = proca::GraphCount(m_nRegKind);
    for (int g = 0; g < m_nGraphs; ++g)
        m_usParam[g] = std::uint16_t(proca::GraphParam(m_nRegKind, g));
    // The number of points is derived from the screen size; AllocateBuffers later makes it the
    // fixed size of the arrays.
    m_nCapacity = proca::Capacity(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    for (int i = 0; i < 8; ++i)
        m_strChronoRows[i] = kChronoRows[i];
}

CProcA::~CProcA() {
    LogWindowEvent(LF_WINDOW_EXIT);
    DestroyPictures();
    for (auto& lines : m_pNorm)
        for (tagDPoint*& p : lines) {
            // The norm lines are raw arrays and have to be freed by hand; the other buffers are
            // unique_ptr members and go with the object.
            delete[] p;
            p = nullptr;
        }
    SaveSettingsBoth();
}

void CProcA::SaveSettingsBoth() {
    // m_bReady is set in OnInitDialog after the settings were read. A dialog that was constructed
    // but never shown therefore does not overwrite the files with an empty m_Pr.
    if (!m_pGlobals || !m_bReady)
        return;
    CString session, regime;
    m_pGlobals->GetDataProcessIniFile(session);
    CDataD::GetRegProcessIniFile(m_nRegKind, regime);
    // Both files are handed over, the session's own and the one of the regime; the latter is what
    // a session without its own file starts from.
    proca::SaveSettings(m_Pr, session, regime);
}

void CProcA::AllocateBuffers() {
    // At least one element is allocated even for a capacity of 0. From here on SetPOINT_COUNT
    // clamps to m_nAllocated, so the capacity can shrink but not outgrow the arrays.
    m_nAllocated = std::max(m_nCapacity, 1);
    m_nCapacity = m_nAllocated;
    const std::size_t n = std::size_t(m_nAllocated);
    // The two alarm arrays exist in regime 7 alone; in the others m_pAlarm stays null and must be
    // tested before use.
    if (m_nRegKind == 7)
        for (int k = 0; k < 2; ++k) {
            m_pAlarm[k].reset(new (std::nothrow) std::uint16_t[n]());
            CL::_CHECK_MEM(m_pAlarm[k].get(), kMemBase + 1 + k);
        }
    for (int g = 0; g < m_nGraphs; ++g) {
        for (int k = 0; k < 2; ++k) {
            // Two points per norm line are enough for a straight line from end to end, and match
            // the counts of 2 in m_uNormCounts. The nothrow form yields null on failure, which
            // goes to _CHECK_MEM with a number telling which buffer it was.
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
        // These tables hold plain pointers into the arrays above, so they must be set again if the
        // arrays are ever replaced. Only the first entry is filled.
        m_pLowPtr[g][0] = m_pLow[g].get();
        m_pHighPtr[g][0] = m_pHigh[g].get();
    }
}

void CProcA::SetGraphTimeSec(SYSTEMTIME start, int seconds, int interval, int second) {
    m_stStart = start;
    const bool live = m_pGlobals && Live();
    // Seconds count from 0, so a live session of 60 seconds ends at second 59; a stored one passes
    // its last second as it is. An empty session gives 0, not -1.
    m_nLastSecond = UINT(std::max(live ? seconds - 1 : seconds, 0));
    m_nInterval = std::clamp(interval, 0, proca::kIntervals - 1);
    // Must follow the assignment of m_nInterval, which CursorMax uses to turn the second into a
    // point number.
    m_nCursor = std::max(CursorMax(second), 0);
}

int CProcA::SLIDER_RANGE1(int g) const { return g >= 0 && g < m_nGraphs ? proca::ZoomHalf(m_usParam[g]) : 0; }

int CProcA::SLIDER_RANGE3(int g) const {
    return g >= 0 && g < m_nGraphs ? proca::ZoomMax(m_usParam[g]) - proca::ZoomHalf(m_usParam[g]) : 0;
}

// ---- State ------------------------------------------------------------------------------------

bool CProcA::Stored() const { return m_pGlobals && (m_pGlobals->m_Mode & 4) != 0; }

int CProcA::CursorMax(int second) const { return CMainSource::GetCursorMaxA(second, std::max(m_nInterval, 0)); }

// Nonzero for parameter 2 alone. CursorValue subtracts it, so that graph's values count as a
// deviation from the generator's.
double CProcA::Generator(int g) const {
    return (g >= 0 && g < m_nGraphs && m_usParam[g] == 2 && m_pGlobals && m_pGlobals->m_pSource)
               ? double(m_pGlobals->FREQ_REG_A_D())
               : 0.0;
}

CWnd& CProcA::Button(UINT id) {
    // Any id not listed, not just the interval's own, yields the interval combo.
    switch (id) {
    case IDC_END: return m_End;
    case IDC_HOME: return m_Home;
    case IDC_RIGHT: return m_Right;
    case IDC_LEFT: return m_Left;
    case IDC_SECOND: return m_Second;
    default: return m_Interval;
    }
}

void CProcA::CopySetup() {
    CGlobals& g = *m_pGlobals;
    // In mode 4 the set-up comes from the analog object, otherwise from the shared one. When
    // neither is there, m_Setup keeps its former content.
    if (g.m_Mode == 4 && g.m_pSpAnalog)
        g.m_pSpAnalog->GetAnalogSetup(m_Setup);
    else if (g.m_pASetup)
        m_Setup = *g.m_pASetup;
}

// ---- Framework hooks --------------------------------------------------------------------------

void CProcA::DoDataExchange(CDataExchange* dx) {
    CTimeSeriesDlg::DoDataExchange(dx);
    // All scroll bars are bound, even those of graphs the regime does not use, so the template has
    // to contain each of them.
    for (int g = 0; g < proca::kMaxGraphs; ++g)
        DDX_Control(dx, int(kScrollIds[g]), m_Scroll[g]);
}

BOOL CProcA::OnInitDialog() {
    CBDialog::OnInitDialog();
    LogWindowEvent(LF_WINDOW_ENTER);
    CGlobals& gl = *m_pGlobals;
    CString session, regime;
    gl.GetDataProcessIniFile(session);
    CDataD::GetRegProcessIniFile(m_nRegKind, regime);
    proca::ReadSettings(session, regime, m_nRegKind, m_Pr);
    m_strReadFrom = !session.IsEmpty() && ::GetFileAttributes(session) != INVALID_FILE_ATTRIBUTES ? session : regime;
    // A stored record is taken only as far as it is a view of its parameter.
    for (int g = 0; g < m_nGraphs; ++g) {
        // Applying the stored zoom once more makes the span fit the parameter, whatever the file
        // held. The shift may then move the view just to the edges: a full scale of 100 and a span
        // of 40 leave -30 to 30.
        proca::Group grp = proca::ApplyZoom(m_usParam[g], proca::GetGroup(m_Pr, g), proca::GetGroup(m_Pr, g).zoom);
        const int limit = (proca::Scale(m_usParam[g]).full - grp.span) / 2;
        grp.shift = std::int16_t(std::clamp(int(grp.shift), -limit, limit));
        proca::PutGroup(m_Pr, g, grp);
    }
    AllocateBuffers();
    CreatePictures();

    ShowSourceTitle();
    SetNavBitmaps();
    SetBtnStopFrame();

    // An interval not yet chosen comes out as the first offered.
    FillIntervals(proca::kIntervals, proca::IntervalText);
    m_nBegin = 0;

    EnableHorzBtn(false);
    m_bReady = 1;
    SetAxisToPicture();
    SetFormPositions();
    SetAxisToPicture();
    SetColorsAndLW();
    CopySetup();
    // In mode 4 the data is complete and is drawn at once; in other modes the first drawing comes
    // with OnNewDataPr.
    if (gl.m_Mode == 4) {
        SetPointsToPictures(true);
        PaintPictures();
    }
    m_dwOpened = ::GetTickCount();
    m_nRefreshes = 0;
    m_Second.ShowWindow(SW_HIDE);
    if (gl.m_pFontMark)
        m_Second.SetFont(gl.m_pFontMark);
    // Set last, because OnNewDataPr drops every refresh until then and so cannot draw into a
    // half-built window.
    m_bDataReady = 1;
    return TRUE;
}

void CProcA::OnHelpMF() { CL::PM_ExecuteHelp(u"WinAnalysA"); }
void CProcA::AddPopupMenuItems() { StandardPopupMenu(32772); }
void CProcA::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    // The scroll bars are set again after the new layout, before the graphs are redrawn.
    for (int g = 0; g < m_nGraphs; ++g)
        SetVScroll(g);
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

void CProcA::ProcessSetup() {
    const int length = proca::IntervalSeconds(m_nInterval);
    // Interval 0 passes the cursor's own second. A longer interval passes the end of the averaged
    // stretch: with a length of 60 and the cursor at 2, that is 180.
    CommonSetup(false, -1, length * (m_nInterval == 0 ? m_nCursor : m_nCursor + 1), &m_stStart, 0);
    SetColorsAndLW();
    SetFormPositions();
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

// ---- Navigation --------------------------------------------------------------------------------

void CProcA::OnSelchangeComboInterval() {
    const int n = ChosenInterval(proca::kIntervals);
    // The new maximum is computed with n while m_nInterval still holds the old interval, since
    // CursorOnIntervalChange needs both to carry the cursor over. Only then is the interval
    // replaced, ahead of the redraw that depends on it.
    const int newMax = CMainSource::GetCursorMaxA(LastSecond(), n);
    m_nCursor = proca::CursorOnIntervalChange(StopHeld(), PauseSecond(), CursorMode(), m_nCursor, m_nInterval, n,
                                              LastSecond(), newMax);
    m_nInterval = n;
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
    EnableHorzBtn();
}

// ---- Keys and messages ---------------------------------------------------------------------------

BOOL CProcA::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_GETDLGCODE)
        return FALSE;
    return CTimeSeriesDlg::PreTranslateMessage(msg);
}

// Any key other than VK_LEFT is counted by the right-hand guard.
bool CProcA::ArrowAccepted(int key) { return (key == VK_LEFT ? LeftGuard() : RightGuard()).Accept(::GetTickCount()); }

void CProcA::OnNewDataPr(int second) {
    // While a value is held on a graph, refreshes are dropped so that the picture stands still.
    // The hold runs out by itself after kHoldMs, even if no release arrives; the unsigned
    // difference stays right when the tick counter wraps.
    if (m_dwHold) {
        if (::GetTickCount() - m_dwHold < proca::kHoldMs)
            return;
        m_dwHold = 0;
    }
    if (!m_bDataReady)
        return;
    CBDialog::OnNewData(UINT(std::max(second, 0)));
    // In cursor mode 1 the cursor follows the newest point. In any other mode it stays where the
    // user left it, and is just lifted to 0 if it was still negative.
    if (CursorMode() == 1)
        m_nCursor = CursorMax(second);
    else if (m_nCursor < 0)
        m_nCursor = 0;
    ++m_nRefreshes;
    SetPointsToPictures(true);
    PaintPictures();
}

void CProcA::OnGraphStep(WPARAM w, LPARAM l) {
    // 0xFFFF means no step. Otherwise the low word is a signed step that is subtracted: at zoom 5,
    // a step of 1 gives 4 and 0xFFFE (-2) gives 7.
    if (w == 0xFFFF)
        return;
    const int g = SlotOfId(UINT(l), kGraphId, m_nGraphs);
    if (g < 0)
        return;
    OnVertSliderPos(g, proca::GetGroup(m_Pr, g).zoom - int(short(w)));
}

void CProcA::OnCursorState(WPARAM w, LPARAM l) {
    if (!CursorFromPainter(w, l, true))
        return;
    // In a running live view the next refresh redraws anyway, so the picture is redrawn here only
    // for a stored session or a pause. The buttons are updated in both cases.
    if (Stored() || StopHeld()) {
        SetPointsToPictures(true);
        PaintPictures();
    }
    EnableHorzBtn();
}

void CProcA::OnGraphHold(WPARAM w, LPARAM l) {
    const int point = PointOfColumn(int(l));
    // Zero stands for "no hold", so a tick count that happens to be 0 is raised to 1. A zero w or
    // a column without a point ends the hold.
    m_dwHold = (w != 0 && point != -1) ? std::max<DWORD>(::GetTickCount(), 1) : 0;
    const int g = SlotOfId(UINT(w), kGraphId, m_nGraphs);
    if (g < 0 || !m_pGraph[g])
        return;
    // The value arrays start at m_nBegin: with a begin of 100, point 103 is element 3. Outside the
    // loaded stretch the text stays empty and clears the one shown before.
    const int i = point - m_nBegin;
    CString text;
    if (point != -1 && i >= 0 && i < m_nCount)
        text = proca::ValueText(m_pMin[g][i], m_pMax[g][i]);
    m_pGraph[g]->SetInfoTxt(0, text);
    if (m_pGraph[g]->m_hWnd)
        m_pGraph[g]->Invalidate(FALSE);
}

void CProcA::OnSliderPos(WPARAM w, LPARAM) {
    const int g = SlotOfId(UINT(w), kSliderId, m_nGraphs);
    if (g < 0 || !m_pSlider[g])
        return;
    // The slider tells its position also when it only shows it again.
    const int z = m_pSlider[g]->GetPos();
    if (z != proca::GetGroup(m_Pr, g).zoom)
        OnVertSliderPos(g, z);
}

// Fails when the cursor lies outside the loaded points or MiddleValue has no value for the pair; v
// is then not to be used.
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
    // Neighbouring zoom positions can share a span; the shift is then left alone. When the span
    // does change, the shift is worked out anew with the cursor's value, which must be read before
    // SetPointsToPictures refills the arrays.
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
    // The range is checked here because OnVertSliderPos indexes with g unchecked; the message
    // handlers get theirs from SlotOfId.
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
    // ScrollReaction changes position in place. The shift is then derived from it and the bar set
    // from the stored group, so bar and picture cannot disagree.
    CL::ScrollReaction(position, code, thumb, 1, 2, s.maximum, 0);
    grp.shift = proca::ShiftOfScrollPos(p, grp, position);
    proca::PutGroup(m_Pr, g, grp);
    SetVScroll(g);
    SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

// The bar is recognised by its window handle in l. The thumb position comes from the high word and
// is therefore limited to 16 bits.
void CProcA::OnVScroll(WPARAM w, LPARAM l) {
    for (int g = 0; g < m_nGraphs; ++g)
        if (m_Scroll[g].m_hWnd && LPARAM(m_Scroll[g].m_hWnd) == l)
            ScrollGraph(g, int(LOWORD(w)), int(short(HIWORD(w))));
}

LRESULT CProcA::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_VSCROLL) {
        OnVScroll(w, l);
        return 0;
    }
    // Unlike WM_VSCROLL, which ends here, this message goes on to the base class after the
    // repaint.
    if (msg == WM_COLORS_CHANGED) {
        SetColorsAndLW();
        PaintPictures();
    }
    return CTimeSeriesDlg::WindowProc(msg, w, l);
}
