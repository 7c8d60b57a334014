// CMyTabCtrl: tab control with owned pages.
#include "MyTabCtrl.h"

#include "WidgetMessages.h"

// Shows one page dialog at a time below a row of tabs and deletes the pages when the control dies.
// Init fills the page table; after that a mouse press or a selection notification goes through
// ShowPage, while a resize goes through SetRectangle. Both work on m_nCurrent and the table, with
// Page as their shared range check, so an index outside the table yields null instead of a bad
// read. ShowPage also posts WM_TAB_SELECTED to the window two levels up.
IMPLEMENT_DYNAMIC(CMyTabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CMyTabCtrl, CTabCtrl)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(TCN_SELCHANGE, &CMyTabCtrl::OnSelChange)
END_MESSAGE_MAP()

namespace {

// The window goes first, while the complete object still exists to handle the messages its
// destruction sends.
void DeletePage(CDialog* page) {
    if (!page)
        return;
    if (page->m_hWnd)
        page->DestroyWindow();
    delete page;
}

} // namespace

CMyTabCtrl::~CMyTabCtrl() {
    for (CDialog*& page : m_pPages) {
        DeletePage(page);
        page = nullptr;
    }
}

CDialog* CMyTabCtrl::Page(int index) const {
    return index >= 0 && index < m_nPages ? m_pPages[index] : nullptr;
}

void CMyTabCtrl::Init(BYTE count, CDialog** pages, int current) {
    // With a count of 10, pages 8 and 9 are deleted here and the count drops to 8. The pointers
    // are copied below, so the caller may drop its array but not the dialogs.
    if (count > kMaxPages) {
        ::MessageBox(nullptr, u"Too many pages", u"Programmer error", MB_OK | MB_ICONERROR);
        // The table holds eight; the others would leak.
        for (int i = kMaxPages; i < count; ++i)
            DeletePage(pages ? pages[i] : nullptr);
        count = kMaxPages;
    }
    m_nPages = pages ? count : 0;
    for (int i = 0; i < m_nPages; ++i) {
        m_pPages[i] = pages[i];
        if (m_pPages[i] && m_pPages[i]->m_hWnd)
            m_pPages[i]->SetParent(this);
    }
    // An index without a page is accepted: no page matches it, so they stay hidden.
    m_nCurrent = current;
    for (int i = 0; i < m_nPages; ++i)
        if (CDialog* page = Page(i); page && page->m_hWnd)
            page->ShowWindow(i == current ? SW_SHOW : SW_HIDE);
    if (CDialog* page = Page(current); page && page->m_hWnd)
        page->SetFocus();
    if (m_hWnd)
        SetCurFocus(current);
    SetRectangle(current);
}

void CMyTabCtrl::SetRectangle(int current) {
    if (!m_hWnd)
        return;
    CRect client, item;
    GetClientRect(&client);
    // The first tab gives the left edge and the bottom of the tab row. In a client of 300 by 200
    // with that tab at left 2 and bottom 22, a page gets position (2, 23) and size 297 by 176.
    GetItemRect(0, &item);
    for (int i = 0; i < m_nPages; ++i) {
        CDialog* page = Page(i);
        if (!page || !page->m_hWnd)
            continue;
        page->SetWindowPos(nullptr, item.left, item.bottom + 1, client.right - item.left - 1,
                           client.bottom - item.bottom - 2, SWP_NOACTIVATE);
        page->ShowWindow(i == current ? SW_SHOW : SW_HIDE);
    }
}

void CMyTabCtrl::OnSize(UINT type, int cx, int cy) {
    CTabCtrl::OnSize(type, cx, cy);
    SetRectangle(m_nCurrent);
}

int CMyTabCtrl::FitHolderToScreen(CWnd& holder) {
    CRect frame;
    holder.GetWindowRect(&frame);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    if (screenWidth > 0 && frame.Width() > screenWidth)
        holder.SetWindowPos(nullptr, 0, frame.top, screenWidth, frame.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    holder.GetClientRect(&client);
    if (m_hWnd) {
        MoveWindow(&client);
        // The message map has no size entry, so MoveWindow alone would leave the pages at their
        // old rectangles.
        OnSize(SIZE_RESTORED, client.Width(), client.Height());
    }
    return client.Width();
}

void CMyTabCtrl::SetItemText(int index, LPCTSTR text) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPTSTR>(text);
    SetItem(index, &item);
}

void CMyTabCtrl::OnLButtonDown(UINT flags, CPoint p) {
    const int before = m_nCurrent;
    // The base class goes first so that GetCurFocus names the pressed tab. If it already notified
    // OnSelChange, the ShowPage below returns at once, and the saved index still reveals the
    // change.
    CTabCtrl::OnLButtonDown(flags, p);
    ShowPage(GetCurFocus());
    // A tab pressed hands the focus to its page; chosen by the arrow keys,
    // the focus stays on the tabs so that the next key steps on.
    if (m_nCurrent != before)
        if (CDialog* page = Page(m_nCurrent); page && page->m_hWnd)
            page->SetFocus();
}

void CMyTabCtrl::OnSelChange(NMHDR*, LRESULT* result) {
    ShowPage(GetCurSel());
    *result = 0;
}

void CMyTabCtrl::ShowPage(int index) {
    if (index == m_nCurrent || !Page(index))
        return;
    if (CDialog* page = Page(m_nCurrent); page && page->m_hWnd)
        page->ShowWindow(SW_HIDE);
    m_nCurrent = index;
    if (CDialog* page = Page(m_nCurrent); page && page->m_hWnd)
        page->ShowWindow(SW_SHOW);
    // The message carries no index and is posted, so the receiver reads m_nCurrent after the
    // switch is complete.
    if (CWnd* holder = GetParent())
        if (CWnd* target = holder->GetParent())
            target->PostMessage(WM_TAB_SELECTED, 0, 0);
    SetCurFocus(m_nCurrent);
}

LRESULT CMyTabCtrl::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MOUSEWHEEL)
        if (CDialog* page = Page(m_nCurrent); page && page->m_hWnd)
            page->PostMessage(WM_MOUSEWHEEL, w, l);
    return CTabCtrl::DefWindowProc(msg, w, l);
}
