// The cable time-series window's rules apart from its controls: the averaging
// intervals, the vertical scale of each parameter (zoom, shift, scroll bar,
// value to pixel, axis labels), the settings record "Process.ini" (30 bytes,
// read from the session or the regime folder, saved to both), the norm lines
// of the cable set-up, the cursor on an interval change and the point layout.
#pragma once

#include "SpAnalog.h"

#include <platform/cstring.h>
#include <platform/wintypes.h>

#include <cstdint>

struct tagDPoint;

namespace proca {

constexpr int kIntervals = 9;
constexpr int kParams = 5;
constexpr int kMaxGraphs = 3;
constexpr int kLabels = 17;          // axis labels of one graph: at most 16 divisions
constexpr int kNoValueLimit = 100000; // a bar end at or beyond this has no value
constexpr DWORD kHoldMs = 6000;

// Seconds per point of an interval (an index outside 0..8 as 0).
int IntervalSeconds(int interval);
// The interval box text (" 1с" ... " 1д") and the time-axis unit ("с" ... "д").
LPCTSTR IntervalText(int interval);
LPCTSTR AxisUnit(int interval);
// Label spacing in points: 20 for 5 s, 15 s, 5 min and 15 min with line width 1, else 10.
int LabelSpacing(int interval, int lineWidth);

// ---- Graphs of a registration kind -------------------------------------------------------------
// Graph count (1 for A_N and A_E, 3 for A_D, 0 for any other kind) and the
// parameter of each graph.
int GraphCount(int kind);
int GraphParam(int kind, int graph);
// The graph caption of a parameter ("Уровень шума,дБм" ...).
LPCTSTR ParamCaption(int param);

// ---- Vertical scale ---------------------------------------------------------------------------
struct ParamScale {
    int full;    // full range
    int lowest;  // lowest value
    int step;    // grid step
    int narrow;  // narrowest full-step span
};
const ParamScale& Scale(int param);

// One graph's group of the record: five int16 at 10 * group.
struct Group {
    std::int16_t span, shift, step, lowest, zoom;
};
Group GetGroup(const tagAPr& pr, int group);
void PutGroup(tagAPr& pr, int group, const Group& g);

// Zoom position limits: half (the part with the table step) and maximum.
int ZoomHalf(int param);
int ZoomMax(int param);
// The view at zoom position z (clamped to 0..maximum); the shift is kept.
Group ApplyZoom(int param, Group g, int z);
// The shift after the span changed: re-centred on the value v when it has
// one, else the old shift limited to the new span; a multiple of the step.
std::int16_t ShiftAfterZoom(int param, const Group& g, bool hasValue, double v);

struct ScrollState {
    int maximum = 0, position = 0, page = 0;
    bool enabled = false;
};
ScrollState Scroll(int param, const Group& g);
// The shift of a scroll position m.
std::int16_t ShiftOfScrollPos(int param, const Group& g, int m);

// Pixel from the bottom of a value (the generator frequency subtracted for
// the frequency graph); a zero span or height gives 0.
int ValueToPixel(double value, const Group& g, int height, double generator = 0.0);
// The axis labels " %d" (index 0 at the bottom) and the division count.
int AxisLabels(const Group& g, double generator, CString* labels);

// One bar: both ends as pixels; ends on one pixel are widened to 2 pixels.
// False for a point without a value (the ends are then the painter's gap).
bool BarPixels(float min, float max, const Group& g, int height, double generator, int& low, int& high);
// The cursor text of a value pair ("" without a value).
CString ValueText(float min, float max);
// The mean of a pair for re-centring; false without a value.
bool MiddleValue(float min, float max, double& out);

// ---- Settings record --------------------------------------------------------------------------
// Reads exactly 30 bytes from the session's file when it exists, else from
// the regime's; anything else gives the defaults of the kind. Returns
// whether a file was taken.
bool ReadSettings(const CString& session, const CString& regime, int kind, tagAPr& out);
// Writes both copies; a failed save is reported and the other still written.
int SaveSettings(const tagAPr& pr, const CString& session, const CString& regime);

// ---- Norm lines -------------------------------------------------------------------------------
// Byte 14 of the cable set-up: norms on.
bool NormsOn(const tagASetupStruct& s);
// The limit (x 100) at a record offset 16..44.
std::int32_t Limit(const tagASetupStruct& s, int offset);
// A limit whose magnitude is all nines for its field means no limit: 9999
// for level, attenuation and protection, 9999999 for frequency.
bool IsNoLimit(std::int32_t limit, int offset);
// The record offsets of a parameter's limits (count 1 or 2).
int LimitOffsets(int param, int* offsets);
// The norm lines of a graph: each from point 0 to point `points` at the
// limit's height. Returns the number of lines written (0..2).
int NormLines(const tagASetupStruct& s, int param, const Group& g, int height, double generator, int points,
              tagDPoint lines[2][2]);

// ---- Cursor and layout ------------------------------------------------------------------------
// The cursor after the interval changes. held: a pause at pauseSecond.
// mode 2 keeps the time (half an old interval later when the new one is
// shorter), mode 1 takes newMax.
int CursorOnIntervalChange(bool held, int pauseSecond, int mode, int cursor, int oldInterval, int newInterval,
                           int seconds, int newMax);
// The painters' least left margin for the level labels.
constexpr int kAxisMargin = 30;
// Points of the buffers: (larger screen dimension - 30) / 2.
int Capacity(int screenWidth, int screenHeight);
// Visible points of a client width (always odd, or 0 when too narrow).
struct PointLayout {
    int shown = 0;
    int width = 0;  // W: the graphs' width
};
// `margin`: the painters' left margin for the level labels.
PointLayout LayoutPoints(int clientWidth, int scrollWidth, int lineWidth, int margin = kAxisMargin);
// The margin at least kAxisMargin, wide enough for a label of `labelWidth`
// pixels right-aligned 3 pixels off the axis.
int AxisMargin(int labelWidth);

} // namespace proca
