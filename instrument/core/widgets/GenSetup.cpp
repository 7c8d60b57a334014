/*
 * Runs a tabbed settings dialog on copies of its data, so nothing reaches the caller's records
 * while it is open. OnInitDialog copies the session record, creates two editable pages and three
 * view pages as children of the tab control, and opens the tab remembered from the last time. OnOK
 * tells each page to store its controls before the dialog ends, and m_nResult then tells OK (1)
 * from any other ending (2). Size changes go to the tab control first and then to the first two
 * pages.
 */
#include "GenSetup.h"

#include "CL.h"
#include "ColorsDlg.h"
#include "DataD.h"
#include "GeneralSetup0.h"
#include "GeneralSetup2.h"
#include "LF.h"
#include "MainSource.h"
#include "ViewCanalSetup.h"
#include "WidgetMessages.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CGenSetup, CDialog)
    ON_WM_SIZE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kGenSetupIcon = 359;
constexpr int kMemBase = 24000;

// Works on a window that already exists, so it follows Create. It swaps the popup and frame styles
// for WS_CHILD, so that the page sits inside the tab control.
void MakeChild(CWnd& page) {
    page.ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_CHILD);
}

} // namespace

CGenSetup::CGenSetup(CWnd* parent) : CDialog(IDD, parent) {
    ::GetLocalTime(&m_stTime);
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kGenSetupIcon));
}

// Stores the open tab however the dialog ended, Cancel included; OnInitDialog reads it back as the
// first page. m_tab is still alive here because members are destroyed after this body.
CGenSetup::~CGenSetup() {
    if (!m_pGlobals)
        return;
    m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
    if (m_pGlobals->m_pGeneralReg)
        m_pGlobals->m_pGeneralReg->bTabGenSetup = BYTE(m_tab.m_nCurrent);
}

// The cast relies on slot 0 holding nothing but a CGeneralSetup0. It is null until OnInitDialog
// fills the slot.
CGeneralSetup0* CGenSetup::ScreenPage() const { return static_cast<CGeneralSetup0*>(m_pPages[0]); }

GeneralReg* CGenSetup::GetGeneralRegPtr() {
    CGeneralSetup0* screen = ScreenPage();
    return screen ? screen->GetGeneralRegPtr() : nullptr;
}

void CGenSetup::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TAB, m_tab);
}

BOOL CGenSetup::PreTranslateMessage(MSG* msg) {
    // Enter is swallowed here, otherwise the dialog manager would take it as a press of the
    // default button.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    // The visible page gets a copy of the key message, and the message still goes on to the
    // focused control through the base class.
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)
        for (CDialog* page : m_pPages)
            if (page && page->m_hWnd && page->IsWindowVisible())
                page->SendMessage(msg->message, msg->wParam, msg->lParam);
    return CDialog::PreTranslateMessage(msg);
}

BOOL CGenSetup::OnInitDialog() {
    // The record is copied before the session page is made, because that page is handed a pointer
    // to m_GeneralData.
    if (m_pGlobals) {
        m_pGlobals->GetCurrentSysTime(m_stTime);
        if (m_pGlobals->m_pHostState)
            std::memcpy(&m_GeneralData, m_pGlobals->m_pHostState, sizeof m_GeneralData);
        m_bRecording = m_pGlobals->m_Recording;
    }
    // Binds m_tab through DoDataExchange; the pages below need its window as their parent.
    CDialog::OnInitDialog();
    SetWindowText(_T("Общие настройки")); // the template is shared with the analysis settings
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
#ifndef Q5_DESKTOP
    ModifyStyleEx(0, WS_EX_CAPTIONOKBTN);
    // The dialog takes the instrument's whole screen: the template is the
    // landscape screen's, a portrait screen would show the main screen below.
    MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
#endif
    CDataD::PMBeginWaitCursor();
    m_nResult = 2;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    auto* screen = new CGeneralSetup0(nullptr);
    CL::_CHECK_MEM(screen, kMemBase + 1);
    screen->m_pGlobals = m_pGlobals;
    screen->Create(CGeneralSetup0::IDD, &m_tab);
    MakeChild(*screen);
    m_pPages[0] = screen;

    auto* session = new CGeneralSetup2(nullptr);
    CL::_CHECK_MEM(session, kMemBase + 1);
    // The page is given the address of the dialog's copy, the same one that GetGeneralDataPtr
    // returns.
    session->m_pData = &m_GeneralData;
    if (m_pGlobals) {
        session->m_pFontLabel = m_pGlobals->m_pFontLabel;
        session->m_pFontEdit = m_pGlobals->m_pFontEdit;
        const CGeneralSetup2::Enabling e = CGeneralSetup2::EnablingFor(*m_pGlobals);
        session->m_bStartEnabled = e.start;
        session->m_bDurationEnabled = e.duration;
        session->m_bStorageEnabled = e.storage;
        // Without a settings record the kind is 0 and counts as not analogue. Kinds 6 and 10 are
        // both inside the range, 5 and 11 are outside.
        const BYTE kind = m_pGlobals->m_pGeneralReg ? m_pGlobals->m_pGeneralReg->bRegKind : 0;
        session->m_bAnalogue = kind >= 6 && kind <= 10;
        session->m_bRegKind = kind;
    }
    session->Create(CGeneralSetup2::IDD, &m_tab);
    MakeChild(*session);
    m_pPages[1] = session;

    CMainSource* source = m_pGlobals ? m_pGlobals->m_pSource : nullptr;
    CFont* fonts[3] = {};
    if (m_pGlobals) {
        fonts[0] = m_pGlobals->m_pFontMain;
        fonts[1] = m_pGlobals->m_pFontSetupGrid;
        fonts[2] = m_pGlobals->m_pFontRow;
    }
    for (int port = 0; port < 2; ++port) {
        auto* page = new CViewCanalSetup(nullptr);
        CL::_CHECK_MEM(page, kMemBase + 2);
        page->m_nCanal = m_bAnalogue ? -1 : port;
        page->m_pHandState = m_pHandState;
        m_pPages[2 + port] = page;
    }
    auto* common = new CViewSinMicDyn(nullptr);
    CL::_CHECK_MEM(common, kMemBase + 3);
    m_pPages[4] = common;
    for (int i = 2; i < kPages; ++i) {
        auto* page = static_cast<CViewSetupPage*>(m_pPages[i]);
        // SetView comes before Create, since Create runs the page's OnInitDialog before it
        // returns.
        page->SetView(source, m_bLive != 0, m_nSecond, m_stTime, fonts[0], fonts[1], fonts[2]);
        page->Create(CViewSetupPage::IDD, &m_tab);
        MakeChild(*page);
    }

    // A remembered page beyond the five (a foreign record) opens the first.
    BYTE first = m_pGlobals && m_pGlobals->m_pGeneralReg ? m_pGlobals->m_pGeneralReg->bTabGenSetup : 0;
    // The last valid index is 4, so a stored 5 opens page 0.
    if (first >= kPages)
        first = 0;
    const LPCTSTR texts[kPages] = {_T("Экран"), _T("Сеанс"), _T("A"), _T("B"), _T("Общие")};
    for (int i = 0; i < kPages; ++i)
        m_tab.InsertItem(i, texts[i]);
    m_tab.Init(kPages, m_pPages, first);
    m_tab.SetCurSel(first);
    FitPages(m_tab.FitHolderToScreen(*this));
    CDataD::PMEndWaitCursor();
    return TRUE;
}

void CGenSetup::OnOK() {
    m_nResult = 1;
    // SendMessage returns only when the page has handled the message, so every page has finished
    // while its controls still exist.
    for (CDialog* page : m_pPages)
        if (page && page->m_hWnd)
            page->SendMessage(WM_SAVE_PAGE);
    CDialog::OnOK();
}

void CGenSetup::OnCancel() { CDialog::OnCancel(); }

void CGenSetup::OnClose() {
    // An open colour dialog is closed first; Default then gives the same WM_CLOSE to the dialog
    // procedure, which turns it into a Cancel.
    CGeneralSetup0* screen = ScreenPage();
    if (screen && screen->m_pColorsDlg && screen->m_pColorsDlg->m_hWnd)
        screen->m_pColorsDlg->SendMessage(WM_CLOSE);
    Default();
}

void CGenSetup::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE can arrive before m_tab is bound, and the full-screen MoveWindow in OnInitDialog
    // sends it before the pages exist. Hence the check here and those in FitPages.
    if (m_tab.m_hWnd) {
        m_tab.MoveWindow(0, 0, cx, cy);
        m_tab.OnSize(type, cx, cy);
        FitPages(cx);
    }
}

void CGenSetup::FitPages(int width) {
    if (CGeneralSetup0* screen = ScreenPage(); screen && screen->m_hWnd)
        screen->FitWidth(width);
    // The session page centred its controls on the tab control as it was
    // made; on the width the dialog has now.
    if (m_pPages[1] && m_pPages[1]->m_hWnd)
        CL::CenterControlsX(m_pPages[1], width);
}
