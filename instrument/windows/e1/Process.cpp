/*
 * Runs a window of E1 statistics over time: it loads settings, tracks the cursor and turns user
 * input and new data into redraws. The record m_Pr is read in the constructor and saved in the
 * destructor. In between, the graphs work on m_Active, a list built from that record, so changes
 * made on a graph must be folded back before m_Pr is saved or edited. Handlers first change the
 * interval, cursor or graph choice, then set the axes, refill the points and paint. New seconds
 * enter through OnNewDataPr, which a held point pauses for a limited time.
 */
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
#include <utility>

namespace {

// Handed to ChooseSettingsFile as its test for a usable path; an empty path counts as a missing
// file.
bool FileExists(const CString& path) {
    return !path.IsEmpty() && ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

IMPLEMENT_DYNAMIC(CProcess, CTimeSeriesDlg)

// Home, End, Left, Right, rotation and size are the family's.
BEGIN_MESSAGE_MAP(CProcess, CTimeSeriesDlg)
    ON_BN_CLICKED(CProcess::IDC_INFO, &CProcess::OnBtnInfo)
    ON_CBN_SELCHANGE(CProcess::IDC_INTERVAL, &CProcess::OnSelchangeComboInterval)
    ON_BN_CLICKED(CProcess::IDC_UP, &CProcess::OnBtnPictUp)
    ON_BN_CLICKED(CProcess::IDC_DOWN, &CProcess::OnBtnPictDn)
    ON_BN_CLICKED(CProcess::IDC_PGUP, &CProcess::OnBtnPictPgUp)
    ON_BN_CLICKED(CProcess::IDC_PGDN, &CProcess::OnBtnPictPgDn)
    ON_BN_CLICKED(CProcess::IDC_CHECK_A, &CProcess::OnCheckA)
    ON_BN_CLICKED(CProcess::IDC_CHECK_B, &CProcess::OnCheckB)
END_MESSAGE_MAP()

// ---- Construction and settings ------------------------------------------------------------

CProcess::CProcess(CWnd*, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CTimeSeriesDlg({kWindowNumber, kMemBase, kGraphId, kChronoId, kSliderId}, templateId, menuId, toolbarId,
                     globals) {
    CMainSource* source = m_pGlobals ? m_pGlobals->m_pSource : nullptr;
    // Without a source, or with a negative answer from it, the kind falls back to 0.
    m_nRegKind = source ? std::max(source->GetRegSTCD(), 0) : 0;
    const bool delay = m_nRegKind == 1;
    CString session;
    if (m_pGlobals)
        m_pGlobals->GetDataProcessIniFile(session);
    m_strReadFrom = process::ChooseSettingsFile(session, delay, m_nRegKind, FileExists);
    // The mask has bit 0 for A and bit 1 for B, while m_bChannels is their number: mask 2 gives 1
    // channel, mask 3 gives 2.
    const BYTE inUse = PortsInUse();
    m_bChannels = BYTE(((inUse & 1) ? 1 : 0) + ((inUse & 2) ? 1 : 0));
    process::ReadSettings(m_strReadFrom, m_bChannels, inUse, m_Pr);
    // The capacity depends on the channel count, and AllocateBuffers depends on the capacity, so
    // this order must stay.
    m_uPointCount =
        process::PointCapacity(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), m_bChannels);
    SetGistoCount();
    AllocateBuffers();
}

CProcess::~CProcess() {
    LogWindowEvent(LF_WINDOW_EXIT);
    DestroyPictures();
    SaveSettingsBoth();
}

// Writes one record to two files: the session's own and a second one chosen by the registration
// kind. RestoreGisto comes first because scale and readout changes are made in m_Active and would
// otherwise be lost.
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
    // At least one element is allocated, even for a capacity of 0. The trailing parentheses below
    // zero the arrays, so unfilled points read as 0.
    const UINT n = std::max<UINT>(m_uPointCount, 1);
    m_pControlBuf.reset(new (std::nothrow) BYTE[n]());
    // Each kind of buffer passes its own number: 64001 here, 64002 and 64003 for the chronogram
    // pair, 64004 to 64006 for the graphs.
    CL::_CHECK_MEM(m_pControlBuf.get(), kMemBase + 1);
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 2; ++k) {
            m_pChronoBuf[c][k].reset(new (std::nothrow) USHORT[n]());
            CL::_CHECK_MEM(m_pChronoBuf[c][k].get(), kMemBase + 2 + k);
        }
        // These arrays are indexed by slot and then channel, whereas the chronogram buffers above
        // have the channel first.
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

// Rebuilds m_Active from m_Pr and fits the scroll position to it. bVisible holds the count less
// one: with bVisible 2 and 5 active graphs, 3 are visible and the first may be 0 to 2, so an old
// first graph of 4 becomes 2.
void CProcess::SetGistoCount() {
    m_nActiveCount = process::BuildActive(m_Pr, m_nRegKind == 1, m_Active);
    m_nVisible = std::min<int>(m_Pr.bVisible + 1, m_nActiveCount);
    m_nFirstGraph = std::clamp(m_nFirstGraph, 0, std::max(m_nActiveCount - m_nVisible, 0));
}

void CProcess::RestoreGisto() { process::RestoreActive(m_Pr, m_nRegKind == 1, m_Active, m_nActiveCount); }

// A negative oldInterval means there is no earlier scale to convert, so the values are set with a
// step of 0. Otherwise they are converted from the old interval to m_nInterval, which must already
// hold the new one.
void CProcess::SetEffValues(int oldInterval) {
    for (int i = 0; i < m_nActiveCount; ++i) {
        if (oldInterval < 0)
            E1Data::SetEffVal(&m_Active[i], m_nInterval, 0);
        else
            E1Data::ChangeEffVal(&m_Active[i], m_nInterval, oldInterval);
    }
}

void CProcess::SetGraphTimeSec(SYSTEMTIME start, int seconds, int interval, int second) {
    // Runs first because CursorMax converts the second with m_nInterval, which is set in there.
    // The 0 is only a temporary cursor.
    SetGraphTime(start, seconds, interval, 0);
    m_nCursor = std::clamp(CursorMax(std::max(second, 0)), 0, std::max(int(m_nLastSecond), 0));
}

void CProcess::SetGraphTime(SYSTEMTIME start, int seconds, int interval, int cursor) {
    m_stStart = start;
    const bool live = m_pGlobals && Live();
    // For live data the last second is the index of the newest one, for a stored session the count
    // itself: 60 seconds give 59 live and 60 stored.
    m_nLastSecond = UINT(std::max(live ? seconds - 1 : seconds, 0));
    m_nInterval = std::clamp(interval, 0, process::kIntervals - 1);
    m_nCursor = cursor;
}

// ---- State --------------------------------------------------------------------------------

int CProcess::CursorMax(int second) const { return CursorMaxAt(second, std::max(m_nInterval, 0)); }

// The record of the second at the interval; in a stored session never past
// the last record it holds there (its second count is one past its last
// second, and its last record at a coarser interval may be the one before):
// a cursor past them has nothing to show.
int CProcess::CursorMaxAt(int second, int interval) const {
    // Takes the interval as an argument so that a caller can ask about one that is not yet in
    // m_nInterval.
    CMainSource* source = m_pGlobals ? m_pGlobals->m_pSource : nullptr;
    if (!source)
        return second / process::IntervalSeconds(interval);
    const int cursor = source->GetCursorMax(second, interval);
    if (!(m_pGlobals->m_Mode & 4))
        return cursor;
    // Holds the highest record index over the channels in use; -1 means none of them has a record,
    // and then no limit applies. Counts of 10 and 12 give 11, so a cursor of 12 becomes 11.
    int last = -1;
    for (int c = 0; c < 2; ++c)
        if (ChannelInUse(c))
            last = std::max(last, int(source->GetRecCount(c, interval)) - 1);
    return last >= 0 ? std::min(cursor, last) : cursor;
}

// Tells whether the source has the channel at all, false without a source. ChannelShown is the
// user's choice, and code that reads channel data tests both.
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

// Returns true when the number of channels has changed, which tells the caller to lay the window
// out again. A count of 0 is ignored, so the last known channels stay.
bool CProcess::UpdateChannels() {
    const BYTE inUse = PortsInUse();
    const BYTE channels = BYTE(((inUse & 1) ? 1 : 0) + ((inUse & 2) ? 1 : 0));
    if (channels == m_bChannels || channels == 0)
        return false;
    // The buffers were sized for fewer channels, so they hold the points of more.
    m_bChannels = channels;
    // A lone channel must be shown: ShowChecks disables its box, so the user could not switch it
    // on.
    if (channels == 1)
        (inUse & 1 ? m_Pr.bCanalA : m_Pr.bCanalB) = 1;
    ShowChecks();
    return true;
}

void CProcess::ShowChecks() {
    // The settings can change before the check boxes have windows; OnInitDialog calls this again
    // once they do.
    if (!m_CheckA.m_hWnd)
        return;
    m_CheckA.SetCheck(m_Pr.bCanalA ? BST_CHECKED : BST_UNCHECKED);
    m_CheckB.SetCheck(m_Pr.bCanalB ? BST_CHECKED : BST_UNCHECKED);
    m_CheckA.ShowWindow(ChannelInUse(0) ? SW_SHOW : SW_HIDE);
    // Each box is enabled only if the other channel is in use, since one of the two has to stay
    // shown.
    m_CheckA.EnableWindow(ChannelInUse(1));
    m_CheckB.ShowWindow(ChannelInUse(1) ? SW_SHOW : SW_HIDE);
    m_CheckB.EnableWindow(ChannelInUse(0));
}

bool CProcess::ChannelShown(int c) const { return (c == 0 ? m_Pr.bCanalA : m_Pr.bCanalB) != 0; }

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
    // IDC_INFO lands here, and so does any id not listed above.
    default: return m_Info;
    }
}

// ---- Framework hooks ----------------------------------------------------------------------

void CProcess::DoDataExchange(CDataExchange* dx) {
    CTimeSeriesDlg::DoDataExchange(dx);
    // The first pair spells out its type so that the element type of the list can be deduced from
    // it; the others convert to it.
    for (auto [id, control] : {std::pair<UINT, CWnd*>{IDC_UP, &m_Up}, {IDC_DOWN, &m_Down}, {IDC_PGUP, &m_PgUp},
                               {IDC_PGDN, &m_PgDn}, {IDC_INFO, &m_Info}, {IDC_CHECK_B, &m_CheckB},
                               {IDC_CHECK_A, &m_CheckA}})
        DDX_Control(dx, int(id), *control);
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
    // The values are set in the full record, and the second SetGistoCount copies them into the
    // active list. The loop is limited to kMaxGisto in case the stored count is larger than the
    // array.
    for (int i = 0; i < std::min<int>(m_Pr.usCount, e1pr::kMaxGisto); ++i)
        E1Data::SetEffVal(&m_Pr.Gisto[i], m_nInterval, 0);
    SetGistoCount();
    CreatePictures();
    SetEffValues(-1);
    SetColorsAndLW();
    // The data exchange run by the base class attaches the control members, so bitmaps, fonts and
    // check states are set after it.
    CBDialog::OnInitDialog();
    LogWindowEvent(LF_WINDOW_ENTER);
    ShowSourceTitle();
    SetNavBitmaps();
    m_Up.SetBitmapBtn(kBmpUp[0], kBmpUp[1]);
    m_Down.SetBitmapBtn(kBmpDown[0], kBmpDown[1]);
    m_PgUp.SetBitmapBtn(kBmpPgUp[0], kBmpPgUp[1]);
    m_PgDn.SetBitmapBtn(kBmpPgDn[0], kBmpPgDn[1]);
    SetBtnStopFrame();
    if (m_pGlobals->m_pFontMark) {
        m_Info.SetExternFont(m_pGlobals->m_pFontMark);
        m_Second.SetFont(m_pGlobals->m_pFontMark);
    }
    // Makes the info button a square with the height of the Left button.
    CRect left;
    m_Left.GetWindowRect(&left);
    m_Info.SetWindowPos(nullptr, 0, 0, left.Height(), left.Height(), SWP_NOMOVE | SWP_NOZORDER);

    FillIntervals(process::kIntervals, process::IntervalText);
    ShowChecks();

    m_nBegin = 0;
    EnableHorzBtn(false);
    EnableGraphBtn(false);
    SetFormPositions();
    SetAxisToPicture();
    // The same test as in FullRefill: a full refill is forced only once the last second is above
    // 2.
    SetPointsToPictures(m_nLastSecond > 2);
    m_Second.ShowWindow(SW_HIDE);
    for (CWnd* w : {static_cast<CWnd*>(&m_Info), static_cast<CWnd*>(&m_Up), static_cast<CWnd*>(&m_Down),
                    static_cast<CWnd*>(&m_PgUp), static_cast<CWnd*>(&m_PgDn)})
        w->ShowWindow(SW_SHOW);
    return TRUE;
}

void CProcess::OnHelpMF() { CL::PM_ExecuteHelp(u"WinAnalys"); }

void CProcess::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    // The item has the id of the info button. A menu command and BN_CLICKED both carry code 0, so
    // the choice reaches OnBtnInfo through the same map entry.
    m_pPopupMenu->AppendMenu(MF_STRING, IDC_INFO, u"Таблица");
    StandardPopupMenu(32772);
}

void CProcess::OnFileOrientation() {
    // The rotation is requested before the window is sized and laid out, as both depend on the new
    // screen shape.
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
}

// ---- Navigation ----------------------------------------------------------------------------

void CProcess::ShowFirstGraph(int first) {
    // The clamp lets the scroll buttons ask for a position out of range. With 7 active and 3
    // visible graphs the last position is 4, so Down at 4 asks for 5 and stays.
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

void CProcess::OnSelchangeComboInterval() {
    const int n = ChosenInterval(process::kIntervals);
    const int old = m_nInterval;
    const bool held = StopHeld();
    // The newest record at the new interval, computed while m_nInterval still holds the old one
    // that the cursor conversion needs.
    const int follow = CursorMaxAt(int(m_nLastSecond), n);
    m_nCursor = process::CursorOnIntervalChange(held, held ? PauseSecond() : 0, CursorMode(), m_nCursor, old, n,
                                                int(m_nLastSecond), follow);
    m_nCursor = std::min(m_nCursor, follow);
    m_nInterval = n;
    // Must follow the change of m_nInterval, because the scales are converted from old to the
    // current value.
    SetEffValues(old);
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
    PaintPictures();
    EnableHorzBtn();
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
    // A disabled button gets no keys, so when a scroll button goes grey the dialog takes the focus
    // and the arrow keys keep working.
    if (moveFocus && ((wasUp && !up) || (wasDown && !down)))
        SetFocus();
}

void CProcess::OnCheckA() {
    m_Pr.bCanalA = m_CheckA.GetCheck() == BST_CHECKED ? 1 : 0;
    // One channel always stays shown: clearing A while B is off switches B on. SetCheck sends no
    // click, so the record is changed here as well.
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
    // The mirror of OnCheckA: clearing the last shown channel brings A back.
    if (!m_Pr.bCanalA && !m_Pr.bCanalB) {
        m_Pr.bCanalA = 1;
        m_CheckA.SetCheck(BST_CHECKED);
    }
    SetFormPositions();
    SetAxisToPicture();
    Redraw();
}

void CProcess::OnBtnInfo() {
    // The close is sent, so it is finished before the request goes out. The cursor and interval
    // are read afterwards, so the object must outlive its window's WM_CLOSE.
    SendMessage(WM_CLOSE);
    ::Sleep(100);
    if (m_pGlobals && m_pGlobals->m_hMainProg)
        ::PostMessage(m_pGlobals->m_hMainProg, WM_OPEN_INFO_VIEW, WPARAM(m_nCursor), LPARAM(m_nInterval));
    else if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_OPEN_INFO_VIEW, WPARAM(m_nCursor), LPARAM(m_nInterval));
}

// ---- Keys and messages -------------------------------------------------------------------

bool CProcess::ArrowAccepted(int key) { return process::KeyAccepted(key, ::GetTickCount()); }

void CProcess::OnUpDownKey(int key) {
    if (key == VK_UP)
        OnBtnPictUp();
    else
        OnBtnPictDn();
}

void CProcess::OnNewDataPr(int second) {
    // m_dwHold is the tick count at which a point was pressed, 0 for none. Until kHoldMs has
    // passed, new data does not move or repaint the picture; after that the hold is dropped and
    // the update goes on as usual.
    if (m_dwHold) {
        if (::GetTickCount() - m_dwHold <= process::kHoldMs) {
            // The held point stays, but the newest record is known: End
            // goes there, not to the second the hold began at.
            if (Live())
                m_nLastSecond = UINT(std::max(second - 1, 0));
            return;
        }
        m_dwHold = 0;
    }
    CBDialog::OnNewData(UINT(std::max(second, 0)));
    // In mode 1 the cursor follows the newest record; in mode 2 it stays where the user put it.
    if (CursorMode() == 1)
        m_nCursor = CursorMax(second);
    if (Live()) {
        m_nLastSecond = UINT(std::max(second - 1, 0));
        // The count is one past the newest second, which matters at one second per point: for
        // second 100 the last second is 99 and the cursor follows 99.
        if (m_nInterval == 0 && CursorMode() == 1)
            m_nCursor = CursorMax(second - 1);
    }
    if (CursorMode() == 2 && m_nCursor < 0)
        m_nCursor = 0;
    // A live window opened before the first second knows its channels only now.
    const bool channels = UpdateChannels();
    // SetControlMask stands first so that it runs on every update; behind a true channels it would
    // be skipped.
    if (SetControlMask() || channels)
        SetFormPositions();
    if (channels)
        SetAxisToPicture();
    SetPointsToPictures(true);
    PaintPictures();
}

// Handles steps from the graphs and from the control strip, told apart by the sender's id in l. Id
// 2054 is slot 2, as the graph ids start at 2052.
void CProcess::OnGraphStep(WPARAM w, LPARAM l) {
    const int id = int(l);
    const int e = id - int(kGraphId);
    if (e >= 0 && e < m_nVisible) {
        tagE1GistoStruct& g = SlotGraph(e);
        // Exactly 0xFFFF switches the readout. Any other value is a signed step in the low 16
        // bits, so 0xFFFE means -2.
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
    // A step on the control strip moves the cursor, but not during a stop.
    if (id != int(kControlId) || StopHeld() || !m_pGlobals->m_pSource)
        return;
    int target = m_pGlobals->m_pSource->GetNewControlSec(m_nCursor, int(short(w)), m_nInterval);
    target = std::min(target, int(m_nLastSecond) / process::IntervalSeconds(m_nInterval));
    if (target == m_nCursor)
        return;
    // Once the user has moved the cursor it must no longer follow new data, or the next second
    // would pull it back.
    if (CursorMode() == 1)
        CursorMode() = 2;
    m_nCursor = std::max(target, 0);
    TellPainters();
    Redraw();
}

void CProcess::OnCursorState(WPARAM w, LPARAM l) {
    if (CursorFromPainter(w, l, false))
        Redraw();
}

void CProcess::OnGraphHold(WPARAM w, LPARAM l) {
    const int point = int(l);
    const int absolute = PointOfColumn(point);
    // Pressing a point starts the hold that OnNewDataPr checks; releasing it, with column -1, ends
    // the hold.
    m_dwHold = (w != 0 && point != -1) ? ::GetTickCount() : 0;
    CMainSource* source = m_pGlobals->m_pSource;
    // Only at the one-second interval are the details of the second requested, for each shown
    // channel, before the texts below are built.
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
        // Stays empty on release, which clears the text shown for the channel.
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
    // The slider runs opposite to the scale: with a maximum of 10, position 3 gives step 7 and
    // position 0 gives 10.
    const int step = E1Data::GetMaxEffVal(&g, m_nInterval) - m_pSlider[e]->GetPos();
    if (step == g.iEffVal)
        return;
    g.iEffVal = step;
    SetAxisToPicture();
    SetPointsToPictures(m_nLastSecond > 2);
    if (m_pGraph[e]->m_hWnd)
        m_pGraph[e]->Invalidate(FALSE);
}

// ---- Set-up --------------------------------------------------------------------------------

void CProcess::ProcessSetup() {
    // Brings the changes made on the graphs into m_Pr, so the dialog starts from them and the
    // comparison below does not take them for the user's edits.
    RestoreGisto();
    auto* dlg = new (std::nothrow) CPrSetup(this);
    CL::_CHECK_MEM(dlg, kMemBase + 13);
    m_pSetup = dlg;
    m_pTblSetup = dlg;
    dlg->m_pGlobals = m_pGlobals;
    dlg->SetPrSetupData(&m_Pr);
    const int length = process::IntervalSeconds(m_nInterval);
    // At one second per point this is the cursor's own second; at coarser intervals it is the end
    // of the record, so cursor 2 at 60 seconds gives 180.
    dlg->m_nSecond = m_nInterval == 0 ? length * m_nCursor : length * (m_nCursor + 1);
    dlg->m_stTime = m_stStart;
    const INT_PTR result = dlg->DoModal();
    // The result is ignored when the dialog ended because the set-up is being closed from outside,
    // even if it reads IDOK.
    if (!m_bSetupClosing && result == IDOK) {
        tagE1Pr pr;
        dlg->GetPrSetupData(&pr);
        const GeneralReg* reg = dlg->GetGeneralRegPtr();
        const bool recordChanged = std::memcmp(&pr, &m_Pr, sizeof pr) != 0;
        const bool regChanged =
            m_pGlobals->m_pGeneralReg && std::memcmp(reg, m_pGlobals->m_pGeneralReg, sizeof(GeneralReg)) != 0;
        const bool recording = m_pGlobals->m_Recording != 0;
        // One question covers both records, and any answer but Yes drops both. If only the general
        // registration data changed during a recording, it is taken over without asking.
        if (recordChanged || (regChanged && !recording)) {
            if (CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
                if (recordChanged) {
                    m_Pr = pr;
                    if (m_Pr.bVisible > process::kMaxVisibleMinus1)
                        m_Pr.bVisible = process::kMaxVisibleMinus1;
                    // The graph list may be a different one now, so the view returns to its top
                    // before the list is rebuilt.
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
    // From here on the steps run after a cancel too, so the window is always rebuilt from the
    // settings in force.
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
    // Both pointers are cleared before the dialog is destroyed, so nothing can reach it through
    // them while it goes.
    m_pTblSetup = nullptr;
    m_pSetup = nullptr;
    if (dlg->m_hWnd)
        dlg->DestroyWindow();
    delete dlg;
}
