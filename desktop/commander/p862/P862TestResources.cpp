/*
 * Describes a dialog and its menu bar in code and registers both with the platform layer, keyed by
 * the ids 117 and 138. The dialog is two drop-down lists and two statics, and the menu is a nested
 * list of popups whose leaves carry command ids. A window built from either id needs this to have
 * run first.
 */
#include "P862TestResources.h"

#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/menu.h>
#include <platform/winuser.h>

void RegisterP862TestResources() {
    q5::ui::DialogTemplate t;
    t.id = kP862TestTemplate;
    t.caption = u"P862";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
    t.cx = 400;
    t.cy = 260;
    // Shared by both lists. In a dialog template a combo box's height includes its dropped list,
    // hence the 120 and 160 units.
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    t.items.push_back({u"COMBOBOX", 1535, u"", 350, 1, 40, 120, combo, 0});
    t.items.push_back({u"COMBOBOX", 1429, u"", 280, 1, 66, 160, combo, 0});
    t.items.push_back({u"STATIC", 1375, u"A ,КИ 1", 4, 3, 40, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1179, u"00/00/00 00:00:00", 48, 3, 90, 9, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(t);

    using Item = q5::ui::MenuResourceItem;
    q5::ui::RegisterMenuResource(
        kP862TestMenu,
        {Item(u"&Настройка", {Item(u"&Настройка анализатора", 32783), Item(u"&Заголовки и подписи", 32847),
                              Item(u"&Главное меню", 32802), Item(u"Вы&ход", 57665)}),
         Item(u"Печа&ть", {Item(u"&Настройка анализатора", 1615), Item(u"&Результаты", 1610)}),
         Item(u"В &файл", {Item(u"&Настройка анализатора", 1616), Item(u"&Результаты", 32785),
                           Item(u"&Просмотр", 32851)}),
         Item(u"&Окна", {Item(u"&Оценки", 118)}), Item(u"&Помощь", {Item(u"&Справка  F1", 1002)})});
}
