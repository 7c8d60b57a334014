// CTables: the report window "Отчет". One of eight result tables for the
// live measurement or a stored session, one list per channel (A above B),
// each with its verdict label, the chosen norms above them, and the norms
// dialog behind the "Нормы" button. The figures and verdicts come from
// TablesFigures; the chosen table is kept in "Tables.ini" per registration kind.
#pragma once

#include "BDialog.h"
#include "ColorText.h"
#include "Norms92.h"
#include "PMListCtrl.h"
#include "ReportCommands.h"
#include "TablesFigures.h"

#include <memory>

class CTables : public CBDialog {
    DECLARE_DYNAMIC(CTables)
public:
    static constexpr UINT IDC_TIME = 1179, IDC_TABLES = 1182, IDC_SECOND = 1514, IDC_NORM_TYPE = 1530;
    static constexpr UINT IDC_LABEL_A = 1534, IDC_LABEL_B = 1535, IDC_NORMS_HEADER = 1555, IDC_NORMS = 1561;
    static constexpr UINT IDC_LIST_A = 4100, IDC_LIST_B = 4101;
    static constexpr int kMemCells = 9001, kMemNorms = 9002, kMemLists = 9003;
    static constexpr int kCellChars = 40;

    // "Tables.ini": bytes 0 and 1 kept, byte 2 the chosen table, byte 3 the
    // number of tables offered.
    struct Settings {
        BYTE keep[2];
        BYTE table;
        BYTE count;
    };
    static_assert(sizeof(Settings) == 4);

    CTables(CWnd* parent = nullptr, UINT templateId = 0, int menuId = 0, UINT toolbarId = 0,
            CGlobals* globals = nullptr);
    ~CTables() override;

    void SetTablesTime(SYSTEMTIME start, int second);

    // ---- State the tests and the host read -------------------------------
    int Table() const { return m_Settings.table; }
    const Settings& GetSettings() const { return m_Settings; }
    const tag92& Norms() const { return m_Norms; }
    const tables::Limits92& Limits() const { return m_Limits; }
    int CoveredSeconds() const { return m_iCoveredSec; }
    int Overall(int channel) const { return m_iOverall[channel & 1]; }
    int DataMode() const { return m_iDataMode; }
    int ReloadCounter() const { return m_iReload; }
    CPMListCtrl* List(int channel) const { return m_pList[channel & 1].get(); }
    CColorText& Label(int channel) { return m_Label[channel & 1]; }
    CComboBox& TableBox() { return m_cmbTables; }
    CString NormsHeaderText() const;
    CString NormTypeText() const;
    CString TimeText() const;
    // The session as the figures see it now.
    tables::Session Describe() const;
    // Chooses the table of a table-box item, as the user does.
    void ChooseItem(int item);
    // The norms button: the dialog on a copy of the record; after OK the
    // copy is taken and saved whole to the path of CGlobals::GetIniFile92.
    void OnNorm92();
    // Settings path of a registration kind ("<regime folder>Tables.ini").
    static CString SettingsName(int kind);

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    int SetFormPositions() override;
    void OnNewData(UINT second) override;
    void OnRestart() override;
    void OnFileOrientation() override;
    // Runs the norms dialog on the record; true after OK.
    virtual bool RunNormsDialog(tag92& record);
#ifdef Q5_DESKTOP
    // The report commands: 1610 print and 32785 write the results, 1615 print
    // and 1616 write the settings. Filled by the reports.
    static constexpr UINT ID_REPORT_PRINT = report_cmd::kPrint, ID_REPORT_FILE = report_cmd::kFile,
                          ID_SETUP_PRINT = report_cmd::kSetupPrint, ID_SETUP_FILE = report_cmd::kSetupFile;
    virtual void OnReport(UINT) {}
#endif

    afx_msg void OnSelchangeComboTables();
    afx_msg void OnNormsButton() { OnNorm92(); }

private:
    bool Live() const;
    bool Logging() const;
    void LogTable(short event) const;
    bool ErrorStopHeld() const;
    void EnsureControls();
    void SetCursorStateTable();
    void LoadCmbTables();
    int UpdateTablesStruct();
    void UpdateTypeTXT();
    void SetDateTimeTxt();
    void ReloadTablesData(bool periodic);
    void UpdateLabels();
    bool bReload() const;
    void PlaceControls();

    std::unique_ptr<CPMListCtrl> m_pList[2];
    CComboBox m_cmbTables;
    CStatic m_stTime;
    CStatic m_stSecond;
    CStatic m_stNormType;
    CStatic m_stNormsHeader;
    CButton m_btnNorms;
    CColorText m_Label[2];
    int m_iCanals = 0;
    UINT m_uRegKind = 0;
    BYTE m_bRecordingAtStart = 0;
    tag92 m_Norms{};
    int m_iCoveredSec = 0;
    tables::Limits92 m_Limits;
    int m_iHeaderLineHeight = 0;
    int m_iDataMode = 1;
    int m_iReload = -1;
    BYTE m_ItemTable[tables::kTables] = {};
    int m_iOverall[2] = {tables::kVerdictNone, tables::kVerdictNone};
    SYSTEMTIME m_Start{};
    Settings m_Settings{};
    BYTE m_bBusy = 0;
    BYTE m_bSecondShown = 0;
    bool m_bPlaced = false;
    int m_iHeaderLines = 0;
    CString m_strTime;
    CString m_strNormType;
    CString m_strHeader;

    DECLARE_MESSAGE_MAP()
};
