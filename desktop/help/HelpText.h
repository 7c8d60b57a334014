// Help texts: the 8-bit part text turned into what the viewer shows.
#pragma once

#include <string>
#include <string_view>

// Each byte becomes one UTF-16 character: tab a blank, "&" a dash in table
// (style 9) texts, the Cyrillic letters of code page 1251 by their own table.
std::u16string ConvertHelpText(std::string_view text, bool bTable);

// Every CR LF pair becomes one blank, in place.
void ReplaceCrLf(std::u16string& text);

// Trailing blanks removed while more than one character is left.
void TrimTrailingBlanks(std::u16string& text);
