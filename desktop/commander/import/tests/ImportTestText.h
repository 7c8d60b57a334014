// A text of the import as UTF-8, for the import's tests.
#pragma once

#include <platform/codepage.h>
#include <platform/cstring.h>

#include <string>
#include <string_view>

namespace import_test {

inline std::string Utf8(const CString& s) {
    return q5::ToUtf8(std::u16string_view(LPCTSTR(s), std::size_t(s.GetLength())));
}

} // namespace import_test
