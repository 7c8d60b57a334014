// Jitter tolerance and transfer masks, amplitude scale steps, the highlight
// variant of a colour, the stop mark and the general settings defaults.
#include "DataD.h"
#include "GeneralReg.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <span>

namespace {

// Maximum tolerable jitter for 2048 kbit/s: Hz and hundredths of a UI.
constexpr double kMtjX[] = {16, 20, 2400, 18000, 100000};
constexpr double kMtjY[] = {188, 150, 150, 20, 20};

// Jitter transfer, three types of four points: Hz and dB.
constexpr double kJtfX[3][4] = {{16, 40, 400, 100000}, {16, 1400, 14000, 100000}, {16, 1400, 36000, 100000}};
constexpr double kJtfY[3][4] = {{0.5, 0.5, -19.5, -19.5}, {0.5, 0.5, -19.5, -19.5}, {0.5, 0.5, 0.5, -8.4}};

constexpr double kAmpSpectrum[] = {10, 16, 20, 30, 50, 100, 160, 200, 300, 500, 1000, 1600, 2000, 3000, 5000};
constexpr double kAmpJitter[] = {0.1, 0.2, 0.4, 1, 2, 4, 10, 20, 40, 100, 200};
constexpr double kAmpPulse[] = {1, 2, 3, 4, 5, 6, 7, 8};

constexpr double kSignalScale[] = {1, 2, 4, 10, 20, 40, 100, 200, 400, 1000, 2000, 4000};

// Every lookup of a transfer mask passes through here, so a type outside 0..2 reads the first mask
// instead of running past the arrays.
int JtfType(int type) { return (type == 1 || type == 2) ? type : 0; }

// Index of the first step that holds the value with a tenth to spare.
int FirstFittingStep(std::span<const double> steps, double value) {
    // Steps must ascend. For a value of 9.5 the spectrum steps give 1, since 0.9 x 10 = 9 is too
    // small and 0.9 x 16 = 14.4 holds it.
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (value <= 0.9 * steps[i])
            return static_cast<int>(i);
    // A value above nine tenths of the last step gives the number of steps, one past the last
    // index: 8 for a pulse amplitude of 7.5.
    return static_cast<int>(steps.size());
}

BYTE ShiftComponent(BYTE c, bool lighter) {
    return static_cast<BYTE>(lighter ? c + 64 : c - 64);
}

} // namespace

double CDataD::_dMTJ_MASK_POINTS_X(int point) {
    return (point >= 0 && point < 5) ? kMtjX[point] : 0.0;
}

double CDataD::_dMTJ_MASK_POINTS_Y(int point) {
    return (point >= 0 && point < 5) ? kMtjY[point] : 0.0;
}

double CDataD::MTJGetThreshold(int frequency) {
    const double f = frequency;
    for (int i = 1; i < 5; ++i) {
        // Frequencies up to 16 Hz match no segment and get the first point's value, so the
        // logarithm never sees zero or a negative number.
        if (kMtjX[i - 1] < f && f <= kMtjX[i]) {
            // Straight line between the two points on log-log axes.
            const double lx0 = std::log10(kMtjX[i - 1]);
            const double lx1 = std::log10(kMtjX[i]);
            const double lf = std::log10(f);
            // Each end is weighted by the distance to the other one. At 6573 Hz, halfway between
            // 2400 and 18000 on the log axis, the result is about 54.8, the geometric mean of 150
            // and 20.
            const double la = ((lx1 - lf) * std::log10(kMtjY[i - 1]) + (lf - lx0) * std::log10(kMtjY[i])) / (lx1 - lx0);
            return std::pow(10.0, la);
        }
    }
    return kMtjY[0];
}

const double* CDataD::JTFGetMaskPointsX(int type) { return kJtfX[JtfType(type)]; }
const double* CDataD::JTFGetMaskPointsY(int type) { return kJtfY[JtfType(type)]; }

// Unlike the tolerance mask, the line is straight in Hz and dB: for type 0 at 220 Hz, midway
// between 40 and 400, the result is -9.5 dB.
double CDataD::JTFGetThreshold(int frequency, int type) {
    const double* x = kJtfX[JtfType(type)];
    const double* y = kJtfY[JtfType(type)];
    const double f = frequency;
    for (int i = 1; i < 4; ++i)
        if (x[i - 1] < f && f <= x[i])
            return (y[i] * (f - x[i - 1]) + y[i - 1] * (x[i] - f)) / (x[i] - x[i - 1]);
    return y[0];
}

int CDataD::GetAmpNumber_SG_S(double value) { return FirstFittingStep(kAmpSpectrum, value); }
int CDataD::GetAmpNumber_SG_J(double value) { return FirstFittingStep(kAmpJitter, value); }
int CDataD::GetAmpNumber_PS(double value) { return FirstFittingStep(kAmpPulse, value); }

int CDataD::fSignalScaleCount1(int range, short divisor) {
    constexpr int kSteps = static_cast<int>(std::size(kSignalScale));
    if (divisor == 0) // an infinite ratio passes every step; none otherwise
        return range > 0 ? kSteps : 1;
    const double ratio = static_cast<double>(range) / divisor;
    int below = 0;
    // A ratio of 3 passes 1 and 2, so the result is 3: the count includes the first step that
    // reaches the ratio.
    while (below < kSteps && kSignalScale[below] < ratio)
        ++below;
    return std::min(below + 1, kSteps);
}

COLORREF CDataD::HIGHLIGHT_COLOR(COLORREF color, BYTE lighter) {
    const bool up = lighter != 0;
    return RGB(ShiftComponent(GetRValue(color), up), ShiftComponent(GetGValue(color), up),
               ShiftComponent(GetBValue(color), up));
}

void CDataD::AddStopSymbol(CString& text) { text += u" \u25CF"; }

void CDataD::SetDefGeneralReg(GeneralReg& reg) {
    // Fields not set below stay 0, among them bDensity, which stands for a line width of 1.
    std::memset(&reg, 0, sizeof reg);
    reg.bColorB_Dark = 1;
    reg.bColorB_Light = 1;
    reg.bReserved12 = 1;
    reg.bDarkGraphs = 0;
    reg.bDarkTables = 0;
    reg.crBkDark = 0x00507F50;
    reg.crBkLight = 0x00E8E8CC;
    reg.crA_Dark = 0x007FFFFF;
    reg.crB_Dark = 0x00FF00FF;
    reg.crA_Light = 0x00A0006E;
    reg.crB_Light = 0x000050C0;
}
