// The host's templates of the jitter window and the pulse shape window. Both
// windows lay their controls out themselves over the whole screen; the
// templates hold the controls their classes bind. Both use the measurement
// command bar, whose "Запись в архив" (1495) they show when a photo is allowed.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kJitterTemplate = 2130;  // "Джиттер"
constexpr unsigned kPulseTemplate = 2131;   // "Импульс"

q5::ui::DialogTemplate JitterTemplate(unsigned id);
q5::ui::DialogTemplate PulseTemplate(unsigned id);
void RegisterJitterPulseResources();

} // namespace q5host
