// The stand-in's reflectogram (cable analysis, A_R): the main screen's row
// that opens CReflView in the reflectometer registration or on a stored
// reflectometer session.
#pragma once

#include "BDialog.h"
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostCable.h"
#include "MainSource.h"
#include "ReflResources.h"
#include "Reflectogram.h"

namespace q5host {

// The main screen's command that opens the reflectogram.
constexpr UINT kReflWindow = 33010;

// Live in the reflectometer registration, or a stored reflectometer session.
bool ReflIsPossible(CGlobals& g);

inline CBDialog* MakeReflWindow(CGlobals* g) {
    return new CReflView(nullptr, kReflTemplate, 0, kMeasurementToolBar, g);
}

} // namespace q5host
