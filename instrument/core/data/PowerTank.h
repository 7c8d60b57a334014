// CPowerTank keeps the measuring module's last power frame, its firmware
// versions and the power status; the share functions exchange values with
// the power manager through its named block "PowerControlMap".
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The module's power report, 32 bytes as the module sends it.
struct tagPowerFrame {
    std::uint16_t usPresent;    // 0: 0 = no power data
    std::uint16_t usSupply3;    // 2: units of 0.0005
    std::uint16_t usSupply1;    // 4
    std::uint16_t usSupply2;    // 6
    std::uint16_t usReserved8;  // 8
    std::uint16_t usDSPVers;    // 10: high major, low minor
    std::uint16_t usFPGAVers;   // 12
    std::uint16_t usMCUVers;    // 14: bits 12..15 major, 8..11 minor, 0..7 build
    std::uint16_t usI2CErrors;  // 16
    std::uint16_t usUSBErrors;  // 18
    std::uint8_t bRegErrors[2]; // 20
    std::uint16_t usSupply5;    // 22
    std::uint16_t usSupply4;    // 24
    std::uint16_t usSupply6;    // 26
    std::uint16_t usStatus;     // 28: bit 5 charging
    std::uint16_t usCharge;     // 30: percent
};
#pragma pack(pop)
static_assert(sizeof(tagPowerFrame) == 32);
static_assert(offsetof(tagPowerFrame, usDSPVers) == 10);
static_assert(offsetof(tagPowerFrame, usMCUVers) == 14);
static_assert(offsetof(tagPowerFrame, usI2CErrors) == 16);
static_assert(offsetof(tagPowerFrame, usSupply5) == 22);
static_assert(offsetof(tagPowerFrame, usStatus) == 28);
static_assert(offsetof(tagPowerFrame, usCharge) == 30);

// Positions in the power manager's block.
namespace power_share {
constexpr DWORD kSize = 128;
constexpr std::size_t kState = 0;
constexpr std::size_t kFloats = 10;
constexpr std::size_t kStatus = 38;
constexpr std::size_t kReason = 39;
constexpr std::size_t kOrientation = 45;
constexpr std::size_t kTick1 = 47;
constexpr std::size_t kTick2 = 51;
constexpr std::size_t kZavovid = 55;
} // namespace power_share

// Power status values (log message numbers).
constexpr int POWER_NOT_CHARGING = 1023;
constexpr int POWER_CHARGING = 1024;
constexpr int POWER_LOW = 1039;
constexpr int POWER_CRITICAL = 1040;

class CPowerTank {
public:
    CPowerTank() { Clear(); }

    void Clear();
    void AddPowerFrame(const tagPowerFrame* frame);
    void AddUSBError();
    void LogMessage();

    BYTE PowerMCUVersion() const { return BYTE(m_Last.usMCUVers >> 12); }
    void DSPVers(CString& out) const;
    void MCUVers(CString& out) const;
    void FPGAVers(CString& out) const;
    bool IsClear() const { return m_usDSPVers == 0xFFFF; }

    WORD US_DSPVers() const { return m_usDSPVers; }
    WORD US_MCUVers() const { return m_usMCUVers; }
    WORD US_FPGAVers() const { return m_usFPGAVers; }
    WORD USBErrors() const { return m_usUSBErrors; }
    int GatLastPowerStatus() const { return m_iPowerStatus; }
    const tagPowerFrame* GetPowerFrameLast() const { return &m_Last; }

    // The last status announced by any tank (tests reset it with 0).
    static void ResetAnnouncedStatus(int status = 0);

protected:
    void SetPowerStatus1();

private:
    tagPowerFrame m_Last;
    std::int32_t m_iPowerStatus;
    std::int32_t m_iSpare;
    std::uint16_t m_usDSPVers;
    std::uint16_t m_usMCUVers;
    std::uint16_t m_usFPGAVers;
    std::uint16_t m_usUSBErrors;
    std::uint16_t m_usNoData;
};

// ---- The power manager's share and two services of the platform ----------
void FirstOpenPowerShare();
void FinalClosePowerShare(bool release);
void SetShareOrientation(int orientation);
int GetZavovidVersion();
void SetSharePowerState(BYTE state);
void SetSharePowerValues(const tagPowerFrame* frame);
bool CheckSharePowerMessages(const tagPowerFrame* last);
void SetMemoryDivision(double storageShare);
// Whether the share is mapped now.
bool IsPowerShareMapped();
