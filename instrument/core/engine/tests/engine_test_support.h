// Shared by the engine tests: byte buffers, a file read whole, and the manual
// clock whose pauses move it on at once (the engine's threads pause on it,
// so that one thread can drive their ticks and pauses).
#pragma once

#include <platform/clock.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine_test {

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SteppingClock : public q5::ManualClock {
public:
    SteppingClock() { q5::SetClock(this); }
    ~SteppingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

} // namespace engine_test
