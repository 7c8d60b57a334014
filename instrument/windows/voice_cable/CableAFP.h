// CA_AFP: the frequency response of a cable pair (cable analysis, kind 9):
// 102 points in dB against kHz from the cable analysis results, as one graph,
// a table, the attenuation and protection ratio, and the verdict against the
// lower and upper cable masks ("OK" / "ERR"). Live it follows every new
// cable result; on a stored session the user picks a record.
#pragma once

#include "AfpCommon.h"
#include "CableAfpViews.h"
#include "CableGraphWindow.h"

#include <platform/ui.h>

#include <vector>

class CA_AFP : public CCableGraphWnd, public CAfpSteps<CA_AFP> {
    friend class CAfpSteps<CA_AFP>;

public:
    static constexpr UINT IDC_GRAPH = 1150;
#ifdef Q5_DESKTOP
    static constexpr UINT ID_MASK_CHECK = 1792, ID_MASK_BUTTON = 1793;
#else
    static constexpr UINT ID_MASK_CHECK = 1652, ID_MASK_BUTTON = 1660;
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
    CTableList* Rows() const { return m_pRows; }
    const std::vector<tagDPoint>& MaskPoints(int side) const { return m_Masks.read[side & 1]; }
    const std::vector<tagDPoint>& MaskPainterPoints(int side) const { return m_Masks.paint[side & 1]; }

    void HandlingData(bool read) override;
    void UpdateGaugeRes();
    void JudgeRecord() override { UpdateGaugeRes(); }
    void SetMaskPoints();
    void OnCkGauge();

protected:
    Q5_GRAPH_WINDOW_OVERRIDES();

#ifdef Q5_DESKTOP
public:
    ReportTableBuffers m_ReportTable;
protected:
#endif
    afx_msg void OnClose();
    afx_msg void OnBtnPhoto();
    DECLARE_MESSAGE_MAP()

private:
    void LoadGauge();
    void OnBtnGauge();
    void SetAxisToPictureP();
    void UpdateCursorData();
    void SetReadOut(const CString& text);

    float m_fStep = CABLE_AFP_FIRST_STEP;
    int m_nDivX = 4; // pixels a point: 4 on the instrument, the window's room in the commander
    int m_nAdcKHz = 0;
    short m_sCurveLen = CABLE_AFP_POINTS + 1;
    std::vector<int> m_Curve;
    std::vector<float> m_Response; // empty until the first usable result
    UINT* m_pCurveRows[2] = {};
    BYTE m_Shown[2] = {1, 0};
    short m_sShown = 0;
    CString m_Labels[13];
    int m_VertLines[2] = {5, 16};
    tagAfpMasks m_Masks;
    BYTE m_bVerdict = 255;
    CString m_ReadOut, m_ValueText;
};
