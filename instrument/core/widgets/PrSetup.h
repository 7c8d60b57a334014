// CPrSetup: the tabbed settings dialog of the error-analysis window. Pages
// "Экран" (screen settings), "Диаграммы" (the analysis settings record),
// "A" and "B" (the stored set-up of each channel) and "Общие" (the common
// set-up). The caller gives it the record and the second to show, runs it
// modally and, after OK, compares, asks and stores.
#pragma once

#include "GeneralReg.h"
#include "MyTabCtrl.h"
#include "SetupGisto.h"

#include <platform/ui.h>

class CGlobals;

class CPrSetup : public CDialog {
public:
    static constexpr UINT IDD = 199;
    static constexpr UINT kTab = 1164;
    static constexpr int kPages = 5;
    static constexpr short kWindowNumber = 24;

    explicit CPrSetup(CWnd* parent = nullptr);
    ~CPrSetup() override;

    void SetPrSetupData(const tagE1Pr* pr);
    void GetPrSetupData(tagE1Pr* pr) const;
    // The screen page's copy of the general settings record.
    GeneralReg* GetGeneralRegPtr();

    CDialog* m_pPages[kPages] = {};
    int m_nResult = 2;
    int m_nSecond = 0x7FFFFFFF;
    SYSTEMTIME m_stTime{};
    CGlobals* m_pGlobals = nullptr;
    CMyTabCtrl m_tab;
    GeneralReg m_GeneralReg{};
    tagE1Pr m_e1Pr{};
    HICON m_hIcon = nullptr;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void Save();
    void InitTabPages();
    // The screen and diagrams pages laid out on the dialog's width.
    void FitPages(int width);
    void LogWindow(short event) const;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};
