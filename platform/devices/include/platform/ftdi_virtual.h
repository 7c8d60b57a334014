// A virtual measuring module behind a dual-channel FTDI chip, for tests and
// for running the instrument without hardware. Channel A speaks MPSSE as the
// module expects: the bad-command sync, GPIO power-up, firmware streaming,
// the status byte and the 16,384-byte block exchange.
#pragma once

#include <platform/ftdi_backend.h>
#include <platform/mpsse.h>

#include <functional>
#include <mutex>

namespace q5::ftdi {

constexpr std::size_t kBlockBytes = 16384;

class VirtualModule : public Backend, public std::enable_shared_from_this<VirtualModule> {
public:
    struct Config {
        int chips = 1;               // 0: nothing attached
        bool powered = true;         // status bit 3 (battery not exhausted)
        std::uint8_t syncSecond = 0xAA;  // second byte of the sync answer; other values fake a bad link
        std::size_t minFirmware = 101;   // bytes a firmware load must bring before the module runs
        std::string description = "Q5 Module";
        std::string serial = "Q5VM0001";
    };
    // Makes the incoming block of an exchange; gets the last complete
    // outgoing block (zeros before the first) and the exchange number from 1.
    using BlockSource = std::function<void(const std::uint8_t* outgoing, std::uint32_t exchange, std::uint8_t* incoming)>;

    explicit VirtualModule(Config config);
    VirtualModule() : VirtualModule(Config{}) {}

    void SetBlockSource(BlockSource source);
    void SetPowered(bool powered);

    // What the module saw.
    std::vector<std::uint8_t> Written() const;          // every byte written to channel A
    std::vector<std::uint8_t> Firmware() const;          // decoded firmware bytes, in order
    std::vector<std::size_t> FirmwareSyncs() const;      // firmware byte counts at each sync
    std::vector<std::uint8_t> LastOutgoingBlock() const;
    std::uint32_t Exchanges() const;
    bool IsRunning() const;                              // powered and firmware loaded
    std::uint8_t HighGpio() const;
    std::uint8_t LowGpio() const;

    // A default incoming block: sequence number `exchange`, empty frames, the
    // module's trailer 5F 50 0A FA.
    static void DefaultBlock(std::uint32_t exchange, std::uint8_t* incoming);

    FT_STATUS Enumerate(std::vector<DeviceInfo>& devices) override;
    std::unique_ptr<Channel> Open(const DeviceInfo& device, FT_STATUS& status) override;

private:
    class ChannelA;
    class ChannelIdle;
    class Engine;
    friend class ChannelA;
    friend class Engine;

    Config m_config;
    mutable std::mutex m_lock;
    BlockSource m_source;
    std::vector<std::uint8_t> m_written;
    std::vector<std::uint8_t> m_firmware;
    std::vector<std::size_t> m_syncs;
    std::vector<std::uint8_t> m_outgoing, m_incoming, m_lastOutgoing;
    std::size_t m_chunk = 0;
    std::uint32_t m_exchanges = 0;
    std::uint8_t m_low = 0, m_high = 0;
    bool m_released = false;  // the power-up released the module's reset line
    bool m_charged = false;   // the charge line was written after the load
};

} // namespace q5::ftdi
