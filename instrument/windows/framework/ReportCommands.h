// The report commands of a measurement window on the desktop: 1610 prints
// and 32785 writes the results, 1615 prints and 1616 writes the settings.
#pragma once

#include <platform/wintypes.h>

namespace report_cmd {

constexpr UINT kPrint = 1610, kFile = 32785, kSetupPrint = 1615, kSetupFile = 1616;

constexpr bool Is(UINT id) { return id == kPrint || id == kFile || id == kSetupPrint || id == kSetupFile; }

} // namespace report_cmd
