/*
 * Fills the device information window once, in OnInitDialog, from the globals and the module's
 * identity data, and then keeps only the error line up to date. m_pGlobals has to be set before
 * the dialog starts, or the versions and counters stay out. WindowProc calls UpdateErrText on each
 * report of new counters; in the desktop build that method is empty and the line hidden.
 */
#include "AboutDlg.h"

#include "CL.h"
#include "EngineMessages.h"
#include "Globals.h"
#include "ModuleIdentity.h"

namespace {

constexpr UINT kAboutIcon = 359;
constexpr TCHAR kNotice[] = _T("Анализатор цифровых трактов E1");

} // namespace

CAboutDlg::CAboutDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kAboutIcon));
}

CAboutDlg::~CAboutDlg() { FreeLines(); }

void CAboutDlg::FreeLines() {
    // Taken by reference so that each slot ends up null and a second call finds nothing to free. A
    // window that is already gone is skipped, but its object is still deleted.
    for (CStatic*& line : m_pLines) {
        if (line && line->m_hWnd)
            line->DestroyWindow();
        delete line;
        line = nullptr;
    }
}

CString CAboutDlg::ErrorCounters(int i2c, int usb1, int usb2, WORD reg) {
    CString text;
    // reg carries two counters, the first in the low byte: 0x0403 prints as 3 4.
    text.Format(_T("I2C: %d  USB: %d %d   REG: %d %d"), i2c, usb1, usb2, reg & 0xFF, reg >> 8);
    return text;
}

bool CAboutDlg::ErrorAlarm(int i2c, int usb1, int usb2, WORD reg) {
    return i2c > 10 || usb1 > 10 || usb2 > 10 || reg > 10;
}

void CAboutDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ERRORS, m_txtErrors);
    DDX_Control(dx, IDC_NOTICE, m_txtNotice);
    DDX_Control(dx, IDC_CENTRED, m_txtCentred);
}

BOOL CAboutDlg::OnInitDialog() {
    // The base call runs DoDataExchange, so the member controls are attached to their windows only
    // from here on.
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    CenterWindow();
    m_txtNotice.SetWindowText(kNotice);

    CWnd* version = GetDlgItem(IDC_VERSION);
    if (version && m_pGlobals) {
        CString text;
        version->GetWindowText(text);
        text += _T(" ") + m_pGlobals->m_ProductVersionText + _T(".") + m_pGlobals->m_FileVersionText;
        version->SetWindowText(text);
    }
#ifndef Q5_DESKTOP
    if (m_bChangedVariant)
        SetWindowText(_T("О приборе: Изменен вариант исполнения"));
#endif

    // Globals, when given, replace a module pointer set by the caller; without them the caller's
    // pointer is used.
    if (m_pGlobals)
        m_pQ5Data = m_pGlobals->m_pQ5Data;
    if (m_pQ5Data && m_pQ5Data->usSerial != 0 && version) {
        CStringArray lines;
        GetStringsEEPROM(*m_pQ5Data, lines, false);
        CRect r;
        version->GetWindowRect(&r);
        // Child windows are placed in client coordinates, while GetWindowRect gives screen ones.
        ScreenToClient(&r);
        const int step = r.Height() + 4;
        CFont* font = m_txtNotice.GetFont();
        for (int i = 0; i < kIdentityLines; ++i) {
            m_pLines[i] = new CStatic;
            CL::_CHECK_MEM(m_pLines[i], 0);
            const CRect line(r.left, r.top + step * (i + 1), r.right, r.bottom + step * (i + 1));
            m_pLines[i]->Create(i < lines.GetSize() ? LPCTSTR(lines[i]) : _T(""), WS_CHILD | WS_VISIBLE, line, this,
                                0xFFFF);
            if (font)
                m_pLines[i]->SetFont(font);
        }
    }

    // Kept before the first UpdateErrText, which overwrites the control's text; each refresh then
    // starts from the bare template and does not pile up counters.
    m_txtErrors.GetWindowText(m_strErrorsTemplate);
#ifdef Q5_DESKTOP
    m_txtErrors.ShowWindow(SW_HIDE);
#else
    m_crErrorsBack = ::GetSysColor(COLOR_BTNFACE);
    const bool linkOpen = m_pGlobals && m_pGlobals->m_FTDIOpen != 0;
    m_txtErrors.ShowWindow(linkOpen ? SW_SHOW : SW_HIDE);
    m_txtErrors.SetTXTColor(::GetSysColor(COLOR_WINDOWTEXT));
    m_txtErrors.SetBgColor(m_crErrorsBack, COLORREF(-1));
    if (m_pGlobals)
        m_txtErrors.SetExternFont(m_pGlobals->m_pFontToolTip);
    UpdateErrText();
#endif

    CRect client, centred;
    GetClientRect(&client);
    m_txtCentred.GetWindowRect(&centred);
    ScreenToClient(&centred);
    // Only the horizontal position changes: a control 100 wide in a client area of 400 moves to
    // 150.
    m_txtCentred.SetWindowPos(nullptr, (client.Width() - centred.Width()) / 2, centred.top, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CAboutDlg::UpdateErrText() {
#ifndef Q5_DESKTOP
    if (!m_pGlobals || !m_txtErrors.m_hWnd)
        return;
    const tagPowerFrame* frame = m_pGlobals->m_PowerTank.GetPowerFrameLast();
    const int i2c = frame->usI2CErrors;
    const int usb1 = frame->usUSBErrors;
    // This second USB count is kept by the tank itself and is not part of the frame.
    const int usb2 = m_pGlobals->m_PowerTank.USBErrors();
    const WORD reg = WORD(frame->bRegErrors[0] | frame->bRegErrors[1] << 8);
    m_txtErrors.SetBgColor(ErrorAlarm(i2c, usb1, usb2, reg) ? kAlarm : m_crErrorsBack, COLORREF(-1));
    m_txtErrors.SetText(m_strErrorsTemplate + ErrorCounters(i2c, usb1, usb2, reg), ::GetSysColor(COLOR_WINDOWTEXT), 0);
    m_txtErrors.Invalidate();
#endif
}

LRESULT CAboutDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_FTDI_LINK_ERRORS)
        UpdateErrText();
    return CDialog::WindowProc(msg, w, l);
}
