// Ondrel: the DSP library's exported interface.
//
// Plain C functions under their undecorated names, found at run time with
// LoadLibrary("Ondrel.dll") / GetProcAddress. All state is process-wide:
// loading the library twice gives the same tables and parameters.
//
// "unsigned long" words of the generator settings keep their Windows width
// (32 bits), so they are declared as std::uint32_t here.
#pragma once

#include <cstdint>

#define ONDREL_API __attribute__((visibility("default")))

// One entry of the result value table: arguments (null for a single value),
// values and the count of valid values (0 = no result).
struct Val {
    double* x;
    double* y;
    std::int32_t n;
};

// One entry of the result name table: caption shown to the user, key and
// the entry's own index.
struct Nam {
    const char16_t* caption;
    const char16_t* key;
    std::int16_t index;
};

// Indexes of the result tables.
enum OndrelResult : int {
    kFreq_kHz = 0,
    kSign_dBm,
    kAttn_dB,
    kNois_dBm,
    kSNR_dB,
    kHD2_dB,
    kHD3_dB,
    kHD23_dB,
    kOsc_V_us,
    kS_dBm_kHz,
    kAFC_dB_kHz,
    kIFC_dB_kHz,
    kRnd_pc_m,
    kPHJitter_tct,
    kPHJ_max_Hz,
    kPHJ20Hz_tct,
    kPHJ18kHz_tct,
    kPHJ_Fl_tct,
    kPHJ_tct_us,
    kPHJ_tct_lgHz,
    kPls_AmpPP_V,
    kPls_AmpNP_V,
    kPls_AttPP_dB,
    kPls_AttNP_dB,
    kPls_WdtPP_ns,
    kPls_WdtNP_ns,
    kPls_RisPP_ns,
    kPls_RisNP_ns,
    kPls_FalPP_ns,
    kPls_FalNP_ns,
    kPls_BlncEnrg,
    kPls_BlncAmpl,
    kPls_BlncWidt,
    kPls_V_ns,
    kOndrelResultCount
};

extern "C" {

// Signal, spectrum, reflectometer and pulse measurement.
ONDREL_API short E1m_Sgn_Set(double fs, double tavr, double gain, short n, short bits, double vref, double r,
                             double fLow, double fHigh, double velocity);
ONDREL_API short E1m_Sgn(short* samples, double time, short kind);
ONDREL_API short E1m_Res_Get(Val** values, Nam** names);
ONDREL_API short E1m_ADCovrld_Get();
ONDREL_API short E1m_Stop_Set(short flag);

// Phase jitter.
ONDREL_API short E1m_PHJ_Set(double fsKHz, double fcKHz, double selectiveKHz, double tavrS, int bufSize,
                             short bufPack);
ONDREL_API short E1m_PHJ(unsigned short* samples, double deviation, double time, short spectral);

// Generator settings.
ONDREL_API short E1G_Set(double fsKHz, double levelOffsetDb, short bits, double lsbVolts, double rOhms);
ONDREL_API short E1G(short kind, double* levelDbm, double* freqKHz, std::uint32_t* phaseWord,
                     short* amplitudeCode, short* fullScaleCode, short* tableLength);
ONDREL_API short E1PlsG(double* amplitudeV, double* freqKHz, double* widthNs, std::uint32_t* periodTicks,
                        short* widthSamples, short* amplitudeCode, short* fullScaleCode);
ONDREL_API short E1PJG(double* amplitudeUi, double* freqKHz, short* rateExponent, std::uint32_t* phaseWord,
                       short* amplitudeCode, short* amplitudeReference, short* codeLimit);

// Generators of the module's own processor.
ONDREL_API int DSPE1ClbCoef(int base, int gainA, int gainB);
ONDREL_API short DSPE1GMTTS(short* out, short firstBin, short binStep, short toneCount);
ONDREL_API short DSPE1GRnd(short* out);
ONDREL_API short DSPE1GSin(short* out, unsigned frequencyWord, short count);
ONDREL_API short DSPE1G(short* out, short type, unsigned frequencyWord, int amplitude, short offset,
                        short count);
ONDREL_API short DSPE1PJ(short* out, short count, unsigned frequencyWord, int amplitude, short centre,
                         short mask);
ONDREL_API short DSPE1Pls(short* out, short ignored, short width, int amplitude, short offset);

// Auxiliary exports.
ONDREL_API double PeakDetect(double newValue, double held, double weight);
ONDREL_API double noline01(double x, int count, double* xs, double* ys);
ONDREL_API const char* GetResult();
ONDREL_API int fnOndrel();
ONDREL_API extern int nOndrel;

} // extern "C"

// Left over from the library's project template: no members.
class ONDREL_API COndrel {
public:
    COndrel();
    COndrel& operator=(const COndrel&);
};

// Function types for binding the exports by name.
using PFN_E1m_Sgn_Set = short (*)(double, double, double, short, short, double, double, double, double,
                                  double);
using PFN_E1m_Sgn = short (*)(short*, double, short);
using PFN_E1m_Res_Get = short (*)(Val**, Nam**);
using PFN_E1m_ADCovrld_Get = short (*)();
using PFN_E1m_Stop_Set = short (*)(short);
using PFN_E1m_PHJ_Set = short (*)(double, double, double, double, int, short);
using PFN_E1m_PHJ = short (*)(unsigned short*, double, double, short);
using PFN_E1G_Set = short (*)(double, double, short, double, double);
using PFN_E1G = short (*)(short, double*, double*, std::uint32_t*, short*, short*, short*);
using PFN_E1PlsG = short (*)(double*, double*, double*, std::uint32_t*, short*, short*, short*);
using PFN_E1PJG = short (*)(double*, double*, short*, std::uint32_t*, short*, short*, short*);
