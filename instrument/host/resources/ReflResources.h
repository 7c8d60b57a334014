// The host's template of the reflectogram window (cable analysis, A_R): the
// window lays its controls out itself; the template holds the ones it binds.
#pragma once

namespace q5host {

// Result line 1427, date and time 1179, records 1543, template records 1523,
// template box 1652, "Шаблон" 1660, template date and time 1653.
constexpr unsigned kReflTemplate = 374;

void RegisterReflResources();

} // namespace q5host
