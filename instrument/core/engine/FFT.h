// CFFT: the binding of the DSP library Ondrel, loaded by name at run time.
//
// Eight exports are looked up once; the pointers are process-wide, the
// module handle belongs to the object. The forwarding calls do not test the
// binding: callers ask IsLoadedFFT first.
#pragma once

#include "ExchangeBlockRecords.h"

#include "../../dsp/Ondrel.h"

#include <platform/base.h>
#include <platform/kernel.h>

struct tagDistortionStructInn;

class CFFT {
public:
    CFFT();
    // A copy binds the same library with a reference of its own, so that
    // each object frees only what it holds.
    CFFT(const CFFT& other);
    CFFT& operator=(const CFFT& other);
    virtual ~CFFT();

    bool IsLoadedFFT() const { return m_hLib != nullptr; }

    short __E1m_Sgn_Set(double fs, double tavr, double gain, short n, short bits, double vref, double r,
                        double fLow, double fHigh, double velocity);
    short __E1m_Sgn(short* samples, double time, short kind);
    short __E1m_ADCovrld_Get();
    short __E1m_Res_Get(Val** values, Nam** names);
    short __E1PJG(double* amplitude, double* freq, short* rate, std::uint32_t* phaseWord, short* code,
                  short* reference, short* limit);
    short __E1G_Set(double fs, double levelOffset, short bits, double lsb, double r);
    short __E1PlsG(double* amplitude, double* freq, double* width, std::uint32_t* period, short* widthSamples,
                   short* code, short* fullScale);
    short __E1G(short kind, double* level, double* freq, std::uint32_t* phaseWord, short* code,
                short* fullScale, short* tableLength);

    // Turns the impairment inputs into the generator record and writes the
    // values the generators can really produce back into the inputs.
    void DistortionInnToOut0(tagDistortionStructInn* inn, tagDistortionStructOut* out, unsigned short dacRate,
                             double voltsPerCode);
    // The jitter amplitude (hundredths of UI) and frequency (Hz) that a
    // generator record commands, read back from its generator words: the
    // inverse of the phase-jitter set-up above. False with the jitter off.
    static bool CommandedJitter(const tagDistortionStructOut& out, std::uint32_t& ampHundredths,
                                std::uint32_t& freqHz);

protected:
    void LoadFFTLib();
    // The same for a library of another name (tests bind stand-ins).
    void LoadFFTLib(LPCTSTR libraryName);
    void UnLoadFFTLib();

private:
    void ShareLibraryOf(const CFFT& other);

    HMODULE m_hLib = nullptr;
    CString m_strLib; // the name the library was loaded by

    static PFN_E1m_Sgn_Set s_E1m_Sgn_Set;
    static PFN_E1m_Sgn s_E1m_Sgn;
    static PFN_E1m_Res_Get s_E1m_Res_Get;
    static PFN_E1m_ADCovrld_Get s_E1m_ADCovrld_Get;
    static PFN_E1PJG s_E1PJG;
    static PFN_E1G_Set s_E1G_Set;
    static PFN_E1PlsG s_E1PlsG;
    static PFN_E1G s_E1G;
};
