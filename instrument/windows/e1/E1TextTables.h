// The constant text tables of the E1 windows: axis labels, box entries, table
// names and headers. Each text exists once, here; the windows hand these
// arrays to their painters and list boxes. They live as long as the library.
#pragma once

#include <platform/cstring.h>

namespace e1text {

// Pulse-shape window: its three display modes, in box order.
constexpr int kPulseModes = 3;
extern CString g_PulseModes[kPulseModes];
// Pulse picture axis, " -8 " to " +8 ": a run around " 0 " (index 8).
constexpr int kPulseSteps = 17;
extern CString g_PulseSteps[kPulseSteps];
// Oscillogram axis labels, written at run time; empty at start.
constexpr int kOscLabels = 5;
extern CString g_OscLabels[kOscLabels];

// JTF window: dB axis, "-40" to "+10".
constexpr int kJtfLevels = 6;
extern CString g_JtfLevels[kJtfLevels];

// Norms dialog: duration options 0 to 4 and the kinds of path sections.
constexpr int kNormDurations = 5;
extern CString g_NormDurations[kNormDurations];
constexpr int kPathKinds = 3;
extern CString g_PathKinds[kPathKinds];

// MTJ window: decades of its logarithmic UI axis.
constexpr int kMtjDecades = 4;
extern CString g_MtjDecades[kMtjDecades];

// Error analysis window: decade labels of the count graphs (" 0 " to
// "1E13"), the eight chronogram lines and the five control-strip lines.
constexpr int kDecadeLabels = 15;
extern CString g_DecadeLabels[kDecadeLabels];
constexpr int kDefectLines = 8;
extern CString g_DefectLines[kDefectLines];
constexpr int kControlLines = 5;
extern CString g_ControlLines[kControlLines];

// Result tables window.
constexpr int kTableDurations = 5;
extern CString g_TableDurations[kTableDurations];
constexpr int kTables = 8;
extern CString g_TableNames[kTables];
extern CString g_Table0Headers[2];
extern CString g_Table1Headers[2];
extern CString g_Table2Headers[3];
extern CString g_Table3Headers[2];
extern CString g_Table7Headers[2];
// Row names by table number; missing entries are empty.
constexpr int kRowNames = 8;
extern CString g_RowNames[kTables][kRowNames];

} // namespace e1text
