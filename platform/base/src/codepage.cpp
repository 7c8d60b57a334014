/*
 * Converts text between UTF-16 and either code page 1251 or UTF-8, through the two Win32
 * conversion functions and a set of string helpers in q5. Both layers share the UTF-8 encoder and
 * decoder templates, which pass each output unit to a sink: a bounded caller's buffer for Win32, a
 * growing string for q5. Code page 1251 goes by table lookup, with the reverse table derived from
 * the forward one on first use. The Win32 functions report failure as 0, while the q5 string
 * helpers substitute a replacement character and carry on.
 */
#include <platform/codepage.h>

#include <array>
#include <memory>

namespace {

// Upper half of code page 1251; 0x98 (undefined) maps to U+0098.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Reverse table over all UTF-16 units: the 1251 code, or 0 when unmappable
// (U+0000 itself is handled apart).
const std::array<unsigned char, 65536>& ReverseTable() {
    // The static initializer runs once even when several threads arrive together; later calls only
    // read the table, so they need no lock.
    static const std::unique_ptr<std::array<unsigned char, 65536>> table = [] {
        auto t = std::make_unique<std::array<unsigned char, 65536>>();
        t->fill(0);
        for (unsigned c = 1; c < 0x80; ++c)
            (*t)[c] = static_cast<unsigned char>(c);
        // The index is the code minus 0x80: entry 0x40 is U+0410, so table[0x0410] becomes 0xC0.
        for (unsigned c = 0; c < 128; ++c)
            (*t)[kCp1251High[c]] = static_cast<unsigned char>(0x80 + c);
        return t;
    }();
    return *table;
}

enum class Page { Cp1251, Utf8, Unsupported };

// The "current" code pages mean 1251 here whatever the system locale is; GetACP gives the same
// answer.
Page PageOf(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_1251: return Page::Cp1251;
    case CP_UTF8: return Page::Utf8;
    default: return Page::Unsupported;
    }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 to UTF-8 through put. A lone surrogate becomes U+FFFD, or the whole
// conversion fails (false) when strict.
template <class Sink>
bool EncodeUtf8(const char16_t* s, size_t n, bool strict, Sink&& put) {
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        // The bounds test comes before s[i + 1] is read, so a high surrogate in the last position
        // counts as a lone one.
        if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(s[i]) || IsLowSurrogate(s[i])) {
            if (strict)
                return false;
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            put(char(cp));
        } else if (cp < 0x800) {
            // Five bits go in the lead byte and six in the next: U+0416 becomes D0 96.
            put(char(0xC0 | (cp >> 6)));
            put(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            put(char(0xE0 | (cp >> 12)));
            put(char(0x80 | ((cp >> 6) & 0x3F)));
            put(char(0x80 | (cp & 0x3F)));
        } else {
            put(char(0xF0 | (cp >> 18)));
            put(char(0x80 | ((cp >> 12) & 0x3F)));
            put(char(0x80 | ((cp >> 6) & 0x3F)));
            put(char(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

// UTF-8 to UTF-16. Each ill-formed subsequence becomes one U+FFFD, or the
// whole conversion fails when strict.
template <class Sink>
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, Sink&& put) {
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            put(char16_t(b));
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        // Allowed range of the first continuation byte. Some lead bytes narrow it below; later
        // continuation bytes use the full 0x80 to 0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII; they fall
        // to the ill-formed branch.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            // A smaller second byte would encode a value below 0x800, which has a shorter form.
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F; // no encoded surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            // A second byte below 0x90 would encode a value under 0x10000, an overlong form.
            if (b == 0xF0)
                lo = 0x90;
            // A second byte above 0x8F would go past U+10FFFF, the last code point.
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            if (strict)
                return false;
            put(char16_t(0xFFFD));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            // Past the end c is only a placeholder; the j >= n test below rejects the truncated
            // sequence.
            const unsigned char c = j < n ? s[j] : 0;
            const unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
            if (j >= n || c < l || c > h) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            if (strict)
                return false;
            put(char16_t(0xFFFD));
            // j stands on the byte that broke the sequence, which is then decoded afresh: E2 82 41
            // gives one U+FFFD and then 'A'. It is at least i + 1, so the loop advances.
            i = j; // skip the maximal valid prefix
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Reverse of the pairing in EncodeUtf8: 0x1F600 leaves 0xF600, whose upper ten bits
            // give D83D and lower ten DE00.
            put(char16_t(0xD800 + (cp >> 10)));
            put(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            put(char16_t(cp));
        }
        i = j;
    }
    return true;
}

// Writes into a caller's buffer, or only counts when the buffer is absent.
template <class C>
struct BufferSink {
    C* out;
    size_t capacity;
    size_t count = 0;
    bool overflow = false;
    void operator()(C c) {
        if (out != nullptr) {
            // Units that fit are stored even if a later one overflows, so a failed call can leave
            // the beginning of the text in the buffer.
            if (count < capacity)
                out[count] = c;
            else
                overflow = true;
        }
        ++count;
    }
};

size_t LengthOf(const char16_t* s) {
    size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

} // namespace

UINT GetACP() { return CP_1251; }

// Returns the number of bytes written, or the number needed when cbMultiByte is 0, which leaves
// the sink without a buffer.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    const Page page = PageOf(CodePage);
    if (page == Page::Unsupported || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr))
        return 0;
    // With -1 the terminating NUL is part of the input and so of the output and the count. With an
    // explicit length no NUL is added.
    const size_t n = cchWideChar == -1 ? LengthOf(lpWideCharStr) + 1 : size_t(cchWideChar);
    BufferSink<char> sink{cbMultiByte > 0 ? lpMultiByteStr : nullptr, size_t(cbMultiByte)};
    if (page == Page::Utf8) {
        // The default-character arguments apply only to 1251; passing either with UTF-8 fails the
        // call, as on Windows.
        if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)
            return 0;
        if (!EncodeUtf8(lpWideCharStr, n, (dwFlags & WC_ERR_INVALID_CHARS) != 0, sink))
            return 0;
    } else {
        const auto& table = ReverseTable();
        const char fallback = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
        bool usedDefault = false;
        for (size_t i = 0; i < n; ++i) {
            const char16_t w = lpWideCharStr[i];
            const unsigned char c = table[w];
            // Zero in the table means unmappable except for U+0000 itself, which must pass through
            // as a real NUL.
            if (c == 0 && w != 0) {
                usedDefault = true;
                sink(fallback);
            } else {
                sink(char(c));
            }
        }
        if (lpUsedDefaultChar != nullptr)
            *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    if (sink.overflow)
        return 0;
    return int(sink.count);
}

// Mirrors WideCharToMultiByte, with sizes in UTF-16 units on the output side. dwFlags matters only
// for UTF-8, since each 1251 byte has a mapping.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    const Page page = PageOf(CodePage);
    if (page == Page::Unsupported || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr))
        return 0;
    const size_t n = cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    BufferSink<char16_t> sink{cchWideChar > 0 ? lpWideCharStr : nullptr, size_t(cchWideChar)};
    if (page == Page::Utf8) {
        if (!DecodeUtf8(bytes, n, (dwFlags & MB_ERR_INVALID_CHARS) != 0, sink))
            return 0;
    } else {
        for (size_t i = 0; i < n; ++i)
            sink(q5::Cp1251ToWide(bytes[i]));
    }
    if (sink.overflow)
        return 0;
    return int(sink.count);
}

namespace q5 {

char16_t Cp1251ToWide(unsigned char c) { return c < 0x80 ? char16_t(c) : kCp1251High[c - 0x80]; }

// On failure out keeps its previous value, so check the result before using it.
bool WideToCp1251(char16_t w, char& out) {
    const unsigned char c = ReverseTable()[w];
    if (c == 0 && w != 0)
        return false;
    out = char(c);
    return true;
}

std::u16string FromCp1251(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = Cp1251ToWide(static_cast<unsigned char>(text[i]));
    return out;
}

std::string ToCp1251(std::u16string_view text, bool* usedDefault) {
    const auto& table = ReverseTable();
    std::string out(text.size(), '\0');
    bool used = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = table[text[i]];
        if (c == 0 && text[i] != 0) {
            used = true;
            out[i] = '?';
        } else {
            out[i] = char(c);
        }
    }
    if (usedDefault != nullptr)
        *usedDefault = used;
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: UTF-8 never yields more UTF-16 units than it has bytes, even when bad
    // bytes turn into U+FFFD.
    out.reserve(text.size());
    DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false,
               [&](char16_t c) { out.push_back(c); });
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // Only a starting size; Cyrillic, for example, needs two bytes per unit, and the string grows
    // as required.
    out.reserve(text.size());
    EncodeUtf8(text.data(), text.size(), false, [&](char c) { out.push_back(c); });
    return out;
}

// Null gives an empty string; otherwise the text must be NUL-terminated, and conversion stops at
// the first NUL.
std::string ToUtf8(const char16_t* text) {
    return text != nullptr ? ToUtf8(std::u16string_view(text)) : std::string();
}

std::u16string FromUtf8(const char* text) {
    return text != nullptr ? FromUtf8(std::string_view(text)) : std::u16string();
}

} // namespace q5
