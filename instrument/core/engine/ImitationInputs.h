// The imitation's ADC inputs: "\AnalogN.Dat", "\AnalogE.Dat", "\AnalogD.Dat",
// "\AnalogF.Dat", "\AnalogR.Dat" and "\ImpulsSimul.Dat", slices of 2048
// 16-bit ADC codes (4096 bytes) that the imitation sends one per second.
//
// Everything is deterministic: slice s of an input is always the same block.
// Codes are 12-bit, centred on 2048 (the DSP library subtracts 2048). The
// module-side generators of the DSP library (sine, multi-tone, probe) are
// bound by name, as the DSP binding does; noise and line pulses are made here.
//
// What each input carries (bins are those of a 2048-point transform):
//   A_N  (6)  noise only: Gaussian-like noise, rms kNoiseRms codes.
//   A_E  (7)  an E1 line signal: AMI marks of a pseudo-random bit stream,
//             5 samples per unit interval (2048 kbit/s at 10,240 kHz),
//             pulses of kLineAmplitude codes, plus noise of rms 2 codes.
//   A_D  (8)  an attenuated tone: a sine at bin kToneBin (1000 kHz at
//             10,240 kHz) of kToneAmplitude codes, plus noise of rms
//             kToneNoiseRms codes.
//   A_F  (9)  the multi-tone signal (tones at bins 8, 16, ..., 816) of
//             kMultiAmplitude codes peak through the response
//             y[n] = (x[n] + x[n-1]) / 2, that is |H| = cos(pi * bin / 2048).
//   A_R  (10) the probe sequence of kProbeAmplitude codes plus its echo,
//             delayed by kEchoDelay samples and scaled by kEchoGain.
//   pulses (any other kind, "\ImpulsSimul.Dat") E1 line pulses for the pulse
//             evaluation at 81,920 kHz, the rate at which the evaluation
//             gives the 2 x 40 pulse values the pulse window fits: 40
//             samples per unit interval, AMI marks of kPulseAmplitude codes,
//             50 % width kPulseWidth samples (244 ns), linear edges of
//             kPulseEdge samples (10 % to 90 %: 0.8 * kPulseEdge samples).
// The DSP library's level readings carry its own small fixed offsets (its
// single-tone noise factor is always 1.0, about 0.1 dB): tests compare levels
// of one input against each other, not against absolute figures.
#pragma once

#include <platform/base.h>

#include <cstdint>

namespace q5imit {

constexpr int kBlockSamples = 2048;
constexpr int kBlockBytes = 4096;
constexpr int kSlicesPerFile = 8;
constexpr int kMidCode = 2048;

constexpr int kCableRateCode = 3;  // 10,240 kHz
constexpr int kPulseRateCode = 0;  // 81,920 kHz

constexpr double kNoiseRms = 100.0;
constexpr double kLineAmplitude = 600.0;
constexpr int kToneBin = 200;
constexpr double kToneAmplitude = 300.0;
constexpr double kToneNoiseRms = 4.0;
constexpr double kMultiAmplitude = 1000.0;
constexpr double kProbeAmplitude = 800.0;
constexpr int kEchoDelay = 40;
constexpr double kEchoGain = 0.25;
constexpr double kPulseAmplitude = 1000.0;
constexpr int kPulseSamplesPerUI = 40;
constexpr double kPulseWidth = 20.0;
constexpr double kPulseEdge = 4.0;

// File name of an input, with its leading backslash: kinds 6..10 give the
// cable inputs, any other kind the pulse input.
LPCTSTR InputFileName(int kind);

// One block of input `kind`, slice `slice`, its signal gainDb stronger (0:
// as described above; the added noise of A_E and A_D stays unscaled, except
// for A_N, whose signal is the noise). Codes are clamped to 0..4095.
// False when the DSP library's generators cannot be bound.
bool MakeInputBlock(int kind, int slice, double gainDb, std::int16_t* out);

// Writes kSlicesPerFile slices of input `kind` to folder + its file name.
bool WriteInputFile(const CString& folder, int kind);

// Writes the six inputs that are missing in folder; the number written, or
// -1 when one could not be made or written.
int WriteMissingInputs(const CString& folder);

// "\JitterSimul.Dat": the module's phase samples of one jitter buffer, 32,768
// little-endian words of two signed 8-bit phase increments each (lowest field
// first) at 1024 kHz, counted in steps of 2048 / FR_KHZ_ADC(rate code) UI.
// The phase is a sine of kJitterPeakToPeakUi peak to peak at kJitterHz; the
// increments carry the rounding over, so the sum of the fields follows the
// sine within half a step. 65,536 bytes; eight chunks of 8192 bytes.
constexpr int kJitterFileBytes = 65536;
constexpr double kJitterPeakToPeakUi = 1.0;
constexpr double kJitterHz = 1000.0;
constexpr int kJitterRateCode = 0; // 81,920 kHz: 0.025 UI per step

LPCTSTR JitterFileName();
// The samples of a sinusoidal jitter into out (65,536 bytes).
void MakeJitterSamples(double peakToPeakUi, double hz, int rateCode, BYTE* out);
// Writes "\JitterSimul.Dat" into folder with the constants above.
bool WriteJitterFile(const CString& folder);

} // namespace q5imit
