#include "ReflResources.h"

#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/winuser.h>

namespace q5host {

void RegisterReflResources() {
    q5::ui::DialogTemplate t;
    t.id = kReflTemplate;
    t.caption = u"Анализ кабеля: Рефлектометр";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 320;
    t.cy = 240;
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    t.items.push_back({u"STATIC", 1179, u"", 60, 3, 120, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1427, u"", 2, 14, 220, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1653, u"", 2, 24, 220, 9, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", 1543, u"", 270, 1, 44, 80, combo, 0});
    t.items.push_back({u"COMBOBOX", 1523, u"", 270, 16, 44, 80, combo, 0});
    t.items.push_back({u"BUTTON", 1660, u"Шаблон", 270, 31, 44, 12,
                       DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON), 0});
    t.items.push_back({u"BUTTON", 1652, u"Показать", 270, 45, 44, 10,
                       DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX), 0});
    q5::ui::RegisterDialogTemplate(t);
}

} // namespace q5host
