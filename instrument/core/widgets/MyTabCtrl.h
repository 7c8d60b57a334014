// CMyTabCtrl: a tab control that owns up to eight page dialogs, shows the
// page of the chosen tab and reports a change of page to its owner's parent.
#pragma once

#include <platform/ui.h>

class CMyTabCtrl : public CTabCtrl {
    DECLARE_DYNAMIC(CMyTabCtrl)
public:
    static constexpr int kMaxPages = 8;

    CMyTabCtrl() = default;
    ~CMyTabCtrl() override;

    // Takes the pages (created by the owner as child dialogs) and shows the
    // current one. Beyond eight pages the rest are destroyed after the message.
    void Init(BYTE count, CDialog** pages, int current);
    void SetRectangle(int current);
    // Called by the owner after resizing the tab control.
    void OnSize(UINT type, int cx, int cy);
    // A tabbed dialog wider than the screen (portrait) takes the screen's
    // width at its left edge; the tab control then fills its client area.
    // Returns the client width.
    int FitHolderToScreen(CWnd& holder);
    void SetItemText(int index, LPCTSTR text);

    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;

    CDialog* m_pPages[kMaxPages] = {};
    int m_nCurrent = 0;
    BYTE m_nPages = 0;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    // The tab control chose a tab (an arrow key, a click): its page is shown.
    afx_msg void OnSelChange(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CDialog* Page(int index) const;
    // Makes the page of that tab current and shown, and tells the owner.
    void ShowPage(int index);
};
