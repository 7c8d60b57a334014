#include "SinMicDynResources.h"

#include "SinMicDynIds.h"


#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/menu.h>
#include <platform/winuser.h>

namespace vn4 {

namespace {

using q5::ui::DialogItem;

// The window in dialog units: the two ports side by side at the top (the
// label row, then the transmitting grid, "Прием" and the receiving grid,
// which the window places below their labels), a separator, the signal
// row, the P.862 row in the same place (never shown together with the
// levels), the buttons, and the result texts below them, placed by the
// window.
void RegisterTemplate() {
    q5::ui::DialogTemplate t;
    t.id = kSinMicDynTemplate;
    t.caption = u"Каналы ТЧ";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    t.cx = 420;
    t.cy = 300;
    const DWORD text = WS_VISIBLE;
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD list = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    auto add = [&t](const char16_t* cls, UINT id, const char16_t* caption, int x, int y, int cx, int cy,
                    DWORD style) {
        t.items.push_back(DialogItem{cls, id, caption, short(x), short(y), short(cx), short(cy), style, 0});
    };
    // Date and time, then the record choice.
    add(u"STATIC", smd::kDateTime, u"00/00/00 00:00:00", 250, 5, 110, 10, text | SS_RIGHT);
    add(u"COMBOBOX", smd::kRecords, u"", 366, 3, 48, 120, list);
    // The ports: the mark sits left of the line-role text.
    for (int p = 0; p < 2; ++p) {
        const int x = p == 0 ? 20 : 224;
        add(u"STATIC", smd::kRole[p], p == 0 ? u"Type A" : u"Type B", x, 22, 60, 10, text);
        add(u"BUTTON", smd::kCasButton[p], u"CAS", x + 64, 20, 30, 13, button);
        add(u"STATIC", smd::kCasText[p], u"CAS     ", x + 100, 22, 80, 10, text);
        add(u"STATIC", smd::kReceive[p], u"Прием", x - 16, 92, 40, 10, text);
    }
    // The signal row.
    add(u"STATIC", smd::kSignalLabel, u"Сигнал", 6, 176, 50, 10, text);
    add(u"COMBOBOX", smd::kSignal, u"", 6, 187, 60, 120, list);
    add(u"STATIC", smd::kLevelLabel, u"Уровень,дБм0", 76, 176, 64, 10, text);
    add(u"COMBOBOX", smd::kLevel, u"", 76, 187, 50, 160, list);
    add(u"STATIC", smd::kFreqLabel[0], u"Частота,Гц", 146, 176, 60, 10, text);
    add(u"STATIC", smd::kFreqLabel[1], u"Частота2,Гц", 246, 176, 60, 10, text);
    // The P.862 row, in the same place.
    add(u"STATIC", smd::kSampleLabel, u"Образец", 76, 176, 60, 10, text);
    add(u"COMBOBOX", smd::kSample, u"", 76, 187, 80, 120, list);
    add(u"STATIC", smd::kDtmfLabel, u"DTMF,дБм0", 166, 176, 60, 10, text);
    add(u"COMBOBOX", smd::kDtmf, u"", 166, 187, 50, 160, list);
    add(u"STATIC", smd::kPeakLabel, u"ПикУровень,дБм0", 236, 176, 80, 10, text);
    add(u"COMBOBOX", smd::kPeak, u"", 236, 187, 50, 160, list);
    // The buttons.
    add(u"BUTTON", smd::kSpectrum, u"Спектр", 6, 210, 50, 14, button);
    add(u"BUTTON", smd::kResponse, u"АЧХ", 60, 210, 50, 14, button);
    add(u"BUTTON", smd::kDiagrams, u"Диагр", 114, 210, 50, 14, button);
    add(u"BUTTON", smd::kEstimates, u"Оценки", 168, 210, 50, 14, button);
    add(u"BUTTON", smd::kStart, u"Старт", 222, 210, 50, 14, button);
    add(u"BUTTON", smd::kMasks, u"Маски", 364, 210, 50, 14, button);
    q5::ui::RegisterDialogTemplate(t);
}

void RegisterMenu() {
    using Item = q5::ui::MenuResourceItem;
    q5::ui::RegisterMenuResource(
        kSinMicDynMenu,
        {Item(u"&Настройка", {Item(u"&Настройка анализатора", 32783), Item(u"&Заголовки и подписи", 32847),
                               Item(u"&Главное меню", 32802), Item(u"Вы&ход", 57665)}),
         Item(u"Печа&ть", {Item(u"&Настройка анализатора", 1615), Item(u"&Результаты", 1610)}),
         Item(u"В &файл", {Item(u"&Настройка анализатора", 1616), Item(u"&Результаты", 32785),
                            Item(u"&Просмотр", 32851)}),
         Item(u"&Помощь", {Item(u"&Справка  F1", 1002), Item(u"О &приборе", 1001)})});
}

} // namespace

void RegisterSinMicDynResources() {
    RegisterTemplate();
    RegisterMenu();
}

} // namespace vn4
