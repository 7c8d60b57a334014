// The Windows printf engine: each row is a format call and the text Windows
// produces for it.
#include <platform/base.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <clocale>

namespace {

// Wraps Format so that a table row can be one expression. Arguments are taken by reference and
// handed on with their own types, which lets a row pass a CString directly.
template <class... A>
CString F(LPCTSTR format, const A&... args) {
    CString s;
    s.Format(format, args...);
    return s;
}

// The narrow counterpart of F, with a CStringA as the target.
template <class... A>
CStringA FA(LPCSTR format, const A&... args) {
    CStringA s;
    s.Format(format, args...);
    return s;
}

// A row of the wide table; the call is stored and runs in the loop after the whole table is built.
struct WideCase {
    const char16_t* expected;
    std::function<CString()> call;
};

TEST(FormatTest, WideFormatMatchesWindows) {
    const CString name(u"Иван");
    const char cp1251Word[] = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет" in 1251
    // Rows worth tracing: %4.2s first cuts the text to 2 characters and then pads it to 4. %hd
    // keeps the low 16 bits, 70000 - 65536 = 4464, and %hhd reads 255 as -1. %5.3d makes 007 and
    // then pads to 5. A width of -5 through the star means left alignment in 5. An unknown
    // conversion such as %y is copied as it stands, %n prints nothing and leaves its null pointer
    // alone, and a lone percent sign at the end disappears.
    const WideCase cases[] = {
        // Strings and characters: %s/%c wide, %S/%C narrow (1251) in a wide format.
        {u"Иван", [&] { return F(u"%s", (LPCTSTR)name); }},
        {u"[Иван]", [&] { return F(u"[%s]", name); }}, // a CString itself, as in MFC
        {u"Привет", [&] { return F(u"%S", cp1251Word); }},
        {u"Привет", [&] { return F(u"%hs", cp1251Word); }},
        {u"Иван", [&] { return F(u"%ls", name); }},
        {u"Иван", [&] { return F(u"%ws", name); }},
        {u"Ж", [] { return F(u"%c", u'Ж'); }},
        {u"Ж", [] { return F(u"%C", '\xC6'); }},
        {u"Ж", [] { return F(u"%hc", '\xC6'); }},
        {u"Ж", [] { return F(u"%lc", u'Ж'); }},
        {u"(null)", [] { return F(u"%s", (LPCTSTR) nullptr); }},
        {u"(null)", [] { return F(u"%S", (LPCSTR) nullptr); }},
        {u"  Ив|", [&] { return F(u"%4.2s|", name); }},
        {u"Ив  |", [&] { return F(u"%-4.2s|", name); }},
        {u"00ab", [] { return F(u"%04s", u"ab"); }}, // Windows pads strings with zeros
        {u"   x", [] { return F(u"%4c", u'x'); }},
        // Integers and the Windows length modifiers.
        {u"42", [] { return F(u"%d", 42); }},
        {u"-5", [] { return F(u"%ld", LONG(-5)); }},
        {u"4294967295", [] { return F(u"%lu", DWORD(0xFFFFFFFF)); }},
        {u"-9223372036854775808", [] { return F(u"%I64d", INT64_MIN); }},
        {u"18446744073709551615", [] { return F(u"%I64u", UINT64_MAX); }},
        {u"10000000000", [] { return F(u"%I64x", 0x10000000000LL); }},
        {u"1099511627776", [] { return F(u"%lld", 1LL << 40); }},
        {u"-1", [] { return F(u"%I32d", -1); }},
        {u"1099511627776", [] { return F(u"%Id", INT_PTR(1) << 40); }},
        {u"4464", [] { return F(u"%hd", 70000); }},
        {u"65535", [] { return F(u"%hu", -1); }},
        {u"-1", [] { return F(u"%hhd", 255); }},
        {u"4294967295", [] { return F(u"%u", -1); }},
        {u"ff FF 0xff 0XFF 377 0377", [] { return F(u"%x %X %#x %#X %o %#o", 255, 255, 255, 255, 255, 255); }},
        {u"+7 -7  7", [] { return F(u"%+d %+d % d", 7, -7, 7); }},
        {u"00042|42   |   42", [] { return F(u"%05d|%-5d|%5d", 42, 42, 42); }},
        {u"  007", [] { return F(u"%5.3d", 7); }},
        {u"   42|42   ", [] { return F(u"%*d|%*d", 5, 42, -5, 42); }},
        {u"3.14", [] { return F(u"%.*f", 2, 3.14159); }},
        {u"3.141590", [] { return F(u"%.*f", -1, 3.14159); }}, // negative precision: as omitted
        // Floating point as the C library writes it.
        {u"3.141593", [] { return F(u"%f", 3.1415926); }},
        {u" 3.142", [] { return F(u"%6.3f", 3.1415926); }},
        {u"1.500000e+10 1.5E+10", [] { return F(u"%e %.1E", 1.5e10, 1.5e10); }},
        {u"0.0001 1e-05 1E+06", [] { return F(u"%g %g %G", 0.0001, 0.00001, 1e6); }},
        {u"12.5%", [] { return F(u"%.1f%%", 12.5f); }},
        {u"-0.000", [] { return F(u"%.3f", -0.0); }},
        // Others.
        {u"0000000000001234", [] { return F(u"%p", reinterpret_cast<void*>(0x1234)); }},
        {u"100%", [] { return F(u"100%%"); }},
        {u"a%yb", [] { return F(u"a%yb"); }},
        {u"ab", [] { return F(u"a%nb", static_cast<int*>(nullptr)); }},
        {u"trailing", [] { return F(u"trailing%"); }},
        // The same modifiers where a string or non-ASCII text takes the format
        // through the full engine rather than all at once.
        {u"x|-9223372036854775808|-5|4464|  3.14|   42|ff",
         [] { return F(u"%s|%I64d|%ld|%hd|%6.2f|%*d|%x", u"x", INT64_MIN, LONG(-5), 70000, 3.14159, 5, 42, 255); }},
        {u"Ж=-1 4294967295 1099511627776 +7.0e+00", [] { return F(u"Ж=%I32d %lu %Id %+.1e", -1, DWORD(0xFFFFFFFF), INT_PTR(1) << 40, 7.0); }},
        // A statistics line of the kind the instrument prints.
        {u"14.12.2026 08:05:09  ES=3 SES=0 UAS=10  99.625%",
         [] { return F(u"%02d.%02d.%04d %02d:%02d:%02d  ES=%d SES=%d UAS=%d  %5.3f%%", 14, 12, 2026, 8, 5, 9, 3, 0, 10, 99.625); }},
    };
    // The failure message is a narrow stream, so the expected text is converted to UTF-8 to
    // identify the row.
    for (const WideCase& c : cases) {
        const CString got = c.call();
        EXPECT_EQ(std::u16string(got.GetString()), std::u16string(c.expected)) << q5::ToUtf8(c.expected);
    }
}

TEST(FormatTest, NarrowFormatTakesTheOtherWidths) {
    const CString wide(u"Жук");
    // In a narrow format %s takes narrow text and %S wide text, the reverse of the wide format;
    // the wide argument is converted to 1251.
    EXPECT_EQ(std::string(FA("%s|%S", "abc", wide).GetString()), "abc|\xC6\xF3\xEA");
    // The h and l prefixes fix the width whatever the format's own is, while %C swaps as %S does.
    EXPECT_EQ(std::string(FA("%hs|%ls|%c|%C", "x", u"Ё", 'y', u'ё').GetString()), "x|\xA8|y|\xB8");
    EXPECT_EQ(std::string(FA("%S", u"\u4E2D").GetString()), "?"); // not in 1251
    // 2.25 is exactly representable, so one decimal is a true tie and goes to the even digit, 2.2.
    EXPECT_EQ(std::string(FA("%5.1f|%-3d|", 2.25, 7).GetString()), "  2.2|7  |");
}

TEST(FormatTest, FormatsBuiltAtRunTimeAndAppending) {
    CString spec;
    // The doubled percent sign gives one, and %d supplies the precision, which builds %.3f.
    spec.Format(u"%%.%df", 3);
    EXPECT_EQ(spec, u"%.3f");
    CString s;
    s.Format(spec, 2.0 / 3.0);
    EXPECT_EQ(s, u"0.667");

    // The format may be the string itself.
    s = u"<%d>";
    // The format pointer leads into the buffer that receives the result, so the output has to be
    // complete before the old text is replaced.
    s.Format(s, 5);
    EXPECT_EQ(s, u"<5>");

    s.AppendFormat(u"%s%d", u"-", 6);
    EXPECT_EQ(s, u"<5>-6");
    // The same overlap when appending: the string grows while its old text is still the format.
    // That text has no percent sign, so it is copied unchanged.
    s.AppendFormat(s);
    EXPECT_EQ(s, u"<5>-6<5>-6");
}

TEST(FormatTest, FormatFromStringTable) {
    q5::RegisterString(61001, u"%d files");
    CString s;
    // An unsigned id in place of a pointer makes Format fetch its format text from the string
    // table.
    s.Format(61001u, 3);
    EXPECT_EQ(s, u"3 files");
}

// A C-style variadic function is needed to get a real va_list. Unlike F, it passes no type
// information, so each argument must match its conversion exactly.
CString ViaFormatV(LPCTSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    CString s;
    s.FormatV(format, ap);
    // The list must stay open until FormatV has read it, and it has to be closed in the function
    // that started it.
    va_end(ap);
    return s;
}

TEST(FormatTest, FormatVTakesAVaList) {
    // 2^33 does not fit in 32 bits, so a value read at half its width would show up here.
    EXPECT_EQ(ViaFormatV(u"%s=%I64d", u"n", 1LL << 33), u"n=8589934592");
}

TEST(FormatTest, BufferFunctionsCutAsWindowsDoes) {
    TCHAR buf[8];
    // _sntprintf: no NUL when the text fills the buffer; -1 when cut.
    std::fill(std::begin(buf), std::end(buf), u'#');
    // Three digits and the NUL fit in 4, so the text can be read as an ordinary string.
    EXPECT_EQ(_sntprintf(buf, 4, u"%d", 123), 3);
    EXPECT_EQ(std::u16string(buf), u"123");
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(_sntprintf(buf, 3, u"%d", 123), 3);
    // The length is given because there is no terminator; the marker at index 3 proves that
    // nothing was written past the count.
    EXPECT_EQ(std::u16string(buf, 4), u"123#");
    // The first three digits are still stored, so the buffer holds 123 even though the call
    // reports failure.
    EXPECT_EQ(_sntprintf(buf, 3, u"%d", 12345), -1);
    EXPECT_EQ(std::u16string(buf, 4), u"123#");
    // ISO swprintf: always terminated within the count.
    EXPECT_EQ(swprintf(buf, 4, u"%s", u"abcdef"), -1);
    // The count of 4 includes the NUL, leaving room for three characters.
    EXPECT_EQ(std::u16string(buf), u"abc");
    // _stprintf_s: a text that does not fit leaves "".
    EXPECT_EQ(_stprintf_s(buf, u"%s", u"12345678"), -1);
    EXPECT_EQ(buf[0], 0);
    // Seven characters and the NUL fill the buffer of 8 exactly, one character fewer than the
    // failing call above.
    EXPECT_EQ(_stprintf_s(buf, u"%s", u"1234567"), 7);
    EXPECT_EQ(std::u16string(buf), u"1234567");
    // _stprintf and the counted-less swprintf take a CString for %s.
    const CString s(u"Жук");
    EXPECT_EQ(_stprintf(buf, u"%s!", s), 4);
    EXPECT_EQ(std::u16string(buf), u"Жук!");
    EXPECT_EQ(swprintf(buf, u"%03d", 7), 3);
    EXPECT_EQ(std::u16string(buf), u"007");
}

} // namespace

namespace {

// Numbers must come out the same whether a format goes through the engine
// all at once (ASCII text and numbers only) or conversion by conversion (a
// non-ASCII character forces that), and the same as the C library's.
template <class V>
void ExpectAllPathsAgree(const std::string& spec, bool starWidth, bool starPrecision, V value) {
    // Copying char by char is a valid widening because the specifications are plain ASCII.
    const std::u16string wide(spec.begin(), spec.end());
    // The added letter is the one difference between the two formats, so any other difference in
    // the output comes from the engine.
    const std::u16string slowFormat = u"Ж" + wide;
    char expected[256];
    CString fast, slow;
    if (starWidth && starPrecision) {
        // Star arguments come before the value, width first. The -7 means left alignment in a
        // field of 7, so this branch also covers a negative width; the others use a width of 9 or
        // a precision of 4.
        std::snprintf(expected, sizeof expected, spec.c_str(), -7, 2, value);
        fast.Format(wide.c_str(), -7, 2, value);
        slow.Format(slowFormat.c_str(), -7, 2, value);
    } else if (starWidth) {
        std::snprintf(expected, sizeof expected, spec.c_str(), 9, value);
        fast.Format(wide.c_str(), 9, value);
        slow.Format(slowFormat.c_str(), 9, value);
    } else if (starPrecision) {
        std::snprintf(expected, sizeof expected, spec.c_str(), 4, value);
        fast.Format(wide.c_str(), 4, value);
        slow.Format(slowFormat.c_str(), 4, value);
    } else {
        std::snprintf(expected, sizeof expected, spec.c_str(), value);
        fast.Format(wide.c_str(), value);
        slow.Format(slowFormat.c_str(), value);
    }
    const std::string exp(expected);
    EXPECT_EQ(fast, CString(std::u16string(exp.begin(), exp.end()))) << spec;
    // fast was just compared with the C library, so agreement here ties the slow path to it as
    // well.
    EXPECT_EQ(slow, u"Ж" + fast) << spec;
}

TEST(FormatTest, NumbersAgreeAcrossEnginePathsAndTheCLibrary) {
    // Combines each flag set with each width and precision. Some flags cancel others, as the minus
    // does the zero in "-0", and both engine paths have to resolve that alike.
    const char* flags[] = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0"};
    const char* widths[] = {"", "6", "*"};
    const char* precisions[] = {"", ".0", ".3", ".*"};
    for (const char* f : flags) {
        for (const char* w : widths) {
            for (const char* p : precisions) {
                // A star in the specification consumes an int argument, so these two flags must
                // match the text or the value would be read from the wrong place.
                const bool sw = w[0] == '*', sp = std::string(p) == ".*";
                for (char conv : std::string("diuxXo")) {
                    // -42 also goes through the unsigned conversions, where %x prints ffffffd6.
                    // Zero with a precision of .0 prints no digits at all.
                    for (int v : {0, 7, -42, 123456}) {
                        // With "-", "*", ".3" and d this gives [%-*.3d]. The brackets make leading
                        // and trailing padding visible.
                        const std::string spec = std::string("[%") + f + w + p + conv + "]";
                        ExpectAllPathsAgree(spec, sw, sp, v);
                    }
                }
                for (char conv : std::string("eEfgGa")) {
                    // The very small and very large values make %g switch to exponent form, and
                    // the negative one tests the sign against the flags and padding.
                    for (double v : {0.0, -1.5, 3.14159265, 1e-7, 6.02e23}) {
                        const std::string spec = std::string("[%") + f + w + p + conv + "]";
                        ExpectAllPathsAgree(spec, sw, sp, v);
                    }
                }
            }
        }
    }
}

} // namespace

namespace {

TEST(FormatTest, DecimalPointIsAPointWhateverTheLocale) {
    // Changes the locale for the whole process. On failure it returns null and changes nothing, so
    // skipping needs no restoring.
    const char* russian = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    if (russian == nullptr)
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    char probe[16];
    // Shows that the locale really took effect; without it the test could pass with a point
    // everywhere.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    CString s;
    s.Format(u"%.1f %s %.2f", 1.5, u"x", 2.25);
    // Restored as soon as both texts are made, before the checks, so that later number formatting
    // in the process is not affected.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(probe, "1,5"); // the C library follows the locale ...
    EXPECT_EQ(s, u"1.5 x 2.25"); // ... Format does not
}

} // namespace
