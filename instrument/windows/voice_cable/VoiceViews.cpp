/*
 * Arithmetic and text behind the voice windows: the record list, the graph layout and scaling,
 * cursor and table text, and the AFP mask verdict. The functions work on passed values and draw
 * nothing; only the amplitude scale and the key guard carry state from call to call. For a
 * spectrum, layout and column count come first, then one level per column, then a bar height. For
 * the oscillogram, the peak picks an amplitude step, whose value scales the samples and labels.
 */
#include "VoiceViews.h"

#include "DataD.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Must stay ascending: tagAmpScale::Update takes the entry at step - 1 as the next smaller limit.
const double kAmpSteps[AMP_STEP_COUNT] = {10, 16, 20, 30, 50, 100, 160, 200, 300, 500, 1000, 1600, 2000, 3000, 5000};

tagRecList VoiceRecordList(int count, bool liveEntry, int offset, int selected,
                           const std::function<int(int)>& signalType) {
    tagRecList out;
    if (count <= 0)
        return out;
    if (liveEntry) {
        CString live;
        CDataD::AddStopSymbol(live);
        out.entries.push_back({live, 0});
    }
    if (selected < 0)
        selected = 0;
    out.selection = -1;
    for (int i = 0; i < count; ++i) {
        // Skipped records leave gaps in the numbering, so VoiceRecordOfEntry can still get the
        // record from the text: "7" with offset 100 is 106.
        if (signalType && signalType(i + offset) == 6)
            continue;
        CString text;
        text.Format(_T("%d"), i + 1);
        out.entries.push_back({text, i + offset});
        if (i + offset == selected)
            out.selection = int(out.entries.size()) - 1;
    }
    // A selected record that was skipped or is out of range falls back to the first entry, which
    // is the live one if present.
    if (out.selection < 0)
        out.selection = 0;
    return out;
}

int VoiceRecordOfEntry(const CString& text, int offset) {
    const int n = _ttoi(text); // the live entry has no number: 0
    return n - 1 + offset;
}

int ClampVoiceRecord(int selected, int count, bool live) {
    // The live entry adds one valid index, equal to count.
    const int limit = count + (live ? 1 : 0);
    return (selected < 0 || selected >= limit) ? 0 : selected;
}

int SpectrShare(int mode) {
    static const int kShares[3] = {100, 55, 0};
    return mode >= 0 && mode < 3 ? kShares[mode] : -1;
}

tagSpectrLayout SpectrLayout(int mode, int clientHeight, int headerHeight) {
    tagSpectrLayout l;
    // An unknown mode has share -1 and is laid out like 0, all oscillogram.
    const int m = std::max(0, SpectrShare(mode));
    l.plot = clientHeight - (headerHeight + (m > 20 ? 16 : 2)) - (m < 80 ? 14 : 0) - 2;
    if (l.plot < 0)
        l.plot = 0;
    // With mode 1, height 300 and header 20, plot is 248: spectrum 136, oscillogram the remaining
    // 112.
    l.spectrum = l.plot * m / 100;
    l.oscillogram = l.plot - l.spectrum;
    return l;
}

int SpectrColumns(int clientWidth) {
    int columns = clientWidth - 32;
    if (columns % 2 == 0)
        --columns;
    return std::max(columns, 1);
}

int SpectrGraphPoints(int columns) { return std::max(columns, SPECTR_LEVELS); }

double SpectrLevelsPerPoint(int columns) { return double(SPECTR_LEVELS) / SpectrGraphPoints(columns); }

int SignalColumns(int width, int pixelsPerPoint) {
    if (pixelsPerPoint < 1)
        pixelsPerPoint = 1;
    int columns = width / pixelsPerPoint;
    // Narrows the width until the column count is odd: 101 pixels at 5 per point give 20, and 99
    // give 19.
    while (columns > 1 && columns % 2 == 0)
        columns = --width / pixelsPerPoint;
    return std::max(columns, 1);
}

std::vector<double> SpectrColumnMaxima(const double* levels, int count, int columns, double pointsPerColumn) {
    count = std::min(count, SPECTR_LEVELS);
    if (pointsPerColumn >= 1.0 || !levels || count <= 0)
        return ColumnMaxima(levels, count, 0, columns, pointsPerColumn);
    // Below one level per column, neighbours repeat a level: at 0.5, columns 0 and 1 show level 0.
    // Columns past the data keep the huge negative value, which SpectrBar draws as height 0.
    std::vector<double> out(std::size_t(std::max(columns, 0)), -1000000000.0);
    for (int i = 0; i < columns; ++i)
        if (const int point = int(std::floor(i * pointsPerColumn)); point < count)
            out[std::size_t(i)] = levels[point];
    return out;
}

int SpectrBar(double level, int height, int range) {
    // Level 10 fills the height and 10 - range gives zero: range 60, height 120, level -20 gives
    // 60. Higher levels are not clipped.
    const double v = range - 10 + level;
    return v > 0 && range > 0 ? int(height * v / range) : 0;
}

// Steps up at once but down one step only after three peaks in a row under 90% of the next smaller
// limit. At limit 30 that means below 18. A peak in between, or one of zero, restarts the count.
bool tagAmpScale::Update(double peak) {
    const int old = step;
    if (peak > 0) {
        if (peak >= kAmpSteps[step]) {
            step = std::min(CDataD::GetAmpNumber_SG_S(peak), AMP_STEP_COUNT - 1);
            below = 0;
        } else if (step > 0 && peak < 0.9 * kAmpSteps[step - 1]) {
            if (++below >= 3) {
                --step;
                below = 0;
            }
        } else {
            below = 0;
        }
    } else {
        below = 0;
    }
    return step != old;
}

int SignalY(int sample, double amplitude, int height) {
    if (amplitude <= 0)
        return 0;
    // Zero lies at half height and +amplitude at full height: sample 50 at amplitude 100 and
    // height 200 gives 150.
    return int(std::floor((sample / amplitude + 1.0) * height * 0.5));
}

std::vector<CString> SignalLabels(double amplitude) {
    const int a = int(amplitude), half = int(amplitude / 2);
    std::vector<CString> out(5);
    out[0].Format(_T("-%d"), a);
    out[1].Format(_T("-%d"), half);
    out[2] = _T(" 0 ");
    out[3].Format(_T(" %d"), half);
    out[4].Format(_T(" %d"), a);
    return out;
}

CString SpectrCursorText(int cursor1, int cursor2, double level1, double level2, double step, bool twoCursors) {
    CString text;
    if (!twoCursors) {
        text.Format(_T("%3.1f(%d)"), level1, int(cursor1 * step + 0.5));
        return text;
    }
    // Levels swap together with their cursors, so each stays with its position and the printed
    // distance is not negative.
    if (cursor2 < cursor1) {
        std::swap(cursor1, cursor2);
        std::swap(level1, level2);
    }
    text.Format(_T("%3.1f(%d)  %3.1f(%d)  %2.1f/%d"), level1, int(cursor1 * step + 0.5), level2,
                int(cursor2 * step + 0.5), std::fabs(level2 - level1), int((cursor2 - cursor1) * step + 0.5));
    return text;
}

int AfpCurveY(double value, double bottom, double span, int height) {
    const double v = value - bottom;
    return v > 0 && span > 0 ? int(v * height / span) : 0;
}

CString AfpTableRow(int i, double response, double noise) {
    CString row;
    row.Format(_T(" %4d  %8.3f   %8.3f"), (i + 1) * 100, response, noise);
    return row;
}

int AfpGraphWidth(int tonePixels, int scrollWidth) { return scrollWidth + tonePixels * (AFP_POINTS + 2) + 64; }

// Inverse of AfpGraphWidth, rounded down so the graph fits the client width, unless the minimum of
// one pixel applies.
int AfpTonePixels(int clientWidth, int scrollWidth) {
    return std::max(1, (clientWidth - scrollWidth - 64) / (AFP_POINTS + 2));
}

tagDPoint AfpMaskToPainter(const tagDPoint& p, double bottom, double span, int height) {
    // x becomes a zero-based tone index (100 gives 0, 200 gives 1), matching the (i + 1) * 100 of
    // the table rows.
    return {p.x * 0.01 - 1.0, span > 0 ? (p.y - bottom) * height / span : 0.0};
}

// Returns 255 when there is no mask or no response to judge, otherwise 1 for a curve inside the
// mask and 0 for one outside.
BYTE AfpVerdict(const std::vector<tagDPoint>& lower, const std::vector<tagDPoint>& upper, const double* response,
                int valid) {
    if ((lower.empty() && upper.empty()) || !response || valid <= 0)
        return 255;
    CMaskTemplate mask;
    mask.InitMemoPs(int(lower.size()), int(upper.size()));
    mask.SetDataPs(1.0, 1.0, 0.0, 0.0, lower.data(), upper.data());
    std::vector<tagDPoint> curve;
    for (int i = 0; i < std::min(valid, AFP_POINTS); ++i)
        curve.push_back({(i + 1) * 100.0, response[i]});
    return mask.PolylineInMaskPolygon(curve.data(), int(curve.size())) ? 1 : 0;
}

bool tagKeyGuard::Accept(DWORD now) {
    // Unsigned subtraction keeps the interval right when the tick counter wraps. A refused call
    // leaves last alone, so after 1000 accepted, 1149 is refused and 1150 passes even under steady
    // repeats.
    if (started && DWORD(now - last) <= 149)
        return false;
    started = true;
    last = now;
    return true;
}
