/*
 * Passes search requests from a dialog to the main window. A button calls SendSearch, which stores
 * the typed text for Text() and then sends WM_HELP_FIND. Closing only hides the dialog, so its
 * window and the typed text stay.
 */
#include "FindText.h"

#include "ColorTextML.h"

BEGIN_MESSAGE_MAP(CFindText, CDialog)
    ON_BN_CLICKED(1052, &CFindText::OnStart)
    ON_BN_CLICKED(1054, &CFindText::OnNext)
    ON_WM_SHOWWINDOW()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

void CFindText::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1026, m_edtText);
    DDX_Control(pDX, 1054, m_btnNext);
    DDX_Control(pDX, 1052, m_btnStart);
}

BOOL CFindText::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the controls used below.
    CDialog::OnInitDialog();
    if (AfxGetApp()) {
        const HICON icon = AfxGetApp()->LoadIcon(147);
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    // Right edge and top lined up with the owner's.
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    if (owner) {
        CRect own, mine;
        owner->GetWindowRect(&own);
        GetWindowRect(&mine);
        MoveWindow(own.right - mine.Width(), own.top, mine.Width(), mine.Height());
    }
    m_edtText.SetLimitText(FIND_MAX_CHARS);
    m_btnNext.EnableWindow(FALSE);
    return TRUE;
}

// Does nothing before the dialog has a window, as the button is attached only then.
void CFindText::EnableNext(bool bEnable) {
    if (m_btnNext.m_hWnd)
        m_btnNext.EnableWindow(bEnable);
}

// Mode 1 starts a search, mode 2 continues it. Under two characters nothing is sent and the stored
// text stays as it was.
void CFindText::SendSearch(int nMode) {
    CString text;
    m_edtText.GetWindowText(text);
    if (text.GetLength() < 2)
        return;
    std::fill(std::begin(m_pszText), std::end(m_pszText), u'\0');
    const int n = std::min(text.GetLength(), FIND_MAX_CHARS);
    std::copy(text.GetString(), text.GetString() + n, m_pszText);
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_HELP_FIND, WPARAM(nMode), 0);
}

void CFindText::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow)
        m_edtText.SetFocus();
}

void CFindText::OnClose() {
    ShowWindow(SW_HIDE);
}
