#include "ADCHandling.h"

#include "FFT.h"

#include <platform/kernel.h>

namespace {

// Result keys of the pulse parameters and of the pulse values.
constexpr int kFirstParamKey = kPls_AmpPP_V;
constexpr int kShapeKey = kPls_V_ns;
static_assert(kShapeKey - kFirstParamKey == ADC_PULSE_PARAMS);

// The position of the result with that key in the library's name table; -1
// when the table lacks it.
int FindResult(const Nam* names, int count, int key) {
    if (!names) return -1;
    for (int i = 0; i < count; ++i)
        if (names[i].index == key) return i;
    return -1;
}

} // namespace

void CADCHandling::SetParamADC(unsigned short* samples, tagADCResult* result, short signedParam,
                               unsigned short unsignedParam) {
    m_pSamples = reinterpret_cast<short*>(samples);
    m_pResult = result;
    m_sParam = signedParam;
    m_usParam = unsignedParam;
}

bool CADCHandling::SetADCSet(int rateKHz, double x) {
    short ok = 0;
    if (m_pFFT && m_pFFT->IsLoadedFFT())
        ok = m_pFFT->__E1m_Sgn_Set(double(rateKHz), 0.0, double(m_sParam), 2048, 12, x, double(m_usParam),
                                   double(rateKHz / 1024), 0.4 * rateKHz, 100.0);
    if (ok == 0) ::AfxMessageBox(u"Ошибка настройки обработчика сигнала АЦП", MB_OK | MB_ICONSTOP);
    return ok != 0;
}

bool CADCHandling::fDoneADC() {
    if (!m_pFFT || !m_pFFT->IsLoadedFFT() || !m_pSamples || !m_pResult) return false;
    m_pFFT->__E1m_Sgn(m_pSamples, 0.0, 5);
    tagADCResult& r = *m_pResult;
    r.iOverload = m_pFFT->__E1m_ADCovrld_Get();
    Val* values = nullptr;
    Nam* names = nullptr;
    int count = m_pFFT->__E1m_Res_Get(&values, &names);
    if (count > kOndrelResultCount) count = kOndrelResultCount;
    // A key the table lacks, or one without a value, gives 0.0; without pulse
    // values the result is not valid.
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k) {
        const int at = values ? FindResult(names, count, kFirstParamKey + k) : -1;
        r.dParam[k] = (at >= 0 && values[at].y && values[at].n > 0) ? values[at].y[0] : 0.0;
    }
    const int at = values ? FindResult(names, count, kShapeKey) : -1;
    const bool shape = at >= 0 && values[at].y && values[at].n > 0;
    r.iPoints = shape ? values[at].n : 0;
    m_pShape = shape ? values[at].y : nullptr;
    r.uPointsMark = shape ? ADC_POINTS_MARK : 0;
    return true;
}
