// Messages between the stand-in's main screen and the host program.
#pragma once

#include <platform/ui.h>

namespace q5host {

// The main screen asks the host to start the recording (windowed run
// without a recording at start).
constexpr UINT WM_HOST_START_RECORDING = WM_APP + 1;
// The host asks the main screen to start the MTJ run of an MTJ registration
// (wParam: the port) once the acquisition thread runs, and tells it that the
// recording ends, while the acquisition thread still runs (sent).
constexpr UINT WM_HOST_START_MTJ = WM_APP + 40;
constexpr UINT WM_HOST_RECORDING_ENDS = WM_APP + 41;

// The main screen's command of the cable-analysis set-up (cable registrations).
constexpr UINT ID_HOST_CABLE_SETUP = 32997;

} // namespace q5host
