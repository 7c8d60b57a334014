// CJTFDlg: the window "Измерение JTF". The gain of each measured frequency
// (dB over a logarithmic frequency axis, 10 Hz to 100 kHz) against the chosen
// tolerance mask, and three tables of frequency, generator amplitude and
// gain with the gains above the mask marked. It shows the run the host gives
// it, live while it steps or stored, and redraws on WM_JT_DATA.
#pragma once

#include "JTF.h"
#include "JTPointsDlg.h"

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

class CJTFDlg : public CJTPointsDlg {
    DECLARE_DYNAMIC(CJTFDlg)
public:
    static constexpr BYTE kWindowNumber = 14;
    static constexpr const TCHAR* kHelpTopic = u"RegMetJTF";
    static constexpr UINT IDC_MASK = 1601, IDC_PAINTER = 2052;
    static constexpr int kMemBase = 32000;

    CJTFDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CJTFDlg() override;

    // Set by the host before DoModal.
    CJTF* m_pJTF = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnHelpMF() override;
    int SetFormPositions() override;

    afx_msg void OnComboMask();

#ifdef Q5_DESKTOP
public:
    // What the reports read besides the channel: the points shown (the one
    // being measured left out) and the mask number.
    const tagDATA_JTF* ReportPoints(unsigned& count) const;
    int ReportMask() const { return MaskType(); }
#endif

private:
    // The points to show: the run's live or stored points, or after a live
    // run the points it finished with. count receives their number.
    const tagDATA_JTF* ShownData(unsigned& count, bool& measuring) const;
    int MaskType() const;
    void HandlingData() override;
    void SetAxisToPicture() override;
    void CreateTables();
    void UpdateTablesStruct();
    void ReloadTablesData() override;
    void SetDateTime() override;

    CComboBox m_Mask;
    short m_nPlotWidth = 0;
    DECLARE_MESSAGE_MAP()
};
