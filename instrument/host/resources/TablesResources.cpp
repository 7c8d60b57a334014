#include "TablesResources.h"

#include <platform/ui.h>

namespace q5host {

q5::ui::DialogTemplate TablesTemplate(unsigned id) {
    q5::ui::DialogTemplate t;
    t.id = id;
    t.caption = u"Отчет";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.cx = 320;
    t.cy = 240;
    return t;
}

void RegisterTablesResources() { q5::ui::RegisterDialogTemplate(TablesTemplate(kTablesTemplate)); }

} // namespace q5host
