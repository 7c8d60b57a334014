// The host's template of the cable time series window.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kCableProcATemplate = 2115;  // the cable time series ("Анализ" in A_N, A_E, A_D)

q5::ui::DialogTemplate CableProcATemplate(unsigned id);
void RegisterCableProcAResources();

} // namespace q5host
