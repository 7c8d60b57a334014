/*
 * Picks the cable registration that the time series shows and builds its window from either the
 * running session or the stored one. Both paths reduce to a start time, a last second and a
 * cursor, and a place saved by Keep can be passed back as the second and interval of the next
 * window.
 */
#include "HostCableWindows.h"

namespace q5host {

int CableTimeSeriesKind(CGlobals& g) {
    int kind = 0;
    if (g.m_Mode & 4)
        kind = g.m_pSource ? g.m_pSource->GetSavedRegAnalog() : 0;
    else if (g.m_pGeneralReg)
        kind = g.m_pGeneralReg->bRegKind;
    return kind >= 6 && kind <= 8 ? kind : 0;
}

CProcA* MakeCableProcAWindow(CGlobals* g, UINT toolbar, int second, int interval) {
    const bool live = (g->m_Mode & 1) != 0;
    if (live) {
        g->m_FirstInterval = 0;
        g->m_LastInterval = 8;
    }
    auto* w = new CProcA(nullptr, kCableProcATemplate, 0, toolbar, g);
    const SYSTEMTIME* start = g->GetSysTimeStart();
    // Live the window counts the seconds itself (one less); stored it gets the last one.
    const int seconds = live || !g->m_pSource ? g->m_LiveSec : std::max(int(g->m_pSource->GetRecCount(0, 0)) - 1, 0);
    // With 10 seconds live, 10 is passed and the newest is 9; a stored session of 10 records
    // passes 9 for both.
    const int newest = std::max(live ? seconds - 1 : seconds, 0);
    w->SetGraphTimeSec(start ? *start : SYSTEMTIME{}, seconds, interval < 0 ? std::max(g->m_FirstInterval, 0) : interval,
                       second < 0 ? newest : std::min(second, newest));
    return w;
}

void CableProcAPlace::Keep(const CProcA& w) {
    interval = w.GetProcessInterval();
    // The cursor counts intervals, so it is scaled to seconds and the place survives a change of
    // interval.
    second = w.GetProcessCursor() * proca::IntervalSeconds(interval);
}

int RecordListSize(const CGlobals* g) {
    if (!g)
        return 0;
    return (g->m_pSpectrSgn ? g->m_pSpectrSgn->GetRecordsCount() : 0) +
           (g->m_pSpAnalog ? g->m_pSpAnalog->GetRecordsCount() : 0);
}

} // namespace q5host
