// The host's template of the result tables window: the window lays out and
// creates its own controls, so the template holds none.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kTablesTemplate = 2148;  // "Отчет"

q5::ui::DialogTemplate TablesTemplate(unsigned id);
void RegisterTablesResources();

} // namespace q5host
