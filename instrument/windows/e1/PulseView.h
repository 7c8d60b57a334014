// The arithmetic of the pulse shape window, kept apart from the window so
// that it can be tested and fuzzed on its own: the block's extremes, the gate
// a result passes before it is fitted, the nominal amplitude, the fit of both
// pulses into the G.703 mask, the amplitude step, the table rows, the result
// lines and the raw dump of ADC blocks.
#pragma once

#include "ADCResult.h"

#include <platform/base.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace q5pulse {

constexpr int kPointsPerPulse = 40;
constexpr int kAmpSteps = 8;
extern const double kAmpStep[kAmpSteps]; // 1 .. 8 V full scale
constexpr std::size_t kBlockBytes = ADC_PULSE_SAMPLES * sizeof(std::int16_t);

// Largest and smallest sample of a block with the first index of each.
struct BlockExtremes {
    double max = 0.0, min = 0.0;
    int maxAt = 0, minAt = 0;
};
BlockExtremes FindExtremes(const std::int16_t* samples, int count);

// A result is fitted only with 80 points, an energy balance (code 30) below
// 100, the valid mark and finite values and attenuations.
bool PassesGate(const tagADCResult& result, const double* values);

// Pulse parameter of a result code (20..32).
double Param(const tagADCResult& result, int code);

// Nominal amplitude U (V) from the attenuations of codes 22 and 23.
double NominalAmplitude(const tagADCResult& result);

// The fit of both pulses into the standard mask scaled to samples.
struct Fit {
    double shift[2] = {-0.5, -0.5};
    BYTE inMask[2] = {0, 0};
};
// Fits the 80 values (40 positive, 40 negative) with sample period ns.
void FitPulses(const double* values, double nominal, double periodNs, Fit& fit);

// The amplitude step of the pulse graphs with its step-down count; the index
// stays within the eight steps.
struct AmpStep {
    int step = 4;
    int count = 0;
    void Update(double v);
};
// The amplitude that drives the step: 3.6 x mean of 10^(-0.05 x att).
double StepAmplitude(const tagADCResult& result);

// Linear interpolation at a fractional position; the first value before the
// start and the last after the end.
double ValueAt(const double* values, int count, double position);

// Row r of a pulse table: "%5.1f      %7.2f" of time and value.
CString TableRow(int row, double periodNs, const double* values, double shift);

// The result lines in the order of the orientation.
std::vector<CString> ResultLines(const tagADCResult& result, bool landscape);

// The header row of a pulse table (pulse 0 positive, 1 negative).
const char16_t* TableHeader(int pulse);

// The read-out of a pulse graph's cursors: value (time in ns), the left
// cursor first when there are two.
CString PulseCursorText(int count, const double values[2], const double timesNs[2]);

// The oscillogram: the voltage of a sample level, the read-out of its
// cursors (voltage and time in microseconds, with the differences for two)
// and the labels of its vertical axis, from the gain code in dB.
double SampleVolts(double level, int gainCode);
CString SignalCursorText(int count, const double volts[2], const double timesUs[2]);
void SignalLabels(int gainCode, CString labels[5]);

// The lowest and highest pixel of each column of the oscillogram: column i
// plots the samples from the end of column i - 1 up to first + (int)(i x
// points per column), at y = sample x height / 4096; no sample beyond the
// block is read. Returns the columns filled.
int SignalColumns(const std::int16_t* samples, int first, int columns, double perColumn, int height,
                  std::vector<int>& lower, std::vector<int>& upper);

// ---- Raw dump -------------------------------------------------------------------

// The raw dump of ADC blocks into a mapped file of length x 4096 bytes. The
// first block after arming is skipped, then the blocks are appended until
// the countdown ends. A file that cannot be made stops the dump with the
// system's error text; the window goes on.
class CPulseDump {
public:
    ~CPulseDump() { Close(); }
    void SetLength(int blocks) { m_nLength = blocks; }
    int Length() const { return m_nLength; }
    int Countdown() const { return m_nCountdown; }
    int Offset() const { return m_nOffset; }
    bool Open() const { return m_pView != nullptr; }
    const CString& Path() const { return m_Path; }
    // Arms a new dump (nothing when the length is below 1).
    void Arm();
    // One block of 4096 bytes.
    void Add(const void* block);
    void Close();

private:
    bool Create();
    int m_nLength = 0;
    int m_nCountdown = 0;
    int m_nOffset = 0;
    BYTE* m_pView = nullptr;
    CString m_Path;
};

} // namespace q5pulse
