// The remote API's path rules and records, without any file system.
#include <platform/codepage.h>
#include <platform/errors.h>
#include <platform/paths.h>
#include <platform/rapi_protocol.h>

#include <cstdlib>
#include <cstring>

namespace q5::rapi {

// Pure functions that turn the remote API's texts and numbers into plain values: paths into parts,
// settings into card names and a processor type, times and open modes into records, and a registry
// text into a map. They share no state and need no order of calls, but a registry look-up must
// pass its path or value name through FoldKeyPath first, because ParseHive stores both folded.
// ParseHive cuts the text into lines, and ReadValue decodes a value line with Unquote and
// HexNumber. Bad input is answered with false, an error code, a default or a skipped line.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>& parts) {
    parts.clear();
    std::size_t i = 0;
    // The test is <= so that an empty path, or one ending in a separator, still passes through
    // once with an empty part, which is skipped. After the last part i is size + 1 and the loop
    // ends.
    while (i <= path.size()) {
        std::size_t end = path.find_first_of(u"\\/", i);
        if (end == std::u16string_view::npos)
            end = path.size();
        std::u16string_view part = path.substr(i, end - i);
        if (part == u"..") {
            // A ".." with no part left to take back would climb above the root. In "\a\..\..\b"
            // the first ".." removes "a" and the second one fails here.
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.emplace_back(part);
        }
        i = end + 1;
    }
    return true;
}

// A Linux file name may hold a backslash, but in a remote path it would read as a separator, so
// such a name cannot be asked for.
bool IsDeviceName(std::u16string_view name) {
    return !name.empty() && name.find(u'\\') == std::u16string_view::npos;
}

// Splits at commas and trims blanks at both ends of a name, keeping those inside: " SD_Card , USB
// HD," gives "SD_Card" and "USB HD". The result is never empty, since null or blank input yields
// the default card.
std::vector<std::u16string> CardNames(const char* value) {
    std::vector<std::u16string> cards;
    std::string text = value ? value : "";
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t end = text.find(',', i);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(i, end - i);
        const auto first = name.find_first_not_of(" \t");
        const auto last = name.find_last_not_of(" \t");
        if (first != std::string::npos)
            cards.push_back(FromUtf8(name.substr(first, last - first + 1)));
        i = end + 1;
    }
    if (cards.empty())
        cards.push_back(u"SD_CARD");
    return cards;
}

bool IsCardName(const std::vector<std::u16string>& cards, std::u16string_view name) {
    for (const auto& c : cards)
        if (paths::EqualNoCase(c, name))
            return true;
    return false;
}

DWORD ProcessorType(const char* value) {
    if (!value || !*value)
        return RAPI_PROCESSOR_ARM920;
    char* end = nullptr;
    const unsigned long n = std::strtoul(value, &end, 10);
    // Text that is not wholly a number leaves end before the terminator, as "arm" or "586x" do.
    // The range test keeps the cast to DWORD from cutting digits where unsigned long has 64 bits.
    if (*end != 0 || n > 0xFFFFFFFFul)
        return RAPI_PROCESSOR_ARM920;
    return DWORD(n);
}

// Counts 100-ns steps since 1601, so second 0 gives 11644473600 * 10000000 = 116444736000000000.
// Nanoseconds below 100 are dropped, and a time before 1601 becomes 0.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
    constexpr std::int64_t kEpochDiff = 11644473600; // 1601-01-01 to 1970-01-01
    std::int64_t ticks = (seconds + kEpochDiff) * 10000000 + nanoseconds / 100;
    if (ticks < 0)
        ticks = 0;
    const auto u = std::uint64_t(ticks);
    return FILETIME{DWORD(u & 0xFFFFFFFFu), DWORD(u >> 32)};
}

// The card flag counts for folders only: a writable card folder gives 0x110, while an unwritable
// file gives 0x21 even with topLevelCard set.
DWORD EntryAttributes(bool folder, bool topLevelCard, bool writable) {
    DWORD a = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (folder && topLevelCard)
        a |= RAPI_ATTRIBUTE_CARD;
    if (!writable)
        a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

bool MakeFindData(std::u16string_view name, DWORD attributes, std::uint64_t size, FILETIME written,
                  CE_FIND_DATA& out) {
    // Clearing the record first also terminates the name, since only its characters are copied
    // below. A name of MAX_PATH characters would leave no room for that zero and is refused.
    std::memset(&out, 0, sizeof out);
    if (name.size() >= MAX_PATH)
        return false;
    out.dwFileAttributes = attributes;
    out.ftCreationTime = written;
    out.ftLastAccessTime = written;
    out.ftLastWriteTime = written;
    out.nFileSizeHigh = DWORD(size >> 32);
    out.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
    std::memcpy(out.cFileName, name.data(), name.size() * sizeof(WCHAR));
    return true;
}

void UnixFromFileTime(FILETIME time, std::int64_t& seconds, std::uint32_t& nanoseconds) {
    constexpr std::int64_t kEpochTicks = 116444736000000000; // 1970-01-01 in 100-ns since 1601
    const auto ticks = std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) - kEpochTicks;
    seconds = ticks / 10000000;
    std::int64_t rest = ticks % 10000000;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. For ticks = -1
    // this turns 0 s and rest -1 into -1 s and 9999999, that is 999999900 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    nanoseconds = std::uint32_t(rest * 100);
}

// Only decides; the caller carries the plan out. A set error refuses the opening, while foundError
// is the code that a successful opening leaves: CREATE_ALWAYS on an existing file gives truncate
// with ERROR_ALREADY_EXISTS.
OpenPlan PlanOpen(DWORD disposition, bool exists) {
    OpenPlan p;
    switch (disposition) {
    case CREATE_NEW:
        if (exists)
            p.error = ERROR_FILE_EXISTS;
        p.create = !exists;
        break;
    case CREATE_ALWAYS:
        p.create = !exists;
        p.truncate = exists;
        p.foundError = exists ? ERROR_ALREADY_EXISTS : 0;
        break;
    case OPEN_EXISTING:
        if (!exists)
            p.error = ERROR_FILE_NOT_FOUND;
        break;
    case OPEN_ALWAYS:
        p.create = !exists;
        p.foundError = exists ? ERROR_ALREADY_EXISTS : 0;
        break;
    case TRUNCATE_EXISTING:
        if (!exists)
            p.error = ERROR_FILE_NOT_FOUND;
        p.truncate = exists;
        break;
    default:
        p.error = ERROR_INVALID_PARAMETER;
        break;
    }
    return p;
}

namespace {
// The sharing a holder must grant for an access.
DWORD ShareNeeded(DWORD access) {
    DWORD need = 0;
    if (access & (GENERIC_READ | GENERIC_ALL))
        need |= FILE_SHARE_READ;
    if (access & (GENERIC_WRITE | GENERIC_ALL))
        need |= FILE_SHARE_WRITE;
    return need;
}
} // namespace

// The test runs both ways: the holder must share what the newcomer wants, and the newcomer must
// share what the holder already has. A reader sharing everything still blocks a writer that does
// not share reading.
bool SharingAllows(DWORD heldAccess, DWORD heldShare, DWORD access, DWORD share) {
    const DWORD mine = ShareNeeded(access);
    const DWORD theirs = ShareNeeded(heldAccess);
    return (heldShare & mine) == mine && (share & theirs) == theirs;
}

// Slashes become backslashes, case is folded and outer backslashes go, so "\software\ZENTOR\q5\"
// meets "Software\Zentor\Q5". Doubled separators inside stay. A path of separators alone becomes
// the empty root path.
std::u16string FoldKeyPath(std::u16string_view path) {
    std::u16string out;
    for (char16_t c : path)
        out += c == u'/' ? u'\\' : paths::FoldCase(c);
    const auto first = out.find_first_not_of(u'\\');
    if (first == std::u16string::npos)
        return {};
    const auto last = out.find_last_not_of(u'\\');
    return out.substr(first, last - first + 1);
}

namespace {

// A quoted text at pos, the escapes undone; false when it does not close.
bool Unquote(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            // On success pos stands just past the closing quote, where callers check what follows.
            ++pos;
            return true;
        }
        // An escaped character without a meaning of its own stands for itself, which covers \" and
        // \\.
        if (c == '\\' && pos + 1 < line.size()) {
            const char e = line[++pos];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '0' ? '\0' : e;
        } else {
            out += c;
        }
    }
    return false;
}

// The digit limit is what keeps the value in range: 8 digits for 32 bits, 16 for 64, 2 for a byte.
// On failure out may hold a partial number.
bool HexNumber(std::string_view text, std::uint64_t& out, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits)
        return false;
    out = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        out = out * 16 + std::uint64_t(d);
    }
    return true;
}

// Reads a quoted name, "=", a type prefix and the data. On false, name and v may be half filled
// and must be dropped.
bool ReadValue(std::string_view line, std::u16string& name, HiveValue& v) {
    std::size_t pos = 0;
    std::string raw;
    if (!Unquote(line, pos, raw) || pos >= line.size() || line[pos] != '=')
        return false;
    name = FromUtf8(raw);
    const std::string_view rest = line.substr(pos + 1);
    std::uint64_t n = 0;
    if (rest.rfind("dword:", 0) == 0) {
        if (!HexNumber(rest.substr(6), n, 8))
            return false;
        v.type = REG_DWORD;
        v.data.resize(4);
        // Stored low byte first whatever the host: 0x20a becomes 0a 02 00 00.
        for (int i = 0; i < 4; ++i)
            v.data[std::size_t(i)] = BYTE(n >> (8 * i));
        return true;
    }
    if (rest.rfind("qword:", 0) == 0) {
        if (!HexNumber(rest.substr(6), n, 16))
            return false;
        v.type = REG_QWORD;
        v.data.resize(8);
        for (int i = 0; i < 8; ++i)
            v.data[std::size_t(i)] = BYTE(n >> (8 * i));
        return true;
    }
    if (rest.rfind("sz:", 0) == 0) {
        std::size_t at = 3;
        if (!Unquote(rest, at, raw) || at != rest.size())
            return false;
        const std::u16string text = FromUtf8(raw);
        v.type = REG_SZ;
        // Two bytes a character plus a zero terminator, so "Q-5" takes 8 bytes.
        v.data.assign((text.size() + 1) * 2, 0);
        std::memcpy(v.data.data(), text.data(), text.size() * 2);
        return true;
    }
    if (rest.rfind("hex(", 0) == 0) {
        const auto close = rest.find("):");
        if (close == std::string_view::npos || !HexNumber(rest.substr(4, close - 4), n, 8))
            return false;
        v.type = DWORD(n);
        v.data.clear();
        std::string_view bytes = rest.substr(close + 2);
        // No bytes after the colon make an empty value, and one trailing comma is accepted, but an
        // empty item between two commas fails in HexNumber.
        while (!bytes.empty()) {
            const auto comma = bytes.find(',');
            if (!HexNumber(bytes.substr(0, comma), n, 2))
                return false;
            v.data.push_back(BYTE(n));
            if (comma == std::string_view::npos)
                break;
            bytes.remove_prefix(comma + 1);
        }
        return true;
    }
    return false;
}

} // namespace

Hive ParseHive(std::string_view text) {
    Hive hive;
    HiveKey* key = nullptr;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // Cleared before the header is checked, so that values under an unclosed header are
            // dropped instead of joining the key above.
            key = nullptr;
            if (line.back() == ']')
                key = &hive[FoldKeyPath(FromUtf8(std::string(line.substr(1, line.size() - 2))))];
            continue;
        }
        std::u16string name;
        HiveValue v;
        // Values before the first header and lines that do not parse are skipped without a report.
        // A repeated name replaces the earlier value.
        if (key && ReadValue(line, name, v))
            (*key)[FoldKeyPath(name)] = std::move(v);
    }
    return hive;
}

// Expects a path already folded. A key counts as present when it is stored or lies above a stored
// one; the character after the prefix decides, so "Software\Zent" does not match
// "Software\Zentor\Q5".
bool HiveHasKey(const Hive& hive, const std::u16string& foldedPath) {
    if (foldedPath.empty())
        return true;
    // Keys with this prefix sort together from it; a stored key below it may
    // follow siblings such as "x y" that sort before "x\\".
    for (auto it = hive.lower_bound(foldedPath);
         it != hive.end() && it->first.compare(0, foldedPath.size(), foldedPath) == 0; ++it)
        if (it->first.size() == foldedPath.size() || it->first[foldedPath.size()] == u'\\')
            return true;
    return false;
}

} // namespace q5::rapi
