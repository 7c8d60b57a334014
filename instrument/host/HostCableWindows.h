// The stand-in's side of the cable time series: in the cable registrations
// A_N, A_E and A_D the analysis command opens CProcA instead of the E1
// analysis window, at the newest second or where the last one was left, and
// every new cable result is announced to the open window (WM_ANALOG_BLOCK).
#pragma once

#include "CableProcAResources.h"
#include "Globals.h"
#include "MainSource.h"
#include "ProcA.h"
#include "SpAnalog.h"
#include "VoiceStore.h"

#include <algorithm>

namespace q5host {

// The cable registration kind (6..8) the time series shows now, or 0.
int CableTimeSeriesKind(CGlobals& g);

// The window before its run: the session start, its last second, the
// interval and the cursor's second (second < 0: the newest).
CProcA* MakeCableProcAWindow(CGlobals* g, UINT toolbar, int second = -1, int interval = -1);

// Where the window was left: the cursor's second and the interval.
struct CableProcAPlace {
    int second = -1;
    int interval = -1;
    void Keep(const CProcA& w);
};

// Cable results computed so far (the spectrum store's block count).
inline int CableResults(const CGlobals* g) {
    return g && g->m_pSpAnalog ? g->m_pSpAnalog->GetBlockCount() : 0;
}

// The records the voice-channel and cable windows list: those of both stores.
int RecordListSize(const CGlobals* g);

} // namespace q5host
