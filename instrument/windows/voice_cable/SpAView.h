// CSpAView: the spectrum of the line signal of a cable pair (cable analysis,
// kinds A_N, A_E, A_D and A_F) as bars of level in dBm over kHz, a table of
// all spectrum points, and one result line (level, E1 level, frequency,
// attenuation and protection ratio, overload) by the registration kind.
// Live it follows every new cable result; while paused, and on a stored
// session, the user picks a record.
#pragma once

#include "CableGraphWindow.h"

#include <platform/ui.h>

#include <vector>

// ---- The arithmetic of the window, apart from its controls ------------------------------

// The frequency step before the first result: 160 kHz in A_E, else 20 kHz.
float CableSpectrFirstStep(int kind);
// The points cover 0 .. half the sampling frequency (kHz); the step is kept
// as it was when the rate gives no frequency (a rate code of 32 or more) or
// there are no points.
float CableSpectrStep(int adcKHz, int points, float current);
// The result line of a cable result in a window of registration kind `kind`.
CString CableSpectrResultText(int kind, const tagAnalogResults& r);
// The result line when no spectrum can be shown.
CString CableSpectrNoSpectrumText();
// Bar height of a level: height x (level - bottom) / range when above 0, else
// 0; the reflectometer (A_R) draws the level itself.
UINT CableSpectrBar(double level, double bottom, double range, int height, bool reflectometer);
// Table row of spectrum point i.
std::string CableSpectrRow(int i, float step, float level);
// Visible columns of a client width: what the graph leaves of it in points,
// made odd by taking one pixel off the width at a time.
int CableSpectrColumns(int clientWidth, int pixelsPerPoint);
// Value axis labels " %d" from the bottom up, one per step (at most 15).
std::vector<CString> CableSpectrLabels(int bottom, int range, int step);
// Label step of the frequency axis (kHz) and the width of one division in
// columns; 0 when the rate gives no frequency.
double CableSpectrLabelStep(float step, double pointsPerColumn);
double CableSpectrDivision(int length, int adcKHz, double labelStep);
#ifdef Q5_DESKTOP
// The graph's points for its columns: the spectrum's points, or one a column
// where a wide window has more columns than the spectrum has points, so that
// the band spans the graph's whole width.
int CableSpectrGraphPoints(int columns, int points);
// The level each column shows, from spectrum point `first` on, `perColumn`
// points a column: the largest of its points (see ColumnMaxima), or below
// one point a column, the point it stands on.
std::vector<double> CableSpectrColumnLevels(const float* levels, int count, int first, int columns,
                                            double perColumn);
#endif

class CSpAView : public CCableGraphWnd {
public:
    static constexpr UINT IDC_GRAPH = 1149;
    static constexpr UINT IDC_RESULT = 1427;
    static constexpr UINT ID_OWN = 1503;
    static constexpr int kWindowNumber = 16;
    static constexpr int kMemBase = 52000;
    static constexpr int kFirstPoints = 256;
    static constexpr DWORD kGraphStyle = 0x921;

    CSpAView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CSpAView() override;

    static void ResetSharedState();
    // The drawing switch that F4 toggles (shared by all openings).
    static bool DeltaDrawing();

    void HandlingData(bool read) override;
    void OnKeyEnd();
    void OnKeyHome();

    // What the window shows (for its tests and the stand-in).
    int Kind() const { return m_bKind; }
    float Step() const { return m_fStep; }
    int SamplingKHz() const { return m_nAdcKHz; }
    int Points() const { return m_nPoints; }
    const std::vector<float>& Spectrum() const { return m_Spectrum; }
    const std::vector<UINT>& Bars() const { return m_Bars; }
    int Columns() const { return m_sColumns; }
    CString ResultText() const;
    CString CursorText() const { return m_CursorText; }
    const tagAnalogResults& Results() const { return m_Res; }
    CTableList* Rows() const { return m_pRows; }
    int Updates() const { return m_nUpdates; }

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
    int SetFormPositions() override;
    void OnRestart() override;
    void OnFileOrientation() override;
#ifdef Q5_DESKTOP
public:
    ReportTableBuffers m_ReportTable;
protected:
#endif

    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnBtnPhoto();
    DECLARE_MESSAGE_MAP()

private:
    void OnSizeReaction();
    void UpdateSpectr(bool compute);
    void UpdateTextData();
    void UpdateCursorDataSpectr();
    void SetAxisTypeSpectr();
    void SetAxisToPictureSpectr();
    void SetStartPointSpectr();
    void SetResult(const CString& text);
    // Spectrum points a graph point: 1, or on the desktop below 1 where the
    // band is spread over more columns than it has points.
    double PointsPerGraphPoint() const;

    CStatic m_Result;
    BYTE m_bKind = 0;
    BYTE m_bChannel = 0;
    BYTE m_bSetupOpen = 0;
    float m_fStep = 20.0f;
    int m_nPixels = 2;
    int m_nLineWidth = 2;
    std::vector<float> m_Spectrum; // the delivered spectrum, dBm
    int m_nAdcKHz = 0;
    int m_nPoints = kFirstPoints;
    double m_CursorLevel[2] = {};
    short m_sColumns = 1;
    int m_nResultHeight = 0; // the result line's height of one line, from the template
    std::vector<UINT> m_Bars;
    UINT* m_pBarRows[2] = {};
    CString m_Labels[15];
    int m_TableLines[2] = {5, 17};
    CString m_CursorText;
    int m_nUpdates = 0;
};
