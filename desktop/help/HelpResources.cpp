#include "HelpResources.h"

#include <platform/gdi.h>
#include <platform/ui.h>

void RegisterHelpResources(const std::string& resourceFolder) {
    q5::ui::DialogTemplate help;
    help.id = 102;
    help.caption = u"Help";
    help.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    help.fontFace = u"MS Shell Dlg";
    help.fontSize = 8;
    help.cx = 320;
    help.cy = 400;
    // Hidden: its font is the base of the page's fonts.
    help.items.push_back({u"STATIC", 1000, u"", 0, 0, 10, 8, 0, 0});
    q5::ui::RegisterDialogTemplate(help);

    q5::ui::DialogTemplate find;
    find.id = 149;
    find.caption = u"Найти:";
    find.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    find.fontFace = u"MS Shell Dlg";
    find.cx = 180;
    find.cy = 46;
    find.items.push_back({u"EDIT", 1026, u"", 6, 6, 168, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0});
    find.items.push_back({u"BUTTON", 1052, u"Начать поиск", 6, 24, 80, 14, BS_PUSHBUTTON | WS_TABSTOP, 0});
    find.items.push_back({u"BUTTON", 1054, u"Найти далее", 94, 24, 80, 14, BS_PUSHBUTTON | WS_TABSTOP, 0});
    q5::ui::RegisterDialogTemplate(find);

    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&RegisterHelpResources), 129, 16, 16,
                                    {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008});
    q5::RegisterBitmapResourceFile(129, resourceFolder + "/LumetraToolbar129.bmp");
    q5::RegisterIconResourceFile(146, resourceFolder + "/LumetraIcon146.bmp", RGB(255, 0, 255));
    q5::RegisterIconResourceFile(147, resourceFolder + "/LumetraIcon147.bmp", RGB(255, 0, 255));
    q5::RegisterString(0xE000, u"Lumetra");
}
