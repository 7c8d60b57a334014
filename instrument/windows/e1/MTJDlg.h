// CMTJDlg: the window "Измерение MTJ". The tolerated jitter amplitude of each
// frequency on a log-log graph against the G.823 tolerance mask, three tables
// of frequency, amplitude and errored seconds, the run's parameters and the
// date. It shows the run the host gives it, live while it steps or stored,
// and redraws on WM_JITTER_STEP.
#pragma once

#include "BDialog.h"
#include "ViewReportState.h"
#include "MTJ.h"

#include <memory>
#include <vector>

class CPaintPoints;
class CPMListCtrl;
struct tagDPoint;

namespace mtjview {
// The "ЕИ" column: the tolerated amplitude in UI, 6 wide, 1 decimal from
// 10.0 on and 2 below; ">" in front of a full-search point that passed at its
// start amplitude.
CString UIText(const tagDATA_MTJ& p, int quickMode);
// The "ES" column: the errored seconds, or "  ?  " before the first evaluation.
CString ESText(const tagDATA_MTJ& p);
// Row class: quick estimate 0 passed, else the quick mode (1 or 2); full
// search 2 below the mask at the point's frequency, else 0.
BYTE RowClass(const tagDATA_MTJ& p, int quickMode);
// Point style on the graph: full search 1 at its start amplitude, else 0;
// quick estimate 2 passed, 3 failed.
int PointStyle(const tagDATA_MTJ& p, int quickMode);
// Decades of the amplitude axis: 0.1 to 100 UI.
constexpr int kDecadesY = 3;
// The graph point: x from 10 Hz, y from 0.10 UI over three decades of height
// h, the style added as multiples of 32767.
POINT PointPixel(const tagDATA_MTJ& p, int quickMode, int perDecade, int h);
} // namespace mtjview

class CMTJDlg : public CBDialog {
    DECLARE_DYNAMIC(CMTJDlg)
public:
    static constexpr BYTE kWindowNumber = 13;
    static constexpr const TCHAR* kHelpTopic = u"RegMetMTJ";
    static constexpr UINT IDC_PARAMS = 1374, IDC_DATETIME = 1179, IDC_PAINTER = 2053;
    static constexpr UINT IDC_LIST[3] = {4100, 4101, 4102};
    static constexpr int kRowsPerList = 13;
    static constexpr int kMemBase = 33000;
    static constexpr int kMinGraphHeight = 90;  // the graph keeps 30 pixels a decade
#ifdef Q5_DESKTOP
    static constexpr UINT kTableSetupCommand = 32783;
#else
    static constexpr UINT kTableSetupCommand = 32786;
#endif

    CMTJDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CMTJDlg() override;

    // Set by the host before DoModal.
    CMTJ* m_pMTJ = nullptr;
    SYSTEMTIME m_stTime{};

    CPMListCtrl* List(int i) const { return m_pList[i].get(); }
    CPaintPoints* Painter() const { return m_pPaint.get(); }
    UINT ShownPoints() const { return m_uShown; }
    const POINT* Points() const { return m_Points.data(); }
    CString ParamText() const;

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void SetBtnStopFrame() override;
    void InitCommandBar(int menuId, bool withToolbar) override;
    int SetFormPositions() override;
    void OnRestart() override { HandlingData(); }
    void OnFileOrientation() override;

#ifdef Q5_DESKTOP
public:
    // Reports: 1610 print and 32785 write the results, 1615 print and 1616
    // write the settings; they reach OnReport, which the commander's view
    // fills. The report state lives with the window.
    static constexpr UINT ID_REPORT_PRINT = 1610, ID_REPORT_FILE = 32785, ID_SETUP_PRINT = 1615,
                          ID_SETUP_FILE = 1616;
    ViewReportState m_Report;
    // What the reports read: the channel (0 A, 1 B) and the points shown.
    int ReportChannel() const { return m_bCanal; }
    const tagDATA_MTJ* ReportPoints(unsigned& count) const { return ShownData(count); }
protected:
    virtual void OnReport(UINT) {}
#endif

private:
    const tagDATA_MTJ* ShownData(unsigned& count) const;
    void HandlingData();
    void SetAxisToPicture();
    void CreateTables();
    void UpdateTablesStruct();
    void ReloadTablesData();
    void SetDateTime();
    // Sizes and places the date and the parameter line from top; their bottom.
    int PlaceTexts(int top, int width);
    void TblSetup();

    CStatic m_Params;
    CStatic m_DateTime;
    std::unique_ptr<CPMListCtrl> m_pList[3];
    BYTE m_bCanal = 0;
    short m_nPerDecade = 0;
    short m_nCapacity = 0;
    short m_sErrLimit = 0, m_sInterval = 0, m_sQuick = 0;
    std::vector<POINT> m_Points;
    std::unique_ptr<tagDPoint[]> m_pMask;
    UINT m_uMaskPoints = 5;
    tagDPoint* m_pMaskLine = nullptr;
    std::unique_ptr<CPaintPoints> m_pPaint;
    std::vector<unsigned> m_Freqs;
    UINT m_uShown = 0;
    int m_nPaintHeight = 0;
    bool m_bTextsPlaced = false;
    DECLARE_MESSAGE_MAP()
};
