// CHorzGraphVert: the graph frame with control over each painter's value
// axis (T for the first painter, H for the second): a slider that zooms the
// value range in fixed zones, a scroll bar that moves the visible window, a
// Set button that fits a given value, an automatic-range check box, and a
// gauge check box and button with a pass/fail mark.
#pragma once

#include "HorzGraph.h"

class CVertSliderBtnC;

constexpr DWORD HG_VALUE_SLIDERS = 0x20;
constexpr DWORD HG_AUTO_CHECKS = 0x40;
constexpr DWORD HG_SET_BUTTONS = 0x80;
constexpr DWORD HG_VALUE_SCROLLS = 0x100;
constexpr DWORD HG_GAUGE = 0x1000;

class CHorzGraphVert : public CHorzGraph {
public:
    CHorzGraphVert();
    ~CHorzGraphVert() override;

#ifdef Q5_DESKTOP
    static constexpr UINT ID_SET_T = 1790, ID_SET_H = 1791, ID_AUTO_T = 1729, ID_AUTO_H = 1730;
    static constexpr UINT ID_GAUGE_CHECK = 1792, ID_GAUGE_BTN = 1793;
#else
    static constexpr UINT ID_SET_T = 1176, ID_SET_H = 1177, ID_AUTO_T = 1669, ID_AUTO_H = 1670;
    static constexpr UINT ID_GAUGE_CHECK = 1652, ID_GAUGE_BTN = 1660;
#endif
    static constexpr double kNone = 2147483647.0;

    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    int Create(CWnd* owner, UINT id, CFont* plotFont, DWORD style, CFont* valueFont, CFont* buttonFont);
    using CHorzGraph::SetPositions;
    void SetPositions(int x, int y, int cx, int cy);
    static int GetAddWidth(DWORD style);

    void SetRangeParam(int r0, int r1, int r2, int f1, int f2, int f3, int m);
    void SetRangeParamH(int r0, int r1, int r2, int m);
    void VertSliderPosSets(int axis);
    void SetVertSliderRangeAndPos(int page, int axis);
    void SetVScroll(int axis);
    short GetVertRangeT(short* span, short* step, short* shift, short* start) const;
    short GetVertRangeH(short* span, short* step, short* shift, short* start) const;
    short GetRangeFactor(int axis) const { return m_sStep[axis & 1]; }
    int YMCount(int axis) const;
    // The slider range [0, SliderRange] of an axis.
    int SliderRange(int axis) const;
    short GetVertSliderPos(int axis) const { return m_sSliderPosV[axis & 1]; }
    void SetVertSliderPos(short pos, int axis) { m_sSliderPosV[axis & 1] = pos; }
    void SetStartPosAndShift(short pos, short shift, int axis);
    void GetStartPosAndShift(short& pos, short& shift, int axis) const;
    void SetDRange(double value, int axis) { m_dFit[axis & 1] = value; }
    void SetShiftMiddle(int axis, double value) { m_dCentre[axis & 1] = value; }
    int GetAmpNumber(int axis);
    void SetAmpNumber(int number, int axis);
    int IsAutoChecked(int axis) const { return m_nAuto[axis & 1]; }
    void SetAutoCheck(int state, int axis);
    void SetGaugeChecked(int state);
    void EnableGaugeCheck(int state);
    void OnVertSliderPos(int axis);

    // The vertical-scroll gate is one value for all frames; tests start it afresh.
    static void ResetScrollGate();

    BYTE m_bGaugeResult = 255;
    CVertSliderBtnC* m_pSliderV[2] = {nullptr, nullptr};
    CBitmapBtn* m_pBtnSet[2] = {nullptr, nullptr};
    CButton* m_pCkAuto[2] = {nullptr, nullptr};
    CScrollBar* m_pScrollV[2] = {nullptr, nullptr};
    CButton* m_pCkGauge = nullptr;
    CBitmapBtn* m_pBtnGauge = nullptr;
    DWORD m_dwStyle = 0;
    UINT m_uSliderId[2] = {0, 0};
    UINT m_uScrollId[2] = {0, 0};
    int m_nF1 = 1, m_nF2 = 1, m_nF3 = 1;
    int m_nR0[2] = {0, 0};
    int m_nR1[2] = {0, 0};
    int m_nR2[2] = {0, 0};
    int m_nR3[2] = {0, 0};
    int m_nM[2] = {0, 0};
    short m_sSpan[2] = {0, 0};
    short m_sStep[2] = {0, 0};
    short m_sShift[2] = {0, 0};
    short m_sStart[2] = {0, 0};
    double m_dCentre[2] = {kNone, kNone};
    short m_sSliderPosV[2] = {0, 0};
    double m_dFit[2] = {kNone, kNone};
    int m_nAmpNumber[2] = {0, 0};
    int m_nAuto[2] = {1, 1};
    int m_nGaugeChecked = 0;
    int m_nGaugeEnabled = 1;

protected:
    void ShowTableOrGraph() override;
    // Span, start and step of slider position p by the zones.
    void Zone(int axis, int p, int& span, int& start, int& step) const;
    void AfterCkAuto(int axis);
    void OnScrollV(UINT code, UINT pos, int axis);
    void OnSetValue(int axis);
    afx_msg void OnCkAutoT() { OnCkAuto(0); }
    afx_msg void OnCkAutoH() { OnCkAuto(1); }
    afx_msg void OnBtnGaugeT() { HandlingData(20); }
    afx_msg void OnCkGaugeT();
    afx_msg void OnBtnSetT() { OnSetValue(0); }
    afx_msg void OnBtnSetH() { OnSetValue(1); }
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void OnCkAuto(int axis);
    int AxisOfSlider(UINT id) const;
};
