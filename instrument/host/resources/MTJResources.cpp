#include "MTJResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

using namespace templates;

// The date and the parameter line; the graph and the three lists are made by
// the window below them.
q5::ui::DialogTemplate MTJTemplate(unsigned id) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 268, 196);
    t.items.push_back({u"STATIC", 1179, u"", 4, 4, 70, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1374, u"", 80, 4, 184, 9, WS_VISIBLE, 0});
    return t;
}

void RegisterMTJResources() { q5::ui::RegisterDialogTemplate(MTJTemplate(kMTJTemplate)); }

} // namespace q5host
