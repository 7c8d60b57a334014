// CAFP: the frequency response of one voice channel carrying the multi-tone
// signal: the response and the signal-to-noise ratio at 38 tones (100 Hz to
// 3800 Hz) as two graphs and a table, judged against the lower and upper
// voice-channel masks ("OK" / "ERR"). Live it follows every sound block; on
// a stored session the user picks a record.
#pragma once

#include "AfpCommon.h"
#include "VoiceWnd.h"
#include "DPoint.h"
#include "VoiceViews.h"

#include <platform/ui.h>

#include <vector>

class CHorzGraphVert;
class CTableList;
class CMemoFile;

class CAFP : public CVoiceWnd, public CAfpSteps<CAFP> {
    friend class CAfpSteps<CAFP>;

public:
    static constexpr UINT IDC_GRAPH = 1149;
    static constexpr UINT ID_SPECTRUM = 254;
    static constexpr int kWindowNumber = 10;
    static constexpr int kMemBase = 54000;

    CAFP(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CAFP() override;

    // What the window shows (for its tests and the stand-in).
    int ValidPoints() const { return m_iValid; }
    const double* Response() const { return m_Response; }
    const double* Noise() const { return m_Noise; }
    BYTE Verdict() const { return m_bVerdict; }
    short SignalKind() const { return m_sKind; }
    CHorzGraphVert* Graph() const { return m_pGraph; }
    CTableList* Rows() const { return m_pRows; }
    const std::vector<int>& Curve(int painter) const { return m_Curve[painter & 1]; }
    const std::vector<tagDPoint>& MaskPoints(int side) const { return m_Masks.read[side & 1]; }

    // Steps of the window, callable by the host and the tests.
    void LoadGauge();
    void GetData();
    void HandlingData();
    void SetMaskPoints();
    void OnCkGauge();
    void UpdateGaugeRes();
    void SetCmbRec();

protected:
    Q5_GRAPH_WINDOW_OVERRIDES();

    afx_msg void OnClose();
    afx_msg void OnSelchangeCmbRec();
    afx_msg void OnBtnPhoto();
    DECLARE_MESSAGE_MAP()

private:
    void TakeChannel();
    void OnBtnGauge();
    void SetAxisToPicture();
    void UpdateCursorData();
    void SetUpRowCntrlPos();
    void ClearResult();

    double m_Response[AFP_POINTS] = {};
    double m_Noise[AFP_POINTS] = {};
    int m_iValid = 0;
    int m_nTonePixels = AFP_TONE_PIXELS; // pixels per tone of the graph's X axis
    BYTE m_bStopEntry = 0;
    BYTE m_bOffset = 0;
    short m_sKind = -1;
    short m_sCurveLen = 39;
    std::vector<int> m_Curve[2]; // response above, signal-to-noise below (painter units)
    UINT* m_pCurveRows[2][2] = {};
    BYTE m_Shown[2] = {};
    CHorzGraphVert* m_pGraph = nullptr;
    CTableList* m_pRows = nullptr;
    tagAfpMasks m_Masks;
    BYTE m_bVerdict = 255;
    CString m_LabelsT[12], m_LabelsH[12];
    int m_VertLines[3] = {5, 15, 26};
    CString m_Param;
};
