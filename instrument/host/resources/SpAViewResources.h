// The host's template of the cable spectrum window: the result line, the
// date and time and the record list; the graph is made by the window.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kCableSpectrTemplate = 2140;  // "Спектр": result 1427, date 1179, records 1543

// Under any id and with the id of its record list (the commander: 1535).
q5::ui::DialogTemplate CableSpectrTemplate(unsigned id, unsigned records);
void RegisterSpAViewResources();

} // namespace q5host
