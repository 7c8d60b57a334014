// The remote API's device side as pure functions: remote paths, entry
// names and the records a search hands out.
#pragma once

#include <platform/rapi.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q5::rapi {

// The components of a remote path ("\SD_Card\Korvane\E1\x" -> SD_Card,
// Korvane, E1, x); either separator, empty and "." components dropped, ".."
// goes one up. False when ".." would leave the device's root.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>& parts);

// True when a Linux entry name can be reported as a device name: not empty
// and no backslash, which a device name never holds.
bool IsDeviceName(std::u16string_view name);

// The card folder names of a Q5_CARDS value (comma-separated, blanks
// trimmed); null or empty gives "SD_CARD".
std::vector<std::u16string> CardNames(const char* value);
bool IsCardName(const std::vector<std::u16string>& cards, std::u16string_view name);

// The processor type of a Q5_RAPI_PROCESSOR value; null, empty or not a
// number gives the instrument's ARM920.
DWORD ProcessorType(const char* value);

// 100-ns intervals since 1601 of a time since 1970.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);

// Attributes of an entry: folders 0x10, top-level card folders also 0x100;
// files the archive attribute; read-only when not writable.
DWORD EntryAttributes(bool folder, bool topLevelCard, bool writable);

// The search record of an entry; false when the name does not fit.
bool MakeFindData(std::u16string_view name, DWORD attributes, std::uint64_t size, FILETIME written,
                  CE_FIND_DATA& out);

} // namespace q5::rapi
