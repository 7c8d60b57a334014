// The search dialog: takes the text and asks the help window to find it.
#pragma once

#include "HelpSearch.h"

#include <platform/ui.h>

constexpr UINT FIND_TEMPLATE = 149;

class CFindText : public CDialog {
public:
    CFindText() : CDialog(FIND_TEMPLATE) {}

    // The text of the last request.
    const char16_t* Text() const { return m_pszText; }
    void EnableNext(bool bEnable);

    CEdit m_edtText;
    CButton m_btnNext;
    CButton m_btnStart;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnStart() { SendSearch(1); }
    afx_msg void OnNext() { SendSearch(2); }
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void SendSearch(int nMode);
    char16_t m_pszText[FIND_MAX_CHARS + 1] = {};
};
