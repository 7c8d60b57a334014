// Shared by the sound tests: a manual clock whose pauses move it on at once
// (the sound and acquisition threads pause on it), and WAV files of 8 kHz
// mono 16-bit samples for the file wave device.
#pragma once

#include "WaveHelpers.h"
#include "engine_test_support.h"

#include <platform/clock.h>
#include <platform/wave_protocol.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace sound_test {

using engine_test::SteppingClock;

inline void WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
    WAVEFORMATEX f{};
    S_WAVEFORMATEX_PCM(f, 8000);
    const std::vector<BYTE> header = q5::BuildWavHeader(f, std::uint32_t(samples.size() * 2));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
}

} // namespace sound_test
