// The key search of the key/value text files.
#include "KeyValue.h"

#include <platform/tchar.h>

namespace keyvalue {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool Search(std::string_view text, std::string_view key, std::string& value) {
    if (key.empty() || key.size() > kMaxKeyLength)
        return false;
    // The text is a zero-terminated buffer: nothing after a zero byte counts.
    if (auto zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    // A rejected match resumes the search one character further on. With the key "KEY", the text
    // "KEYX=1\r\nKEY=2" matches at 0, fails because X follows, and matches again at 8.
    for (auto pos = text.find(key); pos != std::string_view::npos; pos = text.find(key, pos + 1)) {
        // Steps back over the indentation only. The match counts if that reaches the start of the
        // text or a line end, so the X in "XKEY" rejects it.
        std::size_t before = pos;
        while (before > 0 && IsBlank(text[before - 1]))
            --before;
        if (before > 0 && !IsLineEnd(text[before - 1]))
            continue;
        std::size_t after = pos + key.size();
        if (after >= text.size())
            continue;
        char c = text[after];
        if (!IsBlank(c) && c != '=')
            continue;
        // From here the key counts as found: a line end or the end of the text before "=" fails
        // the whole search, and later lines holding the same key are not tried.
        while (after < text.size() && text[after] != '=') {
            if (IsLineEnd(text[after]))
                return false;
            ++after;
        }
        if (after >= text.size())
            return false;
        std::size_t start = after + 1;
        std::size_t end = start;
        while (end < text.size() && !IsLineEnd(text[end]))
            ++end;
        // The only write to value, so a failed search leaves the caller's string as it was.
        value.assign(text.substr(start, end - start));
        return true;
    }
    return false;
}

} // namespace

void Upper(std::string& text, UpperCase upper) {
    switch (upper) {
    case UpperCase::None:
        break;
    case UpperCase::Latin:
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        break;
    case UpperCase::Cp1251:
        for (char& c : text)
            c = q5::ToUpperAnsi(c);
        break;
    }
}

bool FindKeyValue(std::string_view text, std::string_view key, std::string& value, UpperCase upper) {
    if (upper == UpperCase::None)
        return Search(text, key, value);
    // The views cannot be changed, so copies are upper-cased. The value is cut from the copied
    // text and therefore carries its case.
    std::string t(text), k(key);
    Upper(t, upper);
    Upper(k, upper);
    return Search(t, k, value);
}

} // namespace keyvalue
