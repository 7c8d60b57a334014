// The import settings dialog: where the sessions come from and which date.
#include "PreCopy.h"

#include "CL.h"

BEGIN_MESSAGE_MAP(CPreCopy, CDialog)
    ON_BN_CLICKED(CPreCopy::IDC_USB, &CPreCopy::OnUsb)
    ON_BN_CLICKED(CPreCopy::IDC_FLASH, &CPreCopy::OnFlash)
    ON_BN_CLICKED(CPreCopy::IDC_FTP, &CPreCopy::OnFtp)
    ON_BN_CLICKED(CPreCopy::IDC_ANY_DATE, &CPreCopy::OnAnyDate)
    ON_BN_CLICKED(CPreCopy::IDC_MONTH, &CPreCopy::OnMonth)
    ON_BN_CLICKED(CPreCopy::IDC_DAY, &CPreCopy::OnDay)
END_MESSAGE_MAP()

CPreCopy::CPreCopy(CWnd* parent) : CDialog(IDD, parent) {
    // A null icon is accepted: OnInitDialog then sets none.
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_ICON) : nullptr;
}

// Only attaches the control objects. The values are moved by hand in OnInitDialog and OnOK.
void CPreCopy::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ADDRESSES, m_Addresses);
    DDX_Control(dx, IDC_ADDRESS, m_Address);
    DDX_Control(dx, IDC_DATE, m_Date);
}

BOOL CPreCopy::OnInitDialog() {
    // Has to come first: it runs DoDataExchange, and until then the control members have no window
    // behind them.
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    // Everything below, and the button handlers too, dereferences the record, so without one the
    // dialog ends as cancelled.
    if (!m_pPreCopy) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    tagPreCopy& rec = *m_pPreCopy;
    SyncSourceRadios();

    // Position i in the list must stay slot i of the record, since OnOK hands the texts back by
    // position.
    for (const tagPreCopyAddress& entry : rec.Addr)
        m_Addresses.AddString(PreCopyAddressText(entry));
    m_nCurrent = 0;
    m_Addresses.SetCurSel(m_nCurrent);
    m_Address.SetWindowText(PreCopyAddressText(rec.Addr[m_nCurrent]));

    SetDateFilter(rec.iDateFilter == 2 ? IDC_DAY : rec.iDateFilter == 1 ? IDC_MONTH : IDC_ANY_DATE);
    // Only a date that survives the round trip through the variant date is
    // shown; otherwise the picker keeps its own.
    SYSTEMTIME back{};
    // Weekday and milliseconds are not compared, so a difference there does not keep the date from
    // being shown.
    if (COleDateTime(rec.stDate).GetAsSystemTime(back) && back.wYear == rec.stDate.wYear &&
        back.wMonth == rec.stDate.wMonth && back.wDay == rec.stDate.wDay && back.wHour == rec.stDate.wHour &&
        back.wMinute == rec.stDate.wMinute && back.wSecond == rec.stDate.wSecond)
        m_Date.SetTime(&rec.stDate);
    return TRUE;
}

void CPreCopy::SyncSourceRadios() {
    CWnd* ftp = GetDlgItem(IDC_FTP);
    const bool networkVisible = ftp && ftp->IsWindowVisible();
    // The shown kind is written back to the record, so a stored 2 turns into 1 here even if no
    // button is clicked.
    m_pPreCopy->iKind = ShownPreCopyKind(m_pPreCopy->iKind, networkVisible);
    const int kind = m_pPreCopy->iKind;
    ::CheckDlgButton(m_hWnd, IDC_FTP, kind == PRECOPY_KIND_FTP ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_USB, kind == PRECOPY_KIND_USB ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_FLASH, kind == PRECOPY_KIND_CARD ? BST_CHECKED : BST_UNCHECKED);
    const BOOL network = kind == PRECOPY_KIND_FTP;
    m_Addresses.EnableWindow(network);
    m_Address.EnableWindow(network);
}

// The record is set first because SyncSourceRadios takes the kind from it. This is the caller's
// record, so Cancel does not undo the change; it only keeps the file from being written.
void CPreCopy::SetKind(int kind) {
    m_pPreCopy->iKind = kind;
    SyncSourceRadios();
}

void CPreCopy::OnUsb() { SetKind(PRECOPY_KIND_USB); }
void CPreCopy::OnFlash() { SetKind(PRECOPY_KIND_CARD); }
void CPreCopy::OnFtp() { SetKind(PRECOPY_KIND_FTP); }

// Sets the three buttons, the record and the date picker together, so they cannot disagree. Filter
// 0 disables the picker, as PreCopyDatePrefix uses no date then. An unknown filter value from the
// file arrives here as "any date" and is stored as 0.
void CPreCopy::SetDateFilter(UINT checked) {
    for (UINT id : {UINT(IDC_ANY_DATE), UINT(IDC_MONTH), UINT(IDC_DAY)})
        ::CheckDlgButton(m_hWnd, int(id), id == checked ? BST_CHECKED : BST_UNCHECKED);
    m_pPreCopy->iDateFilter = checked == IDC_MONTH ? 1 : checked == IDC_DAY ? 2 : 0;
    m_Date.EnableWindow(m_pPreCopy->iDateFilter != 0);
}

void CPreCopy::OnAnyDate() { SetDateFilter(IDC_ANY_DATE); }
void CPreCopy::OnMonth() { SetDateFilter(IDC_MONTH); }
void CPreCopy::OnDay() { SetDateFilter(IDC_DAY); }

void CPreCopy::OnOK() {
    // The address control holds the current entry.
    CString current;
    m_Address.GetWindowText(current);
    std::vector<CString> list;
    for (int i = 0; i < m_Addresses.GetCount(); ++i) {
        CString text;
        // The text in the address control replaces the list's own text for this entry, so an
        // edited address is what gets stored.
        if (i == m_nCurrent)
            text = current;
        else
            m_Addresses.GetLBText(i, text);
        list.push_back(text);
    }
    // The record must be complete before CDialog::OnOK ends the dialog, because EditPreCopy saves
    // it as soon as DoModal returns.
    StorePreCopyAddresses(*m_pPreCopy, list, m_nCurrent);
    SYSTEMTIME date{};
    // If the picker reports no valid date, the record keeps the one it had.
    if (m_Date.GetTime(&date) == GDT_VALID)
        m_pPreCopy->stDate = date;
    CDialog::OnOK();
}

BOOL CPreCopy::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(u"WinInput");
        // TRUE marks the message as handled, so the dialog does not process the help request a
        // second time.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
