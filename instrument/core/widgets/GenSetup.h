// CGenSetup: the general settings dialog of the instrument: the screen page,
// the session page, the read-only set-ups of channels A and B and the
// common set-up, on tabs. It edits copies of the general settings record
// (on the screen page) and of the session settings record; on OK every page
// stores its controls, and the main program takes the copies it wants.
#pragma once

#include "Globals.h"
#include "MyTabCtrl.h"

#include <platform/ui.h>

class CGeneralSetup0;
class CGeneralSetup2;
struct tagHandState;

class CGenSetup : public CDialog {
public:
    static constexpr UINT IDD = 199;
    static constexpr UINT IDC_TAB = 1164;
    static constexpr int kPages = 5;
    static constexpr short kWindowNumber = 24;

    explicit CGenSetup(CWnd* parent = nullptr);
    ~CGenSetup() override;

    tagGeneralData* GetGeneralDataPtr() { return &m_GeneralData; }
    GeneralReg* GetGeneralRegPtr();

    CDialog* m_pPages[kPages] = {};
    int m_nResult = 2;
    BYTE m_bAnalogue = 0;
    SYSTEMTIME m_stTime{};
    CGlobals* m_pGlobals = nullptr;
    tagHandState* m_pHandState = nullptr;
    int m_nSecond = 0x7FFFFFFF;
    BYTE m_bLive = 255;
    CMyTabCtrl m_tab;
    HICON m_hIcon = nullptr;
    BYTE m_bRecording = 0;
    tagGeneralData m_GeneralData{};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    CGeneralSetup0* ScreenPage() const;
    // The screen and session pages laid out on the dialog's width.
    void FitPages(int width);
};
