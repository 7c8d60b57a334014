// The host's template of the MTJ window.
#pragma once

namespace q5host {

constexpr unsigned kMTJTemplate = 2122;  // "Измерение MTJ": date 1179, parameter line 1374

void RegisterMTJResources();

} // namespace q5host
