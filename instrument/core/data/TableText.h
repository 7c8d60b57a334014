// Picking a text of a fixed table by an index read from a record.
#pragma once

#include <platform/wintypes.h>

#include <cstddef>
#include <span>

namespace table_text {

// A text of a table, or an empty text when the index lies outside it (set-up
// records read from a session may hold any value).
inline const WCHAR* Pick(std::span<const WCHAR* const> table, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= table.size())
        return u"";
    return table[static_cast<std::size_t>(i)];
}

// The same for tables that answer -1 with nullptr.
inline const WCHAR* PickOrNull(std::span<const WCHAR* const> table, int i) {
    return i == -1 ? nullptr : Pick(table, i);
}

} // namespace table_text
