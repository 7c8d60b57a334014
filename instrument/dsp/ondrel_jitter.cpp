// Phase-jitter measurement: packed phase increments become a phase signal in
// unit intervals, then peak-to-peak values over the block and two sliding
// windows, a log-band spectrum, the strongest component and a selective value.
#include "ondrel_internal.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace ondrel {
namespace {

// Turns a buffer of packed phase increments into averaged jitter figures in unit intervals.
// E1m_PHJ_Set must succeed first, because it wires the result table and stores the scaling that
// E1m_PHJ reads from the shared state j. E1m_PHJ integrates, filters and decimates into the
// oscillogram array, which ScanWindows reads through Extremes, while a copy in thousandths in
// j.phase is windowed and transformed for the spectrum. A selective frequency switches the
// peak-to-peak results off and gives one narrow-band value instead. Averages persist between calls
// in the Single slots and j.previousTime, so a result depends on the calls before it.
constexpr int kMaxSamples = 131072;
constexpr int kMaxBands = 512;

struct JitterState {
    bool ready = false;
    double fs = 0, uiPerCount = 0, selective = 0;
    int bufSize = 0, pack = 0;
    double previousTime = 0;
    std::int32_t phase[kMaxSamples + 2] = {}; // thousandths of a UI, then the transform
};
JitterState j;

struct FilterSet {
    double fs;
    double b0, b1, b2, a1, a2;
    int decimation;
};
constexpr FilterSet kFilters[] = {
    {2048.0, 0.1217055, -0.002374229, 0.1213203, -1.249005, 0.4906599, 4},
    {1024.0, 0.2227964, 0.3153133, 0.2227964, -0.4964654, 0.2596429, 2},
    {512.0, 0.3110824, 0.4777073, 0.3105701, -0.1715745, 0.3040681, 2},
};

// Sliding window extremes that keep the later position on equal values.
class Extremes {
public:
    // Keeps the pointer without copying, so the samples must stay alive and unchanged while the
    // object is in use.
    explicit Extremes(const double* y) : m_y(y) {}
    void Push(int i) {
        // Older entries that the new one equals or beats can no longer be a window maximum, so
        // values fall strictly from front to back. For 3, 1, 2 the list ends as positions 0 and 2.
        // Each index enters and leaves once, which keeps a whole scan linear.
        while (!m_max.empty() && m_y[m_max.back()] <= m_y[i])
            m_max.pop_back();
        m_max.push_back(i);
        while (!m_min.empty() && m_y[m_min.back()] >= m_y[i])
            m_min.pop_back();
        m_min.push_back(i);
    }
    void DropBefore(int s) {
        while (!m_max.empty() && m_max.front() < s)
            m_max.pop_front();
        while (!m_min.empty() && m_min.front() < s)
            m_min.pop_front();
    }
    // One list is enough to test: both receive the same newest index at the back, so they run
    // empty together.
    bool Empty() const { return m_max.empty(); }
    int MaxPos() const { return m_max.front(); }
    int MinPos() const { return m_min.front(); }

private:
    const double* m_y;
    std::deque<int> m_max, m_min;
};

// Largest peak-to-peak over every window of the length from s0 on, one
// window a sample (starting the next window past the earlier extreme would
// skip windows that reach a larger swing just beyond). With a fraction, each window
// also holds the value interpolated at its end position.
double ScanWindows(const double* y, int s0, int stopEnd, int length, double fraction, bool withFraction) {
    if (s0 >= stopEnd) return 0.0;
    Extremes ex(y);
    double best = 0.0;
    int s = s0;
    int filled = s0; // next index to push
    for (;;) {
        // The window is the half-open range s to e. One that would pass stopEnd is cut there and
        // becomes the last one scanned.
        const int e = std::min(stopEnd, s + length);
        for (; filled < e; ++filled)
            ex.Push(filled);
        ex.DropBefore(s);
        double maxV = 0, minV = 0;
        int maxP = -1, minP = -1;
        if (!ex.Empty()) {
            maxP = ex.MaxPos();
            minP = ex.MinPos();
            maxV = y[maxP];
            minV = y[minP];
        }
        if (withFraction && e >= 1) {
            // Reads y[e], one past the window, so with a fraction the caller must pass a stopEnd
            // that is still a valid index.
            const double v = y[e - 1] + (y[e] - y[e - 1]) * fraction;
            if (maxP < 0 || v >= maxV) {
                maxV = v;
                maxP = e;
            }
            if (minP < 0 || v <= minV) {
                minV = v;
                minP = e;
            }
        }
        if (maxP >= 0) best = std::max(best, maxV - minV);
        if (e >= stopEnd || maxP < 0) break;
        ++s;
    }
    return best;
}

} // namespace
} // namespace ondrel

using namespace ondrel;

extern "C" {

ONDREL_API short E1m_PHJ_Set(double fsKHz, double fcKHz, double selectiveKHz, double tavrS, int bufSize,
                             short bufPack) {
    WireResults();
    // Cleared before the checks, so a rejected parameter leaves the measurement disabled even if
    // an earlier setup had succeeded. The negated comparisons also reject NaN.
    j.ready = false;
    if (!(fsKHz > 0)) return 0;
    j.fs = fsKHz;
    if (!(fcKHz > 0)) return 0;
    j.uiPerCount = 2048.0 / fcKHz;
    // Zero means no selective measurement; out-of-range values and NaN fall back to it instead of
    // failing the setup.
    j.selective =
        (selectiveKHz < 0.008 || selectiveKHz > 100 || !(selectiveKHz == selectiveKHz)) ? 0.0 : selectiveKHz;
    if (!(tavrS >= 0)) return 0;
    g_tavr = tavrS;
    if (bufSize < 2048 || bufSize > 32768) return 0;
    j.bufSize = bufSize;
    // A word holds 16 / bufPack whole fields, so 4-bit packing of 32768 words gives 131072
    // samples, exactly what the phase and oscillogram arrays hold.
    if (bufPack < 4 || bufPack > 16 || bufSize * (16 / bufPack) > kMaxSamples) return 0;
    j.pack = bufPack;
    j.ready = true;
    return 1;
}

ONDREL_API short E1m_PHJ(unsigned short* samples, double deviation, double time, short spectral) {
    ClearCounts(kPHJitter_tct, kPHJ_tct_lgHz);
    g_overload = 0;
    // A stop request made before this call is dropped here; only one arriving during the
    // measurement can end it.
    g_stop.store(0, std::memory_order_relaxed);
    if (!j.ready || samples == nullptr) return -1;
    Val* v = Results();
    double* y = v[kPHJ_tct_us].y;

    // Unpack and integrate.
    const int pack = j.pack;
    const int fields = 16 / pack;
    const unsigned mask = (1u << pack) - 1u;
    const int half = 1 << (pack - 1);
    const double drift = deviation * 2048.0 / j.fs;
    double acc = 0.0;
    int count = 0;
    for (int w = 0; w < j.bufSize; ++w) {
        const unsigned word = samples[w];
        for (int f = 0; f < fields; ++f) {
            int value = static_cast<int>((word >> (f * pack)) & mask);
            // Sign extension of the field: with 4 bits, 15 becomes -1 and 8 becomes -8.
            if (value >= half) value -= 2 * half;
            acc += value * j.uiPerCount - drift;
            double stored = acc;
            if (count > 0) {
                const double previous = y[count - 1];
                // Removes whole unit intervals so that neighbours differ by at most half of one.
                // With 0.2 before and 1.4 now, the step 1.2 loses TruncInt(1.7) = 1 and 0.4 is
                // stored; acc itself stays uncorrected.
                if (stored - previous > 0.5)
                    stored -= TruncInt(stored - previous + 0.5);
                else if (previous - stored > 0.5)
                    stored += TruncInt(previous - stored + 0.5);
            }
            y[count++] = stored;
        }
    }

    // Low-pass filter.
    int decimation = 1;
    // The rate must match a table entry exactly; other rates go on unfiltered and undecimated.
    // Filtering has to come before the decimation below, which would otherwise fold high
    // frequencies into the result.
    for (const FilterSet& f : kFilters)
        if (f.fs == j.fs) {
            Biquad bq{f.b0, f.b1, f.b2, f.a1, f.a2};
            for (int i = 0; i < count; ++i)
                y[i] = bq.Step(y[i]);
            decimation = f.decimation;
        }
    if (count == 0) return -1;

    // Mean removal and decimation.
    double mean = 0;
    for (int i = 0; i < count; ++i)
        mean += y[i];
    mean /= count;
    const int n = count / decimation;
    // Safe in place, since the index read is never below the index written.
    for (int k = 0; k < n; ++k)
        y[k] = y[k * decimation] - mean;
    const double fe = j.fs / decimation;

    // Oscillogram with a resolution of 1/200 UI.
    double* x = v[kPHJ_tct_us].x;
    for (int k = 0; k < n; ++k) {
        // Truncation makes 0.1234 UI into m = 24, so y holds 0.12 and the transform input 120. The
        // peak-to-peak values below use the rounded y too.
        const int m = TruncInt(y[k] * 200.0);
        y[k] = m * 0.005;
        j.phase[k] = Wrap(5LL * m);
        x[k] = k / fe * 1000.0;
    }
    v[kPHJ_tct_us].n = n;

    double total = 0, w1 = 0, w2 = 0;
    if (j.selective == 0) {
        // Skips the start of the block, where the filter is still settling from its zero state: 40
        // decimated samples at 2048 kHz.
        const int s0 = std::max(1, TruncInt(j.fs * 0.02));
        if (s0 < n) {
            const auto [mn, mx] = std::minmax_element(y + s0, y + n);
            total = *mx - *mn;
        }
        const int l1 = std::min(n, TruncInt(fe * 12.6));
        w1 = ScanWindows(y, s0, n, l1, 0.0, false);
        const double l2 = std::min(static_cast<double>(n), fe * 0.013038888888888888);
        const int l2i = TruncInt(l2);
        // The scan stops at n - 1 because the interpolation reads y[e]. At fe = 512 the length is
        // 6.68 samples, passed as 6 and a fraction of 0.68.
        w2 = ScanWindows(y, s0, n - 1, l2i, l2 - l2i, true);
    }

    if (spectral != 0) {
        // The transform takes the largest power of two of the samples.
        int nf = 1;
        while (nf * 2 <= n)
            nf *= 2;
        if (nf >= 4) {
            if (ApplyHannWindow(j.phase, nf) == 0) return -1;
            std::int64_t sum = 0;
            for (int k = 0; k < nf; ++k)
                sum += j.phase[k];
            // Weighting with the window can create a new mean, so it is removed after the window,
            // not before.
            const std::int32_t imean = static_cast<std::int32_t>(sum / nf);
            for (int k = 0; k < nf; ++k)
                j.phase[k] = SubW(j.phase[k], imean);
            if (FixedRealFFT(j.phase, nf / 2, 1) == 0) return -1;
            const double df = fe / nf;
            const int bins = nf / 2;
            auto power = [&](int b) {
                const double re = j.phase[2 * b], im = j.phase[2 * b + 1];
                return re * re + im * im;
            };

            if (j.selective > 0) {
                const int b = TruncInt(j.selective / df + 0.5);
                double p = 0;
                // Sums up to 15 bins around the wanted one. Bin 0 is left out because it packs DC
                // and Nyquist together.
                for (int k = std::max(1, b - 7); k <= std::min(bins - 1, b + 7); ++k)
                    p += power(k);
                double value = std::sqrt(p) * 0.003411 / nf;
                if (value < 0) value = 0;
                const double weight = AverageWeight(j.previousTime, time, g_tavr, 0.6);
                Single(kPHJ_Fl_tct) = Smooth(Single(kPHJ_Fl_tct), value, weight);
                v[kPHJ_Fl_tct].n = 1;
            }

            // Bands of 2.5 % on a logarithmic axis.
            Val& bands = v[kPHJ_tct_lgHz];
            double c = 1.0, largest = 0, strongest = 0;
            int begin = 0, index = 0, strongestBin = 0;
            while (index < kMaxBands) {
                const double w = 0.025 * c;
                // Bands narrower than a bin are often empty and get 0: the first takes bin 0, the
                // next 15 take nothing, and bin 1 falls into the one at index 16. Starting each
                // band at the previous end counts no bin twice.
                const int end = std::min(bins, TruncInt(c + (w + 1) / 2));
                double sum = 0;
                for (int k = begin; k < end; ++k) {
                    const double p = power(k);
                    sum += p;
                    if (p > strongest) {
                        strongest = p;
                        strongestBin = k;
                    }
                }
                begin = std::max(begin, end);
                const double freq = (c - 0.5) * df;
                const double value = std::sqrt(sum) * 0.003411 / nf;
                // The frequency array has 511 entries, one fewer than the value array.
                if (index < 511) bands.x[index] = std::log10(freq * 1000.0);
                bands.y[index] = value;
                largest = std::max(largest, value);
                ++index;
                if (index == kMaxBands || freq > 120.0) break;
                c += w;
                if (!(c < bins)) break;
            }
            bands.n = index;

            // Strongest component.
            const int m = strongestBin;
            // In selective mode total is still 0, so this is skipped. Otherwise a band must exceed
            // a tenth of the total swing: 0.5 UI needs more than 0.05.
            if (total > 0.1 && strongest > 0 && m > 0 && total < 10 * largest) {
                const double pm = power(m);
                const double below = power(m - 1);
                const double above = m + 1 < bins ? power(m + 1) : 0.0;
                double freq;
                if (below > above)
                    freq = (m - PeakOffset(below / pm)) * df;
                else
                    freq = (m + PeakOffset(above / pm)) * df;
                Single(kPHJ_max_Hz) = freq * 1000.0;
                v[kPHJ_max_Hz].n = 1;
            }
        }
    }
    if (j.selective > 0) return 4;

    if (total < 0) total = 0;
    if (w1 < 0) w1 = 0;
    if (spectral != 0) {
        w2 *= 1.1;
        if (w2 < 0) w2 = 0;
    }
    // A shorter window may not report more than a longer one. With total 0.30, w1 0.28 and w2
    // 0.26, the factor 1.1 gives 0.286, which is cut to 0.28.
    w1 = std::min(w1, total);
    w2 = std::min(w2, w1);

    const double weight = AverageWeight(j.previousTime, time, g_tavr, 10.0);
    Single(kPHJitter_tct) = PeakDetect(total, Single(kPHJitter_tct), weight);
    Single(kPHJ20Hz_tct) = PeakDetect(w1, Single(kPHJ20Hz_tct), weight);
    Single(kPHJ18kHz_tct) = PeakDetect(w2, Single(kPHJ18kHz_tct), weight);
    v[kPHJitter_tct].n = 1;
    v[kPHJ20Hz_tct].n = 1;
    v[kPHJ18kHz_tct].n = 1;
    return 4;
}

} // extern "C"
