// A stand-in of the DSP library for the cable-analysis spectrum tests: it
// records the set-up and the block calls and answers with a result table
// the test scripts. Loaded by name as "RecordingDsp.dll".
#include "Ondrel.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kCapacity = 2100;
double g_setup[10] = {};
short g_setupAnswer = 1;
short g_code = 0;
short g_resAnswer = 34;
short g_overload = 0;
int g_calls = 0;
double g_lastTime = -1;
short g_lastKind = -99;
Val g_values[kOndrelResultCount] = {};
Nam g_names[kOndrelResultCount] = {};
double g_data[kOndrelResultCount][kCapacity] = {};

} // namespace

extern "C" {

ONDREL_API short E1m_Sgn_Set(double fs, double tavr, double gain, short n, short bits, double vref, double r,
                             double fLow, double fHigh, double velocity) {
    const double a[10] = {fs, tavr, gain, double(n), double(bits), vref, r, fLow, fHigh, velocity};
    std::copy(a, a + 10, g_setup);
    return g_setupAnswer;
}
ONDREL_API short E1m_Sgn(short*, double time, short kind) {
    ++g_calls;
    g_lastTime = time;
    g_lastKind = kind;
    return g_code;
}
ONDREL_API short E1m_Res_Get(Val** values, Nam** names) {
    for (int i = 0; i < kOndrelResultCount; ++i) {
        g_values[i].y = g_data[i];
        g_names[i].index = std::int16_t(i);
    }
    *values = g_values;
    *names = g_names;
    return g_resAnswer;
}
ONDREL_API short E1m_ADCovrld_Get() { return g_overload; }
ONDREL_API short E1PJG(double*, double*, short*, std::uint32_t*, short*, short*, short*) { return 0; }
ONDREL_API short E1G_Set(double, double, short, double, double) { return 0; }
ONDREL_API short E1PlsG(double*, double*, double*, std::uint32_t*, short*, short*, short*) { return 0; }
ONDREL_API short E1G(short, double*, double*, std::uint32_t*, short*, short*, short*) { return 0; }

// ---- Controls of the tests ----------------------------------------------------
ONDREL_API const double* StandInSetup() { return g_setup; }
ONDREL_API void StandInAnswers(short setup, short code, short resGet, short overload) {
    g_setupAnswer = setup;
    g_code = code;
    g_resAnswer = resGet;
    g_overload = overload;
}
// Key k holds n values, value i = first + i (n may exceed the capacity: only
// the count is set then).
ONDREL_API void StandInResult(int key, int n, double first) {
    g_values[key].n = n;
    for (int i = 0; i < std::min(n, kCapacity); ++i)
        g_data[key][i] = first + i;
}
ONDREL_API double StandInValue(int key, int i) { return g_data[key][i]; }
ONDREL_API int StandInCalls() { return g_calls; }
ONDREL_API double StandInLastTime() { return g_lastTime; }
ONDREL_API short StandInLastKind() { return g_lastKind; }
ONDREL_API void StandInReset() {
    for (auto& v : g_values)
        v.n = 0;
    g_calls = 0;
    g_setupAnswer = 1;
    g_code = 0;
    g_resAnswer = 34;
    g_overload = 0;
}

} // extern "C"
