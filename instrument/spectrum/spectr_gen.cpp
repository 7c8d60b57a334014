// CSpectrC test-signal generation: noise, the O.131 band, one or two sines
// and the multi-tone signal, at a level in dBm0. The signal tables live as
// files in the instrument folder and are rebuilt when missing or damaged.
#include "SpectrC.h"

#ifndef Q5_DESKTOP

#include "spectr_support.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

// At 8000 samples per second 1280 samples last 160 ms, one period of the 6.25 Hz tone spacing; the
// 80 samples below last 10 ms, one period of 100 Hz. Both tables therefore repeat without a jump.
constexpr int kO131Size = 1280;
constexpr int kMttsSize = 80;
// A quarter of 8000 steps plus the end point, because SineValue reads index 2000 at the crest.
constexpr int kQuarterSize = 2001;
constexpr int kMaxCount = 8000;

std::u16string TablePath(const char16_t* name) {
    return std::u16string(u"\\SD_CARD") + u"\\Korvane\\E1" + name;
}

const double kO131Phase[33] = {0.99999968, 0,          0,          0,          0,          0,
                               0.99999968, 0,          0.89759972, 1.49999989, 0.76749972, 0.89759972,
                               2.69279991, 4.48799972, 0,          1.79519981, 5.38559982, 1.79519981,
                               4.48799972, 0.89759972, 3.59039963, 0,          3.59039963, 0.89759972,
                               4.48799972, 1.79519981, 3.59039963, 1.79519981, 0,          4.48799972,
                               2.69279991, 3.59039963, 2.69279991};
const double kMttsPhase[38] = {
    3.5903916,  0,         0,          0,         0,         0,          5.38558741, 0,
    0.8975979,  1.7951958, 2.6927937,  0.8975979, 2.6927937, 4.48798951, 0,          1.7951958,
    5.38558741, 1.7951958, 4.48798951, 0.8975979, 3.5903916, 0,          3.5903916,  0.8975979,
    4.48798951, 1.7951958, 3.5903916,  1.7951958, 0,         4.48798951, 2.6927937,  3.5903916,
    2.6927937,  1.7951958, 0.8975979,  0,         1.7951958, 5.38558741};

// Sum of tones sin(phase[k] + f_k t), f_k = first + k * step Hz.
void BuildToneTable(float* out, int size, const double* phase, int tones, double first, double step) {
    for (int a = 0; a < size; ++a) {
        // The factor is 2 pi / 8000, radians per hertz and sample.
        const double t = a * 0.000785398163375;
        double sum = 0, f = first;
        for (int k = 0; k < tones; ++k) {
            sum += std::sin(phase[k] + f * t);
            f += step;
        }
        out[a] = static_cast<float>(sum);
    }
}

// Adding 1 / 65536 before scaling by 32768 is a rounding half. The crest becomes 32768, which
// needs the unsigned type; PlausibleQuarterSine relies on exactly 0 and 32768 at the ends.
void BuildQuarterSine(std::uint16_t* out) {
    for (int c = 0; c < kQuarterSize; ++c)
        out[c] = static_cast<std::uint16_t>((std::sin(c * M_PI / 4000) + 1.0 / 65536) * 32768);
}

// A table of tone sums whose values are finite and within the tone count.
bool PlausibleTones(const float* t, int size, int tones) {
    // The finite test comes first because a NaN would pass the comparison with the tone count.
    for (int i = 0; i < size; ++i)
        if (!std::isfinite(t[i]) || std::fabs(t[i]) > tones) return false;
    return true;
}

bool PlausibleQuarterSine(const std::uint16_t* t) {
    if (t[0] != 0 || t[kQuarterSize - 1] != 32768) return false;
    for (int c = 1; c < kQuarterSize; ++c)
        if (t[c] < t[c - 1]) return false;
    return true;
}

// The check runs only after a successful read; otherwise build overwrites whatever the buffer
// holds. A failed write is ignored, since the table in memory is complete and the next call simply
// builds it again.
template <typename T, typename Build, typename Check>
bool LoadTable(const char16_t* name, T* table, int size, Build build, Check check) {
    const std::u16string path = TablePath(name);
    if (yselin::ReadTableFile(path.c_str(), table, size * sizeof(T)) && check(table)) return true;
    build(table);
    yselin::WriteTableFile(path.c_str(), table, size * sizeof(T));
    return true;
}

// Peak amplitude in 16-bit units of each of n components sharing level L.
double Amplitude(double level, int n) {
    // n components share the power, so each shrinks with the square root of n. At 0 dBm0 one sine
    // gets about 22921 and each of two about 16208; at +3 dBm0 a single sine reaches about 32377,
    // still within 16 bits.
    return 20924 * std::sqrt(1.2 * std::pow(10.0, 0.1 * level) / std::max(n, 1));
}
std::int64_t AmplitudeQ15(double level, int n) {
    return static_cast<std::int64_t>(Amplitude(level, n) * 32768 + 0.5);
}

// Clips at the 16-bit limits, so an excessive peak is flattened instead of wrapping to the
// opposite sign.
short Saturate(std::int64_t v) {
    return static_cast<short>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// The C library's portable generator (values 0..32767), one per process.
std::atomic<std::uint32_t> g_seed{1};
// The state is shared by the whole process, so successive noise signals continue one sequence
// instead of repeating it. The first value drawn is 16838.
int NextRandom() {
    std::uint32_t next = g_seed.load(std::memory_order_relaxed) * 1103515245u + 12345u;
    g_seed.store(next, std::memory_order_relaxed);
    return static_cast<int>((next / 65536) % 32768);
}

// Reduces the phase to 0..7999 steps of a turn and folds it into the stored quarter. For f = 1000
// and i = 3, a = 3000 gives index 1000 and 23170; i = 6 gives a = 6000, index 2000 and -32768. The
// 64-bit product keeps f * i from overflowing.
int SineValue(const std::uint16_t* t, int f, int i) {
    const int a = static_cast<int>((static_cast<std::int64_t>(f) * i) % 8000);
    int index;
    switch (a / 2000) {
    case 0:
        index = a;
        break;
    case 1:
        index = 4000 - a;
        break;
    case 2:
        index = a - 4000;
        break;
    default:
        index = 8000 - a;
        break;
    }
    return a < 4000 ? t[index] : -static_cast<int>(t[index]);
}

// Writes at most one table length and returns the number written. Halves round away from zero on
// both sides: 2.5 becomes 3 and -2.5 becomes -3.
short TableSignal(const float* table, int size, int count, double amplitude, short* out) {
    const int n = std::min(count, size);
    for (int i = 0; i < n; ++i) {
        const double x = table[i] * amplitude;
        if (x > 0)
            out[i] = x > 32767.0 ? 32767 : static_cast<short>(x + 0.5);
        else
            out[i] = x < -32768.0 ? -32768 : static_cast<short>(-static_cast<int>(0.5 - x));
    }
    return static_cast<short>(n);
}

} // namespace

// Fails only when memory runs out, as LoadTable can always build the table. Gen_Signal releases it
// again after each use.
bool CSpectrC::InitO131() {
    m_o131.reset(new (std::nothrow) float[kO131Size]);
    if (!m_o131) return false;
    return LoadTable(
        u"\\O131.dat", m_o131.get(), kO131Size,
        [](float* t) { BuildToneTable(t, kO131Size, kO131Phase, 33, 350.0, 6.25); },
        [](const float* t) { return PlausibleTones(t, kO131Size, 33); });
}

void CSpectrC::UninitO131() {
    m_o131.reset();
}

bool CSpectrC::InitMTTS() {
    m_mtts.reset(new (std::nothrow) float[kMttsSize]);
    if (!m_mtts) return false;
    return LoadTable(
        u"\\MTTS.dat", m_mtts.get(), kMttsSize,
        [](float* t) { BuildToneTable(t, kMttsSize, kMttsPhase, 38, 100.0, 100.0); },
        [](const float* t) { return PlausibleTones(t, kMttsSize, 38); });
}

void CSpectrC::UninitMTTS() {
    m_mtts.reset();
}

short CSpectrC::Gen_Signal(short kind, double level, double f1, double f2, short* out, short count) {
    if (!out || count <= 0 || kind < kSignalNoise || kind > kSignalMultiTone) return 0;
    // Written as a negated comparison so that a NaN level also becomes -60.
    if (!(level >= -60.0)) level = -60.0;
    if (level > 3.0) level = 3.0;
    // Limiting before the conversion keeps huge values within the range of int; adding 0.5 rounds
    // positive frequencies to whole hertz, as SineValue needs.
    const int hz1 = static_cast<int>(std::clamp(f1, -1e6, 1e6) + 0.5);
    const int hz2 = static_cast<int>(std::clamp(f2, -1e6, 1e6) + 0.5);
    auto inVoiceBand = [](int f) { return f >= 300 && f <= 3400; };

    // An unusable frequency or length yields noise instead of a refusal, and the returned count
    // does not reveal the change.
    if (kind == kSignalSine && (count > kMaxCount || !inVoiceBand(hz1))) kind = kSignalNoise;
    if (kind == kSignalTwoSines && (count > kMaxCount || !inVoiceBand(hz1) || !inVoiceBand(hz2)))
        kind = kSignalNoise;
    if (kind == kSignalO131 && static_cast<int>(count * 0.16) > kMaxCount) kind = kSignalNoise;
    if (kind == kSignalMultiTone && static_cast<int>(count * 0.01) > kMaxCount) kind = kSignalNoise;

    switch (kind) {
    case kSignalNoise: {
        // Dividing the Q15 amplitude leaves k in Q15, which the shift by 15 below removes.
        const std::int64_t k = AmplitudeQ15(level, 1) / 15220;
        for (int i = 0; i < count; ++i) {
            // Five draws of 0..20000 less 50000 give a sum between -50000 and 50000, centred near
            // 0 and roughly bell-shaped. At high levels the rare extremes are clipped by Saturate.
            std::int64_t s = -50000;
            for (int r = 0; r < 5; ++r)
                s += (20000 * NextRandom()) / 32767;
            out[i] = Saturate((s * k) >> 15);
        }
        return count;
    }
    case kSignalO131: {
        // A count of 8000 asks for 1280 samples here and for 80 in the multi-tone case. The
        // returned number, not count, tells how much of out was filled.
        if (!InitO131()) return 0;
        // Clamped to the table: a period of 160 ms.
        const short n =
            TableSignal(m_o131.get(), kO131Size, static_cast<int>(count * 0.16), Amplitude(level, 33), out);
        UninitO131();
        return n;
    }
    case kSignalMultiTone: {
        if (!InitMTTS()) return 0;
        const short n =
            TableSignal(m_mtts.get(), kMttsSize, static_cast<int>(count * 0.01), Amplitude(level, 38), out);
        UninitMTTS();
        return n;
    }
    default: {
        std::unique_ptr<std::uint16_t[]> quarter(new (std::nothrow) std::uint16_t[kQuarterSize]);
        if (!quarter) return 0;
        LoadTable(u"\\sin_US.dat", quarter.get(), kQuarterSize, BuildQuarterSine, PlausibleQuarterSine);
        const bool two = kind == kSignalTwoSines;
        // Two sines get half the power each, so their sum has the requested level.
        const std::int64_t aq = AmplitudeQ15(level, two ? 2 : 1);
        for (int i = 0; i < count; ++i) {
            std::int64_t v = SineValue(quarter.get(), hz1, i);
            if (two) v += SineValue(quarter.get(), hz2, i);
            // Sine and amplitude each carry 15 fraction bits, hence the shift by 30: a crest of
            // 32768 at 0 dBm0 comes out as 22921.
            out[i] = Saturate((v * aq) >> 30);
        }
        return count;
    }
    }
}

#endif // Q5_DESKTOP
