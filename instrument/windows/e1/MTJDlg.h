// CMTJDlg: the window "Измерение MTJ". The tolerated jitter amplitude of each
// frequency on a log-log graph against the G.823 tolerance mask, three tables
// of frequency, amplitude and errored seconds, the run's parameters and the
// date. It shows the run the host gives it, live while it steps or stored,
// and redraws on WM_JITTER_STEP.
#pragma once

#include "JTPointsDlg.h"
#include "MTJ.h"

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

class CMTJDlg : public CJTPointsDlg {
    DECLARE_DYNAMIC(CMTJDlg)
public:
    static constexpr BYTE kWindowNumber = 13;
    static constexpr const TCHAR* kHelpTopic = u"RegMetMTJ";
    static constexpr UINT IDC_PARAMS = 1374, IDC_PAINTER = 2053;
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

    CString ParamText() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnHelpMF() override;
    int SetFormPositions() override;

#ifdef Q5_DESKTOP
public:
    // What the reports read besides the channel: the points shown.
    const tagDATA_MTJ* ReportPoints(unsigned& count) const { return ShownData(count); }
#endif

private:
    const tagDATA_MTJ* ShownData(unsigned& count) const;
    void HandlingData() override;
    void SetAxisToPicture() override;
    void CreateTables();
    void UpdateTablesStruct();
    void ReloadTablesData() override;
    void SetDateTime() override;
    // Sizes and places the date and the parameter line from top; their bottom.
    int PlaceTexts(int top, int width);

    CStatic m_Params;
    short m_sErrLimit = 0, m_sInterval = 0, m_sQuick = 0;
    bool m_bTextsPlaced = false;
    DECLARE_MESSAGE_MAP()
};
