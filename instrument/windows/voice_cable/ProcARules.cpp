/*
 * Turns settings and measured values into what the cable time-series window draws, without
 * touching its controls. A graph's view is a Group: ApplyZoom sets its span, step and lowest
 * value, ShiftAfterZoom or ShiftOfScrollPos supplies the shift, and GetGroup and PutGroup move it
 * between struct and record. ValueToPixel, AxisLabels and NormLines all read that Group in the
 * same way, so bars, labels and limits line up. The functions keep no state between calls.
 * Interval and parameter indexes out of range fall back to entry 0.
 */
#include "ProcARules.h"

#include "CL.h"
#include "DPoint.h"
#include "ProcessRules.h"

#include <platform/ui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace proca {

namespace {

// The interval tables share one index and must stay in step. A list shorter than kIntervals would
// still compile and end in zeros, and a zero length here would be a division by zero in
// CursorOnIntervalChange.
constexpr int kSeconds[kIntervals] = {1, 5, 15, 60, 300, 900, 3600, 14400, 86400};
constexpr const char16_t* kIntervalTexts[kIntervals] = {u" 1с", u" 5с", u"15с", u" 1м", u" 5м",
                                                        u"15м", u" 1ч", u" 4ч", u" 1д"};
constexpr const char16_t* kUnits[kIntervals] = {u"с", u"м:с", u"м:с", u"м", u"ч:м", u"ч:м", u"ч", u"ч", u"д"};
constexpr const char16_t* kCaptions[kParams] = {u"Уровень шума,дБм", u"Уровень E1,дБм", u"Частота,кГц",
                                                u"Затухание,дБ", u"Защищенность,дБ"};
// Fields are full, lowest, step, narrow: parameter 0 runs from -80 to 20. In each row full minus
// narrow is an even number of steps, which lets ZoomHalf divide without a remainder and keeps the
// zoomed view centred.
constexpr ParamScale kScales[kParams] = {
    {100, -80, 10, 40}, {140, -70, 10, 60}, {64, -32, 4, 16}, {100, -10, 10, 40}, {100, -10, 10, 40}};

// A bad index becomes 0 and not the nearest valid one.
int Clip(int i, int n) { return (i >= 0 && i < n) ? i : 0; }

int Middle(const ParamScale& s) { return s.lowest + s.full / 2; }

} // namespace

int IntervalSeconds(int interval) { return kSeconds[Clip(interval, kIntervals)]; }
LPCTSTR IntervalText(int interval) { return kIntervalTexts[Clip(interval, kIntervals)]; }
LPCTSTR AxisUnit(int interval) { return kUnits[Clip(interval, kIntervals)]; }

int LabelSpacing(int interval, int lineWidth) {
    // These four intervals are the ones whose AxisUnit has two parts (м:с or ч:м).
    const bool wide = interval == 1 || interval == 2 || interval == 4 || interval == 5;
    return wide && lineWidth == 1 ? 20 : 10;
}

int GraphCount(int kind) { return (kind == 6 || kind == 7) ? 1 : kind == 8 ? 3 : 0; }

int GraphParam(int kind, int graph) {
    if (kind == 8)
        return 2 + std::clamp(graph, 0, 2);
    return kind == 7 ? 1 : 0;
}

LPCTSTR ParamCaption(int param) { return kCaptions[Clip(param, kParams)]; }

const ParamScale& Scale(int param) { return kScales[Clip(param, kParams)]; }

Group GetGroup(const tagAPr& pr, int group) {
    // A group is five consecutive int16, so group 2 takes elements 10 to 14. Clamping keeps a bad
    // group number inside the record.
    const int b = 5 * std::clamp(group, 0, 2);
    return Group{pr.s[b], pr.s[b + 1], pr.s[b + 2], pr.s[b + 3], pr.s[b + 4]};
}

void PutGroup(tagAPr& pr, int group, const Group& g) {
    const int b = 5 * std::clamp(group, 0, 2);
    pr.s[b] = g.span;
    pr.s[b + 1] = g.shift;
    pr.s[b + 2] = g.step;
    pr.s[b + 3] = g.lowest;
    pr.s[b + 4] = g.zoom;
}

int ZoomHalf(int param) {
    const ParamScale& s = Scale(param);
    // Each zoom position takes one grid step off both ends of the range, hence the division by 2.
    // Parameter 0: (100 - 40) / 10 / 2 = 3.
    return (s.full - s.narrow) / s.step / 2;
}

int ZoomMax(int param) {
    const ParamScale& s = Scale(param);
    // Past half the grid step is halved, and the span shrinks on down to one full table step.
    // Parameter 0: 3 + ((40 - 10) / 5) / 2 = 6.
    return ZoomHalf(param) + ((s.narrow - s.step) / (s.step / 2)) / 2;
}

Group ApplyZoom(int param, Group g, int z) {
    const ParamScale& s = Scale(param);
    const int half = ZoomHalf(param);
    // Both branches keep the view centred on the middle of the scale. For parameter 0, z = 2 gives
    // step 10, span 60, lowest -60; z = 6 gives step 5, span 10, lowest -35. The centre is -30 in
    // both.
    z = std::clamp(z, 0, ZoomMax(param));
    if (z <= half) {
        g.step = std::int16_t(s.step);
        g.span = std::int16_t(s.full - 2 * z * s.step);
        g.lowest = std::int16_t(s.lowest + z * s.step);
    } else {
        g.step = std::int16_t(s.step / 2);
        g.span = std::int16_t(s.narrow - (z - half) * s.step);
        g.lowest = std::int16_t(s.lowest + (z - half) * s.step / 2 + half * s.step);
    }
    g.zoom = std::int16_t(z);
    return g;
}

std::int16_t ShiftAfterZoom(int param, const Group& g, bool hasValue, double v) {
    const ParamScale& s = Scale(param);
    // The furthest the view can move from the centre without leaving the full scale. For spans
    // made by ApplyZoom it is a multiple of g.step, so rounding up at the end cannot exceed it.
    const double limit = std::max(0, (s.full - g.span) / 2);
    double magnitude;
    int sign;
    if (hasValue && std::isfinite(v)) {
        const double d = v - Middle(s);
        magnitude = std::min(std::floor(std::fabs(d) + 0.5), limit);
        sign = d < 0 ? -1 : 1;
    } else {
        magnitude = std::min(double(std::abs(int(g.shift))), limit);
        sign = g.shift < 0 ? -1 : 1;
    }
    const int step = g.step > 0 ? g.step : 1;
    // Rounded up in size, away from the centre. Parameter 0 with span 60, step 10 and v = -12: the
    // distance from -30 is 18, the limit 20, the result 20.
    return std::int16_t(step * int(std::ceil(magnitude / step)) * sign);
}

ScrollState Scroll(int param, const Group& g) {
    const ParamScale& s = Scale(param);
    ScrollState out;
    if (g.step <= 0)
        return out;
    out.maximum = (s.full - g.span) / g.step;
    // Position 0 is the top of the scale, so a larger shift gives a smaller position. Parameter 0,
    // span 60, step 10: shift 20 gives 0 and shift -20 gives 4, the maximum. ShiftOfScrollPos is
    // the inverse.
    out.position = ((s.full - g.span) / 2 - g.shift) / g.step;
    out.page = g.span / g.step;
    out.enabled = g.span < s.full;
    return out;
}

std::int16_t ShiftOfScrollPos(int param, const Group& g, int m) {
    const ParamScale& s = Scale(param);
    return std::int16_t((s.full - g.span) / 2 - m * g.step);
}

int ValueToPixel(double value, const Group& g, int height, double generator) {
    if (g.span <= 0 || height <= 0 || !std::isfinite(value))
        return 0;
    const double y = (value - g.lowest - g.shift - generator) * height / g.span;
    // Values off the graph keep a pixel outside it. The clamp comes before the rounding so that a
    // huge quotient cannot overflow int.
    return int(std::lround(std::clamp(y, -1e6, 1e6)));
}

int AxisLabels(const Group& g, double generator, CString* labels) {
    // A step of 0 or less gives one division instead of a division by zero. The caller's array
    // must have kLabels entries.
    const int n = g.step > 0 ? std::min(16, g.span / g.step) : 1;
    for (int j = 0; j <= std::max(n, 0) && j < kLabels; ++j)
        labels[j].Format(u" %d", int(g.lowest + j * g.step + g.shift + std::lround(generator)));
    return n;
}

namespace {
bool HasValue(float min, float max) {
    // With min <= max, testing the upper end against the limit and the lower end against its
    // negative bounds both. The finite tests also reject NaN.
    return std::isfinite(min) && std::isfinite(max) && min <= max && max < kNoValueLimit && min > -kNoValueLimit;
}
} // namespace

bool BarPixels(float min, float max, const Group& g, int height, double generator, int& low, int& high) {
    if (!HasValue(min, max)) {
        low = high = 0x7FFFFFFF;
        return false;
    }
    low = ValueToPixel(min, g, height, generator);
    high = ValueToPixel(max, g, height, generator);
    // A single value would give a bar without height: both ends at 100 become 99 and 101.
    if (low == high) {
        --low;
        ++high;
    }
    return true;
}

CString ValueText(float min, float max) {
    if (!HasValue(min, max))
        return CString();
    TCHAR buf[64] = u"";
    CL::SWprintf_d(buf, std::max(double(min), -double(kNoValueLimit)), 6, 3);
    CString text(buf);
    if (max != min) {
        CL::SWprintf_d(buf, std::min(double(max), double(kNoValueLimit)), 6, 3);
        text += u"÷";
        text += buf;
    }
    return text;
}

bool MiddleValue(float min, float max, double& out) {
    if (!HasValue(min, max))
        return false;
    out = (double(min) + double(max)) / 2;
    return true;
}

// ---- Settings record ---------------------------------------------------------------------------

bool ReadSettings(const CString& session, const CString& regime, int kind, tagAPr& out) {
    // The choice rests on whether the session file exists. If it exists but cannot be read as a
    // full record, the defaults follow and the regime's file is not tried.
    const bool inSession = !session.IsEmpty() && ::GetFileAttributes(session) != INVALID_FILE_ATTRIBUTES;
    const CString& path = inSession ? session : regime;
    if (!path.IsEmpty() && CL::ReadIniFileFullFN(path, &out, sizeof out, true))
        return true;
    CSpAnalog::A_SET_PROCESS_INI(kind, out);
    return false;
}

int SaveSettings(const tagAPr& pr, const CString& session, const CString& regime) {
    return process::SaveBothCopies(&pr, sizeof pr, session, regime);
}

// ---- Norm lines ----------------------------------------------------------------------------------

bool NormsOn(const tagASetupStruct& s) { return reinterpret_cast<const BYTE*>(&s)[14] != 0; }

std::int32_t Limit(const tagASetupStruct& s, int offset) {
    std::int32_t v = 0;
    // Offsets outside the limit fields give 0, which IsNoLimit does not take for "no limit". The
    // bytes are copied with memcpy, so the field needs no int32 alignment.
    if (offset >= 16 && offset <= 44 && offset % 4 == 0)
        std::memcpy(&v, reinterpret_cast<const BYTE*>(&s) + offset, sizeof v);
    return v;
}

bool IsNoLimit(std::int32_t limit, int offset) {
    const std::int64_t nines = (offset == 24 || offset == 28) ? 9999999 : 9999;
    // Widened to 64 bits first, because the magnitude of the smallest int32 does not fit in 32
    // bits.
    return std::llabs(std::int64_t(limit)) == nines;
}

int LimitOffsets(int param, int* offsets) {
    switch (param) {
    case 0: offsets[0] = 16; return 1;
    case 1: offsets[0] = 16, offsets[1] = 20; return 2;
    case 2: offsets[0] = 24, offsets[1] = 28; return 2;
    case 3: offsets[0] = 32, offsets[1] = 36; return 2;
    case 4: offsets[0] = 40, offsets[1] = 44; return 2;
    default: return 0;
    }
}

int NormLines(const tagASetupStruct& s, int param, const Group& g, int height, double generator, int points,
              tagDPoint lines[2][2]) {
    if (!NormsOn(s) || g.span <= 0)
        return 0;
    int offsets[2] = {0, 0};
    const int count = LimitOffsets(param, offsets);
    int n = 0;
    for (int k = 0; k < count; ++k) {
        const std::int32_t limit = Limit(s, offsets[k]);
        // A skipped limit does not advance n, so the lines written are contiguous from index 0.
        if (IsNoLimit(limit, offsets[k]))
            continue;
        // Limits are stored in hundredths: -5000 means -50. On the full scale of parameter 0 at a
        // height of 200 that is (-50 + 80) * 200 / 100 = 60 pixels. The formula matches
        // ValueToPixel but keeps the fraction.
        const double y = (limit / 100.0 - g.lowest - g.shift - generator) * height / g.span;
        lines[n][0] = tagDPoint{0.0, y};
        lines[n][1] = tagDPoint{double(std::max(points, 0)), y};
        ++n;
    }
    return n;
}

// ---- Cursor and layout ------------------------------------------------------------------------

int CursorOnIntervalChange(bool held, int pauseSecond, int mode, int cursor, int oldInterval, int newInterval,
                           int seconds, int newMax) {
    const std::int64_t oldLen = IntervalSeconds(oldInterval), newLen = IntervalSeconds(newInterval);
    if (held)
        return int(std::max<std::int64_t>(pauseSecond, 0) / newLen);
    if (mode != 2)
        return newMax;
    std::int64_t t = std::int64_t(std::max(cursor, 0)) * oldLen;
    if (newLen < oldLen) {
        const std::int64_t left = std::int64_t(seconds) - t;
        // Moves to the middle of the old point. Point 10 at 60 s starts at 600 s, so a change to 5
        // s gives 630 / 5 = 126. If just 20 s were recorded after 600, half of that is used: 610 /
        // 5 = 122.
        t += (left >= 0 && left < oldLen) ? left / 2 : oldLen / 2;
    }
    return int(std::max<std::int64_t>(t / newLen, 0));
}

// Uses the larger dimension, so the buffers also suffice after the screen is rotated. The divisor
// 2 is the smallest point pitch in LayoutPoints.
int Capacity(int screenWidth, int screenHeight) { return std::max((std::max(screenWidth, screenHeight) - 30) / 2, 1); }

int AxisMargin(int labelWidth) { return std::max(kAxisMargin, labelWidth + 3); }

PointLayout LayoutPoints(int clientWidth, int scrollWidth, int lineWidth, int margin) {
    PointLayout out;
    const int pw = std::max(lineWidth, 1) + 1;
    int w = clientWidth - scrollWidth - 26;
    if (w - margin < 2 * pw)
        return out;
    // Gives up pixels until the quotient is even, which makes shown odd and leaves a middle point.
    // Client 320, scroll bar 17, line width 1, margin 30: w goes from 277 to 275, 245 / 2 = 122,
    // and 121 points are shown.
    while (((w - margin) / pw) % 2 != 0)
        --w;
    out.width = w;
    out.shown = (w - margin) / pw - 1;
    return out;
}

} // namespace proca
