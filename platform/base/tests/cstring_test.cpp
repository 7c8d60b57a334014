// CString members, case folding and the TCHAR string functions.
#include <platform/base.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the member table: a label for failures, a call returning the resulting string, and
// the text it must equal.
struct MemberCase {
    const char* what;
    std::function<CString()> call;
    const char16_t* expected;
};

TEST(CStringTest, MembersMatchMfc) {
    // Being const, s cannot be altered by a row, so rows that modify a string work on a copy or on
    // their own local and the order of rows does not matter.
    const CString s(u"Hello, World");
    const MemberCase cases[] = {
        {"Left", [&] { return s.Left(5); }, u"Hello"},
        {"Left past end", [&] { return s.Left(99); }, u"Hello, World"},
        {"Left negative", [&] { return s.Left(-1); }, u""},
        {"Mid", [&] { return s.Mid(7); }, u"World"},
        {"Mid count", [&] { return s.Mid(7, 3); }, u"Wor"},
        {"Mid count past end", [&] { return s.Mid(10, 9); }, u"ld"},
        {"Mid start past end", [&] { return s.Mid(40, 2); }, u""},
        {"Mid negative start", [&] { return s.Mid(-3, 2); }, u"He"},
        {"Right", [&] { return s.Right(5); }, u"World"},
        {"Right past end", [&] { return s.Right(50); }, u"Hello, World"},
        {"SpanIncluding", [&] { return s.SpanIncluding(u"HeLl"); }, u"Hell"},
        {"SpanExcluding", [&] { return s.SpanExcluding(u",;"); }, u"Hello"},
        {"MakeReverse", [&] { return CString(s).MakeReverse(); }, u"dlroW ,olleH"},
        {"Trim", [] { return CString(u" \t x y \r\n").Trim(); }, u"x y"},
        {"TrimLeft chars", [] { return CString(u"--=x=-").TrimLeft(u"-="); }, u"x=-"},
        {"TrimRight char", [] { return CString(u"x..").TrimRight(u'.'); }, u"x"},
        {"Trim set", [] { return CString(u"[x]").Trim(u"[]"); }, u"x"},
        {"Replace text", [] { CString t(u"a.b.c"); t.Replace(u".", u"::"); return t; }, u"a::b::c"},
        {"Replace longer by none", [] { CString t(u"aXXbXX"); t.Replace(u"XX", u""); return t; }, u"ab"},
        {"Replace char", [] { CString t(u"a.b.c"); t.Replace(u'.', u'/'); return t; }, u"a/b/c"},
        {"Remove", [] { CString t(u"a-b--c"); t.Remove(u'-'); return t; }, u"abc"},
        {"Insert", [] { CString t(u"ac"); t.Insert(1, u'b'); return t; }, u"abc"},
        {"Insert past end appends", [] { CString t(u"ab"); t.Insert(9, u"cd"); return t; }, u"abcd"},
        {"Delete", [] { CString t(u"abcdef"); t.Delete(1, 2); return t; }, u"adef"},
        {"Delete past end", [] { CString t(u"abc"); t.Delete(2, 10); return t; }, u"ab"},
        {"Concatenation", [&] { return u"<" + s.Left(1) + u'|' + CString(u"x") + u">"; }, u"<H|x>"},
        {"From 1251", [] { return CString("\xCF\xF0\xE8"); }, u"При"},
        {"From CStringA", [] { return CString(CStringA("\xC6")); }, u"Ж"},
        {"Repeat", [] { return CString(u'=', 3); }, u"==="},
    };
    // Both sides become std::u16string, so the check does not lean on CString's own comparison
    // operators, which have tests elsewhere.
    for (const MemberCase& c : cases)
        EXPECT_EQ(std::u16string(c.call().GetString()), std::u16string(c.expected)) << c.what;
}

TEST(CStringTest, SearchAndCounts) {
    const CString s(u"a/b/c.txt");
    EXPECT_EQ(s.Find(u'/'), 1);
    // The search includes the start index and the result still counts from the beginning of the
    // string, not from the start index.
    EXPECT_EQ(s.Find(u'/', 2), 3);
    // A start beyond the end finds nothing; it does not throw.
    EXPECT_EQ(s.Find(u'/', 99), -1);
    EXPECT_EQ(s.Find(u"c.t"), 4);
    EXPECT_EQ(s.Find(u"zz"), -1);
    EXPECT_EQ(s.ReverseFind(u'/'), 3);
    EXPECT_EQ(s.ReverseFind(u'#'), -1);
    // The earliest character of s that is in the set wins, whatever the order of the set: c at 4
    // comes before the dot at 5.
    EXPECT_EQ(s.FindOneOf(u".c"), 4);

    CString t(u"x.y.z");
    // Returns the number of replacements. Inserted text is not searched again, or replacing a dot
    // with two would never end.
    EXPECT_EQ(t.Replace(u".", u".."), 2);
    EXPECT_EQ(t, u"x..y..z");
    // An empty search text matches nowhere and leaves the string alone.
    EXPECT_EQ(t.Replace(u"", u"?"), 0);
    // The next three results differ in kind: Remove returns the characters removed (4, leaving
    // xyz), while Insert and Delete return the new length (3 + 2 = 5, then 5 - 2 = 3).
    EXPECT_EQ(t.Remove(u'.'), 4);
    EXPECT_EQ(t.Insert(0, u"<<"), 5);
    EXPECT_EQ(t.Delete(0, 2), 3);
}

TEST(CStringTest, TokenizeWalksTheTokens) {
    const CString s(u";;a;bb;;c;");
    std::vector<std::u16string> tokens;
    int pos = 0;
    // Tokenize moves pos past each token and sets it to -1 once no token is left, so the loop
    // tests pos after the call rather than the token. Leading, doubled and trailing separators
    // give no empty tokens.
    for (CString tok = s.Tokenize(u";", pos); pos != -1; tok = s.Tokenize(u";", pos))
        tokens.push_back(tok.GetString());
    EXPECT_EQ(tokens, (std::vector<std::u16string>{u"a", u"bb", u"c"}));
}

TEST(CStringTest, BufferAccess) {
    CString s(u"abc");
    // The argument counts characters without the terminator; the copied text is exactly 11 long.
    TCHAR* p = s.GetBuffer(11);
    _tcscpy(p, u"longer text");
    // Until ReleaseBuffer runs, the string does not know its new length. Without an argument it
    // takes the length from the first NUL.
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"longer text");
    // Asking for less than the current length does not shorten the text, so p still begins with
    // "lon" and the zero written at index 2 leaves "lo".
    p = s.GetBuffer(3);
    p[2] = 0;
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s, u"lo");
    // Sets the length to 4 at once and keeps "lo"; the two new positions have to be written before
    // they are read.
    p = s.GetBufferSetLength(4);
    p[2] = u'x';
    p[3] = u'y';
    // An explicit length overrides the search for a NUL and cuts off the y.
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, u"lox");
    EXPECT_EQ(s.GetLength(), 3);
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, ElementAccessOutOfRangeThrows) {
    CString s(u"ab");
    EXPECT_EQ(s[1], u'b');
    s.SetAt(0, u'x');
    EXPECT_EQ(s.GetAt(0), u'x');
    // Index 2 equals the length. It would name the terminator in a plain array, but GetAt refuses
    // it.
    for (int index : {-1, 2, 100}) {
        try {
            s.GetAt(index);
            ADD_FAILURE() << index;
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
}

TEST(CStringTest, ComparisonAndCaseFolding) {
    // The result is exactly -1, 0 or 1, not merely a sign, so callers may compare it with those
    // values.
    EXPECT_EQ(CString(u"abc").Compare(u"abd"), -1);
    EXPECT_EQ(CString(u"abc").Compare(u"abc"), 0);
    EXPECT_EQ(CString(u"b").Compare(u"abc"), 1);
    EXPECT_EQ(CString(u"B").Compare(u"a"), -1); // ordinal
    EXPECT_EQ(CString(u"ПРИВЕТ, Ёж").CompareNoCase(u"привет, ёЖ"), 0);
    // The two cases lie in different blocks, U+0178 and U+00FF, so a fixed offset within Latin-1
    // would miss the pair.
    EXPECT_EQ(CString(u"Ÿ").CompareNoCase(u"ÿ"), 0);
    // The underscore is 0x5F, between A (0x41) and a (0x61); folding to upper case would reverse
    // this result.
    EXPECT_EQ(CString(u"_").CompareNoCase(u"A"), -1); // folds to lower case, as _wcsicmp
    EXPECT_EQ(CString(u"Б").CompareNoCase(u"а"), 1);
    EXPECT_TRUE(CString(u"a") < u"b");
    EXPECT_TRUE(u"b" > CString(u"a"));
    EXPECT_TRUE(CString(u"x") == u"x");
    EXPECT_TRUE(u"x" != CString(u"y"));
    EXPECT_EQ(_tcsicmp(u"ЯБЛОКО", u"яблоко"), 0);
    EXPECT_EQ(lstrcmpi(u"Ёлка", u"ёЛКА"), 0);

    CString mixed(u"abcXYZ àÿÀ ЖжЁёЎўҐґ ß 7");
    // Case mapping is one unit to one unit and keeps the length: ß has no single-unit capital here
    // and stays as it is.
    EXPECT_EQ(CString(mixed).MakeUpper(), u"ABCXYZ ÀŸÀ ЖЖЁЁЎЎҐҐ ß 7");
    EXPECT_EQ(CString(mixed).MakeLower(), u"abcxyz àÿà жжёёўўґґ ß 7");
    // The narrow class folds by code page 1251, where the pairs are E0/C0, E1/C1 and B8/A8.
    CStringA narrow("\xE0\xE1\xB8 ab"); // "аб" + "ё" in 1251
    EXPECT_EQ(std::string(narrow.MakeUpper().GetString()), "\xC0\xC1\xA8 AB");
}

TEST(CStringTest, CaseMapsOverTheCyrillicBlock) {
    // This row of capitals has its small letters 0x50 higher, for example U+0401 and U+0451. The
    // basic alphabet in the next loop uses 0x20.
    for (char16_t c = 0x0400; c <= 0x040F; ++c) {
        EXPECT_EQ(q5::ToLower(c), c + 0x50);
        EXPECT_EQ(q5::ToUpper(char16_t(c + 0x50)), c);
    }
    for (char16_t c = 0x0410; c <= 0x042F; ++c) {
        EXPECT_EQ(q5::ToLower(c), c + 0x20);
        EXPECT_EQ(q5::ToUpper(char16_t(c + 0x20)), c);
    }
    // The multiplication and division signs are 0x20 apart, in the midst of the Latin-1 letters,
    // so a plain range rule would turn one into the other.
    EXPECT_EQ(q5::ToUpper(u'×'), u'×');
    EXPECT_EQ(q5::ToLower(u'÷'), u'÷');
}

TEST(CStringTest, LoadStringAndAnsiConversion) {
    q5::RegisterString(61002, u"Ошибка");
    CString s;
    EXPECT_TRUE(s.LoadString(61002));
    EXPECT_EQ(s, u"Ошибка");
    // s still holds the text from the previous load, so the next check shows that a failed load
    // empties it.
    EXPECT_FALSE(s.LoadString(61003));
    EXPECT_TRUE(s.IsEmpty());
    // The id travels inside a pointer value, so the constructor must recognize it and look it up
    // instead of reading memory at that address.
    EXPECT_EQ(CString(MAKEINTRESOURCE(61002)), u"Ошибка");

    CStringA a(CString(u"Ж\u4E2D"));
    EXPECT_EQ(std::string(a.GetString()), "\xC6?");
    CStringA b;
    b = u"ё";
    EXPECT_EQ(std::string(b.GetString()), "\xB8");
}

TEST(CStringTest, TcharFunctions) {
    EXPECT_EQ(_ttoi(u"  -42xyz"), -42);
    // Values out of range are clamped, not wrapped.
    EXPECT_EQ(_ttoi(u"99999999999"), INT_MAX);
    TCHAR* end = nullptr;
    const TCHAR text[] = u"0x1Fz";
    EXPECT_EQ(_tcstol(text, &end, 16), 0x1F);
    // end points at the first character not used: 0x1F takes four, leaving z.
    EXPECT_EQ(end, text + 4);
    // The limit is that of a 32-bit LONG, even on a platform where the C long is wider.
    EXPECT_EQ(_tcstol(u"-9999999999", nullptr, 10), LONG(INT32_MIN));
    // A minus sign is accepted and the value is negated modulo 2^32.
    EXPECT_EQ(_tcstoul(u"-1", nullptr, 10), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(_tstof(u" 2.5e3ж"), 2500.0);
    const TCHAR num[] = u"1.25Ж";
    EXPECT_DOUBLE_EQ(_tcstod(num, &end), 1.25);
    EXPECT_EQ(end, num + 4);

    TCHAR buf[40];
    EXPECT_EQ(std::u16string(_itot(-123, buf, 10)), u"-123");
    EXPECT_EQ(std::u16string(_itot(255, buf, 16)), u"ff");
    // Outside base 10 the value is printed as its unsigned 32-bit pattern, without a minus sign.
    EXPECT_EQ(std::u16string(_itot(-1, buf, 16)), u"ffffffff");
    EXPECT_EQ(std::u16string(_i64tot(-(1LL << 40), buf, 10)), u"-1099511627776");

    EXPECT_EQ(lstrlen(nullptr), 0);
    // The count of 4 includes the terminator, so three characters are copied.
    EXPECT_EQ(std::u16string(lstrcpyn(buf, u"abcdef", 4)), u"abc");
    _tcscpy(buf, u"ab");
    _tcscat(buf, u"cd");
    EXPECT_EQ(_tcslen(buf), 4u);
    EXPECT_EQ(_tcschr(buf, u'c'), buf + 2);
    EXPECT_EQ(_tcsrchr(u"a/b/c", u'/') - u"a/b/c", 3);
    EXPECT_EQ(_tcsstr(buf, u"bc"), buf + 1);
    EXPECT_EQ(_tcsstr(buf, u"x"), nullptr);
    EXPECT_LT(_tcscmp(u"a", u"b"), 0);
    EXPECT_EQ(_tcsncmp(u"abX", u"abY", 2), 0);
    _tcsncpy(buf, u"xy", 5);
    EXPECT_EQ(buf[4], 0);
}

} // namespace
