// CAboutDlg: the device information window: the program's versions, the
// measuring module's identity lines and, while the module link is open, a
// line of link error counters that turns red above 10 and is refreshed on
// every report of new counters (WM_FTDI_LINK_ERRORS).
#pragma once

#include "ColorText.h"

#include <platform/ui.h>

class CGlobals;
struct tagQ5Data;

class CAboutDlg : public CDialog {
public:
    static constexpr UINT IDD = 100;
    static constexpr UINT IDC_VERSION = 1472;
    static constexpr UINT IDC_ERRORS = 1484;
    static constexpr UINT IDC_NOTICE = 1559;
    static constexpr UINT IDC_CENTRED = 1590;
    static constexpr int kIdentityLines = 14;
    // The background of the error line while a counter is above 10.
    static constexpr COLORREF kAlarm = 0x0000FF;

    explicit CAboutDlg(UINT templateId = IDD, CWnd* parent = nullptr);
    ~CAboutDlg() override;

    // The counters part of the error line.
    static CString ErrorCounters(int i2c, int usb1, int usb2, WORD reg);
    // Whether a counter exceeds 10.
    static bool ErrorAlarm(int i2c, int usb1, int usb2, WORD reg);

    CGlobals* m_pGlobals = nullptr;
    const tagQ5Data* m_pQ5Data = nullptr;
    BYTE m_bChangedVariant = 0;
    CColorText m_txtErrors;
    CStatic m_txtNotice;
    CStatic m_txtCentred;
    CStatic* m_pLines[kIdentityLines] = {};
    HICON m_hIcon = nullptr;
    COLORREF m_crErrorsBack = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void UpdateErrText();

private:
    void FreeLines();
    CString m_strErrorsTemplate;
};
