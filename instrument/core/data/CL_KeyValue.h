// The key search of the key/value text files, on a text in memory.
#pragma once

#include <string>
#include <string_view>

namespace cl_keyvalue {

// Longest key the search supports.
constexpr std::size_t kMaxKeyLength = 63;

// Finds the first line "KEY<blanks or tabs>=VALUE" whose key stands at the
// start of a line (blanks and tabs before it allowed). The text ends at its
// first zero byte. True and value set when found; false when the key is
// absent, empty or longer than kMaxKeyLength, or when the first key at a
// line start is followed by blanks without "=" on its line.
bool FindKeyValue(std::string_view text, std::string_view key, std::string& value);

// Upper-cases the letters a to z only (the comparison without case).
void UpperAscii(std::string& text);

} // namespace cl_keyvalue
