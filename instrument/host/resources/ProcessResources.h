// The host's template of the error analysis window.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kProcessTemplate = 2114;  // "Анализ"

// The template under any id (the commander has its own).
q5::ui::DialogTemplate ProcessTemplate(unsigned id);
void RegisterProcessResources();

} // namespace q5host
