// Ondrel's shared state and numeric kernels, used by its measurement files
// and by its tests. Not part of the exported interface.
#pragma once

#include "Ondrel.h"
#include "peak_ratio.h"

#include <atomic>
#include <cstdint>

namespace ondrel {

// ---- Process-wide state --------------------------------------------------

// Set from another thread by E1m_Stop_Set, polled by the long loops.
extern std::atomic<std::int16_t> g_stop;
extern std::int16_t g_overload;
// Averaging time in seconds, shared by the signal and the jitter measurement.
extern double g_tavr;

inline bool StopRequested() {
    return g_stop.load(std::memory_order_relaxed) != 0;
}

Val* Results();
Nam* Names();
// Points every entry at its storage; counts are left alone.
void WireResults();
void ClearCounts(int first, int last);
// The one double of a single-value result.
double& Single(int index);

// ---- Fixed-point kernels -------------------------------------------------

struct Cplx32 {
    std::int32_t re;
    std::int32_t im;
};

inline std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
inline std::int32_t AddW(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t SubW(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t MulShift(std::int32_t a, std::int32_t b, int s) {
    return Wrap((static_cast<std::int64_t>(a) * b) >> s);
}
inline Cplx32 CMulShift(Cplx32 a, Cplx32 b, int s) {
    const std::int64_t re = static_cast<std::int64_t>(a.re) * b.re - static_cast<std::int64_t>(a.im) * b.im;
    const std::int64_t im = static_cast<std::int64_t>(a.re) * b.im + static_cast<std::int64_t>(a.im) * b.re;
    return {Wrap(re >> s), Wrap(im >> s)};
}

constexpr int kTwiddleCount = 17;
extern const std::int32_t kTwiddleCos[kTwiddleCount]; // cos(pi/2^k) - 1, Q26
extern const std::int32_t kTwiddleSin[kTwiddleCount]; // sin(pi/2^k), Q26
constexpr int kQuarterWaveSize = 16385;
const std::int16_t* QuarterWave(); // -32768 cos(2 pi i / 65536)

// In-place complex transform of n points (2n words, re/im interleaved),
// n a power of two up to 65536; d = +1 or -1. 1 done, 0 stopped.
int FixedFFT(std::int32_t* data, int n, int d);
// Real transform of 2n values packed as n complex points. Forward output:
// point 0 = (DC, Nyquist), points 1..n-1 the spectrum. 1 done, 0 stopped.
int FixedRealFFT(std::int32_t* data, int n, int d);
// Hann window 1 - cos(2 pi i / n) in Q15 on at most 65536 points; fewer than
// 4 points are left alone. Returns n, 0 when stopped.
int ApplyHannWindow(std::int32_t* x, int n);

// ---- Correlation with the probe sequence ---------------------------------

constexpr int kPrbsLength = 2046;
constexpr int kPrbsHalf = 1023;
constexpr int kPrbsListSize = 512;
// The probe: chips of x^10 + x^7 + 1, each held for two samples (+1 / -1).
void ProbeSequence(std::int8_t out[kPrbsLength]);
// Builds the positive and negative lists; false when either exceeds 512.
bool BuildPrbsIndexLists();
int PositiveCount();
int NegativeCount();
const std::int16_t* PositiveList();
const std::int16_t* NegativeList();
// out[0..2045]: correlation of the circular buffer with the +-2 sequence.
void SlidingCorrelate(const std::int32_t* buffer, std::int32_t* out);
// Moves element i to (i + shift) mod n, in place.
void RotateArray(std::int32_t* a, int n, int shift);

// ---- Small helpers -------------------------------------------------------

double PowerToDb(double x);
double Log2Floor(double x);
double LinearInterp(double x, double x0, double x1, double y0, double y1);
double RatioFactor(int a, int b);
// dt / (k T + dt), updating the previous time.
double AverageWeight(double& previousTime, double time, double tavr, double k);
inline double Smooth(double previous, double value, double weight) {
    return previous + (value - previous) * weight;
}
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
bool IntervalsOverlap(double a, double b, double c, double d);
float InterpFloat(float x, int count, const float* xs, const float* ys);
// Truncation toward zero, saturated to the int range (NaN gives 0).
int TruncInt(double v);

// Offset of a peak (0..0.5 bins) from its neighbour ratio.
double PeakOffset(double ratio);

// Calibration table of the module-side generators.
std::int16_t* Calibration();

} // namespace ondrel
