// The remote API's device side as pure functions: remote paths, entry
// names and the records a search hands out.
#pragma once

#include <platform/rapi.h>

#include <cstdint>
#include <map>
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

// A time since 1970 of 100-ns intervals since 1601 (seconds may be negative).
void UnixFromFileTime(FILETIME time, std::int64_t& seconds, std::uint32_t& nanoseconds);

// What an opening with a creation mode does to a file that exists or not:
// the error that refuses it (0: none), whether the file is made or emptied,
// and the last error a successful opening leaves (183 when it found the file
// where the mode would make one).
struct OpenPlan {
    DWORD error = 0;
    bool create = false;
    bool truncate = false;
    DWORD foundError = 0;
};
OpenPlan PlanOpen(DWORD disposition, bool exists);

// True when a file held with (heldAccess, heldShare) may be opened again
// with (access, share): each side's sharing allows the other's access.
bool SharingAllows(DWORD heldAccess, DWORD heldShare, DWORD access, DWORD share);

// The device's registry: keys by their folded path ("Software\X", no outer
// backslashes; "" is the hive), each with its values by folded name. The text
// holds "[key path]" lines, each followed by its values:
// "name"=dword:0000002a, "name"=qword:..., "name"=sz:"text" or "name"=hex(type):01,02 ("\" and
// "\"" escape in quoted texts; lines beginning with ';' are comments).
struct HiveValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
using HiveKey = std::map<std::u16string, HiveValue>;
using Hive = std::map<std::u16string, HiveKey>;

std::u16string FoldKeyPath(std::u16string_view path);
// Lines that cannot be read are skipped; they never stop the rest.
Hive ParseHive(std::string_view text);
// True when the key is stored or lies above a stored key.
bool HiveHasKey(const Hive& hive, const std::u16string& foldedPath);

} // namespace q5::rapi
