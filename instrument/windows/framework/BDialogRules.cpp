/*
 * Works out which buttons, menu entries, sizes and orientation codes a window is to use, and
 * leaves applying them to the caller. The results follow from the arguments, except where
 * WindowSizeStep reads system metrics and SwallowedReturn asks the target window. The state built
 * by ComputeSendButtons is meant for SendButtonsKeyChanged, which compares it with the key kept
 * from the call before.
 */
#include "BDialogRules.h"

#include <platform/winuser.h>

#include "QentisMessages.h"

SendButtonsState ComputeSendButtons(const SendButtonsInput& in) {
    SendButtonsState s;
    // A port counts only with its own defect: activeA with defectB alone shows nothing.
    s.defectShown = ((in.activeA && in.defectA) || (in.activeB && in.defectB)) && in.linkOpen && !in.regStat;
    s.errorShown = ((in.activeA && in.errorModeA != 0) || (in.activeB && in.errorModeB != 0)) && in.linkOpen &&
                   !in.regStat;
    s.resetHidden = !in.linkOpen || (in.recording && in.recordingSecond < 0) || in.regImitDelay;
    s.handEnabled = !in.pauseHeld;
    return s;
}

namespace {
struct SendButtonsKey {
    HWND toolbar = nullptr;
    tagHandState hand{};
    SendButtonsState state;
    bool set = false;
};
SendButtonsKey s_key;
} // namespace

bool SendButtonsKeyChanged(HWND toolbar, tagHandState hand, const SendButtonsState& state) {
    // The set flag makes the first call report a change even if its key equals the defaults. Of
    // the hand state only usDefect and usError are compared.
    const bool same = s_key.set && s_key.toolbar == toolbar && s_key.hand.usDefect == hand.usDefect &&
                      s_key.hand.usError == hand.usError && s_key.state == state;
    s_key = {toolbar, hand, state, true};
    return !same;
}

std::vector<PopupItem> StandardPopupItems(const PopupGates& g, UINT own) {
    const struct {
        UINT id;
        bool gate;
        const char16_t* text;
    } table[] = {
        {ID_PROCESS_WND, g.process, u"Анализ"},
        {ID_TABLES_WND, g.table, u"Отчет"},
        {ID_VIEW_CYCLE_WND, g.viewCycle, u"Просмотр КИ"},
        {ID_IMPULS_WND, g.impuls, g.cableExcE ? u"АЧХ" : u"Форма импульса"},
        {ID_JITTER_WND, g.jitter, g.reflectometer ? u"Рефлектометр" : g.cable ? u"Спектр" : u"Джиттер"},
        {ID_SEND_ERRORS_WND, g.sendErrors, u"Ввод Деф,Ош"},
        {ID_DISTORTION_WND, g.distortion, u"Ввод искажений"},
        {ID_SINMICDYN_WND, g.sinMicDyn, u"Каналы ТЧ"},
        {ID_TEST_ABCD_WND, g.testABCD, u"Биты CAS"},
        {ID_TEST_SISA_WND, g.testSISA, u"Биты Sa"},
        {ID_ROTATE_SCREEN, true, u"Повернуть экран"},
        {ID_APP_ABOUT, true, u"О приборе"},
        {ID_APP_EXIT, true, u"Выход"},
    };
    std::vector<PopupItem> items;
    for (const auto& row : table)
        if (row.gate && row.id != own)
            items.push_back({row.id, CString(row.text)});
    return items;
}

DWORD RotationCode(int w, int h, int zavovidVersion) {
    if (zavovidVersion == 305)
        return w < h ? DMDO_0 : DMDO_90;
    return w < h ? DMDO_180 : DMDO_270;
}

// With width 240 and a span from 20 to 120 the shift is (240 - 100) / 2 - 20 = 50, which moves the
// span to 70..170.
int CenterShift(int width, int left, int right) {
    return (width - (right - left)) / 2 - left;
}

// Step 1 is 8 wider and 44 lower than step 0: 246 by 222 instead of 238 by 266, before the metrics
// and the toolbar are added.
CSize WindowSizeStep(int k, int toolbarHeight) {
    return CSize(::GetSystemMetrics(SM_CXVSCROLL) + 238 + 8 * k,
                 ::GetSystemMetrics(SM_CYCAPTION) + toolbarHeight + ::GetSystemMetrics(SM_CYHSCROLL) + 266 - 44 * k);
}

bool SwallowedReturn(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN)
        return false;
    // Without a target window the code is 0, so the Return is swallowed.
    const LRESULT code = msg.hwnd ? ::SendMessage(msg.hwnd, WM_GETDLGCODE, msg.wParam, 0) : 0;
    return (code & DLGC_WANTALLKEYS) == 0;
}
