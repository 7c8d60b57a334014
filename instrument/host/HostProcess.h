// The stand-in's side of the error analysis window: the intervals it offers
// (the loaded session's lowest to highest record level; live 1 s to 1 day),
// and the window made at the newest second or at a given cursor, as after
// the interval window.
#pragma once

#include "FrameworkResources.h"
#include "Globals.h"
#include "MainSource.h"
#include "Process.h"
#include "ProcessResources.h"

#include <algorithm>

namespace q5host {

// Lowest and highest record level of the loaded session (levels 0..5 with
// records on either port); live 0 to 4.
void SetProcessIntervals(CGlobals& g);

// The session start and its seconds as the window takes them.
void ProcessSessionTime(CGlobals& g, SYSTEMTIME& start, int& seconds);

// The window at a cursor and interval (cursor < 0: the newest record at the first interval).
CBDialog* MakeProcessWindow(CGlobals* g, UINT toolbar, int cursor = -1, int interval = -1);

} // namespace q5host
