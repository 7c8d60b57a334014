// The Windows printf engine on UTF-16 and 8-bit formats. Numbers go through
// snprintf with a rebuilt narrow conversion, so they look exactly as the
// C library writes them; strings, characters, padding and the argument
// widths follow the Windows rules.
#include <platform/codepage.h>
#include <platform/format.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <locale.h>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// Default and Long32 are both 32 bits for integers, but they stay apart because Long32 makes a %s
// or %c argument wide.
enum class Size { Default, Char, Short, Long32, Long64, LongDouble, Wide };

// A width or precision of -1 means that none was given. This differs from 0: "%.0f" prints no
// decimals, while "%f" prints six.
struct Conversion {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    char conv = 0;
};

// Numbers are written in the "C" locale, whatever locale the program set,
// so that the decimal point is always a point (the Windows default).
class CLocaleScope {
public:
    // uselocale changes the calling thread only, so formatting does not disturb other threads. The
    // destructor puts the old locale back, and copying is forbidden because a second object would
    // restore it again.
    CLocaleScope() : m_old(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_old); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t CLocale() {
        // Created on first use and kept for the rest of the process, so each later scope costs
        // just two uselocale calls.
        static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return loc;
    }
    locale_t m_old;
};

// Appends narrow ASCII (or 1251) text to either kind of output.
void AppendNarrow(std::string& out, const char* s, size_t n) { out.append(s, n); }
// Every byte becomes exactly one UTF-16 unit, so the string can be grown once and then filled. The
// cast keeps bytes above 0x7F from turning negative.
void AppendNarrow(std::u16string& out, const char* s, size_t n) {
    const size_t base = out.size();
    out.resize(base + n);
    for (size_t i = 0; i < n; ++i)
        out[base + i] = q5::Cp1251ToWide(static_cast<unsigned char>(s[i]));
}
void AppendWide(std::u16string& out, const char16_t* s, size_t n) { out.append(s, n); }
// Each unit is converted on its own and gives one byte, so field widths stay right; a character
// without a 1251 form becomes '?'.
void AppendWide(std::string& out, const char16_t* s, size_t n) {
    const size_t base = out.size();
    out.resize(base + n);
    for (size_t i = 0; i < n; ++i) {
        char c;
        out[base + i] = q5::WideToCp1251(s[i], c) ? c : '?';
    }
}

template <class C>
void Pad(std::basic_string<C>& out, int count, C fill) {
    if (count > 0)
        out.append(size_t(count), fill);
}

// Runs snprintf with the rebuilt spec and one value, appending the result.
template <class C, class V>
void AppendNumber(std::basic_string<C>& out, const char* spec, V value) {
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, spec, value);
    if (n < 0)
        return;
    // snprintf returns the length needed without the terminator, so only a result below 128 is
    // complete. "%f" with 1e300 needs 308 characters and is printed again into a buffer of 309.
    if (size_t(n) < sizeof buffer) {
        AppendNarrow(out, buffer, size_t(n));
        return;
    }
    std::vector<char> big(size_t(n) + 1);
    std::snprintf(big.data(), big.size(), spec, value);
    AppendNarrow(out, big.data(), size_t(n));
}

// "%" flags width .precision, then the given length modifier and conversion.
void BuildSpec(char* out, const Conversion& s, const char* length, char conv) {
    // The callers' 48 bytes are enough: a percent sign, five flags, ten width digits, a point with
    // ten precision digits, "ll", the conversion and the terminator make 31. Width and precision
    // cannot be longer, since both are ints.
    char* p = out;
    *p++ = '%';
    if (s.left) *p++ = '-';
    if (s.plus) *p++ = '+';
    if (s.space) *p++ = ' ';
    if (s.alt) *p++ = '#';
    if (s.zero) *p++ = '0';
    if (s.width >= 0)
        p += std::snprintf(p, 12, "%d", s.width);
    if (s.precision >= 0)
        p += std::snprintf(p, 13, ".%d", s.precision);
    while (*length != 0)
        *p++ = *length++;
    *p++ = conv;
    *p = 0;
}

// Whether a %s/%c argument is wide: the conversion's own width in this
// format unless a length modifier names one.
template <class C>
bool WideArgument(const Conversion& s) {
    // An h or hh modifier always means 8-bit text and l or w always means UTF-16, whatever the
    // format's width or the case of the letter.
    if (s.size == Size::Short || s.size == Size::Char)
        return false;
    if (s.size == Size::Long32 || s.size == Size::Wide)
        return true;
    // Without a modifier the lower-case letter follows the format and the upper-case one is its
    // opposite: in a UTF-16 format %s is wide and %S narrow, in an 8-bit format %s is narrow and
    // %S wide.
    const bool upper = s.conv == 'S' || s.conv == 'C';
    const bool wideFormat = sizeof(C) == 2;
    return upper ? !wideFormat : wideFormat;
}

// The length is given ahead because left padding must be written before the text, so appendText
// has to append exactly that many characters. Width 5 with length 3 adds 2 fill characters; text
// longer than the width is not cut. The zero flag fills with '0' on the left only.
template <class C>
void AppendPadded(std::basic_string<C>& out, const Conversion& s, size_t length, auto&& appendText) {
    const int pad = s.width > 0 && size_t(s.width) > length ? s.width - int(length) : 0;
    if (!s.left)
        Pad(out, pad, C(s.zero ? '0' : ' '));
    appendText();
    if (s.left)
        Pad(out, pad, C(' '));
}

template <class C>
void AppendString(std::basic_string<C>& out, const Conversion& s, const void* arg) {
    // Without a precision the limit is the largest size_t, which means no limit.
    const size_t limit = s.precision >= 0 ? size_t(s.precision) : size_t(-1);
    if (arg == nullptr) {
        static const char kNull[] = "(null)";
        // The precision also cuts the substitute text: "%.3s" with null prints "(nu".
        const size_t n = std::min(limit, sizeof kNull - 1);
        AppendPadded(out, s, n, [&] { AppendNarrow(out, kNull, n); });
        return;
    }
    if (WideArgument<C>(s)) {
        const auto* text = static_cast<const char16_t*>(arg);
        size_t n = 0;
        // The limit is tested before the character is read, so with a precision of 5 an array of 5
        // characters needs no terminator.
        while (n < limit && text[n] != 0)
            ++n;
        AppendPadded(out, s, n, [&] { AppendWide(out, text, n); });
    } else {
        const auto* text = static_cast<const char*>(arg);
        size_t n = 0;
        while (n < limit && text[n] != 0)
            ++n;
        AppendPadded(out, s, n, [&] { AppendNarrow(out, text, n); });
    }
}

// The length is always 1, so a zero value is written as a real zero character and does not end the
// output.
template <class C>
void AppendChar(std::basic_string<C>& out, const Conversion& s, int value) {
    if (WideArgument<C>(s)) {
        const char16_t ch = char16_t(value);
        AppendPadded(out, s, 1, [&] { AppendWide(out, &ch, 1); });
    } else {
        const char ch = char(value);
        AppendPadded(out, s, 1, [&] { AppendNarrow(out, &ch, 1); });
    }
}

// Reads the argument at its Windows size, cuts it to that size and widens it to 64 bits for
// printing. The list comes by pointer, so the caller goes on after the argument read here.
template <class C>
void AppendInteger(std::basic_string<C>& out, const Conversion& s, va_list* ap) {
    const bool isSigned = s.conv == 'd' || s.conv == 'i';
    long long sv = 0;
    unsigned long long uv = 0;
    switch (s.size) {
    case Size::Long64:
        if (isSigned) sv = va_arg(*ap, long long);
        else uv = va_arg(*ap, unsigned long long);
        break;
    case Size::Char: {
        // Arguments shorter than int arrive promoted to int, so they are read as int and then cut:
        // %hhu with 300 prints 44, and %hhd with 200 prints -56.
        const int v = va_arg(*ap, int);
        if (isSigned) sv = static_cast<signed char>(v);
        else uv = static_cast<unsigned char>(v);
        break;
    }
    case Size::Short: {
        const int v = va_arg(*ap, int);
        if (isSigned) sv = static_cast<short>(v);
        else uv = static_cast<unsigned short>(v);
        break;
    }
    default: // int and Windows long are both 32 bits
        if (isSigned) sv = va_arg(*ap, int);
        else uv = va_arg(*ap, unsigned int);
        break;
    }
    char spec[48];
    // The modifier is always "ll" because the value is 64 bits wide by now. The earlier unsigned
    // read keeps %x of -1 at "ffffffff" instead of sixteen digits.
    BuildSpec(spec, s, "ll", s.conv);
    if (isSigned)
        AppendNumber(out, spec, sv);
    else
        AppendNumber(out, spec, uv);
}

// Fast path: a format of ASCII text and numeric conversions only (the usual
// statistics and report lines) is rewritten once into the C library's
// dialect and handed to vsnprintf as a whole. Returns false, having consumed
// nothing, when the format needs the full engine.
template <class C>
bool TryFormatAllAtOnce(std::basic_string<C>& out, const C* format, va_list* ap) {
    char spec[256];
    size_t n = 0;
    auto put = [&](char c) {
        // Keeps one place free for the terminator, so a rewritten format of more than 255
        // characters goes to the full engine.
        if (n + 1 >= sizeof spec)
            return false;
        spec[n++] = c;
        return true;
    };
    for (const C* p = format; *p != 0;) {
        // The unsigned type makes 8-bit characters above 0x7F compare as 128 or more instead of
        // negative. They need the full engine, since spec can carry only ASCII.
        const auto c = static_cast<std::make_unsigned_t<C>>(*p);
        if (c >= 0x80)
            return false;
        if (c != '%') {
            if (!put(char(c)))
                return false;
            ++p;
            continue;
        }
        if (!put('%'))
            return false;
        ++p;
        if (*p == C('%')) {
            if (!put('%'))
                return false;
            ++p;
            continue;
        }
        while (*p == C('-') || *p == C('+') || *p == C(' ') || *p == C('#') || *p == C('0')) {
            if (!put(char(*p++)))
                return false;
        }
        // A star is copied as it stands, and vsnprintf takes its value from the list itself;
        // reading it here would break the promise that nothing is consumed before a false return.
        if (*p == C('*')) {
            if (!put(char(*p++)))
                return false;
        } else {
            while (*p >= C('0') && *p <= C('9')) {
                if (!put(char(*p++)))
                    return false;
            }
        }
        if (*p == C('.')) {
            if (!put(char(*p++)))
                return false;
            if (*p == C('*')) {
                if (!put(char(*p++)))
                    return false;
            } else {
                while (*p >= C('0') && *p <= C('9')) {
                    if (!put(char(*p++)))
                        return false;
                }
            }
        }
        // Windows length modifiers in the C library's terms.
        const char* length = "";
        if (*p == C('h')) {
            ++p;
            length = "h";
            if (*p == C('h')) {
                ++p;
                length = "hh";
            }
        } else if (*p == C('l')) {
            // A single l is dropped, because a Windows long is 32 bits while the C library's may
            // be 64: "%ld" becomes "%d", and "%lld" stays as it is.
            ++p;
            if (*p == C('l')) {
                ++p;
                length = "ll";
            }
        } else if (*p == C('L')) {
            ++p;
        } else if (*p == C('j') || *p == C('z') || *p == C('t')) {
            ++p;
            length = "ll";
        } else if (*p == C('I')) {
            ++p;
            if (p[0] == C('6') && p[1] == C('4')) {
                p += 2;
                length = "ll";
            } else if (p[0] == C('3') && p[1] == C('2')) {
                p += 2;
            } else {
                length = sizeof(void*) == 8 ? "ll" : "";
            }
        }
        // If the format ends inside a conversion, this reads the terminator and steps past it; the
        // default case then returns false before p is read again.
        const C conv = *p++;
        switch (conv) {
        case C('d'): case C('i'): case C('u'): case C('o'): case C('x'): case C('X'):
            for (const char* l = length; *l != 0; ++l) {
                if (!put(*l))
                    return false;
            }
            break;
        case C('e'): case C('E'): case C('f'): case C('F'): case C('g'): case C('G'): case C('a'): case C('A'):
            break; // long double is double: no modifier
        // Strings, characters, pointers, %n and unknown letters end up here, as their Windows
        // rules differ from the C library's or need the full engine's care.
        default:
            return false;
        }
        if (!put(char(conv)))
            return false;
    }
    spec[n] = 0;

    va_list again;
    // The first vsnprintf uses up *ap, so the copy must be taken before it for a second run when
    // the result does not fit in 512 bytes.
    va_copy(again, *ap);
    char buffer[512];
    const int written = std::vsnprintf(buffer, sizeof buffer, spec, *ap);
    if (written >= 0 && size_t(written) < sizeof buffer) {
        AppendNarrow(out, buffer, size_t(written));
    } else if (written >= 0) {
        std::vector<char> big(size_t(written) + 1);
        std::vsnprintf(big.data(), big.size(), spec, again);
        AppendNarrow(out, big.data(), size_t(written));
    }
    va_end(again);
    // Also returned when vsnprintf failed and nothing was appended: the arguments are spent by
    // then, so the full engine could not start over.
    return true;
}

template <class C>
void AppendFormatImpl(std::basic_string<C>& out, const C* format, va_list* ap) {
    if (format == nullptr)
        return;
    // Set up before the fast path is tried, so both ways of formatting print numbers under the
    // same locale.
    const CLocaleScope numbersInCLocale;
    if (TryFormatAllAtOnce(out, format, ap))
        return;
    const C* p = format;
    for (;;) {
        const C* run = p;
        while (*p != 0 && *p != C('%'))
            ++p;
        out.append(run, size_t(p - run));
        if (*p == 0)
            return;
        // The position of the percent sign is kept so that an unknown conversion can be copied out
        // whole: "%5y" appears in the output as "%5y".
        const C* start = p++;
        Conversion s;
        for (;; ++p) {
            if (*p == C('-')) s.left = true;
            else if (*p == C('+')) s.plus = true;
            else if (*p == C(' ')) s.space = true;
            else if (*p == C('#')) s.alt = true;
            else if (*p == C('0')) s.zero = true;
            else break;
        }
        if (*p == C('*')) {
            ++p;
            int w = va_arg(*ap, int);
            // A negative star width means left alignment with its absolute value, so -8 acts like
            // "%-8". INT_MIN has no positive counterpart in int and becomes INT_MAX.
            if (w < 0) {
                s.left = true;
                w = w == INT_MIN ? INT_MAX : -w;
            }
            s.width = w;
        } else if (*p >= C('0') && *p <= C('9')) {
            long w = 0;
            // Clamping after every digit keeps the value from growing with the number of digits
            // and makes the later cast to int exact.
            for (; *p >= C('0') && *p <= C('9'); ++p)
                w = std::min(w * 10 + (*p - C('0')), long(INT_MAX));
            s.width = int(w);
        }
        if (*p == C('.')) {
            ++p;
            if (*p == C('*')) {
                ++p;
                const int v = va_arg(*ap, int);
                // A negative star precision counts as not given, whereas a point with no digits
                // after it gives 0.
                s.precision = v < 0 ? -1 : v;
            } else {
                long v = 0;
                for (; *p >= C('0') && *p <= C('9'); ++p)
                    v = std::min(v * 10 + (*p - C('0')), long(INT_MAX));
                s.precision = int(v);
            }
        }
        // Length modifiers.
        if (*p == C('h')) {
            ++p;
            s.size = Size::Short;
            if (*p == C('h')) {
                ++p;
                s.size = Size::Char;
            }
        } else if (*p == C('l')) {
            ++p;
            s.size = Size::Long32;
            if (*p == C('l')) {
                ++p;
                s.size = Size::Long64;
            }
        } else if (*p == C('L')) {
            ++p;
            s.size = Size::LongDouble;
        } else if (*p == C('w')) {
            ++p;
            s.size = Size::Wide;
        } else if (*p == C('j') || *p == C('z') || *p == C('t')) {
            ++p;
            s.size = Size::Long64;
        } else if (*p == C('I')) {
            ++p;
            if (p[0] == C('6') && p[1] == C('4')) {
                p += 2;
                s.size = Size::Long64;
            } else if (p[0] == C('3') && p[1] == C('2')) {
                p += 2;
                s.size = Size::Default;
            } else {
                s.size = sizeof(void*) == 8 ? Size::Long64 : Size::Default;
            }
        }
        // A conversion cut off by the end of the format is dropped: "50%" prints "50".
        if (*p == 0)
            return;
        const C conv = *p++;
        s.conv = char(conv);
        // The switch tests the full character, not the narrowed s.conv; otherwise U+0164, whose
        // low byte is that of 'd', would be taken for %d.
        switch (conv) {
        case C('d'):
        case C('i'):
        case C('u'):
        case C('o'):
        case C('x'):
        case C('X'):
            // The l, w and L modifiers do not change the size of an integer, which stays at 32
            // bits.
            if (s.size == Size::Long32 || s.size == Size::Wide || s.size == Size::LongDouble)
                s.size = Size::Default;
            AppendInteger(out, s, ap);
            break;
        case C('e'):
        case C('E'):
        case C('f'):
        case C('F'):
        case C('g'):
        case C('G'):
        case C('a'):
        case C('A'): {
            // long double is double on Windows.
            const double v = va_arg(*ap, double);
            char spec[48];
            BuildSpec(spec, s, "", s.conv);
            AppendNumber(out, spec, v);
            break;
        }
        case C('s'):
        case C('S'):
            AppendString(out, s, va_arg(*ap, const void*));
            break;
        case C('c'):
        case C('C'):
            AppendChar(out, s, va_arg(*ap, int));
            break;
        case C('p'): {
            const void* v = va_arg(*ap, const void*);
            // Only width and left alignment are carried over. The precision supplies the leading
            // zeros, so with 64-bit pointers the address 0x1A2B prints as 0000000000001A2B, in
            // upper case and without a prefix.
            Conversion ps;
            ps.left = s.left;
            ps.width = s.width;
            ps.precision = int(2 * sizeof(void*));
            char spec[48];
            BuildSpec(spec, ps, "ll", 'X');
            AppendNumber(out, spec, static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(v)));
            break;
        }
        // Nothing is written through the pointer, but it must still be taken from the list, or
        // every later conversion would read the wrong argument.
        case C('n'):
            (void)va_arg(*ap, void*); // disabled, as on Windows
            break;
        case C('%'):
            out.push_back(C('%'));
            break;
        default:
            // Not a conversion: keep the text as it stands.
            out.append(start, size_t(p - start));
            break;
        }
    }
}

} // namespace

namespace q5 {

// Works on a copy, which leaves the caller's list unread. The copy is also needed for taking an
// address: where va_list is an array type, the parameter has decayed to a pointer and &args would
// have the wrong type. Neither the format nor the arguments may point into out, since growing it
// can move its text.
void AppendFormatV(std::u16string& out, const char16_t* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    AppendFormatImpl(out, format, &ap);
    va_end(ap);
}

void AppendFormatV(std::string& out, const char* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    AppendFormatImpl(out, format, &ap);
    va_end(ap);
}

// A null format gives an empty string, since nothing is appended.
std::u16string FormatV(const char16_t* format, va_list args) {
    std::u16string out;
    AppendFormatV(out, format, args);
    return out;
}

std::string FormatV(const char* format, va_list args) {
    std::string out;
    AppendFormatV(out, format, args);
    return out;
}

// The arguments must match the format's conversions by the Windows rules, so in this overload %s
// takes UTF-16 text, while in the 8-bit one it takes 8-bit text.
std::u16string Format(const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::u16string out = FormatV(format, ap);
    va_end(ap);
    return out;
}

std::string Format(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string out = FormatV(format, ap);
    va_end(ap);
    return out;
}

} // namespace q5
