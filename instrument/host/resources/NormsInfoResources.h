// The host's templates of the norms dialog and of the interval table.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kLimitsTemplate = 252;     // "Нормы" (the dialog loads 252 itself)
constexpr unsigned kInfoTemplate = 2113;      // "Таблица", the interval table

// The norms dialog's three controls whose ids differ between the programs:
// the signal-parameter switch, the section count's label and the first
// jitter filter.
struct LimitsIds {
    unsigned param, sectionsLabel, jitter1;
};
constexpr LimitsIds kLimitsIds{1597, 1541, 1522};
constexpr LimitsIds kDesktopLimitsIds{1599, 1532, 1535};

q5::ui::DialogTemplate LimitsTemplate(const LimitsIds& ids);
q5::ui::DialogTemplate InfoTemplate(unsigned id);
void RegisterNormsInfoResources();

} // namespace q5host
