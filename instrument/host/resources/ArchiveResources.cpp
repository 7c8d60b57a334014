/*
 * Builds the archive browser's dialog template in one of two variants and registers it with the
 * platform layer. The desktop flag decides which control ids are used, whether the top row exists
 * and whether the close button shows. Code that looks controls up by id must therefore use the
 * same variant.
 */
#include "ArchiveResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

constexpr DWORD kEdit = DWORD(WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL);
constexpr DWORD kContextHelp = 0x400; // the caption's help button
} // namespace

// The browser lays its controls out itself; the places here are its first ones.
void RegisterArchiveResources(bool desktop) {
    q5::ui::DialogTemplate t;
    t.id = kArchiveTemplate;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.exStyle = kContextHelp;
    t.caption = u"Архив";
    t.cx = 420;
    t.cy = 300;
    // Captures t by reference, so each call appends to the one template registered at the end.
    const auto add = [&t](auto... row) { AddItem(t, row...); };
    // The desktop variant has no controls 1106, 1107 and 1674 at all, rather than hidden ones.
    if (!desktop) {
        add(u"COMBOBOX", 1106, u"", 4, 4, 100, 80, kCombo);
        add(u"COMBOBOX", 1107, u"", 108, 4, 100, 80, kCombo);
        add(u"BUTTON", 1674, u"Копировать", 212, 4, 50, 14, kButton);
    }
    // Left edge of the right column: 334 + 82 = 416 leaves 4 of the 420 units as margin.
    const short col = 334;
    add(u"BUTTON", 1157, u"Открыть", col, 22, 82, 14, kButton);
    add(u"BUTTON", 1158, u"Удалить", col, 38, 82, 14, kButton);
    add(u"BUTTON", 1159, u"Сжать до 1м", col, 54, 82, 14, kButton);
    add(u"BUTTON", 1160, u"Сжать до 15м", col, 70, 82, 14, kButton);
    add(u"BUTTON", 1162, u"Ежедневно", col, 86, 82, 14, kButton);
    add(u"BUTTON", 1518, u"Последний сеанс", col, 102, 82, 14, kButton);
    // On the desktop the button stays in the template under its id, only without WS_VISIBLE.
    add(u"BUTTON", 1539, u"Закрыть", col, 118, 82, 14, desktop ? DWORD(kButton & ~WS_VISIBLE) : kButton);
    // Here the caption changes with the id, so the two variants offer different actions in the
    // same place.
    add(u"BUTTON", desktop ? 1597 : 1696, desktop ? u"Очистить" : u"Пересчёт", col, 134, 82, 14, kButton);
    add(u"BUTTON", desktop ? 1745 : 1165, u"Открытый сеанс", col, 150, 82, 14, kButton);
    add(u"BUTTON", desktop ? 1735 : 1675, u"Все режимы", col, 166, 82, 10, kCheck);
    add(u"STATIC", 1676, u"", col, 178, 82, 90, WS_VISIBLE | WS_BORDER);
    add(u"BUTTON", desktop ? 1681 : 1677, u"Показать", col, 270, 82, 14, kButton);
    add(u"STATIC", 1163, u"", 4, 214, 160, 18, kLabel);
    add(u"STATIC", 1166, u"", 168, 214, 160, 18, kLabel);
    add(u"STATIC", 1161, u"", 4, 234, 326, 18, kLabel);
    add(u"EDIT", 1622, u"", 4, 254, 326, 12, kEdit);
    add(u"COMBOBOX", desktop ? 1782 : 1702, u"", 4, 270, 326, 80, kCombo);
    q5::ui::RegisterDialogTemplate(t);
}

} // namespace q5host
