// The host's template of the result tables window: the window lays out and
// creates its own controls, so the template holds none.
#pragma once

namespace q5host {

constexpr unsigned kTablesTemplate = 2148;  // "Отчет"

void RegisterTablesResources();

} // namespace q5host
