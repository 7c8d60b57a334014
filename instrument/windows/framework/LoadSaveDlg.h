// CLoadSaveDlg: the dialog "Конфигурации". Named profiles of the live line
// set-up per channel usage (one folder each) and registration kind (one
// suffix each) are saved, loaded back into the live set-up or deleted.
#pragma once

#include "MyMessageBox.h"
#include "Profiles.h"

#include <platform/ui.h>

#include <memory>

class CGlobals;

class CLoadSaveDlg : public CDialog {
public:
    static constexpr UINT IDD = 191;
    static constexpr UINT IDC_USAGE = 1203;
    static constexpr UINT IDC_LIST = 1148;
    static constexpr UINT IDC_NAME = 1150;
    static constexpr UINT IDC_SAVE = 1003;
    static constexpr UINT IDC_LOAD = 1151;
    static constexpr UINT IDC_DELETE = 1611;
    static constexpr UINT IDC_KIND = 1598;
    static constexpr UINT IDC_LOAD_FROM = 1536;
    static constexpr BYTE kWindowNumber = 22;
    static constexpr int kMemMessageBox = 63101;

    explicit CLoadSaveDlg(CWnd* parent = nullptr);
    ~CLoadSaveDlg() override;

    CGlobals* m_pGlobals = nullptr;

    // The file of a profile name in the dialog's folder with a suffix.
    CString ProfilePath(const CString& name, const CString& suffix) const;
    CString CurrentSuffix() const;
    const CString& ListSuffix() const { return m_ListSuffix; }
    BYTE Usage() const { return m_bUsage; }

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnBtnSaveProfile();
    afx_msg void OnBtnLoad();
    afx_msg void OnBtnDel();
    afx_msg void OnCheckFrom();
    afx_msg void OnChangeEditName();
    afx_msg void OnSelchangeCmbCanalsvers();

private:
    void SetCanalsVers();
    void LoadListbox();
    void OnSave();
    int Ask(const CString& text, UINT type);
    CString SelectedName() const;
    CString Norms92Path() const;
    int Kind() const;
    bool Logging() const;

    tagProfile2 m_Two{};
    tagProfile1 m_One{};
    tagASetupStruct m_Cable{};
    tagJTSetupBytes m_Jitter{};
    CComboBox m_Usage;
    CListBox m_List;
    CEdit m_Name;
    CButton m_Save, m_Load, m_Delete;
    CStatic m_KindCaption;
    CButton m_LoadFrom;
    HICON m_hIcon = nullptr;
    BYTE m_bUsage = 0;
    BYTE m_bUsageAtOpen = 0;
    BYTE m_bLoaded = 0;
    CString m_ListSuffix;
    std::unique_ptr<CMyMessageBox> m_pMessageBox;
    DECLARE_MESSAGE_MAP()
};
