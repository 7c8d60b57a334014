/*
 * Turns 8-bit help text into UTF-16 and tidies such text in place before it is shown.
 */
#include "HelpText.h"

#include <platform/codepage.h>

std::u16string ConvertHelpText(std::string_view text, bool bTable) {
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        char16_t w;
        // Single codes come before the ranges. From 0xC0 on a fixed offset does it: 0xC0 + 0x350 =
        // 0x410, the first Cyrillic capital.
        if (b == 0x09)
            w = u' ';
        else if (b == '&' && bTable)
            w = u'\u2014';
        else if (b == 0xA8)
            w = u'\u0401';
        else if (b == 0xB8)
            w = u'\u0451';
        else if (b == 0xB9)
            w = u'\u2116';
        else if (b >= 0xC0)
            w = static_cast<char16_t>(b + 0x350);
        else if (b < 0x80)
            w = b;
        else
            w = q5::Cp1251ToWide(b); // the rest of code page 1251
        out.push_back(w);
    }
    return out;
}

void ReplaceCrLf(std::u16string& text) {
    // The write index never passes the read index, so no unread character is overwritten. A CR or
    // LF standing alone is kept.
    size_t to = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            text[to++] = u' ';
            ++i;
        } else {
            text[to++] = text[i];
        }
    }
    text.resize(to);
}

void TrimTrailingBlanks(std::u16string& text) {
    while (text.size() > 1 && text.back() == u' ')
        text.pop_back();
}
