// CProcA: the cable time series of the regimes A_N, A_E and A_D. One value
// pair (minimum and maximum) per averaging interval, drawn as vertical bars
// along a time axis with a cursor, the norm lines of the cable set-up and,
// in A_E, the alarm chronogram; live it follows the running measurement, on
// a stored session it shows the whole session.
#pragma once

#include "DPoint.h"
#include "ProcARules.h"
#include "SpAnalog.h"
#include "TimeSeriesDlg.h"
#include "VoiceCableMessages.h"

#include <platform/ui.h>

#include <algorithm>
#include <memory>

class CProcA : public CTimeSeriesDlg {
    DECLARE_DYNAMIC(CProcA)
public:
    static constexpr int kWindowNumber = 15;
    static constexpr int kMemBase = 46000;
    static constexpr UINT kScrollIds[proca::kMaxGraphs] = {1664, 1652, 1651};
#ifdef Q5_DESKTOP
    static constexpr UINT kGraphId = 1640, kChronoId = 1643, kSliderId = 1644;
#else
    static constexpr UINT kGraphId = 2052, kChronoId = 2055, kSliderId = 2056;
#endif

    CProcA(CWnd* parent = nullptr, UINT templateId = 0, int menuId = 0, UINT toolbarId = 0,
           CGlobals* globals = nullptr);
    ~CProcA() override;

    // Before the run: the session start, its seconds, the interval and the cursor's second.
    void SetGraphTimeSec(SYSTEMTIME start, int seconds, int interval, int second);
    int POINT_COUNT() const { return m_nCapacity; }
    // Never beyond the buffers once they exist.
    void SetPOINT_COUNT(int n) { m_nCapacity = std::clamp(n, 0, m_nAllocated > 0 ? m_nAllocated : n); }
    // The key repeat guards are shared by every opening (tests start afresh).
    static void ResetKeyGuards();
    // The two parts of graph g's slider range: the table-step part and the rest.
    int SLIDER_RANGE1(int g) const;
    int SLIDER_RANGE3(int g) const;

    // What the tests and the stand-in read.
    int RegKind() const { return m_nRegKind; }
    int GraphCount() const { return m_nGraphs; }
    int Param(int g) const { return m_usParam[g]; }
    const tagAPr& Settings() const { return m_Pr; }
    const tagASetupStruct& SetupCopy() const { return m_Setup; }
    int ShownPoints() const { return m_nShown; }
    int WindowCount() const { return m_nCount; }
    int WindowBegin() const { return m_nBegin; }
    int LeftOffset() const { return m_nLeftOffset; }
    int Capacity() const { return m_nCapacity; }
    DWORD HoldTick() const { return m_dwHold; }
    CPaintTwo* Graph(int g) const { return m_pGraph[g]; }
    CPaintChrono* Chrono() const { return m_pChrono; }
    CVertSliderBtnC* Slider(int g) const { return m_pSlider[g]; }
    CScrollBar& ScrollBarOf(int g) { return m_Scroll[g]; }
    const int* LowPixels(int g) const { return m_pLow[g].get(); }
    const int* HighPixels(int g) const { return m_pHigh[g].get(); }
    const float* Minima(int g) const { return m_pMin[g].get(); }
    const float* Maxima(int g) const { return m_pMax[g].get(); }
    int NormLineCount(int g) const { return m_nNormLines[g]; }
    const tagDPoint* NormLine(int g, int k) const { return m_pNorm[g][k]; }
    const CString& AxisLabel(int g, int j) const { return m_strAxis[g][j]; }
    int AxisDivisions(int g) const { return m_nDivisions[g]; }
    const CString& CursorText(int g) const { return m_strCursor[g]; }
    CWnd& Button(UINT id);
    double Generator(int g) const;
    const CString& SettingsFileRead() const { return m_strReadFrom; }

    // Zoom position z for graph g, as from its slider.
    void Zoom(int g, int z);
    // A scroll action of graph g's bar (SB_... code, thumb position).
    void ScrollGraph(int g, int code, int thumb = 0);
    void SetPointsToPictures(bool force) override;

#ifdef Q5_DESKTOP
    // What the report reads: the start of the record list and the seconds of
    // the session.
    const SYSTEMTIME& BaseTime() const { return m_stStart; }
    int LastSecondOf() const { return LastSecond(); }
#endif

protected:
    // In the order of ProcA.cpp; the layout is in ProcAPictures.cpp.
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void OnFileOrientation() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    int SetFormPositions() override;

    afx_msg void OnSelchangeComboInterval();
    DECLARE_MESSAGE_MAP()

private:
    // ---- The family's steps ----
    int CursorMax(int second) const override;
    // End never goes before the first point, even in an empty session.
    int EndCursor() const override { return std::max(CursorMax(LastSecond()), 0); }
    bool LaidOut() const override { return m_bReady != 0; }
    void ProcessSetup() override;
    // A pause fixes the cursor on the paused point.
    void GotoStopFrame() override { GoToPause(true); }
    bool ArrowAccepted(int key) override;
    void OnNewDataPr(int second) override;
    void OnGraphStep(WPARAM w, LPARAM l) override;
    void OnCursorState(WPARAM w, LPARAM l) override;
    void OnGraphHold(WPARAM w, LPARAM l) override;
    void OnSliderPos(WPARAM w, LPARAM l) override;

    bool Stored() const;
    void OnVScroll(WPARAM w, LPARAM l);
    void OnVertSliderPos(int g, int z);
    void SetVScroll(int g);
    void SetAxisToPicture();
    void SetMaskPoints();
    void GetCurrentData();
    void CreatePictures();
    void AllocateBuffers();
    void SaveSettingsBoth();
    void CopySetup();
    bool CursorValue(int g, double& v) const;

    CScrollBar m_Scroll[proca::kMaxGraphs];

    int m_nGraphs = 0;
    std::uint16_t m_usParam[proca::kMaxGraphs] = {};
    std::unique_ptr<std::uint16_t[]> m_pAlarm[2];
    std::unique_ptr<int[]> m_pLow[proca::kMaxGraphs];
    std::unique_ptr<int[]> m_pHigh[proca::kMaxGraphs];
    std::unique_ptr<float[]> m_pMin[proca::kMaxGraphs];
    std::unique_ptr<float[]> m_pMax[proca::kMaxGraphs];
    int* m_pLowPtr[proca::kMaxGraphs][2] = {};
    int* m_pHighPtr[proca::kMaxGraphs][2] = {};
    CString m_strAxis[proca::kMaxGraphs][proca::kLabels];
    int m_nDivisions[proca::kMaxGraphs] = {};
    int m_nAxisMargin = proca::kAxisMargin; // the painters' left margin for the level labels
    int m_nCapacity = 0;
    int m_nAllocated = 0;
    int m_nCount = 0;
    int m_nLeftOffset = 0;
    int m_nGraphWidth = 0;
    tagAPr m_Pr{};
    tagASetupStruct m_Setup{};
    UINT m_uNormCounts[2] = {2, 2};
    tagDPoint* m_pNorm[proca::kMaxGraphs][2] = {};
    int m_nNormLines[proca::kMaxGraphs] = {};
    DWORD m_dwOpened = 0;
    int m_nRefreshes = 0;
    BYTE m_bReady = 0;
    BYTE m_bDataReady = 0;

    CString m_strCaption[proca::kMaxGraphs];
    CString m_strChronoCaption;
    CString m_strCursor[proca::kMaxGraphs];
    CString m_strChronoRows[8];
    UINT m_uChronoShown[8] = {1, 1, 1, 0, 0, 0, 0, 0};
};
static_assert(proca::kMaxGraphs <= CTimeSeriesDlg::kMaxSlots);
