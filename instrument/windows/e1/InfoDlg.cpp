/*
 * Shows one record of the measurement as a table: defect rows first, then a row for each chosen
 * graph, with a column for port A and one for port B. m_nInterval picks the interval length and
 * m_nCursor the record; the buttons, the interval box, live seconds and a stop change them and
 * then renew the time, buttons and rows. The cursor mode lives in the globals: 1 follows the
 * newest record, 2 stays where the user went. Cell texts come from the free functions at the top,
 * which take their values from the data source.
 */
#include "InfoDlg.h"

#include "CL.h"
#include "DataD.h"
#include "E1TextTables.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "Norms92.h"
#include "PMListCtrl.h"
#include "ProcessRules.h"
#include "RecordStart.h"
#include "StopFrame.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr TCHAR kDash[] = u"\u2013";
constexpr TCHAR kRange[] = u"\u00F7";
// Bits of the defect rows LOS, AIS, LOF, LOM, CRC, RAI, MRAI, PL.
const USHORT kDefectBits[8] = {1, 2, 4, 32, 16, 64, 128, 256};
constexpr UINT kInfoBmpHome[2] = {217, 219}, kInfoBmpEnd[2] = {222, 221}, kInfoBmpRight[2] = {230, 223},
               kInfoBmpLeft[2] = {228, 229};
// Size of a cell buffer including the closing zero, so a text has at most 39 characters. A buffer
// handed to GetInfoData needs this size.
constexpr int kCellChars = 40;

void Copy(TCHAR* out, const CString& s) {
    const int n = std::min(s.GetLength(), kCellChars - 1);
    std::memcpy(out, s.GetString(), sizeof(TCHAR) * std::size_t(n));
    out[n] = 0;
}

// Raw values are integers in fixed steps. A level of 123 is formatted as -12.3, with its sign
// turned, and a jitter of 25 as 0.25; other graphs show the integer as it is.
CString GraphValue(std::uint16_t graph, int value) {
    TCHAR buf[64];
    if (E1Data::IsLevelGraph(graph))
        CL::SWprintf_d(buf, value * -0.1, 4, 1);
    else if (E1Data::IsJitterGraph(graph))
        CL::SWprintf_d(buf, value * 0.01, 6, 3);
    else
        CL::SWprintf_i(buf, value);
    return CString(buf);
}

} // namespace

// ---- Cell text ---------------------------------------------------------------------

void GetInfoData(CGlobals* g, int channel, unsigned char oneDirection, tagE1GistoStruct selector, int kind,
                 int record, TCHAR* text, bool) {
    if (!text)
        return;
    // The dash goes in first, so that each later return without a value leaves a valid text.
    Copy(text, kDash);
    if (!g || !g->m_pSource)
        return;
    CMainSource& source = *g->m_pSource;
    const int mode = g->m_IntervalKind;
    // Group 11 holds measured values, shown as a range; the other groups give a single number from
    // GetInfoLogData.
    if (selector.usGroup != 11) {
        double value = -0.1;
        source.GetInfoLogData(channel, kind, mode, record, record, 1, selector, oneDirection, 100, value);
        // The negative start value means no data and keeps the dash. The upper limit keeps the
        // cast within long long, and a NaN fails the comparison too.
        if (value >= 0 && value < 9.2e18) {
            TCHAR buf[64];
            CL::SWprintf_i(buf, static_cast<long long>(value));
            Copy(text, buf);
        }
        return;
    }
    int minimum = INT_MAX, maximum = INT_MAX;
    // Graph 2 has a call of its own. The index for the rest closes that hole: graph 1 gives 0,
    // graph 3 gives 1 and graph 4 gives 2.
    if (selector.usGraph == 2)
        source.GetFreqData(channel, kind, mode, record, record, 1, 1.0, &minimum, &maximum, nullptr, nullptr);
    else
        source.GetUINTData(channel, selector.usGraph == 1 ? 0 : selector.usGraph - 2, kind, mode, record, record, 1,
                           1.0, &minimum, &maximum, nullptr, nullptr);
    Copy(text, info::RangeText(selector.usGraph, minimum, maximum));
}

// ---- Pure pieces ---------------------------------------------------------------------

namespace info {

// INT_MAX in either bound stands for no value and gives a dash; equal bounds give one number. The
// larger raw value comes first, and since levels turn their sign, raw 100 and 120 put -12.0 before
// -10.0.
CString RangeText(std::uint16_t graph, int minimum, int maximum) {
    if (minimum == INT_MAX || maximum == INT_MAX)
        return kDash;
    CString s = GraphValue(graph, maximum);
    if (minimum != maximum)
        s += CString(kRange) + GraphValue(graph, minimum);
    return s;
}

bool ReadProcessSetupIfPresent(const CString& path, tagE1Pr& out) {
    if (!CL::ReadIniFileFullFN(path, &out, sizeof out, true))
        return false;
    // The count comes from a file, and UpdateList walks at most 16 entries of the set-up.
    if (out.usCount > 16)
        out.usCount = 16;
    return true;
}

void ReadProcessSetup(const CString& path, tagE1Pr& out) {
    if (!ReadProcessSetupIfPresent(path, out))
        process::Defaults(out);
}

// The order of the tests decides: a bit that doesn't apply gives a dash whatever the data say, and
// second wins over first. With bit 4 applicable, first = 4 and second = 0 give I, while second = 4
// gives 1.
LPCTSTR DefectCell(USHORT bit, USHORT first, USHORT second, USHORT applicable) {
    if (!(applicable & bit))
        return kDash;
    if (second & bit)
        return u"1";
    if (first & bit)
        return u"I";
    return u"0";
}

} // namespace info

// ---- The window -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CInfoDlg, CBDialog)

BEGIN_MESSAGE_MAP(CInfoDlg, CBDialog)
    ON_BN_CLICKED(CInfoDlg::IDC_LEFT, &CInfoDlg::OnBtnLeft)
    ON_BN_CLICKED(CInfoDlg::IDC_RIGHT, &CInfoDlg::OnBtnRight)
    ON_CBN_SELCHANGE(CInfoDlg::IDC_INTERVAL, &CInfoDlg::OnSelchangeComboInterval)
    ON_BN_CLICKED(CInfoDlg::IDC_END, &CInfoDlg::OnBtnEnd)
    ON_BN_CLICKED(CInfoDlg::IDC_HOME, &CInfoDlg::OnBtnHome)
    ON_COMMAND(ID_ROTATE_SCREEN, &CInfoDlg::OnRotate)
    ON_BN_CLICKED(CInfoDlg::IDC_CLOSE, &CInfoDlg::OnBtnInfo)
END_MESSAGE_MAP()

CInfoDlg::CInfoDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {
    // Defaults come first so that the set-up is usable even without globals.
    process::Defaults(m_Pr);
    if (!m_pGlobals)
        return;
    CString path;
    m_pGlobals->GetDataProcessIniFile(path);
    if (info::ReadProcessSetupIfPresent(path, m_Pr))
        return;
    // Without a process file of the data itself, the set-up comes from the delay registration's
    // file or the mapping's, and if that can't be read either, from the defaults.
    if (m_pGlobals->m_pGeneralReg && m_pGlobals->IsRegDelay())
        CDataD::GetRegProcessIniFile(1, path);
    else
        CDataD::GetMappingProcessIniFile(path);
    info::ReadProcessSetup(path, m_Pr);
}

CInfoDlg::~CInfoDlg() {
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
    // The list window is destroyed while its object still exists, before m_pList releases it.
    if (m_pList && m_pList->m_hWnd)
        m_pList->DestroyWindow();
}

void CInfoDlg::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_INTERVAL), m_Interval);
    DDX_Control(dx, int(IDC_HOME), m_Home);
    DDX_Control(dx, int(IDC_END), m_End);
    DDX_Control(dx, int(IDC_TIME), m_Time);
    DDX_Control(dx, int(IDC_RIGHT), m_Right);
    DDX_Control(dx, int(IDC_LEFT), m_Left);
    DDX_Control(dx, int(IDC_CLOSE), m_Close);
    DDX_Control(dx, int(IDC_MARK), m_Mark);
}

bool CInfoDlg::Live() const { return (m_pGlobals->m_Mode & 1) != 0; }

// This is a reference into the globals, so a change here also changes the mode that GetInfoData
// passes to the source.
int& CInfoDlg::CursorMode() const { return m_pGlobals->m_IntervalKind; }

int CInfoDlg::CursorMax(int second, int kind) const {
    return m_pGlobals->m_pSource ? m_pGlobals->m_pSource->GetCursorMax(second, kind) : second;
}

bool CInfoDlg::ChannelShown(int port) const { return (port == 0 ? m_Pr.bCanalA : m_Pr.bCanalB) != 0; }

bool CInfoDlg::ChannelHasData(int port) const {
    return m_pGlobals->m_pSource && m_pGlobals->m_pSource->fCanalData(port) != 0;
}

BOOL CInfoDlg::OnCommand(WPARAM w, LPARAM l) {
    switch (LOWORD(w)) {
    // Swallowing IDOK keeps the Enter key from closing the dialog.
    case IDOK:
        return TRUE;
    case ID_HELP_BUTTON:
        OnHelpMF();
        return TRUE;
    default:
        return CBDialog::OnCommand(w, l);
    }
}

LRESULT CInfoDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MEASWND_GOTOSTOP)
        GotoStop();
    return CBDialog::WindowProc(msg, w, l);
}

void CInfoDlg::OnHelpMF() { CL::PM_ExecuteHelp(u"WinAnalysT"); }

void CInfoDlg::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, ID_ROTATE_SCREEN, u"Повернуть экран");
    m_pPopupMenu->AppendMenu(MF_STRING, ID_TO_MAIN_MENU, u"Главное меню");
    m_pPopupMenu->AppendMenu(MF_STRING, ID_APP_EXIT, u"Выход");
}

void CInfoDlg::InitCommandBar(int menuId, bool withToolbar) {
    CBDialog::InitCommandBar(menuId, withToolbar);
    if (ToolbarExists())
        m_pCommandBar->GetToolBarCtrl().HideButton(ID_GENERAL_SETUP);
}

BOOL CInfoDlg::OnInitDialog() {
    CBDialog::OnInitDialog();
    m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    CString title;
    if (m_pGlobals->m_pSource)
        m_pGlobals->m_pSource->GetShortDataType(title);
    SetWindowText(title);
    SetDateTime();
    // The base version is named on purpose: the list doesn't exist yet, and this class's own
    // layout runs further down, once the box and the list are filled.
    if (!CBDialog::SetFormPositions())
        return FALSE;
    tag92 r92;
    CString path92;
    m_pGlobals->GetIniFile92(path92);
    CGlobals::ReadFile92(&path92, &r92);
    // Read before the first UpdateList, since GetInfoData needs it for the cells.
    m_bOneDirection = BYTE(r92.sOneDirection != 0);
    SetlistRep();
    UpdateList();
    m_Home.SetBitmapBtn(kInfoBmpHome[0], kInfoBmpHome[1]);
    m_End.SetBitmapBtn(kInfoBmpEnd[0], kInfoBmpEnd[1]);
    m_Right.SetBitmapBtn(kInfoBmpRight[0], kInfoBmpRight[1]);
    m_Left.SetBitmapBtn(kInfoBmpLeft[0], kInfoBmpLeft[1]);
    CRect left;
    m_Left.GetWindowRect(&left);
    // The left button's height serves as both width and height, which makes the close button
    // square.
    m_Close.SetWindowPos(nullptr, 0, 0, left.Height(), left.Height(), SWP_NOMOVE | SWP_NOZORDER);
    if (m_pGlobals->m_pFontMark)
        m_Close.SetExternFont(m_pGlobals->m_pFontMark);
    SetBtnStopFrame();
    EnableBtn();
    m_nFirstInterval = std::clamp(m_pGlobals->GetFirstInterval(), 0, process::kIntervals - 1);
    const int last = std::clamp(m_pGlobals->m_LastInterval, m_nFirstInterval, process::kIntervals - 1);
    m_Interval.ResetContent();
    for (int k = m_nFirstInterval; k <= last; ++k)
        m_Interval.AddString(process::IntervalText(k));
    m_nInterval = std::clamp(m_nInterval, m_nFirstInterval, last);
    // The box holds only the intervals from m_nFirstInterval on, so its index is shifted: with a
    // first interval of 1, interval 3 is entry 2. SetCurSel sends no change message, so the
    // handler doesn't run here.
    m_Interval.SetCurSel(m_nInterval - m_nFirstInterval);
    SetFormPositions();
    PrepareInfoData();
    m_Mark.ShowWindow(SW_HIDE);
    if (m_pGlobals->m_pFontMark)
        m_Mark.SetFont(m_pGlobals->m_pFontMark);
    return TRUE;
}

void CInfoDlg::SetlistRep() {
    // An existing list is kept as it is; OnFileOrientation resets m_pList first to get a new one.
    if (m_pList)
        return;
    m_pList = std::make_unique<CPMListCtrl>();
    CPMListCtrl& list = *m_pList;
    if (!list.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP,
                       CRect(0, 0, 300, 100), this, IDC_TABLE)) {
        m_pList.reset();
        AfxMessageBox(u"Cannot create  ListReport", MB_ICONHAND);
        return;
    }
    const bool dark = m_pGlobals->m_pGeneralReg && m_pGlobals->m_pGeneralReg->bDarkGraphs;
    list.SetCanalColors(&m_pGlobals->m_Colors);
    list.m_crColors[4] = dark ? RGB(255, 255, 255) : RGB(0, 0, 0);
    list.SetBkColor(m_pGlobals->m_BackColors[dark ? 0 : 1]);
    const CString headers[3] = {u"    Параметр       ", u"        A         ", u"        B         "};
    const UINT formats[3] = {0, 2, 2};
    // The list's colours 0..3 are A dark, A light, B dark, B light.
    const BYTE colors[3] = {4, BYTE(dark ? 0 : 1), BYTE(dark ? 2 : 3)};
    list.SetParam(CPMListCtrl::TYPE_COLUMN, 3, headers, formats, colors);
    if (m_pGlobals->m_pFontGrid)
        list.SetExternFont(m_pGlobals->m_pFontGrid);
    // A row wider than the window (portrait) would put column B out of
    // sight: the value columns lose some of their blanks.
    CRect client;
    GetClientRect(&client);
    if (list.GetRowWidth() + 4 > client.Width()) {
        const CString narrow[3] = {headers[0], u"      A      ", u"      B      "};
        list.SetParam(CPMListCtrl::TYPE_COLUMN, 3, narrow, formats, colors);
    }
}

void CInfoDlg::UpdateList() {
    if (!m_pList || !m_pList->m_hWnd)
        return;
    CMainSource* source = m_pGlobals->m_pSource;
    const bool live = Live();
    // For a port without data these stay 0, and a zero applicable mask turns its cells into
    // dashes.
    USHORT first[2] = {}, second[2] = {}, applicable[2] = {};
    bool data[2];
    for (int p = 0; p < 2; ++p) {
        data[p] = ChannelHasData(p);
        if (!source || !data[p])
            continue;
        source->GetChronoData(p, m_nInterval, m_nCursor, 1, &first[p], &second[p]);
        applicable[p] = E1Data::GetChronoTypeMask(source->fTypeCycle(p, live), source->fPL_Exists(p, live));
    }
    std::vector<std::array<CString, 3>> rows;
    for (int k = 0; k < 8; ++k) {
        // A defect row needs to be chosen in the set-up and is left out when neither port has
        // applicable defects.
        if (!m_Pr.iAlarm[k] || (!applicable[0] && !applicable[1]))
            continue;
        std::array<CString, 3> row{e1text::g_DefectLines[k], {}, {}};
        for (int p = 0; p < 2; ++p) {
            const bool cell = ChannelShown(p) && data[p] && applicable[p];
            row[std::size_t(p) + 1] =
                CString(cell ? info::DefectCell(kDefectBits[k], first[p], second[p], applicable[p]) : kDash) + u" ";
        }
        rows.push_back(row);
    }
    const int count = std::min<int>(m_Pr.usCount, 16);
    const bool delay = m_pGlobals->m_pGeneralReg && m_pGlobals->IsRegDelay();
    for (int i = 0; i < count; ++i) {
        const tagE1GistoStruct& sel = m_Pr.Gisto[i];
        // A delay registration shows only groups above 10; any other hides the delay graphs of
        // group 11 and keeps the rest.
        const bool shown = delay ? sel.usGroup > 10 : !(sel.usGroup == 11 && E1Data::IsDelayGraph(sel.usGraph));
        if (!shown)
            continue;
        std::array<CString, 3> row;
        E1Data::GetGroupAndGraphText(&sel, row[0]);
        for (int p = 0; p < 2; ++p) {
            TCHAR text[kCellChars] = u"\u2013";
            // A record past the last second keeps its dash. The cast matters: compared as
            // unsigned, a negative cursor would become a huge number.
            if (ChannelShown(p) && data[p] && int(m_nLastSecond) >= m_nCursor)
                GetInfoData(m_pGlobals, p, m_bOneDirection, sel, m_nInterval, m_nCursor, text);
            row[std::size_t(p) + 1] = CString(text) + u" ";
        }
        rows.push_back(row);
    }
    CPMListCtrl& list = *m_pList;
    // Rows are built anew only when their number changes. Otherwise just columns 1 and 2 are
    // replaced and the names in column 0 stay, so a change of names at an equal count would need
    // m_bRowsBuilt cleared.
    if (!m_bRowsBuilt || list.GetItemCount() != int(rows.size())) {
        list.DeleteAllItems0();
        for (const auto& row : rows)
            list.AppendRow(row.data());
        m_bRowsBuilt = true;
    } else {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const TCHAR* cells[2] = {rows[r][1], rows[r][2]};
            list.ReplacePartOfRow(int(r), cells, 1, 3);
        }
    }
    list.Invalidate(FALSE);
}

CString CInfoDlg::TimeText() const {
    CString text;
    if (m_Time.m_hWnd)
        m_Time.GetWindowText(text);
    return text;
}

void CInfoDlg::SetDateTime() {
    if (!m_Time.m_hWnd)
        return;
    CString text;
    // A start that was never set has year 0, from which no CTime can be made; the time text then
    // stays empty.
    if (m_stStart.wYear >= 1971) {
        const CTime start(m_stStart);
        const bool joinedDays = m_pGlobals->m_Mode == 12;
        const CTime t = start + CTimeSpan(E1RecordStartSeconds(m_nInterval, m_nCursor, joinedDays));
        CL::PMDateTimeFormatC(&t, text, 0);
    }
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    // The stop second is turned into a record of the current interval, so the mark appears only on
    // the record that holds the stop.
    if (PauseHeld() && sf && sf->GetHeaderPtrS() && m_nCursor == CursorMax(sf->GetHeaderPtrS()->iSec, m_nInterval))
        CDataD::AddStopSymbol(text);
    m_Time.SetWindowText(text);
}

void CInfoDlg::EnableBtn() {
    if (!m_Home.m_hWnd)
        return;
    const bool held = PauseHeld();
    // These limits are what OnBtnLeft and OnBtnRight rely on, as they step the cursor without a
    // check. While a pause is held, all four buttons are off.
    const bool back = !held && m_nCursor >= 1;
    const bool ahead = !held && m_nCursor < CursorMax(int(m_nLastSecond), m_nInterval);
    m_Home.EnableWindow(back);
    m_Left.EnableWindow(back);
    m_End.EnableWindow(ahead);
    m_Right.EnableWindow(ahead);
}

void CInfoDlg::PrepareInfoData() {
    // Only records of interval 0 are prepared, and only up to the last second received.
    if (m_nInterval != 0 || m_nCursor > int(m_nLastSecond) || !m_pGlobals->m_pSource)
        return;
    for (int p = 0; p < 2; ++p)
        if (ChannelShown(p) && ChannelHasData(p))
            m_pGlobals->m_pSource->PrepareInfoSecDataInMnt(p, m_nCursor);
}

// The data are prepared before UpdateList reads them; callers set the cursor, the interval and the
// mode beforehand.
void CInfoDlg::Refresh() {
    PrepareInfoData();
    SetDateTime();
    SetBtnStopFrame();
    EnableBtn();
    UpdateList();
}

void CInfoDlg::OnBtnLeft() {
    --m_nCursor;
    // Mode 2 pins the cursor; in mode 1 the next live second would pull it back to the newest
    // record.
    CursorMode() = 2;
    Refresh();
}

void CInfoDlg::OnBtnRight() {
    // The mode is left alone, so stepping to the newest record doesn't resume following it, while
    // End does so in a live session.
    ++m_nCursor;
    Refresh();
}

void CInfoDlg::OnBtnHome() {
    CursorMode() = 2;
    m_nCursor = 0;
    Refresh();
}

void CInfoDlg::OnBtnEnd() {
    if (Live())
        CursorMode() = 1;
    m_nCursor = CursorMax(int(m_nLastSecond), m_nInterval);
    Refresh();
}

void CInfoDlg::OnRestart() {
    if (!PauseHeld())
        OnBtnEnd();
}

void CInfoDlg::GotoStop() {
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    if (!sf || !sf->GetHeaderPtrS())
        return;
    // The stop time is in seconds and the cursor counts records, hence the conversion through
    // CursorMax.
    m_nCursor = CursorMax(sf->GetHeaderPtrS()->iSec, m_nInterval);
    PrepareInfoData();
    SetDateTime();
    UpdateList();
    SetBtnStopFrame();
    EnableBtn();
}

// Posting lets the button's click handler return before the window closes.
void CInfoDlg::OnBtnInfo() { PostMessage(WM_CLOSE); }

void CInfoDlg::OnSelchangeComboInterval() {
    int n = m_Interval.GetCurSel() + m_nFirstInterval;
    // With nothing selected the last entry counts: first interval 1 and four entries give 4. An
    // empty box can give -1, which the clamp raises to 0.
    if (m_Interval.GetCurSel() < 0)
        n = m_Interval.GetCount() - 1 + m_nFirstInterval;
    n = std::clamp(n, 0, process::kIntervals - 1);
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    const bool held = PauseHeld() && sf && sf->GetHeaderPtrS();
    // The new cursor depends on both the old and the new interval, so m_nInterval is changed only
    // afterwards.
    m_nCursor = process::CursorOnIntervalChange(held, held ? sf->GetHeaderPtrS()->iSec : 0, CursorMode(), m_nCursor,
                                    m_nInterval, n, int(m_nLastSecond), CursorMax(int(m_nLastSecond), n));
    m_nInterval = n;
    Refresh();
}

// A live second from the window base (a stored session never gets one);
// the second mark turns with it.
void CInfoDlg::OnNewData(UINT second) {
    if (m_Mark.m_hWnd)
        m_Mark.ShowWindow(m_Mark.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    CBDialog::OnNewData(second);
    if (CursorMode() == 1)
        m_nCursor = CursorMax(int(m_nLastSecond), m_nInterval);
    const bool live = Live();
    if (live) {
        // The last second is one behind the arriving one: 61 gives 60, and 0 stays at 0.
        m_nLastSecond = UINT(std::max(int(second) - 1, 0));
        if (m_nInterval == 0 && CursorMode() == 1)
            m_nCursor = CursorMax(int(second) - 1, 0);
    }
    if (CursorMode() == 2 && m_nCursor < 0)
        m_nCursor = 0;
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    // While a pause is held, seconds past the stop still advance m_nLastSecond, but the table and
    // the time text are not renewed.
    if (live && PauseHeld() && sf && sf->GetHeaderPtrS() && int(m_nLastSecond) > sf->GetHeaderPtrS()->iSec)
        return;
    PrepareInfoData();
    SetDateTime();
    UpdateList();
    SetBtnStopFrame();
    EnableBtn();
}

int CInfoDlg::SetFormPositions() {
    if (!CBDialog::SetFormPositions())
        return 0;
    // The base class can ask for a layout before the controls exist; this still counts as success.
    if (!m_Interval.m_hWnd)
        return 1;
    CRect client, combo;
    GetClientRect(&client);
    m_Interval.GetWindowRect(&combo);
    int left = 4;
    if (ToolbarExists()) {
        CRect bar;
        m_pCommandBar->GetWindowRect(&bar);
        ScreenToClient(&bar);
        left = bar.right + 4;
    }
    CWnd* row[] = {&m_Interval, &m_Home, &m_Left, &m_Right, &m_End, &m_Close};
    CL::SetCtrlPosition(left, client.Width() - 2, 2, 1, int(std::size(row)), row, &m_Time, &m_Mark);
    if (m_pList && m_pList->m_hWnd) {
        // The 4 extra pixels leave room for the border. A row width of 500 in a client of 800
        // gives a table of 504 starting at 148; a table wider than the client is cut to it.
        const int width = std::min(m_pList->GetRowWidth() + 4, client.Width());
        // The table starts below the taller of the interval box and the toolbar. In a very low
        // client the height left could be negative, so it is limited to 0 below.
        const int top = std::max(combo.Height(), m_nToolbarHeight) + 4;
        const int height = std::min(m_pList->GetListHeight() + 6, client.Height() - top);
        m_pList->MoveWindow((client.Width() - width) / 2, top, width, std::max(height, 0));
    }
    return 1;
}

void CInfoDlg::OnFileOrientation() {
    CBDialog::OnFileOrientation();
    // The table's columns follow the new width.
    if (m_pList) {
        if (m_pList->m_hWnd)
            m_pList->DestroyWindow();
        m_pList.reset();
        // The new list is empty, so UpdateList has to append rows rather than replace cells.
        m_bRowsBuilt = false;
        SetlistRep();
        UpdateList();
    }
    SetFormPositions();
}
