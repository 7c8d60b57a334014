// Ondrel's frame: the process-wide state, the result tables, the stop flag
// and the fixed-point kernels shared by the measurements.
#include "ondrel_internal.h"

#include "fixed_fft.h"
#include "ResultCaptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondrel {

// Holds the state and numeric tools that the measurements share. WireResults points the result
// entries at static storage, the measurements fill that storage and set the counts, and
// E1m_Res_Get hands the same tables to the caller. The transforms work in place on 32-bit integers
// with 64-bit products; FixedRealFFT wraps FixedFFT with a step that separates or joins the
// spectrum of packed real values. BuildPrbsIndexLists must run before SlidingCorrelate, which
// reads its lists. Long loops poll g_stop and return 0 once it is set, leaving their data partly
// processed.
std::atomic<std::int16_t> g_stop{0};
std::int16_t g_overload = 0;
double g_tavr = 0.0;

namespace {

// Result storage: one double per single-value entry, arrays for the others.
struct ResultStorage {
    // Indexed by result number, so array results have a slot here too, though WireResults points
    // them elsewhere.
    double single[kOndrelResultCount] = {};
    double oscX[2048], oscY[2048];
    double specX[256], specY[256];
    double afcX[102], afcY[102], ifcY[102];
    double rndX[1023], rndY[1023];
    double phjOscX[131072], phjOscY[131072];
    // One x fewer than y, so a writer of 512 bands must skip the last frequency.
    double phjSpecX[511], phjSpecY[512];
    double plsX[2048], plsY[2048];
};
ResultStorage g_store;
Val g_val[kOndrelResultCount] = {};

// The name table is built from the one caption table; only the wide-band
// phase jitter keeps the library's own caption.
struct NameTable {
    Nam rows[kOndrelResultCount];
    NameTable() {
        const tagResultCaption* table = ResultCaptionRows();
        for (int i = 0; i < kOndrelResultCount; ++i)
            rows[i] = {table[i].caption, table[i].identifier, table[i].key};
        // Must follow the loop, which would otherwise overwrite it with the table's caption.
        rows[kPHJitter_tct].caption = DSP_PHASE_JITTER_CAPTION;
    }
};
// The constructor above indexes the caption table by result number, so both counts have to change
// together.
static_assert(kOndrelResultCount == RESULT_CAPTION_COUNT);
NameTable g_nam;

std::int16_t g_positive[kPrbsListSize];
std::int16_t g_negative[kPrbsListSize];
int g_positiveCount = 0;
int g_negativeCount = 0;

std::int16_t g_calibration[512] = {};

struct QuarterWaveTable {
    std::int16_t v[kQuarterWaveSize];
    QuarterWaveTable() {
        // The negative cosine is stored because -32768 fits 16 bits and +32768 does not. Entry 0
        // is -32768 and entry 16384, the quarter turn, is 0.
        for (int i = 0; i < kQuarterWaveSize; ++i)
            v[i] = static_cast<std::int16_t>(std::lround(-32768.0 * std::cos(2.0 * M_PI * i / 65536.0)));
    }
};

std::int32_t TwiddleQ26(double v) {
    // The factor is 2^26. The largest entry in size, cos(pi) - 1 = -2, becomes -134217728 and
    // leaves ample headroom in 32 bits.
    return static_cast<std::int32_t>(std::lround(v * 67108864.0));
}

} // namespace

const std::int32_t kTwiddleCos[kTwiddleCount] = {
    TwiddleQ26(std::cos(M_PI / 1) - 1),     TwiddleQ26(std::cos(M_PI / 2) - 1),
    TwiddleQ26(std::cos(M_PI / 4) - 1),     TwiddleQ26(std::cos(M_PI / 8) - 1),
    TwiddleQ26(std::cos(M_PI / 16) - 1),    TwiddleQ26(std::cos(M_PI / 32) - 1),
    TwiddleQ26(std::cos(M_PI / 64) - 1),    TwiddleQ26(std::cos(M_PI / 128) - 1),
    TwiddleQ26(std::cos(M_PI / 256) - 1),   TwiddleQ26(std::cos(M_PI / 512) - 1),
    TwiddleQ26(std::cos(M_PI / 1024) - 1),  TwiddleQ26(std::cos(M_PI / 2048) - 1),
    TwiddleQ26(std::cos(M_PI / 4096) - 1),  TwiddleQ26(std::cos(M_PI / 8192) - 1),
    TwiddleQ26(std::cos(M_PI / 16384) - 1), TwiddleQ26(std::cos(M_PI / 32768) - 1),
    TwiddleQ26(std::cos(M_PI / 65536) - 1),
};
const std::int32_t kTwiddleSin[kTwiddleCount] = {
    0,
    TwiddleQ26(std::sin(M_PI / 2)),
    TwiddleQ26(std::sin(M_PI / 4)),
    TwiddleQ26(std::sin(M_PI / 8)),
    TwiddleQ26(std::sin(M_PI / 16)),
    TwiddleQ26(std::sin(M_PI / 32)),
    TwiddleQ26(std::sin(M_PI / 64)),
    TwiddleQ26(std::sin(M_PI / 128)),
    TwiddleQ26(std::sin(M_PI / 256)),
    TwiddleQ26(std::sin(M_PI / 512)),
    TwiddleQ26(std::sin(M_PI / 1024)),
    TwiddleQ26(std::sin(M_PI / 2048)),
    TwiddleQ26(std::sin(M_PI / 4096)),
    TwiddleQ26(std::sin(M_PI / 8192)),
    TwiddleQ26(std::sin(M_PI / 16384)),
    TwiddleQ26(std::sin(M_PI / 32768)),
    TwiddleQ26(std::sin(M_PI / 65536)),
};

const std::int16_t* QuarterWave() {
    static const QuarterWaveTable table;
    return table.v;
}

std::int16_t* Calibration() {
    return g_calibration;
}

Val* Results() {
    return g_val;
}
Nam* Names() {
    return g_nam.rows;
}

double& Single(int index) {
    return g_store.single[index];
}

void WireResults() {
    // Every entry first gets its single slot and no x; the assignments below then replace the
    // array results, so they must come after this loop.
    for (int i = 0; i < kOndrelResultCount; ++i) {
        g_val[i].x = nullptr;
        g_val[i].y = &g_store.single[i];
    }
    g_val[kOsc_V_us].x = g_store.oscX;
    g_val[kOsc_V_us].y = g_store.oscY;
    g_val[kS_dBm_kHz].x = g_store.specX;
    g_val[kS_dBm_kHz].y = g_store.specY;
    g_val[kAFC_dB_kHz].x = g_store.afcX;
    g_val[kAFC_dB_kHz].y = g_store.afcY;
    g_val[kIFC_dB_kHz].x = g_store.afcX; // shares the frequencies of the response
    g_val[kIFC_dB_kHz].y = g_store.ifcY;
    g_val[kRnd_pc_m].x = g_store.rndX;
    g_val[kRnd_pc_m].y = g_store.rndY;
    g_val[kPHJ_tct_us].x = g_store.phjOscX;
    g_val[kPHJ_tct_us].y = g_store.phjOscY;
    g_val[kPHJ_tct_lgHz].x = g_store.phjSpecX;
    g_val[kPHJ_tct_lgHz].y = g_store.phjSpecY;
    g_val[kPls_V_ns].x = g_store.plsX;
    g_val[kPls_V_ns].y = g_store.plsY;
}

void ClearCounts(int first, int last) {
    // Both ends are included. Only the counts go to zero; the stored values stay, and the running
    // averages rely on that.
    for (int i = first; i <= last; ++i)
        g_val[i].n = 0;
}

// ---- Transforms ----------------------------------------------------------

namespace {
int Log2Of(int n) {
    int k = 0;
    while ((1 << k) < n)
        ++k;
    return k;
}
} // namespace

namespace {
// Twiddles of each pass, forward and backward.
const std::int32_t* NegatedSin() {
    // Built on first use, which is after kTwiddleSin has been initialised when the call comes from
    // normal running code. Negating the sine reverses the direction of rotation.
    static const struct Negated {
        std::int32_t v[kTwiddleCount];
        Negated() {
            for (int k = 0; k < kTwiddleCount; ++k)
                v[k] = -kTwiddleSin[k];
        }
    } negated;
    return negated.v;
}

q5fft::TwiddleCache& Twiddles(int d) {
    static q5fft::TwiddleCache forward(kTwiddleCos, kTwiddleSin, kTwiddleCount);
    static q5fft::TwiddleCache backward(kTwiddleCos, NegatedSin(), kTwiddleCount);
    // Any d other than 1 selects the backward set.
    return d == 1 ? forward : backward;
}

q5fft::SplitTwiddleCache& SplitTwiddles(int d) {
    static q5fft::SplitTwiddleCache forward(kTwiddleCos, kTwiddleSin, kTwiddleCount);
    static q5fft::SplitTwiddleCache backward(kTwiddleCos, NegatedSin(), kTwiddleCount);
    return d == 1 ? forward : backward;
}
} // namespace

int FixedFFT(std::int32_t* data, int n, int d) {
    // The stop test here returns before the data is touched; a stop between passes leaves it half
    // transformed.
    if (n < 1 || n > 65536 || (n & (n - 1)) != 0 || StopRequested()) return 0;
    q5fft::BitReverse(data, n);
    // Butterfly passes for block lengths 2, 4, ... n; the stop flag is polled
    // before each pass.
    q5fft::TwiddleCache& twiddles = Twiddles(d);
    int k = 0;
    for (int half = 1; half < n; half <<= 1, ++k) {
        if (StopRequested()) return 0;
        q5fft::Pass(data, n, half, twiddles.Get(k));
    }
    return 1;
}

int FixedRealFFT(std::int32_t* data, int n, int d) {
    if (n < 1) return 1;
    // Forward, the complex transform runs first and its output is split below; backward, the loop
    // rebuilds the packed spectrum first and the transform comes last.
    if (d == 1 && FixedFFT(data, n, 1) == 0) return 0;
    // The twiddles run from (1 + wpr, wpi) by the recurrence of the passes.
    const std::int32_t* tw = SplitTwiddles(d).Get(Log2Of(n));
    for (int i = 1; i < n / 2; ++i) {
        if (StopRequested()) return 0;
        std::int32_t* p = data + 2 * i;
        std::int32_t* q = data + 2 * (n - i);
        // Points i and n - i are combined as a pair and overwritten together. The sum is formed in
        // 32 bits before it is halved, so the parts must stay below 2^30 in size or the halving
        // acts on a wrapped value.
        const std::int32_t h1r = AddW(p[0], q[0]) >> 1;
        const std::int32_t h1i = SubW(p[1], q[1]) >> 1;
        std::int32_t h2r = AddW(p[1], q[1]) >> 1;
        std::int32_t h2i = SubW(q[0], p[0]) >> 1;
        if (d != 1) {
            h2r = -h2r;
            h2i = -h2i;
        }
        // The table starts at i = 1, so the factor for i is pair i - 1. The shift by 26 removes
        // the scale of the Q26 factor.
        const Cplx32 t = CMulShift(Cplx32{tw[2 * (i - 1)], tw[2 * i - 1]}, Cplx32{h2r, h2i}, 26);
        p[0] = AddW(h1r, t.re);
        p[1] = AddW(h1i, t.im);
        q[0] = SubW(h1r, t.re);
        q[1] = SubW(t.im, h1i);
    }
    const std::int32_t re = data[0];
    const std::int32_t im = data[1];
    if (d == 1) {
        // DC and Nyquist are both real and share point 0. From re = 5 and im = 3 come 8 and 2; the
        // backward branch returns (8 + 2) / 2 = 5 and (8 - 2) / 2 = 3.
        data[0] = AddW(re, im);
        data[1] = SubW(re, im);
        return 1;
    }
    data[0] = AddW(re, im) >> 1;
    data[1] = SubW(re, im) >> 1;
    return FixedFFT(data, n, -1);
}

int ApplyHannWindow(std::int32_t* x, int n) {
    // The return value equals n here too, so n = 0 cannot be told from a stop; E1m_PHJ calls only
    // with 4 points or more.
    if (n < 4) return n;
    const int count = std::min(n, 65536);
    const std::int16_t* t = QuarterWave();
    const bool exact = (count & (count - 1)) == 0;
    // For a power of two the angle step is exact: 1024 points give c = 64. Other lengths round
    // each angle to the nearest table step.
    int c = 1;
    while (static_cast<long long>(c) * count < 65536)
        c <<= 1;
    for (int i = 0; i < count; ++i) {
        if (StopRequested()) return 0;
        // Angle in units of 2 pi / 65536.
        const long long a =
            exact ? static_cast<long long>(i) * c : (static_cast<long long>(i) * 65536 + count / 2) / count;
        // Symmetry extends the quarter table to the full turn. Angle 0 gives 0, a quarter turn
        // 32768 and a half turn 65536, so the weight peaks at 2.0 in Q15 and samples near the
        // middle must stay below 2^30.
        int q;
        if (a <= 16384)
            q = 32768 + t[a];
        else if (a <= 32768)
            q = 32768 - t[32768 - a];
        else if (a <= 49152)
            q = 32768 - t[a - 32768];
        else
            q = 32768 + t[65536 - a];
        x[i] = MulShift(x[i], q, 15);
    }
    return n;
}

// ---- Probe sequence and correlation --------------------------------------

void ProbeSequence(std::int8_t out[kPrbsLength]) {
    // The register must not start at zero, or it would stay there. From all ones, the first seven
    // chips are -1 and the eighth is +1.
    unsigned reg = 0x3FF; // stage k is bit k - 1
    for (int i = 0; i < kPrbsHalf; ++i) {
        const unsigned bit = ((reg >> 9) ^ (reg >> 6)) & 1u;
        reg = ((reg << 1) | bit) & 0x3FFu;
        const std::int8_t chip = bit ? 1 : -1;
        out[2 * i] = chip;
        out[2 * i + 1] = chip;
    }
}

bool BuildPrbsIndexLists() {
    std::int8_t s[kPrbsLength];
    ProbeSequence(s);
    g_positiveCount = 0;
    g_negativeCount = 0;
    bool ok = true;
    for (int i = 0; i < kPrbsLength; ++i) {
        // The difference is -2, 0 or 2, and it changes sign when i moves by half the length. Two
        // shifts of a maximal-length sequence differ in 512 of 1023 chips, so each list ends with
        // exactly 512 entries.
        const int d = s[i] - s[(i + kPrbsHalf) % kPrbsLength];
        if (d > 0) {
            if (g_positiveCount < kPrbsListSize)
                g_positive[g_positiveCount++] = static_cast<std::int16_t>(i);
            else
                ok = false;
        } else if (d < 0) {
            if (g_negativeCount < kPrbsListSize)
                g_negative[g_negativeCount++] = static_cast<std::int16_t>(i);
            else
                ok = false;
        }
    }
    return ok;
}

int PositiveCount() {
    return g_positiveCount;
}
int NegativeCount() {
    return g_negativeCount;
}
const std::int16_t* PositiveList() {
    return g_positive;
}
const std::int16_t* NegativeList() {
    return g_negative;
}

void SlidingCorrelate(const std::int32_t* buffer, std::int32_t* out) {
    // A doubled copy lets every shifted position be read without a wrap.
    static thread_local std::int32_t twice[2 * kPrbsLength];
    // The input is copied in full before anything is written, so out may be the same array as
    // buffer.
    std::copy(buffer, buffer + kPrbsLength, twice);
    std::copy(buffer, buffer + kPrbsLength, twice + kPrbsLength);
    for (int k = 0; k < kPrbsHalf; ++k) {
        std::int64_t sum = 0;
        for (int i = 0; i < g_positiveCount; ++i)
            sum += twice[g_positive[i] + k];
        for (int i = 0; i < g_negativeCount; ++i)
            sum -= twice[g_negative[i] + k];
        out[k] = Wrap(sum);
        // Shifting by half the length swaps the two lists, so the second half is the first with
        // its sign changed and needs no summing.
        out[kPrbsHalf + k] = Wrap(-static_cast<std::int64_t>(out[k]));
    }
}

void RotateArray(std::int32_t* a, int n, int shift) {
    if (n <= 0) return;
    shift %= n;
    // The remainder keeps the sign of a negative shift. With n = 5 and shift = -1 this gives 4, so
    // element 0 moves to position 4.
    if (shift < 0) shift += n;
    std::rotate(a, a + (n - shift), a + n);
}

// ---- Small helpers -------------------------------------------------------

double PowerToDb(double x) {
    // The floor keeps zero and negative powers out of the logarithm and limits the result to -140
    // dB.
    return 10.0 * std::log10(x < 1e-14 ? 1e-14 : x);
}
double Log2Floor(double x) {
    // The floor applies to the argument, as in PowerToDb; the result is not rounded. 8 gives 3 and
    // 0 gives about -46.5.
    return std::log10(x < 1e-14 ? 1e-14 : x) * 3.321928095;
}
double LinearInterp(double x, double x0, double x1, double y0, double y1) {
    // Does not clamp, so x outside x0..x1 extrapolates; x0 and x1 must differ.
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}
double RatioFactor(int a, int b) {
    // Returns the neutral factor 1 unless b is positive and greater than a; a = 1 and b = 4 give
    // 4/3.
    if (b < 1 || b - a < 1) return 1.0;
    return static_cast<double>(b) / (b - a);
}
double AverageWeight(double& previousTime, double time, double tavr, double k) {
    const double dt = time - previousTime;
    // Stored before the early return, so the next interval counts from this call even when no
    // average is formed.
    previousTime = time;
    // Weight 1 makes the new value replace the average, when time has not advanced or averaging is
    // off. With T = 1 s, k = 10 and dt = 0.5 s the weight is 0.5 / 10.5, about 0.048.
    if (!(dt > 0.0) || !(tavr > 0.0)) return 1.0;
    return dt / (k * tavr + dt);
}
bool IntervalsOverlap(double a, double b, double c, double d) {
    // The ends of each interval may come in either order, and touching counts as overlap: (5, 1)
    // and (5, 9) share 5.
    return std::max(std::min(a, b), std::min(c, d)) <= std::min(std::max(a, b), std::max(c, d));
}
float InterpFloat(float x, int count, const float* xs, const float* ys) {
    if (count < 1) return 0.0f;
    if (x <= xs[0]) return ys[0];
    if (x > xs[count - 1]) return ys[count - 1];
    int i = 1;
    // xs must ascend. Values outside it were already clamped to the end points, so this finds the
    // segment containing x.
    while (i < count - 1 && xs[i] < x)
        ++i;
    const float dx = xs[i] - xs[i - 1];
    // Two equal knots would divide by zero; the later one's value is taken instead.
    if (!(dx > 0.0f)) return ys[i];
    return ys[i - 1] + (x - xs[i - 1]) / dx * (ys[i] - ys[i - 1]);
}
int TruncInt(double v) {
    // Converting NaN or an out-of-range double to int is undefined in C++, so these cases are
    // settled before the cast.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}


namespace {
struct OffsetTable {
    double v[kPeakTableSize];
    OffsetTable() {
        for (int i = 0; i < kPeakTableSize; ++i)
            v[i] = i / 128.0;
    }
};
const OffsetTable g_offsets;
} // namespace

double PeakOffset(double ratio) {
    // The casts only match the parameter types; both tables are const objects, so nothing may be
    // written through these pointers.
    return noline01(ratio, kPeakTableSize, const_cast<double*>(kPeakRatio), const_cast<double*>(g_offsets.v));
}

} // namespace ondrel

using namespace ondrel;

extern "C" {

ONDREL_API short E1m_Res_Get(Val** values, Nam** names) {
    // Either pointer may be null to skip that table. The caller gets the live static arrays, which
    // later measurements change and which must not be freed.
    if (values) *values = Results();
    if (names) *names = Names();
    return kOndrelResultCount;
}

ONDREL_API short E1m_ADCovrld_Get() {
    return g_overload;
}

ONDREL_API short E1m_Stop_Set(short flag) {
    // Zero only queries the flag and does not clear it; E1m_PHJ clears it when it starts.
    if (flag == 0) return g_stop.load(std::memory_order_relaxed);
    g_stop.store(1, std::memory_order_relaxed);
    return 1;
}

} // extern "C"
