/*
 * Shows one captured block of the chosen port as a table, in one of several views, and searches it
 * while the display is paused. Live captures arrive in WindowProc and are copied to m_Live; under
 * pause the block comes from CStopFrame instead, and Block chooses between them. UpdateCycleData
 * turns the block into rows of m_pRows, which the table window shows through a plain pointer, so
 * the list must be detached before it is freed. Handlers that rebuild the table set m_bBusy, which
 * keeps captures from changing the data meanwhile. The view, port and number base are kept in the
 * general settings.
 */
#include "ViewCycle.h"

#include "CL.h"
#include "CommonD.h"
#include "GeneralReg.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "StopFrame.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr BYTE kWindowNumber = 4;
constexpr COLORREF kHighlightDark = 0x7F7F7F, kHighlightLight = 0xC0C0C0;
constexpr TCHAR kHexDigits[] = u"0123456789ABCDEF";
constexpr int kNoPlace = CBDialog::kNoMark;

// Knows upper-case digits only; any other character counts as 0. OnChangeEditFind keeps such
// characters out of the edit field.
int HexValue(TCHAR c) {
    for (int i = 0; i < 16; ++i)
        if (kHexDigits[i] == c)
            return i;
    return 0;
}
} // namespace

using namespace viewcycle;

IMPLEMENT_DYNAMIC(CViewCycle, CBDialog)

BEGIN_MESSAGE_MAP(CViewCycle, CBDialog)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(CViewCycle::IDC_VIEW, &CViewCycle::OnSelchangeCmbVc)
    ON_BN_CLICKED(CViewCycle::IDC_CHECK_A, &CViewCycle::OnCheckA)
    ON_BN_CLICKED(CViewCycle::IDC_CHECK_B, &CViewCycle::OnCheckB)
    ON_EN_CHANGE(CViewCycle::IDC_EDIT, &CViewCycle::OnChangeEditFind)
    ON_BN_CLICKED(CViewCycle::IDC_FIND, &CViewCycle::OnBtnFind)
    ON_BN_CLICKED(CViewCycle::IDC_NEXT, &CViewCycle::OnBtnNext)
    ON_CBN_SELCHANGE(CViewCycle::IDC_BASE, &CViewCycle::OnTSN_HB)
END_MESSAGE_MAP()

CViewCycle::CViewCycle(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals),
      m_Live(kBlockBytes, 0) {}

CViewCycle::~CViewCycle() {
    if (m_pGlobals && Logging())
        LogView(LF_WINDOW_EXIT);
}

tagGeneralData& CViewCycle::Settings() const { return *m_pGlobals->m_pHostState; }

bool CViewCycle::Logging() const { return m_pGlobals->m_FTDIOpen && m_pGlobals->m_LogWindows; }

// The window number carries the view in its high byte.
void CViewCycle::LogView(short event) const {
    // View 2, for example, is logged as 4 + 256 * 2 = 516.
    CLF::LFMessage1(nullptr, event, 255, 1, DWORD(kWindowNumber + 256 * Settings().bCycleView));
}

void CViewCycle::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_CHECK_B), m_CheckB);
    DDX_Control(dx, int(IDC_CHECK_A), m_CheckA);
    DDX_Control(dx, int(IDC_DATETIME), m_DateTime);
    DDX_Control(dx, int(IDC_VIEW), m_ViewList);
    DDX_Control(dx, int(IDC_FIND), m_Find);
    DDX_Control(dx, int(IDC_NEXT), m_Next);
    DDX_Control(dx, int(IDC_EDIT), m_Edit);
    DDX_Control(dx, int(IDC_BASE), m_Base);
}

BOOL CViewCycle::OnCommand(WPARAM w, LPARAM l) {
    switch (LOWORD(w)) {
    // Swallowed, so that the Enter key does not close the dialog through the default handling of
    // IDOK.
    case IDOK:
        return TRUE;
    case ID_HELP_BUTTON:
        OnHelpMF();
        return TRUE;
    case ID_GENERAL_SETUP:
        // With the screen page, so that changed general settings are taken over.
        m_bBusy = 1;
        CommonSetup(true, -1, -1, nullptr, 255);
        m_bBusy = 0;
        return TRUE;
    default:
        return CBDialog::OnCommand(w, l);
    }
}

LRESULT CViewCycle::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (m_pTable && m_pTable->m_hWnd) {
        // The top byte of w is the kind of the capture: 0x02000000 means kind 2. Captures that
        // arrive while the window is busy or paused are not copied but go on to the base class.
        if (msg == WM_FTDI_CYCLE_DATA && !m_bBusy && !PauseHeld()) {
            const UINT kind = UINT(w) >> 24;
            // A capture without bytes, of an unknown kind or of another kind
            // than the chosen view (still in flight after a change, or sent
            // by a source that delivers every kind) changes nothing.
            if (l == 0 || kind >= UINT(kViews) || kind != m_bView)
                return 0;
            // The sender must supply at least kBlockBytes at l. After the copy the window no
            // longer depends on that buffer.
            std::memcpy(m_Live.data(), reinterpret_cast<const void*>(l), kBlockBytes);
            m_bNoLiveData = 0;
            m_bView = BYTE(kind);
            m_bWaiting = 0;
            UpdateCycleData();
            ShowDateTime();
            return 0;
        }
    }
    return CBDialog::WindowProc(msg, w, l);
}

void CViewCycle::OnHelpMF() { CL::PM_ExecuteHelp(u"WinView"); }

void CViewCycle::AddPopupMenuItems() { StandardPopupMenu(int(ID_VIEW_CYCLE_WND)); }

void CViewCycle::ShowDateTime() {
    if (m_DateTime.m_hWnd)
        m_pGlobals->SetDateTimeToStatic(m_DateTime);
}

BOOL CViewCycle::OnInitDialog() {
    CBDialog::OnInitDialog();
    SetWindowText(u"Просмотр КИ");
    // A stored view outside the range falls back to 0, since m_bView selects the row layout
    // everywhere below.
    m_bView = BYTE(Settings().bCycleView < kViews ? Settings().bCycleView : 0);
    m_pTable = std::make_unique<CTableWindow>();
    m_pTable->CreateEx(0x200, nullptr, u"", 0x50000000, CRect(0, 0, 200, 200), this, IDC_TABLE);
    SetCanalsVisible();
    m_bBinary = Settings().bCycleBase ? 1 : 0;
    m_Base.ResetContent();
    m_Base.AddString(u"Hex");
    m_Base.AddString(u"Bin");
    m_Base.SetCurSel(m_bBinary);
    m_pRows.reset();
    if (m_pGlobals->m_pFontValue && m_pGlobals->m_pFontValue->m_hObject)
        m_pTable->SetExternalFont(m_pGlobals->m_pFontValue);
    SetHighlight();
    m_nFirstRow = 0;
    m_bNoLiveData = 1;
    // Waiting makes Block return null, so the table shows rows without data until the first
    // capture. Under pause no capture is taken, so there is nothing to wait for.
    m_bWaiting = PauseHeld() ? 0 : 1;
    OnCheckStop();
    m_Find.SetBitmapBtn(kBmpFind, kBmpDisabled);
    m_Next.SetBitmapBtn(kBmpNext, kBmpDisabled);
    SetBtnStopFrame();
    m_bBusy = 0;
    SetFormPositions();
    SetHighlight();
    m_Edit.SetWindowText(u"FF");
    m_nFoundPos = 0;
    SetStateTxt();
    if (Logging())
        LogView(LF_WINDOW_ENTER);
    return TRUE;
}

void CViewCycle::OnDestroy() {
    if (m_pTable) {
        // The table holds a plain pointer to m_pRows, so it is detached here, before the list is
        // freed below.
        m_pTable->SetStoreList(nullptr);
        if (m_pTable->m_hWnd)
            m_pTable->DestroyWindow();
        m_pTable.reset();
    }
    m_pRows.reset();
    CBDialog::OnDestroy();
}

// Bit 0 of the answer stands for port A, bit 1 for port B. The setting is then moved to a possible
// port: with answer 2, a stored 1 becomes 2 and stays. With answer 0 it goes from 1 to 2 and back
// to 1, so the setting is always 1 or 2 afterwards.
void CViewCycle::SetCanalsVisible() {
    CGlobals& g = *m_pGlobals;
    const bool live = !(PauseHeld() && g.m_Recording);
    const BYTE possible = g.m_pSource->fViewCycleIsPossible(live, g.m_LiveSec);
    m_bPossible[0] = BYTE(possible & 1);
    m_bPossible[1] = BYTE((possible >> 1) & 1);
    std::uint16_t& port = Settings().usCycleCanal;
    if (port != 1 && port != 2)
        port = 1;
    if (port == 1 && !m_bPossible[0])
        port = 2;
    if (port == 2 && !m_bPossible[1])
        port = 1;
    m_CheckA.SetCheck(port == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_CheckA.EnableWindow(m_bPossible[0]);
    m_CheckB.SetCheck(port == 2 ? BST_CHECKED : BST_UNCHECKED);
    m_CheckB.EnableWindow(m_bPossible[1]);
}

// The two boxes work as one choice: clicking the box already checked clears it and checks the
// other. The port is stored before SetViewCycleCmb, which reads it to find the structure. That
// call may also reset the view, which ReStartCycle then notices and stores.
void CViewCycle::ClickedPort(int port) {
    m_bBusy = 1;
    CButton& clicked = port == 0 ? m_CheckA : m_CheckB;
    CButton& other = port == 0 ? m_CheckB : m_CheckA;
    other.SetCheck(clicked.GetCheck() ? BST_UNCHECKED : BST_CHECKED);
    Settings().usCycleCanal = std::uint16_t(m_CheckA.GetCheck() ? 1 : 2);
    SetViewCycleCmb();
    ReStartCycle();
    SetHighlight();
    m_bBusy = 0;
}

void CViewCycle::OnCheckA() { ClickedPort(0); }
void CViewCycle::OnCheckB() { ClickedPort(1); }

void CViewCycle::SetViewCycleCmb() {
    if (!m_ViewList.m_hWnd)
        return;
    m_ViewList.ResetContent();
    CGlobals& g = *m_pGlobals;
    const int port = Settings().usCycleCanal == 2 ? 1 : 0;
    BYTE structure = 0;
    // Under pause the structure is that of the frozen capture, which may differ from what the port
    // carries now.
    if (PauseHeld() && g.m_pStopFrame)
        structure = g.m_pStopFrame->ViewCycleTypeStruct();
    else
        structure = g.m_pSource->fTypeCycle(port, true);
    const int views = ViewCount(structure);
    for (int v = 0; v < views; ++v)
        m_ViewList.AddString(CCommonD::thE1strVIEWCICLE_(v));
    // A structure with fewer views than the old one drops the choice to view 0. Only m_bView
    // changes here; the setting follows in ReStartCycle.
    if (m_bView >= views)
        m_bView = 0;
    m_ViewList.SetCurSel(m_bView);
}

void CViewCycle::ScrollTo(long row) {
    if (!m_pTable)
        return;
    m_pTable->m_nTop = row;
    m_pTable->m_nLeft = 0;
    if (m_pTable->m_hWnd)
        m_pTable->Invalidate(FALSE);
}

void CViewCycle::ResetRows() {
    if (m_pTable)
        m_pTable->SetStoreList(nullptr);
    m_pRows.reset();
}

// The old rows are dropped first because another view can need another row width, and
// SetTableStruct makes a new list only when there is none. A change of view that needs a fresh
// capture shows rows without data until it arrives.
void CViewCycle::OnSelchangeCmbVc() {
    m_bBusy = 1;
    m_nFirstRow = 0;
    ScrollTo(0);
    ResetRows();
    UpdateViewCycleType(m_ViewList.GetCurSel());
    if (Logging())
        LogView(LF_WINDOW_ENTER);
    EnableVisibleViewCycleCmb();
    SetTableStruct();
    UpdateCycleData();
    PaintPictures();
    m_bBusy = 0;
}

void CViewCycle::OnTSN_HB() {
    // Set before anything is rebuilt, because row width, header and column count all depend on it.
    m_bBinary = m_Base.GetCurSel() != 0 ? 1 : 0;
    Settings().bCycleBase = BYTE(m_bBinary);
    m_bBusy = 1;
    m_nFirstRow = 0;
    ScrollTo(0);
    ResetRows();
    UpdateViewCycleType(m_ViewList.GetCurSel());
    if (PauseHeld())
        EnableVisibleViewCycleCmb();
    SetTableStruct();
    UpdateCycleData();
    PaintPictures();
    m_bBusy = 0;
}

void CViewCycle::UpdateViewCycleType(int view) {
    // Covers the -1 that GetCurSel gives without a selection, and a repeated choice, which must
    // not ask for a new capture.
    if (view < 0 || view >= kViews || view == m_bView)
        return;
    m_bView = BYTE(view);
    Settings().bCycleView = BYTE(view);
    if (m_pGlobals->m_FTDIOpen && !PauseHeld()) {
#ifndef Q5_DESKTOP
        m_pGlobals->UpdateCycle();
#endif
        // m_Live still holds a block of the former kind, so it must not be shown under the new
        // layout. WindowProc clears the flag when a capture of the chosen kind arrives.
        m_bWaiting = 1;
        UpdateCycleData();
    }
    SetHighlight();
}

void CViewCycle::ReStartCycle() {
    if (Settings().bCycleView != m_bView) {
        Settings().bCycleView = m_bView;
        SetTableStruct();
    }
    if (m_pGlobals->m_FTDIOpen) {
#ifndef Q5_DESKTOP
        m_pGlobals->UpdateCycle();
#endif
        if (!PauseHeld()) {
            m_bWaiting = 1;
            UpdateCycleData();
        }
    }
}

// m_uRowWidth must be set before the call, as the list takes its row size from it for good. The
// two callers pass different memory codes.
CTableList* CViewCycle::MakeRows(int memCode) {
    // The non-throwing new gives null on failure, which lets the check below see it.
    m_pRows.reset(new (std::nothrow) CTableList(std::uint16_t(m_uRowWidth)));
    CL::_CHECK_MEM(m_pRows.get(), memCode);
    if (m_pTable)
        m_pTable->SetStoreList(m_pRows.get());
    SetColorsAndLW();
    return m_pRows.get();
}

void CViewCycle::SetTableStruct() {
    m_uRowWidth = RowWidth(m_bView, m_bBinary);
    // An existing list is kept even if its width no longer fits; UpdateCycleData compares the
    // widths and replaces it then.
    if (!m_pRows)
        MakeRows(kMemRows);
    m_strHeader = HeaderRow(m_bView, m_bBinary);
    if (m_pTable) {
        m_pTable->SetColumnCount(UINT(TableColumns(m_bView, m_bBinary)));
        m_pTable->m_nLeft = 0;
    }
}

// Null means that there is nothing to show: no stop frame under pause, or no suitable live capture
// yet. The caller still builds all its rows. The pointer refers to the live buffer or the stop
// frame and is not the caller's to free.
const BYTE* CViewCycle::Block(bool* held) const {
    *held = PauseHeld();
    if (*held) {
        CStopFrame* sf = m_pGlobals->m_pStopFrame;
        return sf ? sf->GetCyclePtr(WORD(m_bView)) : nullptr;
    }
    return (m_bNoLiveData || m_bWaiting) ? nullptr : m_Live.data();
}

// Under pause the colour follows the port that was frozen, not the one now set. Port 2 gives 1,
// anything else 0.
BYTE CViewCycle::ColourIndex() const {
    int port = Settings().usCycleCanal;
    if (PauseHeld() && m_pGlobals->m_pStopFrame)
        port = m_pGlobals->m_pStopFrame->StopViewCycleCanal();
    return BYTE(port == 2 ? 1 : 0);
}

void CViewCycle::UpdateCycleData() {
    if (m_bView >= kViews)
        return;
    bool held = false;
    const BYTE* block = Block(&held);
    const int rows = held ? HeldRows(m_bView) : kLiveRows;
    m_uRowWidth = RowWidth(m_bView, m_bBinary);
    long noted = 0;
    // The list is reused only if its row size fits the current view and base. The count taken
    // before clearing goes to the table afterwards; for a new list it is 0.
    if (m_pRows && m_pRows->GetSizeOfObject() == m_uRowWidth) {
        noted = m_pRows->GetCount();
        m_pRows->Clear();
    } else {
        MakeRows(kMemRows2);
    }
    m_pRows->AddHeader(HeaderRow(m_bView, m_bBinary).GetString());
    const int per = BytesPerRow(m_bView);
    const BYTE colour = ColourIndex();
    // A missing block is passed on as null for each row, without adding an offset, so the table
    // keeps its number of rows.
    for (int r = 0; r < rows; ++r)
        AddRow(*m_pRows, DataRow(m_bView, m_bBinary, r, block ? block + r * per : nullptr), colour);
    if (m_pTable && m_pTable->m_hWnd)
        m_pTable->AfterAddVStatus(UINT(noted));
}

void CViewCycle::SetColorsAndLW() {
    CGlobals& g = *m_pGlobals;
    const bool dark = g.m_pGeneralReg && g.m_pGeneralReg->bDarkTables;
    if (m_pRows)
        // The current colours are A dark, B dark, A light, B light.
        m_pRows->Set3Colors(dark ? g.m_Colors.crA1 : g.m_Colors.crB1, dark ? g.m_Colors.crA2 : g.m_Colors.crB2,
                            ::GetSysColor(COLOR_BTNFACE));
    if (m_pTable)
        m_pTable->SetBgColor(g.m_BackColors[dark ? 0 : 1]);
}

void CViewCycle::PaintPictures() {
    if (m_pTable && m_pTable->m_hWnd)
        m_pTable->Invalidate(FALSE);
}

// The view list is refilled too, because pausing or resuming changes where its structure is read
// from.
void CViewCycle::SetBtnStopFrame() {
    CBDialog::SetBtnStopFrame();
    SetViewCycleCmb();
}

void CViewCycle::SetHighlight() {
    if (!m_pTable)
        return;
    if (m_strHighlight.IsEmpty()) {
        m_pTable->SetHighlight(false, nullptr, ::GetSysColor(COLOR_HIGHLIGHT), 0, 0xFFFF);
        return;
    }
    // The byte is typed in hex but the rows show bits here, so the text to mark is rebuilt: FF
    // becomes 11111111. Nine places hold the eight digits and the terminating zero.
    if (m_bView == 0 && m_bBinary) {
        TCHAR bits[9] = {};
        CL::fByteToStrBin(m_bSearched, bits, 8);
        m_strHighlight = bits;
    }
    const bool dark = m_pGlobals->m_pGeneralReg && m_pGlobals->m_pGeneralReg->bDarkTables;
    const HighlightRange range = Highlight(m_bView);
    m_pTable->SetHighlight(true, &m_strHighlight, dark ? kHighlightDark : kHighlightLight, range.from, range.to);
}

// Searches only the frozen block: view 0 for the typed byte, view 1 for a bad FAS; other views
// find nothing. A hit moves m_nFoundPos and returns the text to highlight. A miss empties the
// text, disables Next and leaves the old position.
int CViewCycle::Find(int start, CString& text) {
    const BYTE* block = nullptr;
    if (PauseHeld() && m_pGlobals->m_pStopFrame)
        block = m_pGlobals->m_pStopFrame->GetCyclePtr(WORD(m_bView));
    int found = kNotFound;
    if (m_bView == 0) {
        m_Edit.GetWindowText(text);
        // "3A" gives 16 * 3 + 10 = 58. With fewer than two characters the value is 0.
        m_bSearched = BYTE(text.GetLength() >= 2 ? 16 * HexValue(text[0]) + HexValue(text[1]) : 0);
        found = FindByte(block, m_bSearched, start);
    } else if (m_bView == 1) {
        // Next passes the last hit plus one, and one more is added here, so the search goes on two
        // bytes after the hit: from 6 to start 7 to 8. A first search passes 0 and begins at the
        // first byte.
        found = FindBadFas(block, start == 0 ? 0 : start + 1);
        if (found != kNotFound) {
            TCHAR bits[8] = {};
            // The highest bit is masked off and only the other seven are written out, so the
            // highlight does not cover it.
            CL::fByteToStrBin(BYTE(block[found] & 0x7F), bits, 7);
            text = bits;
        }
    }
    m_Next.EnableWindow(found != kNotFound);
    if (found != kNotFound)
        m_nFoundPos = found;
    else
        text.Empty();
    return found;
}

int CViewCycle::SetPos() {
    const int row = PosRow(m_bView, m_nFoundPos);
    SetHighlight();
    return row;
}

void CViewCycle::OnBtnFind() {
    Find(0, m_strHighlight);
    m_nFirstRow = SetPos();
    ScrollTo(m_nFirstRow);
}

void CViewCycle::OnBtnNext() {
    // The found text goes to a scratch string, so running out of hits does not clear the
    // highlight. m_nFoundPos stays as well, and the table remains at the last hit.
    CString scratch;
    Find(m_nFoundPos + 1, scratch);
    m_nFirstRow = SetPos();
    ScrollTo(m_nFirstRow);
}

void CViewCycle::OnChangeEditFind() {
    CString text;
    m_Edit.GetWindowText(text);
    CString kept;
    for (int i = 0; i < text.GetLength(); ++i)
        if (std::char_traits<TCHAR>::find(kHexDigits, 16, text[i]))
            kept += text[i];
    // Setting the text raises EN_CHANGE again, and that nested call does the remaining work. "3Z"
    // becomes "3", which passes unchanged the second time, so the recursion ends there.
    if (kept != text) {
        m_Edit.SetWindowText(kept);
        return;  // the change comes back once more
    }
    // A changed byte makes the old hit meaningless, so the position, Next and the highlight are
    // reset. Find needs exactly two digits.
    m_nFoundPos = 0;
    m_Next.EnableWindow(FALSE);
    m_Find.EnableWindow(kept.GetLength() == 2);
    if (m_pTable)
        m_pTable->SetHighlight(false, nullptr, ::GetSysColor(COLOR_HIGHLIGHT), 0, 0xFFFF);
    PaintPictures();
}

// Searching needs the frozen block, so its controls appear only under pause, and the edit field
// only in view 0. The port boxes appear only live, as a frozen block already belongs to one port.
void CViewCycle::EnableVisibleViewCycleCmb() {
    if (!m_ViewList.m_hWnd)
        return;
    const bool held = PauseHeld();
    m_Edit.ShowWindow(held && m_bView == 0 ? SW_SHOW : SW_HIDE);
    const int search = held && m_bView <= 1 ? SW_SHOW : SW_HIDE;
    m_Find.ShowWindow(search);
    m_Next.ShowWindow(search);
    m_CheckA.ShowWindow(!held && m_bPossible[0] ? SW_SHOW : SW_HIDE);
    m_CheckB.ShowWindow(!held && m_bPossible[1] ? SW_SHOW : SW_HIDE);
    m_Base.ShowWindow(m_bView == 0 ? SW_SHOW : SW_HIDE);
}

int CViewCycle::SetFormPositions() {
    if (!CBDialog::SetFormPositions() || !m_CheckA.m_hWnd || !m_pTable)
        return 0;
    const bool held = PauseHeld();
    int x = LineStartX();
    // Moves a control without resizing it and returns its width, so that the caller can advance x
    // to the next one.
    const auto place = [](CWnd& w, int px, int py) {
        w.SetWindowPos(nullptr, px, py, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        CRect r;
        w.GetWindowRect(&r);
        return r.Width();
    };
    if (!held) {
        if (m_bPossible[0])
            x += place(m_CheckA, x, 1) + 2;
        if (m_bPossible[1])
            x += place(m_CheckB, x, 1) + 2;
    } else {
        // Leaves room at the start of the line for the port mark, which SetStateTxt places there
        // under pause.
        x += 17;
        place(m_CheckA, kNoPlace, kNoPlace);
        place(m_CheckB, kNoPlace, kNoPlace);
    }
    x += place(m_ViewList, x, 1) + 2;
    x += place(m_Base, x, 1) + 2;
    x += place(m_Edit, x, 1) + 2;
    x += place(m_Find, x, 1) + 2;
    place(m_Next, x, 1);
    CRect client;
    GetClientRect(&client);
    CRect dt;
    m_DateTime.GetWindowRect(&dt);
    // Right-aligned, but never over the controls of the row (portrait).
    int rowEnd = 0;
    for (CWnd* w : {static_cast<CWnd*>(&m_ViewList), static_cast<CWnd*>(&m_Base), static_cast<CWnd*>(&m_Edit),
                    static_cast<CWnd*>(&m_Find), static_cast<CWnd*>(&m_Next)})
        if (w->m_hWnd && (held || w == &m_ViewList || w == &m_Base)) {
            CRect r;
            w->GetWindowRect(&r);
            ScreenToClient(&r);
            rowEnd = std::max(rowEnd, int(r.right) + 4);
        }
    // With a client width of 800 and a date 120 wide, the date starts at 674. If the row ends at
    // 700 it starts there instead, leaving 800 - 700 - 2 = 98, so it is narrowed to 98 and made
    // taller.
    const int timeLeft = std::max(int(client.Width() - dt.Width() - 6), rowEnd);
    // Too narrow for one line, the date and the time take two lines of the command-bar row.
    const int room = int(client.Width()) - timeLeft - 2;
    const bool narrowed = room < dt.Width();
    m_DateTime.SetWindowPos(nullptr, timeLeft, 1, narrowed ? room : int(dt.Width()),
                            narrowed ? std::max(int(dt.Height()), m_nToolbarHeight - 2) : int(dt.Height()),
                            SWP_NOZORDER);
    const int top = m_nToolbarHeight + 1;
    m_pTable->MoveWindow(1, top, client.Width() - 4, client.Height() - top);
    EnableVisibleViewCycleCmb();
    return 1;
}

// 4 pixels right of the command bar, or 4 without it.
int CViewCycle::LineStartX() {
    if (!ToolbarExists())
        return 4;
    CRect bar;
    m_pCommandBar->GetWindowRect(&bar);
    ScreenToClient(&bar);
    return bar.right + 4;
}

void CViewCycle::SetStateTxt() {
    // Both marks are moved away first, so live display shows none and a change of the frozen port
    // leaves no second mark.
    m_MarkA = m_MarkB = POINT{kNoPlace, kNoPlace};
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    if (!PauseHeld() || !sf)
        return;
    int x = LineStartX();
    if (sf->StopViewCycleCanal() == 1)
        m_MarkA = POINT{x, 1};
    else if (sf->StopViewCycleCanal() == 2)
        m_MarkB = POINT{x, 1};
}

void CViewCycle::OnPaint() {
    SetStateTxt();
    CBDialog::OnPaint();
}

void CViewCycle::OnCheckStop() {
    ScrollTo(0);
    SetTableStruct();
    ShowDateTime();
    UpdateCycleData();
    SetHighlight();
    SetStateTxt();
}

void CViewCycle::OnRestart() {
    // Without this, a wait begun before the pause would keep Block from returning the live buffer
    // after resuming.
    m_bWaiting = 0;
    if (PauseHeld()) {
        OnCheckStop();
        UpdateCycleData();
        m_strHighlight.Empty();
        SetHighlight();
    } else {
        m_strHighlight.Empty();
        m_nFoundPos = 0;
        OnCheckStop();
    }
    SetBtnStopFrame();
    // Must come before the layout, which reads m_bPossible to decide which port boxes take up
    // room.
    SetCanalsVisible();
    SetFormPositions();
}

void CViewCycle::OnFileOrientation() {
    // Keeps captures from refilling the table while the window changes its size and the layout is
    // redone.
    m_bBusy = 1;
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    m_nFirstRow = 0;
    ScrollTo(0);
    PaintPictures();
    SetFormPositions();
    SetHighlight();
    m_bBusy = 0;
}
