// The host's template of the reflectogram window (cable analysis, A_R): the
// window lays its controls out itself; the template holds the ones it binds.
#pragma once

#include <platform/ui.h>

namespace q5host {

// Result line 1427, date and time 1179, records 1543, template records 1523,
// template box 1652, "Шаблон" 1660, template date and time 1653.
constexpr unsigned kReflTemplate = 374;

// The ids that differ between the instrument and the commander: records,
// template records, template box, template button, template date and time.
struct ReflIds {
    unsigned records, templateRecords, templateCheck, templateButton, templateTime;
};
constexpr ReflIds kReflIds{1543, 1523, 1652, 1660, 1653};
constexpr ReflIds kDesktopReflIds{1535, 1717, 1792, 1793, 1428};

q5::ui::DialogTemplate ReflTemplate(unsigned id, const ReflIds& ids);
void RegisterReflResources();

} // namespace q5host
