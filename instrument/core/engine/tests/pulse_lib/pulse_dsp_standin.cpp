// A stand-in of the DSP library for the pulse evaluation tests: it records
// the set-up arguments and answers the measurement with a result table the
// test scripts. Loaded by name as "PulseDspStandIn.dll".
#include "Ondrel.h"

#include <algorithm>
#include <cstdint>

namespace {

double g_setup[10] = {};
short g_setupAnswer = 1;
short g_overload = 0;
int g_measured = 0;
Val g_values[kOndrelResultCount] = {};
Nam g_names[kOndrelResultCount] = {};
double g_data[kOndrelResultCount][80] = {};
int g_count = kOndrelResultCount;

} // namespace

extern "C" {

// ---- The exports the binding looks up ----------------------------------------
ONDREL_API short E1m_Sgn_Set(double fs, double tavr, double gain, short n, short bits, double vref, double r,
                             double fLow, double fHigh, double velocity) {
    const double a[10] = {fs, tavr, gain, double(n), double(bits), vref, r, fLow, fHigh, velocity};
    std::copy(a, a + 10, g_setup);
    return g_setupAnswer;
}
ONDREL_API short E1m_Sgn(short*, double, short kind) {
    ++g_measured;
    return kind;
}
ONDREL_API short E1m_Res_Get(Val** values, Nam** names) {
    *values = g_values;
    *names = g_names;
    return short(g_count);
}
ONDREL_API short E1m_ADCovrld_Get() {
    return g_overload;
}
ONDREL_API short E1PJG(double*, double*, short*, std::uint32_t*, short*, short*, short*) {
    return 0;
}
ONDREL_API short E1G_Set(double, double, short, double, double) {
    return 0;
}
ONDREL_API short E1PlsG(double*, double*, double*, std::uint32_t*, short*, short*, short*) {
    return 0;
}
ONDREL_API short E1G(short, double*, double*, std::uint32_t*, short*, short*, short*) {
    return 0;
}

// ---- Controls of the tests ----------------------------------------------------
ONDREL_API const double* StandInSetup() {
    return g_setup;
}
ONDREL_API int StandInMeasured() {
    return g_measured;
}
ONDREL_API void StandInAnswer(short setupAnswer, short overload) {
    g_setupAnswer = setupAnswer;
    g_overload = overload;
}
// Every entry k gets the values base + k + j (j < points); a negative key
// leaves that key out of the name table; count is the table's length.
ONDREL_API void StandInResults(double base, int points, int missingKey, int count) {
    g_count = count;
    for (int k = 0; k < kOndrelResultCount; ++k) {
        g_names[k].index = std::int16_t(k == missingKey ? -1 : k);
        g_names[k].key = u"";
        g_names[k].caption = u"";
        g_values[k].x = nullptr;
        g_values[k].y = g_data[k];
        g_values[k].n = points;
        for (int j = 0; j < 80; ++j)
            g_data[k][j] = base + k + j;
    }
}

} // extern "C"
