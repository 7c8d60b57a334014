/*
 * Tracks the module's power reports and exchanges power data with another process through a named
 * shared block. CPowerTank keeps the latest frame, logs changed error counters, derives a power
 * status and tells the main window when that status changes. The share functions work on one
 * process-wide mapping: FirstOpenPowerShare must have succeeded before the others have any effect,
 * and FinalClosePowerShare ends its use. CheckSharePowerMessages turns the share's state and
 * reason bytes into window messages and opens the share itself if needed.
 */
#include "PowerTank.h"

#include "CL.h"
#include "CommonFTDI.h"
#include "DataD.h"
#include "EngineMessages.h"
#include "LF.h"

#include <atomic>
#include <cstring>

namespace {

constexpr BYTE kPowerLogSource = 13;
constexpr int kNoDataLimit = 200;

// Process-wide: the status last announced, the mapped share and a copy of
// its state byte. The share is reached from the acquisition thread and the
// user-interface thread.
std::atomic<int> s_announced{0};
std::atomic<BYTE*> s_share{nullptr};
std::atomic<BYTE> s_stateCopy{0};

// The bytes lie in mapped memory rather than in std::atomic objects, so atomic_ref provides the
// atomic access.
BYTE ReadShareByte(BYTE* share, std::size_t at) {
    return std::atomic_ref<BYTE>(share[at]).load();
}

void WriteShareByte(BYTE* share, std::size_t at, BYTE value) {
    std::atomic_ref<BYTE>(share[at]).store(value);
}

} // namespace

// ---- CPowerTank -------------------------------------------------------------------

void CPowerTank::Clear() {
    std::memset(&m_Last, 0, sizeof m_Last);
    m_iPowerStatus = 0;
    m_iSpare = 0;
    // 0xFFFF marks the versions as not yet known; AddPowerFrame and the version texts test for it.
    m_usDSPVers = m_usMCUVers = m_usFPGAVers = 0xFFFF;
    m_usUSBErrors = 0;
    m_usNoData = 0;
}

// The value is shared by all CPowerTank objects. A status equal to it is not announced, so setting
// a different one makes the next report count as a change.
void CPowerTank::ResetAnnouncedStatus(int status) {
    s_announced = status;
}

void CPowerTank::AddPowerFrame(const tagPowerFrame* frame) {
    if (!frame) return;
    // The 6 bytes span both error counters and the two register error bytes, offsets 16 to 21. The
    // comparison must come before m_Last is overwritten, and the logging after it, since
    // LogMessage reads m_Last.
    const bool errorsChanged = std::memcmp(&frame->usI2CErrors, &m_Last.usI2CErrors, 6) != 0;
    m_Last = *frame;
    if (errorsChanged) LogMessage();
    // Above 4095 means a non-zero major version in bits 12 to 15; for major version 0 no power
    // status is derived.
    if (m_Last.usMCUVers > 4095) SetPowerStatus1();
    // The versions are taken once, from the first frame after Clear that carries a DSP version
    // other than 0xFFFF.
    if (m_usDSPVers == 0xFFFF) {
        m_usDSPVers = m_Last.usDSPVers;
        m_usMCUVers = m_Last.usMCUVers;
        m_usFPGAVers = m_Last.usFPGAVers;
    }
}

void CPowerTank::AddUSBError() {
    // Counts errors noticed on this side, apart from the usUSBErrors counter inside the module's
    // frame; the log line shows both.
    ++m_usUSBErrors;
    LogMessage();
}

void CPowerTank::LogMessage() {
    CLF::LFMessage1(nullptr, 1016, kPowerLogSource, 5, int(m_Last.usI2CErrors), int(m_Last.usUSBErrors),
                    int(m_usUSBErrors), int(m_Last.bRegErrors[0]), int(m_Last.bRegErrors[1]));
}

void CPowerTank::SetPowerStatus1() {
    m_iPowerStatus = 0;
    if (m_Last.usPresent != 0) {
        int status = POWER_NOT_CHARGING;
        // Charging takes precedence over the level, so 5 percent on charge is not critical.
        // Otherwise 7 percent is critical, 8 to 10 low, and 11 or more plain not charging.
        if (m_Last.usStatus & 0x20)
            status = POWER_CHARGING;
        else if (m_Last.usCharge < 8)
            status = POWER_CRITICAL;
        else if (m_Last.usCharge < 11)
            status = POWER_LOW;
        m_iPowerStatus = status;
        if (status != s_announced) {
            if (status == POWER_LOW || status == POWER_CRITICAL) ::MessageBeep(MB_ICONHAND);
            // SendMessage returns only after the main window has handled the status, so the
            // frame's processing waits for it.
            if (HWND main = q5::GetMainWindow(); main && ::IsWindow(main))
                ::SendMessage(main, WM_FTDI_POWER, WPARAM(status), 0);
        }
        s_announced = status;
        m_usNoData = 0;
        return;
    }
    // Up to 200 frames in a row without power data are tolerated. The 201st is logged and shown to
    // the user, and counting restarts; a frame with power data also resets the count.
    if (++m_usNoData > kNoDataLimit) {
        CLF::LFMessage1(nullptr, 1026, 255, 0);
        CString text;
        CLF::GetLFMessage(text, 1026, 255);
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        CString when;
        CL::PMDateTimeFormat(&now, when, 2);
        CDataD::PMMessBox(text + _T("  \n") + when, MB_OK | MB_ICONINFORMATION);
        m_usNoData = 0;
    }
}

void CPowerTank::DSPVers(CString& out) const {
    if (m_usDSPVers == 0xFFFF)
        out = _T("DSP: -.--");
    else
        out.Format(_T("DSP: %d.%.2d"), m_usDSPVers >> 8, m_usDSPVers & 0xFF);
}

void CPowerTank::MCUVers(CString& out) const {
    // Testing the DSP version is enough because the three versions are stored together.
    if (m_usDSPVers == 0xFFFF)
        out = _T("MCU: -.--");
    else
        out.Format(_T("MCU: %d.%d.%.2d"), m_usMCUVers >> 12, (m_usMCUVers >> 8) & 0x0F, m_usMCUVers & 0xFF);
}

void CPowerTank::FPGAVers(CString& out) const {
    if (m_usDSPVers == 0xFFFF)
        out = _T("FPGA: -.--");
    else
        out.Format(_T("FPGA: %d.%.2d"), m_usFPGAVers >> 8, m_usFPGAVers & 0xFF);
}

// ---- The power manager's share ------------------------------------------------

bool IsPowerShareMapped() {
    return s_share.load() != nullptr;
}

void FirstOpenPowerShare() {
    // Leaves an existing mapping alone, so repeated calls are harmless.
    if (s_share.load()) return;
    HANDLE mapping = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, power_share::kSize,
                                         _T("PowerControlMap"));
    if (!mapping) return;
    // Only a block the power manager made is used.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        BYTE* view =
            static_cast<BYTE*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, power_share::kSize));
        if (view) {
            BYTE* expected = nullptr;
            // Two threads may both have mapped a view by now. The first to store its pointer wins
            // and the other unmaps its own.
            if (s_share.compare_exchange_strong(expected, view))
                s_stateCopy = ReadShareByte(view, power_share::kState);
            else
                ::UnmapViewOfFile(view);
        }
    }
    ::CloseHandle(mapping);
}

void FinalClosePowerShare(bool release) {
    // Taking the pointer out atomically lets only one caller go on to unmap the view.
    BYTE* share = s_share.exchange(nullptr);
    if (!share) return;
    BYTE state = ReadShareByte(share, power_share::kState);
    // Only state 0 is turned into 1 on release; other states stay as found.
    if (release && state == 0) {
        state = 1;
        WriteShareByte(share, power_share::kState, state);
    }
    s_stateCopy = state;
    ::UnmapViewOfFile(share);
}

void SetShareOrientation(int orientation) {
    if (BYTE* share = s_share.load())
        WriteShareByte(share, power_share::kOrientation, BYTE(orientation & 0xFF));
}

int GetZavovidVersion() {
    BYTE* share = s_share.load();
    // -1 stands for an unmapped share.
    if (!share) return -1;
    std::int32_t version = 0;
    std::memcpy(&version, share + power_share::kZavovid, sizeof version);
    return version;
}

void SetSharePowerState(BYTE state) {
    BYTE* share = s_share.load();
    if (!share) return;
    WriteShareByte(share, power_share::kState, state);
    s_stateCopy = state;
    // Writing state 0 blocks the calling thread for a further 100 ms.
    if (state == 0) ::Sleep(100);
}

void SetSharePowerValues(const tagPowerFrame* frame) {
    BYTE* share = s_share.load();
    if (!share || !frame) return;
    // Charge comes first, then supplies 1 to 6 scaled by 0.0005: a raw 6600 becomes 3.3.
    float values[7] = {float(frame->usCharge),           float(frame->usSupply1 * 0.0005),
                       float(frame->usSupply2 * 0.0005), float(frame->usSupply3 * 0.0005),
                       float(frame->usSupply4 * 0.0005), float(frame->usSupply5 * 0.0005),
                       float(frame->usSupply6 * 0.0005)};
    BYTE status = BYTE(frame->usStatus & 0xFF);
    // For MCU major version 0, fixed values replace the charge, supplies 4 to 6 and the status;
    // supplies 1 to 3 still come from the frame.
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

// The result tells whether the share is mapped, not whether a message was posted.
bool CheckSharePowerMessages(const tagPowerFrame* last) {
    if (!s_share.load()) FirstOpenPowerShare();
    BYTE* share = s_share.load();
    if (!share) return false;
    const BYTE state = ReadShareByte(share, power_share::kState);
    const BYTE reason = ReadShareByte(share, power_share::kReason);
    const WORD status = last ? last->usStatus : 0;
    if (state == 0 && reason != 0) {
        // The reason goes into the low word and the frame's status into the high word: reason 3
        // with status 0x20 gives 0x00200003.
        CommonFTDI::PostToOneParent(nullptr, WM_FTDI_POWER, POWER_CRITICAL,
                                    LPARAM(reason) + LPARAM(status) * 65536);
    } else if (state == 2) {
        if (reason != 0) {
            // Here the status byte comes from the share and forms the high byte: reason 2 with
            // status 0x50 gives 0x5002.
            const WORD word = WORD(reason + ReadShareByte(share, power_share::kStatus) * 256);
            CommonFTDI::PostToOneParent(nullptr, WM_FTDI_POWER, 1041, LPARAM(word));
        }
        // Sent for state 2 even when no reason is given.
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
        // storageShare is a fraction of all pages, storage and RAM together: 10000 + 6000 pages at
        // 0.25 give 4000 storage pages.
        DWORD storagePages = 0, ramPages = 0, pageSize = 0;
        get(&storagePages, &ramPages, &pageSize);
        set(DWORD(double(storagePages + ramPages) * storageShare));
    }
    ::FreeLibrary(core);
}
