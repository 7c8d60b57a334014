/*
 * Synthesises a speech-like 8 kHz signal from a seed and packs it as a mono 16-bit WAV file. Pitch
 * pulses with a little noise pass through three resonators in series that glide between vowels,
 * noise through a fourth makes fricatives, and untouched zeros form the pauses. All choices come
 * from one generator in program order, so adding, removing or moving a draw changes everything
 * after it for a given seed. The result is scaled to a fixed peak at the end, which makes the
 * source amplitudes only relative.
 */
#include "SpeechLike.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace halbrik {
namespace {

constexpr double kRate = 8000.0;

// A small generator whose sequence does not depend on the standard library.
class Random {
 public:
  explicit Random(uint32_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Uniform() {  // 0..1
    m_state += 0x9E3779B97F4A7C15ull;
    uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The upper 53 bits fill a double's mantissa exactly, so the result can be 0 but never reaches
    // 1. Index draws such as Range(0, 8) rely on this: truncated, they give 0 to 7.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
  }
  double Range(double a, double b) { return a + (b - a) * Uniform(); }

 private:
  uint64_t m_state;
};

// Two-pole resonator with unit gain at 0 Hz, retuned per sample; in a
// cascade the formants then stand above a falling spectrum, as in speech.
struct Resonator {
  double y1 = 0, y2 = 0;
  double Run(double x, double freq, double bandwidth) {
    // The pole radius follows from the bandwidth and stays below 1 for a positive one, which keeps
    // the filter stable: 80 Hz gives about 0.969.
    const double r = std::exp(-std::numbers::pi * bandwidth / kRate);
    const double c = 2.0 * r * std::cos(2.0 * std::numbers::pi * freq / kRate);
    const double gain = 1.0 - c + r * r;
    const double y = gain * x + c * y1 - r * r * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct Vowel {
  double f1, f2, f3;
};
// Formant frequencies in Hz. The index draws below use the literal 8, which must match the number
// of entries.
constexpr Vowel kVowels[] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240},
                             {530, 1840, 2480}, {570, 840, 2410},  {440, 1020, 2240},
                             {660, 1720, 2410}, {490, 1350, 1690}};

// Low byte first, as WAV requires. The vector must already be long enough; nothing is appended.
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

std::vector<int16_t> MakeSpeechLike(uint32_t seed, double seconds) {
  // Keeps the length between 8000 and 232000 samples. The lower bound also leaves room for sound
  // after the leading pause of at most 0.3 s.
  seconds = std::clamp(seconds, 1.0, 29.0);
  const size_t total = static_cast<size_t>(seconds * kRate);
  std::vector<double> y(total, 0.0);
  Random rnd(seed);
  const double baseF0 = rnd.Range(95.0, 210.0);
  Resonator r1, r2, r3, fric;
  double phase = 0, tilt = 0;
  size_t t = static_cast<size_t>(rnd.Range(0.1, 0.3) * kRate);  // leading pause
  while (t < total) {
    // One utterance of a few syllables, then a pause.
    const int syllables = static_cast<int>(rnd.Range(2, 6));
    Vowel from = kVowels[static_cast<int>(rnd.Range(0, 8))];
    const double contour = rnd.Range(-0.25, 0.25);  // rise or fall over the utterance
    const size_t utteranceStart = t;
    for (int s = 0; s < syllables && t < total; ++s) {
      if (rnd.Uniform() < 0.35) {  // a fricative before the syllable
        const size_t n = static_cast<size_t>(rnd.Range(0.05, 0.12) * kRate);
        const double centre = rnd.Range(2400, 3500);
        for (size_t i = 0; i < n && t < total; ++i, ++t) {
          // A half sine fades the noise in and out, so it joins its neighbours without a click.
          const double env = std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
          y[t] = 0.3 * env * fric.Run(rnd.Range(-1, 1), centre, 600);
        }
      }
      const Vowel to = kVowels[static_cast<int>(rnd.Range(0, 8))];
      const size_t n = static_cast<size_t>(rnd.Range(0.12, 0.30) * kRate);
      const double vibrato = rnd.Range(2.0, 5.0);
      for (size_t i = 0; i < n && t < total; ++i, ++t) {
        const double u = static_cast<double>(i) / static_cast<double>(n);
        const double since = static_cast<double>(t - utteranceStart) / kRate;
        // A slow drift times a vibrato of 6 percent. With a contour of 0.2 the pitch is 10 percent
        // higher after 0.75 s.
        const double f0 = baseF0 * (1.0 + contour * since / 1.5) * (1.0 + 0.06 * std::sin(2 * std::numbers::pi * vibrato * since));
        phase += std::max(f0, 60.0) / kRate;
        double source = 0;
        if (phase >= 1.0) {
          // Subtracting 1 instead of clearing keeps the fraction, so the mean pitch is not rounded
          // to whole samples. At 100 Hz the phase grows by 0.0125 and a pulse comes every 80
          // samples.
          phase -= 1.0;
          source = 1.0;
        }
        source += 0.02 * rnd.Range(-1, 1);
        tilt = 0.9 * tilt + source;  // spectral tilt of the glottal source
        // Eases from 0 to 1, so the formants start and stop moving gently; halfway through the
        // syllable they are midway between the two vowels.
        const double move = 0.5 - 0.5 * std::cos(std::numbers::pi * u);
        const double f1 = from.f1 + (to.f1 - from.f1) * move;
        const double f2 = from.f2 + (to.f2 - from.f2) * move;
        const double f3 = from.f3 + (to.f3 - from.f3) * move;
        const double v = r3.Run(r2.Run(r1.Run(tilt, f1, 80), f2, 100), f3, 140);
        // Fades over the first and last 12 percent of the syllable; at u = 0.06 edge is 0.5 and so
        // is the gain.
        const double edge = std::min({1.0, u / 0.12, (1.0 - u) / 0.12});
        y[t] += v * (0.5 - 0.5 * std::cos(std::numbers::pi * edge));
      }
      // The next syllable glides on from the vowel reached here, even if a fricative comes
      // between.
      from = to;
    }
    // Skipping ahead leaves zeros as the pause. It may pass the end, which finishes the outer
    // loop.
    t += static_cast<size_t>(rnd.Range(0.2, 0.6) * kRate);
  }
  double peak = 0;
  for (double v : y) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out(total, 0);
  // Puts the loudest sample at 22000, about 3.5 dB below full scale. An all-zero signal stays zero
  // instead of being divided by 0.
  if (peak > 0)
    for (size_t i = 0; i < total; ++i) out[i] = static_cast<int16_t>(std::lround(y[i] / peak * 22000.0));
  return out;
}

std::vector<uint8_t> ReferenceWavBytes(const std::vector<int16_t>& samples) {
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> v(48 + data, 0);
  std::memcpy(&v[0], "RIFF", 4);
  // The RIFF size leaves out its own 8-byte header. For 8000 samples the data take 16000 bytes,
  // the file 16048, and this field holds 16040.
  Put32(v, 4, 40 + data);
  std::memcpy(&v[8], "WAVEfmt ", 8);
  Put32(v, 16, 20);     // format chunk with a 2-byte extension
  Put16(v, 20, 1);      // PCM
  Put16(v, 22, 1);      // mono
  Put32(v, 24, 8000);   // samples per second
  Put32(v, 28, 16000);  // bytes per second
  Put16(v, 32, 2);      // block align
  Put16(v, 34, 16);     // bits per sample
  Put16(v, 36, 2);      // extension size; bytes 38, 39 stay 0
  std::memcpy(&v[40], "data", 4);
  Put32(v, 44, data);
  for (size_t i = 0; i < samples.size(); ++i) Put16(v, 48 + 2 * i, static_cast<uint16_t>(samples[i]));
  return v;
}

// Replaces an existing file. A failed write can leave a partial one behind.
bool WriteReferenceWav(const std::string& path, const std::vector<int16_t>& samples) {
  const std::vector<uint8_t> bytes = ReferenceWavBytes(samples);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first so that it also happens after a short write, and its result counts
  // because buffered bytes may fail only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace halbrik
