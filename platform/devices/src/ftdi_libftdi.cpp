// The adapter over libftdi1 for real chips. A dual or quad chip shows one
// device per channel, described as D2XX does: "<product> A", "<product> B".
#include <platform/ftdi_backend.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#if Q5_HAVE_LIBFTDI
#include <ftdi.h>
#include <libusb.h>
#endif

namespace q5::ftdi {

#if Q5_HAVE_LIBFTDI
namespace {

constexpr int kVendor = 0x0403;

// A product id that is not listed counts as one channel, so Enumerate shows such a chip once and
// without a channel letter.
int ChannelsOf(int product) {
    switch (product) {
    case 0x6010: return 2;  // dual
    case 0x6011: return 4;  // quad
    default: return 1;
    }
}

// Owns the opened libftdi context that LibFtdiBackend::Open hands over. The methods that reach the
// chip use m_ctx without a check, so they need a channel that has not been closed.
class LibFtdiChannel : public Channel {
public:
    explicit LibFtdiChannel(ftdi_context* ctx) : m_ctx(ctx) {}
    ~LibFtdiChannel() override { Close(); }
    FT_STATUS SetTimeouts(ULONG readMs, ULONG writeMs) override {
        // Kept here as well, because Read applies it to the whole call, while libftdi applies its
        // own value to a single USB transfer.
        m_readMs = readMs;
        m_ctx->usb_read_timeout = int(readMs);
        m_ctx->usb_write_timeout = int(writeMs);
        return FT_OK;
    }
    FT_STATUS Purge(ULONG mask) override {
        int rc = 0;
        // Both bits are tested first, since only one branch runs and the other two flush a single
        // direction. A mask with neither bit leaves rc at 0 and succeeds.
        if ((mask & FT_PURGE_RX) && (mask & FT_PURGE_TX))
            rc = ftdi_tcioflush(m_ctx);
        else if (mask & FT_PURGE_RX)
            rc = ftdi_tciflush(m_ctx);
        else if (mask & FT_PURGE_TX)
            rc = ftdi_tcoflush(m_ctx);
        return rc < 0 ? FT_IO_ERROR : FT_OK;
    }
    FT_STATUS SetBitMode(UCHAR mask, UCHAR mode) override {
        // Any mode other than MPSSE is sent to the chip as a reset.
        const unsigned char m = mode == FT_BITMODE_MPSSE ? BITMODE_MPSSE : BITMODE_RESET;
        return ftdi_set_bitmode(m_ctx, mask, m) < 0 ? FT_IO_ERROR : FT_OK;
    }
    FT_STATUS Write(const std::uint8_t* bytes, DWORD count, DWORD* written) override {
        const int rc = ftdi_write_data(m_ctx, bytes, int(count));
        // A negative rc is an error code, not a count, so it must not reach the caller as a huge
        // DWORD.
        if (written) *written = rc < 0 ? 0 : DWORD(rc);
        return rc < 0 ? FT_IO_ERROR : FT_OK;
    }
    FT_STATUS Read(std::uint8_t* buffer, DWORD count, DWORD* read) override {
        // libftdi returns what has arrived; wait for the rest up to the time-out.
        DWORD got = 0;
        // The deadline is set once, so bytes that trickle in do not extend it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readMs);
        while (got < count) {
            const int rc = ftdi_read_data(m_ctx, buffer + got, int(count - got));
            if (rc < 0) {
                // Bytes that arrived before the error are already in the buffer and are still
                // counted.
                if (read) *read = got;
                return FT_IO_ERROR;
            }
            got += DWORD(rc);
            // The clock is checked after the read, so even a time-out of 0 makes one attempt.
            if (got >= count || std::chrono::steady_clock::now() >= deadline) break;
            // Sleeps only when nothing came; after a partial read the next attempt follows at
            // once.
            if (rc == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (read) *read = got;
        // A time-out also ends here with FT_OK, so the caller must compare *read with count to
        // notice a short read.
        return FT_OK;
    }
    FT_STATUS QueueStatus(DWORD* available) override {
        if (available) *available = 0;  // libftdi keeps no count of waiting bytes
        return FT_OK;
    }
    FT_STATUS Close() override {
        // The destructor calls Close again after an explicit one; the null set below makes that
        // second call do nothing.
        if (!m_ctx) return FT_OK;
        ftdi_usb_close(m_ctx);
        ftdi_free(m_ctx);
        m_ctx = nullptr;
        return FT_OK;
    }

private:
    ftdi_context* m_ctx;
    ULONG m_readMs = 1000;
};

// Enumerate records each channel's product id and serial under its locId, and Open looks them up
// there. The DeviceInfo given to Open must therefore come from an Enumerate of this same object.
class LibFtdiBackend : public Backend {
public:
    FT_STATUS Enumerate(std::vector<DeviceInfo>& devices) override {
        devices.clear();
        ftdi_context* ctx = ftdi_new();
        if (!ctx) return FT_INSUFFICIENT_RESOURCES;
        ftdi_device_list* list = nullptr;
        // Zero for vendor and product makes libftdi look for its built-in list of FTDI ids.
        const int n = ftdi_usb_find_all(ctx, &list, 0, 0);
        if (n < 0) {
            ftdi_free(ctx);
            return FT_OK;  // no access to the bus: no device
        }
        int index = 0;
        for (ftdi_device_list* d = list; d; d = d->next, ++index) {
            // Zeroed buffers leave an empty string where the chip's text cannot be read.
            char manufacturer[64] = {}, product[64] = {}, serial[17] = {};
            ftdi_usb_get_strings(ctx, d->dev, manufacturer, sizeof manufacturer, product, sizeof product, serial,
                                 sizeof serial);
            libusb_device_descriptor desc{};
            libusb_get_device_descriptor(d->dev, &desc);
            const int channels = ChannelsOf(desc.idProduct);
            for (int c = 0; c < channels; ++c) {
                DeviceInfo info;
                const std::string side = channels > 1 ? std::string(1, char('A' + c)) : "";
                // Cutting at 14 leaves room for the letter: serial "FT1234" on a dual chip is
                // listed as "FT1234A" and "FT1234B".
                info.serial = std::string(serial).substr(0, 14) + side;
                info.description = std::string(product).substr(0, 60) + (side.empty() ? "" : " " + side);
                info.id = (DWORD(kVendor) << 16) | desc.idProduct;
                // The channel takes the low four bits and the chip's place in the list the bits
                // above: channel B of the second chip is 0x11. Open takes the channel back out
                // with & 0xF.
                info.locId = DWORD((index << 4) | c);
                m_product[info.locId] = desc.idProduct;
                // The uncut serial without the letter is kept, because Open must match what the
                // chip itself reports.
                m_serial[info.locId] = serial;
                devices.push_back(info);
            }
        }
        ftdi_list_free(&list);
        ftdi_free(ctx);
        return FT_OK;
    }

    std::unique_ptr<Channel> Open(const DeviceInfo& device, FT_STATUS& status) override {
        ftdi_context* ctx = ftdi_new();
        if (!ctx) {
            status = FT_INSUFFICIENT_RESOURCES;
            return nullptr;
        }
        const int channel = int(device.locId & 0xF);
        // The interface has to be chosen before the device is opened. Channel 0 maps to
        // INTERFACE_A, channel 1 to the next value, and so on.
        ftdi_set_interface(ctx, ftdi_interface(INTERFACE_A + channel));
        const std::string& serial = m_serial[device.locId];
        // A chip without a serial is opened by product id alone, as a null serial matches any.
        if (ftdi_usb_open_desc(ctx, kVendor, m_product[device.locId], nullptr, serial.empty() ? nullptr : serial.c_str()) < 0) {
            ftdi_free(ctx);
            status = FT_DEVICE_NOT_OPENED;
            return nullptr;
        }
        status = FT_OK;
        // From here the channel owns ctx and frees it; on the failure path above it is freed by
        // hand.
        return std::make_unique<LibFtdiChannel>(ctx);
    }

private:
    std::map<DWORD, int> m_product;
    std::map<DWORD, std::string> m_serial;
};

} // namespace

std::shared_ptr<Backend> MakeLibFtdiBackend() { return std::make_shared<LibFtdiBackend>(); }

#else

namespace {
// Stands in when the build has no libftdi: the list is always empty and every Open fails.
class NoDevices : public Backend {
public:
    FT_STATUS Enumerate(std::vector<DeviceInfo>& devices) override {
        devices.clear();
        return FT_OK;
    }
    std::unique_ptr<Channel> Open(const DeviceInfo&, FT_STATUS& status) override {
        status = FT_DEVICE_NOT_FOUND;
        return nullptr;
    }
};
} // namespace

std::shared_ptr<Backend> MakeLibFtdiBackend() { return std::make_shared<NoDevices>(); }

#endif

} // namespace q5::ftdi
