// Speech-like reference signals for the speech-quality test: voiced
// syllables with moving pitch and formants, some fricatives, and pauses;
// 8 kHz mono 16-bit. Deterministic for a seed, made from nothing recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halbrik {

// seconds is clamped to 1..29.
std::vector<int16_t> MakeSpeechLike(uint32_t seed, double seconds);

// A PCM WAV file of 8 kHz mono 16-bit with a 48-byte header (a 20-byte
// format chunk), the header the instrument's reference reader skips.
std::vector<uint8_t> ReferenceWavBytes(const std::vector<int16_t>& samples);
bool WriteReferenceWav(const std::string& path, const std::vector<int16_t>& samples);

}  // namespace halbrik
