// CReflView: the reflectogram of a cable pair (cable analysis, kind 10): the
// echo amplitude in percent over the distance in metres, from the current
// shot, a held or a stored shot, with an optional template (a shot of a
// stored reflectometer session chosen in the archive browser). Two cursors
// read amplitude and distance; the level and protection ratio of the shot
// are shown as text. Live it follows every new cable result; a pause
// freezes it.
#pragma once

#include "CableGraphWindow.h"

#include <platform/ui.h>

#include <vector>

class CViewDir;

// Samples of a reflectogram before the first shot, and the metres per
// sample then (100 m/us at 81,920 kHz).
constexpr int REFL_FIRST_SAMPLES = 1023;
constexpr float REFL_FIRST_METRES = 1.2207031f;
// The sample at distance 0.
constexpr int REFL_ORIGIN = 6;

// Metres per sample of a velocity (m/us) and a sampling frequency (kHz):
// v x 1000 / fs in single precision; `current` when either is not positive.
float ReflMetresPerSample(float velocity, int fsKHz, float current);
// Label step of the distance axis in metres:
// 10 x int((102.3 x metres per sample / D + 4.999) x 0.1), at least 10.
int ReflLabelStep(float metresPerSample, int discretisation);
// Distance at a column: (first column + cursor column - N) x samples per
// column x metres per sample.
double ReflDistance(int firstColumn, int cursorColumn, int originColumn, double samplesPerColumn,
                    float metresPerSample);
// The value a cursor shows: the extreme of larger magnitude (the maximum on
// a tie).
double ReflCursorValue(double minimum, double maximum);
// Cursor texts: one cursor "%4.3f(%2.1f)"; two cursors value and distance
// of the left-most, of the other, and "Δx=" the other's distance minus the
// left-most's.
CString ReflCursorText(double value0, double distance0, int column0, double value1, double distance1, int column1,
                       bool two);
// The result line of a shot: level and protection ratio, and the overload.
CString ReflResultText(const tagAnalogResults& r);
CString ReflNoShotText();

// One curve walked column by column: the polyline (x the column, y pixels
// above the bottom, one point per sample read), each column's extremes, and
// the column at which relative sample 6 is read (-1 when none is).
struct tagReflWalk {
    std::vector<POINT> points;
    std::vector<double> minimum, maximum;
    int origin = -1;
};
// Walks `columns` columns from sample `first` at `perColumn` samples per
// column over samples[0 .. count - 1]; y = int((value - bottom) x height /
// span).
tagReflWalk ReflWalk(const float* samples, int count, int first, int columns, double perColumn, double bottom,
                     double span, int height);

class CReflView : public CCableGraphWnd {
public:
    static constexpr UINT IDC_GRAPH = 1148;
    static constexpr UINT IDC_RESULT = 1427;
#ifdef Q5_DESKTOP
    static constexpr UINT IDC_TEMPLATE_RECORDS = 1717;
    static constexpr UINT IDC_TEMPLATE_CHECK = 1792;
    static constexpr UINT IDC_TEMPLATE_BUTTON = 1793;
    static constexpr UINT IDC_TEMPLATE_TIME = 1428;
#else
    static constexpr UINT IDC_TEMPLATE_RECORDS = 1523;
    static constexpr UINT IDC_TEMPLATE_CHECK = 1652;
    static constexpr UINT IDC_TEMPLATE_BUTTON = 1660;
    static constexpr UINT IDC_TEMPLATE_TIME = 1653;
#endif
    static constexpr int kWindowNumber = 18;
    static constexpr int kMemBase = 47000;

    CReflView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CReflView() override;

    // What the window shows (for its tests and the stand-in).
    float MetresPerSample() const { return m_fMetres; }
    float Velocity() const { return m_fVelocity; }
    int SampleCount() const { return m_nSamples; }
    const std::vector<float>& Samples() const { return m_Samples; }
    int TemplateSamples() const { return m_nTemplateSamples; }
    const tagReflWalk& Curve() const { return m_Curve; }
    const tagReflWalk& TemplateCurve() const { return m_Template; }
    int Origin() const { return m_sOrigin; }
    CString ResultText() const;
    CString CursorText() const { return m_CursorText; }
    CComboBox& TemplateCombo() { return m_TemplateRecords; }
    CButton& TemplateCheck() { return m_TemplateCheck; }
    CString TemplateTime() const;
    int Redraws() const { return m_nRedraws; }
    // The view state shared by all openings.
    static void ResetSharedState();

    // Draws the shot (read anew with newShot) and the template when it is shown.
    void HandlingData(bool newShot) override;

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
    void OnRestart() override;
    void OnFileOrientation() override;

    afx_msg void OnClose();
    afx_msg void OnSelchangeCmbRec2();
    afx_msg void OnCkGauge();
    afx_msg void OnBtnGauge();
    afx_msg void OnBtnPhoto();
    DECLARE_MESSAGE_MAP()

private:
    bool Stored() const;
    int TemplateCount() const;
    bool TemplateShown() const;
    void SetCmbRecG();
    void SetTemplateTime();
    void SetAxisToPictureRefl();
    void SetAxisTypeRefl();
    void SetStartPoint();
    void UpdateRefl();
    void UpdateCursorDataRefl();
    void OnDiscretisation();
    void OnSetup();
    bool ReadShot();

    CStatic m_Result, m_TemplateTimeText;
    CComboBox m_TemplateRecords;
    CButton m_TemplateCheck, m_TemplateButton;
    float m_fMetres = REFL_FIRST_METRES;
    float m_fVelocity = 100.0f;
    int m_nDiscret = 1;
    int m_nLineWidth = 1;
    std::vector<float> m_Samples;          // the shot's copy
    const float* m_pTemplate = nullptr;    // into the template's record
    int m_nTemplateSamples = 0;
    int m_nFs = 0;
    short m_sOrigin = REFL_ORIGIN;
    int m_nSamples = REFL_FIRST_SAMPLES;
    tagReflWalk m_Curve, m_Template;
    POINT* m_pCurves[2] = {};
    BYTE m_Shown[2] = {1, 0};
    double m_dCursor[2][2] = {};          // minimum and maximum at cursor 1 and 2
    CViewDir* m_pViewDir = nullptr;
    CString m_Labels[21];
    CString m_CursorText;
    int m_nRedraws = 0;
};
