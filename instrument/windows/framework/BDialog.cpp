/*
 * Carries the behaviour the measuring windows share: the menu button and command bar, the
 * hand-driven defect and error buttons, the modal set-up and about dialogs, rotation, tool tips
 * and closing. OnInitDialog builds the bar and then sizes the window; OnSize does no layout before
 * that start-up. The hand states live in CGlobals, so a button handler changes the word there
 * first and then reports it to the recording source, the bar, the main window and, on the
 * instrument, the FTDI thread. Mode bit 4 turns the menu, the captions and the incoming seconds
 * from the live recording to a stored session.
 */
#include "BDialog.h"

#include "AboutDlg.h"
#include "CL.h"
#include "CommonFTDI.h"
#include "DataD.h"
#include "Globals.h"
#include "MainSource.h"
#include "PowerShare.h"
#include "SpAnalog.h"
#include "StopFrame.h"
#include "TblSetup.h"

#include <algorithm>
#include <vector>

namespace {

// Commands that replace the current window by another one. OnCommand closes a window that is not
// the main one and hands the id to the main window, so a new window's command has to be listed
// here to get that treatment.
constexpr UINT kSwitchCommands[] = {ID_WND_116,         ID_IMPULS_WND,  ID_DISTORTION_WND, ID_JITTER_WND,
                                    ID_PROCESS_WND,     ID_VIEW_CYCLE_WND, ID_TABLES_WND,  ID_SINMICDYN_WND,
                                    ID_SEND_ERRORS_WND, ID_TEST_ABCD_WND, ID_TEST_SISA_WND};

bool IsSwitchCommand(WPARAM w) {
    return std::find(std::begin(kSwitchCommands), std::end(kSwitchCommands), w) != std::end(kSwitchCommands);
}

// A hand state word shown on the bar: down stays down, anything else is up.
WORD HandButtonState(WORD state) { return state == HAND_DOWN ? HAND_DOWN : HAND_UP; }

// Two results only: anything but HAND_UP turns into HAND_UP, so an unexpected word is back in a
// known state after one press.
WORD Toggled(WORD state) { return state == HAND_UP ? HAND_DOWN : HAND_UP; }

// The size toggle's counter, shared by all windows.
int s_SizeStep = 0;

} // namespace

IMPLEMENT_DYNAMIC(CBDialog, CDialog)

BEGIN_MESSAGE_MAP(CBDialog, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_COMMAND(ID_RESET_INDICATORS, &CBDialog::OnIndicatorCheck)
    ON_WM_CLOSE()
    ON_COMMAND(ID_PAUSE, &CBDialog::OnPause)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_COMMAND(ID_HAND_DEFECT, &CBDialog::OnSendDefect)
    ON_COMMAND(ID_HAND_ERROR, &CBDialog::OnSendErrors)
    ON_COMMAND(ID_TO_MAIN_MENU, &CBDialog::OnToMainMenu)
    ON_COMMAND(ID_ROTATE_SCREEN, &CBDialog::OnFileOrientation)
END_MESSAGE_MAP()

CBDialog::CBDialog(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CDialog(templateId ? (templateId & 0xFFFF) : kDefaultTemplate, parent), m_crBack(::GetSysColor(COLOR_BTNFACE)),
      m_pGlobals(globals), m_nMenuId(menuId), m_nToolbarId(toolbarId),
      m_nTemplateId(templateId ? (templateId & 0xFFFF) : kDefaultTemplate) {
    m_hIcon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(kIcon));
}

// The child windows go while their C++ objects still exist. The set-up dialog is not deleted here:
// CommonSetup owns it and deletes it after its modal run.
CBDialog::~CBDialog() {
    if (m_pMenuButton && m_pMenuButton->m_hWnd)
        m_pMenuButton->DestroyWindow();
    m_pMenuButton.reset();
    DestroyPopupMenu();
    if (m_pTblSetup && m_pTblSetup->m_hWnd)
        m_pTblSetup->SendMessage(WM_CLOSE);
    ::Sleep(10);
    if (m_ToolTip.m_hWnd)
        m_ToolTip.DestroyWindow();
    if (m_CommandBar.m_hWnd)
        m_CommandBar.DestroyWindow();
#ifdef Q5_DESKTOP
    delete m_pMenu;
#endif
}

// ---- Main window ------------------------------------------------------------------

LRESULT CBDialog::SendToMain(UINT msg, WPARAM w, LPARAM l) const {
    // The call is synchronous: it returns after the main window has handled the message. Without a
    // main window the message is dropped and the result is 0.
    CWnd* main = AfxGetMainWnd();
    return main && main->m_hWnd ? ::SendMessage(main->m_hWnd, msg, w, l) : 0;
}

bool CBDialog::ShowsStoredSession() const { return m_pGlobals && (m_pGlobals->m_Mode & 4) != 0; }

bool CBDialog::IsMainWindow() const { return IsMainWindowHandle(m_hWnd); }

bool CBDialog::IsMainWindowHandle(HWND h) {
    CWnd* main = AfxGetMainWnd();
    return main && main->m_hWnd == h;
}

void CBDialog::ChangeCommandBarPicture() {
    SendToMain(WM_MEASWND_REFRESH, 0, 0);
    SetBtnStopFrame();
}

void CBDialog::UpdateFromFTDIMessList(int count, const std::uint32_t* list) {
    CommonFTDI::UpdateFromFTDIMessageListM(count, list);
}

// ---- Start --------------------------------------------------------------------------

void CBDialog::PreSubclassWindow() {
    ModifyStyle(0x70000, 0);
    ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    CDialog::PreSubclassWindow();
}

BOOL CBDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Opens the gate in OnSize; sizes that arrived while the dialog was being created caused no
    // layout.
    m_bInitialised = 1;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    InitCommandBar(m_nMenuId, true);
    if (ToolbarExists())
        m_CommandBar.GetToolBarCtrl().HideButton(ID_PHOTO);
    m_ToolTip.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_BORDER, CRect(0, 0, 100, 20), this,
                       CMyToolTip::kWindowId);
    m_ToolTip.SetFont(m_pGlobals->m_pFontToolTip);
    m_bSubDlg = 0;
    // 0 forces the update, as a new bar shows nothing yet that a comparison could rely on.
    if (m_pGlobals->m_pHostState)
        HideSendButtons(0);
    // Comes last because the WM_SIZE it causes runs SetFormPositions, which measures the command
    // bar and therefore needs it to exist.
    if (m_bFullScreen)
        SetWndSize();
    return TRUE;
}

#ifndef Q5_DESKTOP // the desktop body shows a window menu (BDialogDesktop.cpp)
// Can be called again: an existing menu button and an existing bar window are kept. Toolbar id 0
// gives a window with the menu button alone, and then the refresh message at the end is not sent
// either.
void CBDialog::InitCommandBar(int, bool withToolbar) {
    if (!m_pMenuButton) {
        m_pMenuButton = std::make_unique<CButton>();
        m_pMenuButton->Create(u"Меню", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(2, 0, 50, 24), this,
                              ID_MENU_BUTTON);
        if (m_pGlobals->m_pFontLabel)
            m_pMenuButton->SetFont(m_pGlobals->m_pFontLabel);
    }
    if (m_nToolbarId == 0)
        return;
    if (!m_CommandBar.m_hWnd && !m_CommandBar.Create(this, 0x50002800, kCommandBarId)) {
        AfxMessageBox(u"Failed to create CommandBar in CBDialog\n");
        return;
    }
    m_pCommandBar = &m_CommandBar;
    if (withToolbar) {
        const UINT checks[] = {ID_HAND_DEFECT, ID_HAND_ERROR, ID_PAUSE};
        m_CommandBar.SetCheckButtons(3, checks);
        if (!m_CommandBar.LoadToolBar(m_nToolbarId)) {
            AfxMessageBox(u"Failed to Load ToolBar CCon\n");
            return;
        }
        // The hand states belong to the whole program, so a window opened while one of them is
        // down must start with that button down.
        m_CommandBar.GetToolBarCtrl().SetState(ID_HAND_DEFECT, HandButtonState(m_pGlobals->m_DefectHand));
        m_CommandBar.GetToolBarCtrl().SetState(ID_HAND_ERROR, HandButtonState(m_pGlobals->m_ErrorHand));
    }
    // The menu button covers x from 2 to 50, so the bar starts at 51, directly to its right.
    m_CommandBar.SetWindowPos(nullptr, 51, 0, 115, 26, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_CommandBar.m_hWnd) {
        m_CommandBar.GetToolBarCtrl().HideButton(ID_WND_SIZE);
        m_CommandBar.GetToolBarCtrl().HideButton(ID_HELP_BUTTON);
        // Five buttons fit in; with both hand buttons, the reset and the
        // photo button shown there are six, and the bar grows to hold them.
        m_CommandBar.FitToButtons(115);
    }
    SendToMain(WM_MEASWND_REFRESH, 0, 0);
}
#endif

// The base layout only measures. One pixel is added to the bar's client height, so a height of 26
// gives 27; without a bar the height is 0.
int CBDialog::SetFormPositions() {
    m_nToolbarHeight = 0;
    if (ToolbarExists()) {
        CRect r;
        m_CommandBar.GetClientRect(&r);
        m_nToolbarHeight = r.Height() + 1;
    }
    return 1;
}

#ifndef Q5_DESKTOP // the desktop body measures the row's controls (BDialogDesktop.cpp)
int CBDialog::TopRowBottom(int commandBarBottom, std::initializer_list<const CWnd*>) const {
    return commandBarBottom;
}
#endif

// Minimising delivers a zero size, which is passed on but leaves the last layout as it was.
void CBDialog::OnSize(UINT type, int cx, int cy) {
    CDialog::DefWindowProc(WM_SIZE, type, MAKELPARAM(cx, cy));
    // Laid out only once the window has started and has an area.
    if (m_bInitialised && cx != 0 && cy != 0)
        SetFormPositions();
}

void CBDialog::SetWndSize() {
    if (!m_hWnd)
        return;
#ifdef Q5_DESKTOP
    // The desktop has no instrument task bar: the view takes the work area.
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The rectangle was preset to the whole screen, which stays in force if the query fails.
    // MoveWindow wants a width and a height, hence the differences: a work area may begin away
    // from 0 when the task bar is docked left or at the top.
    MoveWindow(work.left, work.top, work.right - work.left, work.bottom - work.top);
#else
    // Leaves the lowest 24 pixels of the screen free: 640 by 480 gives a window of 640 by 456.
    MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN) - 24);
#endif
}

void CBDialog::OnChangingTblSetup() {
    SetColorsAndLW();
    PaintPictures();
}

// ---- Commands ---------------------------------------------------------------------

BOOL CBDialog::OnCommand(WPARAM w, LPARAM l) {
    // The main window handles a switch command through the normal route. Any other window ends
    // itself first, since the main window opens the next one.
    if (IsSwitchCommand(w)) {
        if (IsMainWindow())
            return CDialog::OnCommand(w, l);
        SendMessage(WM_CLOSE);
        ::Sleep(100);
        // Posted, not sent: the command waits in the queue until this handler has returned and the
        // closed window's modal loop can end. Sent, it would run the next window from inside this
        // one.
        if (CWnd* main = AfxGetMainWnd())
            ::PostMessage(main->m_hWnd, WM_COMMAND, w, 0);
        return TRUE;
    }
    // A case that returns has consumed the command. One that breaks falls to the end, where the
    // popup menu is removed and the base class still gets the command.
    switch (w) {
    // A press while a popup menu still exists builds no second one; it leads to DestroyPopupMenu
    // below.
    case ID_MENU_BUTTON:
        if (m_pPopupMenu)
            break;
        {
            CreatePopupMenu();
            AddPopupMenuItems();
            CRect r(0, 0, 0, 0);
            if (m_pMenuButton && m_pMenuButton->m_hWnd)
                m_pMenuButton->GetWindowRect(&r);
            else if (ToolbarExists())
                m_CommandBar.GetWindowRect(&r);
            // Screen coordinates, as GetWindowRect supplies them. With neither button nor bar the
            // rectangle stays zero and the menu opens at (2, 1).
            m_pPopupMenu->TrackPopupMenu(0, r.left + 2, r.bottom + 1, this);
        }
        return TRUE;
    case ID_GENERAL_SETUP:
        m_bSubDlg = 1;
        // Page value 0 keeps CommonSetup out of its step that changes the general settings, which
        // requires -1.
        CommonSetup(true, 0, -1, nullptr, 255);
        m_bSubDlg = 0;
        DestroyPopupMenu();
        return TRUE;
    case ID_APP_ABOUT:
        AppAbout(false);
        break;
    case ID_WND_SIZE: {
        // The counter moves before it is used and alternates between 1 and 0. As all windows share
        // it, the first press in a second window continues from the step the first window left.
        s_SizeStep = (s_SizeStep + 1) % 2;
        CRect bar(0, 0, 0, 0);
        if (ToolbarExists())
            m_CommandBar.GetWindowRect(&bar);
        const CSize size = WindowSizeStep(s_SizeStep, bar.Height());
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        return TRUE;
    }
    case ID_APP_EXIT:
        SendMessage(WM_CLOSE);
        return TRUE;
    default:
        break;
    }
    DestroyPopupMenu();
    return CDialog::OnCommand(w, l);
}

void CBDialog::CreatePopupMenu() {
    m_pPopupMenu = std::make_unique<CMenu>();
    m_pPopupMenu->CreatePopupMenu();
}

// Does nothing without a menu, so that mouse, command and menu-loop paths can all call it without
// knowing which came first.
void CBDialog::DestroyPopupMenu() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->DestroyMenu();
    m_pPopupMenu.reset();
}

// Needs both the globals and their source to be set; neither pointer is tested.
PopupGates CBDialog::PopupGatesNow() const {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    const bool stored = (g.m_Mode & 4) != 0;
    PopupGates p;
    p.process = g.ProcessIsPossible();
    p.table = g.TableIsPossible();
    p.viewCycle = g.ViewCycleIsPossible();
    p.impuls = g.ImpulsIsPossible();
    p.jitter = g.JitterIsPossible();
    p.sendErrors = g.SendErrorsDlgIsPossible();
    p.distortion = g.DistortionIsPossible();
    p.sinMicDyn = g.SinMicDynIsPossible();
    p.testABCD = g.TestABCDIsPossible();
    p.testSISA = g.TestSISAIsPossible();
    // These three depend on what is on display: a stored session is asked for its saved kind,
    // otherwise the current registration kind counts.
    p.cableExcE = stored ? s.IsSavedAnalogExcE() : g.IsRegAnalogExcE();
    p.reflectometer = stored ? s.IsSavedA_R() : g.IsRegA_R();
    p.cable = stored ? s.IsSavedAnalog() : g.IsRegAnalog();
    return p;
}

void CBDialog::StandardPopupMenu(int ownCommand) {
    if (!m_pPopupMenu)
        return;
    for (const PopupItem& item : StandardPopupItems(PopupGatesNow(), UINT(ownCommand)))
        m_pPopupMenu->AppendMenu(MF_STRING, item.id, item.text);
}

// ---- Hand, reset and pause buttons ---------------------------------------------

bool CBDialog::PauseHeld() const {
    // Held means three things together: a stop frame exists, its header has a positive iSec, and
    // nothing is being written to it. A frame still being filled therefore leaves the pause button
    // up.
    CStopFrame* sf = m_pGlobals->m_pStopFrame;
    if (!sf)
        return false;
    tagSTOPFRAME_HeaderS* header = sf->GetHeaderPtrS();
    return header && header->iSec > 0 && sf->IsWriting() == 0;
}

int CBDialog::LiveSessionKind() const {
    const CGlobals& g = *m_pGlobals;
    const int recorded = g.m_pSource ? g.m_pSource->GetRegSTCD() : -1;
    // The kind the source reports wins when it is 0 or more. Otherwise the general settings
    // decide, and a negative result remains only when they are absent.
    if (recorded >= 0 || !g.m_pGeneralReg)
        return recorded;
    return g.m_pGeneralReg->bRegKind;
}

CString CBDialog::SessionKindCaption() const {
    const CGlobals& g = *m_pGlobals;
    CString caption;
    // Without general settings the source is asked even for a live view; if there is no source
    // either, the caption stays empty.
    if ((g.m_Mode & 4) != 0 || !g.m_pGeneralReg) {
        if (g.m_pSource)
            g.m_pSource->GetShortDataType(caption);
    } else {
        caption = CDataD::thAllRegBg(LiveSessionKind());
    }
    return caption;
}

SendButtonsInput CBDialog::SendButtonsNow() const {
    const CGlobals& g = *m_pGlobals;
    const tagCanalData& a = g.m_pSource->m_CanalData[0];
    const tagCanalData& b = g.m_pSource->m_CanalData[1];
    // With m_bCanals equal to 2 the second canal follows the first one's mode. If the first has
    // usMode 1, both count as inactive, whatever the second canal's own usMode says.
    const WORD modeB = g.m_pSource->m_bCanals == 2 ? a.usMode : b.usMode;
    SendButtonsInput in;
    in.activeA = a.usON != 0 && a.usMode != 1;
    in.activeB = b.usON != 0 && modeB != 1;
    in.defectA = a.ins.usDefect != 0;
    in.defectB = b.ins.usDefect != 0;
    in.errorModeA = a.ins.usSendErrorsON;
    in.errorModeB = b.ins.usSendErrorsON;
    in.linkOpen = g.m_FTDIOpen != 0;
    in.regStat = g.IsRegStat();
    in.recording = g.m_Recording != 0;
    in.recordingSecond = g.m_LiveSec;
    in.regImitDelay = g.IsRegImitDelay();
    in.pauseHeld = PauseHeld();
    return in;
}

// A non-zero argument makes this cheap to call repeatedly: the bar is left alone unless the button
// key changed. 0 applies the state in any case.
void CBDialog::HideSendButtons(BYTE onlyIfChanged) {
    if (!ToolbarExists())
        return;
    const SendButtonsState s = ComputeSendButtons(SendButtonsNow());
    const tagHandState hand{m_pGlobals->m_DefectHand, m_pGlobals->m_ErrorHand};
    const bool changed = SendButtonsKeyChanged(m_CommandBar.m_hWnd, hand, s);
    if (onlyIfChanged && !changed)
        return;
    CToolBarCtrl& bar = m_CommandBar.GetToolBarCtrl();
    bar.HideButton(ID_HAND_DEFECT, !s.defectShown);
    // SetState replaces the button's whole state word, the hidden flag included, so calling it for
    // a hidden button could bring that button back. The same holds for the error button.
    if (s.defectShown)
        bar.SetState(ID_HAND_DEFECT, HandButtonState(hand.usDefect));
    bar.HideButton(ID_HAND_ERROR, !s.errorShown);
    if (s.errorShown)
        bar.SetState(ID_HAND_ERROR, HandButtonState(hand.usError));
    bar.HideButton(ID_RESET_INDICATORS, s.resetHidden);
    // Enabling comes after SetState for the same reason: the other way round, SetState would
    // overwrite the enabled flag set here.
    bar.EnableButton(ID_HAND_DEFECT, s.handEnabled);
    bar.EnableButton(ID_HAND_ERROR, s.handEnabled);
}

void CBDialog::SetBtnStopFrame() {
    if (!ToolbarExists())
        return;
    // Pausing concerns live data: the button disappears when the link is closed or a stored
    // session is shown.
    const bool hide = m_pGlobals->m_FTDIOpen == 0 || (m_pGlobals->m_Mode & 4) != 0;
    CToolBarCtrl& bar = m_CommandBar.GetToolBarCtrl();
    bar.HideButton(ID_PAUSE, hide);
    if (!hide)
        bar.SetState(ID_PAUSE, PauseHeld() ? HAND_DOWN : HAND_UP);
}

void CBDialog::EnableBtnPhoto() {
    if (ToolbarExists())
        m_CommandBar.GetToolBarCtrl().HideButton(ID_PHOTO);
}

void CBDialog::OnChangeHandState() {
#ifndef Q5_DESKTOP
    // With the link closed nothing is sent, but the toggled word stays in the globals.
    if (m_pGlobals->m_FTDIOpen == 0)
        return;
    // Both words travel in one parameter, defect in the low 16 bits and error in the high 16.
    // Words 5 and 4, for example, give 0x00040005.
    const UINT hand = UINT(m_pGlobals->m_DefectHand) | (UINT(m_pGlobals->m_ErrorHand) << 16);
    m_pGlobals->SendToFTDIThread(WM_FTDI_HAND_STATE, hand, 0, 0);
    ::Sleep(100);
#endif
}

void CBDialog::ChangeBTN_DEFECT_STATE() {
    // The word changes before the call, because OnChangeHandState reads it from the globals.
    m_pGlobals->m_DefectHand = Toggled(m_pGlobals->m_DefectHand);
    OnChangeHandState();
}

void CBDialog::ChangeBTN_ERROR_STATE() {
    m_pGlobals->m_ErrorHand = Toggled(m_pGlobals->m_ErrorHand);
    OnChangeHandState();
}

void CBDialog::OnSendDefect() {
    ChangeBTN_DEFECT_STATE();
    // Taken after the toggle, so the recording, the bar and the main window all get the new state.
    const tagHandState hand{m_pGlobals->m_DefectHand, m_pGlobals->m_ErrorHand};
    if (m_pGlobals->m_Recording)
        m_pGlobals->m_pSource->AddDefErr(4, hand, false);
    // Toggled yields only up or down, so the word needs no mapping here. OnSendErrors maps its
    // word because a press there may leave it untoggled.
    if (ToolbarExists())
        m_CommandBar.GetToolBarCtrl().SetState(ID_HAND_DEFECT, hand.usDefect);
    SendToMain(WM_MEASWND_HANDBTN, ID_HAND_DEFECT, hand.usDefect);
#ifndef Q5_DESKTOP
    m_pGlobals->SendToFTDIThread(WM_FTDI_SEND_ERRORS, 4, 0, 0);
#endif
    ::MessageBeep(MB_ICONEXCLAMATION);
}

void CBDialog::OnSendErrors() {
    const tagCanalData* cd = m_pGlobals->m_pSource->m_CanalData;
    // The button latches only if a switched-on canal has usSendErrorsON equal to 1. In the other
    // modes a press leaves the hand word as it is and just sends code 8.
    const bool automatic = (cd[0].usON && cd[0].ins.usSendErrorsON == 1) || (cd[1].usON && cd[1].ins.usSendErrorsON == 1);
    if (automatic)
        ChangeBTN_ERROR_STATE();
    const tagHandState hand{m_pGlobals->m_DefectHand, m_pGlobals->m_ErrorHand};
    if (m_pGlobals->m_Recording)
        m_pGlobals->m_pSource->AddDefErr(8, hand, false);
    // The button is a check button and changes its look when clicked. Setting the state puts it
    // back when the hand word did not change.
    if (ToolbarExists())
        m_CommandBar.GetToolBarCtrl().SetState(ID_HAND_ERROR, HandButtonState(hand.usError));
    SendToMain(WM_MEASWND_HANDBTN, ID_HAND_ERROR, hand.usError);
    SetBtnStopFrame();
#ifndef Q5_DESKTOP
    m_pGlobals->SendToFTDIThread(WM_FTDI_SEND_ERRORS, 8, 0, 0);
#endif
    ::MessageBeep(MB_OK);
}

void CBDialog::OnIndicatorCheck() {
#ifndef Q5_DESKTOP
    CGlobals& g = *m_pGlobals;
    if (g.m_FTDIOpen == 0)
        return;
    g.SendToFTDIThread(WM_FTDI_INDICATORS, 1, 0, 0);
    // While a recording runs, the accumulated errors and analogue values are kept and only the
    // indicator command goes out.
    if (g.m_Recording == 0) {
        g.RestartErrorsTank();
        g.ClearAnalogTank();
    }
    if (g.IsRegAnalog() && g.m_pSpAnalog)
        g.m_pSpAnalog->NulliTC();
#endif
}

void CBDialog::OnStopFrame() {
    // The main window has dealt with the pause command when this returns, so the restart and the
    // buttons below work with the new pause state.
    SendToMain(WM_COMMAND, ID_PAUSE, 0);
    OnRestart();
    HideSendButtons(0);
}

void CBDialog::OnNewData(UINT second) {
    m_nLastSecond = second;
    // The parameter 1 sets this refresh, caused by a new second, apart from the other refreshes
    // here, which send 0.
    SendToMain(WM_MEASWND_REFRESH, 1, 0);
}

void CBDialog::OnToMainMenu() {
    // Set before the close, since every close ends as a cancel and this code is what tells the
    // return to the main menu apart.
    m_bResultCode = 255;
    SendMessage(WM_CLOSE);
}

// ---- Set-up dialog --------------------------------------------------------------

CTblSetup* CBDialog::NewSetupDialog() { return new CTblSetup(nullptr); }

// Runs the set-up dialog modally and owns it from creation to deletion. In the standard form the
// second, start and live arguments are ignored. A null start leaves the dialog's time untouched.
void CBDialog::CommonSetup(bool standard, int pages, int second, const SYSTEMTIME* start, BYTE live) {
    CGlobals& g = *m_pGlobals;
    CTblSetup* dialog = NewSetupDialog();
    CL::_CHECK_MEM(dialog, kMemSetup);
    // Published before the modal run so that OnClose can reach the dialog while it is open.
    m_pTblSetup = dialog;
    dialog->m_nKind = pages;
    dialog->m_pGlobals = &g;
    if (standard) {
        SetStandardTblSetup(&g, dialog);
    } else {
        dialog->m_nSecond = second;
        if (start)
            dialog->m_stTime = *start;
        dialog->m_bLive = live;
    }
    dialog->m_bAnalogue = PopupGatesNow().cableExcE ? 1 : 0;
    // Remembered before the dialog opens, because a recording may start or stop while it is shown.
    const BYTE recording = g.m_Recording;
    dialog->DoModal();
    // Only the dialog with the screen page, ended with OK and not closed
    // under the window, changes the general settings.
    if (pages == -1 && !m_bSetupClosing && dialog->m_nResult == 1 && g.m_pGeneralReg) {
        if (const GeneralReg* reg = dialog->GetGeneralRegPtr();
            reg && !CL::PMCompareBytes(reg, g.m_pGeneralReg, int(sizeof(GeneralReg)))) {
            // Settings changed during a recording are taken without a question; otherwise the user
            // is asked, and a refusal keeps the old ones.
            if (recording || CL::_SAVE_QUESTION(m_hWnd) == IDYES)
                *g.m_pGeneralReg = *reg;
        }
        // Runs after a refusal or an unchanged dialog too, and then hands over the settings
        // already in force.
        g.SetGeneralSetupData(g.m_pGeneralReg);
#ifndef Q5_DESKTOP // the commander's main window is not told
        SendToMain(WM_MEASWND_CHANGED, 1, 0);
#endif
        OnChangingTblSetup();
    }
    if (dialog->m_hWnd)
        dialog->DestroyWindow();
    // Cleared before the delete, so no later close message goes to a dialog that is gone.
    m_pTblSetup = nullptr;
    delete dialog;
}

void CBDialog::SetCommonSetup(int second) {
    CGlobals& g = *m_pGlobals;
    // Live needs mode bit 1 and fails when m_Recording is 2 with the pause held. Mode 1 with
    // recording 2 gives 0 while paused and 1 once the pause is released.
    const BYTE live = (g.m_Mode & 1) && !(g.m_Recording == 2 && PauseHeld()) ? 1 : 0;
    CommonSetup(false, -1, second, g.GetSysTimeStart(), live);
}

void CBDialog::AppAbout(bool flag) {
    auto* about = new CAboutDlg(CAboutDlg::IDD, nullptr);
    about->m_pGlobals = m_pGlobals;
    about->m_bChangedVariant = flag ? 1 : 0;
    // Lets WindowProc pass link error messages on to the dialog during its modal run.
    m_pAboutDlg = about;
    m_bSubDlg = 1;
    about->DoModal();
    m_bSubDlg = 0;
    m_pAboutDlg = nullptr;
    delete about;
}

// ---- Rotation, closing ------------------------------------------------------------

void CBDialog::OnFileOrientation() {
    const DWORD code =
        RotationCode(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), GetZavovidVersion());
    SetShareOrientation(int(code));
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION | DM_DISPLAYQUERYORIENTATION;
    mode.dmDisplayOrientation = code;
    ::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
    CL::PM_ExecuteHelp(nullptr);
    // Rotation swaps the screen's width and height, so a full-screen window has to take its size
    // again.
    if (m_bFullScreen)
        SetWndSize();
    UpdateWindow();
}

void CBDialog::OnClose() {
    if (!IsMainWindow())
        SendToMain(WM_MEASWND_CHANGED, 0, 0);
    if (m_pTblSetup && m_pTblSetup->m_hWnd) {
        // Set before the dialog is asked to close, so that CommonSetup does not apply the settings
        // of a dialog closed under the window.
        m_bSetupClosing = 1;
        m_pTblSetup->PostMessage(WM_CLOSE);
        ::Sleep(2000);
    } else if (HWND active = ::GetActiveWindow(); active && active != m_hWnd && !IsMainWindowHandle(active)) {
        // Another window runs nested (a message box, a dialog): it is asked
        // to close, so that its own modal run ends through its cancel path
        // before this one. The main window is never asked: it runs this one.
        ::PostMessage(active, WM_CLOSE, 0, 0);
        ::Sleep(2000);
    }
    // Called by its class name, so an OnCancel of a derived window is not run from here.
    CDialog::OnCancel();
}

// ---- Painting, mouse, keys, window procedure ---------------------------------------

void CBDialog::OnPaint() {
    // Needed even when there is nothing to draw: it validates the window's update region, without
    // which WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_bRect)
        dc.FillSolidRect(&m_Rect, m_crRect);
    const POINT marks[2] = {m_MarkA, m_MarkB};
    for (BYTE channel = 0; channel < 2; ++channel) {
        const POINT p = marks[channel];
        if (p.x == kNoMark || p.y == kNoMark)
            continue;
        CRect r(p.x, p.y, p.x + kMarkWidth, p.y + kMarkHeight);
        CL::PaintCanalMark(&dc, &r, channel);
    }
}

// Only stores the values; they appear with the next WM_PAINT. A null rectangle leaves an empty
// one, and then nothing is filled.
void CBDialog::SetRectToPaint(bool show, COLORREF color, const CRect* rect) {
    m_Rect.SetRectEmpty();
    m_bRect = show ? 1 : 0;
    m_crRect = color;
    if (rect)
        m_Rect = *rect;
}

void CBDialog::MoveLinesX(int dx) {
    if (m_bRect)
        m_Rect.OffsetRect(dx, 0);
}

// Moves the window's own controls sideways as one block, keeping their distances. The menu button,
// the tool tip and the control bars stay where they are, and a window without a toolbar is left
// alone.
void CBDialog::CenterControlsX() {
    if (!ToolbarExists())
        return;
    std::vector<CWnd*> children;
    children.reserve(std::size_t(std::max(0L, CL::GetChildCount(this))));
    for (CWnd* c = GetWindow(GW_CHILD); c && c->m_hWnd; c = c->GetWindow(GW_HWNDNEXT)) {
        if ((m_pMenuButton && c->m_hWnd == m_pMenuButton->m_hWnd) || c->m_hWnd == m_ToolTip.m_hWnd ||
            c->m_hWnd == m_CommandBar.m_hWnd)
            continue;
        // GetWindow may return a temporary CWnd that does not know its real class, so the
        // permanent object is looked up before the class test.
        CWnd* permanent = CWnd::FromHandlePermanent(c->m_hWnd);
        if (permanent && permanent->IsKindOf(RUNTIME_CLASS(CControlBar)))
            continue;
        children.push_back(c);
    }
    CRect client;
    GetClientRect(&client);
    // Start values at the opposite ends, so the first control measured replaces both.
    int m = client.Width(), M = 0;
    std::vector<CRect> rects;
    for (CWnd* c : children) {
        CRect r;
        c->GetWindowRect(&r);
        ScreenToClient(&r);
        m = std::min(m, int(r.left));
        M = std::max(M, int(r.right));
        rects.push_back(r);
    }
    const int dx = CenterShift(client.Width(), m, M);
    if (dx == 0)
        return;
    // All positions were measured before the first move; the two lists share their index.
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->SetWindowPos(nullptr, rects[i].left + dx, rects[i].top, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // An unset mark must keep kNoMark exactly: shifted, it would pass the test in OnPaint and be
    // drawn.
    for (POINT* mark : {&m_MarkA, &m_MarkB})
        if (mark->x != kNoMark && mark->y != kNoMark)
            mark->x += dx;
    MoveLinesX(dx);
}

void CBDialog::OnMouseMove(UINT flags, CPoint p) {
    m_ToolTip.HideMyToolTip();
    CDialog::DefWindowProc(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
}

BOOL CBDialog::OnMouseWheel(UINT flags, short delta, CPoint p) {
    return BOOL(CDialog::DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(flags, delta), MAKELPARAM(p.x, p.y)));
}

CString CBDialog::GetToolTipText(UINT id) {
    switch (id) {
    case 264: return u"Форма импульса";
    case 1002: return u"Справка  F1";
    case 1387: return u"Начало поиска";
    case 1389: return u"Продолжение поиска";
    case 1466: return u"Включение/Выключение";
    case 1495: return u"Запись в архив";
    case 1503: return u"Измерения джиттера";
    case 1561: return u"Нормы по Приказу №92";
    case 32772: return u"Анализ";
    case 32774: return u"Отчеты";
    case 32775: return u"Сброс индикаторов";
    case 32781: return u"Ввод дефектов";
    case 32782: return u"Ввод ошибок";
    case 32785: return u"Пауза";
    case 32786: return u"Настройка";
    case 32787: return u"Размер окна";
    case 32805: return u"Открыть";
    case 32807: return u"Каналы ТЧ";
    default: return CString();
    }
}

void CBDialog::ShowMyToolTip(UINT id, int x) {
    CRect bar(0, 0, 0, 0);
    if (ToolbarExists()) {
        m_CommandBar.GetWindowRect(&bar);
        ScreenToClient(&bar);
    }
    // The offset counts from the bar's left edge in client coordinates: with the bar at 51, an
    // offset of 30 puts the tip at 81, just below the bar.
    m_ToolTip.ShowMyToolTip(int(id), GetToolTipText(id), bar.left + x, bar.bottom);
}

void CBDialog::ShowMyToolTip(CWnd* button, int) {
    if (!button || !button->m_hWnd)
        return;
    CRect r;
    button->GetWindowRect(&r);
    ScreenToClient(&r);
    m_ToolTip.ShowMyToolTip(button->GetDlgCtrlID(), GetToolTipText(UINT(button->GetDlgCtrlID())), r.left, r.bottom);
}

#ifndef Q5_DESKTOP // the desktop body also passes F1 on and greys the menu
BOOL CBDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE)
        DestroyPopupMenu();
    if (SwallowedReturn(*msg))
        return TRUE;
    // Both forms of the help request end here. Passed on, the F1 key would make the default window
    // procedure raise WM_HELP and ask for help a second time.
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        OnHelpMF();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
#endif

LRESULT CBDialog::WindowProc(UINT msg, WPARAM w, LPARAM l) {
#ifdef Q5_DESKTOP
    if (RelayoutTimerMessage(msg, w, l))
        return 0;
#endif
    // Runs ahead of the message map: a break still lets the map see the message, a return ends it
    // here.
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_EXITMENULOOP:
        DestroyPopupMenu();
        break;
    case WM_CHILD_HOVER:
        // Tested first, because with this marker the first parameter is a window handle, which
        // could also pass for a positive id. Otherwise a positive value is a button id and the
        // second parameter its offset along the bar: 32785 with 60 shows the pause text 60 pixels
        // in. Zero or less brings an empty text.
        if (l == 0x7FFFFFFF)
            ShowMyToolTip(CWnd::FromHandle(reinterpret_cast<HWND>(w)), 0);
        else if (int(w) > 0)
            ShowMyToolTip(UINT(w), int(l));
        else
            m_ToolTip.ShowMyToolTip(int(w), CString(), 0, 0);
        return 0;
    case WM_FTDI_LINK_ERRORS:
        if (m_pAboutDlg && m_pAboutDlg->m_hWnd)
            m_pAboutDlg->PostMessage(msg, w, l);
        break;
    case WM_COLORS_CHANGED:
        SetColorsAndLW();
        PaintPictures();
        break;
    case WM_DATATHREAD_SECOND:
        // The one place a live second reaches a window: once, and never to a
        // window that shows a stored session (its seconds are not the
        // recording's that may run beside it).
        if (!ShowsStoredSession())
            OnNewData(UINT(w));
        return 0;
    case WM_SETFOCUS: {
        // The base class handles the focus first; its result is kept and returned after the main
        // window and the pause button have been brought up to date.
        const LRESULT r = CDialog::WindowProc(msg, w, l);
        SendToMain(WM_MEASWND_REFRESH, 0, 0);
        SetBtnStopFrame();
        return r;
    }
    default:
        break;
    }
    return CDialog::WindowProc(msg, w, l);
}
