// Messages between the stand-in's main screen and the host program.
#pragma once

#include <platform/ui.h>

namespace q5host {

// The main screen asks the host to start the recording (windowed run
// without a recording at start).
constexpr UINT WM_HOST_START_RECORDING = WM_APP + 1;

// The main screen's command of the cable-analysis set-up (cable registrations).
constexpr UINT ID_HOST_CABLE_SETUP = 32997;

} // namespace q5host
