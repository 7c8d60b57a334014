// A text of the voice windows as UTF-8, for the voice tests.
#pragma once

#include <platform/codepage.h>
#include <platform/cstring.h>

#include <string>

namespace voice_test {

inline std::string U8(const CString& s) {
    return q5::ToUtf8(s.GetString());
}

} // namespace voice_test
