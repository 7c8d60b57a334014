// The MPSSE command stream as pure functions on byte buffers: what a chip's
// serial engine does with the bytes written to it, and what it answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace q5::ftdi {

namespace mpsse {
constexpr std::uint8_t kSetLowGpio = 0x80;
constexpr std::uint8_t kReadLowGpio = 0x81;
constexpr std::uint8_t kSetHighGpio = 0x82;
constexpr std::uint8_t kReadHighGpio = 0x83;
constexpr std::uint8_t kLoopbackOn = 0x84;
constexpr std::uint8_t kLoopbackOff = 0x85;
constexpr std::uint8_t kClockDivisor = 0x86;
constexpr std::uint8_t kSendImmediate = 0x87;
constexpr std::uint8_t kBadCommandEcho = 0xFA;
// Data shifting commands (bit 7 clear) are built from these bits.
constexpr std::uint8_t kWriteNegEdge = 0x01;
constexpr std::uint8_t kBitMode = 0x02;
constexpr std::uint8_t kReadNegEdge = 0x04;
constexpr std::uint8_t kLsbFirst = 0x08;
constexpr std::uint8_t kWriteData = 0x10;
constexpr std::uint8_t kReadData = 0x20;
constexpr std::uint8_t kWriteTms = 0x40;
} // namespace mpsse

// What the engine does, for a device model to react to.
class MpsseDevice {
public:
    virtual ~MpsseDevice() = default;
    virtual void OnSetGpio(bool high, std::uint8_t value, std::uint8_t direction) = 0;
    virtual std::uint8_t OnReadGpio(bool high) = 0;
    // Bytes clocked out; when `in` is not null the same number of bytes is
    // clocked in and must be written there.
    virtual void OnClockBytes(const std::uint8_t* out, std::size_t count, std::uint8_t* in) = 0;
    virtual void OnClockTms(std::uint8_t bitCount, std::uint8_t value) = 0;
    virtual void OnBadCommand(std::uint8_t opcode) = 0;
};

// Runs the whole commands at the start of bytes; returns how many bytes they
// took (a command cut short stays for the next call). Answer bytes are
// appended to `answer`.
std::size_t RunMpsse(const std::uint8_t* bytes, std::size_t count, MpsseDevice& device, std::vector<std::uint8_t>& answer);

} // namespace q5::ftdi
