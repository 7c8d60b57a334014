/*
 * Exchanges power data with another process through a named block of shared memory, and sets how
 * the device divides its memory between storage and programs. The view is attached once and kept
 * in a process-wide pointer; the share functions load that pointer first and do nothing, or give a
 * fixed answer, while it is null. Measured values go out through SetSharePowerValues. State and
 * reason bytes come back through CheckSharePowerMessages, which attaches the block when needed and
 * turns the bytes into window messages.
 */
#include "PowerShare.h"

#include "CommonFTDI.h"
#include "EngineMessages.h"

#include <atomic>
#include <cstring>

namespace {

// Process-wide: the mapped share and a copy of its state byte. The share is
// reached from the acquisition thread and the user-interface thread.
std::atomic<BYTE*> s_share{nullptr};
std::atomic<BYTE> s_stateCopy{0};

// One indivisible read of a byte that the other process may be changing; share must not be null.
BYTE ReadShareByte(BYTE* share, std::size_t at) {
    return std::atomic_ref<BYTE>(share[at]).load();
}

void WriteShareByte(BYTE* share, std::size_t at, BYTE value) {
    std::atomic_ref<BYTE>(share[at]).store(value);
}

} // namespace

// ---- The power manager's share ------------------------------------------------

bool IsPowerShareMapped() {
    return s_share.load() != nullptr;
}

void FirstOpenPowerShare() {
    if (s_share.load()) return;
    // When the name does not exist yet, this call creates the block. It is then closed again
    // without a view, so it disappears and a later call can try afresh.
    HANDLE mapping = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, power_share::kSize,
                                         _T("PowerControlMap"));
    if (!mapping) return;
    // Only a block the power manager made is used.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        BYTE* view =
            static_cast<BYTE*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, power_share::kSize));
        if (view) {
            BYTE* expected = nullptr;
            // If two threads attach at once, one exchange wins and the loser drops its own view,
            // so the process keeps a single one. The kept view stays valid after the mapping
            // handle is closed below.
            if (s_share.compare_exchange_strong(expected, view))
                s_stateCopy = ReadShareByte(view, power_share::kState);
            else
                ::UnmapViewOfFile(view);
        }
    }
    ::CloseHandle(mapping);
}

void FinalClosePowerShare(bool release) {
    // The pointer is taken out in one step, so a second call finds null and does not unmap again.
    BYTE* share = s_share.exchange(nullptr);
    if (!share) return;
    BYTE state = ReadShareByte(share, power_share::kState);
    // Release only turns state 0 into 1; a state of 2, for example, is left as found.
    if (release && state == 0) {
        state = 1;
        WriteShareByte(share, power_share::kState, state);
    }
    s_stateCopy = state;
    ::UnmapViewOfFile(share);
}

// The position holds one byte, so only the low eight bits go out: 90 stays 90, 270 becomes 14.
void SetShareOrientation(int orientation) {
    if (BYTE* share = s_share.load())
        WriteShareByte(share, power_share::kOrientation, BYTE(orientation & 0xFF));
}

int GetZavovidVersion() {
    BYTE* share = s_share.load();
    if (!share) return -1;
    std::int32_t version = 0;
    // Offset 55 is not a multiple of 4, so the bytes are copied out instead of being read through
    // an integer pointer.
    std::memcpy(&version, share + power_share::kZavovid, sizeof version);
    return version;
}

void SetSharePowerState(BYTE state) {
    BYTE* share = s_share.load();
    if (!share) return;
    WriteShareByte(share, power_share::kState, state);
    s_stateCopy = state;
    // Writing state 0 holds the caller for 100 ms.
    if (state == 0) ::Sleep(100);
}

void SetSharePowerValues(const tagPowerFrame* frame) {
    BYTE* share = s_share.load();
    if (!share || !frame) return;
    // The charge goes out unscaled, the supplies in steps of 0.0005: a raw 6600 becomes 3.3. Seven
    // floats fill bytes 10 to 37, right up to the status byte at 38, so an eighth would overwrite
    // it.
    float values[7] = {float(frame->usCharge),           float(frame->usSupply1 * 0.0005),
                       float(frame->usSupply2 * 0.0005), float(frame->usSupply3 * 0.0005),
                       float(frame->usSupply4 * 0.0005), float(frame->usSupply5 * 0.0005),
                       float(frame->usSupply6 * 0.0005)};
    BYTE status = BYTE(frame->usStatus & 0xFF);
    // When the version shifted right by 12 is zero (0x0FFF, but not 0x1000), fixed figures replace
    // the charge, supplies 4 to 6 and the status; supplies 1 to 3 keep their measured values.
    if ((frame->usMCUVers >> 12) == 0) {
        values[0] = 90.0f;
        values[4] = 3.3f;
        values[5] = 5.0f;
        values[6] = 5.0f;
        status = 80;
    }
    std::memcpy(share + power_share::kFloats, values, sizeof values);
    share[power_share::kStatus] = status;
    const DWORD tick = ::GetTickCount();
    std::memcpy(share + power_share::kTick1, &tick, sizeof tick);
    std::memcpy(share + power_share::kTick2, &tick, sizeof tick);
}

// True means that the share is mapped, not that a message was posted. Neither byte is cleared
// here, so the same messages go out again on each call while the state lasts.
bool CheckSharePowerMessages(const tagPowerFrame* last) {
    if (!s_share.load()) FirstOpenPowerShare();
    BYTE* share = s_share.load();
    if (!share) return false;
    const BYTE state = ReadShareByte(share, power_share::kState);
    const BYTE reason = ReadShareByte(share, power_share::kReason);
    const WORD status = last ? last->usStatus : 0;
    if (state == 0 && reason != 0) {
        // The reason sits in the low 16 bits and the frame's status above it: reason 3 with status
        // 80 gives 80 * 65536 + 3 = 5242883.
        CommonFTDI::PostToOneParent(nullptr, WM_FTDI_POWER, POWER_CRITICAL,
                                    LPARAM(reason) + LPARAM(status) * 65536);
    } else if (state == 2) {
        if (reason != 0) {
            // Here the status comes from the share, not from the frame: reason 5 with status 80
            // gives 5 + 80 * 256 = 20485. The fatal error below is posted even when the reason is
            // 0.
            const WORD word = WORD(reason + ReadShareByte(share, power_share::kStatus) * 256);
            CommonFTDI::PostToOneParent(nullptr, WM_FTDI_POWER, 1041, LPARAM(word));
        }
        CommonFTDI::PostToAllParents(WM_FATAL_ERROR, 3, 0, 0, CommonFTDI::AllWindows());
    }
    return true;
}

void SetMemoryDivision(double storageShare) {
    // The memory division belongs to the device's own system library; where
    // that library does not exist there is nothing to divide and nothing to
    // report.
    using PFN_Get = BOOL (*)(DWORD*, DWORD*, DWORD*);
    using PFN_Set = DWORD (*)(DWORD);
    HMODULE core = ::LoadLibrary(_T("Coredll.dll"));
    if (!core) {
        if (::GetLastError() != ERROR_MOD_NOT_FOUND)
            ::MessageBox(nullptr, _T("Cannot LOAD Coredll.dll"), nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    auto get = reinterpret_cast<PFN_Get>(::GetProcAddress(core, "GetSystemMemoryDivision"));
    auto set = reinterpret_cast<PFN_Set>(::GetProcAddress(core, "SetSystemMemoryDivision"));
    if (!get) ::MessageBox(nullptr, _T("Cannot get progGet"), nullptr, MB_OK | MB_ICONERROR);
    if (!set) {
        ::MessageBox(nullptr, _T("Cannot get progSet"), nullptr, MB_OK | MB_ICONERROR);
    } else if (get) {
        // storageShare is a fraction of all pages: with 3000 storage and 5000 program pages, 0.25
        // asks for 2000 storage pages.
        DWORD storagePages = 0, ramPages = 0, pageSize = 0;
        get(&storagePages, &ramPages, &pageSize);
        set(DWORD(double(storagePages + ramPages) * storageShare));
    }
    ::FreeLibrary(core);
}
