#include "E1TestResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

// Two port columns of 136 units: the 175-pixel grids sit 105 pixels right of
// their anchors with the slot label beside them, so both columns fit the
// 480 pixels of the portrait screen; the receive grid ends above 456.
void RegisterTestABCDTemplate() {
    Builder b(kTestABCDTemplate, WS_POPUP | WS_CAPTION | WS_VISIBLE, 276, 236);
    b.Add(u"STATIC", 1179, u"", 160, 3, 110, 9, kLabel);
    const char16_t* port[2] = {u"Канал A", u"Канал \u0412"};
    for (unsigned p = 0; p < 2; ++p) {
        const int x = 2 + 136 * int(p);
        // The port name ends before the channel mark, 20 pixels left of the mode text.
        b.Add(u"STATIC", kNoId, port[p], x + 10, 20, 32, 9, kLabel);
        b.Add(u"STATIC", 1222 + p, u"Передача", x + 56, 20, 60, 9, kLabel);
        b.Add(u"STATIC", 1232 + p, u"ABCD по КИ", x, 34, 50, 9, kLabel);
        b.Add(u"STATIC", 1423 + 3 * p, u"", x + 116, 44, 18, 9, kLabel);
        b.Add(u"BUTTON", 1102 + 2 * p, u"Во все", x, 110, 40, 12, kButton);
        b.Add(u"BUTTON", 1103 + 2 * p, u"В выбр.", x + 42, 110, 40, 12, kButton);
        b.Add(u"STATIC", 1425 + 5 * p, u"Приём", x, 128, 30, 9, kLabel);
        b.Add(u"STATIC", 1422 + 7 * p, u"MFAS XYXX", x + 28, 128, 38, 9, kLabel);
        // Wide enough for four binary digits in the value font, apart.
        b.Add(u"STATIC", 1511 + 2 * p, u"----", x + 66, 128, 31, 9, kLabel);
        b.Add(u"STATIC", 1512 + 3 * p, u"----", x + 99, 128, 31, 9, kLabel);
        b.Add(u"STATIC", 1421 + 7 * p, u"ABCD по КИ", x, 140, 50, 9, kLabel);
        b.Add(u"STATIC", 1424 + 3 * p, u"", x + 116, 150, 18, 9, kLabel);
    }
    q5::ui::RegisterDialogTemplate(b.t);
}

// Two port columns of 122 units: the 100-pixel grids centred 100 pixels
// right of their anchors, the row captions in the 50 pixels before them.
void RegisterTestSISATemplate() {
    Builder b(kTestSISATemplate, WS_POPUP | WS_CAPTION | WS_VISIBLE, 260, 236);
    b.Add(u"STATIC", 1179, u"", 150, 3, 110, 9, kLabel);
    const char16_t* port[2] = {u"Канал A", u"Канал \u0412"};
    for (unsigned p = 0; p < 2; ++p) {
        const int x = 8 + 122 * int(p);
        b.Add(u"STATIC", 1221 + p, port[p], x + 14, 20, 60, 9, kLabel);
        b.Add(u"STATIC", 1419 + 3 * p, u"Передача", x, 32, 60, 9, kLabel);
        b.Add(u"BUTTON", 1102 + 2 * p, u"Во все", x, 120, 40, 12, kButton);
        b.Add(u"BUTTON", 1103 + 2 * p, u"В выбр.", x + 41, 120, 40, 12, kButton);
        b.Add(u"STATIC", 1420 + p, u"Приём", x, 140, 60, 9, kLabel);
    }
    q5::ui::RegisterDialogTemplate(b.t);
}

// One line of controls at the top; the window lays them out itself and
// gives the rest to the table.
void RegisterViewCycleTemplate() {
    Builder b(kViewCycleTemplate, WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 220);
    b.Add(u"BUTTON", 1131, u"A", 90, 1, 20, 11, DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX));
    b.Add(u"BUTTON", 1132, u"\u0412", 112, 1, 20, 11, DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX));
    b.Add(u"COMBOBOX", 1184, u"", 134, 1, 32, 60, kCombo);
    b.Add(u"COMBOBOX", 1679, u"", 168, 1, 28, 40, kCombo);
    b.Add(u"EDIT", 1433, u"FF", 198, 1, 16, 11, DWORD(WS_VISIBLE | WS_BORDER | ES_UPPERCASE));
    b.Add(u"BUTTON", 1387, u"", 216, 1, 14, 11, kButton);
    b.Add(u"BUTTON", 1389, u"", 232, 1, 14, 11, kButton);
    b.Add(u"STATIC", 1179, u"", 250, 3, 84, 9, kLabel);
    q5::ui::RegisterDialogTemplate(b.t);
}
} // namespace

void RegisterE1TestResources() {
    RegisterTestABCDTemplate();
    RegisterTestSISATemplate();
    RegisterViewCycleTemplate();
}

} // namespace q5host
