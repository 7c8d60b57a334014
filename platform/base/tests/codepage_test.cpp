// Code page 1251 and UTF-8 conversions with the Windows conventions.
#include <platform/base.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

TEST(CodePageTest, AllCodesOf1251RoundTrip) {
    char all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    WCHAR wide[256];
    // The explicit count of 256 makes the zero at index 0 an ordinary character rather than a
    // terminator.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, all, 256, wide, 256), 256);
    char back[256];
    // Starts as TRUE so that the check below proves the call cleared it.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 256, back, 256, nullptr, &usedDefault), 256);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(std::string(back, 256), std::string(all, 256));
    EXPECT_EQ(wide[0x98], 0x0098); // undefined in 1251, kept as Windows keeps it
}

TEST(CodePageTest, TableAgreesWithTheCLibrary) {
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    ASSERT_NE(cd, iconv_t(-1));
    for (int i = 1; i < 256; ++i) {
        // The C library's table has no mapping for this code, so iconv would fail and stop the
        // test.
        if (i == 0x98)
            continue;
        char in[1] = {char(i)};
        char out[4] = {};
        char* pin = in;
        char* pout = out;
        size_t inLeft = 1, outLeft = 4;
        ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), size_t(-1)) << i;
        // UTF-16LE puts the low byte first. For 0xC6 the bytes are 0x16 and 0x04, giving 0x0416.
        // The unsigned casts keep a byte above 0x7F from being sign-extended into the high half.
        const char16_t expected = char16_t(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
        EXPECT_EQ(q5::Cp1251ToWide(static_cast<unsigned char>(i)), expected) << "code " << i;
    }
    iconv_close(cd);
}

TEST(CodePageTest, WideToAnsiConventions) {
    // Size query, the NUL with -1, a buffer too small, unmappable units.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"Жук", -1, nullptr, 0, nullptr, nullptr), 4);
    char buf[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"Жук", -1, buf, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(buf), "\xC6\xF3\xEA");
    // The text needs three bytes plus the NUL, so a buffer of 3 fails with 0 instead of returning
    // a cut string.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"Жук", -1, buf, 3, nullptr, nullptr), 0);
    // A source length of 0 is an error, not an empty conversion.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"Жук", 0, buf, 8, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(12345, 0, u"x", -1, buf, 8, nullptr, nullptr), 0);

    BOOL used = FALSE;
    // With an explicit length of 3 no NUL is written or counted, which is why the next check
    // passes the length itself.
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"a\u4E2Db", 3, buf, 8, nullptr, &used), 3);
    EXPECT_EQ(std::string(buf, 3), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\u4E2D", 1, buf, 8, "*", &used), 1);
    EXPECT_EQ(buf[0], '*');

    bool usedDefault = false;
    EXPECT_EQ(q5::ToCp1251(u"№ \u20AC \u0451", &usedDefault), "\xB9 \x88 \xB8");
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(q5::FromCp1251("\xC0\xFF\xA8"), u"АяЁ");
}

TEST(CodePageTest, Utf8BothWays) {
    const std::u16string text = u"Ж€\U0001F600a"; // 2-, 3- and 4-byte forms
    // The literal is split before "a" because a is a hex digit and would otherwise be read as part
    // of \x80.
    const std::string utf8 = "\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80" "a";
    EXPECT_EQ(q5::ToUtf8(text), utf8);
    EXPECT_EQ(q5::FromUtf8(utf8), text);

    char buf[16];
    // 2 + 3 + 4 + 1 bytes for the four characters, plus the NUL.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buf, 16, nullptr, nullptr), 11);
    EXPECT_EQ(std::string(buf), utf8);
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"x", -1, buf, 16, nullptr, &used), 0); // not allowed with UTF-8

    // A lone surrogate becomes U+FFFD, or fails when asked to.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    EXPECT_EQ(q5::ToUtf8(lone), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, buf, 16, nullptr, nullptr), 0);

    // Ill-formed UTF-8: each bad piece gives one U+FFFD.
    WCHAR wide[16];
    // C0 can never start a sequence, so C0 and AF count as two pieces. E2 82 is a valid start cut
    // short by c and counts as one. ED A0 80 would encode a surrogate: ED rejects A0 as its second
    // byte, which leaves three pieces.
    const char bad[] = "a\xC0\xAF" "b\xE2\x82" "c\xED\xA0\x80";
    // The -1 length makes n include the NUL, so the nine converted units are compared through n -
    // 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, bad, -1, wide, 16);
    EXPECT_EQ(std::u16string(wide, size_t(n - 1)), u"a\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, -1, wide, 16), 0);
    // The character beyond U+FFFF takes two units, so four characters give 5; a buffer of 4 then
    // fails.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), nullptr, 0), 5);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), wide, 4), 0);
}

TEST(CodePageTest, ConversionHelpers) {
    // The converter is a temporary that lives to the end of the full expression, long enough for
    // std::string to copy its text.
    EXPECT_EQ(std::string(CW2A(u"Жук")), "\xC6\xF3\xEA");
    EXPECT_EQ(std::string(CW2A(u"Жук", CP_UTF8)), "\xD0\x96\xD1\x83\xD0\xBA");
    EXPECT_EQ(std::u16string(CA2W("\xC6\xF3\xEA")), u"Жук");
    EXPECT_EQ(std::u16string(CA2W("\xD0\x96", CP_UTF8)), u"Ж");
}

} // namespace
