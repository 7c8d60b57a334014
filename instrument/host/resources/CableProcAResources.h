// The host's template of the cable time series window.
#pragma once

namespace q5host {

constexpr unsigned kCableProcATemplate = 2115;  // the cable time series ("Анализ" in A_N, A_E, A_D)

void RegisterCableProcAResources();

} // namespace q5host
