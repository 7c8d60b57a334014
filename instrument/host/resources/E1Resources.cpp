#include "E1Resources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

// Two port columns of 96 units beside a caption column, so that the fill
// grids (52 pixels right of the structure combo, 104 wide) stay inside the
// form, and the whole form fits 480 pixels of width.
void RegisterPlugInTemplate() {
    q5::ui::DialogTemplate t =
        MakeTemplate(kPlugInTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 268, 196, u"Подключение");
    const auto add = [&t](auto... row) { AddItem(t, row...); };
    add(u"STATIC", kNoId, u"Каналы:", 4, 6, 36, 9, kLabel);
    add(u"COMBOBOX", 1203, u"", 40, 4, 70, 80, kCombo);
    add(u"STATIC", 1592, u"Проскальз.:", 116, 6, 48, 9, kLabel);
    add(u"COMBOBOX", 1524, u"", 166, 4, 96, 60, kCombo);
    add(u"STATIC", 1242, u"    Канал A", 66, 22, 96, 9, kLabel);
    add(u"STATIC", 1243, u"    Канал \u0412", 166, 22, 96, 9, kLabel);
    const char16_t* rows[] = {u"Режим", u"Линейный код", u"Подключение", u"Чувствительн.", u"Доп. усиление",
                              u"Синхр. перед.", u"Структура"};
    const unsigned ids[][2] = {{1096, 1099},   {32814, 32815}, {32812, 32813}, {32816, 32817},
                               {32818, 32819}, {1146, 1149},   {1220, 1222}};
    for (int r = 0; r < 7; ++r) {
        const short y = short(34 + 15 * r);
        add(u"STATIC", r == 0 ? 1221 : kNoId, rows[r], 4, short(y + 2), 60, 9, kLabel);
        add(u"COMBOBOX", ids[r][0], u"", 66, y, 96, 80, kCombo);
        add(u"COMBOBOX", ids[r][1], u"", 166, y, 96, 80, kCombo);
    }
    add(u"STATIC", 1234, u"Заполн. КИ", 4, 142, 60, 9, kLabel);
    add(u"STATIC", 1366, u"Неиспольз.", 4, 160, 60, 9, kLabel);
    add(u"BUTTON", 1229, u"AIS", 66, 159, 40, 10, kCheck);
    add(u"BUTTON", 1230, u"RAI", 110, 159, 40, 10, kCheck);
    add(u"BUTTON", 1235, u"AIS", 166, 159, 40, 10, kCheck);
    add(u"BUTTON", 1236, u"RAI", 210, 159, 40, 10, kCheck);
    add(u"STATIC", 1239, u"Сверхцикл", 4, 178, 60, 9, kLabel);
    add(u"BUTTON", 1197, u"ABCD", 66, 175, 44, 14, kButton);
    add(u"BUTTON", 1194, u"Si/Sa", 114, 175, 44, 14, kButton);
    add(u"BUTTON", 1198, u"ABCD", 166, 175, 44, 14, kButton);
    add(u"BUTTON", 1195, u"Si/Sa", 214, 175, 44, 14, kButton);
    add(u"STATIC", 1502, u"= Канал A", 170, 34, 90, 9, kLabel);
    q5::ui::RegisterDialogTemplate(t);
}

// The insertion window: the two error grids side by side with the error
// names between them; the window itself is stretched over the screen.
void RegisterSendErrorsTemplate() {
    q5::ui::DialogTemplate t = MakeTemplate(kSendErrorsTemplate, WS_POPUP | WS_CAPTION | WS_VISIBLE, 274, 250);
    const auto add = [&t](auto... row) { AddItem(t, row...); };
    add(u"STATIC", 1242, u"    Канал A", 44, 22, 70, 9, kLabel);
    add(u"STATIC", 1509, u"Длительность", 118, 22, 62, 9, kLabel);
    add(u"STATIC", 1243, u"    Канал \u0412", 184, 22, 70, 9, kLabel);
    add(u"STATIC", 1296, u"Дефект", 4, 36, 38, 9, kLabel);
    add(u"COMBOBOX", 1081, u"", 44, 34, 70, 100, kCombo);
    add(u"COMBOBOX", 1683, u"", 118, 34, 62, 100, kCombo);
    add(u"COMBOBOX", 1082, u"", 184, 34, 70, 100, kCombo);
    add(u"STATIC", 1510, u"Ошибки", 4, 52, 38, 9, kLabel);
    add(u"COMBOBOX", 1083, u"", 44, 50, 70, 60, kCombo);
    add(u"COMBOBOX", 1684, u"", 118, 50, 62, 100, kCombo);
    add(u"STATIC", 4300, u"", 4, 68, 100, 112, WS_VISIBLE | WS_BORDER);
    add(u"STATIC", 4400, u"", 170, 68, 100, 112, WS_VISIBLE | WS_BORDER);
    add(u"STATIC", 1416, u"Индикация", 4, 190, 46, 9, kLabel);
    add(u"COMBOBOX", 1415, u"", 52, 188, 46, 40, kCombo);
    q5::ui::RegisterDialogTemplate(t);
}
// The test pattern dialog: one block per port, one under the other. The
// slot grids (about 150 pixels wide) start at the channel label and at the
// receive anchor 12 pixels below the label; the pattern grid is centred at
// x 192 below the kind list, with its two captions before it.
void RegisterSignalTemplate() {
    q5::ui::DialogTemplate t =
        MakeTemplate(kSignalTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 226, 228, u"ПСП");
    const auto add = [&t](auto... row) { AddItem(t, row...); };
    add(u"STATIC", 1506, u"Канал В работает с настройками канала A", 4, 2, 200, 9, kLabel);
    const char16_t* label[2] = {u"    Канал A", u"    Канал В"};
    const unsigned labelId[2] = {1242, 1243}, stateId[2] = {1245, 1248}, rcAnchorId[2] = {1091, 1095};
    const unsigned trInvId[2] = {1087, 1097}, rcInvId[2] = {1085, 1089}, toTrId[2] = {1292, 1304};
    const unsigned toRcId[2] = {1294, 1306}, noteId[2] = {1246, 1247}, kindId[2] = {1086, 1092};
    const unsigned lenCaptionId[2] = {1142, 1145}, caption1Id[2] = {1492, 1497}, caption2Id[2] = {1493, 1498};
    for (int p = 0; p < 2; ++p) {
        const short y = short(12 + 108 * p);
        add(u"STATIC", labelId[p], label[p], 4, y, 50, 9, kLabel);
        add(u"STATIC", stateId[p], u"", 56, y, 50, 9, kLabel);
        add(u"STATIC", rcAnchorId[p], u"КИ приёма", 128, y, 60, 9, kLabel);
        add(u"BUTTON", trInvId[p], u"Инверсия", 4, short(y + 58), 50, 10, kCheck);
        add(u"BUTTON", toTrId[p], u"<", 58, short(y + 57), 16, 12, kButton);
        add(u"BUTTON", toRcId[p], u"В приём >", 76, short(y + 57), 46, 12, kButton);
        add(u"BUTTON", rcInvId[p], u"Инверсия", 128, short(y + 58), 50, 10, kCheck);
        add(u"STATIC", noteId[p], u"ПСП:", 4, short(y + 73), 22, 9, kLabel);
        add(u"COMBOBOX", kindId[p], u"", 28, short(y + 71), 60, 90, kCombo);
        add(u"STATIC", lenCaptionId[p], u"Число бит", 96, short(y + 73), 44, 9, kLabel);
        add(u"STATIC", caption1Id[p], u" Посл", 2, short(y + 86), 24, 9, kLabel);
        add(u"STATIC", caption2Id[p], u"  бит", 2, short(y + 95), 24, 9, kLabel);
    }
    q5::ui::RegisterDialogTemplate(t);
}
} // namespace

void RegisterE1Resources() {
    RegisterPlugInTemplate();
    RegisterSendErrorsTemplate();
    RegisterSignalTemplate();
}

} // namespace q5host
