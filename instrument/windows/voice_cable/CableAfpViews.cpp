/*
 * Turns a cable result into numbers and texts for display, without touching controls or keeping
 * state. Its functions share one convention: point i lies at (i + 1) x step kHz, so index,
 * frequency, mask position and polyline must change together.
 */
#include "CableAfpViews.h"

#include "E1Data.h"
#include "MaskTemplate.h"

#include <algorithm>
#include <cmath>

float CableAfpStep(int adcKHz, float current) {
    // An ADC frequency of 10240 kHz gives a step of 40 kHz.
    return adcKHz > 0 ? float(adcKHz) * 0.00390625f : current;
}

float CableAfpStepOfRate(int rateCode, float current) { return CableAfpStep(E1Data::FR_KHZ_ADC(rateCode), current); }

int CableAfpFrequency(int i, float step) { return int(std::lround(double(i + 1) * double(step))); }

bool CableAfpUsable(bool returned, const tagAnalogResults& r, const float* second) {
    return returned && second && r.sPoints2 == CABLE_AFP_POINTS && r.sPoints3 == CABLE_AFP_POINTS;
}

CString CableAfpValueText(const tagAnalogResults& r) {
    // The order matters: a missing result is reported before an overload, and the two values are
    // shown only when neither applies.
    CString text;
    // The state of the result, as the cable spectrum reads it: -1 before a result.
    if (r.sCode == -1)
        text = _T("-");
    else if (r.uOverload)
        text = _T("  Перегрузка!");
    else
        text.Format(_T("Затухание,дБ=%5.2f  Защищенность,дБ=%5.2f"), double(r.fAtten), double(r.fProtect));
    return text;
}

CString CableAfpNoResultText() { return CString(_T(" :")); }

// The table stores code page 1251 bytes: "  кГц     АЧХ,дБ".
const char* CableAfpTableHeader() { return "  \xEA\xC3\xF6     \xC0\xD7\xD5,\xE4\xC1"; }

CString CableAfpRow(int i, float step, float value) {
    CString row;
    row.Format(_T(" %4d   %8.3f"), CableAfpFrequency(i, step), double(value));
    return row;
}

CString CableAfpCursorText(const float* values, int count, int c0, int c1, bool two, float step) {
    CString text;
    if (!values || count <= 0)
        return text;
    c0 = std::clamp(c0, 0, count - 1);
    c1 = std::clamp(c1, 0, count - 1);
    if (!two) {
        text.Format(_T("%5.3f(%d)"), double(values[c0]), CableAfpFrequency(c0, step));
        return text;
    }
    // Putting the lower point first keeps the frequency difference from being negative: at a 40
    // kHz step, cursors 9 and 4 read 200, 400 and 200 kHz.
    if (c1 < c0)
        std::swap(c0, c1);
    text.Format(_T("%5.3f(%d)  %5.3f(%d)  %5.3f/%d"), double(values[c0]), CableAfpFrequency(c0, step),
                double(values[c1]), CableAfpFrequency(c1, step), std::fabs(double(values[c1]) - double(values[c0])),
                int(std::lround(double(c1 - c0) * double(step))));
    return text;
}

int CableAfpCurveY(float value, float bottom, float span, int height) {
    const float v = value - bottom;
    // Written as negated comparisons so that NaN also gives 0 and never reaches the rounding. With
    // bottom -20, span 40 and height 200, a value of 0 gives 100; values above the range give more
    // than the height.
    if (!(v > 0) || !(span > 0))
        return 0;
    return int(std::lround(double(height) * double(v) / double(span)));
}

tagDPoint CableAfpMaskToPainter(const tagDPoint& p, float step, double bottom, double span, int height) {
    // Without a step the first step of 40 kHz is assumed (0.025 = 1/40). At that step 400 kHz
    // gives 9, the index of the point at 400 kHz.
    const double x = step > 0 ? p.x / double(step) - 1.0 : p.x * 0.025 - 1.0;
    return {x, span > 0 ? (p.y - bottom) * height / span : 0.0};
}

std::vector<tagDPoint> CableAfpPolyline(const float* values, int count, float step) {
    std::vector<tagDPoint> line;
    if (!values)
        return line;
    for (int i = 0; i < std::min(count, CABLE_AFP_POINTS); ++i)
        line.push_back({double(i + 1) * double(step), double(values[i])});
    return line;
}

BYTE CableAfpVerdict(const std::vector<tagDPoint>& lower, const std::vector<tagDPoint>& upper, const float* values,
                     int count, float step) {
    // One empty mask is accepted; only when both are empty is the result left unjudged.
    if ((lower.empty() && upper.empty()) || !values || count <= 0)
        return 255;
    CMaskTemplate mask;
    mask.InitMemoPs(int(lower.size()), int(upper.size()));
    mask.SetDataPs(1.0, 1.0, 0.0, 0.0, lower.data(), upper.data());
    const std::vector<tagDPoint> line = CableAfpPolyline(values, count, step);
    return mask.PolylineInMaskPolygon(line.data(), int(line.size())) ? 1 : 0;
}

#ifdef Q5_DESKTOP
// 500 pixels give 4 a point; a negative room still gives 1.
int CableAfpPointPixels(int room) { return std::max(1, room / CABLE_AFP_POINTS); }
#endif
