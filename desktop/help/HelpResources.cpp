/*
 * Builds the help program's dialogs in code and registers them with the user interface layer,
 * together with the tool bar, its bitmap, the icons and the title. Each template is filled with
 * its items first and registered once it is complete. The numbers tie items to the code that
 * handles them, such as 1026, 1052 and 1054 in CFindText, so a change here needs the same change
 * there. All this has to run before a dialog is created from one of the templates.
 */
#include "HelpResources.h"

#include <platform/gdi.h>
#include <platform/ui.h>

namespace {

// A sizable dialog template in the program's dialog font.
q5::ui::DialogTemplate SizableTemplate(UINT id, const char16_t* caption, short cx, short cy) {
    q5::ui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    t.fontFace = u"MS Shell Dlg";
    t.cx = cx;
    t.cy = cy;
    return t;
}

} // namespace

void RegisterHelpResources(const std::string& resourceFolder, const char16_t* pageFace) {
    q5::ui::DialogTemplate help;
    help.id = 102;
    help.caption = u"Help";
    help.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    help.fontFace = pageFace;
    help.fontSize = 8;
    help.cx = 320;
    help.cy = 400;
    // Hidden: its font is the base of the page's fonts.
    help.items.push_back({u"STATIC", 1000, u"", 0, 0, 10, 8, 0, 0});
    q5::ui::RegisterDialogTemplate(help);

    q5::ui::DialogTemplate find;
    // The same number as FIND_TEMPLATE, with which CFindText is constructed.
    find.id = 149;
    find.caption = u"Найти:";
    find.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    find.fontFace = u"MS Shell Dlg";
    find.cx = 180;
    find.cy = 46;
    // The edit field above the two buttons, side by side.
    find.items.push_back({u"EDIT", 1026, u"", 6, 6, 168, 12, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0});
    find.items.push_back({u"BUTTON", 1052, u"Начать поиск", 6, 24, 80, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0});
    find.items.push_back({u"BUTTON", 1054, u"Найти далее", 94, 24, 80, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0});
    q5::ui::RegisterDialogTemplate(find);

    // The part editor: its controls above the preview, which starts at y = 280
    // and has room for a picture below them.
    q5::ui::DialogTemplate editor = SizableTemplate(148, u"Редактор", 400, 420);
    // WS_VISIBLE is left out of these shared styles and added at each item, since an item without
    // it starts hidden.
    const DWORD btn = BS_PUSHBUTTON | WS_TABSTOP, edit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    const DWORD drop = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // The order of the items is also the tab order, so an item inserted in between changes the way
    // the Tab key takes.
    auto& e = editor.items;
    e.push_back({u"BUTTON", 1070, u"Блок", 4, 2, 312, 94, WS_VISIBLE | BS_GROUPBOX, 0});
    e.push_back({u"LISTBOX", 1010, u"", 8, 12, 36, 80, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 0});
    // The height of 80 includes the dropped list; closed, the box shows a single line.
    e.push_back({u"COMBOBOX", 1053, u"", 48, 12, 28, 80, WS_VISIBLE | drop, 0});
    e.push_back({u"COMBOBOX", 1019, u"", 80, 12, 44, 80, WS_VISIBLE | drop, 0});
    e.push_back({u"EDIT", 1020, u"", 128, 12, 84, 12, WS_VISIBLE | edit, 0});
    e.push_back({u"BUTTON", 1021, u"G", 214, 12, 14, 12, WS_VISIBLE | btn, 0});
    e.push_back({u"EDIT", 1022, u"", 232, 12, 60, 12, WS_VISIBLE | edit, 0});
    e.push_back({u"BUTTON", 1023, u"P", 294, 12, 14, 12, WS_VISIBLE | btn, 0});
    // ES_NUMBER lets only digits be typed, so no sign or decimal point, but it sets no upper limit
    // on the value.
    e.push_back({u"EDIT", 1024, u"", 48, 28, 28, 12, WS_VISIBLE | edit | ES_NUMBER, 0});
    e.push_back({u"BUTTON", 1025, u"Обновить блок", 80, 28, 70, 12, WS_VISIBLE | btn, 0});
    e.push_back({u"BUTTON", 1018, u"Сохранить блок", 154, 28, 74, 12, WS_VISIBLE | btn, 0});
    e.push_back({u"BUTTON", 1011, u"Записать в файл", 232, 28, 76, 12, WS_VISIBLE | btn, 0});
    const struct {
        UINT id;
        const char16_t* text;
    } blockButtons[] = {{1012, u"Del"}, {1013, u"Up"}, {1014, u"Dn"}, {1015, u"++"},
                        {1016, u"--"},  {1017, u"L1"}, {1068, u"<>"}};
    // Seven buttons, each 24 wide with a gap of 4: x runs 48, 76, 104 and on to 216, and the last
    // button ends at 240, inside the group box that ends at 316.
    short x = 48;
    for (const auto& b : blockButtons) {
        e.push_back({u"BUTTON", b.id, b.text, x, 44, 24, 12, WS_VISIBLE | btn, 0});
        x = short(x + 28);
    }
    // ES_WANTRETURN makes Enter start a new line here instead of pressing a default button. The id
    // 1026 also occurs in template 149; ids need to differ only within one dialog.
    e.push_back({u"EDIT", 1026, u"", 48, 60, 260, 32,
                 WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_WANTRETURN | WS_TABSTOP, 0});
    e.push_back({u"BUTTON", 1073, u"Линия", 4, 98, 312, 58, WS_VISIBLE | BS_GROUPBOX, 0});
    // 0xFFFF is the usual id for labels that no code addresses, so several items may share it.
    e.push_back({u"STATIC", 0xFFFF, u"№ линии", 8, 108, 36, 8, WS_VISIBLE, 0});
    e.push_back({u"COMBOBOX", 1028, u"", 8, 118, 36, 80, WS_VISIBLE | drop, 0});
    e.push_back({u"STATIC", 0xFFFF, u"ширина", 48, 108, 30, 8, WS_VISIBLE, 0});
    e.push_back({u"COMBOBOX", 1027, u"", 48, 118, 30, 60, WS_VISIBLE | drop, 0});
    e.push_back({u"BUTTON", 1029, u"Текст слева", 82, 118, 56, 12, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0});
    e.push_back({u"STATIC", 0xFFFF, u"R         G         B", 142, 108, 66, 8, WS_VISIBLE, 0});
    e.push_back({u"EDIT", 1030, u"", 142, 118, 20, 12, WS_VISIBLE | edit | ES_NUMBER, 0});
    e.push_back({u"EDIT", 1031, u"", 164, 118, 20, 12, WS_VISIBLE | edit | ES_NUMBER, 0});
    e.push_back({u"EDIT", 1032, u"", 186, 118, 20, 12, WS_VISIBLE | edit | ES_NUMBER, 0});
    e.push_back({u"BUTTON", 1042, u"C", 210, 118, 14, 12, WS_VISIBLE | btn, 0});
    e.push_back({u"BUTTON", 1050, u"Add", 228, 118, 38, 12, WS_VISIBLE | btn, 0});
    e.push_back({u"BUTTON", 1033, u"Del", 270, 118, 38, 12, WS_VISIBLE | btn, 0});
    const struct {
        UINT radio, edit;
        const char16_t* text;
    } points[] = {{1034, 1038, u"Beg"}, {1036, 1040, u"Mdl1"}, {1037, 1041, u"Mdl2"}, {1035, 1039, u"End"}};
    // Each pair takes 28 for the radio button, 34 for the field and 4 for the gap, so x runs 8,
    // 74, 140, 206 and the last field ends at 268.
    x = 8;
    for (const auto& p : points) {
        // BS_RADIOBUTTON does not switch by itself: the dialog's code has to set and clear the
        // marks.
        e.push_back({u"BUTTON", p.radio, p.text, x, 134, 28, 10, WS_VISIBLE | BS_RADIOBUTTON | WS_TABSTOP, 0});
        e.push_back({u"EDIT", p.edit, u"", short(x + 28), 133, 34, 12, WS_VISIBLE | edit, 0});
        x = short(x + 66);
    }
    e.push_back({u"EDIT", 1051, u"", 8, 144, 300, 10, WS_VISIBLE | edit, 0});
    q5::ui::RegisterDialogTemplate(editor);

    // The chooser: sorted list on the left, preview on the right (the
    // picture from 20 pixels below the list's top), the size line between
    // the buttons.
    q5::ui::DialogTemplate chooser = SizableTemplate(150, u"Выбор", 300, 200);
    auto& c = chooser.items;
    c.push_back({u"LISTBOX", 1065, u"", 4, 4, 90, 172, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | WS_TABSTOP, 0});
    // This field and the check box lie within the area of item 1066, x 100 to 296 and y 4 to 176,
    // so moving one means checking the others.
    c.push_back({u"EDIT", 1071, u"", 100, 4, 120, 11, WS_VISIBLE | edit, 0});
    c.push_back({u"BUTTON", 1072, u"F", 224, 4, 20, 11, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0});
    c.push_back({u"STATIC", 1066, u"", 100, 4, 196, 172, WS_VISIBLE, 0});
    // Fits between the buttons: OK ends at 54, this line runs from 60 to 240 and Cancel starts at
    // 246.
    c.push_back({u"STATIC", 1067, u"-", 60, 185, 180, 8, WS_VISIBLE | SS_CENTER, 0});
    c.push_back({u"BUTTON", IDOK, u"OK", 4, 182, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0});
    c.push_back({u"BUTTON", IDCANCEL, u"Cancel", 246, 182, 50, 14, WS_VISIBLE | btn, 0});
    q5::ui::RegisterDialogTemplate(chooser);

    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&RegisterHelpResources), 129, 16, 16,
                                    {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008});
    q5::RegisterBitmapResourceFile(129, resourceFolder + "/LumetraToolbar129.bmp");
    q5::RegisterIconResourceFile(146, resourceFolder + "/LumetraIcon146.bmp", RGB(255, 0, 255));
    q5::RegisterIconResourceFile(147, resourceFolder + "/LumetraIcon147.bmp", RGB(255, 0, 255));
    q5::RegisterString(0xE000, u"Lumetra");
}
