// The help window's base: a scroll window that takes the dialog's controls
// and scrolls them with the drawn page, a colour tool bar, and the keys.
#pragma once

#include "ColorToolBarCtrl.h"
#include "ScrollArithmetic.h"

#include <platform/ui.h>

constexpr UINT HELP_SCROLL_ID = 997;
// Keys the window layer does not name.
constexpr WPARAM KEY_F5 = 0x74;
constexpr WPARAM KEY_F6 = 0x75;
// The pixel mapping mode of the scroll window.
constexpr int SCROLL_MAP_TEXT = 1;

// The running program's folder, without the trailing backslash.
CString GetProgramFolder();
// A module path's folder: everything from the last backslash cut off.
CString FolderOfPath(const CString& strPath);

class CScrollWnd : public CWnd {
public:
    CScrollWnd();
    void SetScrollSizes(int cx, int cy);
    CPoint GetDeviceScrollPosition() const;
    void ScrollToDevicePosition(CPoint pt);
    BOOL OnScrollBy(CSize size, BOOL bDoScroll = TRUE);
    virtual BOOL OnScroll(int nBar, UINT nCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual void OnDraw(CDC* pDC);
    virtual void OnInitialUpdate();
    void UpdateBars();

    COLORREF m_clrBackground;
    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bInsideUpdate = FALSE;

protected:
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nCode, UINT nPos, CScrollBar* pBar);
    afx_msg void OnVScroll(UINT nCode, UINT nPos, CScrollBar* pBar);
    afx_msg void OnPaint();
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    bool HasBar(int nBar) const;
};

class CScrollBase : public CScrollWnd {
public:
    CScrollBase();
    ~CScrollBase() override;
    void OnDraw(CDC* pDC) override;
    void ErasePictures();

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void HandBackChildren();
};

class CBDialog : public CDialog {
public:
    explicit CBDialog(UINT nTemplate = 102);
    ~CBDialog() override;

    virtual void OnKeyF5() {}
    virtual void OnKeyF6() {}
    virtual void InitCommandBar(bool bLoad);
    virtual BOOL SetFormPositions();
    void UpdateScrollSizes();

    BYTE m_bSizeFromChildren = 0;
    CScrollBase m_wndScroll;
    CColorToolBarCtrl* m_pToolBar = nullptr;
    int m_nScrollWidth = 100;
    UINT m_nToolBarID = 129;
    HICON m_hIcon = nullptr;
    CColorToolBarCtrl m_wndToolBar;

protected:
    BOOL OnInitDialog() override;
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOld);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};
