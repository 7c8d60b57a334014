// The resources of the window framework that the host holds: the message box
// template, the profiles dialog and the measurement windows' command bar.
#pragma once

namespace q5host {

constexpr unsigned kMessageBoxTemplate = 118;  // button size 1043, picture 1714
constexpr unsigned kProfilesTemplate = 191;    // configuration profiles
// The command bar of the measurement windows (type 241) and its strip.
constexpr unsigned kMeasurementToolBar = 130;

void RegisterFrameworkResources();

} // namespace q5host
