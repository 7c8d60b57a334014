/*
 * Runs the dialog that edits g_HeFo, the block printed reports take their texts from. OnInitDialog
 * loads the block, builds the rows and fills them through ShowRow; from then on typed text lives
 * in the controls until ReadRows carries it back on saving or closing. A new alignment rebuilds a
 * row's edit, a new style changes it in place, and Relayout positions everything from the client
 * width. RegisterHeadResources has to register the template before ShowHeadFootEditor opens the
 * dialog.
 */
#include "Head.h"

#include "CL.h"
#include "Globals.h"
#include "ReportHooks.h"

namespace {

// The index in these tables is the number stored in iAlign or iStyle, so reordering them would
// change what existing files mean.
const char16_t* const kAlignTexts[] = {u"Слева", u"В центре", u"Справа"};
const char16_t* const kStyleTexts[] = {u"Текст обычный", u"Текст жирный", u"Заголовок обычный", u"Заголовок жирный"};
const DWORD kAlignStyles[] = {ES_LEFT, ES_CENTER, ES_RIGHT};
// The lists keep their distance from the right edge. The layer's face of
// "MS Shell Dlg" is wider than the original's, so the lists are wider too.
constexpr int kAlignListOffset = 264, kStyleListOffset = 170, kEditOffset = 272;
// Measured from the right edge, the alignment list spans 264 to 174 and the style list 170 to 8.
// The edit starts at 8 and is 272 narrower than the client area, so it ends where the alignment
// list begins.
constexpr int kAlignListWidth = 90, kStyleListWidth = 162;
constexpr int kButtonHeight = 24;

// A value out of range becomes 0, not the nearest bound: Clamp(5, 3) is 0, and so is the -1 of a
// list without a selection.
int Clamp(int v, int hi) { return v < 0 || v > hi ? 0 : v; }

} // namespace

BEGIN_MESSAGE_MAP(CHead, CDialog)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_BN_CLICKED(CHead::IDC_CLEAR, &CHead::OnClear)
    ON_BN_CLICKED(CHead::IDC_SAVE_ALL, &CHead::OnSaveAll)
    ON_BN_CLICKED(CHead::IDC_SAVE_SESSION, &CHead::OnSaveSession)
END_MESSAGE_MAP()

CHead::CHead(CGlobals* globals, CWnd* parent) : CDialog(IDD, parent), m_pGlobals(globals) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_ICON) : nullptr;
    m_listFont.CreateFont(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH, u"MS Shell Dlg");
    // The fonts are indexed by style: odd styles are bold and styles 2 and 3 use the larger
    // heading face, so style 3 is bold Arial of height 22.
    for (int s = 0; s < 4; ++s)
        m_styleFonts[std::size_t(s)].CreateFont(s < 2 ? 18 : 22, 0, 0, 0, s % 2 ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                                DEFAULT_QUALITY, DEFAULT_PITCH, s < 2 ? u"Courier New" : u"Arial");
}

CHead::~CHead() = default;

// Each group starts one extra gap lower, which makes room for its label: row 0 is at 26, row 1 at
// 26 + 30 + 22 = 78, row 9 at 340 and row 13 at 460.
int CHead::RowTop(int row) {
    int top = kFirstRowTop + kRowStep * row;
    if (row >= HEFO_FIRST_HEADING)
        top += kSignatureGap;
    if (row >= HEFO_FIRST_SIGNATURE)
        top += kSignatureGap;
    return top;
}

CFont* CHead::StyleFont(int style) { return &m_styleFonts[std::size_t(Clamp(style, 3))]; }

BOOL CHead::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    // The file is read anew even when the block is already loaded, so texts that an earlier
    // closing left only in memory are replaced here.
    LoadHeFo(m_pGlobals);
    if (CWnd* session = GetDlgItem(IDC_SAVE_SESSION))
        session->EnableWindow(!HeFoSessionFile(m_pGlobals).IsEmpty());
    ::CheckDlgButton(m_hWnd, IDC_PRINT_CURSOR, g_HeFo.Data.iPrintCursor ? BST_CHECKED : BST_UNCHECKED);
    CRect client;
    GetClientRect(&client);
    for (int row = 0; row < HEFO_ENTRIES; ++row) {
        Row& r = m_rows[std::size_t(row)];
        const UINT listId = IDC_LISTS_FIRST + UINT(row);
        const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        r.align = std::make_unique<CComboBox>();
        // The height given to a drop-down list includes its opened part, hence 120 for a control
        // that looks one line high.
        r.align->Create(listStyle, CRect(0, 0, kAlignListWidth, 120), this, listId);
        r.align->SetFont(&m_listFont);
        for (const char16_t* t : kAlignTexts)
            r.align->AddString(t);
        r.style = std::make_unique<CComboBox>();
        r.style->Create(listStyle, CRect(0, 0, kStyleListWidth, 140), this, listId);
        r.style->SetFont(&m_listFont);
        for (const char16_t* t : kStyleTexts)
            r.style->AddString(t);
        ShowRow(row);
    }
    // The window's height follows the rows.
    CRect window;
    GetWindowRect(&window);
    const int frame = window.Height() - client.Height();
    // The last row ends at 460 + 26 = 486. The buttons start 8 below it and are 24 high, so of the
    // 60 pixels 28 stay free under them.
    const int height = RowTop(HEFO_ENTRIES - 1) + kRowHeight + 60;
    SetWindowPos(nullptr, 0, 0, window.Width(), height + frame, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    GetClientRect(&client);
    // Called directly so that the rows are placed even if the resizing above changed nothing and
    // sent no WM_SIZE.
    Relayout(client.Width());
    return TRUE;
}

// An edit takes its alignment from the style it is created with, so a change needs a new window.
// The new one inherits the old one's place and identifier; the caller has to read the old text
// beforehand, because the old window is destroyed here.
void CHead::MakeEdit(int row, int align, int style, const CString& text) {
    Row& r = m_rows[std::size_t(row)];
    CRect place(kLeft, RowTop(row), kLeft + 100, RowTop(row) + kRowHeight);
    if (r.edit && r.edit->m_hWnd) {
        r.edit->GetWindowRect(&place);
        ScreenToClient(&place);
        r.edit->DestroyWindow();
    }
    r.edit = std::make_unique<CEdit>();
    r.edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | kAlignStyles[Clamp(align, 2)],
                   place, this, IDC_EDIT_FIRST + UINT(row));
    r.edit->SetFont(StyleFont(style));
    r.edit->LimitText(HeFoTextLimit(Clamp(style, 3)));
    // LimitText restrains typing but not SetWindowText, so the text is cut here as well: 75
    // characters shown in a heading style become 70.
    r.edit->SetWindowText(text.Left(HeFoTextLimit(Clamp(style, 3))));
}

void CHead::ShowRow(int row) {
    const HeFoEntry& e = g_HeFo.Data.Entry[row];
    const int align = Clamp(e.iAlign, 2), style = Clamp(e.iStyle, 3);
    Row& r = m_rows[std::size_t(row)];
    r.align->SetCurSel(align);
    r.style->SetCurSel(style);
    MakeEdit(row, align, style, g_HeFo.Text(row));
}

void CHead::ReadRows() {
    g_HeFo.Data.iPrintCursor = ::IsDlgButtonChecked(m_hWnd, IDC_PRINT_CURSOR) == BST_CHECKED ? 1 : 0;
    for (int row = 0; row < HEFO_ENTRIES; ++row) {
        Row& r = m_rows[std::size_t(row)];
        if (!r.edit)
            continue;
        HeFoEntry& e = g_HeFo.Data.Entry[row];
        e.iAlign = std::max(r.align->GetCurSel(), 0);
        // Stored before SetText, which cuts by the entry's style. With a former heading style
        // still in place, an 80-character plain text would lose its last 10 characters.
        e.iStyle = std::max(r.style->GetCurSel(), 0);
        CString text;
        r.edit->GetWindowText(text);
        g_HeFo.SetText(row, text);
    }
}

void CHead::Relayout(int width) {
    auto move = [this](UINT id, int x, int y, int w, int h) {
        if (CWnd* c = GetDlgItem(id))
            c->MoveWindow(x, y, w, h);
    };
    for (int row = 0; row < HEFO_ENTRIES; ++row) {
        Row& r = m_rows[std::size_t(row)];
        // A WM_SIZE can come before OnInitDialog has built the rows. The edit is made after both
        // lists, so once it exists they do too.
        if (!r.edit)
            continue;
        const int top = RowTop(row);
        // Below a client width of 292 the edit stops shrinking and stays 20 wide.
        r.edit->MoveWindow(kLeft, top, std::max(width - kEditOffset, 20), kRowHeight);
        r.align->MoveWindow(width - kAlignListOffset, top + 2, kAlignListWidth, 120);
        r.style->MoveWindow(width - kStyleListOffset, top + 2, kStyleListWidth, 140);
    }
    move(IDC_LABEL_HEADER, kLeft, RowTop(HEFO_HEADER) - 20, 300, 18);
    move(IDC_LABEL_HEADINGS, kLeft, RowTop(HEFO_FIRST_HEADING) - 20, 300, 18);
    move(IDC_LABEL_SIGNATURES, kLeft, RowTop(HEFO_FIRST_SIGNATURE) - 20, 300, 18);
    const int buttons = RowTop(HEFO_ENTRIES - 1) + kRowHeight + 8;
    move(IDC_PRINT_CURSOR, kLeft, buttons + 4, 220, 18);
    // The three buttons keep to the right edge with 10 pixels between them: the first ends at 380
    // from the edge, the second runs from 370 to 200 and the third from 190 to 8.
    move(IDC_CLEAR, width - 490, buttons, 110, kButtonHeight);
    move(IDC_SAVE_ALL, width - 370, buttons, 170, kButtonHeight);
    move(IDC_SAVE_SESSION, width - 190, buttons, 182, kButtonHeight);
}

void CHead::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    Relayout(cx);
}

BOOL CHead::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w), code = HIWORD(w);
    if (code == CBN_SELCHANGE && id >= IDC_LISTS_FIRST && id < IDC_LISTS_FIRST + HEFO_ENTRIES) {
        // The two lists of a row share their identifier: the sender tells them apart.
        const int row = int(id - IDC_LISTS_FIRST);
        const HWND sender = reinterpret_cast<HWND>(l);
        if (sender == m_rows[std::size_t(row)].align->m_hWnd)
            OnAlignChanged(row);
        else if (sender == m_rows[std::size_t(row)].style->m_hWnd)
            OnStyleChanged(row);
        return TRUE;
    }
    return CDialog::OnCommand(w, l);
}

void CHead::OnAlignChanged(int row) {
    Row& r = m_rows[std::size_t(row)];
    CString text;
    r.edit->GetWindowText(text);
    MakeEdit(row, r.align->GetCurSel(), r.style->GetCurSel(), text);
}

// Font and limit can be changed on a living edit, so the window stays. Text beyond 70 characters
// is dropped on changing to a heading style and does not return on changing back.
void CHead::OnStyleChanged(int row) {
    Row& r = m_rows[std::size_t(row)];
    const int style = Clamp(r.style->GetCurSel(), 3);
    CString text;
    r.edit->GetWindowText(text);
    r.edit->SetFont(StyleFont(style));
    r.edit->LimitText(HeFoTextLimit(style));
    r.edit->SetWindowText(text.Left(HeFoTextLimit(style)));
}

void CHead::OnClear() {
    // Clear resets the whole block, the cursor switch included, so the switch is carried across.
    // No file is touched until one of the save buttons is pressed.
    const std::int32_t flag = g_HeFo.Data.iPrintCursor;
    g_HeFo.Clear();
    g_HeFo.Data.iPrintCursor = flag;
    for (int row = 0; row < HEFO_ENTRIES; ++row)
        ShowRow(row);
}

void CHead::OnSaveAll() {
    // SaveHeFo writes g_HeFo, not the controls, so the rows have to be read first.
    ReadRows();
    SaveHeFo(HeFoProgramFile());
}

void CHead::OnSaveSession() {
    ReadRows();
    const CString file = HeFoSessionFile(m_pGlobals);
    if (!file.IsEmpty())
        SaveHeFo(file);
}

void CHead::OnCancel() {
    // The texts apply to this run's reports even when they are not saved.
    ReadRows();
    CDialog::OnCancel();
}

void CHead::OnClose() { OnCancel(); }

BOOL CHead::PreTranslateMessage(MSG* msg) {
    // Enter is swallowed before the dialog can take it as a button press, so typing it in a row
    // neither saves nor closes.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(u"TuningHeadLines");
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void RegisterHeadResources() {
    q5::ui::DialogTemplate t;
    t.id = CHead::IDD;
    t.caption = u"Заголовки и подписи";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_CENTER;
    t.fontFace = u"MS Shell Dlg";
    t.fontSize = 8;
    t.cx = 480;
    t.cy = 330;
    const DWORD shown = WS_VISIBLE, tab = WS_TABSTOP;
    auto& i = t.items;
    // These items are in dialog units and hold just until Relayout moves them to pixel positions;
    // the template's height too gives way to the one computed in OnInitDialog.
    i.push_back({u"STATIC", CHead::IDC_LABEL_HEADER, u"Верхний колонтитул", 5, 3, 150, 9, shown, 0});
    i.push_back({u"STATIC", CHead::IDC_LABEL_HEADINGS, u"Заголовки", 5, 30, 150, 9, shown, 0});
    i.push_back({u"STATIC", CHead::IDC_LABEL_SIGNATURES, u"Подписи", 5, 200, 150, 9, shown, 0});
    i.push_back({u"BUTTON", CHead::IDC_PRINT_CURSOR, u"Вывод значений курсора", 5, 310, 130, 10,
                 shown | BS_AUTOCHECKBOX | tab, 0});
    i.push_back({u"BUTTON", CHead::IDC_CLEAR, u"Очистить", 180, 308, 70, 14, shown | BS_PUSHBUTTON | tab, 0});
    i.push_back({u"BUTTON", CHead::IDC_SAVE_ALL, u"Сохранить для всех", 260, 308, 100, 14,
                 shown | BS_PUSHBUTTON | tab, 0});
    i.push_back({u"BUTTON", CHead::IDC_SAVE_SESSION, u"Сохранить для сеанса", 370, 308, 105, 14,
                 shown | BS_PUSHBUTTON | tab, 0});
    q5::ui::RegisterDialogTemplate(t);
}

void ShowHeadFootEditor(CWnd* parent, CGlobals* globals) {
    CHead dlg(globals, parent);
    // The result is not needed, as OnCancel has put the edited texts into g_HeFo by the time the
    // dialog closes.
    dlg.DoModal();
}
