// Dialog 355: the parts and the colour mode of the analyser settings report.
#pragma once

#include "SettingsReport.h"

#include <platform/ui.h>

// Holds the choices for one settings report and carries out its output. The constructor receives a
// session snapshot, kept by value, while the colour mode is a reference that OnPrint writes
// through, so the caller's variable must outlive the dialog. Parts() turns the check boxes into
// the structure that the report writer reads.
class CSettingDlg : public CDialog {
public:
    enum { IDD = 355 };
    enum {
        IDC_CHANNEL_A = 1131,
        IDC_CHANNEL_B = 1132,
        IDC_GENERAL = 1133,
        IDC_RUN = 1590,
        IDC_PATTERN = 1600,
        IDC_SBITS = 1602,
        IDC_CAS = 1603,
        IDC_VOICE = 1604,
        IDC_IMPAIRMENTS = 1605,
        IDC_MONO = 1624,
        IDC_COLOUR = 1625,
    };
    static constexpr UINT IDI_ICON = 359;

    CSettingDlg(CWnd* parent, CGlobals* globals, const SettingsSession& session, int second, bool toPrinter,
                int& colourPrint, CPrivatePrint* printer);

    // The files of the last file report; empty when none was written.
    const CString& OwnFile() const { return m_strOwnFile; }
    const CString& SummaryFile() const { return m_strSummaryFile; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {} // Enter does not close the dialog
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;

    afx_msg void OnChannel();
    afx_msg void OnGeneral();
    afx_msg void OnPrint();
    DECLARE_MESSAGE_MAP()

private:
    bool Checked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
    void Check(int id, bool on) { ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }
    void Enable(int id, bool on);
    SettingsParts Parts() const;
    void PrintSettings();
    void SaveSettings();
    bool OpenPrinter();

    HICON m_hIcon = nullptr;
    CGlobals* m_pGlobals;
    SettingsSession m_Session;
    int m_nSecond;
    bool m_bToPrinter;
    int& m_nColourPrint;
    // Not owned; may be null, which PrintSettings tests before use.
    CPrivatePrint* m_pPrint;
    CString m_strOwnFile, m_strSummaryFile;
    // Set by SaveSettings when the summary had no content before this report; OnPrint clears it
    // first.
    BYTE m_bNewSummary = 0;
    CString m_szPrinter;
    // Negative means not yet registered; OpenPrinter calls AddFontSet only then.
    int m_nFontFixed = -1, m_nFontProp = -1;
};

// Registers template 355.
void RegisterSettingDlgResources();
