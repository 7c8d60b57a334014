// CWait: the wait window of the core library.
#include "Wait.h"

IMPLEMENT_DYNAMIC(CWait, CDialog)

CWait::CWait(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CWait::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}
