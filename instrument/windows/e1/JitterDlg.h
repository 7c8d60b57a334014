// CDlgJitter: the window "Джиттер". One jitter shot of one port: the phase
// oscillogram, the spectrum on a logarithmic frequency axis and the readouts.
// Live the shots arrive as WM_FTDI_JITTER_SHOT (the live shot stays owned by
// the central state and is read only under its lock); under the pause and in
// a stored session they come from "JITTER.dat". Opening switches the jitter
// measurement of the shown port on (1064) unless the set-up had it on, and
// closing switches it off again.
#pragma once

#include "MeasureView.h"
#include "HorzGraphVert.h"
#include "JitterView.h"

#include <memory>
#include <vector>

class CDlgJitter : public CMeasureView {
    DECLARE_DYNAMIC(CDlgJitter)
public:
    static constexpr UINT IDC_JITTER = 1435, IDC_BAND1 = 1436, IDC_FREQ = 1437, IDC_BAND2 = 1438;
    static constexpr UINT IDC_CHECK_A = 1131, IDC_CHECK_B = 1132, IDC_VIEW = 1429, IDC_DATETIME = 1179;
    static constexpr UINT IDC_RECORDS = 1543, IDC_AVERAGE = 1628;
    static constexpr UINT kSpectrumFrame = 2052, kSignalFrame = 2053;
    static constexpr BYTE kWindowNumber = 11;
    static constexpr DWORD kF4Debounce = 150;

    CDlgJitter(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CDlgJitter() override;

    // The view mode of combo 1429, kept from one opening to the next.
    static int s_ViewMode;
    // The photo bits and the stop-frame number they belong to.
    static BYTE s_PhotoBits;
    static int s_PhotoStopNumber;

    // ---- What the window shows (tests and the host read these) ----------------
    int ShownPort() const { return m_nPort; }
    const tagJitterControl& Control() const { return m_JC; }
    bool SwitchedOn() const { return !m_bWasOn; }
    bool HasRecord() const { return m_Shot.rec != nullptr; }
    int SelectedRecord() const { return m_nSelected; }
    int Step() const { return m_Amp.step; }
    int StepFloor() const { return m_Amp.floor; }
    int DisplayLength() const { return m_iLgSpLen; }
    const std::vector<double>& Display() const { return m_Display; }
    const std::vector<float>& Samples() const { return m_Samples; }
    const q5jitter::Envelopes& Envelope() const { return m_Env; }
    bool PolygonMode() const;
    CString Text(UINT id) const;
    CHorzGraphVert* SpectrumFrame() const { return m_pSpectrum.get(); }
    CHorzGraphVert* SignalFrame() const { return m_pSignal.get(); }
    // Redoes the resampling and both drawings from the shown record, as a
    // turn of the screen or a layout change does.
    void Redraw();

#ifdef Q5_DESKTOP
    // What the reports read: the shown record (null without one), the
    // spectrum at the display points in thousandths of UI (0x7FFFFFFF: none)
    // with its full scale, the logarithmic X start and step, the value
    // labels, whether the cursors show and the cursor's read-out.
    struct JitterReportSource {
        const tagJitterResult* record = nullptr;
        std::vector<std::int32_t> spectrum;
        std::int32_t fullScale = 1;
        double start = 0.0, step = 1.0;
        CString labels[6];
        bool cursorShown = false;
        CString caption;
    };
    JitterReportSource ReportSource() const;
#endif

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void EnableBtnPhoto() override;
    int SetFormPositions() override;
    void OnRestart() override;
    void OnFileOrientation() override;
    void OnStopFrame() override;

    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnCheckA();
    afx_msg void OnCheckB();
    afx_msg void OnSelchangeCmbPercent();
    afx_msg void OnSelchangeCmbRec();
    afx_msg void OnBtnPhoto();

private:
    bool Stored() const;
    bool LiveJtf() const;
    int SpectrumShare() const;
    bool Logging() const;
    void PreClose();
    void SendToFTDIThread();
    void AfterChangingJC();
    void CanalChanged(int port);
    // Points the shown record at the selected one (live, held or stored) and
    // copies what the drawing needs; the live shot only under the lock.
    void SetJitterData();
    void TakeShot(const void* rec, std::size_t size);
    void PrepareSpectr();
    void PrepareSignal();
    void UpdateSpectr();
    void UpdateSignal();
    void SpectrumCursorText();
    void SignalCursorText(double samplesPerColumn);
    void UpdateTxtData();
    void SetDateTimeTxt();
    void SetCmbRec();
    void DynamicVisibleEnable();
    void SetCanalCheckS();
    void HandleMem();
    void OnJitterShot(LPARAM l);
    void OnGraphNotify(WPARAM w, LPARAM l);
    void ToggleDrawingMode();
    int RecordCount() const;
    bool LiveShown() const;

    tagJitterControl m_JC{};
    CStatic m_Jitter, m_Freq, m_Band1, m_Band2;
    CButton m_CheckA, m_CheckB;
    CComboBox m_View;
    CStatic m_DateTime;
    CComboBox m_Records;
    CStatic m_Average;
    BYTE m_bPhotoAllowed = 0;
    int m_nSelected = 0;
    BYTE m_bWasOn = 1;
    double m_dTimeStep = 1.0 / 512;
    CString m_SpectrLabels[6];
    CString m_SignalLabels[5];
    q5jitter::JtfAverage m_Average_{};
    BYTE m_bFullView = 0;
    tagCanalData m_Canal[2]{};
    int m_nPort = 0;
    BYTE m_bPhotoBits = 0;
    q5jitter::ShotView m_Shot;
    const tagJitterResult* m_pLiveShot = nullptr; // owned by the central state
    std::vector<int> m_Index;
    int m_iLgSpLen = 0;
    std::vector<double> m_Display;
    std::vector<double> m_X, m_Y; // the shot's spectrum, aligned
    double m_dStart = 0.89279, m_dStep = 0.01638;
    q5jitter::AmpStep m_Amp;
    int m_nLabelStep = -1, m_nSpectrLabelStep = -1;
    std::unique_ptr<CHorzGraphVert> m_pSpectrum, m_pSignal;
    short m_shMaxPointsCountSp = 1;
    short m_shMaxPointsCountSg = 1;
    std::vector<float> m_Samples;
    std::vector<UINT> m_SpPixels[2];
    std::vector<int> m_SgLower[2], m_SgUpper[2];
    q5jitter::Envelopes m_Env;
    BYTE m_bBusy = 0;
    DWORD m_dwLastF4 = 0;
    BYTE m_bF4Seen = 0;
    BYTE m_bShown[2] = {1, 1};
    UINT* m_pSpRows[2] = {};
    int* m_pSgLowRows[2] = {};
    int* m_pSgUpRows[2] = {};

    DECLARE_MESSAGE_MAP()
};
