// Where the D2XX calls go: the libftdi1 adapter (the default) or another
// backend, such as the virtual measuring module.
#pragma once

#include <platform/ftd2xx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q5::ftdi {

struct DeviceInfo {
    std::string serial;       // at most 15 characters are reported
    std::string description;  // at most 63 characters are reported
    ULONG type = FT_DEVICE_2232C;
    ULONG id = 0;
    DWORD locId = 0;
};

// One opened channel of a chip.
class Channel {
public:
    virtual ~Channel() = default;
    virtual FT_STATUS SetTimeouts(ULONG readMs, ULONG writeMs) = 0;
    virtual FT_STATUS Purge(ULONG mask) = 0;
    virtual FT_STATUS SetBitMode(UCHAR mask, UCHAR mode) = 0;
    virtual FT_STATUS Write(const std::uint8_t* bytes, DWORD count, DWORD* written) = 0;
    // Returns within the read time-out with what arrived (possibly short).
    virtual FT_STATUS Read(std::uint8_t* buffer, DWORD count, DWORD* read) = 0;
    virtual FT_STATUS QueueStatus(DWORD* available) = 0;
    virtual FT_STATUS Close() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual FT_STATUS Enumerate(std::vector<DeviceInfo>& devices) = 0;
    // Opens the channel described; null with a status on failure.
    virtual std::unique_ptr<Channel> Open(const DeviceInfo& device, FT_STATUS& status) = 0;
};

// Installs a backend for the process (null restores the libftdi1 adapter).
void SetBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> GetBackend();
// The adapter over libftdi1 (answers "no device" when built without it).
std::shared_ptr<Backend> MakeLibFtdiBackend();

} // namespace q5::ftdi
