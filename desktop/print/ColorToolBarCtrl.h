// The colour tool bar of the help window and of the commander's views: a
// tool bar made from a tool-bar resource, with a washed-out copy of its
// images for disabled buttons, that reports the button under the pointer
// to its parent.
#pragma once

#include <platform/ui.h>

// Sent to the parent while the pointer moves over a visible button: wParam
// the command, lParam the centre of the button.
constexpr UINT WM_CHILD_HOVER = 1025;

// Channels of a disabled tool-bar image: clamped to 40..215.
COLORREF WashOut(COLORREF color);

class CColorToolBarCtrl : public CToolBarCtrl {
public:
    CColorToolBarCtrl() = default;
    ~CColorToolBarCtrl() override;
    virtual BOOL CreateBar(CWnd* pParent, UINT nID, DWORD dwStyle);
    BOOL LoadToolBar(UINT nID);
    BOOL AddButtons(const UINT* pIDs, int nCount);
    void SetSizes(CSize button, CSize image);
    BOOL LoadImages(UINT nID);
    // The command of the visible button under x, or -1 (one row, left to right).
    int HitButton(int x, int* pCentre = nullptr) const;

    HIMAGELIST m_hImageList = nullptr;
    DWORD m_dwStyle = 0;
    CSize m_sizeImage;
    int m_nCheckCount = 0;
    UINT m_anCheckIDs[8] = {};

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    HIMAGELIST m_hNormal = nullptr;
    HIMAGELIST m_hDisabled = nullptr;
};

