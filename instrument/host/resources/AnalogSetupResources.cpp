#include "AnalogSetupResources.h"

#include "TemplateBuilder.h"

#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/winuser.h>

namespace q5host {

using namespace templates;

// Settings of the ADC on top, the norm table below it with its two column
// headers, the generator rows and the masks/template button at the bottom.
// Rows that never show together share their place: the velocity row stands
// on the level row (A_R only), the A_F level on the A_D level row.
q5::ui::DialogTemplate AnalogSetupTemplate(const AnalogSetupIds& ids) {
    q5::ui::DialogTemplate t =
        MakeTemplate(ids.templateId, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER | DS_MODALFRAME | DS_CENTER, 240, 196, u"Настройка измерений");
    const DWORD label = WS_VISIBLE;
    const DWORD box = DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
    const DWORD list = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    const unsigned none = 0xFFFF;
    t.items.push_back({u"STATIC", ids.title, u"", 4, 3, 232, 10, label, 0});
    t.items.push_back({u"STATIC", none, u"Усиление,дБ", 4, 19, 54, 9, label, 0});
    t.items.push_back({u"COMBOBOX", ids.gain, u"", 60, 17, 34, 80, list, 0});
    t.items.push_back({u"STATIC", ids.rangeLabel, u"Диапазон, МГц", 104, 19, 64, 9, label, 0});
    t.items.push_back({u"COMBOBOX", ids.range, u"", 170, 17, 44, 80, list, 0});
    t.items.push_back({u"STATIC", none, u"Подключение АЦП", 4, 35, 74, 9, label, 0});
    t.items.push_back({u"COMBOBOX", ids.plug, u"", 80, 33, 72, 40, list, 0});
    t.items.push_back({u"BUTTON", ids.average, u"Усреднение за 15с", 4, 50, 86, 10, box, 0});
    t.items.push_back({u"BUTTON", ids.generator, u"Генератор", 104, 50, 56, 10, box, 0});
    t.items.push_back({u"BUTTON", ids.norms, u"Нормы", 170, 50, 50, 10, box, 0});
    t.items.push_back({u"STATIC", ids.upper, u"Норма сверху", 66, 66, 60, 9, label, 0});
    t.items.push_back({u"STATIC", ids.lower, u"Норма снизу", 130, 66, 60, 9, label, 0});
    t.items.push_back({u"STATIC", ids.level, u"Уровень, дБм   ", 4, 80, 64, 9, label, 0});
    t.items.push_back({u"STATIC", ids.velocity, u"Скорость распространения\nсигнала, м/мкс", 4, 78, 100, 27, label, 0});
    t.items.push_back({u"STATIC", ids.freq, u"Частота, кГц   ", 4, 96, 64, 9, label, 0});
    t.items.push_back({u"STATIC", ids.atten, u"Затухание, дБ  ", 4, 112, 64, 9, label, 0});
    t.items.push_back({u"STATIC", ids.prot, u"Защищенность,дБ", 4, 128, 72, 9, label, 0});
    t.items.push_back({u"STATIC", 1451, u"Уровень, дБм", 4, 146, 64, 9, label, 0});
    t.items.push_back({u"STATIC", 1453, u"Уровень, дБм", 4, 146, 64, 9, label, 0});
    t.items.push_back({u"STATIC", 1452, u"Частота, кГц", 4, 162, 64, 9, label, 0});
    t.items.push_back({u"BUTTON", ids.gauge, u"Маски", 4, 178, 60, 13,
                       DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON), 0});
    return t;
}

void RegisterAnalogSetupResources() { q5::ui::RegisterDialogTemplate(AnalogSetupTemplate(kAnalogSetupIds)); }

} // namespace q5host
