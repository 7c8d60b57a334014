// The reports' test session for the commander's report benchmarks, with
// the message boxes answered at once.
#pragma once

#include "../desktop/commander/reports/tests/ReportSession.h"

#include <platform/msgbox.h>

struct AnsweredReportSession : ReportSession {
    AnsweredReportSession() {
        q5::SetMessageBoxHandler(
            [](const q5::MessageBoxRequest& r) { return q5::DefaultMessageBoxAnswer(r.type); });
    }
};
