// The power manager's share: the named block "PowerControlMap" through
// which the acquisition exchanges power values, states and messages with
// the power manager, and two services of the platform.
#pragma once

#include "PowerFrame.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstddef>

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
