/*
 * Registers the results table window as data: a popup dialog with a caption text and a record
 * list, and a window menu whose items carry the command numbers that CP862T declares.
 */
#include "P862TResources.h"

#include "P862T.h"

#include <platform/ui.h>

void RegisterP862TResources() {
    q5::ui::DialogTemplate t;
    t.id = CP862T::IDD;
    t.caption = u"P862 Таблица";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.cx = 400;
    t.cy = 260;
    // The view lays both controls out itself.
    t.items.push_back({u"STATIC", CP862T::IDC_CAPTION, u"--", 1, 2, 320, 10, WS_VISIBLE | SS_LEFTNOWORDWRAP, 0});
    // CBS_DROPDOWNLIST allows only a choice from the list, no typed text; the height of 100 covers
    // the opened list as well.
    t.items.push_back({u"COMBOBOX", CP862T::IDC_RECORDS, u"", 340, 1, 56, 100,
                       DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST), 0});
    q5::ui::RegisterDialogTemplate(t);

    using Item = q5::ui::MenuResourceItem;
    // The commands are plain numbers here, so a changed ID_ constant in CP862T has to be changed
    // here too: 1610 is ID_REPORT_PRINT, 117 is ID_DIAGRAMS.
    q5::ui::RegisterMenuResource(UINT(CP862T::kMenu),
                                 {Item(u"&Настройка", {Item(u"&Настройка анализатора", 32783),
                                                      Item(u"&Заголовки и подписи", 32847),
                                                      Item(u"&Главное меню", 32802), Item(u"Вы&ход", 57665)}),
                                  Item(u"Печа&ть", {Item(u"&Настройка анализатора", 1615), Item(u"&Результаты", 1610)}),
                                  Item(u"В &файл", {Item(u"&Настройка анализатора", 1616), Item(u"&Результаты", 32785),
                                                   Item(u"&Просмотр", 32851)}),
                                  Item(u"&Окна", {Item(u"&Диаграммы", 117)}),
                                  Item(u"&Помощь", {Item(u"&Справка  F1", 1002)})});
}
