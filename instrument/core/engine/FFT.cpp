/*
 * Connects the program to a DSP library and translates impairment settings into the generator
 * record that goes to the measuring module. Construction loads the library; copies take their own
 * reference, and destruction gives it back. DistortionInnToOut0 scales the settings to the
 * library's units, runs the matching generator set-up, stores the results at fixed record offsets
 * and writes the values reached back into its input. CommandedJitter works from such a record
 * alone and needs no loaded library.
 */
#include "FFT.h"

#include "Address.h"
#include "CanalData.h"
#include "E1Data.h"

#include "../../dsp/PhaseJitterCorrection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PFN_E1m_Sgn_Set CFFT::s_E1m_Sgn_Set = nullptr;
PFN_E1m_Sgn CFFT::s_E1m_Sgn = nullptr;
PFN_E1m_Res_Get CFFT::s_E1m_Res_Get = nullptr;
PFN_E1m_ADCovrld_Get CFFT::s_E1m_ADCovrld_Get = nullptr;
PFN_E1PJG CFFT::s_E1PJG = nullptr;
PFN_E1G_Set CFFT::s_E1G_Set = nullptr;
PFN_E1PlsG CFFT::s_E1PlsG = nullptr;
PFN_E1G CFFT::s_E1G = nullptr;

namespace {

void ErrorBox(const CString& text) {
    ::MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONERROR);
}

// Little-endian fields of the generator record.
template <class T> void Put(tagDistortionStructOut* out, std::size_t offset, T value) {
    // The type of value decides how many bytes are written, which is why callers cast to
    // std::int16_t or std::uint32_t first. The offset is not checked, so offset plus size must
    // stay within the 40 bytes of the record.
    std::memcpy(out->bytes + offset, &value, sizeof value);
}

} // namespace

CFFT::CFFT() {
    LoadFFTLib();
}

CFFT::CFFT(const CFFT& other) {
    ShareLibraryOf(other);
}

CFFT& CFFT::operator=(const CFFT& other) {
    // Without this test, self-assignment would free the handle first and then find nothing left to
    // share, leaving the object unloaded.
    if (this != &other) {
        UnLoadFFTLib();
        ShareLibraryOf(other);
    }
    return *this;
}

void CFFT::ShareLibraryOf(const CFFT& other) {
    // Loading a loaded library again gives the same module and one more
    // reference; the functions are already bound.
    m_strLib = other.m_strLib;
    // An unloaded source gives an unloaded copy; no new load is tried. If LoadLibrary fails here,
    // IsLoadedFFT simply answers false for the copy.
    m_hLib = other.m_hLib ? ::LoadLibrary(m_strLib) : nullptr;
}

CFFT::~CFFT() {
    UnLoadFFTLib();
}

void CFFT::LoadFFTLib() {
    LoadFFTLib(CAddress::_ONDREL_LIB_());
}

void CFFT::LoadFFTLib(LPCTSTR libraryName) {
    // Kept because ShareLibraryOf loads by this name again when the object is copied.
    m_strLib = libraryName;
    m_hLib = ::LoadLibrary(libraryName);
    if (!m_hLib) {
        ErrorBox(CString(_T("Cannot LOAD FFT LIBRARY ")) + libraryName);
        return;
    }
    struct Binding {
        const char* name;
        LPCTSTR failure;
        FARPROC* slot;
    };
    // Addresses are collected here first and reach the static pointers only when all eight were
    // found. A library that lacks one export therefore leaves an earlier binding untouched.
    FARPROC found[8] = {};
    const Binding bindings[] = {
        {"E1m_Sgn_Set", _T("Cannot get _E1m_Sgn_Set"), &found[0]},
        {"E1m_Sgn", _T("Cannot get _E1m_Sgn"), &found[1]},
        {"E1m_Res_Get", _T("Cannot get _E1m_Res_Get"), &found[2]},
        {"E1m_ADCovrld_Get", _T("Cannot get _E1m_ADCovrld_Get"), &found[3]},
        {"E1PJG", _T("Cannot get _E1PJG"), &found[4]},
        {"E1G_Set", _T("Cannot get __E1G_Set"), &found[5]},
        {"E1PlsG", _T("Cannot get _E1PlsG"), &found[6]},
        {"E1G", _T("Cannot get _E1G"), &found[7]},
    };
    for (const Binding& b : bindings) {
        *b.slot = ::GetProcAddress(m_hLib, b.name);
        if (!*b.slot) {
            ErrorBox(b.failure);
            // Clears the handle as well, so a partly matching library counts as not loaded.
            UnLoadFFTLib();
            return;
        }
    }
    // The pointers are static, so a successful load rebinds them for every CFFT object, not only
    // this one.
    s_E1m_Sgn_Set = reinterpret_cast<PFN_E1m_Sgn_Set>(found[0]);
    s_E1m_Sgn = reinterpret_cast<PFN_E1m_Sgn>(found[1]);
    s_E1m_Res_Get = reinterpret_cast<PFN_E1m_Res_Get>(found[2]);
    s_E1m_ADCovrld_Get = reinterpret_cast<PFN_E1m_ADCovrld_Get>(found[3]);
    s_E1PJG = reinterpret_cast<PFN_E1PJG>(found[4]);
    s_E1G_Set = reinterpret_cast<PFN_E1G_Set>(found[5]);
    s_E1PlsG = reinterpret_cast<PFN_E1PlsG>(found[6]);
    s_E1G = reinterpret_cast<PFN_E1G>(found[7]);
}

void CFFT::UnLoadFFTLib() {
    if (m_hLib) {
        ::FreeLibrary(m_hLib);
        // Clearing the handle makes a second call do nothing, so each reference is released once.
        m_hLib = nullptr;
    }
}

short CFFT::__E1m_Sgn_Set(double fs, double tavr, double gain, short n, short bits, double vref, double r,
                          double fLow, double fHigh, double velocity) {
    return s_E1m_Sgn_Set(fs, tavr, gain, n, bits, vref, r, fLow, fHigh, velocity);
}

short CFFT::__E1m_Sgn(short* samples, double time, short kind) {
    return s_E1m_Sgn(samples, time, kind);
}

short CFFT::__E1m_ADCovrld_Get() {
    return s_E1m_ADCovrld_Get();
}

short CFFT::__E1m_Res_Get(Val** values, Nam** names) {
    return s_E1m_Res_Get(values, names);
}

short CFFT::__E1PJG(double* amplitude, double* freq, short* rate, std::uint32_t* phaseWord, short* code,
                    short* reference, short* limit) {
    return s_E1PJG(amplitude, freq, rate, phaseWord, code, reference, limit);
}

short CFFT::__E1G_Set(double fs, double levelOffset, short bits, double lsb, double r) {
    return s_E1G_Set(fs, levelOffset, bits, lsb, r);
}

short CFFT::__E1PlsG(double* amplitude, double* freq, double* width, std::uint32_t* period,
                     short* widthSamples, short* code, short* fullScale) {
    return s_E1PlsG(amplitude, freq, width, period, widthSamples, code, fullScale);
}

short CFFT::__E1G(short kind, double* level, double* freq, std::uint32_t* phaseWord, short* code,
                  short* fullScale, short* tableLength) {
    return s_E1G(kind, level, freq, phaseWord, code, fullScale, tableLength);
}

bool CFFT::CommandedJitter(const tagDistortionStructOut& out, std::uint32_t& ampHundredths, std::uint32_t& freqHz) {
    // Zeroed first so that both outputs are defined even when the function returns false.
    ampHundredths = freqHz = 0;
    if (out.sJitterON == 0)
        return false;
    // The phase word steps 2^32 per period at the generator clock of 2048 kHz
    // halved rate-exponent times.
    const int exponent = std::clamp<int>(out.sJitter[0], 0, 30);
    const double clockKHz = 2048.0 / double(1u << exponent);
    // The word is a fraction of 2^32 per clock. With a 256 kHz clock, the word 2^24 gives 256 /
    // 256 = 1 kHz, so freqHz becomes 1000.
    const double fKHz = double(out.dwJitterWord) / 4294967296.0 * clockKHz;
    freqHz = static_cast<std::uint32_t>(fKHz * 1000.0 + 0.5);
    // The code is the truncated half amplitude x 1024 x the correction: its
    // middle gives the amplitude back within a fraction of a hundredth.
    const double code = std::max<double>(out.sJitter[1], 0);
    // If the correction factor is 1, code 512 gives 512.5 / 512 = 1.001, and ampHundredths becomes
    // 100.
    const double ui = (code + 0.5) / (512.0 * ondrel::PhaseJitterFactor(fKHz));
    ampHundredths = static_cast<std::uint32_t>(ui * 100.0 + 0.5);
    return true;
}

void CFFT::DistortionInnToOut0(tagDistortionStructInn* inn, tagDistortionStructOut* out,
                               unsigned short dacRate, double voltsPerCode) {
    // Returns before the record is cleared, so without a library or with a null argument both
    // records keep their contents.
    if (!IsLoadedFFT() || !inn || !out) return;
    std::memset(out, 0, sizeof *out);
    const bool selector2 = inn->usReg == 2;
    // Selector 2 puts the delay into the first word; other values put the frequency offset there.
    // A negative offset keeps its bit pattern: -1 is stored as 0xFFFFFFFF.
    Put(out, 0, selector2 ? inn->uDelay : std::uint32_t(inn->iFreqOffset));
    Put(out, 18, std::int16_t(inn->usJitterON));
    Put(out, 20, std::int16_t(inn->uSlipRef));
    Put(out, 22, std::int16_t(inn->uDACType));

    // When this branch is skipped, bytes 4 to 17 keep the zeros from the memset.
    if (!selector2 && inn->usJitterON != 0) {
        // The library works in UI and kHz, the inputs in hundredths and Hz: 150 becomes 1.5, and
        // 1000 becomes 1.0.
        double a = double(inn->uJitterAmp) / std::pow(10.0, 2.0);
        double f = double(inn->uJitterFreq) * 0.001;
        short rate = 0, code = 0, reference = 0, limit = 0;
        std::uint32_t phase = 0;
        const short length = __E1PJG(&a, &f, &rate, &phase, &code, &reference, &limit);
        Put(out, 4, phase);
        Put(out, 8, rate);
        Put(out, 10, code);
        Put(out, 12, reference);
        Put(out, 14, limit);
        Put(out, 16, length);
        // E1PJG takes both values by pointer, so they now hold what the generator can reach.
        // Adding 0.5 rounds to nearest: 1.497 gives 149.7 + 0.5, stored as 150.
        inn->uJitterAmp = static_cast<std::uint32_t>(a * 100.0 + 0.5);
        inn->uJitterFreq = static_cast<std::uint32_t>(f * 1000.0 + 0.5);
    }

    const std::uint32_t kind = inn->uDACType;
    // Shared set-up for the pulse and tone calls below, so it has to come before them. Type 0 uses
    // no generator and skips it.
    if (kind != 0) __E1G_Set(double(E1Data::FR_KHZ_DAC(dacRate)), 0.0, 12, voltsPerCode, 120.0);

    short code = 0, fullScale = 0, length = 0;
    std::uint32_t word = 0;
    if (kind == 1) {
        // Each input has its own scale, undone after the call by the inverse factor. A duration of
        // 5 goes in as 50.0 and returns as 50 * 0.1 + 0.5, stored as 5.
        double p1 = inn->uPulseAmp * 0.01, p2 = inn->uPulseFreq * 0.001, p3 = double(inn->uPulseDur * 10.0);
        short width = 0;
        __E1PlsG(&p1, &p2, &p3, &word, &width, &code, &fullScale);
        Put(out, 24, word);
        Put(out, 28, width);
        Put(out, 30, code);
        Put(out, 32, fullScale);
        inn->uPulseAmp = static_cast<std::uint32_t>(p1 * 100.0 + 0.5);
        inn->uPulseFreq = static_cast<std::uint32_t>(p2 * 1000.0 + 0.5);
        inn->uPulseDur = static_cast<std::uint32_t>(p3 * 0.1 + 0.5);
    } else if (kind == 2) {
        // Level and frequency are held in tenths: -105 is passed as -10.5.
        double x = inn->iSinLevel * 0.1, y = inn->uSinFreq * 0.1;
        __E1G(1, &x, &y, &word, &code, &fullScale, &length);
        inn->iSinLevel = static_cast<std::int32_t>(x * 10.0);
        inn->uSinFreq = static_cast<std::uint32_t>(y * 10.0 + 0.5);
    } else if (kind == 3 || kind == 4) {
        double x = inn->iNoiseLevel * 0.1, y = 0.0;
        // The library's kind is one below the record's: 3 and 4 become 2 and 3, just as type 2 was
        // passed as 1 above. The frequency argument is only a placeholder, and its result is not
        // stored.
        __E1G(short(kind - 1), &x, &y, &word, &code, &fullScale, &length);
        inn->iNoiseLevel = static_cast<std::int32_t>(x * 10.0);
    }
    // Offsets 30 and 32 are shared with the pulse branch, which has already filled them for type
    // 1. Types above 4 leave bytes 24 to 39 zero, although the type itself stands at offset 22.
    if (kind >= 2 && kind <= 4) {
        Put(out, 36, word);
        Put(out, 30, code);
        Put(out, 32, fullScale);
        Put(out, 34, length);
    }
}
