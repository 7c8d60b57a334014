// Who holds the volatile keys of a hive. Volatile keys live as long as a
// program that wrote them runs: those whose writers have all ended are gone,
// as a running program's keys go with it.
#pragma once

#include <platform/registry.h>

#include <string>
#include <vector>

namespace q5 {
// The names of the running programs whose volatile keys stand in a hive
// (HKEY_LOCAL_MACHINE, ...), each once.
std::vector<std::string> VolatileKeyHolders(HKEY hive);
} // namespace q5
