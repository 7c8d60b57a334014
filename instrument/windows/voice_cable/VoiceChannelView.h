// CSpectrView: one voice channel's second as a power spectrum (bars with a
// per-column table and the recognised test signal) and as an oscillogram,
// live or from a stored record. The display mode chooses the share of each.
#pragma once

#include "ColorText.h"
#include "VoiceViews.h"
#include "VoiceWnd.h"

#include <platform/ui.h>

#include <vector>

class CHorzGraph;
class CHorzGraphVert;
class CTableList;
class CMemoFile;

class CSpectrView : public CVoiceWnd {
public:
    static constexpr UINT IDC_MODE = 1429;
#ifdef Q5_DESKTOP
    static constexpr UINT IDC_SPECTRUM = 1648, IDC_SIGNAL = 1647;
#else
    static constexpr UINT IDC_SPECTRUM = 2060, IDC_SIGNAL = 2059;
#endif
    static constexpr UINT ID_AFP = 112;
    static constexpr int kWindowNumber = 9;
    static constexpr int kMemBase = 68000;
    static constexpr int kSamples = 8000;

    CSpectrView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CSpectrView() override;

    // The display mode shared by all openings (0 "Спектр", 1 "Сп.,Осц.", 2 "Осцилл.").
    static int& DisplayMode();
    static void ResetSharedState();

    void HandlingData();
    void SetCmbRec();

    // What the window shows.
    short ResultKind() const { return m_sKind; }
    double Peak() const { return m_dPeak; }
    int AmpStep() const { return m_Amp.step; }
    int ActiveGraph() const { return m_nActive; }
    CHorzGraph* SpectrumGraph() const { return m_pSpectr; }
    CHorzGraphVert* SignalGraph() const { return m_pSignal; }
    const std::vector<UINT>& Bars() const { return m_Bars; }
    const std::vector<POINT>& SignalPoints() const { return m_Points; }
    int SignalPointCount() const { return m_nPoints; }
    bool SignalShown() const { return m_Shown[0] || m_Shown[1]; }
    CTableList* Rows() const { return m_pRows; }
    CComboBox& ModeCombo() { return m_Mode; }
    CString CursorText() const { return m_CursorText; }
    // The value text's own rows above the spectrum graph (shown where the
    // text does not fit beside the graph's buttons), and how many are used.
    CColorText& ValueLine(int i) { return m_ValueLine[i & 1]; }
    int ValueLines() const { return m_nValueLines; }

protected:
    Q5_GRAPH_WINDOW_OVERRIDES();
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnClose();
    afx_msg void OnSelchangeCmbPercent();
    afx_msg void OnSelchangeCmbRec();
    afx_msg void OnBtnPhoto();
    DECLARE_MESSAGE_MAP()

private:
    // After a rotation: the new layout, the oscillogram from the same sample.
    void OnSizeReaction();
    void TakeChannel();
    void UpdateSpectr();
    // Spectrum levels per visible column (below 1 where the band is spread).
    double SpectrPointsPerColumn() const;
    void UpdateCursorDataSpectr();
    void PrepareSignal();
    void UpdateSignal();
    void UpdateSignalCursorData();
    void SetAxisSpectr();
    void SetAxisSignal();
    // The value text of the spectrum: in the graph's own text and, where it
    // has rows of its own, in those.
    void SetValueText(const CString& text);
    void ShowValueText();

    CComboBox m_Mode;
    BYTE m_bLiveEntry = 0;
    BYTE m_bLiveRecording = 0;
    DWORD m_dwStartGuard = 0;
    short m_sKind = -1;
    double m_dStep = 0;
    std::vector<double> m_Spectrum;
    std::vector<short> m_SamplesBuf;
    bool m_bSamples = false;
    int m_nSpectrColumns = 1, m_nSignalColumns = 1;
    double m_CursorLevel[2] = {};
    std::vector<UINT> m_Bars;
    UINT* m_pBarRows[2] = {};
    std::vector<POINT> m_Points;
    POINT* m_pPointRows[2] = {};
    int m_nPoints = 0;
    CString m_Labels[5];
    int m_nActive = 0;
    CHorzGraph* m_pSpectr = nullptr;
    CHorzGraphVert* m_pSignal = nullptr;
    UINT m_uPixels = 1;
    double m_dPeak = 0;
    std::vector<short> m_ColMin, m_ColMax;
    tagAmpScale m_Amp;
    CTableList* m_pRows = nullptr;
    BYTE m_Shown[2] = {};
    CString m_CursorText;
    int m_TableLines[2] = {6, 19};
    // Points per column of the oscillogram as last drawn: a resize lays the
    // graph out anew before the first column is re-placed.
    double m_dSignalG = 0;
    CColorText m_ValueLine[2];
    int m_nValueLines = 0;
    CString m_ValueText;
};
