#include "JTFResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

// A small dialog: list, first frequency and the count text, then either the
// MTJ choices or the JTF mask in the same rows.
void RegisterJTSetupTemplate() {
    q5::ui::DialogTemplate t =
        MakeTemplate(kJTSetupTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 174, u"Настройка измерений");
    AddItem(t, u"STATIC", kNoId, u"Число частот:", 24, 6, 60, 9, kLabel);
    AddItem(t, u"COMBOBOX", 1603, u"", 90, 4, 40, 60, kCombo);
    // Room for the longest list, 39 frequencies up to 100000 Hz.
    AddItem(t, u"STATIC", 1604, u"", 4, 20, 192, 52, kLabel);
    AddItem(t, u"STATIC", kNoId, u"Начальная частота,Гц:", 4, 78, 84, 9, kLabel);
    AddItem(t, u"COMBOBOX", 1605, u"", 90, 76, 60, 100, kCombo);
    AddItem(t, u"STATIC", 1607, u"", 4, 92, 192, 9, kLabel);
    AddItem(t, u"BUTTON", 1602, u"Быстрое измерение", 4, 106, 100, 10, kCheck);
    AddItem(t, u"COMBOBOX", 1311, u"", 4, 120, 150, 60, kCombo);
    AddItem(t, u"STATIC", 1623, u"Порог ошибок (ES):", 4, 138, 84, 9, kLabel);
    AddItem(t, u"COMBOBOX", 1625, u"", 90, 136, 40, 60, kCombo);
    AddItem(t, u"STATIC", 1624, u"Шаг измерения, с:", 4, 154, 84, 9, kLabel);
    AddItem(t, u"COMBOBOX", 1626, u"", 90, 152, 40, 60, kCombo);
    AddItem(t, u"COMBOBOX", 1601, u"", 4, 106, 100, 60, kCombo);
    q5::ui::RegisterDialogTemplate(t);
}

} // namespace

// The JTF window: the date line and the mask box; the plot and the three
// lists are made by the window below the command bar.
q5::ui::DialogTemplate JTFTemplate(unsigned id) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 268, 196);
    AddItem(t, u"STATIC", 1179, u"", 120, 4, 70, 9, kLabel);
    AddItem(t, u"COMBOBOX", 1601, u"", 194, 2, 70, 60, kCombo);
    return t;
}

namespace {

// The impairment window: the port boxes under the title, then one row per
// parameter; the numeric entries are made over the right part of each row
// and the jam groups share their rows.
void RegisterDistortionTemplate() {
    q5::ui::DialogTemplate t = MakeTemplate(kDistortionTemplate, WS_POPUP | WS_CAPTION | WS_VISIBLE, 268, 196);
    AddItem(t, u"STATIC", 1460, u"Ввод искажений", 4, 22, 200, 10, kLabel);
    AddItem(t, u"BUTTON", 1459, u"Передача A от генератора", 4, 34, 120, 10, kCheck);
    AddItem(t, u"BUTTON", 1461, u"Передача \u0412 от генератора", 130, 34, 120, 10, kCheck);
    AddItem(t, u"STATIC", 1440, u"Отклонение частоты,Гц", 4, 50, 100, 9, kLabel);
    AddItem(t, u"BUTTON", 1417, u"Джиттер фазы", 4, 66, 100, 10, kCheck);
    AddItem(t, u"STATIC", 1441, u"Размах,ЕИ", 4, 82, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1442, u"Частота,Гц", 4, 98, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1496, u"Задержка,ЕИ", 4, 50, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1507, u"Сигнал ЦАП", 4, 118, 60, 9, kLabel);
    AddItem(t, u"COMBOBOX", 1430, u"", 66, 116, 80, 80, kCombo);
    AddItem(t, u"STATIC", 1450, u"Амплитуда,В", 4, 134, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1449, u"Частота,Гц", 4, 150, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1448, u"Длительность,мкс", 4, 166, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1451, u"Уровень,дБм", 4, 182, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1452, u"Частота,кГц", 4, 182, 100, 9, kLabel);
    AddItem(t, u"STATIC", 1453, u"Уровень,дБм", 4, 182, 100, 9, kLabel);
    q5::ui::RegisterDialogTemplate(t);
}
} // namespace

void RegisterJTFResources() {
    RegisterJTSetupTemplate();
    q5::ui::RegisterDialogTemplate(JTFTemplate(kJTFTemplate));
    RegisterDistortionTemplate();
}

} // namespace q5host
