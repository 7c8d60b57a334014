// CReports: the reports browser (template 362). Lists the report files of
// the loaded session's reports folder, refreshes the list every 2 seconds
// when the folder's size changed, opens a report in the HTML editor named in
// "default.txt" or in Word, clears the folder for a new series of reports
// or deletes it.
#pragma once

#include <platform/ui.h>

class CGlobals;

// The sum of the lengths (low 32 bits) of all files below the folder,
// sub-folders included except those whose names begin with a dot; 0 when
// the folder cannot be listed.
DWORD GetFolderSize(const CString& folder);
// Word's installation folder from the registry (HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Office\<version>\Word\InstallRoot", value "Path").
bool FindWordPath(CString& path);
// Opens a report file in the editor: the program "HTMLEditor" of
// "default.txt" names, else Word; the path is passed in double quotes.
void OpenReport(const CString& path);

class CReports : public CDialog {
public:
    static constexpr UINT IDD = 362;
    static constexpr UINT IDI_ICON = 359;
    static constexpr UINT_PTR kTimerId = 28679;
    static constexpr UINT kTimerMs = 2000;
    enum : UINT {
        IDC_LIST = 1558,
        IDC_OPEN = 1628,
        IDC_DELETE_ALL = 1152,
        IDC_CLEAR = 1680,
        IDC_INSTRUMENT = 1165,
        IDC_KIND = 1170,
        IDC_DATE = 1179,
        IDC_COMMENT = 1597,
    };

    CReports(CGlobals* globals, CWnd* parent = nullptr);

    const CString& Folder() const { return m_strFolder; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnOpen();
    afx_msg void OnDeleteAll();
    afx_msg void OnClear();
    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    void ShowComment();
    void EnableFolderCommands();
    void SetItemText(UINT id, const CString& text);

    CGlobals* m_pGlobals;
    HICON m_hIcon = nullptr;
    CString m_strFolder;
    DWORD m_dwLastSize = 0;
    CListBox m_List;
};

// Registers template 362.
void RegisterReportsResources();
