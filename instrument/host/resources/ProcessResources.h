// The host's template of the error analysis window.
#pragma once

namespace q5host {

constexpr unsigned kProcessTemplate = 2114;  // "Анализ"

void RegisterProcessResources();

} // namespace q5host
