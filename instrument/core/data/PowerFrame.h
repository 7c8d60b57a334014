// The measuring module's power report, as it arrives in every exchange.
#pragma once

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

// Power status values (log message numbers).
constexpr int POWER_MISSING = 1038; // the module reports no power
constexpr int POWER_NOT_CHARGING = 1023;
constexpr int POWER_CHARGING = 1024;
constexpr int POWER_LOW = 1039;
constexpr int POWER_CRITICAL = 1040;
