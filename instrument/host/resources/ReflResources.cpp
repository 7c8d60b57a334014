/*
 * Builds one reflectogram form for two programs: the caller passes the template id and the set of
 * control ids that differ, while 1179 and 1427 stay fixed. Registration stores only the
 * instrument's variant, under kReflTemplate with kReflIds.
 */
#include "ReflResources.h"

#include "TemplateBuilder.h"

#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/winuser.h>

namespace q5host {

using namespace templates;

q5::ui::DialogTemplate ReflTemplate(unsigned id, const ReflIds& ids) {
    q5::ui::DialogTemplate t =
        MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_SYSMENU, 320, 240, u"Анализ кабеля: Рефлектометр");
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    t.items.push_back({u"STATIC", 1179, u"", 60, 3, 120, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1427, u"", 2, 14, 220, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", ids.templateTime, u"", 2, 24, 220, 9, WS_VISIBLE, 0});
    // A combo's height includes its dropped list, so the 80 units from y 1 reach over the rows at
    // 16, 31 and 45 only while the list is open.
    t.items.push_back({u"COMBOBOX", ids.records, u"", 270, 1, 44, 80, combo, 0});
    t.items.push_back({u"COMBOBOX", ids.templateRecords, u"", 270, 16, 44, 80, combo, 0});
    t.items.push_back({u"BUTTON", ids.templateButton, u"Шаблон", 270, 31, 44, 12,
                       DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON), 0});
    t.items.push_back({u"BUTTON", ids.templateCheck, u"Показать", 270, 45, 44, 10,
                       DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX), 0});
    return t;
}

void RegisterReflResources() { q5::ui::RegisterDialogTemplate(ReflTemplate(kReflTemplate, kReflIds)); }

} // namespace q5host
