// CInfoDlg: the interval table "Таблица". For one record of an E1 session
// (an interval kind and a cursor at that kind) one row per defect and per
// measured parameter that the analysis set-up chooses, one column per
// channel; the navigation buttons move the cursor, and in a live measurement
// the table follows the newest record once a second. The analysis window
// hands it its cursor and interval kind and takes them back afterwards.
#pragma once

#include "BDialog.h"
#include "BitmapBtn.h"
#include "E1Data.h"
#include "SetupGisto.h"

#include <platform/ui.h>

#include <memory>

class CPMListCtrl;

// Posted by the analysis window to the main window after it closed itself:
// wParam its cursor, lParam its interval kind.
#ifndef WM_OPEN_INFO_VIEW
#define WM_OPEN_INFO_VIEW (WM_USER + 23)  // 1047
#endif

// The text of one parameter cell (at least 40 characters): "–" without a
// value, else the value, and for a graph the maximum with "÷" and the
// minimum when they differ. The last argument is not used.
void GetInfoData(CGlobals* g, int channel, unsigned char oneDirection, tagE1GistoStruct selector, int kind,
                 int record, TCHAR* text, bool unused = false);

namespace info {

// A graph's cell: the maximum, then "÷" and the minimum when they differ;
// levels x -0.1 with one decimal, jitter x 0.01 with three, others whole.
CString RangeText(std::uint16_t graph, int minimum, int maximum);
// Reads "Process.ini" whole (304 bytes); a short or missing file gives the
// defaults (channels A and B, rows LOS, AIS and LOF), and a selector count
// above 16 counts 16.
void ReadProcessSetup(const CString& path, tagE1Pr& out);
bool ReadProcessSetupIfPresent(const CString& path, tagE1Pr& out);

// Defect cell text: "1" when the bit is in the second mask, "I" in the
// first, "0" neither, "–" when not applicable.
LPCTSTR DefectCell(USHORT bit, USHORT first, USHORT second, USHORT applicable);

} // namespace info

class CInfoDlg : public CBDialog {
    DECLARE_DYNAMIC(CInfoDlg)
public:
    static constexpr BYTE kWindowNumber = 2;
    static constexpr UINT IDC_INTERVAL = 1067, IDC_HOME = 1121, IDC_END = 1124, IDC_TIME = 1179,
                          IDC_RIGHT = 1127, IDC_LEFT = 1114, IDC_CLOSE = 1113, IDC_MARK = 1514, IDC_TABLE = 4100;
    static constexpr int kMemTable = 30001, kMemCells = 30002, kMemCellText = 30003;

    CInfoDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CInfoDlg() override;

    void SetMaxSec(int second) { m_nLastSecond = UINT(second < 0 ? 0 : second); }

    // Set by the opener before the run; the cursor and kind read back after.
    SYSTEMTIME m_stStart{};
    int m_nCursor = 0;
    int m_nInterval = 0;
    int m_nFirstInterval = 0;
    tagE1Pr m_Pr{};

    // For the tests: the table and the shown time.
    CPMListCtrl* Table() const { return m_pList.get(); }
    CString TimeText() const;
    int LastSecond() const { return int(m_nLastSecond); }

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void InitCommandBar(int menuId, bool withToolbar) override;
    int SetFormPositions() override;
    void OnNewData(UINT second) override;
    void OnRestart() override;
    void OnFileOrientation() override;

    afx_msg void OnBtnLeft();
    afx_msg void OnBtnRight();
    afx_msg void OnSelchangeComboInterval();
    afx_msg void OnBtnEnd();
    afx_msg void OnBtnHome();
    afx_msg void OnBtnInfo();
    afx_msg void OnRotate() { OnFileOrientation(); }
    DECLARE_MESSAGE_MAP()

private:
    bool Live() const;
    int& CursorMode() const;
    int CursorMax(int second, int kind) const;
    bool ChannelShown(int port) const;
    bool ChannelHasData(int port) const;
    void SetlistRep();
    void UpdateList();
    void SetDateTime();
    void EnableBtn();
    void PrepareInfoData();
    void Refresh();
    void GotoStop();

    CComboBox m_Interval;
    CBitmapBtn m_Home, m_End, m_Right, m_Left, m_Close;
    CStatic m_Time, m_Mark;
    std::unique_ptr<CPMListCtrl> m_pList;
    BYTE m_bOneDirection = 0;
    bool m_bRowsBuilt = false;
};
