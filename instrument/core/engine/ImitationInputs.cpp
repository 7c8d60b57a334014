/*
 * Makes repeatable ADC input blocks and stores them as binary files for the imitation. For a whole
 * set, a folder check picks the absent kinds, slices are built in memory from library generators
 * or the local random source, then rounded to 12-bit codes and written byte by byte. A block
 * depends on its kind, slice and gain alone. The library binding is the one state shared between
 * calls, and kinds 8 to 10 fail without it. The jitter file takes a separate path that needs
 * neither the library nor the random source.
 */
#include "ImitationInputs.h"

#include "Address.h"
#include "CL.h"
#include "E1Data.h"

#include "../../dsp/Ondrel.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace q5imit {
namespace {

using PFN_DSPE1G = short (*)(short*, short, unsigned, int, short, short);
using PFN_DSPE1ClbCoef = int (*)(int, int, int);

// Raw amplitude of the module-side generators with a flat calibration.
constexpr double kRawAmplitude = 10850.0;

struct Generators {
    PFN_DSPE1G gen = nullptr;
};

// Writes a file anew with the bytes; false when it cannot be written.
bool WriteWhole(const CString& path, const void* data, std::size_t size) {
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    try {
        file.Write(data, UINT(size));
        file.Close();
        return true;
    } catch (CException* e) {
        // MFC throws exceptions by pointer and leaves the catcher to release them, hence Delete
        // before the failure is returned.
        e->Delete();
        return false;
    }
}

// Binds the generators once; the library stays loaded for the process.
const Generators& Bind() {
    // A failed bind also uses up the single call: gen then stays null for the rest of the process,
    // with no second try.
    static Generators g;
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE lib = ::LoadLibrary(CAddress::_ONDREL_LIB_());
        if (!lib)
            return;
        auto clb = reinterpret_cast<PFN_DSPE1ClbCoef>(::GetProcAddress(lib, "DSPE1ClbCoef"));
        auto gen = reinterpret_cast<PFN_DSPE1G>(::GetProcAddress(lib, "DSPE1G"));
        if (!clb || !gen)
            return;
        clb(0, 0, 0); // flat calibration: raw amplitude 10850 at every frequency
        g.gen = gen;
    });
    return g;
}

// Deterministic noise and bits: xorshift32.
struct Random {
    // A zero state would stay zero through all three shifts, so a zero seed is replaced by a fixed
    // non-zero one.
    explicit Random(std::uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Sum of four uniforms, scaled to unit variance.
    double Gauss() {
        // One uniform has variance 1/12, four have 1/3, so the factor sqrt(3) gives 1. The result
        // stays within about 3.46 either way.
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += double(Next()) / 4294967296.0 - 0.5;
        return sum * std::sqrt(3.0);
    }
    std::uint32_t s;
};

// AMI line pulses: a mark is a pulse of alternating sign, a space nothing.
void AddLinePulses(std::vector<double>& x, Random& rnd, double samplesPerUI, double amplitude, double width,
                   double edge) {
    int sign = 1;
    const int units = int(kBlockSamples / samplesPerUI) + 1;
    // With the widths used here unit -1 adds nothing to the samples, but it takes a random draw
    // and can flip the first polarity, so leaving it out would change the data.
    for (int u = -1; u < units; ++u) {
        if ((rnd.Next() >> 7) & 1) {
            const double centre = (u + 0.5) * samplesPerUI;
            const int first = std::max(0, int(std::floor(centre - width / 2 - edge)));
            const int last = std::min(kBlockSamples - 1, int(std::ceil(centre + width / 2 + edge)));
            for (int i = first; i <= last; ++i) {
                // The ramps cross half height at the nominal width. With centre 20, width 20 and
                // edge 4, rise is 0 at sample 8, 0.5 at 10 and 1 at 12.
                const double rise = std::clamp((i - (centre - width / 2)) / edge + 0.5, 0.0, 1.0);
                const double fall = std::clamp(((centre + width / 2) - i) / edge + 0.5, 0.0, 1.0);
                x[i] += sign * amplitude * std::min(rise, fall);
            }
            sign = -sign;
        }
    }
}

bool Generate(const Generators& g, short type, unsigned word, std::vector<double>& raw) {
    std::vector<short> out(kBlockSamples, 0);
    // The returned count serves as the repeat period below; zero or less means no signal and would
    // break the modulo.
    const short produced = g.gen(out.data(), type, word, int(kRawAmplitude), 0, kBlockSamples);
    if (produced <= 0)
        return false;
    // Periodic signals shorter than a block repeat.
    for (int i = 0; i < kBlockSamples; ++i)
        raw[i] = out[i % produced];
    return true;
}

} // namespace

LPCTSTR InputFileName(int kind) {
    switch (kind) {
    case 6: return _T("\\AnalogN.Dat");
    case 7: return _T("\\AnalogE.Dat");
    case 8: return _T("\\AnalogD.Dat");
    case 9: return _T("\\AnalogF.Dat");
    case 10: return _T("\\AnalogR.Dat");
    default: return _T("\\ImpulsSimul.Dat");
    }
}

bool MakeInputBlock(int kind, int slice, double gainDb, std::int16_t* out) {
    if (!out)
        return false;
    const double gain = std::pow(10.0, gainDb / 20.0);
    std::vector<double> x(kBlockSamples, 0.0);
    // Seeding from kind and slice lets a slice be made without its predecessors. Kind 6, slice 0
    // gives 47515; slice 1 gives 152244.
    Random rnd(std::uint32_t(kind) * 7919u + std::uint32_t(slice) * 104729u + 1u);
    if (kind >= 8 && kind <= 10) {
        const Generators& g = Bind();
        if (!g.gen)
            return false;
        std::vector<double> raw(kBlockSamples, 0.0);
        if (kind == 8) {
            // The word is the phase step per sample as a fraction of 2^32: 200 / 2048 of it is
            // 419430400, so 200 whole cycles fill the block.
            const unsigned word = unsigned(std::llround(double(kToneBin) / kBlockSamples * 4294967296.0));
            if (!Generate(g, 1, word, raw))
                return false;
            for (int i = 0; i < kBlockSamples; ++i)
                x[i] = raw[i] / kRawAmplitude * kToneAmplitude * gain + rnd.Gauss() * kToneNoiseRms;
        } else if (kind == 9) {
            if (!Generate(g, 2, 0, raw))
                return false;
            for (int i = 0; i < kBlockSamples; ++i) {
                // The block is treated as a ring: sample 0 takes sample 2047 as its predecessor,
                // so the filter has no start-up transient. Adding kBlockSamples keeps the index
                // from going negative.
                const double prev = raw[(i + kBlockSamples - 1) % kBlockSamples];
                x[i] = (raw[i] + prev) / 2 / kRawAmplitude * kMultiAmplitude * gain;
            }
        } else {
            if (!Generate(g, 3, 0, raw))
                return false;
            for (int i = 0; i < kBlockSamples; ++i) {
                // The echo wraps in the same way: sample 0 hears raw sample 2008.
                const double echo = raw[(i + kBlockSamples - kEchoDelay) % kBlockSamples];
                x[i] = (raw[i] + kEchoGain * echo) / kRawAmplitude * kProbeAmplitude * gain;
            }
        }
    } else if (kind == 6) {
        for (double& v : x)
            v = rnd.Gauss() * kNoiseRms * gain;
    } else if (kind == 7) {
        AddLinePulses(x, rnd, 5.0, kLineAmplitude * gain, 2.5, 1.0);
        for (double& v : x)
            v += rnd.Gauss() * 2.0;
    } else {
        AddLinePulses(x, rnd, kPulseSamplesPerUI, kPulseAmplitude * gain, kPulseWidth, kPulseEdge);
    }
    // Clamping comes before the narrowing cast so that strong gain saturates instead of wrapping:
    // 300 becomes code 2348, while 3000 would be 5048 and ends at 4095.
    for (int i = 0; i < kBlockSamples; ++i)
        out[i] = std::int16_t(std::clamp(std::lround(x[i] + kMidCode), 0L, 4095L));
    return true;
}

bool WriteInputFile(const CString& folder, int kind) {
    // All slices are made before the file is opened, so a slice that cannot be made leaves an
    // existing file untouched.
    std::vector<std::int16_t> all(std::size_t(kBlockSamples) * kSlicesPerFile);
    for (int s = 0; s < kSlicesPerFile; ++s)
        if (!MakeInputBlock(kind, s, 0.0, all.data() + std::size_t(s) * kBlockSamples))
            return false;
    // Little-endian 16-bit codes, as the module sends them.
    std::vector<std::uint8_t> bytes(all.size() * 2);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Splitting by hand fixes the byte order on any host: 2348 is 0x092C and goes out as 2C,
        // 09.
        bytes[2 * i] = std::uint8_t(std::uint16_t(all[i]) & 0xFF);
        bytes[2 * i + 1] = std::uint8_t(std::uint16_t(all[i]) >> 8);
    }
    return WriteWhole(folder + InputFileName(kind), bytes.data(), bytes.size());
}

int WriteMissingInputs(const CString& folder) {
    static const int kinds[] = {6, 7, 8, 9, 10, 11};
    CL::MyCreateDirectory(folder + _T("\\"));
    int written = 0;
    for (int kind : kinds) {
        // Presence is judged by name alone, so an existing file is kept whatever it contains.
        // After a failure the files already written stay and are skipped on the next run.
        if (::GetFileAttributes(folder + InputFileName(kind)) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (!WriteInputFile(folder, kind))
            return -1;
        ++written;
    }
    return written;
}

LPCTSTR JitterFileName() { return _T("\\JitterSimul.Dat"); }

void MakeJitterSamples(double peakToPeakUi, double hz, int rateCode, BYTE* out) {
    constexpr double kFieldRateHz = 1024000.0;
    const double step = 2048.0 / double(E1Data::FR_KHZ_ADC(rateCode));
    // At 1000 Hz one cycle takes 1024 fields, so the file holds 64 whole cycles and can be
    // repeated without a phase jump.
    const double w = 2.0 * M_PI * hz / kFieldRateHz;
    long sent = 0; // steps sent so far: the phase the module has reported
    for (int i = 0; i < kJitterFileBytes; ++i) {
        const double phase = 0.5 * peakToPeakUi * std::sin(w * i);
        const long target = std::lround(phase / step);
        // Only what fits a signed byte is sent, and sent grows by that clamped amount, so the rest
        // follows later: a jump of 200 steps goes out as 127, then 73.
        const long field = std::clamp(target - sent, -128L, 127L);
        sent += field;
        out[i] = BYTE(std::int8_t(field));
    }
}

bool WriteJitterFile(const CString& folder) {
    std::vector<BYTE> bytes(kJitterFileBytes);
    MakeJitterSamples(kJitterPeakToPeakUi, kJitterHz, kJitterRateCode, bytes.data());
    return WriteWhole(folder + JitterFileName(), bytes.data(), bytes.size());
}

} // namespace q5imit
