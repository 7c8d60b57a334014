// The stand-in's reflectogram (cable analysis, A_R): the main screen's row
// that opens CReflView in the reflectometer registration or on a stored
// reflectometer session.
//
// Kept in a header, as HostWindows.h, so that the tests run the same code.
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
inline bool ReflIsPossible(CGlobals& g) {
    if (g.m_Mode & 4)
        return g.m_pSource && g.m_pSource->IsSavedA_R();
    return (g.m_Mode & 1) && g.m_pGeneralReg && g.IsRegA_R();
}

inline CBDialog* MakeReflWindow(CGlobals* g) {
    return new CReflView(nullptr, kReflTemplate, 0, kMeasurementToolBar, g);
}

} // namespace q5host
