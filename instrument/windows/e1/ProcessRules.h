// The error analysis window's rules apart from its controls: the intervals,
// the settings record "Process.ini" (where it is read from, its defaults and
// the two copies saved), the graphs a session shows, the cursor on an
// interval change, the point layout and the labels of the axes.
#pragma once

#include "SetupGisto.h"

#include <platform/cstring.h>
#include <platform/wintypes.h>

#include <cstdint>

namespace process {

constexpr int kIntervals = 6;
constexpr int kGraphSlots = 8;
constexpr int kMaxVisibleMinus1 = 6;  // byte 2 of the record: at most 7 graphs at once
constexpr int kLabels = 6;            // Y labels of a parameter graph
constexpr int kSignalGroup = 11;

// Seconds per record of an interval (an index outside 0..5 as 0).
int IntervalSeconds(int interval);
// The interval box text of an interval (" 1с" ... " 1д").
LPCTSTR IntervalText(int interval);
// The time axis caption of an interval ("с", "м", "ч:м", "ч", "д", "д").
LPCTSTR TimeCaption(int interval);

// ---- Settings record ----------------------------------------------------------
// Zeroed, channels A and B, one graph row, the LOS, AIS and LOF lines.
void Defaults(tagE1Pr& out);
// The file the record is read from: the session's own when it exists, else
// the delay regime's (delay sessions) or the mapping folder's, and when that
// is missing too the session regime's. exists tells whether a path names a file.
CString ChooseSettingsFile(const CString& session, bool delay, int kind, bool (*exists)(const CString&));
// Reads the whole record (304 bytes); anything else gives the defaults.
// Then one shown channel of a one-channel session is forced on, byte 2 is
// cut to 6 and the entry count to 16. Returns whether the file was taken.
bool ReadSettings(const CString& path, int channelsInUse, BYTE portInUse, tagE1Pr& out);
// The two copies of the record: the session's and the regime's or mapping
// folder's. A failed save is reported ("Cannot save Setup file " and the
// path) and the other copy is still written. Returns the saves that failed.
int SaveSettings(const tagE1Pr& pr, const CString& session, const CString& second);
// Writes a settings record whole to both files (an empty path is skipped); a
// failed save is reported and the other still written. Returns the failures.
int SaveBothCopies(const void* record, UINT size, const CString& first, const CString& second);

// ---- Graph list -----------------------------------------------------------------
// Whether an entry of the record applies: in a delay session only the signal
// parameters, elsewhere everything but the two delay graphs.
bool Applies(const tagE1GistoStruct& g, bool delay);
// The active list (at most 16) in the record's order.
int BuildActive(const tagE1Pr& pr, bool delay, tagE1GistoStruct* active);
// Writes the active list back into the entries it came from.
void RestoreActive(tagE1Pr& pr, bool delay, const tagE1GistoStruct* active, int count);
// Kinds of a graph entry.
bool IsCountGraph(const tagE1GistoStruct& g);
bool IsFreqGraph(const tagE1GistoStruct& g);
bool IsLevelGraph(const tagE1GistoStruct& g);
bool IsJitterGraph(const tagE1GistoStruct& g);
bool IsDelayGraph(const tagE1GistoStruct& g);
// The readout switch of an entry (the low word after the graph number).
bool ReadoutFull(const tagE1GistoStruct& g);
void ToggleReadout(tagE1GistoStruct& g);

// ---- Cursor --------------------------------------------------------------------
// The cursor after the interval changes from oldInterval to newInterval.
// held: an error stop frame is held at stopSecond. mode: 1 follows, 2 stays.
// followCursor: the newest record at the new interval.
int CursorOnIntervalChange(bool held, int stopSecond, int mode, int cursor, int oldInterval, int newInterval,
                           int currentSecond, int followCursor);

// ---- Layout -------------------------------------------------------------------
// Size of every per-point buffer.
UINT PointCapacity(int screenWidth, int screenHeight, int channelsInUse);
// Width in pixels of one point: both channels side by side plus 2.
int PointWidth(int channelsInUse, int lineWidth);
// Time-label step in points: 5 with two channels, else 10.
int LabelStep(int channelsInUse);
struct PointLayout {
    int shown = 0;      // odd, or 0 when the window is too narrow
    int pictureWidth = 0;
};
PointLayout LayoutPoints(int clientWidth, int channelsInUse, int lineWidth);

// ---- Axes ----------------------------------------------------------------------
// Scale tables of the parameter graphs and their lengths.
double ScaleValue(const tagE1GistoStruct& g, int step);
int ScaleSteps(const tagE1GistoStruct& g);
// The labels of a parameter graph (index 0 at the bottom) and its divisions;
// plotHeight decides 4 or 2 divisions of the frequency-offset graph.
int ParameterLabels(const tagE1GistoStruct& g, int step, int plotHeight, CString* labels);
// Pixels per decade of a count graph of the plot height and step (step 0 as 1).
int PixelsPerDecade(int plotHeight, int step);
// The five control-strip switches ("кнл", "тч", "иск", "деф", "ош") of a mask.
void ControlFlags(BYTE mask, UINT* flags);
// The mask with each channel's set-up bit kept only for a channel in use and shown.
BYTE ControlMask(BYTE raw, bool aShown, bool bShown);
// The eight chronogram switches: the record's, the last five cleared in a delay session.
void ChronoSwitches(const tagE1Pr& pr, bool delay, UINT* out);

// ---- Keys ------------------------------------------------------------------------
// Left and Right repeat at most once per 150 ms each; the stamps are shared
// by every window of the process.
bool KeyAccepted(int key, DWORD now);
void ResetKeyStamps();
constexpr DWORD kKeyGuardMs = 150;
constexpr DWORD kHoldMs = 6000;

} // namespace process
