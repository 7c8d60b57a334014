/*
 * Holds the state and handlers of a dialog in which each diagram has a frame, a caption and a
 * cursor text, and the first four also a table. The decoded test lies in m_Parts, whose pointers
 * lead into the bytes of m_Storage, and vectors such as m_Hist, m_Bands and m_Marks hold the
 * values worked out from it per bar or screen column. Choices of record and pair arrive through
 * the message handlers, and the four report commands meet in the virtual OnReport.
 */
#pragma once
// The speech-quality test diagram view: one stored full test as two of six
// diagrams (delay histogram, losses and errors, delay, frequency response
// with its masks, received and reference levels), chosen by a pair selector.

#include "BDialog.h"
#include "DPoint.h"
#include "P862TestData.h"
#include "VoiceViews.h"

#include <platform/ui.h>

#include <vector>

class CHorzGraph;
class CHorzGraphVert;
class CPaintTwo;
class CTableList;

class CP862Test : public CBDialog {
public:
    static constexpr UINT IDC_RECORDS = 1535, IDC_PAIRS = 1429, IDC_CHANNEL = 1375, IDC_DATETIME = 1179;
    static constexpr UINT ID_TABLE_VIEW = 118, ID_HELP_CMD = 1002, ID_SETUP = 32783, ID_ORIENTATION = 32801;
    static constexpr UINT ID_REPORT_PRINT = 1610, ID_REPORT_FILE = 32785, ID_SETUP_PRINT = 1615,
                          ID_SETUP_FILE = 1616;
    static constexpr int kMemBase = 78000;
    // Bounds each row of m_ValueLabels. An axis cut into 40 steps needs 41 labels, because both
    // ends are labelled.
    static constexpr int kMaxLabels = 41;

    CP862Test(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CP862Test() override;

    // What the view shows (for its tests).
    const tagP862Parts& Parts() const { return m_Parts; }
    int Pair() const;
    int ActiveDiagram() const { return m_nActive; }
    // The index is not checked here, so the caller must pass 0 to P862_DIAGRAMS - 1.
    CHorzGraph* Frame(int diagram) const { return m_pFrame[diagram]; }
    // Diagrams 4 and 5, the two level diagrams, have no table, so they and an index out of range
    // give null.
    CTableList* Rows(int diagram) const { return diagram >= 0 && diagram < 4 ? m_pRows[diagram] : nullptr; }
    int DelayRange() const { return m_nDelayRange; }
    BYTE Verdict() const { return m_bVerdict; }
    BYTE Channel() const { return m_bChannel; }
    WORD TimeSlot() const { return m_wTimeSlot; }
    const CString& CursorText(int diagram) const { return m_CursorText[diagram]; }
    const std::vector<UINT>& HistBars() const { return m_Hist; }
    const std::vector<tagP862Band>& DelayBands() const { return m_Bands; }
    const std::vector<WORD>& MarkColumns() const { return m_Marks; }
    // The low bit picks the side: 0 is the lower mask and 1 the upper, the order of m_MaskKinds.
    const std::vector<tagDPoint>& MaskPoints(int side) const { return m_Mask[side & 1]; }
    // The state kept between openings (the mask switch among it).
    static int& MaskCheck();
    static void ResetSharedState();

    // Steps of the view, callable by the tests.
    void LoadRecord();
    void LoadGauge();
    void ApplyMasks();
    void ChoosePair(int pair);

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
    // The report commands; the reports fill it.
    virtual void OnReport(UINT) {}

    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSelchangeRecords();
    afx_msg void OnSelchangePairs();
    afx_msg void OnOrientation() {}
    // The four handlers differ just in the command id they pass on, so a derived view overrides
    // OnReport alone and tells the commands apart by that id.
    afx_msg void OnReportPrint() { OnReport(ID_REPORT_PRINT); }
    afx_msg void OnReportFile() { OnReport(ID_REPORT_FILE); }
    afx_msg void OnSetupPrint() { OnReport(ID_SETUP_PRINT); }
    afx_msg void OnSetupFile() { OnReport(ID_SETUP_FILE); }
    DECLARE_MESSAGE_MAP()

private:
    bool Visible(int diagram) const;
    CHorzGraphVert* Vert(int diagram) const;
    CPaintTwo* Painter(int diagram) const;
    const BYTE* SelectedRecord(int* size) const;
    void TakeChannel();
    void FillRecords();
    void FillPairs();
    void SetupTables();
    void SetCaptions();
    void SetStatics();
    void RedrawDiagram(int diagram);
    void DrawHist();
    void DrawLosses();
    void DrawDelay();
    void DrawFreq();
    void DrawLevels(int diagram);
    void SetTimeAxis(int diagram, double step, int divisions);
    void UpdateVerdict();
    void OnBtnGauge();
    void OnNewChoice();
    void FillRows(int diagram, const std::vector<std::string>& rows);
    void SetCursorText(int diagram, const CString& text);
    bool KeyDown(WPARAM key);

    CComboBox m_Records, m_Pairs;
    CStatic m_Channel, m_DateTime;
    CHorzGraph* m_pFrame[P862_DIAGRAMS] = {};
    CTableList* m_pRows[4] = {};
    tagP862Parts m_Parts;
    // Owns the bytes that the pointers in m_Parts refer to. Clearing, refilling or resizing it
    // leaves those pointers dangling, so both have to be replaced together.
    std::vector<BYTE> m_Storage;
    BYTE m_bChannel = 255;
    WORD m_wTimeSlot = 0;
    char m_cSignal = -1;
    int m_nActive = 0;
    // Full height of the delay axis, half above zero and half below. P862DelayRange hands the
    // current value back when the largest delay is 1 or less, so the range then stays as it was.
    int m_nDelayRange = P862_START_DELAY_RANGE;
    // 1 when the curve lies within the masks, 0 when it does not, 255 when there is no mask or no
    // curve to judge.
    BYTE m_bVerdict = 255;
    bool m_bReady = false;

    std::vector<UINT> m_Hist;
    std::vector<int> m_Freq;
    std::vector<tagP862Band> m_Bands;
    std::vector<int> m_BandLo, m_BandHi;
    std::vector<WORD> m_Marks;
    std::vector<int> m_Levels[2];
    UINT* m_pCurveRows[P862_DIAGRAMS][2] = {};
    int* m_pBandRows[2][2] = {};
    BYTE m_Shown[2] = {};
    CString m_CursorText[P862_DIAGRAMS];
    CString m_Captions[P862_DIAGRAMS];
    CString m_ValueLabels[P862_DIAGRAMS][kMaxLabels];
    CString m_ChronoRows[2];
    UINT m_ChronoShown[2] = {1, 1};

    std::vector<tagDPoint> m_Mask[2];
    std::vector<tagDPoint> m_MaskPaint[2];
    tagDPoint* m_pMaskLines[2] = {};
    UINT m_MaskCounts[2] = {};
    UINT m_MaskKinds[2] = {1, 2}; // lower, upper
    int m_TableLines[4][3] = {{6, 19, 0}, {6, 16, 24}, {9, 21, 0}, {6, 16, 0}};
};
