// The D2XX functions: a handle table over the installed backend's channels.
#include <platform/ftdi_backend.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace q5::ftdi {

namespace {
// One mutex guards the backend pointer, the handle table, the device list and the handle counter.
// It is not recursive and GetBackend() takes it, so code that already holds it must not call
// GetBackend().
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Backend>& Installed() {
    static std::shared_ptr<Backend> b;
    return b;
}
struct Open {
    std::unique_ptr<Channel> channel;
    DeviceInfo device;
};
std::map<FT_HANDLE, Open>& Handles() {
    // Allocated once and not freed, so no static destructor tears down channels that are still
    // open at process exit.
    static auto* h = new std::map<FT_HANDLE, Open>;
    return *h;
}
// The device list of the last FT_CreateDeviceInfoList.
std::vector<DeviceInfo>& Listed() {
    static auto* l = new std::vector<DeviceInfo>;
    return *l;
}
// Handles are counter values, not addresses: 0x1000, then 0x1001. A closed handle's number is not
// handed out again, so using it later gives FT_INVALID_HANDLE instead of reaching another device.
std::uintptr_t g_nextHandle = 0x1000;

// Call with Lock() held. The table keeps ownership, so the pointer is good only until FT_Close()
// removes that handle.
Channel* FindChannel(FT_HANDLE h) {
    auto it = Handles().find(h);
    return it == Handles().end() ? nullptr : it->second.channel.get();
}
} // namespace

// Affects later enumerations and opens; channels already in the table stay there. After a null
// backend, the next GetBackend() creates the libftdi one.
void SetBackend(std::shared_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(Lock());
    Installed() = std::move(backend);
}

std::shared_ptr<Backend> GetBackend() {
    std::lock_guard<std::mutex> lock(Lock());
    if (!Installed()) Installed() = MakeLibFtdiBackend();
    return Installed();
}

} // namespace q5::ftdi

using namespace q5::ftdi;

FT_STATUS FT_CreateDeviceInfoList(LPDWORD count) {
    if (!count) return FT_INVALID_PARAMETER;
    auto backend = GetBackend();
    std::vector<DeviceInfo> devices;
    const FT_STATUS st = backend->Enumerate(devices);
    // Taken only after Enumerate() returns, so a slow scan does not hold up calls on open handles.
    // On failure the previous list and *count stay as they were.
    std::lock_guard<std::mutex> lock(Lock());
    if (st != FT_OK) return st;
    Listed() = devices;
    *count = DWORD(devices.size());
    return FT_OK;
}

// The caller's array needs room for the whole stored list, as counted by the last
// FT_CreateDeviceInfoList(). *count is only written, not read as a capacity.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* dest, LPDWORD count) {
    if (!dest || !count) return FT_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(Lock());
    const auto& list = Listed();
    for (std::size_t i = 0; i < list.size(); ++i) {
        FT_DEVICE_LIST_INFO_NODE& n = dest[i];
        std::memset(&n, 0, sizeof(n));
        n.Type = list[i].type;
        n.ID = list[i].id;
        n.LocId = list[i].locId;
        // Copying at most size - 1 bytes into the zeroed node keeps the final byte as terminator;
        // longer text is cut.
        std::strncpy(n.SerialNumber, list[i].serial.c_str(), sizeof(n.SerialNumber) - 1);
        std::strncpy(n.Description, list[i].description.c_str(), sizeof(n.Description) - 1);
        // The opened state comes from the handle table now, so a device opened after the list was
        // built is still flagged.
        for (const auto& [h, open] : Handles())
            if (open.device.locId == list[i].locId) {
                n.Flags |= FT_FLAGS_OPENED;
                n.ftHandle = h;
            }
    }
    *count = DWORD(list.size());
    return FT_OK;
}

FT_STATUS FT_OpenEx(PVOID arg, DWORD flags, FT_HANDLE* handle) {
    if (!arg || !handle) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    auto backend = GetBackend();
    std::vector<DeviceInfo> devices;
    FT_STATUS st = backend->Enumerate(devices);
    if (st != FT_OK) return st;
    const char* key = static_cast<const char*>(arg);
    auto match = std::find_if(devices.begin(), devices.end(), [&](const DeviceInfo& d) {
        if (flags == FT_OPEN_BY_SERIAL_NUMBER) return d.serial == key;
        if (flags == FT_OPEN_BY_DESCRIPTION) return d.description == key;
        // Here the argument itself is the number, not a pointer to it: the pointer value 0x21
        // matches locId 0x21, and key is not dereferenced.
        if (flags == FT_OPEN_BY_LOCATION) return d.locId == DWORD(reinterpret_cast<std::uintptr_t>(arg));
        return false;
    });
    if (match == devices.end()) return FT_DEVICE_NOT_FOUND;
    // Held from the already-open check to the insertion, so two threads cannot both open the same
    // location.
    std::lock_guard<std::mutex> lock(Lock());
    for (const auto& [h, open] : Handles())
        if (open.device.locId == match->locId) return FT_DEVICE_NOT_OPENED;  // already open
    auto channel = backend->Open(*match, st);
    // st is still FT_OK from Enumerate() unless Open() changes it, so a null channel must be
    // turned into an error here.
    if (!channel) return st == FT_OK ? FT_DEVICE_NOT_OPENED : st;
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(g_nextHandle++);
    Handles()[h] = Open{std::move(channel), *match};
    *handle = h;
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE h) {
    std::unique_ptr<Channel> channel;
    {
        std::lock_guard<std::mutex> lock(Lock());
        auto it = Handles().find(h);
        if (it == Handles().end()) return FT_INVALID_HANDLE;
        // Taking the channel out under the lock lets Close() run without it, and a second
        // FT_Close() finds no entry.
        channel = std::move(it->second.channel);
        Handles().erase(it);
    }
    return channel->Close();
}

// The calls on one handle: the channel is used outside the table's lock, as
// only its owner thread calls it.
#define Q5_FT_CHANNEL(h)                              \
    Channel* ch;                                      \
    {                                                 \
        std::lock_guard<std::mutex> lock(Lock());     \
        ch = FindChannel(h);                          \
    }                                                 \
    if (!ch) return FT_INVALID_HANDLE

FT_STATUS FT_SetTimeouts(FT_HANDLE h, ULONG readMs, ULONG writeMs) {
    Q5_FT_CHANNEL(h);
    return ch->SetTimeouts(readMs, writeMs);
}

FT_STATUS FT_Purge(FT_HANDLE h, ULONG mask) {
    Q5_FT_CHANNEL(h);
    return ch->Purge(mask);
}

FT_STATUS FT_SetBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode) {
    Q5_FT_CHANNEL(h);
    return ch->SetBitMode(mask, mode);
}

FT_STATUS FT_Write(FT_HANDLE h, LPVOID buffer, DWORD count, LPDWORD written) {
    Q5_FT_CHANNEL(h);
    if (!buffer && count) return FT_INVALID_PARAMETER;
    // A local count lets the caller pass null for written, and the count is reported even when the
    // status is an error.
    DWORD n = 0;
    const FT_STATUS st = ch->Write(static_cast<const std::uint8_t*>(buffer), count, &n);
    if (written) *written = n;
    return st;
}

FT_STATUS FT_Read(FT_HANDLE h, LPVOID buffer, DWORD count, LPDWORD read) {
    Q5_FT_CHANNEL(h);
    if (!buffer && count) return FT_INVALID_PARAMETER;
    DWORD n = 0;
    const FT_STATUS st = ch->Read(static_cast<std::uint8_t*>(buffer), count, &n);
    if (read) *read = n;
    return st;
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE h, LPDWORD available) {
    Q5_FT_CHANNEL(h);
    return ch->QueueStatus(available);
}

#undef Q5_FT_CHANNEL
