// CADCHandling: evaluates one captured block of line-signal samples with the
// DSP library into a pulse result. The pulse window fills the public members
// (or calls SetParamADC), sets the measurement up once with InitADC and calls
// fDoneADC for every block.
#pragma once

#include "ADCResult.h"

#include <cstdint>

class CFFT;

class CADCHandling {
public:
    CADCHandling() = default;
    // Copies share the binding, the samples and the result: nothing is owned.
    CADCHandling(const CADCHandling&) = default;
    CADCHandling& operator=(const CADCHandling&) = default;
    virtual ~CADCHandling() = default;

    void SetParamADC(unsigned short* samples, tagADCResult* result, short signedParam, unsigned short unsignedParam);
    // Sets the DSP measurement up; false (after a box) when the library refuses.
    bool InitADC(int rateKHz, double x) { return SetADCSet(rateKHz, x); }
    // Evaluates the block into the result; false when nothing was evaluated.
    bool fDoneADC();

    CFFT* m_pFFT = nullptr;            // set by the user before InitADC
    short* m_pSamples = nullptr;       // 2048 samples handed to the library
    tagADCResult* m_pResult = nullptr; // not owned
    unsigned short m_usParam = 0;      // the pulse window sets 120
    short m_sParam = 0;                // the input gain code
    std::int32_t m_iWord = 0;
    // The pulse values of the last evaluation, in the library's result table
    // (valid until its next measurement); null when there are none. The
    // record itself holds only the mark of a valid result.
    const double* m_pShape = nullptr;

protected:
    bool SetADCSet(int rateKHz, double x);
};
