// The desktop build of the window base: an ordinary window menu instead of
// the command bar, its items greyed from the loaded session on every
// message, F1 passed on to another active window, the re-layout message
// after the last size change, and the top row held open by its own controls.
#include "BDialog.h"

#ifdef Q5_DESKTOP

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"
#include "ModuleIdentity.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Menu items of the views and of the main window that the greying touches.
constexpr UINT kAnalyserSetup = 32783;
constexpr UINT kReport = 32774;
constexpr UINT kAnalysis = 32772;
constexpr UINT kPrint = 57607;
constexpr UINT kNorms = 1561;
constexpr UINT kImpuls = 264;
constexpr UINT kSinMicDyn = 32807;
constexpr UINT kJitter = 1503;
constexpr UINT kReports = 32851;
constexpr UINT kAboutInstrument = 1001;

// The card text of the state record: offset 92, at most 64 characters.
constexpr std::size_t kCardOffset = 92;
constexpr std::size_t kCardChars = 64;

} // namespace

std::vector<MenuItemState> DesktopMenuStates(const DesktopMenuInput& in) {
    const bool setup = in.e1OrJitter || in.cable;
    const bool results = in.e1OrJitter || in.cableNED;
    return {{kAnalyserSetup, setup},   {kReport, results},       {kAnalysis, results}, {kPrint, results},
            {kNorms, results},         {kImpuls, in.impuls},     {kSinMicDyn, in.sinMicDyn},
            {kJitter, in.jitter},      {kReports, in.reportFiles}, {kAboutInstrument, in.identity}};
}

CString DesktopReportsFolder(const BYTE* stateRecord, std::size_t size) {
    if (!stateRecord || size < kCardOffset + kCardChars * sizeof(char16_t))
        return CString();
    char16_t card[kCardChars];
    std::memcpy(card, stateRecord + kCardOffset, sizeof card);
    const std::size_t length = std::find(card, card + kCardChars, u'\0') - card;
    // No terminator within the field, or no text: no card, no folder.
    if (length == 0 || length >= kCardChars)
        return CString();
    CString folder(card, int(length));
    folder.Replace(u"Q5Archive\\", u"Q5Archive\\Reports\\");
    return folder;
}

DesktopMenuInput CBDialog::DesktopMenuNow() const {
    DesktopMenuInput in;
    if (!m_pGlobals)
        return in;
    CGlobals& g = *m_pGlobals;
    if (CMainSource* s = g.m_pSource) {
        in.e1OrJitter = g.TableOrProcessIsPossible() || s->IsSavedJT();
        in.cable = s->IsSavedAnalog();
        in.cableNED = s->IsSavedA_NED();
        in.impuls = g.ImpulsIsPossible();
        in.sinMicDyn = g.SinMicDynIsPossible();
        in.jitter = g.JitterIsPossible();
    }
    const CString reports =
        DesktopReportsFolder(reinterpret_cast<const BYTE*>(g.m_pHostState), g.m_pHostState ? sizeof(tagHostState) : 0);
    in.reportFiles = !reports.IsEmpty() && CL::GetFilesLengthSimple(reports) > 0;
    in.identity = g.m_pQ5Data && g.m_pQ5Data->usSerial != 0;
    return in;
}

void CBDialog::UpdateMenuItems() {
    CMenu* menu = m_hWnd ? GetMenu() : nullptr;
    if (!menu)
        return;
    for (const MenuItemState& item : DesktopMenuStates(DesktopMenuNow()))
        menu->EnableMenuItem(item.id, MF_BYCOMMAND | (item.enabled ? MF_ENABLED : MF_GRAYED));
}

void CBDialog::InitCommandBar(int menuId, bool) {
    if (!m_pMenu) {
        m_pMenu = new (std::nothrow) CMenu;
        CL::_CHECK_MEM(m_pMenu, kMemMenu);
    }
    if (menuId != 0) {
        // A second call replaces the menu the window shows.
        if (m_pMenu->GetSafeHmenu()) {
            SetMenu(nullptr);
            m_pMenu->DestroyMenu();
        }
        m_pMenu->LoadMenu(UINT(menuId));
        SetMenu(m_pMenu);
    } else {
        if (m_pMenu->GetSafeHmenu())
            SetMenu(nullptr);
        delete m_pMenu;
        m_pMenu = nullptr;
    }
    // The orientation command does not exist on the desktop.
    if (CMenu* menu = GetMenu())
        menu->RemoveMenu(ID_ROTATE_SCREEN, MF_BYCOMMAND);
}

int CBDialog::TopRowBottom(int commandBarBottom, std::initializer_list<const CWnd*> row) const {
    // No command bar holds the row open: its own controls do, and a channel
    // mark that starts in the row, so that what is laid out below covers none.
    int bottom = commandBarBottom;
    for (const CWnd* control : row) {
        if (!control || !control->m_hWnd)
            continue;
        CRect r;
        control->GetWindowRect(&r);
        ScreenToClient(&r);
        bottom = std::max(bottom, int(r.bottom));
    }
    for (const POINT& mark : {m_MarkA, m_MarkB})
        if (mark.x != kNoMark && mark.y != kNoMark && mark.y < bottom)
            bottom = std::max(bottom, int(mark.y) + kMarkHeight);
    return bottom;
}

BOOL CBDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE)
        DestroyPopupMenu();
    if (SwallowedReturn(*msg))
        return TRUE;
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        OnHelpMF();
        // Another active window (a settings dialog over this one) shows its
        // own help too; a message already meant for it is not sent back.
        HWND active = ::GetActiveWindow();
        if (active && active != m_hWnd && msg->hwnd != active && !::IsChild(active, msg->hwnd))
            ::PostMessage(active, WM_HELP, 0, 0);
        return TRUE;
    }
    UpdateMenuItems();
    return CDialog::PreTranslateMessage(msg);
}

bool CBDialog::RelayoutTimerMessage(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_SIZE:
        // Each size change starts the wait again.
        if (m_bInitialised && LOWORD(l) != 0 && HIWORD(l) != 0)
            SetTimer(kRelayoutTimer, kRelayoutDelayMs);
        return false;
    case WM_TIMER:
        if (w != kRelayoutTimer)
            return false;
        KillTimer(kRelayoutTimer);
        PostMessage(WM_MEASWND_RELAYOUT);
        return true;
    case WM_DESTROY:
        KillTimer(kRelayoutTimer);
        return false;
    default:
        return false;
    }
}

#endif // Q5_DESKTOP
