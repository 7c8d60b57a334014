// The pure part of the wave audio: the Q5_AUDIO setting and the choice of
// the device, buffer play times, and WAV file headers on byte buffers.
#pragma once

#include <platform/mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace q5 {

enum class WaveKind { Alsa, File, Null, Invalid };

// What Q5_AUDIO says: "alsa" (alsa-lib's "default"), "alsa:NAME",
// "file:PLAY.wav[,CAPTURE.wav]" or "null". Unset (nullptr) or empty means
// ALSA with a fallback to the null device.
struct WaveSetting {
    WaveKind kind = WaveKind::Alsa;
    bool isExplicit = false;  // the variable chose the device
    std::string alsaName = "default";
    std::string playPath;     // file device
    std::string capturePath;  // file device; empty: capture is silence
};
WaveSetting ParseWaveSetting(const char* value);

// The device that serves, from the setting and whether alsa-lib could open
// its device (asked only for an ALSA setting).
struct WaveChoice {
    WaveKind kind = WaveKind::Null;
    bool fellBack = false;  // ALSA was meant but the null device serves: say so once
    bool fails = false;     // opening fails (explicit ALSA without a device, a bad setting)
    bool operator==(const WaveChoice&) const = default;
};
WaveChoice ChooseWaveDevice(const WaveSetting& setting, bool alsaOpened);

// Accepted formats: PCM, one channel, 8 or 16 bits, 1 Hz to 192 kHz, with
// consistent block align and byte rate.
bool IsSupportedWaveFormat(const WAVEFORMATEX& format);
// Play time of bytes in this format, in milliseconds of the clock, rounded up.
std::uint64_t WavePlayMs(const WAVEFORMATEX& format, std::uint64_t bytes);

// A canonical 44-byte WAV header for dataBytes of sound in this format.
constexpr std::size_t kWavHeaderBytes = 44;
std::vector<BYTE> BuildWavHeader(const WAVEFORMATEX& format, std::uint32_t dataBytes);

// The format and the sound data of a WAV file's bytes; false when they are
// no RIFF WAVE with a "fmt " chunk before a "data" chunk. A data chunk longer
// than the file is cut to the file.
struct WavContents {
    WAVEFORMATEX format{};
    std::size_t dataOffset = 0;
    std::size_t dataBytes = 0;
};
bool ParseWav(const BYTE* bytes, std::size_t size, WavContents& out);

} // namespace q5
