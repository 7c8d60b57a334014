/*
 * Shows one result table of a live or stored measurement as two lists, one per channel, with
 * verdict labels, a norms line and the session time. Describe gathers the window's state into a
 * session record, and the figures, headers and labels are computed from that record, so covered
 * time, data mode and limits have to be current before it is taken. Choosing a table, changing the
 * norms or rotating the screen goes through SetFormPositions, which rebuilds the lists, fills them
 * and places the controls. A live second takes the shorter path through OnNewData, which replaces
 * cells in the existing rows. m_bBusy holds that refresh back while a setup dialog is open.
 */
#include "Tables.h"

#include "CL.h"
#include "DataD.h"
#include "E1TextTables.h"
#include "Globals.h"
#include "LF.h"
#include "LimitsDlg.h"
#include "MainSource.h"
#include "StopFrame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short kEventEnter = 1056;
constexpr short kEventExit = 1057;
[[maybe_unused]] constexpr int kWindowCode = 3;
// Width a label is created with, and the one PlaceControls falls back to when the label's window
// has no width.
constexpr int kLabelWidth = 300;

} // namespace

IMPLEMENT_DYNAMIC(CTables, CBDialog)

BEGIN_MESSAGE_MAP(CTables, CBDialog)
    ON_CBN_SELCHANGE(CTables::IDC_TABLES, &CTables::OnSelchangeComboTables)
    ON_BN_CLICKED(CTables::IDC_NORMS, &CTables::OnNormsButton)
END_MESSAGE_MAP()

CTables::CTables(CWnd*, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(nullptr, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {
    // Without globals the members keep their defaults; the destructor makes the same test, so no
    // settings are written either.
    if (!m_pGlobals)
        return;
    const int kind = m_pGlobals->m_pSource ? m_pGlobals->m_pSource->GetRegSTCD() : 0;
    m_uRegKind = UINT(std::max(kind, 0));
    // A failed read leaves zeros, which means table 0; LoadCmbTables later corrects a stored table
    // that the session does not have.
    if (!CL::ReadIniFile(SettingsName(int(m_uRegKind)), &m_Settings, sizeof m_Settings))
        std::memset(&m_Settings, 0, sizeof m_Settings);
    // Kept for OnNorm92, which drops an edit if recording has started or stopped since the window
    // was built.
    m_bRecordingAtStart = m_pGlobals->m_Recording;
    CString path;
    m_pGlobals->GetIniFile92(path);
    CGlobals::ReadFile92(&path, &m_Norms);
    Check92(m_Norms);
}

CTables::~CTables() {
    if (!m_pGlobals)
        return;
    // The registration kind was fixed in the constructor, so the settings go back to the file they
    // were read from even if the source has changed since.
    const CString name = SettingsName(int(m_uRegKind));
    if (!CL::SaveIniFile(name, &m_Settings, sizeof m_Settings))
        AfxMessageBox(CString(u"Cannot save Setup file ") + name, MB_OK | MB_ICONERROR);
    if (Live())
        LogTable(kEventExit);
}

// A kind outside 0 to 11 uses the folder of kind 0, so 12 and -1 both give the path of 0.
CString CTables::SettingsName(int kind) {
    if (kind < 0 || kind > 11)
        kind = 0;
    return CString(CDataD::thINI_FOLDERS(kind)) + u"Tables.ini";
}

// A negative second becomes 0, which the time and norm texts treat as nothing measured yet.
void CTables::SetTablesTime(SYSTEMTIME start, int second) {
    m_Start = start;
    m_nLastSecond = UINT(std::max(second, 0));
}

// ---- State ----------------------------------------------------------------------

bool CTables::Live() const { return (m_pGlobals->m_Mode & 1) != 0 && (m_pGlobals->m_Mode & 4) == 0; }

bool CTables::Logging() const { return m_pGlobals->m_FTDIOpen && m_pGlobals->m_LogWindows; }

// The logged code holds the window in its low byte and the table above it: table 2 gives 3 + 256 *
// 2 = 515. Desktop builds log nothing.
void CTables::LogTable(short event) const {
#ifndef Q5_DESKTOP
    if (Logging())
        m_pGlobals->LogWindow(event, kWindowCode + 256 * int(m_Settings.table));
#else
    (void)event;
#endif
}

// PauseHeld counts for a live window alone, so a stored session never takes the stop-frame
// branches below.
bool CTables::ErrorStopHeld() const { return Live() && PauseHeld(); }

// Builds a fresh snapshot on each call and needs a source to be set. Covered seconds, data mode
// and limits are copied from members, so a caller that changes one of them must describe the
// session again.
tables::Session CTables::Describe() const {
    tables::Session s;
    CMainSource& src = *m_pGlobals->m_pSource;
    for (int c = 0; c < 2; ++c) {
        s.inUse[c] = src.fCanalData(c) != 0;
        s.frame[c] = src.fTypeCycle(c, false);
        s.payload[c] = src.fPL_Exists(c, false);
        s.fullRecords[c] = int(src.GetFullViewRecords(c));
    }
    s.delay = m_uRegKind == 1;
    // Mode 12 has bit 4 set, which Live refuses, so a session is never both archive and live.
    s.archive = m_pGlobals->m_Mode == 12;
    s.live = Live();
    s.currentSecond = int(m_nLastSecond);
    s.coveredSeconds = m_iCoveredSec;
    s.dataMode = m_iDataMode;
    s.norms = m_Norms;
    s.limits = m_Limits;
    return s;
}

// ---- Start ----------------------------------------------------------------------

void CTables::DoDataExchange(CDataExchange* dx) { CBDialog::DoDataExchange(dx); }

// Creates just the controls that have no window yet, so a repeated call adds nothing. The second
// mark and the norms header start without WS_VISIBLE; OnNewData and SetFormPositions show them
// when there is something to show.
void CTables::EnsureControls() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const CRect r(0, 0, 10, 10);
    if (!m_cmbTables.m_hWnd)
        m_cmbTables.Create(child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 330, 200), this,
                           IDC_TABLES);
    if (!m_stTime.m_hWnd)
        m_stTime.Create(u"", child | SS_RIGHT, CRect(0, 0, 300, 16), this, IDC_TIME);
    if (!m_stSecond.m_hWnd)
        m_stSecond.Create(u"*", WS_CHILD, CRect(0, 0, 10, 16), this, IDC_SECOND);
    if (!m_stNormType.m_hWnd)
        m_stNormType.Create(u"", child, CRect(0, 0, 400, 16), this, IDC_NORM_TYPE);
    if (!m_stNormsHeader.m_hWnd)
        m_stNormsHeader.Create(u"", WS_CHILD, r, this, IDC_NORMS_HEADER);
    if (!m_btnNorms.m_hWnd)
        m_btnNorms.Create(u"Нормы", child | WS_TABSTOP | BS_PUSHBUTTON, CRect(0, 0, 60, 22), this, IDC_NORMS);
    for (int c = 0; c < 2; ++c)
        if (!m_Label[c].m_hWnd)
            m_Label[c].Create(u"", child, CRect(0, 0, kLabelWidth, 16), this, c == 0 ? IDC_LABEL_A : IDC_LABEL_B);
    CFont* label = m_pGlobals->m_pFontLabel;
    if (label) {
        m_cmbTables.SetFont(label);
        m_stTime.SetFont(label);
        m_stNormType.SetFont(label);
        m_btnNorms.SetFont(label);
    }
}

BOOL CTables::OnInitDialog() {
    CDataD::PMBeginWaitCursor();
    // The order below matters: LoadCmbTables settles which table is chosen, and the header line
    // height must be measured, before SetFormPositions can build a layout from them.
    m_Limits = tables::GetLimits92(m_Norms);
    CBDialog::OnInitDialog();
    EnsureControls();
    for (CColorText& l : m_Label) {
        l.SetAutoWidth(true);
        if (m_pGlobals->m_pFontRow)
            l.SetExternFont(m_pGlobals->m_pFontRow);
    }
    SetCursorStateTable();
    CMainSource& src = *m_pGlobals->m_pSource;
    m_iCanals = (src.fCanalData(0) ? 1 : 0) + (src.fCanalData(1) ? 1 : 0);
    CString title;
    src.GetShortDataType(title);
    SetWindowText(title);
    // The header's line height, measured on "1" in its font.
    {
        CClientDC dc(this);
        CFont* old = m_pGlobals->m_pFontRow ? dc.SelectObject(m_pGlobals->m_pFontRow) : nullptr;
        // At least 1, because SetFormPositions takes a height of 0 as "not measured yet" and
        // returns without a layout.
        m_iHeaderLineHeight = std::max(1, int(dc.GetTextExtent(CString(u"1")).cy));
        if (old)
            dc.SelectObject(old);
    }
    m_iOverall[0] = m_iOverall[1] = tables::kVerdictNone;
    LoadCmbTables();
    if (m_pGlobals->m_pFontRow)
        m_stNormsHeader.SetFont(m_pGlobals->m_pFontRow);
    SetDateTimeTxt();
    SetFormPositions();
    m_iReload = -1;
    m_stSecond.ShowWindow(SW_HIDE);
    if (m_pGlobals->m_pFontToolTip)
        m_stSecond.SetFont(m_pGlobals->m_pFontToolTip);
    CDataD::PMEndWaitCursor();
    SetBtnStopFrame();
    if (Live())
        LogTable(kEventEnter);
    return TRUE;
}

// ---- Table box ----------------------------------------------------------------------

void CTables::LoadCmbTables() {
    // Offers the tables this session has. Since absent ones are left out, an item number is not a
    // table number, and m_ItemTable maps one to the other: with table 1 absent, items 0 and 1
    // stand for tables 0 and 2.
    const tables::Session s = Describe();
    m_cmbTables.ResetContent();
    int count = 0;
    for (int t = 0; t < tables::kTables; ++t) {
        if (!tables::TableExists(s, t, 3))
            continue;
        m_cmbTables.AddString(e1text::g_TableNames[t]);
        m_ItemTable[count++] = BYTE(t);
    }
    // For a delay session the count is 1 whatever the loop added, so OnSelchangeComboTables
    // accepts item 0 alone. Otherwise a remembered table that this session lacks falls back to
    // table 0.
    if (s.delay) {
        m_Settings.count = 1;
        m_Settings.table = 0;
    } else {
        if (!tables::TableExists(s, m_Settings.table, 3))
            m_Settings.table = 0;
        m_Settings.count = BYTE(count);
    }
    int item = 0;
    for (int i = 0; i < count; ++i)
        if (m_ItemTable[i] == m_Settings.table)
            item = i;
    m_cmbTables.SetCurSel(item);
}

// SetCurSel sends no change notification, so the handler is called directly.
void CTables::ChooseItem(int item) {
    m_cmbTables.SetCurSel(item);
    OnSelchangeComboTables();
}

void CTables::OnSelchangeComboTables() {
    const int item = m_cmbTables.GetCurSel();
    // No selection gives -1. The limits keep the index inside the filled part of m_ItemTable.
    if (item < 0 || item >= int(m_Settings.count) || item >= tables::kTables)
        return;
    m_Settings.table = m_ItemTable[item];
    SetFormPositions();
    if (Live())
        LogTable(kEventEnter);
}

// ---- Rebuild and layout ------------------------------------------------------------------

int CTables::UpdateTablesStruct() {
    // Rebuilds the columns and rows of both lists for the chosen table, with placeholders for the
    // figures, and returns the number of header lines. The lists stay hidden until UpdateLabels
    // shows those the label data asks for.
    const tables::Session s = Describe();
    const int table = m_Settings.table;
    const std::vector<CString> headers = tables::Headers(table);
    const int columns = tables::ListColumns(table);
    UINT formats[CPMListCtrl::kMaxColumns];
    for (int c = 0; c < columns; ++c)
        formats[c] = (c == 0 || table == 7) ? UINT(DT_LEFT) : UINT(DT_CENTER);
    const std::vector<int> rows = tables::ListedRows(s, table);
    for (int ch = 0; ch < 2; ++ch) {
        CPMListCtrl* list = m_pList[ch].get();
        if (!list || !list->m_hWnd)
            continue;
        list->ShowWindow(SW_HIDE);
        // A channel not in use, or without a limit for table 7, keeps its old contents but stays
        // hidden. ReloadTablesData skips the same channels.
        if (!s.inUse[ch] || (table == 7 && !tables::Limit92Exists(s, ch, 7)))
            continue;
        list->DeleteAllItems();
        list->DeleteAllColumns();
        list->SetParam(CPMListCtrl::TYPE_ALL, BYTE(columns), headers.data(), formats);
        list->SetChangingBGColors(true);
        list->SetBGCanalColors(tables::kColorAccepted, tables::kColorConditional, tables::kColorRejected);
        // ReloadTablesData replaces rows by position, so this order has to match the rows
        // FillChannel returns.
        for (int r : rows) {
            CString cells[CPMListCtrl::kMaxColumns];
            cells[0] = tables::RowName(s, table, r);
            // The stars stay until the first fill, which during a live recording comes with the
            // next second.
            for (int c = 1; c < columns; ++c)
                cells[c] = u"*";
            BYTE colors[CPMListCtrl::kMaxColumns] = {};
            list->AppendRow(cells, colors);
        }
    }
    m_strHeader = tables::NormsHeader(s, table, &m_iHeaderLines);
    m_stNormsHeader.SetWindowText(m_strHeader);
    UpdateTypeTXT();
    m_iReload = -1;
    return m_iHeaderLines;
}

// False just for a live recording that is not busy: OnNewData will fill the figures within a
// second. While busy it would skip them, so they must be loaded at once.
bool CTables::bReload() const { return !(Live() && m_pGlobals->m_Recording && !m_bBusy); }

// The full layout pass. It stops after the base class's part while the table box has no window or
// the header line is unmeasured.
int CTables::SetFormPositions() {
    const int top = CBDialog::SetFormPositions();
    if (!m_cmbTables.m_hWnd || m_iHeaderLineHeight <= 0)
        return top;
    for (int ch = 0; ch < 2; ++ch) {
        if (m_pList[ch])
            continue;
        // Each list is created once and reused for later tables. It has no WS_VISIBLE, so it
        // cannot appear before it has columns and a place.
        m_pList[ch] = std::make_unique<CPMListCtrl>();
        m_pList[ch]->CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD, CRect(0, 0, 100, 100), this,
                              ch == 0 ? IDC_LIST_A : IDC_LIST_B);
        CL::_CHECK_MEM(m_pList[ch]->m_hWnd, kMemLists);
        if (m_pGlobals->m_pFontReport)
            m_pList[ch]->SetExternFont(m_pGlobals->m_pFontReport);
    }
    // UpdateTablesStruct has just to hide the lists for UpdateLabels to see a change in
    // visibility. With m_bPlaced false that change does not start a layout of its own, and
    // PlaceControls runs once, at the end.
    m_bPlaced = false;
    UpdateTablesStruct();
    m_stNormsHeader.ShowWindow(m_iHeaderLines > 0 ? SW_SHOW : SW_HIDE);
    // Sets the covered seconds that Describe hands to the figures, so it comes before the reload.
    SetDateTimeTxt();
    // Both branches end in UpdateLabels, which shows the lists again.
    if (bReload())
        ReloadTablesData(false);
    else
        UpdateLabels();
    PlaceControls();
    return top;
}

void CTables::PlaceControls() {
    const tables::Session s = Describe();
    // Below the "Меню" button and the command bar.
    const int top = std::max(m_nToolbarHeight, 26);
    const int boxWidth = 330, boxHeight = 24;
    // A combo's height is its field and its dropped list: the list shows
    // every table the session has (at most eight) without scrolling.
    const int rows = std::clamp(m_cmbTables.GetCount(), 1, tables::kTables);
    // With five tables and an item height of 16, the box gets 24 + 5 * 16 + 2 = 106 pixels, the
    // closed field included.
    m_cmbTables.MoveWindow(2, top + 4, boxWidth, boxHeight + rows * m_cmbTables.GetItemHeight(0) + 2);
    CRect normsBtn(2 + boxWidth + 2, top + 4, 2 + boxWidth + 2 + 60, top + 4 + boxHeight);
    m_btnNorms.MoveWindow(normsBtn.left, normsBtn.top, normsBtn.Width(), normsBtn.Height());
    int y = top + 4 + boxHeight + 2;
    // Every child is placed from the left edge, shown or not, before the
    // centring: a hidden one left where the last centring put it would
    // widen the span and shift the others off centre, or off the screen.
    const bool anyNorms = tables::Limit92Exists(s, 0, 255) || tables::Limit92Exists(s, 1, 255);
    m_stNormType.ShowWindow(anyNorms ? SW_SHOW : SW_HIDE);
    m_stNormType.MoveWindow(2, y, normsBtn.right - 2, 16);
    if (anyNorms)
        y += 16;
    y += 4;
    // A header without lines is still given one line's height but does not move y. Two lines of
    // height 15 take 2 * 16 = 32 pixels and move y by 36.
    const int headerHeight = std::max(m_iHeaderLines, 1) * (m_iHeaderLineHeight + 1);
    m_stNormsHeader.MoveWindow(2, y, normsBtn.right - 2, headerHeight);
    if (m_iHeaderLines > 0)
        y += headerHeight + 4;
    POINT marks[2] = {{kNoMark, kNoMark}, {kNoMark, kNoMark}};
    for (int ch = 0; ch < 2; ++ch) {
        CPMListCtrl* list = m_pList[ch].get();
        const tables::Label l = tables::ChannelLabel(s, m_Settings.table, ch, m_iOverall[ch]);
        CRect labelRect;
        m_Label[ch].GetWindowRect(&labelRect);
        m_Label[ch].MoveWindow(20, y, labelRect.Width() > 0 ? labelRect.Width() : kLabelWidth, 16);
        // A hidden list is moved but keeps its size. A label shown without its list takes 26
        // pixels; with neither shown, y stays and channel B moves up into A's place.
        if (!list || !list->m_hWnd || !l.listShown) {
            if (list && list->m_hWnd)
                list->SetWindowPos(nullptr, 2, y + 18, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (l.shown)
                y += 26;
            continue;
        }
        const int w = list->GetRowWidth() + 2, h = list->GetListHeight() + 4;
        list->MoveWindow(2, y + 18, w, h);
        // The channel's mark stands left of its label, above the list.
        marks[ch] = {2, y};
        // 18 for the label line, the list, then a gap of 26: a list of height 100 moves y by 144.
        y += 18 + h + 26;
    }
    m_MarkA = marks[0];
    m_MarkB = marks[1];
    // The button's right edge is 2 + 330 + 2 + 60 = 394, so the time text ends at 386 and the
    // second mark starts there. The text is measured in its own font, and a very long one starts
    // at 0 rather than off the left edge.
    const int right = normsBtn.right - 8;
    int timeWidth = 300;
    {
        CClientDC dc(&m_stTime);
        CFont* old = m_pGlobals->m_pFontLabel ? dc.SelectObject(m_pGlobals->m_pFontLabel) : nullptr;
        timeWidth = int(dc.GetTextExtent(m_strTime).cx) + 4;
        if (old)
            dc.SelectObject(old);
    }
    m_stTime.MoveWindow(std::max(0, right - timeWidth), 4, timeWidth, 16);
    m_stSecond.MoveWindow(right, 4, 10, 16);
    CenterControlsX();
    // From here on, UpdateLabels may call for a new layout when a list appears or goes.
    m_bPlaced = true;
    Invalidate();
}

// ---- Texts ---------------------------------------------------------------------------------

void CTables::SetCursorStateTable() {
    // Mode 2 stands for a held stop, but a finished norm test puts it back to 1. With a test of
    // 3600 seconds, last second 3599 keeps mode 2 (3600 < 3600 is false) and 3600 gives 1.
    m_iDataMode = ErrorStopHeld() ? 2 : 1;
    if (Live() && m_Norms.bOn && m_Norms.iLimitType > 0 &&
        tables::NormTestSeconds(m_Norms) < int(m_nLastSecond) + 1)
        m_iDataMode = 1;
}

void CTables::UpdateTypeTXT() {
    m_strNormType = tables::NormTypeText(m_Norms);
    if (Live()) {
        const bool held = ErrorStopHeld();
        // Seconds count from 0, so last second 99 means 100 elapsed; if the figures cover 60 of
        // them, the norm text gets the stop symbol even without a held stop.
        if (held || (m_nLastSecond > 0 && m_iCoveredSec < int(m_nLastSecond) + 1))
            CDataD::AddStopSymbol(m_strNormType);
    }
    if (m_stNormType.m_hWnd)
        m_stNormType.SetWindowText(m_strNormType);
}

// Sets both the time text and m_iCoveredSec. The two can differ: the duration is formatted first,
// and the covered seconds may then be cut to what the norms evaluate.
void CTables::SetDateTimeTxt() {
    m_iCoveredSec = m_nLastSecond > 0 ? int(m_nLastSecond) + 1 : 0;
    CString duration;
    CL::PMGetDayHourMin(m_iCoveredSec, duration, true);
    const bool held = ErrorStopHeld();
    if (held) {
        CStopFrame* sf = m_pGlobals->m_pStopFrame;
        tagSTOPFRAME_HeaderS* header = sf ? sf->GetHeaderPtrS() : nullptr;
        if (header) {
            // CTime needs years from 1970. The difference includes both ends, so a start at
            // 10:00:00 and a stop at 10:01:00 give 61 seconds; without usable dates the second
            // number in the stop frame serves instead.
            if (header->st.wYear >= 1970 && m_Start.wYear >= 1970) {
                const CTime stop(header->st), start(m_Start);
                m_iCoveredSec = int(std::max<std::int64_t>(0, std::int64_t(stop.GetTime() - start.GetTime()) + 1));
            } else {
                m_iCoveredSec = std::max(0, int(header->iSec) + 1);
            }
            CL::PMGetDayHourMin(m_iCoveredSec, duration, true);
            CDataD::AddStopSymbol(duration);
            // Comes after the duration is formatted, so the text keeps the time of the stop. With
            // last second 4999 and a test of 3600 seconds, the covered time becomes 3600.
            if (m_Norms.bOn && m_Norms.iLimitType != 0)
                m_iCoveredSec = std::min(int(m_nLastSecond) + 1, tables::NormTestSeconds(m_Norms));
        }
    } else {
        // With no stop held, the covered time is what the full records of the norm's duration
        // reach. If both channels have limits, the value of channel B is the one that stays.
        const tables::Session s = Describe();
        const int record = 5 - m_Norms.iDuration;
        for (int ch = 0; ch < 2; ++ch)
            if (tables::Limit92Exists(s, ch, 255) && m_Norms.iLimitType != 0)
                m_iCoveredSec = int(m_pGlobals->m_pSource->GetSecFromFull(ch, record));
    }
    // An empty duration leaves the previous time text in place.
    if (duration.IsEmpty())
        return;
    CString start;
    if (m_Start.wYear >= 1970) {
        const CTime t(m_Start);
        CL::PMDateTimeFormatC(&t, start, 0);
    }
    m_strTime = (m_pGlobals->m_Mode == 12 ? CString(u"Ежедневно с ") : CString(u"Сеанс ")) + start + u"    " + duration;
    if (m_pGlobals->m_Mode == 12) {
        const int days = int(m_pGlobals->m_ArchiveFolders.GetSize());
        CString more;
        more.Format(u" за %d %s", days, LPCTSTR(E1Data::NSeans(days)));
        m_strTime += more;
    }
    if (m_stTime.m_hWnd) {
        m_stTime.SetWindowText(m_strTime);
        m_stTime.Invalidate();
    }
}

CString CTables::NormsHeaderText() const { return m_strHeader; }
CString CTables::NormTypeText() const { return m_strNormType; }
CString CTables::TimeText() const { return m_strTime; }

// ---- Figures ------------------------------------------------------------------------------

void CTables::ReloadTablesData(bool periodic) {
    // A periodic refresh is counted and shows no wait cursor. The counter starts at -1, so the
    // first one after a rebuild gives 0.
    if (periodic)
        ++m_iReload;
    else
        CDataD::PMBeginWaitCursor();
    const tables::Session s = Describe();
    tables::MainSourceReader reader(*m_pGlobals->m_pSource);
    const int table = m_Settings.table;
    const int columns = tables::ListColumns(table);
    // Cleared for both channels, so that one the loop skips does not keep a verdict from an
    // earlier table.
    m_iOverall[0] = m_iOverall[1] = tables::kVerdictNone;
    for (int ch = 0; ch < 2; ++ch) {
        CPMListCtrl* list = m_pList[ch].get();
        if (!s.inUse[ch] || !list || !list->m_hWnd || (table == 7 && !tables::Limit92Exists(s, ch, 7)))
            continue;
        const std::vector<tables::RowCells> rows = tables::FillChannel(s, reader, table, ch, m_iOverall[ch]);
        // Bounded by both counts, since the list may hold fewer rows than were computed.
        for (std::size_t i = 0; i < rows.size() && int(i) < list->GetItemCount(); ++i) {
            const TCHAR* cells[CPMListCtrl::kMaxColumns] = {};
            BYTE colors[CPMListCtrl::kMaxColumns] = {};
            // Column 0 is the row name and stays. Cells and verdicts start at column 1 while
            // colours are indexed by list column, so column 3 takes cells[2], verdicts[2] and
            // colors[3]. The cell pointers belong to rows, which outlives the call that uses them.
            // A negative verdict becomes colour 0.
            for (int c = 1; c < columns; ++c) {
                cells[c - 1] = rows[i].cells[c - 1].GetString();
                colors[c] = BYTE(std::max(rows[i].verdicts[c - 1], 0));
            }
            list->ReplacePartOfRow(int(i), cells, 1, BYTE(columns));
            list->ReplaceRowColor(int(i), colors);
        }
        list->Invalidate(FALSE);
    }
    UpdateLabels();
    if (!periodic)
        CDataD::PMEndWaitCursor();
}

void CTables::UpdateLabels() {
    const tables::Session s = Describe();
    bool moved = false;
    for (int ch = 0; ch < 2; ++ch) {
        const tables::Label l = tables::ChannelLabel(s, m_Settings.table, ch, m_iOverall[ch]);
        // The style bit is read before ShowWindow changes it. It is the list's own flag, so the
        // comparison holds even while the parent window is hidden.
        if (m_pList[ch] && m_pList[ch]->m_hWnd) {
            // A list that appears or goes after the layout needs a new place.
            moved |= ((m_pList[ch]->GetStyle() & WS_VISIBLE) != 0) != l.listShown && m_bPlaced;
            m_pList[ch]->ShowWindow(l.listShown ? SW_SHOW : SW_HIDE);
        }
        if (!m_Label[ch].m_hWnd)
            continue;
        m_Label[ch].SetBgColor(l.background, 0);
        m_Label[ch].SetText(l.text, RGB(0, 0, 0), 0);
        m_Label[ch].ShowWindow(l.shown ? SW_SHOW : SW_HIDE);
        m_Label[ch].Invalidate();
    }
    // One layout after both channels are done. PlaceControls does not call back here, so this
    // cannot loop.
    if (moved)
        PlaceControls();
}

// ---- Commands and messages ----------------------------------------------------------------

void CTables::OnHelpMF() { CL::PM_ExecuteHelp(u"WinReport"); }

void CTables::AddPopupMenuItems() { StandardPopupMenu(int(ID_TABLES_WND)); }

BOOL CTables::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
#ifdef Q5_DESKTOP
    if (report_cmd::Is(id)) {
        OnReport(id);
        return TRUE;
    }
#endif
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
    if (id != ID_GENERAL_SETUP)
        return CBDialog::OnCommand(w, l);
    // Nothing opens before the first measured second, yet the command counts as handled. The
    // covered count is turned back into the number of the last second, 60 into 59, and m_bBusy
    // keeps live seconds from refreshing the window meanwhile.
    if (m_nLastSecond > 0) {
        m_bBusy = 1;
        SetCommonSetup(m_iCoveredSec - 1);
        m_bBusy = 0;
    }
    return TRUE;
}

LRESULT CTables::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The button is refreshed first, and the message still goes on to the base class.
    if (msg == WM_MEASWND_GOTOSTOP) {
        SetBtnStopFrame();
        Invalidate();
    }
    return CBDialog::WindowProc(msg, w, l);
}

// A live second from the window base (a stored session never gets one):
// second 0 is nothing; the second mark turns even while busy.
void CTables::OnNewData(UINT second) {
    if (second == 0)
        return;
    if (!m_bBusy && m_cmbTables.m_hWnd) {
        CBDialog::OnNewData(second);
        // Limits, data mode and covered time feed the session record, so they are set before the
        // reload. The norm text compares the covered time with the last second, so it follows
        // SetDateTimeTxt.
        m_Limits = tables::GetLimits92(m_Norms);
        SetCursorStateTable();
        SetDateTimeTxt();
        ReloadTablesData(true);
        UpdateTypeTXT();
    }
    if (m_stSecond.m_hWnd) {
        m_bSecondShown = !m_bSecondShown;
        m_stSecond.ShowWindow(m_bSecondShown ? SW_SHOW : SW_HIDE);
    }
}

void CTables::OnRestart() {
    SetBtnStopFrame();
    SetDateTimeTxt();
    // Which lists table 7 shows depends on the limits each channel has, so it needs a full layout
    // and not just new figures.
    if (m_Settings.table == 7)
        SetFormPositions();
    if (bReload())
        ReloadTablesData(false);
}

void CTables::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    // The window takes its new size before the layout, which centres the controls in it.
    SetWndSize();
    SetFormPositions();
}

// ---- Norms --------------------------------------------------------------------------------

bool CTables::RunNormsDialog(tag92& record) {
    // The dialog edits the given record in place, so the caller passes a copy if a cancel must
    // leave the original alone. m_pTblSetup points at the dialog while it is open and is cleared
    // before the dialog is destroyed on return.
    auto dialog = std::make_unique<CLimitsDlg>(this);
    CL::_CHECK_MEM(dialog.get(), kMemNorms);
    dialog->m_pGlobals = m_pGlobals;
    dialog->m_p92 = &record;
    m_pTblSetup = dialog.get();
    const bool ok = dialog->DoModal() == IDOK;
    m_pTblSetup = nullptr;
    return ok;
}

void CTables::OnNorm92() {
    m_bBusy = 1;
    tag92 copy = m_Norms;
    const bool ok = RunNormsDialog(copy);
    // The edit is taken if recording is in the state it had when the window was built; otherwise
    // it is dropped without being saved.
    if (ok && m_pGlobals->m_Recording == m_bRecordingAtStart) {
        m_Norms = copy;
        Check92(m_Norms);
        CString path;
        m_pGlobals->GetIniFile92(path);
        // The file gets the record as the dialog left it, while m_Norms has been through Check92.
        // The constructor runs the same check after reading.
        if (!CL::SaveIniFileFullFN(path, &copy, sizeof copy))
            AfxMessageBox(u"Cannot save  Setup file - приказ 92 ", MB_OK | MB_ICONERROR);
        m_Limits = tables::GetLimits92(m_Norms);
    }
    // Runs after a cancel too, because live seconds were not shown while the dialog was open. The
    // table box is refilled because new norms can change which tables exist.
    SetCursorStateTable();
    SetDateTimeTxt();
    if (m_cmbTables.m_hWnd)
        LoadCmbTables();
    // Cleared before the layout, so that during a live recording bReload leaves the figures to the
    // next second.
    m_bBusy = 0;
    SetFormPositions();
}
