// CLOGDlg: Tobrix's main window. A table of the event log's records, dated
// and coloured by kind, filtered by category or source, scrolled by the
// buttons, the track bar or the wheel; it follows the log while the
// instrument appends to it and opens the deletion of a date range.
#pragma once

#include "LogStatusList.h"

#include "BitmapBtn.h"
#include "ScrollBase.h"
#include "TableWindow.h"

#include <platform/commctrl_wrappers.h>
#include <platform/ui.h>

#include <vector>

class CLOGDlg : public CDialog {
public:
    static constexpr UINT IDD = 122;
    static constexpr UINT IDC_TABLE = 1000;
    static constexpr UINT IDC_UP = 1001;
    static constexpr UINT IDC_DOWN = 1002;
    static constexpr UINT IDC_TRACK = 1003;
    static constexpr UINT IDC_INCLUDE = 1005;
    static constexpr UINT IDC_EXCLUDE = 1006;
    static constexpr UINT IDC_DELETE = 1008;
    static constexpr UINT IDC_CLEAR = 1009;
    static constexpr UINT IDC_FOLLOW = 1012;
    static constexpr UINT IDC_LABEL = 1013;
    static constexpr UINT IDC_HIDDEN = 1030;
    static constexpr UINT IDC_SOURCE = 1031;
    static constexpr UINT IDC_CATEGORY = 1086;
    static constexpr UINT IDC_SCROLL = 997;
    static constexpr UINT_PTR kTimer = 0x7001;
    static constexpr UINT kTimerMs = 500;

    explicit CLOGDlg(CWnd* parent = nullptr);
    ~CLOGDlg() override;

    BOOL DestroyWindow() override;
    // One tick of following the log.
    void OnFollowTick();

    CTableWindow& Table() { return m_Table; }
    CLogStatusList* List() { return m_pList; }
    bool Following() const { return m_bAuto; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void LayOut();
    void Arrange();
    void OnScreenTurned();
    void FitSourceList();
    int WrapTopRow(int right);
    void EnsureList();
    void ApplyFilter(bool include);
    void SetFollow(bool on);
    void ScrollLine(UINT code);
    void TrackToTable();
    void TableToTrack();
    void RedrawTable();
    // Tells once per reading that the log is longer than the list reads.
    void ReportCut();

    CFont m_Font;
    CScrollBase m_Scroll;
    CBitmapBtn m_btnUp;
    CBitmapBtn m_btnDown;
    CSliderCtrl m_Track;
    CTableWindow m_Table;
    CComboBox m_cbCategory;
    CComboBox m_cbSource;
    CButton m_btnInclude;
    CButton m_btnExclude;
    CStatic m_txtLabel;
    CButton m_chkFollow;
    CButton m_btnDelete;
    CButton m_btnHidden;
    int m_bInclude = 1;
    int m_nBase = -1;
    int m_nSource = -1;
    CLogStatusList* m_pList = nullptr;
    bool m_bAuto = false;
    UINT_PTR m_nTimer = 0;
    bool m_bReload = false;
    bool m_bInTick = false;
    bool m_bCutReported = false;
    HICON m_hIcon = nullptr;
    HICON m_hIconSmall = nullptr;
    // The template's places: the top row's controls then the label, the
    // table and the track bar.
    static constexpr UINT kTopRow[] = {IDC_CATEGORY, IDC_SOURCE, IDC_INCLUDE, IDC_EXCLUDE,
                                       IDC_FOLLOW,   IDC_DELETE, IDC_CLEAR,   IDC_LABEL};
    std::vector<CRect> m_rcTopRow;
    CRect m_rcTable;
    CRect m_rcTrack;
};
