// The samples of a pulse record as the pulse view hands them to its report.
#pragma once

#include "PulseJitterReport.h"

// n samples per pulse: the positive pulse rising by 0.1 V a sample from
// -3 V, the negative its mirror; a 10 ns step.
inline PulseReportData PulseSamples(int n) {
    PulseReportData d;
    d.hasRecord = true;
    d.record.iPoints = 2 * n;
    d.samples = n;
    d.stepNs = 10.0;
    for (int j = 0; j < n; ++j) {
        d.values[0].push_back(j * 0.1 - 3.0);
        d.values[1].push_back(3.0 - j * 0.1);
    }
    return d;
}
