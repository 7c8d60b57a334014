/*
 * Plays the part of dual-channel FTDI chips in memory, with a simulated module behind channel A of
 * the first one. Bytes given to ChannelA::Write gather in m_pending, RunMpsse turns them into
 * calls on Engine, Engine changes the module's state, and the answers wait in m_rx for Read. The
 * module counts as running after a release on the low GPIO byte, enough firmware bytes and then a
 * write to the high GPIO byte, as long as it has power. Write holds m_lock during the whole run,
 * and Engine depends on that.
 */
#include <platform/ftdi_virtual.h>

#include <algorithm>
#include <cstring>

namespace q5::ftdi {

namespace {
constexpr std::size_t kChunk = 256;
// Exchange wraps after this many pieces, so kBlockBytes must be a multiple of kChunk; a remainder
// would never be transferred.
constexpr std::size_t kChunks = kBlockBytes / kChunk;
} // namespace

// The three block buffers get their full size here because Exchange copies into them by offset and
// does not resize them.
VirtualModule::VirtualModule(Config config)
    : m_config(std::move(config)), m_outgoing(kBlockBytes, 0), m_incoming(kBlockBytes, 0), m_lastOutgoing(kBlockBytes, 0) {}

// The source is later called with m_lock held, so it must not call this module's locking methods
// such as Exchanges; the mutex is not recursive.
void VirtualModule::SetBlockSource(BlockSource source) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_source = std::move(source);
}

// Only the flag changes. Loaded firmware and the release state stay, so restoring power makes a
// loaded module run again.
void VirtualModule::SetPowered(bool powered) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.powered = powered;
}

// Returns a copy of all bytes written to channel A, including those sent before MPSSE mode was
// set.
std::vector<std::uint8_t> VirtualModule::Written() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_written;
}
std::vector<std::uint8_t> VirtualModule::Firmware() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_firmware;
}
// Each entry is the number of firmware bytes already loaded when an unknown command arrived after
// the release.
std::vector<std::size_t> VirtualModule::FirmwareSyncs() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_syncs;
}
// Holds the last block received in full, and zeros until the first one is complete.
std::vector<std::uint8_t> VirtualModule::LastOutgoingBlock() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastOutgoing;
}
// Counts blocks begun, so it is already 1 during the first block.
std::uint32_t VirtualModule::Exchanges() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_exchanges;
}
// OnReadGpio repeats this condition instead of calling here, because it runs with m_lock already
// held. A change to one must be made in both.
bool VirtualModule::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_config.powered && m_released && m_charged && m_firmware.size() >= m_config.minFirmware;
}
std::uint8_t VirtualModule::HighGpio() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_high;
}
std::uint8_t VirtualModule::LowGpio() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_low;
}

// Fills the reply used when no block source is set. The sequence number is the exchange count, so
// the first block starts with 01 00 00 00.
void VirtualModule::DefaultBlock(std::uint32_t exchange, std::uint8_t* in) {
    std::memset(in, 0, kBlockBytes);
    std::memcpy(in, &exchange, 4);  // little-endian sequence number
    const std::uint16_t noJitter = 0xFFFF;
    std::memcpy(in + 16, &noJitter, 2);
    const std::uint8_t trailer[4] = {0x5F, 0x50, 0x0A, 0xFA};
    std::memcpy(in + kBlockBytes - 4, trailer, 4);
}

// The module as the serial engine sees it. Called with the module's lock held.
class VirtualModule::Engine : public MpsseDevice {
public:
    explicit Engine(VirtualModule& m) : m_m(m) {}
    // The direction byte is ignored; only the levels count.
    void OnSetGpio(bool high, std::uint8_t value, std::uint8_t) override {
        if (high) {
            m_m.m_high = value;
            // The charge line is written once the firmware is in.
            if (!m_m.m_firmware.empty()) m_m.m_charged = true;
            return;
        }
        // The power-up drives bit 7 of the low byte high, then releases it.
        if ((m_m.m_low & 0x80) && !(value & 0x80)) {
            // Bit 7 going from 1 to 0, such as 0x80 to 0x00, starts a new load, so what the
            // previous load left is cleared. A low byte that never had the bit set does not
            // release the module.
            m_m.m_released = true;
            m_m.m_firmware.clear();
            m_m.m_syncs.clear();
            m_m.m_charged = false;
        }
        // Stored last, because the edge test above needs the previous value.
        m_m.m_low = value;
    }
    std::uint8_t OnReadGpio(bool high) override {
        if (!high) return m_m.m_low;
        // Bits 0 and 3 are driven by the module, the others read back as written. With 0xFF
        // written, power on and no running firmware, the result is 0xF6 | 0x08 = 0xFE.
        std::uint8_t v = std::uint8_t(m_m.m_high & ~0x09);
        if (m_m.m_config.powered) v |= 0x08;
        const bool running = m_m.m_config.powered && m_m.m_released && m_m.m_charged &&
                             m_m.m_firmware.size() >= m_m.m_config.minFirmware;
        if (running) v |= 0x01;
        return v;
    }
    void OnClockBytes(const std::uint8_t* out, std::size_t count, std::uint8_t* in) override {
        // Without a read buffer the bytes can only be firmware; clocking with a read is a block
        // exchange. A firmware pair such as 5A FF stores A5, and pairs sent before the release are
        // dropped.
        if (!in) {
            // Firmware bytes travel inverted, each followed by FF.
            if (count == 2 && out[1] == 0xFF && m_m.m_released) m_m.m_firmware.push_back(std::uint8_t(~out[0]));
            return;
        }
        // Each piece uses up a whole chunk position even when it is shorter than 256 bytes, so
        // transfers should be multiples of 256 to keep the block's offsets aligned.
        for (std::size_t i = 0; i < count; i += kChunk) Exchange(out + i, std::min(kChunk, count - i), in + i);
    }
    void OnClockTms(std::uint8_t, std::uint8_t) override {}
    // The unknown command serves as a sync, and its place in the firmware stream is recorded.
    void OnBadCommand(std::uint8_t) override {
        if (m_m.m_released) m_m.m_syncs.push_back(m_m.m_firmware.size());
    }

private:
    void Exchange(const std::uint8_t* out, std::size_t count, std::uint8_t* in) {
        VirtualModule& m = m_m;
        // The reply is made before any byte of the new outgoing block is taken in, so the source
        // sees the previous complete block and its answer comes one exchange later.
        if (m.m_chunk == 0) {
            ++m.m_exchanges;
            if (m.m_source)
                m.m_source(m.m_lastOutgoing.data(), m.m_exchanges, m.m_incoming.data());
            else
                DefaultBlock(m.m_exchanges, m.m_incoming.data());
        }
        const std::size_t at = m.m_chunk * kChunk;
        // Both directions use the same offset, as the link sends and receives at once.
        std::memcpy(&m.m_outgoing[at], out, count);
        std::memcpy(in, &m.m_incoming[at], count);
        // The outgoing block is published only when its last chunk is in, so LastOutgoingBlock
        // never shows a mix of two blocks.
        if (++m.m_chunk == kChunks) {
            m.m_chunk = 0;
            m.m_lastOutgoing = m.m_outgoing;
        }
    }
    VirtualModule& m_m;
};

// Channel A: the module's MPSSE link.
class VirtualModule::ChannelA : public Channel {
public:
    // The shared pointer keeps the module alive for as long as the channel exists.
    explicit ChannelA(std::shared_ptr<VirtualModule> m) : m_m(std::move(m)) {}
    FT_STATUS SetTimeouts(ULONG, ULONG) override { return FT_OK; }
    FT_STATUS Purge(ULONG mask) override {
        // Purge touches only this channel's buffers; the module's state and its record of written
        // bytes stay.
        if (mask & FT_PURGE_RX) m_rx.clear();
        if (mask & FT_PURGE_TX) m_pending.clear();
        return FT_OK;
    }
    FT_STATUS SetBitMode(UCHAR, UCHAR mode) override {
        m_mpsse = mode == FT_BITMODE_MPSSE;
        // A half-received command must not be continued with bytes sent in the new mode.
        m_pending.clear();
        return FT_OK;
    }
    // Runs the commands at once, so their answers are ready for Read when this returns.
    FT_STATUS Write(const std::uint8_t* bytes, DWORD count, DWORD* written) override {
        std::lock_guard<std::mutex> lock(m_m->m_lock);
        m_m->m_written.insert(m_m->m_written.end(), bytes, bytes + count);
        if (written) *written = count;
        if (!m_mpsse) return FT_OK;
        m_pending.insert(m_pending.end(), bytes, bytes + count);
        std::vector<std::uint8_t> answer;
        Engine engine(*m_m);
        const std::size_t used = RunMpsse(m_pending.data(), m_pending.size(), engine, answer);
        // The start of an unfinished command stays for the next call. A three-byte GPIO command
        // written as two bytes and then one runs on the second write.
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(used));
        // A faked bad link answers the sync with another second byte.
        if (answer.size() == 2 && answer[0] == mpsse::kBadCommandEcho && answer[1] == 0xAA)
            answer[1] = m_m->m_config.syncSecond;
        m_rx.insert(m_rx.end(), answer.begin(), answer.end());
        return FT_OK;
    }
    FT_STATUS Read(std::uint8_t* buffer, DWORD count, DWORD* read) override {
        // Read does not wait: if 2 bytes are there and 5 are asked for, it returns 2 with FT_OK.
        const DWORD n = std::min<DWORD>(count, DWORD(m_rx.size()));
        std::copy(m_rx.begin(), m_rx.begin() + n, buffer);
        m_rx.erase(m_rx.begin(), m_rx.begin() + n);
        if (read) *read = n;  // what is not there now never comes: the time-out
        return FT_OK;
    }
    FT_STATUS QueueStatus(DWORD* available) override {
        if (available) *available = DWORD(m_rx.size());
        return FT_OK;
    }
    FT_STATUS Close() override { return FT_OK; }

private:
    std::shared_ptr<VirtualModule> m_m;
    bool m_mpsse = false;
    // m_pending holds bytes not yet run as commands, m_rx answers not yet read.
    std::vector<std::uint8_t> m_pending, m_rx;
};

// Channel B: nothing is connected to it.
class VirtualModule::ChannelIdle : public Channel {
public:
    FT_STATUS SetTimeouts(ULONG, ULONG) override { return FT_OK; }
    FT_STATUS Purge(ULONG) override { return FT_OK; }
    FT_STATUS SetBitMode(UCHAR, UCHAR) override { return FT_OK; }
    FT_STATUS Write(const std::uint8_t*, DWORD count, DWORD* written) override {
        // Reports the bytes as sent although they go nowhere, so a caller sees a working but
        // silent channel.
        if (written) *written = count;
        return FT_OK;
    }
    FT_STATUS Read(std::uint8_t*, DWORD, DWORD* read) override {
        if (read) *read = 0;
        return FT_OK;
    }
    FT_STATUS QueueStatus(DWORD* available) override {
        if (available) *available = 0;
        return FT_OK;
    }
    FT_STATUS Close() override { return FT_OK; }
};

FT_STATUS VirtualModule::Enumerate(std::vector<DeviceInfo>& devices) {
    devices.clear();
    for (int chip = 0; chip < m_config.chips; ++chip)
        for (char side : {'A', 'B'}) {
            DeviceInfo d;
            // The first chip gets no number: serial "X" with two chips gives XA, XB, X1A and X1B.
            d.serial = m_config.serial + (chip ? std::to_string(chip) : "") + side;
            d.description = m_config.description + " " + side;
            // Vendor in the high word and product in the low one, as LibFtdiBackend builds it.
            d.id = 0x04036010;
            // Two ids per chip starting at 0x100: side B of the second chip is 0x100 + 2 + 1 =
            // 0x103. Open relies on 0x100 being the first chip's side A.
            d.locId = DWORD(0x100 + chip * 2 + (side - 'A'));
            devices.push_back(d);
        }
    return FT_OK;
}

// Succeeds for any locId; all but one get an idle channel. The module must be owned by a
// shared_ptr, or shared_from_this throws.
std::unique_ptr<Channel> VirtualModule::Open(const DeviceInfo& device, FT_STATUS& status) {
    status = FT_OK;
    // Only the first chip's channel A reaches the module.
    if (device.locId == 0x100) return std::make_unique<ChannelA>(shared_from_this());
    return std::make_unique<ChannelIdle>();
}

} // namespace q5::ftdi
