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
// The same for the JTF run of a JTF registration (wParam: the port).
constexpr UINT WM_HOST_START_JTF = WM_APP + 42;
// The main screen tells the host that the window asked for first is not
// offered (sent, wParam: its command): the program ends before anything
// more of the recording is taken.
constexpr UINT WM_HOST_FIRST_REFUSED = WM_APP + 43;

// The main screen's command of the cable-analysis set-up (cable registrations).
constexpr UINT ID_HOST_CABLE_SETUP = 32997;

// Commands of the windows that the main screen opens by name only (--open):
// the interval table (as the analysis window asks for it), the norms dialog
// (through the result tables' "Нормы"), the cable frequency response and the
// cable spectrum (each only in its registrations).
constexpr UINT ID_HOST_INTERVALS = 33011;
constexpr UINT ID_HOST_NORMS = 33012;
constexpr UINT ID_HOST_CABLE_AFC = 33013;
constexpr UINT ID_HOST_CABLE_SPECTRUM = 33014;

} // namespace q5host
