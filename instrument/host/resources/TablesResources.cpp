#include "TablesResources.h"

#include <platform/ui.h>

namespace q5host {

void RegisterTablesResources() {
    q5::ui::DialogTemplate t;
    t.id = kTablesTemplate;
    t.caption = u"Отчет";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.cx = 320;
    t.cy = 240;
    q5::ui::RegisterDialogTemplate(t);
}

} // namespace q5host
