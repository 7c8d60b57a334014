// Signal measurement: oscillogram and averaged spectrum of one ADC block, then
// a single tone, the multi-tone response, the reflectogram or the E1 pulse
// shape.
#include "ondrel_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ondrel {
namespace {

// E1m_Sgn_Set refuses blocks longer than this, and the spectrum, transform and power buffers are
// sized by it, so the two limits must change together.
constexpr int kMaxBlock = 2048;
constexpr int kMaxTones = 102;
constexpr int kReflectPoints = 1023;
// Longest pulse window in samples. EvaluatePulses returns early above it, which keeps its stack
// arrays and both halves of pulseAvg within bounds.
constexpr int kMaxPulseSpan = 40;

// Settings and running averages shared by all functions here. E1m_Sgn_Set fills the settings;
// E1m_Sgn refreshes the work arrays for each block, while spectrum carries over between calls as
// an average. There is one instance and no locking, so calls must not overlap.
struct SignalState {
    // True only after a setup call has passed every check; a refused setup leaves it false and
    // blocks measuring, even if an earlier setup was good.
    bool ready = false;
    double fs = 0, period = 0, gain = 0, vref = 0, volts = 0, r = 0, power = 0, step = 0;
    int n = 0, bits = 0, fullScale = 0, lo = 0, hi = 0;
    double previousTime = 0;
    double spectrum[kMaxBlock / 2] = {};
    // Samples on the way in, interleaved real and imaginary parts after the transform, because the
    // transform works in place.
    std::int32_t transform[kMaxBlock + 2] = {};
    std::int32_t correlation[kPrbsLength] = {};
    std::int32_t correlated[kPrbsLength] = {};
    // Pulse averages of one block: positive window then negative window.
    double pulseAvg[2 * kMaxPulseSpan] = {};
    int pulseCount[2] = {};
};
SignalState s;

// Limits outside the spectrum are cut off rather than refused, and an empty range sums to 0. With
// n = 2048, a call for -2 to 1 adds bins 0 and 1.
double SumS(int from, int to) { // inclusive, clipped to the spectrum
    from = std::max(from, 0);
    to = std::min(to, s.n / 2 - 1);
    double sum = 0;
    for (int k = from; k <= to; ++k)
        sum += s.spectrum[k];
    return sum;
}

// Holds a bin inside the measuring band; relies on lo <= hi, which setup enforces.
int Clamp(int x) {
    return std::min(s.hi, std::max(s.lo, x));
}

// The count marks a result as present. Values may be written with a count of 0 and then do not
// count as measured, so each evaluation sets counts only for what it accepts.
void SetCount(int index, int n) {
    Results()[index].n = n;
}
double& Y(int index) {
    return Single(index);
}

// Multi-tone response; false when the mean signal-to-noise ratio does not pass.
bool EvaluateMultiTone(double threshold, double& snr) {
    Val* v = Results();
    const double df = s.fs / s.n;
    int tones = 0;
    // Each tone needs six bins above it for its noise estimate. With n = 2048 all 102 tones fit,
    // as 8 * 102 + 6 = 822 is below 1024; with n = 1024 only 63 do.
    while (tones < kMaxTones && 8 * (tones + 1) + 6 < s.n / 2)
        ++tones;
    if (tones == 0) return false;
    double level[kMaxTones], toneSnr[kMaxTones], total = 0, sumSnr = 0;
    for (int m = 1; m <= tones; ++m) {
        const int b = 8 * m;
        const double signal = s.spectrum[b - 1] + s.spectrum[b] + s.spectrum[b + 1];
        double noise = 0;
        // These five bins lie in the gap between tones: bin b + 7 already belongs to the signal
        // sum of the next tone at b + 8.
        for (int k = b + 2; k <= b + 6; ++k)
            noise += s.spectrum[k];
        level[m - 1] = PowerToDb(signal);
        toneSnr[m - 1] = level[m - 1] - PowerToDb(RatioFactor(3, 8) * noise);
        total += signal;
        sumSnr += toneSnr[m - 1];
    }
    snr = sumSnr * (1.0 / tones);
    // Written as a negated comparison so that a NaN ratio is rejected too. The caller still
    // receives snr after a rejection.
    if (!(snr > threshold)) return false;
    Y(kSign_dBm) = PowerToDb(total);
    Y(kAttn_dB) = -Y(kSign_dBm);
    Y(kSNR_dB) = snr;
    for (int m = 1; m <= tones; ++m) {
        v[kAFC_dB_kHz].x[m - 1] = m * df * 8;
        // Attenuation against a nominal level of 0 dBm shared equally by 102 tones, about -20.09
        // dBm each. The reference stays at 102 even when fewer tones fit the block.
        v[kAFC_dB_kHz].y[m - 1] = -10.0 * std::log10(102.0) - level[m - 1];
        v[kIFC_dB_kHz].y[m - 1] = toneSnr[m - 1];
    }
    SetCount(kSign_dBm, 1);
    SetCount(kAttn_dB, 1);
    SetCount(kSNR_dB, 1);
    SetCount(kAFC_dB_kHz, tones);
    SetCount(kIFC_dB_kHz, tones);
    SetCount(kOsc_V_us, 0);
    return true;
}

// Single tone; returns 1 when accepted, 0 when the caller goes on.
bool EvaluateSingleTone(int peak, short kind) {
    // The caller guarantees a bin on both sides of the peak. The division by the peak bin is
    // defined because E1m_Sgn keeps each bin at 1e-14 or more.
    const double df = s.fs / s.n;
    const int L = peak;
    double delta;
    // The true frequency lies between the peak bin and its larger neighbour, so that neighbour
    // gives both the size and the sign of the fractional bin offset.
    if (s.spectrum[L + 1] > s.spectrum[L - 1])
        delta = PeakOffset(s.spectrum[L + 1] / s.spectrum[L]);
    else
        delta = -PeakOffset(s.spectrum[L - 1] / s.spectrum[L]);
    Y(kFreq_kHz) = (L + delta) * df;
    const double signal = SumS(Clamp(L - 4), Clamp(L + 4));
    Y(kSign_dBm) = PowerToDb(signal);
    Y(kAttn_dB) = 10.0 - Y(kSign_dBm);
    // The bins from L - 11 to L + 11 are left out so that the tone's skirts do not count as noise.
    // Near a band edge the clamped limit still adds the edge bin itself.
    const double noise = SumS(s.lo, Clamp(L - 12)) + SumS(Clamp(L + 12), s.hi);
    if (noise > 0) {
        Y(kNois_dBm) = PowerToDb(noise * RatioFactor(s.hi - s.lo, Clamp(L + 12) - Clamp(L - 12)));
        Y(kSNR_dB) = Y(kSign_dBm) - Y(kNois_dBm);
    }
    // Kind 1 asks for a single tone explicitly and is accepted at any ratio; other kinds need more
    // than 6 dB, or the caller tries the reflectogram.
    if (!(Y(kSNR_dB) > 6.0) && kind != 1) return false;
    for (int i = kFreq_kHz; i <= kSNR_dB; ++i)
        SetCount(i, 1);
    double h2 = 0;
    // The whole nine-bin window must fit below hi: a tone at bin 100 needs bins 196 to 204. The
    // second test skips the harmonic when its window would start on the same bin as the
    // fundamental's.
    if (s.hi >= 2 * (L + 2) && 2 * L - 4 != Clamp(L - 4)) {
        h2 = SumS(2 * L - 4, 2 * L + 4);
        Y(kHD2_dB) = Y(kSign_dBm) - PowerToDb(h2);
        SetCount(kHD2_dB, 1);
    }
    if (s.hi >= 3 * L + 4) {
        if (3 * L - 4 == Clamp(L - 4)) return true;
        const double h3 = SumS(3 * L - 4, 3 * L + 4);
        Y(kHD3_dB) = Y(kSign_dBm) - PowerToDb(h3);
        Y(kHD23_dB) = Y(kSign_dBm) - PowerToDb(h3 + h2);
        SetCount(kHD3_dB, 1);
        SetCount(kHD23_dB, 1);
    }
    return true;
}

bool EvaluateReflectogram(short kind, double weight) {
    Y(kSign_dBm) = PowerToDb(SumS(0, s.n / 2 - 1));
    // This level check applies to kind 3 as well; a block of -10 dBm or less never yields a
    // reflectogram.
    if (!(Y(kSign_dBm) > -10.0)) return false;
    SlidingCorrelate(s.correlation, s.correlated);
    int best = 0;
    std::int64_t bestMag = -1;
    for (int k = 0; k < kPrbsLength; ++k) {
        // Widened to 64 bits before taking the magnitude, since the most negative 32-bit value has
        // no positive counterpart in 32 bits.
        const std::int64_t mag = std::llabs(static_cast<std::int64_t>(s.correlated[k]));
        if (mag > bestMag) {
            bestMag = mag;
            best = k;
        }
    }
    const bool negative = s.correlated[best] < 0;
    // The shift depends on where the peak was found, so that the main peak keeps one position
    // whatever the delay. The averaging below mixes blocks point by point and would smear the
    // trace otherwise.
    RotateArray(s.correlated, kPrbsLength, 8 - best);
    if (negative)
        for (auto& c : s.correlated)
            c = Wrap(-static_cast<std::int64_t>(c));
    // Scales the main peak to 100 percent; an all-zero correlation keeps a factor of 1 instead of
    // dividing by zero.
    const float scale = bestMag > 0 ? static_cast<float>(100.0 / static_cast<double>(bestMag)) : 1.0f;
    Val& r = Results()[kRnd_pc_m];
    double nearE = 0, farE = 0;
    for (int k = 0; k < kReflectPoints; ++k) {
        // Distance zero is at index 6, so the first six points are negative. With a step of
        // 195.3125 m, index 0 is at -1171.875 m.
        r.x[k] = (k - 6) * s.step;
        const float value = static_cast<float>(s.correlated[k]) * scale;
        // The result array doubles as the average's memory: the previous trace is read here and
        // moved towards the new one by weight.
        r.y[k] = r.y[k] + (value - r.y[k]) * weight;
        (k <= 31 ? nearE : farE) += r.y[k] * r.y[k];
    }
    Y(kSNR_dB) = PowerToDb(nearE) - PowerToDb(farE);
    if (!(Y(kSNR_dB) > 6.0) && kind != 3) return false;
    SetCount(kSign_dBm, 1);
    SetCount(kSNR_dB, 1);
    SetCount(kRnd_pc_m, kReflectPoints);
    SetCount(kOsc_V_us, 0);
    SetCount(kS_dBm_kHz, 0);
    return true;
}

// ---- Pulse shape ---------------------------------------------------------

// Crossing of a rising level between j and j + 1 (avg[j] <= level < avg[j+1]).
bool Rising(const double* a, int j, double level) {
    return a[j] <= level && level < a[j + 1];
}
// The strict side guarantees that the two samples differ, so the interpolation in CrossTime never
// divides by zero.
bool Falling(const double* a, int j, double level) {
    return a[j] >= level && level > a[j + 1];
}

double CrossTime(const double* a, const double* times, int j, double level) {
    return LinearInterp(level, a[j], a[j + 1], times[j], times[j + 1]);
}

// Width, rise and fall of one polarity; a holds t values of a positive pulse.
void PulseTimes(const double* a, const double* times, int t, double c, int widthIndex, int riseIndex,
                int fallIndex) {
    // The 50 percent crossings are found first, rising in the first half and falling in the
    // second. The 10 and 90 percent searches then start from them and take the nearest crossing,
    // so ripple further out is not mistaken for an edge.
    int r50 = -1;
    for (int j = 0; j <= t / 2 - 1 && j + 1 < t; ++j)
        if (Rising(a, j, 0.5 * c)) {
            r50 = j;
            break;
        }
    int f50 = -1;
    for (int j = t / 2; j + 1 <= t - 1; ++j)
        if (Falling(a, j, 0.5 * c)) {
            f50 = j;
            break;
        }
    bool haveR10 = false, haveR90 = false, haveF10 = false, haveF90 = false;
    double r10 = 0, r90 = 0, f10 = 0, f90 = 0;
    if (r50 >= 0) {
        for (int j = r50; j >= 0; --j)
            if (Rising(a, j, 0.1 * c)) {
                r10 = CrossTime(a, times, j, 0.1 * c);
                haveR10 = true;
                break;
            }
        for (int j = r50; j <= t / 2 - 1 && j + 1 < t; ++j)
            if (Rising(a, j, 0.9 * c)) {
                r90 = CrossTime(a, times, j, 0.9 * c);
                haveR90 = true;
                break;
            }
    }
    if (f50 >= 0) {
        for (int j = f50; j >= t / 2; --j)
            if (Falling(a, j, 0.9 * c)) {
                f90 = CrossTime(a, times, j, 0.9 * c);
                haveF90 = true;
                break;
            }
        for (int j = f50; j + 1 <= t - 1; ++j)
            if (Falling(a, j, 0.1 * c)) {
                f10 = CrossTime(a, times, j, 0.1 * c);
                haveF10 = true;
                break;
            }
    }
    // Each time needs both of its crossings; if one is missing the count stays 0 and the other
    // times are still reported.
    if (r50 >= 0 && f50 >= 0) {
        Y(widthIndex) = CrossTime(a, times, f50, 0.5 * c) - CrossTime(a, times, r50, 0.5 * c);
        SetCount(widthIndex, 1);
    }
    if (haveR10 && haveR90) {
        Y(riseIndex) = r90 - r10;
        SetCount(riseIndex, 1);
    }
    if (haveF10 && haveF90) {
        Y(fallIndex) = f10 - f90;
        SetCount(fallIndex, 1);
    }
}

void EvaluatePulses(double weight) {
    Val* v = Results();
    const int n = s.n;
    const double* y = v[kOsc_V_us].y;
    static double p[kMaxBlock];
    double mean = 0;
    for (int i = 0; i < n; ++i) {
        p[i] = y[i] * y[i] * 1000.0 / s.r;
        mean += p[i];
    }
    mean /= n;
    const double vrms = std::sqrt(mean / (1000.0 / s.r));
    // Samples in 1/2048 ms, about 488 ns. At fs = 40960 kHz this gives t = 20; rates below 4096
    // kHz give less than 2 and produce no pulse results.
    const int t = TruncInt(s.fs * 0.00048828125);
    if (t < 2 || t > kMaxPulseSpan) return; // no pulse window fits this rate
    // Starting a quarter window in leaves room before the first pulse. If the block opens in the
    // middle of a pulse, the loop below skips the rest of it.
    int i = t / 4;
    if (p[i] > mean * 0.5)
        while (i < n && p[i] > mean * 0.5)
            ++i;
    bool first = true;
    bool dropped = false;
    double* times = v[kPls_V_ns].x;
    auto addPulse = [&](int at, int polarity) {
        const int start = at - t / 4;
        if (start < 0 || start + t > n) return;
        if (first) {
            // Averages are reset only once this block has a complete pulse window. Positive pulses
            // use the first t entries and negative ones the next t, on one common time axis.
            first = false;
            std::fill(s.pulseAvg, s.pulseAvg + 2 * t, 0.0);
            s.pulseCount[0] = s.pulseCount[1] = 0;
            for (int j = 0; j < 2 * t; ++j)
                times[j] = j * s.period * 1000.0;
            SetCount(kPls_V_ns, 2 * t);
        }
        // Power centre: where the running sum reaches half the total.
        double cum[kMaxPulseSpan], pos[kMaxPulseSpan], run = 0;
        for (int j = 0; j < t; ++j) {
            run += p[start + j];
            cum[j] = run;
            pos[j] = start + j;
        }
        // Looks up half the total power in the running sum, which gives a fractional sample
        // position. Aligning on it rather than on the threshold crossing keeps pulses from
        // blurring each other in the average.
        const double centre = noline01(run * 0.5, t, cum, pos);
        if (centre < 0) {
            dropped = true;
            return;
        }
        double* avg = s.pulseAvg + (polarity > 0 ? 0 : t);
        int& count = s.pulseCount[polarity > 0 ? 0 : 1];
        for (int j = 0; j < t; ++j) {
            // Resamples the pulse so that its centre falls on j = t / 2, the entry later read as
            // the amplitude. The clamps keep k + 1 inside the block.
            const double x = centre - t / 2 + j;
            const int k = std::clamp(static_cast<int>(std::floor(x)), 0, n - 2);
            const double frac = std::clamp(x - k, 0.0, 1.0);
            const double sample = y[k] + (y[k + 1] - y[k]) * frac;
            avg[j] = (avg[j] * count + sample) / (count + 1);
        }
        ++count;
    };
    while (i < n - t) {
        if (y[i] > vrms) {
            addPulse(i, +1);
            // Moves to the end of the window just used: with t = 20 it covers at - 5 to at + 14,
            // and the scan goes on at at + 15, where a pulse of the other polarity may follow
            // directly.
            i += 3 * t / 4;
        }
        if (i < n && y[i] < -vrms) {
            addPulse(i, -1);
            i += 3 * t / 4;
        }
        ++i;
    }
    if (first || s.pulseCount[0] + s.pulseCount[1] == 0) return;
    double* avg = s.pulseAvg;
    // The outer two samples at each end of both windows serve as the zero line; removing their
    // mean takes out any offset before amplitudes are read.
    const double base =
        (avg[0] + avg[1] + avg[t - 2] + avg[t - 1] + avg[t] + avg[t + 1] + avg[2 * t - 2] + avg[2 * t - 1]) *
        0.125;
    for (int j = 0; j < 2 * t; ++j)
        avg[j] -= base;

    constexpr double kSmallest = 0.009486832; // 3 V less 50 dB
    const double c = avg[t / 2];
    Y(kPls_AmpPP_V) = c;
    Y(kPls_AttPP_dB) = 50.0;
    if (c > kSmallest) {
        SetCount(kPls_AmpPP_V, 1);
        Y(kPls_AttPP_dB) = 20.0 * std::log10(3.0 / c);
        SetCount(kPls_AttPP_dB, 1);
        PulseTimes(avg, times, t, c, kPls_WdtPP_ns, kPls_RisPP_ns, kPls_FalPP_ns);
    }
    const double cn = -avg[t + t / 2];
    Y(kPls_AmpNP_V) = cn;
    Y(kPls_AttNP_dB) = 50.0;
    if (cn > kSmallest) {
        SetCount(kPls_AmpNP_V, 1);
        Y(kPls_AttNP_dB) = 20.0 * std::log10(3.0 / cn);
        SetCount(kPls_AttNP_dB, 1);
        // PulseTimes expects a positive pulse, so the negative one is handed over with its sign
        // reversed.
        double mirrored[kMaxPulseSpan];
        for (int j = 0; j < t; ++j)
            mirrored[j] = -avg[t + j];
        PulseTimes(mirrored, times + t, t, cn, kPls_WdtNP_ns, kPls_RisNP_ns, kPls_FalNP_ns);
    }
    if (v[kPls_WdtPP_ns].n && v[kPls_WdtNP_ns].n && Y(kPls_WdtNP_ns) != 0.0) {
        Y(kPls_BlncWidt) = Y(kPls_WdtPP_ns) / Y(kPls_WdtNP_ns);
        SetCount(kPls_BlncWidt, 1);
    }
    if (v[kPls_AmpPP_V].n && v[kPls_AmpNP_V].n) {
        Y(kPls_BlncAmpl) = c / cn;
        SetCount(kPls_BlncAmpl, 1);
    }
    // A missing polarity counts as 50 dB, so even with the other at 0 dB the mean of 25 dB
    // withdraws the shape. The values already set above remain.
    if (dropped || (Y(kPls_AttPP_dB) + Y(kPls_AttNP_dB)) * 0.5 > 20.0) {
        SetCount(kPls_V_ns, 0);
        return;
    }
    double* shape = v[kPls_V_ns].y;
    double first2 = 0, last2 = 0;
    for (int j = 0; j < 2 * t; ++j) {
        shape[j] = Smooth(shape[j], avg[j], weight);
        (j < t ? first2 : last2) += shape[j] * shape[j];
    }
    // Unlike the other balances, this one comes from the shape smoothed over blocks, not from this
    // block alone.
    if (first2 > 0 && last2 > 0) {
        Y(kPls_BlncEnrg) = first2 / last2;
        SetCount(kPls_BlncEnrg, 1);
    }
}

} // namespace
} // namespace ondrel

using namespace ondrel;

extern "C" {

// Checks and stores the settings in order and returns 0 at the first one out of range. Conditions
// are negated comparisons so that NaN fails them.
ONDREL_API short E1m_Sgn_Set(double fs, double tavr, double gain, short n, short bits, double vref, double r,
                             double fLow, double fHigh, double velocity) {
    WireResults();
    s.ready = false;
    if (!(fs > 0)) return 0;
    s.fs = fs;
    s.period = 1000.0 / fs;
    if (!(tavr >= 0)) return 0;
    g_tavr = tavr;
    if (!(gain >= -60 && gain <= 60)) return 0;
    s.gain = gain;
    // The transform needs a power of two.
    if (n < 128 || n > 2048 || (n & (n - 1)) != 0) return 0;
    // A different block length changes what frequency each bin stands for, so the old average
    // cannot be continued.
    if (n != s.n) std::fill(std::begin(s.spectrum), std::end(s.spectrum), 0.0);
    s.n = n;
    if (bits < 6 || bits > 16) return 0;
    s.bits = bits;
    s.fullScale = 1 << (bits - 1);
    const double volts = std::pow(10.0, gain * 0.05) * vref;
    if (!(volts != 0) || !std::isfinite(volts)) return 0;
    s.vref = vref;
    s.volts = volts;
    if (!(r >= 1 && r <= 1000)) return 0;
    s.r = r;
    // Turns a squared transform magnitude into milliwatts: volts per count squared, divided by n
    // squared and by the load in kilohms.
    s.power = volts * volts / (static_cast<double>(n) * n) / (r * 0.001) * 1.3335;
    // With n = 2048, fs = 1024 and a band of 1 to 409.6 kHz, lo is 2 and hi is 819. Keeping lo at
    // 1 or more excludes the constant component from the peak search.
    const int lo = TruncInt(n / fs * fLow);
    if (lo < 1) return 0;
    s.lo = lo;
    const int hi = TruncInt(n / fs * fHigh + 0.5);
    if (hi >= n / 2 || hi < lo) return 0;
    s.hi = hi;
    if (!(velocity > 0 && velocity <= 300)) return 0;
    s.step = s.period * velocity;
    if (!BuildPrbsIndexLists()) return 0;
    s.ready = true;
    return 1;
}

// Measures one block and returns what was recognised: 5 pulses, 2 multi-tone, 1 single tone, 3
// reflectogram, 0 none, -1 not ready, no samples or stopped. The order matters, since each
// evaluation runs only if those before it declined.
ONDREL_API short E1m_Sgn(short* samples, double time, short kind) {
    ClearCounts(kFreq_kHz, kRnd_pc_m);
    ClearCounts(kPls_AmpPP_V, kPls_V_ns);
    g_overload = 0;
    // Clears old stop requests, so only one made during this call can end it.
    g_stop.store(0, std::memory_order_relaxed);
    if (!s.ready || samples == nullptr) return -1;
    Val* v = Results();
    const int n = s.n;
    const int limit = static_cast<int>(0.9 * s.fullScale);
    std::fill(std::begin(s.correlation), std::end(s.correlation), 0);
    for (int i = 0; i < n; ++i) {
        // Converts offset binary to signed; at 12 bits, 2048 becomes 0. The 16-bit cast also makes
        // full-range codes work: 0xFFFF reads as -1, and -1 - 32768 wraps to 32767.
        const std::int16_t c = static_cast<std::int16_t>(samples[i] - s.fullScale);
        if (c > limit || c < -limit) g_overload = 1;
        if (i < kPrbsLength) s.correlation[i] = c;
        s.transform[i] = c;
        v[kOsc_V_us].x[i] = i * s.period;
        v[kOsc_V_us].y[i] = c * s.volts;
    }
    SetCount(kOsc_V_us, n);
    ApplyHannWindow(s.transform, n);
    FixedRealFFT(s.transform, n / 2, 1);
    const double alpha = AverageWeight(s.previousTime, time, g_tavr, 0.6);
    for (int k = 0; k < n / 2; ++k) {
        const double re = s.transform[2 * k], im = s.transform[2 * k + 1];
        const double p = (re * re + im * im) * s.power;
        double& sk = s.spectrum[k];
        sk = sk + (p - sk) * alpha;
        // The floor keeps later ratios and logarithms finite for silent input.
        if (sk < 1e-14) sk = 1e-14;
    }
    const double df = s.fs / n;
    Val& spec = v[kS_dBm_kHz];
    for (int i = 0; i < n / 8; ++i) {
        spec.x[i] = i * df * 4;
        // Each point sums four bins around its frequency; point 3 takes bins 10 to 13. Point 0 is
        // overwritten below so that the constant component does not show.
        spec.y[i] = PowerToDb(SumS(4 * i - 2, 4 * i + 1));
    }
    spec.y[0] = PowerToDb(0);
    SetCount(kS_dBm_kHz, n / 8);
    if (kind == 5) {
        EvaluatePulses(alpha);
        return 5;
    }
    if (StopRequested()) {
        SetCount(kS_dBm_kHz, 0);
        return -1;
    }

    int peak = s.lo;
    for (int k = s.lo; k <= s.hi; ++k)
        if (s.spectrum[k] > s.spectrum[peak]) peak = k;

    bool multi = false;
    double threshold = 0;
    if (kind == 2) {
        // The lowest tone bin is assumed without a search, and it is also the bin tried as a
        // single tone if the multi-tone evaluation declines.
        peak = 8;
        multi = true;
        threshold = -100.0;
    } else {
        const int reach = std::max(peak - s.lo, s.hi - peak);
        int second = -1;
        // Searches outwards from the peak for the nearest second maximum, above a tenth of the
        // peak and about 1 dB over both neighbours. Distance 1 is left out because the window
        // spreads a tone into adjacent bins.
        for (int d = 2; d <= reach && second < 0; ++d) {
            for (int j : {peak + d, peak - d}) {
                if (j > s.hi || j < s.lo) continue;
                const double sj = s.spectrum[j];
                if (sj > 0.1 * s.spectrum[peak] && sj > 1.259 * s.spectrum[j - 1] &&
                    sj > 1.259 * s.spectrum[j + 1]) {
                    second = j;
                    break;
                }
            }
        }
        if (second >= 0) {
            threshold = 6.0;
            // Peaks at bins 40 and 48 suggest the multi-tone signal; 41 and 49 are off the grid,
            // and 40 and 56 are too far apart.
            multi = std::min(second, peak) % 8 == 0 && std::abs(second - peak) == 8;
        }
    }
    if (multi) {
        double snr = 0;
        if (EvaluateMultiTone(threshold, snr)) return 2;
        Y(kSNR_dB) = snr;
    }
    if (peak >= 1 && peak + 1 < n / 2 && EvaluateSingleTone(peak, kind)) return 1;
    if (EvaluateReflectogram(kind, alpha)) return 3;
    Y(kNois_dBm) = PowerToDb(SumS(s.lo, s.hi));
    SetCount(kNois_dBm, 1);
    return 0;
}

} // extern "C"
