// The engine stand-in's scoring of a degraded signal against its reference.
//
// Not a conformant P.862 implementation: an honest, objective distance
// (level alignment of the active speech, overall delay by cross-correlation,
// a delay per 16 ms frame, band-wise log-spectral disturbance of the
// aligned frames) mapped to -0.5..4.5 and to the MOS range.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace halbrik {

struct ScoreOutput {
  float lq = 0, mos = 0;
  float delayRangeMs = 0, delayStdMs = 0;
  float overallDelayMs = 0;  // positive: the degraded signal lags
  float errors = 0, losses = 0;
  std::vector<float> freq, freqHz;            // 128 bins of 31.25 Hz
  std::vector<float> frameDelay, frameDist;   // per 16 ms frame of the reference
  std::vector<float> hist, histAxis;          // 251 bins, around the overall delay
  std::vector<float> refLevel, refLevelTime;  // per 32 ms, dB and s
  std::vector<float> degLevel, degLevelTime;
  std::vector<uint8_t> errorMarks, lossMarks;  // per 16 ms frame of the reference
};

enum class ScoreStatus { Done, Aborted, Unusable };

// Progress is reported in percent; a false answer aborts the scoring.
using ScoreStep = std::function<bool(int percent)>;

ScoreStatus Score(const float* ref, int refLength, const float* deg, int degLength,
                  ScoreOutput& out, const ScoreStep& step);

// The published mapping of a raw score to the MOS range.
float MapToMos(float lq);

}  // namespace halbrik
