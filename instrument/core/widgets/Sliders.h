// Sliders for the stylus: a vertical and a horizontal trackbar whose end
// zones step the position by one, and a vertical slider with up and down
// buttons that reports every change of position to its parent.
#pragma once

#include "BitmapBtn.h"

#include <platform/ui.h>

class CVertSliderC : public CSliderCtrl {
    DECLARE_DYNAMIC(CVertSliderC)
public:
    using CWnd::CreateEx;
    virtual BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    DECLARE_MESSAGE_MAP()
};

class CHorzSliderC : public CSliderCtrl {
    DECLARE_DYNAMIC(CHorzSliderC)
public:
    using CWnd::CreateEx;
    virtual BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    DECLARE_MESSAGE_MAP()
};

class CVertSliderBtnC : public CWnd {
    DECLARE_DYNAMIC(CVertSliderBtnC)
public:
    static constexpr UINT kUpButton = 1174;
    static constexpr UINT kDownButton = 1175;
    static constexpr UINT kUpPicture = 233, kUpPictureOff = 234;
    static constexpr UINT kDownPicture = 235, kDownPictureOff = 236;

    CVertSliderBtnC() = default;
    ~CVertSliderBtnC() override;

    using CWnd::CreateEx;
    // The slider gets the id + 1; the children take their places on WM_SIZE.
    virtual BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Users pass 0 as the minimum: the buttons step over 0 .. maximum - minimum.
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void GetRange(int& minimum, int& maximum) const;
    int GetPos() const;
    void SetPos(int pos);
    void SetPageSize(int page);
    void SetUpDnDltPos(short step) { m_sStep = step; }

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

    CVertSliderC* m_pSlider = nullptr;
    CBitmapBtn* m_pBtnDn = nullptr;
    CBitmapBtn* m_pBtnUp = nullptr;
    UINT m_nID = 0;
    short m_sStep = 1;
    short m_sSpan = 0;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnBtnDn();
    afx_msg void OnBtnUp();
    void OnVertSliderPos();
    DECLARE_MESSAGE_MAP()

private:
    void RefreshButtons();
    void MoveTo(int pos);
};
