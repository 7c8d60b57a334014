// The host's template of the MTJ window.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kMTJTemplate = 2122;  // "Измерение MTJ": date 1179, parameter line 1374

q5::ui::DialogTemplate MTJTemplate(unsigned id);
void RegisterMTJResources();

} // namespace q5host
