// The arithmetic of the voice-channel windows, apart from their controls:
// the record list, the spectrum window's layout shares, column binning, bars
// and amplitude steps, the oscillogram's points, the cursor texts, and the
// frequency-response window's curves, mask copies and verdict.
#pragma once

#include "MaskTemplate.h"

#include <platform/base.h>

#include <cmath>
#include <functional>
#include <vector>

// ---- The record list of the voice-channel windows ----------------------------------

// One entry of the record combo: its text and the record index it stands for.
struct tagRecEntry {
    CString text;
    int record = 0;
};
struct tagRecList {
    std::vector<tagRecEntry> entries;
    int selection = 0; // entry shown as chosen
};
// The live entry first when liveEntry is set (record 0), then "i + 1" for each
// record i of count whose signal type (of record i + offset) is not P862;
// the entry whose record equals selected is the selection (else the first).
tagRecList VoiceRecordList(int count, bool liveEntry, int offset, int selected,
                           const std::function<int(int)>& signalType);
// The record of a combo text: its number n gives n - 1 + offset (the live
// entry reads as 0).
int VoiceRecordOfEntry(const CString& text, int offset);
// The selected record index kept within 0 .. count - 1 (+1 when live).
int ClampVoiceRecord(int selected, int count, bool live);

// ---- Spectrum window --------------------------------------------------------------

constexpr int SPECTR_LEVELS = 512;
constexpr int SPECTR_DB_RANGE = 90;
constexpr int AMP_STEP_COUNT = 15;
constexpr int AMP_STEP_START = 5;
extern const double kAmpSteps[AMP_STEP_COUNT];

// Spectrum share of the plot height, percent, by display mode 0..2 (-1 else).
int SpectrShare(int mode);
// Heights of the spectrum and oscillogram graphs for a client height and the
// header height.
struct tagSpectrLayout {
    int plot = 0;
    int spectrum = 0;
    int oscillogram = 0;
};
tagSpectrLayout SpectrLayout(int mode, int clientHeight, int headerHeight);
// Visible columns: the spectrum's width made odd; the oscillogram's width
// divided by the pixels per point, one pixel less while the count is even.
int SpectrColumns(int clientWidth);
int SignalColumns(int width, int pixelsPerPoint);
// The spectrum graph's points for its visible columns: the 512 levels, or
// one a column where there are more columns than levels, so that the band
// spans the graph's whole width on a wide window.
int SpectrGraphPoints(int columns);
// Spectrum levels per graph point: 1, or below 1 where the band is spread
// over more points than it has levels.
double SpectrLevelsPerPoint(int columns);

// The largest level of each column from point `first` on: column i takes the
// points up to first + floor(i x g) (below count) not taken by an earlier
// column; -1e9 when it takes none.
template <class T>
std::vector<double> ColumnMaxima(const T* levels, int count, int first, int columns, double pointsPerColumn) {
    std::vector<double> out(std::size_t(columns > 0 ? columns : 0), -1000000000.0);
    int next = first < 0 ? 0 : first; // first point not yet taken
    for (int i = 0; i < columns && levels; ++i) {
        int last = first + int(std::floor(i * pointsPerColumn));
        if (last > count - 1)
            last = count - 1;
        for (; next <= last; ++next)
            if (double(levels[next]) > out[std::size_t(i)])
                out[std::size_t(i)] = double(levels[next]);
    }
    return out;
}
// The voice channel's columns from its first level on; below one level a
// column (a band spread over a wide graph) each column shows the level it
// stands on, so that the bars carry no gaps.
std::vector<double> SpectrColumnMaxima(const double* levels, int count, int columns, double pointsPerColumn);
// Bar height of a level: h x (range - 10 + level) / range when above 0.
int SpectrBar(double level, int height, int range = SPECTR_DB_RANGE);

// The oscillogram's automatic amplitude step: up at once when the peak
// reaches the step, down one step after three updates in a row below 0.9 of
// the next lower step; always within 0..14.
struct tagAmpScale {
    int step = AMP_STEP_START;
    int below = 0;
    // True when the step changed.
    bool Update(double peak);
};
// Oscillogram y of a sample for the amplitude a and plot height h.
int SignalY(int sample, double amplitude, int height);
// Axis labels of the oscillogram, bottom to top.
std::vector<CString> SignalLabels(double amplitude);

// Cursor texts of the spectrum: the left cursor first.
CString SpectrCursorText(int cursor1, int cursor2, double level1, double level2, double step, bool twoCursors);

// ---- Frequency-response window ----------------------------------------------------------

constexpr int AFP_POINTS = 38;
constexpr int AFP_TONE_PIXELS = 9; // pixels per tone on the instrument's screen

// The graph frame's width for a number of pixels per tone: the value axes'
// scroll bar, 39 tones and one more, and the frame's margins.
int AfpGraphWidth(int tonePixels, int scrollWidth);
// Pixels per tone where the tones spread over a window's client width: as
// many as fit, at least one (a window narrower than the instrument's screen
// keeps its highest tones inside the graph).
int AfpTonePixels(int clientWidth, int scrollWidth);

// A curve entry: (value - bottom) x h / span, truncated, when above 0.
int AfpCurveY(double value, double bottom, double span, int height);
// The table row of point i.
CString AfpTableRow(int i, double response, double noise);
// A mask point in painter units.
tagDPoint AfpMaskToPainter(const tagDPoint& p, double bottom, double span, int height);
// The verdict: 1 inside both masks, 0 outside, 255 not judged (no masks or no
// points).
BYTE AfpVerdict(const std::vector<tagDPoint>& lower, const std::vector<tagDPoint>& upper, const double* response,
                int valid);

// A repeat guard of the arrow keys: accepted when more than 149 ms passed
// since the last accepted one.
struct tagKeyGuard {
    DWORD last = 0;
    bool started = false;
    bool Accept(DWORD now);
};

// The overrides every voice-channel and cable graph window declares: its
// commands, keys and messages, its opening, colours, pictures, help, menu,
// layout, restart and turn.
#define Q5_GRAPH_WINDOW_OVERRIDES()                                                                  \
    BOOL OnCommand(WPARAM w, LPARAM l) override;                                                     \
    BOOL PreTranslateMessage(MSG* msg) override;                                                     \
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;                                       \
    BOOL OnInitDialog() override;                                                                    \
    void SetColorsAndLW() override;                                                                  \
    void PaintPictures() override;                                                                   \
    void OnHelpMF() override;                                                                        \
    void AddPopupMenuItems() override;                                                               \
    int SetFormPositions() override;                                                                 \
    void OnRestart() override;                                                                       \
    void OnFileOrientation() override
