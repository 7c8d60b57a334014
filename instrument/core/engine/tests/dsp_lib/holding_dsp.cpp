// A stand-in of the DSP library for the jitter thread tests: its phase-jitter
// measurement can be held by the test until released, whatever the stop
// request says, so that a stop meets a measurement that outlasts its waits.
// Loaded by name as "HoldingDsp.dll".
#include "Ondrel.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
bool g_hold = false;
bool g_inside = false;
int g_calls = 0;
int g_stops = 0;
int g_setups = 0;
double g_selective = -1;
unsigned g_sum = 0;

Val g_values[kOndrelResultCount] = {};
Nam g_names[kOndrelResultCount] = {};
double g_data[kOndrelResultCount][4] = {};

} // namespace

extern "C" {

ONDREL_API short E1m_PHJ_Set(double, double, double selectiveKHz, double, int, short) {
    std::lock_guard guard(g_lock);
    ++g_setups;
    g_selective = selectiveKHz;
    return 1;
}

ONDREL_API short E1m_PHJ(unsigned short* samples, double, double, short) {
    std::unique_lock guard(g_lock);
    ++g_calls;
    g_inside = true;
    g_changed.notify_all();
    g_changed.wait(guard, [] { return !g_hold; });
    g_inside = false;
    // Reads the whole buffer, as the real measurement does.
    unsigned sum = 0;
    for (int i = 0; i < 32768; ++i)
        sum += samples[i];
    g_sum = sum;
    g_data[kPHJitter_tct][0] = 0.25;
    return 4;
}

ONDREL_API short E1m_Res_Get(Val** values, Nam** names) {
    for (int i = 0; i < kOndrelResultCount; ++i) {
        g_values[i].y = g_data[i];
        g_values[i].x = g_data[i];
        g_values[i].n = i == kPHJitter_tct ? 1 : 0;
        g_names[i].index = std::int16_t(i);
    }
    *values = g_values;
    *names = g_names;
    return kOndrelResultCount;
}

ONDREL_API short E1m_Stop_Set(short) {
    std::lock_guard guard(g_lock);
    ++g_stops;
    return 1;
}

// ---- Controls of the tests ----------------------------------------------------
ONDREL_API void HoldSet(bool hold) {
    std::lock_guard guard(g_lock);
    g_hold = hold;
    g_changed.notify_all();
}
ONDREL_API void HoldWaitInside() {
    std::unique_lock guard(g_lock);
    g_changed.wait(guard, [] { return g_inside; });
}
ONDREL_API int HoldCalls() {
    std::lock_guard guard(g_lock);
    return g_calls;
}
ONDREL_API int HoldStops() {
    std::lock_guard guard(g_lock);
    return g_stops;
}
ONDREL_API int HoldSetups() {
    std::lock_guard guard(g_lock);
    return g_setups;
}
ONDREL_API double HoldSelective() {
    std::lock_guard guard(g_lock);
    return g_selective;
}

} // extern "C"
