/*
 * Shows the speech-quality results of a session as a table, with a record combo and a caption
 * above it. The rows live in the session's result buffer: AttachRows points the row list at it,
 * and the table asks the list for text and colours through the static functions RowText and
 * RowColour. The shared m_SelRecord ties the combo to the table cursor, so a change in either is
 * written there before the other is brought into line. Row changes and cursor moves that depend on
 * them are made under the shared m_Lock, and repainting is requested afterwards.
 */
#include "P862T.h"

#include "P862RecordCombo.h"
#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "ObjectStore.h"
#include "PM_pesq.h"
#include "TableWindow.h"
#include "VoiceStore.h"

#include <algorithm>
#include <new>

const char16_t* const kP862THeader1 = u"   No    Время     Образец   LQ,  MOS,  Задерж Задерж Ошибки Потери К КИ";
const char16_t* const kP862THeader2 = u"                            балл  балл Разм,мс СКО,мс   ед     ед       ";

namespace {

// Tables follow the dark or the light palette as the settings choose.
bool TablesDark(const CGlobals& g) { return g.m_pGeneralReg && g.m_pGeneralReg->bDarkTables; }

} // namespace

// ---- Arithmetic of the rows ---------------------------------------------------------

long P862TCentredTop(long selected, long rows, int visible) {
    // The outer maximum wins when all rows fit: 10 rows with 20 visible give -10, hence 0. With
    // 100 rows and 20 visible, row 50 gives top 40, while row 95 stops at 80 so that the last page
    // stays full.
    return std::max(0L, std::min(selected - visible / 2, rows - visible));
}

long P862TLastRowTop(long rows, int visible) {
    // -1 is not a row but tells the caller to leave the scroll position alone. 21 rows with 20
    // visible still return -1; 22 rows return min(11, 2) = 2.
    if (visible >= rows - 1)
        return -1;
    return std::max(0L, std::min(rows - visible / 2 - 1, rows - visible));
}

int P862TFullTest(const tagP862_SHORTRESULT* row) {
    // The index is 1-based: 0 or a negative value names no stored test.
    return row && row->iSpectrRecord > 0 ? row->iSpectrRecord - 1 : -1;
}

long P862TRowOfRecord(const tagP862_SHORTRESULT* rows, long count, int record, BYTE mode) {
    if (!rows || count <= 0)
        return -1;
    // Only mode 4 searches for a record. The stored index is 1-based, so record 2 matches the row
    // holding 3. Other modes, and a record without a row, fall back to the last row, so the result
    // is -1 only when there are no rows.
    if (mode == 4 && record >= 0)
        for (long i = 0; i < count; ++i)
            if (rows[i].iSpectrRecord == record + 1)
                return i;
    return count - 1;
}

int P862TClampSelected(int selected, int records, bool live) {
    // A live view accepts one index past the stored records: with 5 records, index 5 is kept when
    // live and becomes 0 otherwise.
    return selected < 0 || selected >= records + (live ? 1 : 0) ? 0 : selected;
}

// ---- The view -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CP862T, CBDialog)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_COMMAND(CP862T::ID_ORIENTATION, &CP862T::OnOrientation)
    ON_CBN_SELCHANGE(CP862T::IDC_RECORDS, &CP862T::OnSelchangeRecords)
    ON_COMMAND_RANGE(CP862T::ID_REPORT_PRINT, CP862T::ID_REPORT_PRINT, &CP862T::OnReport)
    ON_COMMAND_RANGE(CP862T::ID_REPORT_FILE, CP862T::ID_REPORT_FILE, &CP862T::OnReport)
    ON_COMMAND_RANGE(CP862T::ID_SETUP_PRINT, CP862T::ID_SETUP_FILE, &CP862T::OnReport)
END_MESSAGE_MAP()

CP862T::CP862T(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {}

CP862T::~CP862T() {
    // The table window goes first because it was given a raw pointer to the row list, which must
    // outlive it.
    if (m_pTable && m_pTable->m_hWnd)
        m_pTable->DestroyWindow();
    m_pTable.reset();
    m_pRows.reset();
    for (char*& cell : m_Cells) {
        delete[] cell;
        cell = nullptr;
    }
}

void CP862T::RowText(int index, unsigned char* record, CString& text, CGlobals* globals) {
    if (!record || !globals)
        return;
    const auto* r = reinterpret_cast<const tagP862_SHORTRESULT*>(record);
    text.Format(u"%c%5d ", r->iSpectrRecord >= 0 ? u'+' : u' ', index + 1);
    // All three calls fill the same array, and its order becomes the column order. It has to stay
    // in step with the two header lines, which are plain text aligned by spaces.
    CArray<CString, CString> cells;
    globals->GetAdd862Record(r, cells, 2);
    globals->Get862Record(r, cells);
    globals->GetAdd862Record(r, cells, 4);
    for (INT_PTR i = 0; i < cells.GetSize(); ++i)
        text += cells[i];
}

COLORREF CP862T::RowColour(int, unsigned char* record, CGlobals* globals) {
    if (!record || !globals)
        return 0;
    const auto* r = reinterpret_cast<const tagP862_SHORTRESULT*>(record);
    BYTE channel = 0;
    WORD slot = 0;
    // The channel is taken from the row's uId. Channels other than 0 and 1 get colour 0, which is
    // black, in either palette.
    globals->GetCanalNumberAndTS(std::int32_t(r->uId), channel, slot, nullptr);
    const bool dark = TablesDark(*globals);
    const tagTwoCanalColors& c = globals->m_Colors;
    if (channel == 0)
        return dark ? c.crA1 : c.crB1;
    if (channel == 1)
        return dark ? c.crA2 : c.crB2;
    return 0;
}

BYTE CP862T::Mode() const { return m_pGlobals->m_Mode; }

int CP862T::StoredRecords() const { return m_pSp ? m_pSp->GetRecordsCount() : 0; }

long CP862T::RowCount() const { return m_pRows ? m_pRows->GetCount() : 0; }

// Null means no usable selection: no table or list yet, a cursor outside the rows, or a row the
// list cannot supply. The pointer refers to row data owned elsewhere, so it should be used at once
// and not kept across a restart.
const tagP862_SHORTRESULT* CP862T::SelectedRow() const {
    if (!m_pTable || !m_pRows)
        return nullptr;
    unsigned char* p = nullptr;
    const long sel = m_pTable->GetCurSel();
    if (sel < 0 || sel >= m_pRows->GetCount() || !m_pRows->GetPtr(p, sel))
        return nullptr;
    return reinterpret_cast<const tagP862_SHORTRESULT*>(p);
}

CString CP862T::CaptionText() const {
    CString text;
    if (m_Caption.m_hWnd)
        m_Caption.GetWindowText(text);
    return text;
}

void CP862T::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAPTION, m_Caption);
    DDX_Control(dx, IDC_RECORDS, m_Records);
}

BOOL CP862T::OnInitDialog() {
    CBDialog::OnInitDialog();
    CGlobals& g = *m_pGlobals;
    SetWindowText(u"Оценка качества речи");
    ModifyStyle(0, WS_THICKFRAME | WS_MAXIMIZEBOX);

    // Taken before StoredRecords() and AttachRows(), which both read it and treat null as a
    // session without records.
    m_pSp = g.m_pSpectrSgn;
    m_pTable = std::make_unique<CTableWindow>();
    m_pTable->CreateEx(WS_EX_CLIENTEDGE, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), this,
                       IDC_TABLE);
    // The table gets the same lock this view holds while it swaps rows, so both sides work with
    // one lock.
    m_pTable->SetExternalCS(&g.m_Lock);
    if (g.m_pFontReport && g.m_pFontReport->m_hObject)
        m_pTable->SetExternalFont(g.m_pFontReport);
    m_pTable->WithCurSel(true);

    // The index may come from a session with more records, so it is brought into range before the
    // combo and the highlight use it.
    g.m_SelRecord = P862TClampSelected(g.m_SelRecord, StoredRecords(), Live());

    m_pRows = std::make_unique<CMemList>(std::uint16_t(sizeof(tagP862_SHORTRESULT)));
    m_pRows->m_pGlobals = &g;
    m_pRows->SetTextFunc(&CP862T::RowText);
    m_pRows->SetColorFunc(&CP862T::RowColour);
    {
        CSingleLock lock(&g.m_Lock, TRUE);
        AttachRows();
        m_pRows->AddHeader(kP862THeader1);
        m_pRows->AddHeader(kP862THeader2);
        m_pTable->SetStoreList(m_pRows.get());
    }
    SetColorsAndLW();

    // The layout comes before the highlight, since centring depends on how many rows the table can
    // show. The caption follows later because it describes the row under the cursor.
    SetFormPositions();
    FillRecords();
    HighlightSelected(true);

    UpdateCaption();
    for (int i = 0; i < kCells; ++i) {
        // The nothrow form yields null on failure, which goes to the memory check together with a
        // code of its own for each cell.
        m_Cells[std::size_t(i)] = new (std::nothrow) char[kCellBytes]{};
        CL::_CHECK_MEM(m_Cells[std::size_t(i)], kMemBase + i);
    }
    return TRUE;
}

void CP862T::AttachRows() {
    BYTE* base = m_pSp ? m_pSp->Get862Buffer() : nullptr;
    const int count = base ? m_pSp->GetRecords862Count() : 0;
    // A missing buffer is always paired with a count of 0, so the list never claims rows it has no
    // memory for.
    m_pRows->SetBuffer(base, count);
}

void CP862T::FillRecords() { FillP862RecordCombo(m_Records, *m_pGlobals); }

void CP862T::OnSelchangeRecords() {
    const int record = ChosenP862Record(m_Records);
    if (record < 0)
        return;
    m_pGlobals->m_SelRecord = record;
    HighlightSelected(true);
    UpdateCaption();
}

void CP862T::UpdateCaption() {
    const tagP862_SHORTRESULT* row = SelectedRow();
    // Without a selected row the previous caption stays.
    if (!row || !m_Caption.m_hWnd)
        return;
    CString text;
    text.Format(u" %c%d  ", u'№', m_pTable->GetCurSel() + 1);
    CArray<CString, CString> cells;
    m_pGlobals->GetAdd862Record(row, cells, 0x11);
    for (INT_PTR i = 0; i < cells.GetSize(); ++i)
        text += cells[i];
    m_Caption.SetWindowText(text);
}

void CP862T::CentreSelected() {
    const long sel = m_pTable->GetCurSel();
    if (sel >= 0)
        m_pTable->m_nTop = P862TCentredTop(sel, RowCount(), m_pTable->GetRowCount());
}

void CP862T::HighlightSelected(bool centre) {
    if (!m_pTable || !m_pRows)
        return;
    {
        // The lock covers both the search and the cursor move, so the row found still belongs to
        // the same buffer when it is selected. An empty list gives -1 and leaves the cursor as it
        // is.
        CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
        const auto* rows = reinterpret_cast<const tagP862_SHORTRESULT*>(m_pRows->GetRecPtr(0));
        const long row = P862TRowOfRecord(rows, RowCount(), m_pGlobals->m_SelRecord, Mode());
        if (row >= 0) {
            m_pTable->SetCurSel(int(row));
            if (centre)
                CentreSelected();
        }
    }
    if (m_pTable->m_hWnd)
        m_pTable->Invalidate(FALSE);
}

void CP862T::KeepSelectedFullTest() {
    const int full = P862TFullTest(SelectedRow());
    // A row that names no stored test leaves the shared selection unchanged.
    if (full >= 0)
        m_pGlobals->m_SelRecord = full;
}

void CP862T::OnCursorState() {
    UpdateCaption();
    const BYTE mode = Mode();
    if ((mode == 4 || mode == 12) && P862TFullTest(SelectedRow()) >= 0) {
        KeepSelectedFullTest();
        // No centring here: the cursor was just moved in the table, and scrolling would shift the
        // rows under the user.
        HighlightSelected(false);
        FillRecords();
    }
}

void CP862T::OnRestart() {
    if (!m_pTable || !m_pRows)
        return;
    {
        CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
        const long before = RowCount();
        // Must be worked out before AttachRows changes the count. If the cursor was on row 9 of 10
        // and two rows arrive, it follows to row 11; a cursor on row 4 stays there.
        const bool wasLast = before > 0 && m_pTable->GetCurSel() == before - 1;
        AttachRows();
        const long count = RowCount();
        if (wasLast && count > 0) {
            m_pTable->SetCurSel(int(count - 1));
            const long top = P862TLastRowTop(count, m_pTable->GetRowCount());
            if (top >= 0)
                m_pTable->m_nTop = top;
        } else if (m_pTable->GetCurSel() >= count) {
            // The rows went away under the selection.
            m_pTable->SetCurSel(int(count - 1));
            // With no rows left the cursor has become -1, and the top works out as 0.
            m_pTable->m_nTop = P862TCentredTop(count - 1, count, m_pTable->GetRowCount());
        }
    }
    if (m_pTable->m_hWnd)
        m_pTable->Invalidate(FALSE);
    UpdateCaption();
    if (P862TFullTest(SelectedRow()) >= 0) {
        KeepSelectedFullTest();
        HighlightSelected(true);
    }
    FillRecords();
}

LRESULT CP862T::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The message carries the sender's window handle in its second parameter; those from windows
    // other than this table go on to the base class.
    if (msg == WM_CURSOR_STATE && m_pTable && m_pTable->m_hWnd &&
        reinterpret_cast<HWND>(l) == m_pTable->m_hWnd) {
        OnCursorState();
        return 0;
    }
    return CBDialog::WindowProc(msg, w, l);
}

BOOL CP862T::OnCommand(WPARAM w, LPARAM l) {
    switch (LOWORD(w)) {
    case ID_DIAGRAMS:
        // Set before the close is sent, because SendMessage returns only after the close has been
        // handled.
        m_bResultCode = 2;
        SendMessage(WM_CLOSE);
        return TRUE;
    case ID_HELP_BUTTON:
        OnHelpMF();
        return TRUE;
    case ID_SETUP:
        if (m_pSp) {
            const tagP862_SHORTRESULT* row = SelectedRow();
            SetCommonSetup(row ? std::int32_t(row->uId) : 0x7FFFFFFF);
        }
        return TRUE;
    // Consumed here so that this command, which Enter also produces in a dialog, does not reach
    // the base class.
    case IDOK:
        return TRUE;
    default:
        return CBDialog::OnCommand(w, l);
    }
}

void CP862T::OnClose() {
    // Stored before the base class closes the view, while the table and its cursor can still be
    // read.
    if (Mode() == 4)
        KeepSelectedFullTest();
    CBDialog::OnClose();
}

void CP862T::OnOK() {
    if (Mode() == 4)
        KeepSelectedFullTest();
    CBDialog::OnOK();
}

void CP862T::OnHelpMF() { CL::PM_ExecuteHelp(u"WinP862T"); }

void CP862T::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, ID_DIAGRAMS, u"Диаграммы");
    m_pPopupMenu->AppendMenu(MF_STRING, 32802, u"Главное меню");
    m_pPopupMenu->AppendMenu(MF_STRING, ID_APP_EXIT, u"Выход");
}

void CP862T::SetColorsAndLW() {
    if (!m_pTable)
        return;
    const CGlobals& g = *m_pGlobals;
    const bool dark = TablesDark(g);
    // Entry 0 is the dark background and entry 1 the light one, whereas the highlight function
    // takes 1 for dark.
    const COLORREF back = g.m_BackColors[dark ? 0 : 1];
    m_pTable->SetBgColor(back);
    m_pTable->m_clrHighlight = CDataD::HIGHLIGHT_COLOR(back, dark ? 1 : 0);
}

void CP862T::PaintPictures() {
    if (!m_pTable || !m_pTable->m_hWnd)
        return;
    CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
    m_pTable->Invalidate(FALSE);
}

int CP862T::SetFormPositions() {
    const int r = CBDialog::SetFormPositions();
    // The base layout can run before the child windows exist; then its result is returned and
    // nothing is placed.
    if (!m_pTable || !m_pTable->m_hWnd || !m_Records.m_hWnd || !m_Caption.m_hWnd)
        return r;
    CRect client;
    GetClientRect(&client);
    const int top = m_nToolbarHeight + 2;
    CRect combo;
    m_Records.GetWindowRect(&combo);
    // In a client area 600 wide, a combo of 100 starts at 496. The caption starts at 1 and is 493
    // wide, which leaves a gap of 2 before the combo.
    const int comboLeft = client.right - 4 - combo.Width();
    m_Records.SetWindowPos(nullptr, comboLeft, top, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    CRect caption;
    m_Caption.GetWindowRect(&caption);
    m_Caption.SetWindowPos(nullptr, 1, top, std::max(0, comboLeft - 2 - 1), caption.Height(), SWP_NOZORDER);
    // The combo's own height is its edit field's; the table starts below it.
    CRect field;
    m_Records.GetClientRect(&field);
    const int tableTop = top + field.Height() + 2;
    // The maxima keep width and height from going negative when the window is smaller than its
    // margins.
    m_pTable->SetWindowPos(nullptr, 2, tableTop, std::max(0, client.right - 2 - 2),
                           std::max(0, client.bottom - 2 - tableTop), SWP_NOZORDER);
    return r;
}

void CP862T::OnSize(UINT type, int cx, int cy) {
    CBDialog::OnSize(type, cx, cy);
    // The base has laid the view out again.
    if (cx == 0 || cy == 0 || !m_pTable || !m_pTable->m_hWnd)
        return;
    {
        CSingleLock lock(&m_pGlobals->m_Lock, TRUE);
        CentreSelected();
    }
    m_pTable->Invalidate(FALSE);
}
