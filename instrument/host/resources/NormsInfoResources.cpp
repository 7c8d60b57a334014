#include "NormsInfoResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

constexpr DWORD kReadOnly = DWORD(WS_VISIBLE | WS_BORDER | ES_READONLY);

} // namespace

// The norms dialog: the switches and the signal-parameter block at the top
// (framed by lines under 1549 and over 1522), the limit type, duration and
// connection, the two numeric entries made beside 1155 and 1526, and the
// section count 1541/1339; the route view is placed under 1541 and the result
// text 1340 along the bottom by the dialog, so the form is as wide as the
// 480 pixels of the portrait screen.
q5::ui::DialogTemplate LimitsTemplate(const LimitsIds& ids) {
    Builder b;
    b.t.id = kLimitsTemplate;
    b.t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    b.t.caption = u"Нормы";
    b.t.cx = 264;
    b.t.cy = 236;
    b.Add(u"BUTTON", 1342, u"Нормирование по приказу №92", 4, 3, 160, 10, kCheck);
    b.Add(u"BUTTON", ids.param, u"Параметры сигнала", 4, 19, 92, 10, kCheck);
    b.Add(u"STATIC", 1546, u"Джиттер ПФ1, ЕИ", 110, 20, 70, 9, kLabel);
    b.Add(u"COMBOBOX", ids.jitter1, u"", 184, 18, 40, 120, kCombo);
    b.Add(u"STATIC", 1545, u"Откл Частоты, Гц", 4, 35, 70, 9, kLabel);
    b.Add(u"EDIT", 1548, u"", 76, 33, 28, 12, kReadOnly);
    b.Add(u"STATIC", 1547, u"Джиттер ПФ2, ЕИ", 110, 35, 70, 9, kLabel);
    b.Add(u"EDIT", 1549, u"", 184, 33, 28, 12, kReadOnly);
    b.Add(u"COMBOBOX", 1337, u"", 4, 52, 112, 60, kCombo);
    b.Add(u"COMBOBOX", 1528, u"", 120, 52, 40, 80, kCombo);
    b.Add(u"BUTTON", 1531, u"Система передачи", 166, 53, 94, 10, kCheck);
    b.Add(u"BUTTON", 1341, u"Международное соединение", 4, 67, 120, 10, kCheck);
    b.Add(u"BUTTON", 1045, u"Готовность в одном направлении", 126, 67, 136, 10, kCheck);
    b.Add(u"STATIC", 1155, u"Макс. USR,%", 4, 83, 50, 9, kLabel);
    b.Add(u"BUTTON", 1526, u"Доля нормы,%", 126, 82, 62, 10, kCheck);
    b.Add(u"STATIC", ids.sectionsLabel, u"Число участков ", 4, 100, 62, 9, kLabel);
    b.Add(u"COMBOBOX", 1339, u"", 68, 98, 28, 150, kCombo);
    b.Add(u"STATIC", 1533, u"-------", 100, 100, 60, 9, kLabel);
    b.Add(u"STATIC", 1340, u"", 4, 210, 250, 22, kLabel);
    return b.t;
}

// The interval table: one row of controls at the top (the window lays them
// out and centres the table under them).
q5::ui::DialogTemplate InfoTemplate(unsigned id) {
    Builder b;
    b.t.id = id;
    b.t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    b.t.caption = u"Таблица";
    b.t.cx = 300;
    b.t.cy = 220;
    b.Add(u"COMBOBOX", 1067, u"", 90, 1, 30, 80, kCombo);
    b.Add(u"BUTTON", 1121, u"", 124, 1, 14, 11, kButton);
    b.Add(u"BUTTON", 1114, u"", 140, 1, 14, 11, kButton);
    b.Add(u"BUTTON", 1127, u"", 156, 1, 14, 11, kButton);
    b.Add(u"BUTTON", 1124, u"", 172, 1, 14, 11, kButton);
    b.Add(u"STATIC", 1179, u"", 190, 3, 84, 9, kLabel);
    b.Add(u"STATIC", 1514, u"*", 276, 3, 6, 9, kLabel);
    b.Add(u"BUTTON", 1113, u"X", 284, 1, 12, 11, kButton);
    return b.t;
}

void RegisterNormsInfoResources() {
    q5::ui::RegisterDialogTemplate(LimitsTemplate(kLimitsIds));
    q5::ui::RegisterDialogTemplate(InfoTemplate(kInfoTemplate));
}

} // namespace q5host
