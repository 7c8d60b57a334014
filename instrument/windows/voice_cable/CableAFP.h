// CA_AFP: the frequency response of a cable pair (cable analysis, kind 9):
// 102 points in dB against kHz from the cable analysis results, as one graph,
// a table, the attenuation and protection ratio, and the verdict against the
// lower and upper cable masks ("OK" / "ERR"). Live it follows every new
// cable result; on a stored session the user picks a record.
#pragma once

#include "BDialog.h"
#include "CableAfpViews.h"
#include "VoiceCableMessages.h"
#include "ViewReportState.h"

#include <platform/ui.h>

#include <vector>

class CHorzGraphVert;
class CTableList;
class CSpAnalog;

class CA_AFP : public CBDialog {
public:
    static constexpr UINT IDC_GRAPH = 1150;
    static constexpr UINT IDC_DATETIME = 1179;
#ifdef Q5_DESKTOP
    static constexpr UINT IDC_RECORDS = 1535;
    static constexpr UINT ID_SETUP = 32783;
#else
    static constexpr UINT IDC_RECORDS = 1543;
    static constexpr UINT ID_SETUP = 32786;
#endif
    static constexpr UINT ID_OWN = 264;
    static constexpr int kWindowNumber = 17;
    static constexpr int kMemBase = 44000;

    CA_AFP(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CA_AFP() override;

    // What the window shows (for its tests and the stand-in).
    float Step() const { return m_fStep; }
    const std::vector<float>& Response() const { return m_Response; }
    const std::vector<int>& Curve() const { return m_Curve; }
    int PointsShown() const { return m_sShown; }
    BYTE Verdict() const { return m_bVerdict; }
    CString ReadOut() const { return m_ReadOut; }
    CString ValueText() const { return m_ValueText; }
    CHorzGraphVert* Graph() const { return m_pGraph; }
    CTableList* Rows() const { return m_pRows; }
    CComboBox& RecordCombo() { return m_Records; }
    // Whether the command bar shows the photo button.
    bool PhotoShown();
    const std::vector<tagDPoint>& MaskPoints(int side) const { return m_Mask[side & 1]; }
    const std::vector<tagDPoint>& MaskPainterPoints(int side) const { return m_MaskPaint[side & 1]; }
    // The mask check state shared by all openings.
    static int& MaskCheck();
    static void ResetSharedState();

    void HandlingData(bool read);
    void UpdateGaugeRes();
    void SetMaskPoints();
    void OnCkGauge();
    void SetCmbRec();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    int SetFormPositions() override;
    void OnNewData(UINT second) override;
    void OnRestart() override;
    void OnFileOrientation() override;
    void EnableBtnPhoto() override;

#ifdef Q5_DESKTOP
public:
    // Reports: 1610 print and 32785 write the results, 1615 print and 1616
    // write the settings; they reach OnReport, which the commander's view
    // fills. The report state lives with the window.
    static constexpr UINT ID_REPORT_PRINT = 1610, ID_REPORT_FILE = 32785, ID_SETUP_PRINT = 1615,
                          ID_SETUP_FILE = 1616;
    ViewReportState m_Report;
    ReportTableBuffers m_ReportTable;
protected:
    virtual void OnReport(UINT) {}
#endif
    afx_msg void OnClose();
    afx_msg void OnSelchangeCmbRec();
    afx_msg void OnBtnPhoto();
    DECLARE_MESSAGE_MAP()

private:
    bool Live() const;
    bool Frozen() const { return PauseHeld(); }
    int RecordCount() const;
    void LoadGauge();
    void OnBtnGauge();
    void AfterMasksRead();
    void SetAxisToPictureP();
    void UpdateCursorData();
    void SetReadOut(const CString& text);
    void SetDateTime();

    CStatic m_DateTime;
    CComboBox m_Records;
    CHorzGraphVert* m_pGraph = nullptr;
    BYTE m_bReady = 0;
    CSpAnalog* m_pSp = nullptr;
    float m_fStep = CABLE_AFP_FIRST_STEP;
    int m_nDivX = 4;
    int m_nAdcKHz = 0;
    short m_sCurveLen = CABLE_AFP_POINTS + 1;
    tagAnalogResults m_Res{};
    std::vector<int> m_Curve;
    std::vector<float> m_Response; // empty until the first usable result
    UINT* m_pCurveRows[2] = {};
    BYTE m_Shown[2] = {1, 0};
    CTableList* m_pRows = nullptr;
    short m_sShown = 0;
    CString m_Labels[13];
    int m_VertLines[2] = {5, 16};
    std::vector<tagDPoint> m_Mask[2];      // as read
    std::vector<tagDPoint> m_MaskPaint[2]; // painter copies
    tagDPoint* m_pMaskLines[2] = {};
    UINT m_MaskCounts[2] = {};
    UINT m_MaskKinds[2] = {2, 1};
    BYTE m_bVerdict = 255;
    CString m_ReadOut, m_ValueText;
};
