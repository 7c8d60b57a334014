/*
 * Shows log records in a table and keeps a track bar, two line buttons and a filter in step with
 * it. The window owns the CLogStatusList and only lends it to the table, so the table lets go of
 * it before it is deleted. When not following, ApplyFilter reads the log at once; when following,
 * it only sets m_bReload and the next timer tick does the reading. LayOut takes the places from
 * the template, and Arrange starts from those saved places each time, so turning the screen back
 * and forth does not add up shifts.
 */
#include "LOGDlg.h"

#include "CL.h"
#include "DelLogDlg.h"
#include "LF.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>

#include <algorithm>
#include <vector>

namespace {

constexpr UINT kIconBig = 147;
constexpr UINT kIconSmall = 146;
constexpr int kTableExtraWidth = 800;
constexpr int kFirstSource = 16;
constexpr int kMapText = 1; // MM_TEXT

struct Category {
    const TCHAR* name;
    // Lowest message number of the category; -1 applies no category filter.
    int base;
};
// The last entry filters by the source chosen in the source combo.
constexpr Category kCategories[] = {
    {u"Показать все", -1}, {u"FTDI драйвер", 2048}, {u"WAVE потоки", 1280}, {u"Остальные", 0}, {u"Источники", -1},
};
// Index of the last entry of kCategories, so it must change when entries are added or moved.
constexpr int kBySource = 4;

} // namespace

CLOGDlg::CLOGDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIconBig));
    m_hIconSmall = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIconSmall));
}

CLOGDlg::~CLOGDlg() {
    m_Table.SetStoreList(nullptr);
    delete m_pList;
}

void CLOGDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_UP, m_btnUp);
    DDX_Control(dx, IDC_DOWN, m_btnDown);
    DDX_Control(dx, IDC_TRACK, m_Track);
    DDX_Control(dx, IDC_CATEGORY, m_cbCategory);
    DDX_Control(dx, IDC_SOURCE, m_cbSource);
    DDX_Control(dx, IDC_INCLUDE, m_btnInclude);
    DDX_Control(dx, IDC_EXCLUDE, m_btnExclude);
    DDX_Control(dx, IDC_LABEL, m_txtLabel);
    DDX_Control(dx, IDC_FOLLOW, m_chkFollow);
    DDX_Control(dx, IDC_DELETE, m_btnDelete);
    DDX_Control(dx, IDC_HIDDEN, m_btnHidden);
}

BOOL CLOGDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    if (m_Font.m_hObject == nullptr)
        m_Font.CreateFont(-12, 9, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 48, u"Courier New");
    ModifyStyle(WS_THICKFRAME, 0);
    MoveWindow(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 24);
    LayOut();

    for (const Category& c : kCategories)
        m_cbCategory.AddString(c.name);
    m_cbCategory.SetCurSel(0);
    for (int i = 0; i < CLF::GetLogSourceElements(); ++i)
        m_cbSource.AddString(CLF::GetLogSourceElement(i).szName);
    m_cbSource.SetCurSel(kFirstSource);
    // Measured only now, since the width comes from the names just added.
    FitSourceList();
    m_btnUp.LoadBitmaps(131, 130);
    m_btnDown.LoadBitmaps(133, 132);
    m_btnUp.SetWindowText(u"");
    m_btnDown.SetWindowText(u"");
    m_btnHidden.ShowWindow(SW_HIDE);
    return TRUE;
}

// The scroll view right of the buttons and below the top row, the table in
// it 800 pixels wider than its place, the down button and the track bar
// down to the bottom. The places of the template are kept, so that the
// window is laid out again when the screen turns.
void CLOGDlg::LayOut() {
    CWnd* place = GetDlgItem(IDC_TABLE);
    place->GetWindowRect(&m_rcTable);
    ScreenToClient(&m_rcTable);
    // The template's control only marks where the table goes; once its place is taken, m_Scroll
    // fills it.
    place->DestroyWindow();
    for (UINT id : kTopRow) {
        CRect r;
        GetDlgItem(id)->GetWindowRect(&r);
        ScreenToClient(&r);
        m_rcTopRow.push_back(r);
    }
    m_Track.GetWindowRect(&m_rcTrack);
    ScreenToClient(&m_rcTrack);

    // If this fails, m_Scroll has no window and neither the table nor the arrangement is made;
    // OnScreenTurned tests for that.
    if (!m_Scroll.CreateEx(WS_EX_CLIENTEDGE, nullptr, nullptr, WS_CHILD | WS_VISIBLE, m_rcTable, this, IDC_SCROLL)) {
        ::MessageBox(m_hWnd, u"Failed to create scroll window", nullptr, MB_OK);
        return;
    }
    m_Scroll.m_clrBk = GetSysColor(COLOR_BTNFACE);
    m_Table.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL, CRect(0, 0, 1, 1), &m_Scroll, IDC_TABLE);
    m_Table.SetExternalFont(&m_Font);
    Arrange();
}

// Puts the top row back at its template places before wrapping, so that controls moved to the
// second row on a narrow screen return when it is wide again. The scroll view, the down button and
// the track bar are then fitted to the client area, with a floor of 10 pixels so that a tiny
// window gives the view and the bar no negative size.
void CLOGDlg::Arrange() {
    CRect client;
    GetClientRect(&client);
    for (std::size_t i = 0; i < m_rcTopRow.size(); ++i)
        GetDlgItem(kTopRow[i])->MoveWindow(&m_rcTopRow[i]);
    const int shift = WrapTopRow(client.right - 2);

    CRect up;
    m_btnUp.GetWindowRect(&up);
    ScreenToClient(&up);
    const int left = std::max(up.right, m_rcTrack.right) + 4;
    m_Scroll.MoveWindow(left, m_rcTable.top + shift, std::max(10, client.right - 2 - left),
                        std::max(10, client.bottom - 2 - m_rcTable.top - shift));
    CRect inner;
    m_Scroll.GetClientRect(&inner);
    m_Table.MoveWindow(0, 0, inner.Width() + kTableExtraWidth, inner.Height());
    m_Table.SetRowsAndSymbols();

    CRect down;
    m_btnDown.GetWindowRect(&down);
    ScreenToClient(&down);
    const int downTop = client.bottom - 2 - down.Height();
    m_btnDown.MoveWindow(down.left, downTop, down.Width(), down.Height());
    m_Track.MoveWindow(m_rcTrack.left, m_rcTrack.top, m_rcTrack.Width(), std::max(10, downTop - 2 - m_rcTrack.top));

    m_Scroll.SetScrollSizes(kMapText, SIZE{inner.Width() + kTableExtraWidth, inner.Height()});
}

// The screen turned: the window takes its new size as at the start, and
// the track bar the number of rows that now show.
void CLOGDlg::OnScreenTurned() {
    if (m_Scroll.m_hWnd == nullptr)
        return;
    MoveWindow(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 24);
    Arrange();
    FitSourceList();
    if (m_pList != nullptr && m_pList->GetCount() > 0) {
        const int rows = int(m_pList->GetCount());
        const int visible = m_Table.GetRowCount();
        // Without following, the track bar gets one position more: 100 rows with 20 visible give 0
        // to 81, and 0 to 80 while following. ApplyFilter and OnFollowTick set the same ranges.
        m_Track.SetRange(0, std::max(0, rows - visible + (m_bAuto ? 0 : 1)));
        m_Track.SetPageSize(std::max(1, visible - 1));
        TableToTrack();
    }
    RedrawTable();
}

// The dropped list of sources as wide as its longest name, so that names
// alike in their beginnings ("FT_SetMPSSE - ...") can be told apart, as far
// as the screen reaches.
void CLOGDlg::FitSourceList() {
    CClientDC dc(&m_cbSource);
    CFont* font = m_cbSource.GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    int widest = 0;
    CString name;
    for (int i = 0; i < m_cbSource.GetCount(); ++i) {
        m_cbSource.GetLBText(i, name);
        widest = std::max(widest, int(dc.GetTextExtent(name).cx));
    }
    if (old != nullptr)
        dc.SelectObject(old);
    CRect r;
    m_cbSource.GetWindowRect(&r);
    // Example: a combo at 100 on a screen 240 wide has room for 140; names of 180 plus a 13-pixel
    // scroll bar and 8 ask for 201 and get 140.
    const int room = GetSystemMetrics(SM_CXSCREEN) - r.left;
    m_cbSource.SetDroppedWidth(UINT(std::max(0, std::min(room, widest + GetSystemMetrics(SM_CXVSCROLL) + 8))));
}

// On a narrow (portrait) screen the controls of the top row that would run
// past the right edge go on a second row below it, in the same order and
// spacing; the label and the table move down by that row. The shift.
int CLOGDlg::WrapTopRow(int right) {
    const auto& row = kTopRow;
    // The template's places; the label, last of them, stays where it is.
    const std::vector<CRect> rects(m_rcTopRow.begin(), m_rcTopRow.end() - 1);
    // Finds the first control that crosses the right edge. When it is the very first one, or when
    // all of them fit, nothing moves.
    std::size_t first = 0;
    while (first < rects.size() && rects[first].right <= right)
        ++first;
    if (first == 0 || first == rects.size())
        return 0;
    const CRect label = m_rcTopRow.back();
    const int top = rects[first - 1].bottom + 2;
    // The label ends up 2 pixels below the second row. With the first row ending at 22, a height
    // of 20 and the label at 26, top is 24, the shift is 24 + 20 - 26 + 2 = 20, and the label goes
    // to 46.
    const int shift = top + rects[first].Height() - label.top + 2;
    int x = rects[0].left;
    for (std::size_t i = first; i < rects.size(); ++i) {
        if (i > first)
            x += rects[i].left - rects[i - 1].right;
        GetDlgItem(row[i])->MoveWindow(x, top, rects[i].Width(), rects[i].Height());
        x += rects[i].Width();
    }
    m_txtLabel.MoveWindow(label.left, label.top + shift, std::min(label.Width(), right - label.left), label.Height());
    return shift;
}

void CLOGDlg::EnsureList() {
    if (m_pList == nullptr)
        m_pList = new CLogStatusList;
    m_Table.SetStoreList(m_pList);
}

void CLOGDlg::RedrawTable() {
    m_Table.Invalidate(FALSE);
    m_Scroll.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CLOGDlg::ReportCut() {
    if (!m_pList->Cut() || m_bCutReported)
        return;
    // Raised before the box opens, because the box runs a message loop of its own.
    m_bCutReported = true;
    CString text;
    text.Format(u"Журнал длиннее, чем может показать программа: показаны первые %d записей",
                int(CLogStatusList::kMaxRecords));
    ::MessageBox(m_hWnd, text, u"VIEW", MB_OK | MB_ICONINFORMATION);
}

// Turns the two combos into m_nBase and m_nSource, where -1 means no such filter. These members
// outlive the call, since OnFollowTick passes them to its later loads.
void CLOGDlg::ApplyFilter(bool include) {
    m_bInclude = include ? 1 : 0;
    m_Table.ClearWindow();
    EnsureList();
    // GetCurSel gives -1 when nothing is chosen, and the clamp turns that into 0, the entry that
    // shows everything.
    const int chosen = std::clamp(m_cbCategory.GetCurSel(), 0, int(std::size(kCategories)) - 1);
    m_nBase = kCategories[chosen].base;
    m_nSource = -1;
    if (chosen == kBySource)
        m_nSource = CLF::GetLogSourceElement(m_cbSource.GetCurSel()).bNumber;
    // A load of new records only would leave the rows of the old filter in the list, so the next
    // tick must read from the start.
    m_bReload = true;
    if (!m_bAuto) {
        m_pList->Load(m_nBase, m_nSource, m_bInclude != 0, false);
        m_bCutReported = false;
        const int rows = int(m_pList->GetCount());
        if (rows > 0) {
            const int visible = m_Table.GetRowCount();
            m_Track.SetRange(0, std::max(0, rows - visible + 1));
            m_Track.SetPos(0);
            m_Track.SetPageSize(std::max(1, visible - 1));
            RedrawTable();
        } else {
            ::MessageBox(m_hWnd, u"Данные отсутствуют", u"VIEW", MB_OK | MB_ICONINFORMATION);
        }
        ReportCut();
    }
    CString label = u"Показать все";
    if (m_nBase >= 0)
        label = CString(m_bInclude ? u"Включая " : u"Исключая ") + kCategories[chosen].name;
    m_txtLabel.SetWindowText(label);
}

void CLOGDlg::SetFollow(bool on) {
    m_bAuto = on;
    if (on) {
        m_nTimer = SetTimer(kTimer, kTimerMs, nullptr);
    } else {
        KillTimer(kTimer);
        m_nTimer = 0;
        // Not following, the viewer holds the files no longer, so that a
        // deletion can have them; following again opens them afresh.
        if (m_pList != nullptr)
            m_pList->Close();
    }
    m_chkFollow.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void CLOGDlg::OnFollowTick() {
    // The message boxes opened below run a message loop that can still deliver WM_TIMER; this flag
    // keeps one tick from starting inside another.
    if (m_bInTick)
        return;
    m_bInTick = true;
    EnsureList();
    // Files removed or replaced while followed are opened afresh, and a
    // missing file ends following.
    if (m_pList->IsOpen() && !CLogStatusList::FilesPresent())
        m_pList->Close();
    if (!m_pList->IsOpen()) {
        m_pList->Open();
        if (!m_pList->IsOpen()) {
            // Stopping the timer first keeps further ticks from arriving while the box is open.
            SetFollow(false);
            ::MessageBox(m_hWnd, u"Не удалось открыть Файлы ! Проверьте их наличие на КПК! ", u"", MB_OK | MB_ICONERROR);
            m_bInTick = false;
            return;
        }
        m_bReload = true;
    }
    // Loading only when the counts differ keeps the table from being redrawn and sent to the
    // bottom every 500 ms.
    const bool changed = m_pList->CurrentRecordCount() != m_pList->LoadedRecordCount();
    if (m_bReload || changed) {
        const bool reload = m_bReload;
        m_bReload = false;
        if (reload) {
            m_Table.ClearWindow();
            m_bCutReported = false;
        }
        m_pList->Load(m_nBase, m_nSource, m_bInclude != 0, !reload);
        const int rows = int(m_pList->GetCount());
        const int visible = m_Table.GetRowCount();
        const int last = std::max(0, rows - visible);
        m_Track.SetRange(0, last);
        m_Track.SetPos(last);
        m_Table.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
        RedrawTable();
        ReportCut();
    }
    m_bInTick = false;
}

void CLOGDlg::ScrollLine(UINT code) {
    m_Table.OnVScroll(code, 0, nullptr);
    TableToTrack();
}

// Both directions compare the positions first. SetPos can make the track bar repaint, which comes
// back as a custom-draw notification to TrackToTable; equal positions end the round there.
void CLOGDlg::TableToTrack() {
    if (m_Track.GetPos() != m_Table.GetTop())
        m_Track.SetPos(int(m_Table.GetTop()));
}

void CLOGDlg::TrackToTable() {
    const int pos = m_Track.GetPos();
    if (pos != m_Table.GetTop())
        m_Table.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
}

BOOL CLOGDlg::OnCommand(WPARAM w, LPARAM l) {
    if (HIWORD(w) != BN_CLICKED)
        return CDialog::OnCommand(w, l);
    switch (LOWORD(w)) {
    case IDC_UP:
        ScrollLine(SB_LINEUP);
        return TRUE;
    case IDC_DOWN:
        ScrollLine(SB_LINEDOWN);
        return TRUE;
    case IDC_INCLUDE:
        ApplyFilter(true);
        return TRUE;
    case IDC_EXCLUDE:
        ApplyFilter(false);
        return TRUE;
    case IDC_DELETE: {
        CDelLogDlg dialog(this);
        dialog.DoModal();
        return TRUE;
    }
    case IDC_CLEAR:
        m_Table.ClearWindow();
        return TRUE;
    case IDC_FOLLOW:
        SetFollow(m_chkFollow.GetCheck() == BST_CHECKED);
        return TRUE;
    case IDC_HIDDEN:
        return TRUE;
    default:
        return CDialog::OnCommand(w, l);
    }
}

LRESULT CLOGDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_TIMER:
        if (w == kTimer) {
            OnFollowTick();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(l);
        // The track bar sends this whenever it paints, so the table follows the thumb while it is
        // dragged.
        if (header != nullptr && header->idFrom == IDC_TRACK && header->code == UINT(NM_CUSTOMDRAW))
            TrackToTable();
        break;
    }
    case WM_VSCROLL:
        if (l != 0 && reinterpret_cast<HWND>(l) == m_Track.m_hWnd) {
            TrackToTable();
            return 0;
        }
        break;
    case WM_DISPLAYCHANGE:
        OnScreenTurned();
        break;
    case WM_MOUSEWHEEL:
        // The wheel turn is signed: -120 arrives in the high word as 65416, and the cast to short
        // makes it -120 again.
        m_Scroll.OnMouseWheel(LOWORD(w), static_cast<short>(HIWORD(w)), CPoint(0, 0));
        return 0;
    case WM_PAINT:
        if (::IsIconic(m_hWnd)) {
            CPaintDC dc(this);
            CRect r;
            GetClientRect(&r);
            // Centres the icon, rounding up: a width of 37 with an icon of 32 gives (37 - 32 + 1)
            // / 2 = 3.
            dc.DrawIcon((r.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2,
                        (r.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2, m_hIconSmall);
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(msg, w, l);
}

// The timer stops first, because a later tick would call EnsureList and make a new list. The table
// lets go of the list before it is deleted, and the null pointer keeps the destructor from
// deleting it twice.
BOOL CLOGDlg::DestroyWindow() {
    if (m_hWnd != nullptr)
        KillTimer(kTimer);
    m_nTimer = 0;
    m_bAuto = false;
    if (m_Font.m_hObject != nullptr)
        m_Font.DeleteObject();
    m_Table.SetExternalFont(nullptr);
    if (m_Table.m_hWnd != nullptr)
        m_Table.ClearWindow();
    m_Table.SetStoreList(nullptr);
    delete m_pList;
    m_pList = nullptr;
    return CDialog::DestroyWindow();
}
