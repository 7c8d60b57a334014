// CImpulsDlg: the window "Импульс". While it is open the module captures the
// line signal in blocks of 2048 samples (1090 switches the capture); each
// block arrives as WM_ADC_SAMPLES, is shown as an oscillogram and evaluated
// into a pulse result whose positive and negative pulse are fitted into the
// G.703 mask with the verdict "  OK " or "  ERR" and listed as result lines.
// A held pulse can be stored in "PULSE.dat" and written as text; raw blocks
// can be dumped to files.
#pragma once

#include "ADCHandling.h"
#include "MeasureView.h"
#include "HorzGraph.h"
#include "MaskTemplate.h"
#include "PulseView.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

class CTableList;

// A block of 2048 ADC samples handed to the pulse window (lParam, valid while
// the message is handled).
#ifndef WM_ADC_SAMPLES
#define WM_ADC_SAMPLES (WM_USER + 67) // 1091
#endif
static_assert(WM_ADC_SAMPLES == 1091);

class CImpulsDlg : public CMeasureView {
    DECLARE_DYNAMIC(CImpulsDlg)
public:
    static constexpr UINT IDC_DATETIME = 1179, IDC_SPLIT = 1429, IDC_RECORDS = 1543;
    static constexpr UINT kSignalGraph = 1149, kPositiveGraph = 1159, kNegativeGraph = 1169;
    static constexpr BYTE kWindowNumber = 12;
    static constexpr int kLines = 13;
    // A result line's width, and the part of it left free before the next column.
    static constexpr int kLineWidth = 152, kLineGap = 4;

    CImpulsDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CImpulsDlg() override;

    // The split choice, kept from one opening to the next.
    static int s_Split;

    // ---- What the window shows (tests and the host read these) ----------------
    const q5pulse::BlockExtremes& Extremes() const { return m_Extremes; }
    const q5pulse::Fit& LastFit() const { return m_Fit; }
    bool HasPulse() const { return m_bHasPulse != 0; }
    int AmpStep() const { return m_Amp.step; }
    double Nominal() const { return m_dNominal; }
    CString Verdict(int pulse) const;
    std::vector<CString> Lines() const;
    CStatic* Line(int i) const { return m_pLines[std::size_t(i)].get(); }
    const q5pulse::CPulseDump& Dump() const { return m_Dump; }
    const tagADCControl& Control() const { return m_Control; }
    int RecordIndex() const { return m_nRecord; }
    bool LinesVisible() const;
    CHorzGraph* Graph(int i) const { return m_pGraph[i].get(); }
    // The table of a pulse graph (0 positive, 1 negative) and the cursor
    // read-out of a graph (0 the oscillogram, 1 and 2 the pulses).
    CTableList* Table(int pulse) const { return m_pTable[pulse & 1].get(); }
    const CString& CursorText(int graph) const { return m_CursorText[std::clamp(graph, 0, 2)]; }
    // Chooses an entry of the split list as the user does.
    void SelectSplit(int index);
    // Shows a block as WM_ADC_SAMPLES does, with the result the evaluation
    // gave (tests feed results without the DSP library).
    void ShowResult(const std::int16_t* samples, const tagADCResult& result, const double* values);

#ifdef Q5_DESKTOP
    // What the reports read: the shown pulse record (null without one), its
    // pulse values (both pulses) and the sample step in ns.
    struct ImpulsReportSource {
        const tagADCResult* record = nullptr;
        const double* values = nullptr;
        int valueCount = 0;
        double periodNs = 1.0;
    };
    ImpulsReportSource ReportSource() const {
        ImpulsReportSource s;
        if (m_bShownValid)
            s.record = &m_Shown;
        s.values = m_ShownValues.data();
        s.valueCount = int(m_ShownValues.size());
        s.periodNs = m_dPeriodNs;
        return s;
    }
#endif

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void SetBtnStopFrame() override;
    void EnableBtnPhoto() override;
    int SetFormPositions() override;
    void OnFileOrientation() override;
    void OnStopFrame() override;

    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnSelchangeCmbPercent();
    afx_msg void OnSelchangeCmbRec();
    afx_msg void OnBtnPhoto();

private:
    bool Stored() const;
    bool Live() const;
    int Share() const;
    void SendToFTDIThread(int on);
    void CloseViewImpuls();
    void HoldPulse();
    void OnSamples(LPARAM l);
    void Evaluate();
    void PreparePulse();
    void UpdatePulse();
    void UpdateSignal(bool clear = false);
    void UpdateTxtData();
    void SetCmbRec();
    void SetStaticPulse();
    void DynamicVisibleEnable();
    void SetAxisToPicturePs();
    void SetAxisToPictureSignal();
    CFont* PortraitLineFont();
    void SetSignalOrigin();
    void UpdatePulseTables(bool draw);
    void UpdateCursorDataPulse(int pulse, bool draw);
    void UpdateCursorDataSignal();
    void SetPulseOrigin(CPaintTwo& paint) const;
    void TakeResult(const tagADCResult& result, const double* values);

    CStatic m_DateTime;
    CComboBox m_Split;
    CComboBox m_Records;
    std::vector<std::unique_ptr<CStatic>> m_pLines;
    CFont m_PortraitRowFont;  // the row font shrunk to the portrait line width
    int m_nRate = 0;
    double m_dPeriodNs = 0.0, m_dPeriodUs = 0.0;
    short m_shColumns = 0;
    std::vector<std::int16_t> m_Samples;
    const std::int16_t* m_pShownSamples = nullptr;
    q5pulse::BlockExtremes m_Extremes;
    std::unique_ptr<CHorzGraph> m_pGraph[3];
    tagADCResult m_Result{};            // the last evaluation
    std::vector<double> m_Values;       // its 80 pulse values
    tagADCResult m_Shown{};             // the result drawn
    tagADCResult m_Passed{};            // the last result that passed the gate
    std::vector<double> m_ShownValues;  // the values of the last pulse that passed
    BYTE m_bShownValid = 0;             // a result is shown
    BYTE m_bHasPulse = 0;               // a pulse passed the gate
    q5pulse::Fit m_Fit;
    double m_dNominal = 3.0;
    q5pulse::AmpStep m_Amp;
    int m_nAxisStep = -1;
    std::unique_ptr<CADCHandling> m_pADC;
    q5pulse::CPulseDump m_Dump;
    tagADCControl m_Control{};
    int m_nActive = kPositiveGraph;
    int m_nRecord = 0;
    int m_nLastStamp = -1;
    DWORD m_dwLastSwitch = 0;
    std::vector<tagADCPulseRecord> m_Stored;
    std::vector<UINT> m_PulsePixels[2];
    std::vector<int> m_SignalLow, m_SignalHigh;
    int* m_pSignalRows[2][2] = {};
    BYTE m_bSignalShown[2] = {0, 0};
    int m_SignalAtCursor[2][2] = {};   // lowest and highest sample of each cursor column
    CString m_CursorText[3];
    std::unique_ptr<CTableList> m_pTable[2];
    UINT* m_pRows[2][2] = {};
    BYTE m_bShownBits[2] = {1, 0};
    tagDPoint* m_pMaskLines[2][2] = {};
    UINT m_uMaskPoints[2][2] = {};
    std::unique_ptr<CMaskTemplate> m_pMask[2];

    DECLARE_MESSAGE_MAP()
};
