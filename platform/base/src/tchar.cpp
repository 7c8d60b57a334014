/*
 * Implements the _tcs and lstr string functions for 16-bit text, along with number parsing, number
 * printing and bounded formatting. Case mapping uses fixed ranges in ToUpper and ToLower, and the
 * comparisons and character classes build on them, so the process locale has no effect. Parsers
 * narrow the text to bytes, call the C library with a "C" locale and map the end position back.
 * The Print functions format into a string first and differ in what they do when it does not fit.
 * The _tcs functions expect valid pointers, while the lstr ones accept null.
 */
#include <platform/codepage.h>
#include <platform/tchar.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace q5 {

// Maps one unit to one unit by range: 0x44F becomes 0x42F (minus 32) and 0x451 becomes 0x401
// (minus 0x50). Units outside the listed ranges come back unchanged, and ToLower has to mirror any
// range added here.
char16_t ToUpper(char16_t c) {
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    // 0xF7 is the division sign, which sits among the Latin-1 letters and has no case.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F))
        return char16_t(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 0x50);
    if (c == 0xFF)
        return 0x178;
    if (c == 0x491)
        return 0x490;
    return c;
}

char16_t ToLower(char16_t c) {
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    // 0xD7 is the multiplication sign, the gap that matches 0xF7 in ToUpper.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
        return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 0x50);
    if (c == 0x178)
        return 0xFF;
    if (c == 0x490)
        return 0x491;
    return c;
}

char ToUpperAnsi(char c) {
    char out = c;
    // Goes through UTF-16 so both widths share one case table: byte 0xE0 is U+0430, whose capital
    // U+0410 is byte 0xC0. If the mapped character has no byte in the code page, the original is
    // returned. The cast to unsigned char keeps bytes from 0x80 up from turning negative where
    // char is signed.
    return WideToCp1251(ToUpper(Cp1251ToWide(static_cast<unsigned char>(c))), out) ? out : c;
}

char ToLowerAnsi(char c) {
    char out = c;
    return WideToCp1251(ToLower(Cp1251ToWide(static_cast<unsigned char>(c))), out) ? out : c;
}

int CompareNoCase(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        // Folding to lower case decides the order of the signs between 'Z' and 'a': '_' (0x5F)
        // sorts before every letter. The terminator is the lowest value, so a prefix sorts before
        // the longer string.
        const char16_t ca = ToLower(*a), cb = ToLower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Compares Unicode values, not code page bytes, so narrow strings sort in the same order
        // as their wide forms.
        const char16_t ca = ToLower(Cp1251ToWide(static_cast<unsigned char>(*a)));
        const char16_t cb = ToLower(Cp1251ToWide(static_cast<unsigned char>(*b)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

namespace {

// ASCII copy of a number's text for the C library's parsers: other units
// become a byte no parser accepts, so positions map one to one.
std::string NarrowForParse(const TCHAR* s) {
    std::string out;
    for (; *s != 0; ++s)
        out.push_back(*s < 0x80 ? char(*s) : '\x01');
    return out;
}

locale_t CLocale() {
    // Created once, on first use, and kept for the life of the process. It fixes the decimal point
    // as '.' whatever setlocale has selected.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

template <class T>
T Clamp64(long long v) {
    // The limits are compared in 64 bits before narrowing, so 3000000000 as a 32-bit int gives
    // 2147483647 instead of wrapping.
    if (v > static_cast<long long>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (v < static_cast<long long>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return T(v);
}

// The buffer's size is not known here: the caller must leave room for the sign, the digits and the
// terminator, up to 65 units for a 64-bit value in radix 2. A radix outside 2 to 36 yields an
// empty string.
TCHAR* ToText(unsigned long long magnitude, bool negative, TCHAR* buffer, int radix) {
    if (buffer == nullptr)
        return nullptr;
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    char16_t digits[72];
    int n = 0;
    // Digits come out lowest first and are reversed below. Testing at the end of the loop makes
    // zero print as "0".
    do {
        const unsigned d = unsigned(magnitude % unsigned(radix));
        digits[n++] = char16_t(d < 10 ? u'0' + d : u'a' + d - 10);
        magnitude /= unsigned(radix);
    } while (magnitude != 0);
    TCHAR* p = buffer;
    if (negative)
        *p++ = u'-';
    while (n > 0)
        *p++ = digits[--n];
    *p = 0;
    return buffer;
}

} // namespace
} // namespace q5

size_t _tcslen(const TCHAR* s) { return std::char_traits<char16_t>::length(s); }

// Stops before reading s[max], so the text needs no terminator within that length.
size_t _tcsnlen(const TCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0)
        ++n;
    return n;
}

TCHAR* _tcscpy(TCHAR* dest, const TCHAR* src) {
    std::char_traits<char16_t>::copy(dest, src, _tcslen(src) + 1);
    return dest;
}

// Fills the rest of count with zeros, but writes no terminator when src has count units or more.
TCHAR* _tcsncpy(TCHAR* dest, const TCHAR* src, size_t count) {
    size_t i = 0;
    for (; i < count && src[i] != 0; ++i)
        dest[i] = src[i];
    for (; i < count; ++i)
        dest[i] = 0;
    return dest;
}

TCHAR* _tcscat(TCHAR* dest, const TCHAR* src) {
    _tcscpy(dest + _tcslen(dest), src);
    return dest;
}

TCHAR* _tcsncat(TCHAR* dest, const TCHAR* src, size_t count) {
    TCHAR* p = dest + _tcslen(dest);
    size_t i = 0;
    for (; i < count && src[i] != 0; ++i)
        p[i] = src[i];
    // The terminator comes on top of count, so dest needs room for its own text plus count + 1
    // units.
    p[i] = 0;
    return dest;
}

int _tcscmp(const TCHAR* a, const TCHAR* b) {
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

int _tcsncmp(const TCHAR* a, const TCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

int _tcsicmp(const TCHAR* a, const TCHAR* b) { return q5::CompareNoCase(a, b); }

int _tcsnicmp(const TCHAR* a, const TCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char16_t ca = q5::ToLower(a[i]), cb = q5::ToLower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

const TCHAR* _tcschr(const TCHAR* s, TCHAR c) {
    for (;; ++s) {
        // Testing for a match before the end lets a search for 0 return the position of the
        // terminator.
        if (*s == c)
            return s;
        if (*s == 0)
            return nullptr;
    }
}
// The cast to const selects the other overload; without it this function would call itself without
// end.
TCHAR* _tcschr(TCHAR* s, TCHAR c) { return const_cast<TCHAR*>(_tcschr(static_cast<const TCHAR*>(s), c)); }

const TCHAR* _tcsrchr(const TCHAR* s, TCHAR c) {
    const TCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (*s == 0)
            return found;
    }
}
TCHAR* _tcsrchr(TCHAR* s, TCHAR c) { return const_cast<TCHAR*>(_tcsrchr(static_cast<const TCHAR*>(s), c)); }

const TCHAR* _tcsstr(const TCHAR* s, const TCHAR* sub) {
    const std::u16string_view hay(s), needle(sub);
    // An empty sub is found at position 0, so the result is then s itself.
    const size_t pos = hay.find(needle);
    return pos == std::u16string_view::npos ? nullptr : s + pos;
}
TCHAR* _tcsstr(TCHAR* s, const TCHAR* sub) { return const_cast<TCHAR*>(_tcsstr(static_cast<const TCHAR*>(s), sub)); }

const TCHAR* _tcspbrk(const TCHAR* s, const TCHAR* set) {
    for (; *s != 0; ++s) {
        if (_tcschr(set, *s) != nullptr)
            return s;
    }
    return nullptr;
}
TCHAR* _tcspbrk(TCHAR* s, const TCHAR* set) { return const_cast<TCHAR*>(_tcspbrk(static_cast<const TCHAR*>(s), set)); }

size_t _tcsspn(const TCHAR* s, const TCHAR* set) {
    size_t n = 0;
    // The zero test has to come first: _tcschr finds the terminator of set when asked for 0, and
    // the loop would run past the end of s.
    while (s[n] != 0 && _tcschr(set, s[n]) != nullptr)
        ++n;
    return n;
}

size_t _tcscspn(const TCHAR* s, const TCHAR* set) {
    size_t n = 0;
    while (s[n] != 0 && _tcschr(set, s[n]) == nullptr)
        ++n;
    return n;
}

TCHAR* _tcsupr(TCHAR* s) {
    for (TCHAR* p = s; *p != 0; ++p)
        *p = q5::ToUpper(*p);
    return s;
}

TCHAR* _tcslwr(TCHAR* s) {
    for (TCHAR* p = s; *p != 0; ++p)
        *p = q5::ToLower(*p);
    return s;
}

TCHAR _totupper(TCHAR c) { return q5::ToUpper(c); }
TCHAR _totlower(TCHAR c) { return q5::ToLower(c); }
int _istdigit(TCHAR c) { return c >= u'0' && c <= u'9'; }
int _istspace(TCHAR c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }
int _istupper(TCHAR c) { return q5::ToLower(c) != c; }
// A letter is lower case if it has a capital in ToUpper. 0xDF has none there, so it is named
// explicitly.
int _istlower(TCHAR c) { return q5::ToUpper(c) != c || c == 0xDF; }
int _istalpha(TCHAR c) { return _istupper(c) || _istlower(c); }
int _istalnum(TCHAR c) { return _istalpha(c) || _istdigit(c); }
int _istxdigit(TCHAR c) { return _istdigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

LONGLONG _tcstoi64(const TCHAR* s, TCHAR** end, int base) {
    const std::string n = q5::NarrowForParse(s);
    char* e = nullptr;
    const long long v = strtoll_l(n.c_str(), &e, base, q5::CLocale());
    // The narrow copy has one byte per unit, so an offset in it is also an offset in s: for " 12x"
    // parsing stops at offset 3 and end points at the 'x'.
    if (end != nullptr)
        *end = const_cast<TCHAR*>(s) + (e - n.c_str());
    return v;
}

ULONGLONG _tcstoui64(const TCHAR* s, TCHAR** end, int base) {
    const std::string n = q5::NarrowForParse(s);
    char* e = nullptr;
    const unsigned long long v = strtoull_l(n.c_str(), &e, base, q5::CLocale());
    if (end != nullptr)
        *end = const_cast<TCHAR*>(s) + (e - n.c_str());
    return v;
}

LONG _tcstol(const TCHAR* s, TCHAR** end, int base) {
    const long long v = _tcstoi64(s, end, base);
    // Clamping sets ERANGE, but success leaves errno as it was, so a caller that checks it must
    // clear it first.
    const LONG clamped = q5::Clamp64<LONG>(v);
    if (clamped != v)
        errno = ERANGE;
    return clamped;
}

ULONG _tcstoul(const TCHAR* s, TCHAR** end, int base) {
    // As strtoul: a leading minus negates in the unsigned type.
    const std::string n = q5::NarrowForParse(s);
    char* e = nullptr;
    // Cleared so that the ERANGE test below sees just this parse. A successful call therefore
    // loses any earlier errno value.
    errno = 0;
    const long long sv = strtoll_l(n.c_str(), &e, base, q5::CLocale());
    if (end != nullptr)
        *end = const_cast<TCHAR*>(s) + (e - n.c_str());
    // Magnitudes up to 0xFFFFFFFF pass with either sign: "-1" converts to 0xFFFFFFFF, while
    // "4294967296" gives the same value with ERANGE.
    if (sv > 0xFFFFFFFFLL || sv < -0xFFFFFFFFLL || errno == ERANGE) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    return ULONG(sv);
}

// Text without a number gives 0, and a number out of range gives the nearest limit.
int _ttoi(const TCHAR* s) { return q5::Clamp64<int>(_tcstoi64(s, nullptr, 10)); }
LONG _ttol(const TCHAR* s) { return q5::Clamp64<LONG>(_tcstoi64(s, nullptr, 10)); }
LONGLONG _ttoi64(const TCHAR* s) { return _tcstoi64(s, nullptr, 10); }

double _tcstod(const TCHAR* s, TCHAR** end) {
    const std::string n = q5::NarrowForParse(s);
    char* e = nullptr;
    const double v = strtod_l(n.c_str(), &e, q5::CLocale());
    if (end != nullptr)
        *end = const_cast<TCHAR*>(s) + (e - n.c_str());
    return v;
}

double _tstof(const TCHAR* s) { return _tcstod(s, nullptr); }

TCHAR* _itot(int value, TCHAR* buffer, int radix) {
    // Windows writes a negative number in radix 10 with a sign, otherwise as unsigned.
    if (radix == 10 && value < 0)
        return q5::ToText(0ULL - (unsigned long long)(long long)value, true, buffer, radix);
    // Converting to unsigned int before widening keeps 32 bits: -1 in radix 16 prints "ffffffff",
    // not sixteen digits.
    return q5::ToText(unsigned(value), false, buffer, radix);
}

TCHAR* _ltot(LONG value, TCHAR* buffer, int radix) { return _itot(value, buffer, radix); }
TCHAR* _ultot(ULONG value, TCHAR* buffer, int radix) { return q5::ToText(value, false, buffer, radix); }

TCHAR* _i64tot(LONGLONG value, TCHAR* buffer, int radix) {
    // The magnitude is found by unsigned subtraction because the lowest signed value has no
    // positive counterpart.
    if (radix == 10 && value < 0)
        return q5::ToText(0ULL - (unsigned long long)value, true, buffer, radix);
    return q5::ToText((unsigned long long)value, false, buffer, radix);
}

int lstrlen(LPCTSTR s) { return s != nullptr ? int(_tcslen(s)) : 0; }

LPTSTR lstrcpy(LPTSTR dest, LPCTSTR src) {
    if (dest == nullptr || src == nullptr)
        return nullptr;
    return _tcscpy(dest, src);
}

// maxLength includes the terminator: with 4, "abcdef" is stored as "abc". Unlike _tcsncpy, it
// terminates the copy and does not pad.
LPTSTR lstrcpyn(LPTSTR dest, LPCTSTR src, int maxLength) {
    if (dest == nullptr || src == nullptr || maxLength <= 0)
        return nullptr;
    int i = 0;
    for (; i < maxLength - 1 && src[i] != 0; ++i)
        dest[i] = src[i];
    dest[i] = 0;
    return dest;
}

LPTSTR lstrcat(LPTSTR dest, LPCTSTR src) {
    if (dest == nullptr || src == nullptr)
        return nullptr;
    return _tcscat(dest, src);
}

// Null compares as an empty string, so null and "" are equal.
int lstrcmp(LPCTSTR a, LPCTSTR b) { return _tcscmp(a != nullptr ? a : u"", b != nullptr ? b : u""); }
int lstrcmpi(LPCTSTR a, LPCTSTR b) { return q5::CompareNoCase(a != nullptr ? a : u"", b != nullptr ? b : u""); }

namespace q5 {

// The buffer must hold the whole text and its terminator, since no size is passed. Formatting ends
// before the copy starts, so an argument may point into the buffer.
int PrintUnboundedV(TCHAR* buffer, const TCHAR* format, va_list args) {
    const std::u16string text = FormatV(format, args);
    std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
    return int(text.size());
}

int PrintCountedV(TCHAR* buffer, size_t count, const TCHAR* format, va_list args) {
    const std::u16string text = FormatV(format, args);
    if (text.size() < count) {
        std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
        return int(text.size());
    }
    // No terminator is written from here on. With count 5, "hello" fills the buffer and returns 5,
    // while "hello!" stores the same five units and returns -1.
    std::char_traits<char16_t>::copy(buffer, text.c_str(), count);
    return text.size() == count ? int(count) : -1;
}

int PrintIsoV(TCHAR* buffer, size_t count, const TCHAR* format, va_list args) {
    const std::u16string text = FormatV(format, args);
    if (count == 0)
        return -1;
    if (text.size() < count) {
        std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
        return int(text.size());
    }
    // Cuts the text but keeps it terminated: "hello" with count 5 is stored as "hell" and returns
    // -1.
    std::char_traits<char16_t>::copy(buffer, text.c_str(), count - 1);
    buffer[count - 1] = 0;
    return -1;
}

int PrintUnbounded(TCHAR* buffer, const TCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = PrintUnboundedV(buffer, format, ap);
    va_end(ap);
    return n;
}

int PrintCounted(TCHAR* buffer, size_t count, const TCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = PrintCountedV(buffer, count, format, ap);
    va_end(ap);
    return n;
}

int PrintIso(TCHAR* buffer, size_t count, const TCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = PrintIsoV(buffer, count, format, ap);
    va_end(ap);
    return n;
}

int PrintSecure(TCHAR* buffer, size_t size, const TCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    const std::u16string text = FormatV(format, ap);
    va_end(ap);
    if (buffer == nullptr || size == 0)
        return -1;
    // Text that does not fit is dropped entirely, not cut: "hello" needs size 6, and with 5 the
    // buffer becomes empty.
    if (text.size() >= size) {
        buffer[0] = 0;
        return -1;
    }
    std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
    return int(text.size());
}

} // namespace q5
