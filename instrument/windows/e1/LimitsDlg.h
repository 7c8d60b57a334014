// CLimitsDlg: the norms dialog "Нормы". Edits the norms record that its
// caller hands it, in place: whether norms and signal-parameter norms apply,
// the limit type and test duration, the connection, the maximum USR and the
// share of the norm, as a percentage or from a route of up to 14 sections.
// After every change it shows the two norm lines and the route's share. It
// saves nothing; the caller takes the record over after OK.
#pragma once

#include "Norms.h"
#include "ScrollBase.h"

#include <platform/ui.h>

#include <vector>

class CEditFloat;
class CDlgKeysEF;
class CGlobals;

namespace limits {

// The filter-1 jitter limits offered: 0.20, 0.21, ... summed in single
// precision while they do not exceed 1.5 (131 entries).
const std::vector<float>& Jitter1Values();
// The last entry within 1e-5 of the limit; 0 when none is.
int Jitter1Index(float limit);
// Longest section length the row may take: that of path type 2 with an
// international connection, else of the row's path type.
unsigned MaxLength(const tag92& r, int type);
// The length typed into a row: the new length when 1 <= |typed| <= maximum;
// otherwise -1, and the edit shows the stored length cut to the maximum.
int TypedLength(long long typed, unsigned maximum);

} // namespace limits

class CLimitsDlg : public CDialog {
public:
    static constexpr UINT IDD = 252;
    static constexpr UINT IDC_NORMS_ON = 1342, IDC_FREQ = 1548, IDC_JITTER2 = 1549, IDC_LIMIT_TYPE = 1337,
                          IDC_DURATION = 1528, IDC_INTERNATIONAL = 1341, IDC_SYSTEM = 1531, IDC_ONE_DIR = 1045,
                          IDC_USR_LABEL = 1155, IDC_USR = 3334, IDC_PART = 1526, IDC_PERCENT = 3333,
                          IDC_SECTIONS = 1339, IDC_SHARE = 1533, IDC_RESULT = 1340,
                          IDC_FREQ_LABEL = 1545, IDC_J1_LABEL = 1546, IDC_J2_LABEL = 1547, IDC_ROUTE = 265;
#ifdef Q5_DESKTOP
    static constexpr UINT IDC_PARAM = 1599, IDC_SECTIONS_LABEL = 1532, IDC_JITTER1 = 1535;
#else
    static constexpr UINT IDC_PARAM = 1597, IDC_SECTIONS_LABEL = 1541, IDC_JITTER1 = 1522;
#endif
    static constexpr UINT IDC_ROW_TYPE = 2400, IDC_ROW_LENGTH = 2414, IDC_ROW_RSP = 2428, IDC_ROW_SSP = 2442;
    static constexpr int kRows = 14;
    static constexpr int kMemKeypad = 61001, kMemRow = 61002;

    explicit CLimitsDlg(CWnd* parent = nullptr);
    ~CLimitsDlg() override;

    tag92* m_p92 = nullptr;
    int m_nResult = 2;
    CGlobals* m_pGlobals = nullptr;

    // For the tests.
    CEditFloat* PercentEntry() const { return m_pPercent; }
    CEditFloat* UsrEntry() const { return m_pUsr; }
    int RowCount() const { return m_nRows; }
    CComboBox* RowType(int i) const { return m_pType[i]; }
    CEdit* RowLength(int i) const { return m_pLength[i]; }
    CComboBox* RowRsp(int i) const { return m_pRsp[i]; }
    CButton* RowSsp(int i) const { return m_pSsp[i]; }
    CStatic* RowNumber(int i) const { return m_pNumber[i]; }
    CScrollBase& RouteView() { return m_Route; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL DestroyWindow() override;

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint p);
    afx_msg void OnSelchangeCmbPCECount();
    afx_msg void OnSelchangeCmbLimitType();
    afx_msg void OnCkM();
    afx_msg void OnCkAvailOne();
    afx_msg void OnCheckPart();
    afx_msg void OnChangeEFPercent();
    afx_msg void OnChangeEFAvail();
    afx_msg void OnSelchangeComboDuration();
    afx_msg void OnSelchangeComboJ20GZ();
    afx_msg void OnCheckOK();
    afx_msg void OnCheckParam();
    afx_msg void OnCheckST();
    DECLARE_MESSAGE_MAP()

private:
    void VisiblePCE();
    void DisableParam();
    void DestroyPCE();
    void CreatePCE();
    void EnableVisibleControls();
    void ReSetDuration();
    void PlaceOnScreen();
    void SetMaxLength(unsigned section);
    void AfterChangePCEorM();
    void GetResultsJ20GZ();
    void OnResult();
    void DoKeyEF(CEditFloat* entry);
    tag92& R() { return *m_p92; }
    int RowHeight();

    CButton m_NormsOn, m_Param, m_International, m_System, m_OneDir, m_Part;
    CStatic m_FreqLabel, m_J1Label, m_J2Label, m_UsrLabel, m_SectionsLabel, m_Share, m_Result;
    CEdit m_Freq, m_Jitter2;
    CComboBox m_Jitter1, m_LimitType, m_Duration, m_Sections;
    CEditFloat* m_pPercent = nullptr;
    CEditFloat* m_pUsr = nullptr;
    CDlgKeysEF* m_pKeys = nullptr;
    HICON m_hIcon = nullptr;
    CScrollBase m_Route;
    int m_nRows = 0;
    CStatic* m_pNumber[kRows] = {};
    CComboBox* m_pType[kRows] = {};
    CEdit* m_pLength[kRows] = {};
    CStatic* m_pUnit[kRows] = {};
    CComboBox* m_pRsp[kRows] = {};
    CStatic* m_pRspLabel[kRows] = {};
    CButton* m_pSsp[kRows] = {};
};
