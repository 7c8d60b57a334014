// The one key search of the key/value text files ("default.txt",
// "Index.txt", update descriptors), on a text in memory. Every program's
// ReadFileString runs on it.
#pragma once

#include <string>
#include <string_view>

namespace keyvalue {

// Longest key the search supports.
constexpr std::size_t kMaxKeyLength = 63;

// How the text and the key are upper-cased before the search (the values
// then come back upper-cased too).
enum class UpperCase {
    None,   // exact comparison
    Latin,  // the letters a to z only
    Cp1251, // every letter of code page 1251, Cyrillic included
};

// Finds the first line "KEY<blanks or tabs>=VALUE" whose key stands at the
// start of a line (blanks and tabs before it allowed). The text ends at its
// first zero byte. True and value set when found; false when the key is
// absent, empty or longer than kMaxKeyLength, or when the first key at a
// line start is followed by blanks without "=" on its line.
bool FindKeyValue(std::string_view text, std::string_view key, std::string& value,
                  UpperCase upper = UpperCase::None);

// Upper-cases an 8-bit text in place as the option says.
void Upper(std::string& text, UpperCase upper);

} // namespace keyvalue
