// The arithmetic of the jitter window, kept apart from the window so that it
// can be tested and fuzzed on its own: the spectrum resampling onto the
// display, the oscillogram envelopes per screen column, the automatic
// amplitude step, the pixel mapping, the axis labels, the readout texts and
// the check of a stored shot's counts.
#pragma once

#include "JitterResult.h"

#include <platform/base.h>
#include <platform/ui.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace q5jitter {

// Oscillogram amplitude steps T (UI, the range -T..+T) and the spectrum full
// scale S (twice T), indexed by the same step.
constexpr int kSteps = 11;
constexpr int kTopStep = kSteps - 1;
extern const double T[kSteps];
extern const double S[kSteps];
// Time zoom by the oscillogram frame's zoom level: a grid step is 10 / Z ms.
constexpr int kZooms = 12;
extern const double Z[kZooms];
// "No value" of the readouts and the pixel arrays.
constexpr double kNoValue = 2147483647.0;
constexpr int kNoPixel = 2147483647;

// The amplitude step of a largest value: the first step whose 0.9 x T holds
// it, limited to the top step (the step lookup of the data core goes one
// past its table above 180 UI).
int StepOf(double amplitude);

// The value of a key of "default.txt"; empty when the file or the key is
// missing (a missing file is no fault: the keys are optional).
CString ReadDefaultKey(const char* key);

// Fills a record list of the jitter or pulse window: live, first the stop
// mark (the live or held record), then "1" .. "count"; selects `selected`.
void FillRecordList(CComboBox& list, int count, bool live, int selected);

// ---- Stored and live shots ---------------------------------------------------

// A shot as the window reads it: counts checked against the fixed layout.
struct ShotView {
    const tagJitterResult* rec = nullptr;
    int points = 0;  // P, 1..364
    int samples = 0; // N, samples from byte 5920 within the record
};

// True when a record image of `size` bytes can be shown: at most 364
// spectrum points (at 96 and 3008) and N samples from byte 5920 within the
// record. The head must be readable (size >= 96), else false.
bool CheckShot(const void* rec, std::size_t size, ShotView& out);

// ---- Spectrum -----------------------------------------------------------------

// Resamples P record points (abscissa x rising in log10 Hz, amplitude y) onto
// L display points: peak hold where several points fall on one display
// point, straight lines across gaps. index gets one entry per record point.
// False (display all zero) when L < 2, P < 2 or the abscissa does not rise
// or is not finite; start and step are then left unchanged.
bool PrepareSpectr(const double* x, const double* y, int points, int length, int* index, double* d, double& start,
                   double& step);

// Pixel of a display value on a painter of height h at the step.
int SpectrumPixel(double value, int height, int step);

// The six value labels of the spectrum (index 0 stays empty).
void SpectrumLabels(int step, CString labels[6]);
// The five value labels of the oscillogram: the outer four for the step, the
// middle one as given.
void SignalLabels(int step, CString labels[5]);

// ---- Oscillogram ----------------------------------------------------------------

// The float copy of a shot's samples in UI.
void SamplesToUI(const tagJitterResult& rec, int samples, std::vector<float>& out);

// Lower and upper envelope per screen column of s samples (s > 1), over W
// columns; empty when s <= 1 or there is nothing to build.
struct Envelopes {
    std::vector<float> lower, upper;
    double perColumn = 0.0;
    void Clear() {
        lower.clear();
        upper.clear();
    }
    bool Ready() const { return !lower.empty(); }
    // Builds afresh when s changed or nothing is built yet.
    void Build(const float* samples, int count, double s, int columns);
};

// The largest absolute value of a window of values.
double LargestAbs(const float* values, int count);

// The automatic amplitude step with its step-down counter: a value at or
// above the step, or three steps away, jumps at once; smaller values step
// down only after the counter reaches 3. The step never goes below m.
struct AmpStep {
    int step = 4;
    int counter = 0;
    int floor = 3;
    void Update(double largest);
};

// Pixels of one sample column (s <= 1): (x / A + 1) x H x 0.5.
int SamplePixel(float value, int step, int height);
// Pixels of an envelope column (s > 1): H/2 - whole part of (-0.5 x e x H / A).
int EnvelopePixel(float value, int step, int height);

// ---- Readouts ------------------------------------------------------------------

// The running average of the live JTF registration: it restarts at a new
// whole-hertz frequency.
struct JtfAverage {
    double sum = 0.0;
    int count = 0;
    double frequency = 0.0;
    void Clear() { *this = JtfAverage{}; }
    // Adds a shot and gives the value to show (the shot's own value for the
    // first one).
    double Add(double jitter, double frequency);
};

// The cursor texts of the full view. Spectrum: the display value at the
// cursor and its frequency in Hz, the display point index lying at
// log10 Hz = start + index x step. Oscillogram: the value and the time in
// ms of one sample per column, or the lower and upper envelope of a column.
CString SpectrumCursorText(double value, double start, double step, int index);
CString SampleCursorText(double value, double ms);
CString EnvelopeCursorText(double lower, double upper, double ms);

struct Readouts {
    CString jitter, band1, band2, frequency, average;
};

// The readout texts. rec null: no record. liveJtf: the live JTF registration,
// with generator = the generator peak-to-peak in hundredths of UI. newShot:
// rec is the live buffer's shot, taken into the average; a held photo is
// shown with its own jitter and leaves the average as it is.
Readouts MakeReadouts(const tagJitterResult* rec, bool liveJtf, std::uint32_t generator, bool fullView,
                      JtfAverage& average, bool newShot = true);

} // namespace q5jitter
