// The host's templates of the jitter window and the pulse shape window. Both
// windows lay their controls out themselves over the whole screen; the
// templates hold the controls their classes bind. Both use the measurement
// command bar, whose "Запись в архив" (1495) they show when a photo is allowed.
#pragma once

namespace q5host {

constexpr unsigned kJitterTemplate = 2130;  // "Джиттер"
constexpr unsigned kPulseTemplate = 2131;   // "Импульс"

void RegisterJitterPulseResources();

} // namespace q5host
