// The remote API's path rules and records, without any file system.
#include <platform/codepage.h>
#include <platform/paths.h>
#include <platform/rapi_protocol.h>

#include <cstdlib>
#include <cstring>

namespace q5::rapi {

bool SplitPath(std::u16string_view path, std::vector<std::u16string>& parts) {
    parts.clear();
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find_first_of(u"\\/", i);
        if (end == std::u16string_view::npos)
            end = path.size();
        std::u16string_view part = path.substr(i, end - i);
        if (part == u"..") {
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

bool IsDeviceName(std::u16string_view name) {
    return !name.empty() && name.find(u'\\') == std::u16string_view::npos;
}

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
    if (*end != 0 || n > 0xFFFFFFFFul)
        return RAPI_PROCESSOR_ARM920;
    return DWORD(n);
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
    constexpr std::int64_t kEpochDiff = 11644473600; // 1601-01-01 to 1970-01-01
    std::int64_t ticks = (seconds + kEpochDiff) * 10000000 + nanoseconds / 100;
    if (ticks < 0)
        ticks = 0;
    const auto u = std::uint64_t(ticks);
    return FILETIME{DWORD(u & 0xFFFFFFFFu), DWORD(u >> 32)};
}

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

} // namespace q5::rapi
