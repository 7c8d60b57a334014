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
inline int CableTimeSeriesKind(CGlobals& g) {
    int kind = 0;
    if (g.m_Mode & 4)
        kind = g.m_pSource ? g.m_pSource->GetSavedRegAnalog() : 0;
    else if (g.m_pGeneralReg)
        kind = g.m_pGeneralReg->bRegKind;
    return kind >= 6 && kind <= 8 ? kind : 0;
}

// The window before its run: the session start, its last second, the
// interval and the cursor's second (second < 0: the newest).
inline CProcA* MakeCableProcAWindow(CGlobals* g, UINT toolbar, int second = -1, int interval = -1) {
    const bool live = (g->m_Mode & 1) != 0;
    if (live) {
        g->m_FirstInterval = 0;
        g->m_LastInterval = 8;
    }
    auto* w = new CProcA(nullptr, kCableProcATemplate, 0, toolbar, g);
    const SYSTEMTIME* start = g->GetSysTimeStart();
    // Live the window counts the seconds itself (one less); stored it gets the last one.
    const int seconds = live || !g->m_pSource ? g->m_LiveSec : std::max(int(g->m_pSource->GetRecCount(0, 0)) - 1, 0);
    const int newest = std::max(live ? seconds - 1 : seconds, 0);
    w->SetGraphTimeSec(start ? *start : SYSTEMTIME{}, seconds, interval < 0 ? std::max(g->m_FirstInterval, 0) : interval,
                       second < 0 ? newest : std::min(second, newest));
    return w;
}

// Where the window was left: the cursor's second and the interval.
struct CableProcAPlace {
    int second = -1;
    int interval = -1;
    void Keep(const CProcA& w) {
        interval = w.GetProcessInterval();
        second = w.GetProcessCursor() * proca::IntervalSeconds(interval);
    }
};

// Cable results computed so far (the spectrum store's block count).
inline int CableResults(const CGlobals* g) {
    return g && g->m_pSpAnalog ? g->m_pSpAnalog->GetBlockCount() : 0;
}

// The records the voice-channel and cable windows list: those of both stores.
inline int RecordListSize(const CGlobals* g) {
    if (!g)
        return 0;
    return (g->m_pSpectrSgn ? g->m_pSpectrSgn->GetRecordsCount() : 0) +
           (g->m_pSpAnalog ? g->m_pSpAnalog->GetRecordsCount() : 0);
}

} // namespace q5host
