/*
 * Interprets a stream of MPSSE commands: pin changes and clocked data go to an MpsseDevice, and
 * what the chip would send back is appended to the answer. The caller keeps the bytes that were
 * not consumed and passes them again with more data behind them.
 */
#include <platform/mpsse.h>

namespace q5::ftdi {

// Returns the number of bytes used, which always ends on a command boundary.
std::size_t RunMpsse(const std::uint8_t* b, std::size_t n, MpsseDevice& dev, std::vector<std::uint8_t>& answer) {
    using namespace mpsse;
    std::size_t at = 0;
    while (at < n) {
        const std::uint8_t op = b[at];
        const std::size_t left = n - at;
        // With the top bit set the byte is a command of its own; otherwise its bits are flags of a
        // shift command.
        if (op & 0x80) {
            switch (op) {
            case kSetLowGpio:
            case kSetHighGpio:
                // An incomplete command returns before it has any effect, so running it again
                // later does nothing twice.
                if (left < 3) return at;
                dev.OnSetGpio(op == kSetHighGpio, b[at + 1], b[at + 2]);
                at += 3;
                continue;
            case kReadLowGpio:
            case kReadHighGpio:
                answer.push_back(dev.OnReadGpio(op == kReadHighGpio));
                at += 1;
                continue;
            // The divisor is consumed without effect, as no real time passes here.
            case kClockDivisor:
                if (left < 3) return at;
                at += 3;
                continue;
            case kLoopbackOn:
            case kLoopbackOff:
            case kSendImmediate:
                at += 1;
                continue;
            default:
                // The engine answers an unknown command with FA and the command.
                dev.OnBadCommand(op);
                answer.push_back(kBadCommandEcho);
                answer.push_back(op);
                at += 1;
                continue;
            }
        }
        if (op & kWriteTms) {
            if (left < 3) return at;
            // The length byte holds the bit count minus one, so 6 means 7 bits.
            dev.OnClockTms(std::uint8_t(b[at + 1] + 1), b[at + 2]);
            if (op & kReadData) answer.push_back(0);
            at += 3;
            continue;
        }
        if (op & kBitMode) {
            // Bit shifts do not reach the device; a read is answered with one zero byte.
            const std::size_t need = (op & kWriteData) ? 3 : 2;
            if (left < need) return at;
            if (op & kReadData) answer.push_back(0);
            at += need;
            continue;
        }
        if (left < 3) return at;
        // Low byte first, and one less than the count: FF 00 means 256 bytes.
        const std::size_t len = std::size_t(b[at + 1] | (b[at + 2] << 8)) + 1;
        const bool writes = op & kWriteData;
        if (writes && left < 3 + len) return at;
        std::vector<std::uint8_t> in;
        if (op & kReadData) in.resize(len);
        if (writes) {
            // A null read buffer tells the device that nothing is to be sent back.
            dev.OnClockBytes(b + at + 3, len, in.empty() ? nullptr : in.data());
        } else {
            // A command that only reads still clocks, with zeros going out.
            std::vector<std::uint8_t> idle(len, 0);
            dev.OnClockBytes(idle.data(), len, in.empty() ? nullptr : in.data());
        }
        answer.insert(answer.end(), in.begin(), in.end());
        at += 3 + (writes ? len : 0);
    }
    return at;
}

} // namespace q5::ftdi
