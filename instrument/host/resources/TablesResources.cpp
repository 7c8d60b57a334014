/*
 * Makes and registers a bare 320 by 240 frame captioned for the report, with its id as the only
 * parameter.
 */
#include "TablesResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

using namespace templates;

q5::ui::DialogTemplate TablesTemplate(unsigned id) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 320, 240, u"Отчет");
    return t;
}

void RegisterTablesResources() { q5::ui::RegisterDialogTemplate(TablesTemplate(kTablesTemplate)); }

} // namespace q5host
