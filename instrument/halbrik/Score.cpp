/*
 * Compares a degraded 8 kHz signal with its reference and derives a raw score, a MOS value,
 * delays, marks and curves. Each stage feeds the next: active levels give the gains, a global
 * correlation gives the overall delay and polarity, pieces and then frames refine that delay, and
 * only then are the spectra of matching frames compared. A delay is in samples and pairs ref[n]
 * with deg[n + delay]. The per-frame arrays are all indexed by reference frame, so they must keep
 * one length. The progress callback can stop the run between stages, which leaves the output
 * partly filled.
 */
#include "Score.h"

#include "Fft.h"
#include "HalbrikBlock.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace halbrik {
namespace {

constexpr int kFrame = 128;          // 16 ms
constexpr int kWindow = 256;         // analysis window around a frame
constexpr int kLevelFrame = 256;     // 32 ms
constexpr double kTargetPower = 1e7; // both signals are aligned to this active level
constexpr int kSegment = 4096;       // 512 ms pieces for the local delay
constexpr int kSegmentSearch = 320;  // +-40 ms around the overall delay
constexpr int kFrameSearch = 16;     // +-2 ms around the piece's delay
// Normalised correlation a refined delay must reach, for pieces and frames alike; below it the
// coarser delay stays in force.
constexpr double kMinCorrelation = 0.3;
constexpr double kHistWidthMs = 0.5;
constexpr double kLossRatio = 0.01;  // aligned frame 20 dB below the reference
constexpr double kErrorDistance = 8.0;
constexpr double kDistanceScale = 12.0;  // distance at which LQ is half way down
constexpr double kFloor = 3e-4;         // per bin, re the mean bin power at the active level
constexpr double kPauseWeight = 0.3;    // frames of the reference's pauses
// Band differences up to this size cost nothing and larger ones count by their excess, so +10 dB
// counts as 9.
constexpr double kDeadZoneDb = 1.0;
constexpr double kMissingWeight = 0.7;  // energy taken away counts less than energy added

// Band edges in Hz, about one critical band each.
constexpr double kBandEdges[] = {100,  200,  300,  400,  510,  630,  770,  920,  1080,
                                 1270, 1480, 1720, 2000, 2320, 2700, 3150, 3700, 3990};
constexpr int kBands = static_cast<int>(std::size(kBandEdges)) - 1;

// Complex product written out: the library's checks for infinities are slow.
Complex Mul(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Mean power over count samples. Positions outside the signal count as zeros but still share in
// the division, so a frame hanging half over the end reads about 3 dB low.
double FramePower(const float* x, int length, long start, int count) {
  double s = 0;
  for (int i = 0; i < count; ++i) {
    const long n = start + i;
    if (n >= 0 && n < length) s += static_cast<double>(x[n]) * x[n];
  }
  return s / count;
}

// View of samples owned by the caller. Reads outside the signal give silence, so a window shifted
// by a delay may run past either end.
struct Signal {
  const float* x;
  int length;
  float At(long n) const { return n >= 0 && n < length ? x[n] : 0.0f; }
};

// Frame powers and the mean power of the frames above the activity threshold.
double ActiveLevel(const Signal& s, std::vector<double>& power, std::vector<uint8_t>* active) {
  const int frames = s.length / kFrame;
  power.assign(frames, 0.0);
  double peak = 0;
  for (int f = 0; f < frames; ++f) {
    power[f] = FramePower(s.x, s.length, static_cast<long>(f) * kFrame, kFrame);
    peak = std::max(peak, power[f]);
  }
  // Active means within 40 dB of the loudest frame, and above a mean power of 1. The absolute
  // limit keeps a nearly silent signal from having active frames, which makes the returned level
  // 0.
  const double threshold = std::max(peak * 1e-4, 1.0);
  double sum = 0;
  int count = 0;
  if (active) active->assign(frames, 0);
  for (int f = 0; f < frames; ++f) {
    if (power[f] <= threshold) continue;
    sum += power[f];
    ++count;
    if (active) (*active)[f] = 1;
  }
  return count ? sum / count : 0.0;
}

// Cross-correlation c[j] = sum r[n] d[n + first + j] for j in 0..lags-1,
// through one packed transform.
// Transforms by size, made once per scoring.
class Plans {
 public:
  // Builds a transform only when its size is new. Map nodes do not move on later insertions, so a
  // returned reference stays valid as long as this object lives.
  const Fft& Get(size_t n) { return m_plans.try_emplace(n, n).first->second; }

 private:
  std::map<size_t, Fft> m_plans;
};

// Puts r in the real and d in the imaginary part of one buffer, so a single forward transform
// serves both. The cross spectrum conj(R) * D then goes back through the inverse, and its first
// lags values are the result. Samples outside either signal enter as zeros.
std::vector<double> CrossCorrelate(Plans& plans, const Signal& r, long rStart, int rCount, const Signal& d,
                                   long first, int lags) {
  const int dCount = rCount + lags - 1;
  // The size must exceed the highest index of d that is touched, or the circular correlation would
  // wrap into the wanted lags. A full piece has 4096 + 641 - 1 = 4736 samples of d and so uses
  // 8192 points.
  const size_t n = NextPowerOfTwo(static_cast<size_t>(std::max(dCount, rCount)) + 1);
  std::vector<Complex> buf(n);
  for (int i = 0; i < rCount; ++i) buf[i].real(r.At(rStart + i));
  for (int i = 0; i < dCount; ++i) buf[i].imag(d.At(rStart + first + i));
  const Fft& fft = plans.Get(n);
  fft.Forward(buf.data());
  // Unpack the two spectra and form the cross spectrum in place, bins k and
  // n - k together.
  const auto cross = [](Complex xk, Complex xm) {
    xm = std::conj(xm);
    const Complex rk = (xk + xm) * 0.5;
    const Complex diff = xk - xm;
    const Complex dk(diff.imag() * 0.5, -diff.real() * 0.5);  // (xk - xm) / 2i
    return Mul(std::conj(rk), dk);
  };
  for (size_t k = 0; k <= n / 2; ++k) {
    const size_t m = k ? n - k : 0;
    // Both bins are read before either is written, because each result needs both. At k = 0 and k
    // = n / 2 the two are the same bin and receive the same value twice.
    const Complex xk = buf[k], xm = buf[m];
    buf[k] = cross(xk, xm);
    buf[m] = cross(xm, xk);
  }
  fft.Inverse(buf.data());
  std::vector<double> c(lags);
  for (int j = 0; j < lags; ++j) c[j] = buf[j].real() / static_cast<double>(n);
  return c;
}

// Sum of squares: undoes the division by count in FramePower.
double Energy(const Signal& s, long start, int count) {
  return FramePower(s.x, s.length, start, count) * count;
}

}  // namespace

float MapToMos(float lq) {
  return static_cast<float>(0.999 + 4.0 / (1.0 + std::exp(-1.4945 * lq + 4.6607)));
}

ScoreStatus Score(const float* refSamples, int refLength, const float* degSamples, int degLength,
                  ScoreOutput& out, const ScoreStep& step) {
  out = ScoreOutput{};
  const Signal ref{refSamples, refLength}, deg{degSamples, degLength};
  // At least 1024 reference samples (128 ms) and 256 degraded ones are needed. The lengths are
  // tested before the samples are read.
  if (refLength < kWindow * 4 || degLength < kWindow) return ScoreStatus::Unusable;
  const auto finite = [](const float* x, int n) { return std::all_of(x, x + n, [](float v) { return std::isfinite(v); }); };
  // A single NaN or infinity would spread through the sums and transforms into every result, so it
  // is refused here.
  if (!finite(refSamples, refLength) || !finite(degSamples, degLength)) return ScoreStatus::Unusable;
  if (!step(1)) return ScoreStatus::Aborted;

  // Level alignment of the active speech.
  std::vector<double> refPower, degPower;
  std::vector<uint8_t> refActive;
  const double refActiveLevel = ActiveLevel(ref, refPower, &refActive);
  const double degActiveLevel = ActiveLevel(deg, degPower, nullptr);
  if (refActiveLevel <= 0) return ScoreStatus::Unusable;
  const double gr = std::sqrt(kTargetPower / refActiveLevel);
  // A degraded signal without active frames has no level to align to. It keeps gain 1 and goes on,
  // so that its frames can show up as losses.
  const double gd = degActiveLevel > 0 ? std::sqrt(kTargetPower / degActiveLevel) : 1.0;
  if (!step(10)) return ScoreStatus::Aborted;

  // Overall delay: the strongest correlation over the plausible lags.
  Plans plans;
  // The lags let a quarter of the reference hang over either end of the degraded signal. With
  // 40000 and 44000 samples they run from -10000 to 14000. If the degraded signal is shorter than
  // about half the reference, the range is empty and the delay stays 0.
  const long lo = std::max<long>(-(refLength / 4), -(refLength - 1));
  const long hi = std::min<long>(degLength - refLength + refLength / 4, degLength - 1);
  long overall = 0;
  double polarity = 1;
  if (hi >= lo) {
    const std::vector<double> c =
        CrossCorrelate(plans, ref, 0, refLength, deg, lo, static_cast<int>(hi - lo + 1));
    size_t best = 0;
    // The magnitude decides, so an inverted signal is found as well. Its sign is kept in polarity,
    // and the later searches multiply by it to look for a peak of the same sign.
    for (size_t j = 1; j < c.size(); ++j)
      if (std::fabs(c[j]) > std::fabs(c[best])) best = j;
    overall = lo + static_cast<long>(best);
    polarity = c[best] < 0 ? -1 : 1;
  }
  if (!step(30)) return ScoreStatus::Aborted;

  // Local delay per 512 ms piece, near the overall one.
  const int segments = (refLength + kSegment - 1) / kSegment;
  std::vector<long> segDelay(segments, overall);
  for (int s = 0; s < segments; ++s) {
    const long start = static_cast<long>(s) * kSegment;
    const int count = static_cast<int>(std::min<long>(kSegment, refLength - start));
    bool any = false;
    // Pieces without an active frame keep the overall delay, since a correlation over pauses would
    // follow noise. Whole frames only are looked at, which keeps f inside refActive when the last
    // piece is short.
    for (long f = start / kFrame; f < (start + count) / kFrame && !any; ++f) any = refActive[f] != 0;
    if (any) {
      const std::vector<double> c =
          CrossCorrelate(plans, ref, start, count, deg, overall - kSegmentSearch, 2 * kSegmentSearch + 1);
      int best = 0;
      for (int j = 1; j < static_cast<int>(c.size()); ++j)
        if (polarity * c[j] > polarity * c[best]) best = j;
      const long lag = overall - kSegmentSearch + best;
      // The peak is picked on the raw correlation and then normalised by both energies at that
      // lag, so the acceptance test does not depend on level.
      const double norm = std::sqrt(Energy(ref, start, count) * Energy(deg, start + lag, count));
      if (norm > 0 && polarity * c[best] / norm >= kMinCorrelation) segDelay[s] = lag;
    }
    if (!step(30 + 20 * (s + 1) / segments)) return ScoreStatus::Aborted;
  }

  // Delay per 16 ms frame and the losses.
  const int frames = refLength / kFrame;
  std::vector<long> delay(frames);
  std::vector<uint8_t> valid(frames, 0);
  out.lossMarks.assign(frames, 0);
  out.errorMarks.assign(frames, 0);
  for (int f = 0; f < frames; ++f) {
    // A piece holds 32 frames, so frame 70 takes its delay from piece 2.
    const long base = segDelay[std::min<long>(static_cast<long>(f) * kFrame / kSegment, segments - 1)];
    delay[f] = base;
    // Pause frames keep the piece's delay and stay invalid: they can still add to the disturbance,
    // but not to the delays, the frequency response or the marks.
    if (!refActive[f]) continue;
    const long centre = static_cast<long>(f) * kFrame + kFrame / 2;
    // The window is twice the frame and is clipped at the reference's ends: for frame 0 it covers
    // samples 0 to 191 instead of -64 to 191.
    const long w0 = std::max<long>(centre - kWindow / 2, 0);
    const long w1 = std::min<long>(centre + kWindow / 2, refLength);
    double er = 0;
    for (long n = w0; n < w1; ++n) er += static_cast<double>(ref.x[n]) * ref.x[n];
    auto correlation = [&](long lag) {
      double num = 0, ed = 0;
      for (long n = w0; n < w1; ++n) {
        const double v = deg.At(n + lag);
        num += ref.x[n] * v;
        ed += v * v;
      }
      // Without energy on either side there is nothing to compare; -1 lets any lag with a real
      // correlation win.
      return er > 0 && ed > 0 ? polarity * num / std::sqrt(er * ed) : -1.0;
    };
    // The piece's delay wins ties, so that rounding never moves a frame.
    double bestRho = correlation(base);
    long bestLag = base;
    for (long lag = base - kFrameSearch; lag <= base + kFrameSearch; ++lag) {
      if (lag == base) continue;
      const double rho = correlation(lag);
      if (rho > bestRho + 1e-9) {
        bestRho = rho;
        bestLag = lag;
      }
    }
    if (bestRho >= kMinCorrelation) delay[f] = bestLag;
    const double pd = FramePower(deg.x, deg.length, static_cast<long>(f) * kFrame + delay[f], kFrame);
    // Powers scale with the square of the gains. A lost frame goes back to the piece's delay,
    // because a lag found in near silence means little, and it stays invalid.
    if (gd * gd * pd < kLossRatio * gr * gr * refPower[f]) {
      out.lossMarks[f] = 1;
      delay[f] = base;
    } else {
      valid[f] = 1;
    }
  }
  if (!step(60)) return ScoreStatus::Aborted;

  // Band-wise log-spectral disturbance of the aligned frames.
  std::vector<double> hann(kWindow);
  for (int i = 0; i < kWindow; ++i)
    hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / kWindow);
  // 3/8 is the mean square of the Hann window, so noise at the target power would have this
  // expected power in each bin: 1e7 * 256 * 3/8 = 9.6e8.
  const double binPower = kTargetPower * kWindow * (3.0 / 8.0);  // mean bin power at the active level
  const double floorPerBin = binPower * kFloor;
  int bandLow[kBands], bandHigh[kBands];
  for (int b = 0; b < kBands; ++b) {
    // Bin ranges are half open and neighbours share an edge, so no bin counts twice. The first
    // band, 100 to 200 Hz, covers bins 4 to 6, and the last one ends with bin 127.
    bandLow[b] = static_cast<int>(std::ceil(kBandEdges[b] / 31.25));
    bandHigh[b] = std::max(bandLow[b] + 1, static_cast<int>(std::ceil(kBandEdges[b + 1] / 31.25)));
  }
  const Fft& fft = plans.Get(kWindow);
  std::vector<Complex> buf(kWindow);
  std::vector<double> sumRef(kFreqBins, 0.0), sumDeg(kFreqBins, 0.0);
  std::vector<double> pr(kWindow / 2 + 1), pd(kWindow / 2 + 1);
  out.frameDist.assign(frames, kMissing);
  double weighted = 0, weights = 0;
  for (int f = 0; f < frames; ++f) {
    // The window starts 64 samples before the frame, which puts the frame in its middle.
    const long start = static_cast<long>(f) * kFrame + kFrame / 2 - kWindow / 2;
    for (int i = 0; i < kWindow; ++i)
      buf[i] = Complex(gr * hann[i] * ref.At(start + i), gd * hann[i] * deg.At(start + delay[f] + i));
    fft.Forward(buf.data());
    double frameRef = 0, frameDeg = 0;
    for (int k = 0; k <= kWindow / 2; ++k) {
      // Separates the two spectra of the packed transform. The factor 1/i for the degraded one is
      // left out, as it does not change a magnitude.
      const Complex xk = buf[k], xm = std::conj(buf[k ? kWindow - k : 0]);
      pr[k] = std::norm((xk + xm) * 0.5);
      pd[k] = std::norm((xk - xm) * 0.5);
      frameRef += pr[k];
      frameDeg += pd[k];
    }
    const double audible = binPower * 1e-4 * (kWindow / 2);
    // Pauses count only when one of the signals is audible, about 40 dB below the active level.
    // Stretches silent in both would otherwise dilute the average.
    const bool include = refActive[f] || frameDeg > audible || frameRef > audible;
    if (include) {
      double sum = 0;
      for (int b = 0; b < kBands; ++b) {
        double br = 0, bd = 0;
        for (int k = bandLow[b]; k < bandHigh[b]; ++k) {
          br += pr[k];
          bd += pd[k];
        }
        const double floorPower = floorPerBin * (bandHigh[b] - bandLow[b]);
        // The floor on both sides keeps the logarithm finite for empty bands and mutes differences
        // at very low power. A band whose reference equals the floor and which vanishes gives -3
        // dB, not minus infinity; after the dead zone and weight it counts as 1.4.
        const double e = 10.0 * std::log10((bd + floorPower) / (br + floorPower));
        const double a = std::max(std::fabs(e) - kDeadZoneDb, 0.0) * (e < 0 ? kMissingWeight : 1.0);
        sum += a * a;
      }
      // Root mean square over the bands, capped so that a single frame cannot dominate the
      // average.
      const double dist = std::min(std::sqrt(sum / kBands), 40.0);
      out.frameDist[f] = static_cast<float>(dist);
      const double w = refActive[f] ? 1.0 : kPauseWeight;
      weighted += w * dist * dist;
      weights += w;
      if (valid[f] && dist > kErrorDistance) out.errorMarks[f] = 1;
    }
    if (valid[f]) {
      for (int k = 0; k < kFreqBins; ++k) {
        // After the level alignment: the channel's response shape, 0 dB
        // where it passes a band as it passes the whole signal.
        sumRef[k] += pr[k];
        sumDeg[k] += pd[k];
      }
    }
    // Asks the callback every 32 frames, about half a second of signal, to keep an abort
    // responsive at little cost.
    if ((f & 31) == 31 && !step(60 + 35 * (f + 1) / frames)) return ScoreStatus::Aborted;
  }

  // Scores.
  const double distance = weights > 0 ? std::sqrt(weighted / weights) : 0.0;
  out.lq = static_cast<float>(4.5 - 5.0 * distance / (distance + kDistanceScale));
  out.mos = MapToMos(out.lq);
  out.overallDelayMs = static_cast<float>(overall) * 1000.0f / kSampleRate;

  // Frequency response.
  out.freq.assign(kFreqBins, kMissing);
  out.freqHz.resize(kFreqBins);
  const double refPeak = *std::max_element(sumRef.begin(), sumRef.end());
  for (int k = 0; k < kFreqBins; ++k) {
    out.freqHz[k] = static_cast<float>(k * 31.25);
    // Bins more than 60 dB below the reference's strongest one stay missing, because their ratio
    // would show mostly leakage and noise. If no frame was valid, all sums are 0 and the whole
    // curve stays missing.
    if (refPeak > 0 && sumRef[k] > refPeak * 1e-6 && sumDeg[k] > 0)
      out.freq[k] = static_cast<float>(10.0 * std::log10(sumDeg[k] / sumRef[k]));
  }

  // Delays, their spread and histogram around the overall delay.
  out.frameDelay.assign(frames, kMissing);
  out.hist.assign(kHistBins, 0.0f);
  out.histAxis.resize(kHistBins);
  for (int i = 0; i < kHistBins; ++i)
    out.histAxis[i] = static_cast<float>((i - kHistBins / 2) * kHistWidthMs);
  double minMs = 0, maxMs = 0, sum = 0, sum2 = 0;
  int count = 0;
  for (int f = 0; f < frames; ++f) {
    if (!valid[f]) continue;
    const double ms = static_cast<double>(delay[f]) * 1000.0 / kSampleRate;
    out.frameDelay[f] = static_cast<float>(ms);
    minMs = count ? std::min(minMs, ms) : ms;
    maxMs = count ? std::max(maxMs, ms) : ms;
    sum += ms;
    sum2 += ms * ms;
    ++count;
    const double dev = static_cast<double>(delay[f] - overall) * 1000.0 / kSampleRate;
    // A bin is four samples wide: a frame 12 samples (1.5 ms) later than the overall delay falls
    // into bin 125 + 3 = 128. The two searches reach at most 336 samples, or 42 ms, so the clamp
    // matters only if they are widened.
    const long bin = std::clamp<long>(std::lround(dev / kHistWidthMs) + kHistBins / 2, 0, kHistBins - 1);
    out.hist[bin] += 1.0f;
  }
  if (count) {
    for (float& h : out.hist) h = h * 100.0f / static_cast<float>(count);
    const double mean = sum / count;
    out.delayRangeMs = static_cast<float>(maxMs - minMs);
    // Rounding can make the variance of equal delays slightly negative, and the square root would
    // then be NaN.
    out.delayStdMs = static_cast<float>(std::sqrt(std::max(sum2 / count - mean * mean, 0.0)));
  } else {
    // With no valid frame the histogram is marked missing, while range and deviation keep the 0
    // from the reset at the start.
    out.hist.assign(kHistBins, kMissing);
  }

  // Levels per 32 ms.
  auto levels = [](const Signal& s, std::vector<float>& level, std::vector<float>& time) {
    const int n = s.length / kLevelFrame;
    level.resize(n);
    time.resize(n);
    for (int i = 0; i < n; ++i) {
      const double p = FramePower(s.x, s.length, static_cast<long>(i) * kLevelFrame, kLevelFrame);
      // Taken from the samples as given, without the alignment gains. Adding 1 maps silence to 0
      // dB and hardly moves real levels: a power of 1e6 reads 60 dB.
      level[i] = static_cast<float>(10.0 * std::log10(p + 1.0));
      time[i] = static_cast<float>(i * kLevelFrame) / kSampleRate;
    }
  };
  levels(ref, out.refLevel, out.refLevelTime);
  levels(deg, out.degLevel, out.degLevelTime);

  for (int f = 0; f < frames; ++f) {
    out.errors += out.errorMarks[f];
    out.losses += out.lossMarks[f];
  }
  return ScoreStatus::Done;
}

}  // namespace halbrik
