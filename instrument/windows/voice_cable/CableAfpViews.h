// The arithmetic of the cable frequency-response window, apart from its
// controls: the frequency step of the ADC rate, whether a cable result can be
// shown, the value and cursor texts, table rows, curve heights, the masks in
// painter units and the verdict.
#pragma once

#include "AnalogData.h"
#include "DPoint.h"

#include <platform/base.h>

#include <vector>

// Points of the cable frequency response.
constexpr int CABLE_AFP_POINTS = 102;
// The step before the first result is read, kHz.
constexpr float CABLE_AFP_FIRST_STEP = 40.0f;

// The step of a sampling frequency (kHz): a 256th of it; the step kept as it
// was when the rate gives no frequency (a rate code of 32 or more).
float CableAfpStep(int adcKHz, float current);
// The step of an ADC rate code.
float CableAfpStepOfRate(int rateCode, float current);
// Frequency of point i, kHz, rounded.
int CableAfpFrequency(int i, float step);

// A result can be shown when it was returned with its second array and both
// the second and third lengths are 102.
bool CableAfpUsable(bool returned, const tagAnalogResults& r, const float* second);
// The value text: "-" for state -1 (no result yet), the overload text, or attenuation and
// protection ratio.
CString CableAfpValueText(const tagAnalogResults& r);
// The read-out of an unusable result.
CString CableAfpNoResultText();
// The table header (as the table list keeps it) and the row of point i.
const char* CableAfpTableHeader();
CString CableAfpRow(int i, float step, float value);
// The cursor read-out: one cursor at c0, or two (the lower point first).
CString CableAfpCursorText(const float* values, int count, int c0, int c1, bool two, float step);
// Curve entry: h x (value - bottom) / span rounded, 0 at or below the bottom.
int CableAfpCurveY(float value, float bottom, float span, int height);
// A mask point (kHz, dB) in painter units: x = f / step - 1, the point index
// of the frequency at the current step.
tagDPoint CableAfpMaskToPainter(const tagDPoint& p, float step, double bottom, double span, int height);
// The measured polyline ((i + 1) x step, value i).
std::vector<tagDPoint> CableAfpPolyline(const float* values, int count, float step);
// The verdict against the lower and upper masks: 1 inside, 0 outside, 255
// not judged (no mask points or no points shown).
BYTE CableAfpVerdict(const std::vector<tagDPoint>& lower, const std::vector<tagDPoint>& upper, const float* values,
                     int count, float step);

#ifdef Q5_DESKTOP
// Pixels a point where the points spread over `room` pixels of a window:
// as many as fit, at least one.
int CableAfpPointPixels(int room);
#endif
