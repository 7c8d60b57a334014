/*
 * Builds the cable spectrum form around a record list whose id the caller chooses, and registers
 * it with 1543 under kCableSpectrTemplate.
 */
#include "SpAViewResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

using namespace templates;

q5::ui::DialogTemplate CableSpectrTemplate(unsigned id, unsigned records) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 220, u"Спектр");
    t.items.push_back({u"STATIC", 1427, u"", 2, 14, 296, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1179, u"", 134, 3, 70, 9, WS_VISIBLE, 0});
    // CBS_DROPDOWNLIST lets the user pick a listed record but not type one.
    t.items.push_back({u"COMBOBOX", records, u"", 250, 1, 40, 80,
                       DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST), 0});
    return t;
}

void RegisterSpAViewResources() { q5::ui::RegisterDialogTemplate(CableSpectrTemplate(kCableSpectrTemplate, 1543)); }

} // namespace q5host
