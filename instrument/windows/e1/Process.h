// CProcess: the error analysis window "Анализ". Per-second E1 statistics of
// the live measurement or of a stored session over time, for channel A, B or
// both, at 1 s, 1 min, 15 min, 1 h or 1 day per point: the control strip,
// the alarm chronogram and up to seven graphs on one time axis and one
// cursor, with the cursor time, the interval box, the navigation buttons and
// the channel checks along the top.
#pragma once

#include "BitmapBtn.h"
#include "ProcessRules.h"
#include "SetupGisto.h"
#include "TimeSeriesDlg.h"

#include <platform/ui.h>

#include <memory>

class CPrSetup;

#ifndef WM_OPEN_INFO_VIEW
#define WM_OPEN_INFO_VIEW (WM_USER + 23)  // 1047: wParam cursor, lParam interval
#endif
static_assert(WM_OPEN_INFO_VIEW == 1047);

class CProcess : public CTimeSeriesDlg {
    DECLARE_DYNAMIC(CProcess)
public:
    static constexpr BYTE kWindowNumber = 1;
    static constexpr UINT IDC_UP = 1116, IDC_DOWN = 1117, IDC_PGUP = 1118, IDC_PGDN = 1119, IDC_INFO = 1113,
                          IDC_CHECK_B = 1132, IDC_CHECK_A = 1131;
    static constexpr UINT kGraphId = 2052, kChronoId = 2060, kControlId = 2061, kSliderId = 2062;
    static constexpr int kMemBase = 64000;
    // Pictures of the graph scroll buttons (normal, disabled).
    static constexpr UINT kBmpUp[2] = {397, 394}, kBmpDown[2] = {395, 396}, kBmpPgUp[2] = {371, 368},
                          kBmpPgDn[2] = {369, 370};

    CProcess(CWnd* parent = nullptr, UINT templateId = 0, int menuId = 0, UINT toolbarId = 0,
             CGlobals* globals = nullptr);
    ~CProcess() override;

    void SetGraphTimeSec(SYSTEMTIME start, int seconds, int interval, int second);
    void SetGraphTime(SYSTEMTIME start, int seconds, int interval, int cursor);
    UINT POINT_COUNT() const { return m_uPointCount; }
    void SetPOINT_COUNT(UINT n) { m_uPointCount = n; }

    void SetFirstGisto(int first) { m_nFirstGisto = first; }
    int GetFirstGisto() const { return m_nFirstGisto; }

    // What the tests read.
    const tagE1Pr& Settings() const { return m_Pr; }
    int ActiveCount() const { return m_nActiveCount; }
    const tagE1GistoStruct& Active(int i) const { return m_Active[i]; }
    int VisibleGraphs() const { return m_nVisible; }
    int ShownPoints() const { return m_nShown; }
    int WindowBegin() const { return m_nBegin; }
    DWORD HoldTime() const { return m_dwHold; }
    BYTE OneDirection() const { return m_bOneDirection; }
    BYTE ControlMaskNow() const { return m_bControlMask; }
    CPaintTwo* Graph(int slot) const { return m_pGraph[slot]; }
    CPaintChrono* Chrono() const { return m_pChrono; }
    CPaintControl* Control() const { return m_pControl; }
    CVertSliderBtnC* Slider(int slot) const { return m_pSlider[slot]; }
    CWnd& Button(UINT id);
    // The settings files of this session (the one read, the two saved).
    CString SettingsFileRead() const { return m_strReadFrom; }

#ifdef Q5_DESKTOP
    // What the report reads: the start of the record list, the seconds of
    // the session, the channels in use and shown, the graph of a slot.
    const SYSTEMTIME& BaseTime() const { return m_stStart; }
    int LastSecondOf() const { return int(m_nLastSecond); }
    bool ChannelInUseOf(int c) const { return ChannelInUse(c); }
    bool ChannelShownOf(int c) const { return ChannelShown(c); }
    const tagE1GistoStruct& SlotGraphOf(int slot) const { return SlotGraph(slot); }
    // The analysis set-up, where the report's channel check sends the user.
    void ChooseChannels() {
        m_bSubDlg = 1;
        ProcessSetup();
        m_bSubDlg = 0;
    }
#endif

protected:
    BOOL OnInitDialog() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    int SetFormPositions() override;
    void OnFileOrientation() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnBtnInfo();
    afx_msg void OnSelchangeComboInterval();
    afx_msg void OnBtnPictUp();
    afx_msg void OnBtnPictDn();
    afx_msg void OnBtnPictPgUp();
    afx_msg void OnBtnPictPgDn();
    afx_msg void OnCheckA();
    afx_msg void OnCheckB();
    DECLARE_MESSAGE_MAP()

private:
    // ---- The family's steps ----
    int CursorMax(int second) const override;
    int CursorMaxAt(int second, int interval) const;
    bool FullRefill() const override { return m_nLastSecond > 2; }
    int PaintedGraphs() const override { return m_nVisible; }
    bool LaidOut() const override { return m_pChrono != nullptr; }
    bool ArrowAccepted(int key) override;
    void OnUpDownKey(int key) override;
    void OnNewDataPr(int second) override;
    void ProcessSetup() override;
    void GotoStopFrame() override { GoToPause(false); }
    void OnGraphStep(WPARAM w, LPARAM l) override;
    void OnCursorState(WPARAM w, LPARAM l) override;
    void OnGraphHold(WPARAM w, LPARAM l) override;
    void OnSliderPos(WPARAM w, LPARAM l) override;
    void SetPointsToPictures(bool force) override;

    // ---- Life and settings (Process.cpp) ----
    bool ChannelInUse(int c) const;
    bool ChannelShown(int c) const;
    BYTE PortsInUse() const;
    bool UpdateChannels();
    void ShowChecks();
    void SetGistoCount();
    void RestoreGisto();
    void SetEffValues(int oldInterval);
    void EnableGraphBtn(bool moveFocus = true);
    void ShowFirstGraph(int first);
    void SaveSettingsBoth();

    // ---- Pictures (ProcessPictures.cpp) ----
    int PlusHeight() const;
    void SetButtonsPositions(int y);
    void SetAxisToPicture();
    void SetGraphAxis(int slot);
    void SetSliderRangeAndPos(int slot);
    bool SetControlMask();
    void CreatePictures();
    void AllocateBuffers();
    const tagE1GistoStruct& SlotGraph(int slot) const { return m_Active[m_nFirstGraph + slot]; }
    tagE1GistoStruct& SlotGraph(int slot) { return m_Active[m_nFirstGraph + slot]; }

    CBitmapBtn m_Up, m_Down, m_PgUp, m_PgDn;
    CBitmapBtn m_Info;
    CButton m_CheckB, m_CheckA;

    BYTE m_bOneDirection = 0;
    BYTE m_bChannels = 0;
    UINT m_uPointCount = 0;
    tagE1GistoStruct m_Active[e1pr::kMaxGisto]{};
    std::unique_ptr<USHORT[]> m_pChronoBuf[2][2];
    std::unique_ptr<UINT[]> m_pLogBuf[process::kGraphSlots][2];
    std::unique_ptr<int[]> m_pUpBuf[process::kGraphSlots][2];
    std::unique_ptr<int[]> m_pLowBuf[process::kGraphSlots][2];
    UINT* m_pLogPtr[process::kGraphSlots][2] = {};
    int* m_pUpPtr[process::kGraphSlots][2] = {};
    int* m_pLowPtr[process::kGraphSlots][2] = {};
    BYTE m_bControlMask = 0;
    UINT m_uControlFlags[5] = {};
    UINT m_uChronoSwitches[8] = {};
    std::unique_ptr<BYTE[]> m_pControlBuf;
    CString m_strAxis[process::kGraphSlots][process::kLabels];
    int m_nVisible = 0;
    int m_nActiveCount = 0;
    int m_nFirstGraph = 0;
    tagE1Pr m_Pr{};
    CPrSetup* m_pSetup = nullptr;

    int m_nFirstGisto = 0;
    int m_nPictureWidth = 0;
    CString m_strCaption[process::kGraphSlots];
    CString m_strChronoCaption;
    CString m_strCursor[process::kGraphSlots + 2][2];
};
static_assert(process::kGraphSlots <= CTimeSeriesDlg::kMaxSlots);
