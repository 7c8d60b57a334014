// The phase-jitter generator's amplitude correction against frequency: the
// factor by which the module's amplitude code is scaled. Shared by the
// generator set-up and by the instrument's reading of a commanded record.
#pragma once

// Hidden: each library that compiles it keeps its own table.
#pragma GCC visibility push(hidden)
namespace ondrel {

inline constexpr int kPhaseJitterPoints = 13;
inline constexpr double kPhaseJitterFreqKHz[kPhaseJitterPoints] = {0,  2,  5,  10, 20, 30, 40,
                                                                   50, 60, 70, 80, 90, 100};
inline constexpr double kPhaseJitterFactor[kPhaseJitterPoints] = {1.0,   1.0,   0.962, 0.909, 0.82,  0.82, 0.862,
                                                                  0.943, 1.037, 1.172, 1.324, 1.516, 1.732};

// The factor at fKHz, linear between the table's points, held at its ends.
inline double PhaseJitterFactor(double fKHz) {
    const double* xs = kPhaseJitterFreqKHz;
    const double* ys = kPhaseJitterFactor;
    if (!(fKHz > xs[0]))
        return ys[0];
    if (fKHz >= xs[kPhaseJitterPoints - 1])
        return ys[kPhaseJitterPoints - 1];
    int i = 1;
    while (i < kPhaseJitterPoints - 1 && xs[i] < fKHz)
        ++i;
    const double dx = xs[i] - xs[i - 1];
    const double fraction = dx > 0 ? (fKHz - xs[i - 1]) / dx : 0.5;
    return ys[i - 1] + (ys[i] - ys[i - 1]) * fraction;
}

} // namespace ondrel
#pragma GCC visibility pop
