// The analysis settings dialog.
#include "PrSetup.h"

#include "CL.h"
#include "ColorsDlg.h"
#include "DataD.h"
#include "GeneralSetup0.h"
#include "Globals.h"
#include "MainSource.h"
#include "ViewCanalSetup.h"

// Runs the settings dialog: it builds five pages inside a tab control, keeps them fitted to its
// width and reports through m_nResult how it ended. The caller must set the globals, the record,
// the second and the time before the dialog opens, because OnInitDialog passes them on to the
// pages. The diagrams page works directly on the dialog's own record through a pointer, and OK
// asks that page to hand over its state before the dialog ends. The number of the last page shown
// goes back to the shared settings in the destructor.
BEGIN_MESSAGE_MAP(CPrSetup, CDialog)
    ON_WM_SIZE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kHostIcon = 359;
[[maybe_unused]] constexpr DWORD kCaptionOk = 0x80000000; // the desktop has no caption OK button
// The order must match m_pPages, since InitTabPages pairs text i with page i.
const TCHAR* const kTabTexts[CPrSetup::kPages] = {u"Экран", u"Диаграммы", u"A", u"B", u"Общие"};

// A page created on its template inside the tab control, made a plain child.
template <class Page>
Page* CreatePage(Page* page, CWnd* tab) {
    page->Create(Page::IDD, tab);
    // A page whose window could not be made is still returned, so users of m_pPages test m_hWnd as
    // well as the pointer.
    if (page->m_hWnd)
        page->ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_CHILD);
    return page;
}

} // namespace

CPrSetup::CPrSetup(CWnd* parent) : CDialog(IDD, parent) {}

CPrSetup::~CPrSetup() {
    LogWindow(1057);
    // The page shown last, whichever way the dialog ended.
    if (m_pGlobals && m_pGlobals->m_pGeneralReg && m_tab.m_nPages > 0)
        m_pGlobals->m_pGeneralReg->bTabPrSetup = BYTE(m_tab.m_nCurrent);
    if (m_hWnd)
        DestroyWindow();
}

void CPrSetup::LogWindow(short event) const {
    if (m_pGlobals)
        m_pGlobals->LogWindow(event, kWindowNumber);
}

void CPrSetup::SetPrSetupData(const tagE1Pr* pr) {
    if (pr)
        m_e1Pr = *pr;
}

void CPrSetup::GetPrSetupData(tagE1Pr* pr) const {
    if (pr)
        *pr = m_e1Pr;
}

// Until InitTabPages has made the screen page, the answer is the dialog's own copy. The cast here
// and those in FitPages, Save and OnClose rely on slot 0 holding the CGeneralSetup0 and slot 1 the
// CSetupGisto.
GeneralReg* CPrSetup::GetGeneralRegPtr() {
    auto* screen = static_cast<CGeneralSetup0*>(m_pPages[0]);
    return screen ? screen->GetGeneralRegPtr() : &m_GeneralReg;
}

void CPrSetup::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTab, m_tab);
}

BOOL CPrSetup::OnInitDialog() {
    // Must come first: it runs DoDataExchange, which attaches m_tab, and InitTabPages returns at
    // once without the tab's window.
    CDialog::OnInitDialog();
    LogWindow(1056);
#ifndef Q5_DESKTOP
    ModifyStyleEx(0, kCaptionOk);
#endif
    CDataD::PMBeginWaitCursor();
    // Starts as cancelled; only OnOK changes it to 1.
    m_nResult = 2;
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kHostIcon));
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    if (m_pGlobals && m_pGlobals->m_pGeneralReg)
        m_GeneralReg = *m_pGlobals->m_pGeneralReg;
    InitTabPages();
    CDataD::PMEndWaitCursor();
    return TRUE;
}

void CPrSetup::InitTabPages() {
    if (!m_tab.m_hWnd || !m_pGlobals)
        return;
    CGlobals& g = *m_pGlobals;
    CMainSource* source = g.m_pSource;
    // In portrait the dialog takes the screen's width before the pages are
    // made, so that the diagrams page sizes its alarm rows on it.
    m_tab.FitHolderToScreen(*this);

    auto* screen = new CGeneralSetup0;
    CL::_CHECK_MEM(screen, 24001);
    screen->m_pGlobals = m_pGlobals;
    m_pPages[0] = CreatePage(screen, &m_tab);

    auto* gisto = new CSetupGisto;
    CL::_CHECK_MEM(gisto, 24002);
    // The page gets the address of m_e1Pr, not a copy, so its edits reach what GetPrSetupData
    // returns, and the dialog object must outlive the page's use of it.
    gisto->m_pPr = &m_e1Pr;
    gisto->m_pPrBytes = reinterpret_cast<BYTE*>(&m_e1Pr);
    gisto->m_pSource = source;
    gisto->m_pGlobals = m_pGlobals;
    gisto->m_pFontMark = g.m_pFontMark;
    gisto->m_pFontLabel = g.m_pFontLabel;
    gisto->m_pFontMain = g.m_pFontMain;
    gisto->m_bLight = g.m_pGeneralReg && g.m_pGeneralReg->bDarkGraphs == 0 ? 1 : 0;
    // Becomes 0 only while recording with a host state whose planned minutes are not zero; with
    // any of the three lacking it is 1.
    gisto->m_bAsk = !g.m_Recording || !g.m_pHostState || g.m_pHostState->iPlannedMinutes == 0 ? 1 : 0;
    m_pPages[1] = CreatePage(gisto, &m_tab);

    // Channel 0 becomes page 2 with check number 24003, channel 1 page 3 with 24004.
    for (int canal = 0; canal < 2; ++canal) {
        auto* view = new CViewCanalSetup;
        CL::_CHECK_MEM(view, 24003 + canal);
        view->m_nCanal = canal;
        view->m_pHandState = nullptr;
        view->SetView(source, FALSE, m_nSecond, m_stTime, g.m_pFontMain, g.m_pFontSetupGrid, g.m_pFontRow);
        m_pPages[2 + canal] = CreatePage(view, &m_tab);
    }
    auto* common = new CViewSinMicDyn;
    CL::_CHECK_MEM(common, 24005);
    common->SetView(source, FALSE, m_nSecond, m_stTime, g.m_pFontMain, g.m_pFontSetupGrid, g.m_pFontRow);
    m_pPages[4] = CreatePage(common, &m_tab);

    for (int i = 0; i < kPages; ++i)
        m_tab.InsertItem(i, kTabTexts[i]);
    // A remembered page beyond the pages (a foreign or damaged record) opens page 0.
    const int remembered = g.m_pGeneralReg ? g.m_pGeneralReg->bTabPrSetup : 0;
    // With five pages, a remembered 4 opens page 4 and a remembered 5 opens page 0. The value
    // comes from a BYTE setting, so it cannot be negative.
    const int current = remembered < kPages ? remembered : 0;
    m_tab.Init(BYTE(kPages), m_pPages, current);
    m_tab.SetCurSel(current);
    // Fitted a second time now that the pages exist, so that they are laid out on the resulting
    // width.
    FitPages(m_tab.FitHolderToScreen(*this));
}

// Can be reached through OnSize while the pages are still being made, hence the tests of pointer
// and window. The diagrams page is laid out on its own client width, which may differ from the
// width passed in.
void CPrSetup::FitPages(int width) {
    if (auto* screen = static_cast<CGeneralSetup0*>(m_pPages[0]); screen && screen->m_hWnd)
        screen->FitWidth(width);
    if (auto* gisto = static_cast<CSetupGisto*>(m_pPages[1]); gisto && gisto->m_hWnd) {
        CRect page;
        gisto->GetClientRect(&page);
        gisto->FitWidth(page.Width());
    }
}

void CPrSetup::Save() {
    if (auto* gisto = static_cast<CSetupGisto*>(m_pPages[1]); gisto && gisto->m_hWnd)
        gisto->SetSCHDataCr();
}

void CPrSetup::OnOK() {
    m_nResult = 1;
    // Runs before the base ends the dialog, because Save skips the diagrams page once its window
    // is gone.
    Save();
    CDialog::OnOK();
}

void CPrSetup::OnCancel() {
    m_nResult = 2;
    CDialog::OnCancel();
}

void CPrSetup::OnClose() {
    auto* screen = static_cast<CGeneralSetup0*>(m_pPages[0]);
    if (screen && screen->m_pColorsDlg && screen->m_pColorsDlg->m_hWnd)
        screen->m_pColorsDlg->SendMessage(WM_CLOSE);
    CDialog::OnClose();
}

void CPrSetup::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before DoDataExchange has attached the tab control.
    if (m_tab.m_hWnd) {
        m_tab.MoveWindow(0, 0, cx, cy);
        m_tab.OnSize(type, cx, cy);
        FitPages(cx);
    }
}

BOOL CPrSetup::PreTranslateMessage(MSG* msg) {
    // Enter is swallowed, both press and release, so that it cannot press the default button and
    // end the dialog.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_RETURN)
        return TRUE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        CL::PM_ExecuteHelp(u"TuningAB");
        return TRUE;
    }
    if (msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(u"TuningAB");
        return TRUE;
    }
    // Visible pages get a copy of keys meant for other windows, such as a control inside them; a
    // page that is itself the target is left out, or it would get the key twice. The message then
    // goes on its normal way.
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)
        for (CDialog* page : m_pPages)
            if (page && page->m_hWnd && page->IsWindowVisible() && msg->hwnd != page->m_hWnd)
                page->SendMessage(msg->message, msg->wParam, msg->lParam);
    return CDialog::PreTranslateMessage(msg);
}
