// Generator settings for the measuring module, the module-side waveform
// generators and the small auxiliary exports.
#include "ondrel_internal.h"
#include "PhaseJitterCorrection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace ondrel {
namespace {

// One process-wide set-up, filled by E1G_Set and read by E1G and E1PlsG. The zero r and fs it
// starts with mark it as not set, and those two then return without touching their outputs.
struct GeneratorState {
    double fs = 0, levelOffset = 0, lsb = 0, r = 0, vmax = 0;
    int bits = 0, fullScale = 0;
};
GeneratorState g;

// Table length N holding whole periods at clock c nearest to f.
int BestTable(int limit, double& f, double c, double& increment) {
    const double d = c / f;
    double best = c;
    int bestN = 0;
    // Tries h = 1, 2, ... periods, each in the nearest whole number n of samples, until n passes
    // the limit. With c = 48 and f = 10, one period in 5 samples gives 9.6, but five in 24 give
    // exactly 10. The strict comparison keeps the shorter table on a tie.
    for (int h = 1;; ++h) {
        const int n = TruncInt(h * d + 0.5);
        if (n > limit || n < 0) break;
        if (n < 1) continue;
        const double candidate = static_cast<double>(h) * c / n;
        if (bestN == 0 || std::fabs(candidate - f) < std::fabs(best - f)) {
            best = candidate;
            bestN = n;
        }
    }
    // f goes back to the caller as the frequency the table really holds, and the increment below
    // must follow that value. If nothing fitted, f stays as asked and the length is 0.
    if (bestN > 0) f = best;
    increment = 6.283185307 * f / c;
    return bestN;
}

std::uint32_t PhaseWord(double increment) {
    // The factor is 2^32 / 2 pi, so a full turn of the 32-bit phase accumulator is 2 pi and a
    // quarter turn gives about 2^30. The negated test also turns NaN into 0 before the cast.
    const double w = increment * 683565275.6 + 0.5;
    if (!(w > 0)) return 0;
    if (w >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(w);
}

// Codes beyond the 16-bit range are held at its ends rather than wrapped.
short Code16(double v) {
    return static_cast<short>(std::clamp(TruncInt(v), -32768, 32767));
}

// Abscissas are fractions of the sample rate and must ascend to 0.5. DSPE1ClbCoef passes the
// lengths 6 and 15 as literals, so they change together with the arrays.
const float kCurveAx[6] = {0.0f, 0.04f, 0.08f, 0.12f, 0.16f, 0.5f};
const float kCurveAy[6] = {0.0f, 0.016f, 0.044f, 0.08f, 0.12f, 0.46f};
const float kCurveBx[15] = {0.0f,  0.03125f, 0.0625f, 0.09375f, 0.125f, 0.15625f, 0.1875f, 0.21875f,
                            0.25f, 0.28125f, 0.3125f, 0.34375f, 0.375f, 0.40625f, 0.5f};
const float kCurveBy[15] = {0.0f,     0.00031f, 0.00085f, 0.0018f,  0.00344f, 0.00629f, 0.01124f, 0.01985f,
                            0.03481f, 0.06081f, 0.10602f, 0.18458f, 0.32114f, 0.5585f,  1.26968f};

// Ordinals of the multi-tone tones that start at phase pi.
const short kPiPhase[] = {
    2,   7,   10,  13,  14,  15,  16,  20,  22,  24,  29,  34,  38,  40,  41,  46,  48,  49,  52,  53,
    54,  57,  58,  59,  61,  63,  64,  66,  67,  68,  78,  79,  80,  82,  87,  90,  92,  94,  95,  96,
    98,  100, 101, 103, 104, 107, 111, 112, 113, 115, 121, 122, 123, 124, 126, 127, 128, 129, 130, 131,
    134, 137, 140, 141, 142, 145, 147, 149, 151, 153, 154, 155, 156, 157, 158, 159, 161, 162, 163, 166,
    171, 173, 174, 176, 177, 179, 180, 182, 183, 186, 189, 192, 197, 199, 206, 209, 210, 211, 215, 218,
    219, 221, 223, 225, 226, 228, 230, 231, 232, 233, 234, 235, 236, 238, 241, 243, 247, 248, 249, 259,
    263, 265, 266, 267, 271, 273, 277, 279, 281, 282, 285, 288, 289, 290, 292, 294, 296, 297, 302, 303,
    304, 305, 312, 313, 314, 315, 316, 319, 320, 322, 323, 324, 326, 328, 330, 331, 335, 337, 339, 341,
    343, 345, 346, 350, 351, 355, 356, 357, 359, 360, 361, 362, 364, 365, 366, 367, 371, 375, 377, 380,
    385, 388, 392, 393, 394, 397, 398, 401, 402, 405, 406, 408, 409, 412, 415, 416, 417, 418, 419, 422,
    425, 426, 428, 430, 431, 436, 437, 440, 441, 442, 443, 446, 447, 451, 452, 453, 456, 458, 460, 461,
    463, 468, 469, 470, 471, 476, 478, 481, 482, 483, 484, 486, 496, 497, 508, 509, 510, 511,
};
// The list must stay ascending: DSPE1GMTTS enters it by binary search and then moves on one entry
// per match.
constexpr int kPiPhaseCount = sizeof(kPiPhase) / sizeof(kPiPhase[0]);
static_assert(kPiPhaseCount == 238);

// Rescales raw waveforms of nominal amplitude 10850 and adds the offset.
void Rescale(short* out, int count, int amplitude, short offset) {
    // The factor is 1 / 10850, so a raw 10850 becomes the full amplitude. With amplitude 2000 and
    // offset 100, a raw 5425 becomes 1000 + 100 = 1100.
    for (int i = 0; i < count; ++i) {
        const float p = static_cast<float>(out[i]) * static_cast<float>(amplitude);
        out[i] = static_cast<short>(TruncInt(static_cast<double>(p) * 9.216590115102008e-05 + offset + 0.5));
    }
}

} // namespace
} // namespace ondrel

using namespace ondrel;

int nOndrel = 0;

COndrel::COndrel() = default;
COndrel& COndrel::operator=(const COndrel&) {
    return *this;
}

extern "C" {

// ---- Generator settings --------------------------------------------------

ONDREL_API short E1G_Set(double fsKHz, double levelOffsetDb, short bits, double lsbVolts, double rOhms) {
    if (!(fsKHz > 0)) return 0;
    g.fs = fsKHz;
    if (!(levelOffsetDb >= -60 && levelOffsetDb <= 60)) return 0;
    g.levelOffset = levelOffsetDb;
    if (bits < 6 || bits > 16) return 0;
    g.bits = bits;
    g.fullScale = 1 << (bits - 1);
    if (!(lsbVolts > 0)) return 0;
    g.lsb = lsbVolts;
    if (!(rOhms >= 30 && rOhms <= 1000)) return 0;
    g.r = rOhms;
    // Derived last, so it changes only when all five arguments pass. The 0.95 keeps 5 % below full
    // scale: 14 bits at 0.0004 V give 0.95 * 8192 * 0.0004 = 3.113 V.
    g.vmax = 0.95 * g.fullScale * g.lsb;
    return 1;
}

ONDREL_API short E1G(short kind, double* levelDbm, double* freqKHz, std::uint32_t* phaseWord,
                     short* amplitudeCode, short* fullScaleCode, short* tableLength) {
    if (!levelDbm || !freqKHz || !phaseWord || !amplitudeCode || !fullScaleCode || !tableLength || g.r <= 0)
        return 1;
    // The power of a steady vmax across r, in dBm cut to tenths: 3.113 V on 120 ohms gives 19.0. A
    // sine with its peak at vmax has half that power, hence the 3 dB taken off for kind 1. The
    // amplitude code is the peak of a sine of the wanted power whatever the kind: 16 dBm here is
    // 3.091 V, code 7727.
    const double p = TruncInt(100.0 * std::log10(g.vmax * g.vmax / (g.r * 0.001))) * 0.1;
    double lo, hi;
    switch (kind) {
    case 1:
        lo = std::max(p - 53.0, -40.0);
        hi = p - 3.0;
        break;
    case 2:
        lo = std::max(p - 58.5, -40.0);
        hi = p - 8.5;
        break;
    case 3:
        lo = std::max(p - 50.0, -40.0);
        hi = p;
        break;
    default:
        lo = hi = -200.0;
        break;
    }
    // Limits apply to the level with the offset included, and the offset is taken off again for
    // the caller. NaN fails the first test and becomes the lower limit; where the limits cross,
    // the upper one wins.
    double level = *levelDbm + g.levelOffset;
    if (!(level >= lo)) level = lo;
    if (level > hi) level = hi;
    *levelDbm = level - g.levelOffset;
    if (kind == 1) {
        // The lower bound is fs / 2046, the frequency whose single period just fills the longest
        // table, so BestTable finds a length there too.
        double f = std::clamp(*freqKHz, 0.0004887585532746823 * g.fs, 0.45 * g.fs);
        if (!(f == f)) f = 0.45 * g.fs;
        double increment = 0;
        *tableLength = static_cast<short>(BestTable(2046, f, g.fs, increment));
        *freqKHz = f;
        *phaseWord = PhaseWord(increment);
    }
    *amplitudeCode = Code16(std::sqrt(g.r * 0.001 * std::pow(10.0, level * 0.1)) * 1.414214 / g.lsb);
    *fullScaleCode = static_cast<short>(g.fullScale);
    return 1;
}

ONDREL_API short E1PlsG(double* amplitudeV, double* freqKHz, double* widthNs, std::uint32_t* periodTicks,
                        short* widthSamples, short* amplitudeCode, short* fullScaleCode) {
    if (!amplitudeV || !freqKHz || !widthNs || !periodTicks || !widthSamples || !amplitudeCode ||
        !fullScaleCode || g.fs <= 0)
        return 1;
    // Cut down to hundredths of a volt, so the limit reported to the caller does not exceed the
    // real one.
    const double vmax = TruncInt(100.0 * g.vmax) / 100.0;
    double a = *amplitudeV;
    a = (a == a) ? std::clamp(a, 0.0, vmax) : 0.0;
    *amplitudeV = a;
    double f = *freqKHz;
    f = (f == f) ? std::clamp(f, 0.000953674316, 2000.0) : 2000.0;
    // The period is counted in ticks of an 8000 kHz clock, from 4 at 2000 kHz to 2^23 at the
    // lowest frequency. Asking for 3 kHz gives 2667 ticks, reported back as 2.9996 kHz.
    const int ticks = TruncInt(8000.0 / f + 0.5);
    *periodTicks = static_cast<std::uint32_t>(ticks);
    *freqKHz = 8000.0 / ticks;
    const double perNs = g.fs * 1e-06;
    double width = std::min(*widthNs, 512.0 / perNs);
    const int samples = TruncInt(width * perNs + 0.5);
    // The width must be even, as DSPE1Pls splits it into two equal halves, and stays within 4 to
    // 512 samples. At fs = 100000 kHz, 112 ns is 11 samples, which becomes 10, reported as 100 ns.
    const int half = std::max(samples / 2, 2);
    const int ws = half > 256 ? 512 : 2 * half;
    *widthSamples = static_cast<short>(ws);
    *widthNs = ws * 1.0 / perNs;
    *amplitudeCode = Code16(std::pow(10.0, g.levelOffset * 0.05) * a / g.lsb);
    *fullScaleCode = static_cast<short>(g.fullScale);
    return 1;
}

ONDREL_API short E1PJG(double* amplitudeUi, double* freqKHz, short* rateExponent, std::uint32_t* phaseWord,
                       short* amplitudeCode, short* amplitudeReference, short* codeLimit) {
    if (!amplitudeUi || !freqKHz || !rateExponent || !phaseWord || !amplitudeCode || !amplitudeReference ||
        !codeLimit)
        return 0;
    double a = *amplitudeUi;
    a = (a == a) ? std::clamp(a, 0.0, 64.0) : 0.0;
    double f = *freqKHz;
    f = (f == f) ? std::clamp(f, 0.016, 100.0) : 100.0;
    // Halves the 2048 kHz clock until one period fits the 4096-entry table. At 0.1 kHz, m = 3
    // gives a 256 kHz clock and 2560 samples per period; above 0.5 kHz the full clock is kept.
    int m = TruncInt(Log2Floor(0.5 / f) + 1.0);
    if (m < 0) m = 0;
    *rateExponent = static_cast<short>(m);
    const double clock = 2048.0 / static_cast<double>(1 << m);
    double increment = 0;
    const int length = BestTable(4096, f, clock, increment);
    *freqKHz = f;
    *phaseWord = PhaseWord(increment);
    // Limits the steepest slope of the sine, 2 pi f times its half swing, to 0.058 per clock
    // period. At 100 kHz this allows a half swing of 0.189. It uses the frequency BestTable
    // settled on, so it has to come after that call.
    const double h = clock * 0.058 / (f * 6.283185307);
    const double halfAmp = std::min(a * 0.5, h);
    *amplitudeUi = 2 * halfAmp;
    // At 20 kHz the factor is 0.82, so an amplitude of 1 gives the code 0.82 * 0.5 * 1024 = 419.
    const double k = PhaseJitterFactor(f);
    *amplitudeReference = static_cast<short>(TruncInt(2048.0 + 0.5));
    *codeLimit = static_cast<short>(TruncInt(4096.0 + 0.5 - 1.0));
    *amplitudeCode = Code16(k * halfAmp * 2048 * 0.5);
    return static_cast<short>(length);
}

// ---- Module-side generators ----------------------------------------------

ONDREL_API int DSPE1ClbCoef(int base, int gainA, int gainB) {
    const float f = static_cast<float>(base + 8192.0);
    float x = 0.0f;
    std::int16_t* cal = Calibration();
    // Entry i is the gain at i / 1024 of the sample rate, with 8192 as unity: zero base and gains
    // fill the table with 8192. The other module-side generators, except DSPE1PJ, scale by this
    // table, so a new calibration acts on their next call.
    for (int i = 0; i < 512; ++i) {
        const float v = static_cast<float>(gainB) * InterpFloat(x, 15, kCurveBx, kCurveBy) +
                        static_cast<float>(gainA) * InterpFloat(x, 6, kCurveAx, kCurveAy) + f;
        cal[i] = static_cast<std::int16_t>(TruncInt(static_cast<double>(v) + 0.5));
        x += 0.0009765625f;
    }
    // Returns the bit pattern of the final x, exactly 0.5 because the step is a power of two, not
    // a number to calculate with.
    return std::bit_cast<int>(x);
}

ONDREL_API short DSPE1GMTTS(short* out, short firstBin, short binStep, short toneCount) {
    if (!out) return 0;
    std::int32_t acc[512] = {};
    const std::int16_t* cal = Calibration();
    if (binStep > 0 && firstBin >= 0) {
        const int k0 = firstBin / binStep;
        const int tones = std::clamp<int>(toneCount, 0, std::max(0, 512 - k0));
        // Dividing by the root of the tone count keeps the total power that of one sine of
        // amplitude 10850; 102 tones get 1074 each.
        const double gBase = tones > 0 ? TruncInt(10850.0 / std::sqrt(static_cast<double>(tones))) : 0;
        int position = 0;
        if (k0 >= 3)
            position = static_cast<int>(std::lower_bound(kPiPhase, kPiPhase + kPiPhaseCount, k0) - kPiPhase);
        int ordinal = k0;
        int bin = firstBin;
        for (int t = 0; t < tones && bin < 512; ++t) {
            const int h = position < kPiPhaseCount ? kPiPhase[position] : -1;
            const double amplitude = gBase * cal[bin];
            // 65536 is a full turn, so 32768 starts the tone at pi. Each sample adds bin * 64,
            // which makes bin whole periods in 1024 samples.
            std::uint16_t phase = ordinal == h ? 32768 : 0;
            for (int l = 0; l < 512; ++l) {
                acc[l] += TruncInt(amplitude * std::sin(phase * (2.0 * M_PI / 65536.0)));
                phase = static_cast<std::uint16_t>(phase + bin * 64);
            }
            if (ordinal == h) ++position;
            ++ordinal;
            bin += binStep;
        }
    }
    for (int k = 0; k < 512; ++k)
        out[k] = static_cast<short>(acc[k] >> 13);
    // Sines starting at 0 or pi are odd about sample 512, so the second half is the first one
    // mirrored and negated. The caller's buffer must hold 1024 samples.
    out[512] = 0;
    for (int m = 1; m <= 511; ++m)
        out[512 + m] = static_cast<short>(-out[512 - m]);
    return 1024;
}

ONDREL_API short DSPE1GRnd(short* out) {
    if (!out) return 0;
    // 0.9365 * 8192 is 10850 / sqrt(2), so this two-level signal has the same power as the sine of
    // DSPE1GSin.
    const int a = TruncInt(static_cast<float>(Calibration()[256] * 0.936538557045));
    std::int8_t chips[kPrbsLength];
    ProbeSequence(chips);
    for (int i = 0; i < kPrbsLength; ++i)
        out[i] = static_cast<short>(chips[i] > 0 ? a : -a);
    return kPrbsLength;
}

ONDREL_API short DSPE1GSin(short* out, unsigned frequencyWord, short count) {
    if (!out || count <= 0) return 0;
    const double phi = frequencyWord * 1.4629180792167202e-09;
    const int index = std::clamp(TruncInt(phi * 81.48733086537949), 0, 511);
    const double amplitude = Calibration()[index] * 1.3244595;
    double angle = 0.0;
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<short>(TruncInt(std::sin(angle) * amplitude));
        angle += phi;
    }
    return count;
}

ONDREL_API short DSPE1G(short* out, short type, unsigned frequencyWord, int amplitude, short offset,
                        short count) {
    if (!out) return 0;
    short produced;
    switch (type) {
    case 1:
        produced = DSPE1GSin(out, frequencyWord, count);
        break;
    case 2:
        produced = DSPE1GMTTS(out, 4, 4, 102);
        break;
    case 3:
        produced = DSPE1GRnd(out);
        break;
    default:
        // A single tone at bin 0 is sin(0) throughout, so any other type yields 1024 samples
        // carrying only the offset.
        produced = DSPE1GMTTS(out, 0, 1, 1);
        break;
    }
    Rescale(out, produced, amplitude, offset);
    return produced;
}

ONDREL_API short DSPE1PJ(short* out, short count, unsigned frequencyWord, int amplitude, short centre,
                         short mask) {
    if (!out) return 0;
    const double phi = frequencyWord * 1.4629180792167202e-09;
    double z = 0.0;
    int raw = 0;
    for (int i = 0; i < count; ++i) {
        // The sine is taken at an instant shifted by the previous sample's own deviation, z / 2 pi
        // sample periods. That makes samples depend on their order, so they cannot be computed
        // independently. A zero centre switches the shift off and avoids the division.
        const double sv = std::sin((z * 0.15915494309644432 + i) * phi);
        const double gv = 4.0 * amplitude * sv;
        z = centre != 0 ? gv / centre * 3.141592654 : 0.0;
        raw = TruncInt(centre + 0.5 + gv);
        // Folds the value into 0..mask, with negative deviations in the upper part; mask has to be
        // a power of two less one. With centre 2048, mask 4095 and amplitude 419, the peak of
        // +1676 stays 1676 and the trough of -1676 becomes 2420.
        int sample = (raw & mask) - centre;
        if (sample < 0) sample += mask + 1;
        out[i] = static_cast<short>(sample);
    }
    return static_cast<short>(raw);
}

ONDREL_API short DSPE1Pls(short* out, short /*ignored*/, short width, int amplitude, short offset) {
    if (!out) return 0;
    const float a = static_cast<float>(Calibration()[256] * 1.3244595);
    std::fill(out, out + 1024, short{0});
    // An odd width loses one sample. Width 10 fills 507..511 with the positive half and 512..516
    // with the negative one.
    const int half = std::clamp(width / 2, 0, 512);
    for (int i = 512 - half; i < 512; ++i)
        out[i] = static_cast<short>(TruncInt(a));
    for (int i = 512; i < 512 + half; ++i)
        out[i] = static_cast<short>(-TruncInt(a));
    Rescale(out, 1024, amplitude, offset);
    return 1024;
}

// ---- Auxiliary exports ---------------------------------------------------

ONDREL_API double PeakDetect(double newValue, double held, double weight) {
    // A held value over three times the new one is dropped at once, a rise is taken at once, and a
    // smaller fall decays by weight. With new 2 and weight 0.25, held 4 gives 3.5 and held 7 gives
    // 2.
    const double d = held > 3.0 * newValue ? newValue : held;
    if (d < newValue) return newValue;
    return (1.0 - weight) * d + newValue * weight;
}

ONDREL_API double noline01(double x, int count, double* xs, double* ys) {
    if (count < 1 || !xs || !ys) return 0.0;
    if (!(x > xs[0])) return ys[0];
    if (x >= xs[count - 1]) return ys[count - 1];
    int i = 1;
    while (i < count - 1 && xs[i] < x)
        ++i;
    // -100000 marks a point without a value. It is passed on whole, since blending it with a
    // neighbour would give a plausible but meaningless number.
    if (ys[i - 1] == -100000.0 || ys[i] == -100000.0) return -100000.0;
    const double dx = xs[i] - xs[i - 1];
    const double fraction = dx > 0 ? (x - xs[i - 1]) / dx : 0.5;
    return ys[i - 1] + (ys[i] - ys[i - 1]) * fraction;
}

ONDREL_API const char* GetResult() {
    // "Все работает!" in code page 1251.
    static const char kText[] = "\xC2\xF1\xE5 \xF0\xE0\xE1\xEE\xF2\xE0\xE5\xF2!";
    // The text has static storage: the caller must not free it or use it after the library is
    // unloaded.
    return kText;
}

ONDREL_API int fnOndrel() {
    return 42;
}

} // extern "C"
