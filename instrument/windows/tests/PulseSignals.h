// Pulses and results of the pulse measurement as the pulse tests feed them.
#pragma once

#include "ADCResult.h"
#include "PulseView.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace qentis_test {

// The sample period at the ADC rate of code 0, in ns.
inline constexpr double kPulsePeriodNs = 1.0e6 / 81920;

// A G.703-shaped pulse of amplitude u, centred at sample 20: flat to 100 ns,
// down to 0 at 140 ns. Positive pulse first, then the negative one (of u2,
// u when not given).
inline std::vector<double> Pulses(double u, double u2 = -1.0) {
    if (u2 < 0)
        u2 = u;
    std::vector<double> v(ADC_PULSE_POINTS);
    for (int j = 0; j < q5pulse::kPointsPerPulse; ++j) {
        const double t = std::fabs((j - 20) * kPulsePeriodNs);
        const double shape = t <= 100 ? 1.0 : t >= 140 ? 0.0 : (140 - t) / 40;
        v[std::size_t(j)] = u * shape;
        v[std::size_t(j + q5pulse::kPointsPerPulse)] = -u2 * shape;
    }
    return v;
}

// A result of a whole block with the attenuation `att` (codes 22 and 23) and the balance.
inline tagADCResult PulseResult(double att = 0.0, double balance = 1.0) {
    tagADCResult r{};
    r.iPoints = ADC_PULSE_POINTS;
    r.dParam[2] = att;  // code 22
    r.dParam[3] = att;  // code 23
    r.dParam[10] = balance;
    r.uPointsMark = ADC_POINTS_MARK;
    return r;
}

} // namespace qentis_test
