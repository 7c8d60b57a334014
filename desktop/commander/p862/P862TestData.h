// The arithmetic of the speech-quality diagram view, apart from its windows:
// one stored full test read into bounded parts, the table rows of each
// diagram, the screen columns of the curves, the delay axis's range, the
// cursor texts and the frequency response's mask verdict.
#pragma once

#include "DPoint.h"
#include "PM_pesq.h"

#include <platform/base.h>

#include <cstdint>
#include <string>
#include <vector>

// A voice-channel record: a 28-byte prefix, then the stored result.
constexpr int P862_RECORD_PREFIX = 28;
constexpr int P862_RECORD_SIZE = 16028;
constexpr int P862_SIGNAL_TYPE = 6;

constexpr int P862_HIST_BINS = 251;
constexpr int P862_HIST_CENTRE = 125;
constexpr int P862_HIST_MARGIN = 25; // empty bins drawn on each side
constexpr int P862_FREQ_SHOWN = 122;
constexpr int P862_DEFAULT_MARKS = 2084;
constexpr int P862_DEFAULT_DELAYS = 1850;
constexpr float P862_NO_VALUE = -1e8f;
constexpr double P862_FRAME_STEP = 0.016;  // s, delay and marks
constexpr double P862_SIGNAL_STEP = 0.032; // s, levels
constexpr double P862_FREQ_STEP = 31.25;   // Hz
constexpr int P862_START_DELAY_RANGE = 40;
constexpr int P862_MAX_DELAY_RANGE = 32000; // within the value axis's 16 bits

// The six diagrams.
enum P862Diagram {
    P862_HIST = 0,
    P862_LOSSES = 1,
    P862_DELAY = 2,
    P862_FREQ = 3,
    P862_RECEIVED = 4,
    P862_SAMPLE = 5
};
constexpr int P862_DIAGRAMS = 6;
constexpr int P862_PAIRS = 22;

struct tagP862DiagramInfo {
    UINT id;           // the frame; its painter is id + 1
    LPCTSTR shortName; // in the pair selector
    LPCTSTR name;
    LPCTSTR captionTail;
    LPCTSTR axisX;
    DWORD style;
    bool vert; // a frame with value axes
};
const tagP862DiagramInfo& P862DiagramInfo(int diagram);
// The pair selector's entries: text, upper and lower diagram.
struct tagP862Pair {
    LPCTSTR text;
    int upper, lower;
};
const tagP862Pair& P862Pair(int index);
// The diagram whose frame or painter has this control id, -1 for none.
int P862DiagramOfId(UINT id);

// One stored test, its parts inside the record or absent (null, count 0).
struct tagP862Parts {
    bool valid = false;          // a P.862 record whose header passed the check
    tagP862_RESULT head{};       // the header as stored
    CString sample;              // reference sample's name
    const float* freq = nullptr; // frequency response, dB
    int freqCount = 0;           // bins shown (at most 122)
    const float* hist = nullptr; // delay histogram, % (251 bins)
    double histStep = 0.0;       // bin width, ms
    const BYTE* marks = nullptr; // bit 0 error, bit 1 loss, per frame
    int markCount = 0;
    const float* delay = nullptr; // ms per frame
    int delayCount = 0;
    const std::int16_t* reference = nullptr; // 0.01 dB per 32 ms
    int referenceCount = 0;
    const std::int16_t* received = nullptr;
    int receivedCount = 0;
};

// Reads a voice-channel record of recordSize bytes. Only a P.862 record
// (signalType 6) whose header passes CPM_pesq::CheckP862ResultHeader gives
// parts; each part, the substitute counts (2084 marks, 1850 delays) included,
// is laid out by CPM_pesq::SetP862ResultOffsets and reached through the
// bounded accessors, so that none lies outside the record. The parts point
// into storage, which the reader keeps.
tagP862Parts ReadP862Record(const BYTE* record, int recordSize, int signalType, std::vector<BYTE>& storage);

// ---- Table rows (8-bit) -------------------------------------------------------------

std::vector<std::string> P862HistRows(const tagP862Parts& p);
std::vector<std::string> P862LossRows(const tagP862Parts& p);
std::vector<std::string> P862DelayRows(const tagP862Parts& p);
std::vector<std::string> P862FreqRows(const tagP862Parts& p);

// ---- Delay axis ----------------------------------------------------------------------

// The largest |delay| of the frames with a value (0 for none).
double P862LargestDelay(const float* delay, int count);
// The delay axis's range a for the largest delay m; the current range stays
// when m is 1 or less, and a is at most 32000.
int P862DelayRange(double m, int current);
// The seven values of CHorzGraphVert::SetRangeParam for range a.
struct tagP862RangeParams {
    int r0, r1, r2, f1, f2, f3, m;
};
tagP862RangeParams P862DelayRangeParams(int a);

// ---- Screen columns ---------------------------------------------------------------

// Column i takes the points up to first + floor(i x pointsPerColumn) (below
// count) that no earlier column took; lastRead is the last point it read (the
// previous column's when it took none), -1 before any.
struct tagP862Column {
    int from = 0, to = -1; // taken points [from, to]
    int lastRead = -1;
};
std::vector<tagP862Column> P862Columns(int count, int first, int columns, double pointsPerColumn);

// A histogram bar: the integer part of share x height / 100; one pixel for
// no value or a share of 0 or less.
int P862HistHeight(float share, int height);
// A value in painter pixels: (v - bottom) x height / span.
double P862ToPixels(double v, double bottom, double span, int height);

// The delay band of each column: the minimum and maximum of its valued frames
// (ms) and their pixels; empty when its last frame read has no value. A band
// of zero height is one pixel wider each way.
struct tagP862Band {
    bool shown = false;
    double minMs = 0.0, maxMs = 0.0;
    int lo = 0, hi = 0;
};
std::vector<tagP862Band> P862DelayBands(const float* delay, int count, int first, int columns,
                                        double pointsPerColumn, double bottom, double span, int height);
// The OR of the marks of each column (bit 0 error, bit 1 loss).
std::vector<WORD> P862MarkColumns(const BYTE* marks, int count, int first, int columns,
                                  double pointsPerColumn);
// The largest level of each column, in pixels: level x 0.01 x height / 100, rounded.
std::vector<int> P862LevelColumns(const std::int16_t* levels, int count, int first, int columns,
                                  double pointsPerColumn, int height);
// The frequency curve in pixels; 0 (not drawn) for bins without a value or
// at or below the bottom.
std::vector<int> P862FreqCurve(const float* freq, int count, double bottom, double span, int height);

// ---- Labels and cursor texts -------------------------------------------------------

// The delay axis: " %d" of each step of its range from the bottom value on
// (range / step + 1 labels).
std::vector<CString> P862DelayLabels(int bottom, int step, int range);
// The frequency response's amplitude labels: " %d" per step (none above 11
// steps), or five " %4.1f" at half steps when the range has 2 steps.
std::vector<CString> P862FreqLabels(int start, int step, int span);

// Cursor texts; with two cursors the first is the left one. Empty when the
// value is not shown.
CString P862HistCursorText(bool two, double share1, int ms1, double share2, int ms2);
CString P862LossCursorText(bool two, BYTE mark1, double t1, BYTE mark2, double t2);
// A delay band's value: the minimum or maximum of larger magnitude; "__" when
// the column has none.
CString P862DelayValueText(const tagP862Band& band);
CString P862DelayCursorText(bool two, const tagP862Band& b1, double t1, const tagP862Band& b2, double t2);
CString P862FreqCursorText(bool two, double level1, double hz1, double level2, double hz2);
CString P862LevelCursorText(bool two, double level1, double t1, double level2, double t2);

// ---- Masks ----------------------------------------------------------------------------

// The first min(122, count) bins (no value as 0) tested against the masks
// through CMaskTemplate: 1 inside, 0 outside, 255 not judged (no mask, no
// curve).
BYTE P862MaskVerdict(const std::vector<tagDPoint>& lower, const std::vector<tagDPoint>& upper,
                     const float* freq, int count);
// A mask point in the frequency painter's units: bins and pixels.
tagDPoint P862MaskToPainter(const tagDPoint& p, double bottom, double span, int height);

// ---- Layout --------------------------------------------------------------------------

// Pixels per frequency bin and per histogram bin for a client width.
int P862FreqPixels(int width, int scrollWidth);
int P862HistPixels(int width);
