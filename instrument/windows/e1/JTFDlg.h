// CJTFDlg: the window "Измерение JTF". The gain of each measured frequency
// (dB over a logarithmic frequency axis, 10 Hz to 100 kHz) against the chosen
// tolerance mask, and three tables of frequency, generator amplitude and
// gain with the gains above the mask marked. It shows the run the host gives
// it, live while it steps or stored, and redraws on WM_JT_DATA.
#pragma once

#include "BDialog.h"
#include "ViewReportState.h"
#include "JTF.h"

#include <memory>
#include <vector>

class CPaintPoints;
class CPMListCtrl;
struct tagDPoint;

namespace jtfview {
// The pixel point of a JTF point: x from the 10 Hz line, y the painter's
// encoded height (0 dB at 80 % of the plot height h). False for a point that
// cannot be mapped: frequency 0 or a gain that is not finite.
bool PointPixel(const tagDATA_JTF& p, int perDecade, int h, POINT& out);
// The gain column: "<-40" below -40 dB, else width 6 with 2 decimals;
// " - " for a gain that is not finite.
CString GainText(double gain);
// Row colour code: 2 above the mask at the point's frequency, else 0.
BYTE RowColor(double gain, std::uint32_t freq, int mask);
// The row of the point being measured.
constexpr const TCHAR* kMeasuring = u"    ?    ";
} // namespace jtfview

class CJTFDlg : public CBDialog {
    DECLARE_DYNAMIC(CJTFDlg)
public:
    static constexpr BYTE kWindowNumber = 14;
    static constexpr const TCHAR* kHelpTopic = u"RegMetJTF";
    static constexpr UINT IDC_DATETIME = 1179, IDC_MASK = 1601, IDC_PAINTER = 2052;
    static constexpr UINT IDC_LIST[3] = {4100, 4101, 4102};
    static constexpr int kRowsPerList = 13;
    static constexpr int kMemBase = 32000;

    CJTFDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CJTFDlg() override;

    // Set by the host before DoModal.
    SYSTEMTIME m_stTime{};
    CJTF* m_pJTF = nullptr;

    CPMListCtrl* List(int i) const { return m_pList[i].get(); }
    CPaintPoints* Painter() const { return m_pPaint.get(); }
    int PerDecade() const { return m_nPerDecade; }
    UINT ShownPoints() const { return m_uShown; }
    const POINT* Points() const { return m_Points.data(); }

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

    afx_msg void OnComboMask();

#ifdef Q5_DESKTOP
public:
    // Reports: 1610 print and 32785 write the results, 1615 print and 1616
    // write the settings; they reach OnReport, which the commander's view
    // fills. The report state lives with the window.
    static constexpr UINT ID_REPORT_PRINT = 1610, ID_REPORT_FILE = 32785, ID_SETUP_PRINT = 1615,
                          ID_SETUP_FILE = 1616;
    ViewReportState m_Report;
    // What the reports read: the channel (0 A, 1 B), the points shown (the
    // one being measured left out) and the mask number.
    int ReportChannel() const { return m_bCanal; }
    const tagDATA_JTF* ReportPoints(unsigned& count) const;
    int ReportMask() const { return MaskType(); }
protected:
    virtual void OnReport(UINT) {}
#endif

private:
    // The points to show: the run's live or stored points, or after a live
    // run the points it finished with. count receives their number.
    const tagDATA_JTF* ShownData(unsigned& count, bool& measuring) const;
    int MaskType() const;
    void HandlingData();
    void SetAxisToPicture();
    void CreateTables();
    void UpdateTablesStruct();
    void ReloadTablesData();
    void SetDateTime();
    void TblSetup();

    CStatic m_DateTime;
    CComboBox m_Mask;
    std::unique_ptr<CPMListCtrl> m_pList[3];
    BYTE m_bCanal = 0;
    short m_nPerDecade = 0;
    short m_nPlotWidth = 0;
    short m_nCapacity = 0;
    std::vector<POINT> m_Points;
    std::unique_ptr<tagDPoint[]> m_pMask;
    UINT m_uMaskPoints = 4;
    tagDPoint* m_pMaskLine = nullptr;
    std::unique_ptr<CPaintPoints> m_pPaint;
    std::vector<unsigned> m_Freqs;
    UINT m_uShown = 0;
    int m_nPaintHeight = 0;
    DECLARE_MESSAGE_MAP()
};
