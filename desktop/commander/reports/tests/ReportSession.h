// A stored session loaded as the commander's reports see it: one common
// set-up record (registration kind 0) in an instrument's folder of the local
// archive, its start time, and the reports folder it gets.
#pragma once

#include "../../../../instrument/core/state/tests/globals_host.h"

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

inline const CString kReportSession = u"C:\\Korvane\\Q5Archive\\Q5#0151201\\2026_12\\2026_12_15\\02_31_21\\";
inline const CString kReportFolder =
    u"C:\\Korvane\\Q5Archive\\Reports\\Q5#0151201\\2026_12\\2026_12_15\\02_31_21\\";

struct ReportSession : GlobalsHost {
    ReportSession() {
        g.m_Mode = 4;
        g.m_SessionFolder = kReportSession;
        storedStart = SYSTEMTIME{2026, 12, 2, 15, 2, 31, 21, 0};
        CL::MyCreateDirectory(kReportSession);
        tagTwoCanalData r{};
        r.bChange = 16;
        loaded = CL::SaveIniFileFullFN(kReportSession + u"TwoCanalSetup.ini", &r, sizeof r) &&
                 source.LoadTwoCanalData(kReportSession + u"TwoCanalSetup.ini", 4);
    }
    bool loaded = false;
};
