// Who holds the volatile keys of a hive, and who holds its lock. Volatile
// keys live as long as a program that wrote them runs: those whose writers
// have all ended are gone, as a running program's keys go with it.
#pragma once

#include <platform/registry.h>

#include <string>
#include <vector>

namespace q5 {
// The names of the running programs whose volatile keys stand in a hive
// (HKEY_LOCAL_MACHINE, ...), each once.
std::vector<std::string> VolatileKeyHolders(HKEY hive);

// The program that held a hive's lock past the wait at this program's last
// call on it: its name (empty when it cannot be named) and process number;
// pid 0 when that call got the lock. Its writes were refused with
// ERROR_LOCK_VIOLATION.
struct HiveHolder {
    std::string name;
    long pid = 0;
};
HiveHolder HiveLockHolder(HKEY hive);
// As standard error said it: "vn4 (process 1234)", or "another program".
std::string Described(const HiveHolder& holder);
} // namespace q5
