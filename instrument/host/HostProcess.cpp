/*
 * Prepares the error analysis window: the range of record levels to offer, the session's start and
 * length from live or stored data, and the window itself.
 */
#include "HostProcess.h"

namespace q5host {

void SetProcessIntervals(CGlobals& g) {
    g.m_FirstInterval = 0;
    g.m_LastInterval = 4;
    if ((g.m_Mode & 1) || !g.m_pSource)
        return;
    int low = -1, high = -1;
    for (int level = 0; level < 6; ++level)
        for (int port = 0; port < 2; ++port)
            if (g.m_pSource->GetRecCount(port, level) > 0) {
                if (low < 0)
                    low = level;
                high = level;
            }
    // With no records low stays -1 and the preset 0 to 4 holds; records at levels 1 and 3 alone
    // give 1 to 3.
    if (low >= 0) {
        g.m_FirstInterval = low;
        g.m_LastInterval = high;
    }
}

void ProcessSessionTime(CGlobals& g, SYSTEMTIME& start, int& seconds) {
    const bool live = (g.m_Mode & 1) != 0;
    const SYSTEMTIME* s = g.GetSysTimeStart();
    start = s ? *s : SYSTEMTIME{};
    seconds = live ? g.m_LiveSec : (g.m_pSource ? int(g.m_pSource->GetSavedSeconds()) : 0);
}

// The range is set first because the opening at the newest second, taken when either argument is
// negative, uses m_FirstInterval.
CBDialog* MakeProcessWindow(CGlobals* g, UINT toolbar, int cursor, int interval) {
    SetProcessIntervals(*g);
    auto* w = new CProcess(nullptr, kProcessTemplate, 0, toolbar, g);
    SYSTEMTIME start;
    int seconds;
    ProcessSessionTime(*g, start, seconds);
    if (cursor < 0 || interval < 0)
        w->SetGraphTimeSec(start, seconds, std::max(g->m_FirstInterval, 0), std::max(seconds - 1, 0));
    else
        w->SetGraphTime(start, seconds, interval, cursor);
    return w;
}

} // namespace q5host
