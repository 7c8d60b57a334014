// Packed times, session folder paths, date, duration and number texts of CL.
#include "CL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks CL's conversions between times, packed numbers, session folder paths and display texts,
// and its number formatting and padding. Most tests run a table of cases through one function.
// Time builds the inputs with weekday and milliseconds at zero, and Same compares results with
// them, so both directions of the packed and path forms can be checked against one value.
SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s) {
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    return st;
}

// Weekday and milliseconds count too, so a restored time must have both at zero to equal one built
// by Time.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
           a.wMilliseconds == b.wMilliseconds;
}

TEST(PackedTime, KnownValuesAndRoundTrip) {
    struct Case {
        SYSTEMTIME st;
        int packed;
    };
    // The packed form counts seconds from 2007 with 31 days in every month, so a year has 372 days
    // or 32140800 seconds. For 2012-03-05 14:07:09 that is 5 * 32140800 + 2 * 2678400 + 4 * 86400
    // + 50829 = 166457229. This is why even 31 February survives the round trip. Earlier years are
    // negative, and 2073 is the last year that begins within a 32-bit int.
    const Case cases[] = {
        {Time(2007, 1, 1, 0, 0, 0), 0},
        {Time(2012, 3, 5, 14, 7, 9), 166457229},
        {Time(2008, 1, 1, 0, 0, 1), 32140801},
        {Time(2007, 2, 31, 23, 59, 59), 2678400 + 30 * 86400 + 86399},
        {Time(2073, 1, 1, 0, 0, 0), 66 * 32140800},
        // Before 2007 (a clock that lost its setting).
        {Time(2006, 12, 31, 23, 59, 59), -1},
        {Time(2000, 5, 5, 12, 0, 0), -213883200},
        {Time(1941, 1, 1, 0, 0, 0), -2121292800},
    };
    for (const auto& c : cases) {
        SYSTEMTIME in = c.st;
        // Weekday and milliseconds are set to show that packing ignores them.
        in.wDayOfWeek = 3;
        in.wMilliseconds = 999;
        EXPECT_EQ(CL::PMSaveTime(in), c.packed);
        SYSTEMTIME out;
        // Filled with ones so that a field PMRestoreTime leaves unwritten makes Same fail.
        memset(&out, 0xFF, sizeof out);
        CL::PMRestoreTime(c.packed, out);
        EXPECT_TRUE(Same(out, c.st)) << c.packed;
    }
}

TEST(SessionPath, FromTimeAndBack) {
    CString path;
    CL::SysTimeToPath(Time(2012, 3, 5, 14, 7, 9), path);
    EXPECT_EQ(path, CString(_T("2012_03\\2012_03_05\\14_07_09\\")));
    SYSTEMTIME st;
    // The reader takes the time from the end of the path, so the folders in front do not matter.
    CString full = CString(_T("\\SD_CARD\\Korvane\\E1\\DATA\\")) + path;
    EXPECT_TRUE(CL::PMReadSystemTimeFromPath(&full, st));
    EXPECT_TRUE(Same(st, Time(2012, 3, 5, 14, 7, 9)));
}

TEST(SessionPath, ReadTimeChecksTheRanges) {
    struct Case {
        const TCHAR* path;
        bool ok;
    };
    // Years 2007 to 2050 are accepted, and the closing backslash is required: the same last second
    // of 2050 fails without it.
    const Case cases[] = {
        {u"\\D\\2006_12\\2006_12_31\\23_59_59\\", false},
        {u"\\D\\2050_12\\2050_12_31\\23_59_59\\", true},
        {u"\\D\\2051_01\\2051_01_01\\00_00_00\\", false},
        {u"\\D\\2050_12\\2050_12_31\\23_59_59", false},
        {u"\\D\\2012_13\\2012_13_01\\00_00_00\\", false},
        {u"\\D\\2012_01\\2012_01_00\\00_00_00\\", false},
        {u"\\D\\2012_01\\2012_01_31\\24_00_00\\", false},
        {u"\\D\\2012_01\\2012_01_31\\23_60_00\\", false},
        {u"\\D\\2012_01\\2012_01_31\\23_59_60\\", false},
        {u"2012_01_31\\23_59_5\\", false},  // shorter than a session folder
        {u"", false},
    };
    for (const auto& c : cases) {
        CString path(c.path);
        SYSTEMTIME st;
        EXPECT_EQ(CL::PMReadSystemTimeFromPath(&path, st), c.ok) << std::string(path.GetLength(), ' ');
    }
    SYSTEMTIME st;
    EXPECT_FALSE(CL::PMReadSystemTimeFromPath(nullptr, st));
}

TEST(SessionPath, PathIsSeance) {
    // Only the last folder name decides, by its shape of three digit pairs joined by underscores.
    // One closing separator of either kind is allowed, two are not.
    EXPECT_TRUE(CL::PathIsSeance(_T("\\A\\2012_03\\2012_03_05\\14_07_09")));
    EXPECT_TRUE(CL::PathIsSeance(_T("\\A\\2012_03\\2012_03_05\\14_07_09\\")));
    EXPECT_TRUE(CL::PathIsSeance(_T("/A/2012_03/2012_03_05/14_07_09/")));
    EXPECT_TRUE(CL::PathIsSeance(_T("14_07_09")));
    EXPECT_FALSE(CL::PathIsSeance(_T("\\A\\2012_03\\2012_03_05")));
    EXPECT_FALSE(CL::PathIsSeance(_T("\\A\\14_07_09\\\\")));
    EXPECT_FALSE(CL::PathIsSeance(_T("\\A\\14-07-09")));
    EXPECT_FALSE(CL::PathIsSeance(_T("")));
    EXPECT_FALSE(CL::PathIsSeance(nullptr));
}

TEST(DateTexts, SystemTimeAndCTime) {
    SYSTEMTIME st = Time(2012, 3, 14, 9, 5, 0);
    CString text;
    // The last argument is the number of year digits, 2 or 4.
    CL::PMDateTimeFormat(&st, text, 2);
    EXPECT_EQ(text, CString(_T("14/03/12 09:05:00")));
    CL::PMDateTimeFormat(&st, text, 4);
    EXPECT_EQ(text, CString(_T("14/03/2012 09:05:00")));

    CTime t(2012, 3, 14, 9, 5, 7);
    const std::pair<int, const TCHAR*> kinds[] = {
        {0, u"14/03/12 09:05:07"}, {1, u"14/03/12"}, {2, u"09:05:07"}, {3, u"09:05"}, {4, u"unchanged"}};
    for (const auto& [kind, expected] : kinds) {
        // Preset so that kind 4, which is not known, can be seen to leave the text alone.
        text = _T("unchanged");
        CL::PMDateTimeFormatC(&t, text, kind);
        EXPECT_EQ(text, CString(expected)) << kind;
    }
    // PMSaveDate drops the time of day: 09:05:07 packs like midnight of the same date.
    EXPECT_EQ(CL::PMSaveDate(&t), CL::PMSaveTime(Time(2012, 3, 14, 0, 0, 0)));
}

TEST(DurationTexts, DayHourMinute) {
    struct Case {
        __int64 seconds;
        bool shortForm;
        const TCHAR* text;
    };
    // The short form leaves out leading parts that are zero, so 65 gives 01:05, but a duration of
    // 0 keeps all three. The long form shows the days even when they are zero. 90061 is 86400 +
    // 3600 + 60 + 1, one of each unit.
    const Case cases[] = {
        {0, true, u"00:00:00"},    {5, true, u"05"},
        {65, true, u"01:05"},      {3605, true, u"01:00:05"},
        {86405, true, u"01д00:00:05"}, {5, false, u"00д00:00:05"},
        {0, false, u"00д00:00:00"}, {90061, true, u"01д01:01:01"},
    };
    for (const auto& c : cases) {
        CString text;
        CL::PMGetDayHourMin(c.seconds, text, c.shortForm);
        EXPECT_EQ(text, CString(c.text)) << c.seconds;
    }
    CString dh, ms;
    CL::PMGetDayHourMin2(90061, dh, ms);
    EXPECT_EQ(dh, CString(u"1д.01ч."));
    EXPECT_EQ(ms, CString(u"01м.01c."));
    CL::PMGetDayHourMin2(59, dh, ms);
    EXPECT_EQ(dh, CString(u"0д.00ч."));
    EXPECT_EQ(ms, CString(u"00м.59c."));
}

TEST(NumberTexts, Integers) {
    TCHAR buf[32];
    // The smallest value is included because its magnitude does not fit into a signed 64-bit
    // number, so it cannot simply be negated.
    const std::pair<__int64, const TCHAR*> cases[] = {
        {0, u"0"}, {7, u"7"}, {-42, u"-42"}, {12345678901234567LL, u"12345678901234567"},
        {INT64_MIN, u"-9223372036854775808"}};
    for (const auto& [v, text] : cases) {
        CL::SWprintf_i(buf, v);
        EXPECT_EQ(std::u16string(buf), std::u16string(text));
    }
}

TEST(NumberTexts, FixedPoint) {
    struct Case {
        double v;
        int width, decimals;
        const TCHAR* text;
    };
    // The width is a minimum filled with spaces on the left: 99.996 rounds to 100.00 and runs past
    // a width of 2. Halves round away from zero, a result that rounds to zero loses its minus
    // sign, and an exact 0 is written without decimals.
    const Case cases[] = {
        {12.345, 8, 2, u"   12.35"}, {1234.5678, 10, 3, u"  1234.568"},
        {-1.55, 0, 1, u"-1.6"},      {-0.004, 0, 2, u"0.00"},
        {0, 3, 2, u"  0"},           {42, 0, 0, u"42"},
        {0.05, 0, 2, u"0.05"},       {-0.05, 0, 1, u"-0.1"},
        {99.996, 2, 2, u"100.00"},   {-123.4, 3, 0, u"-123"},
    };
    for (const auto& c : cases) {
        TCHAR buf[64];
        CL::SWprintf_d(buf, c.v, c.width, c.decimals);
        EXPECT_EQ(std::u16string(buf), std::u16string(c.text)) << c.v;
    }
}

TEST(NumberTexts, Scientific) {
    struct Case {
        double v;
        int chars;
        bool eForm;
        const TCHAR* text;
    };
    // The count covers the digits and the point of the mantissa, not the sign: -2500 with 4 gives
    // -2.50E3. Rounding can carry into the exponent, as 9.99996 becomes 1.000E1. An exponent of
    // zero is not written.
    const Case cases[] = {
        {0.000123456, 5, true, u"1.235E-4"}, {0.000123456, 5, false, u"1.235*10^-4"},
        {5.5, 5, true, u"5.500"},            {9.99996, 5, true, u"1.000E1"},
        {7, 2, false, u"7"},                 {1000, 2, false, u"1*10^3"},
        {0, 5, true, u"0"},                  {-2500, 4, true, u"-2.50E3"},
        {0.001, 3, true, u"1.0E-3"},         {0.01, 3, false, u"1.0*10^-2"},
    };
    for (const auto& c : cases) {
        TCHAR buf[64];
        CL::PMExpFormat2(c.v, buf, c.chars, c.eForm);
        EXPECT_EQ(std::u16string(buf), std::u16string(c.text)) << c.v;
    }
    TCHAR buf[64];
    // Up to the limit of 1000 the value is rounded to a whole number; above it the exponent form
    // is used.
    CL::PMExpFormat3(12.6, 1000, buf, 4, true);
    EXPECT_EQ(std::u16string(buf), u"13");
    CL::PMExpFormat3(12345.6, 1000, buf, 4, true);
    EXPECT_EQ(std::u16string(buf), u"1.23E4");
    // The limit is compared with the signed value, so a large negative number stays in whole
    // digits, even beyond 32 bits.
    CL::PMExpFormat3(-5e9, 1000, buf, 4, true);
    EXPECT_EQ(std::u16string(buf), u"-5000000000");
}

TEST(TextPadding, StrLengthAndSpaceLength) {
    CString s(_T("ab:c"));
    // Spaces go in after the separator until the whole text has 7 characters; without a separator
    // it stays unchanged.
    CL::SetStrLength(s, 7, u':');
    EXPECT_EQ(s, CString(_T("ab:   c")));
    s = _T("abc");
    CL::SetStrLength(s, 7, u':');
    EXPECT_EQ(s, CString(_T("abc")));

    s = _T("Level: 5 dB");
    // Here the length is the column where the value starts: the 6 characters of Level: plus 4
    // spaces make 10.
    CL::SetSpaceLength(s, 10, u':');
    EXPECT_EQ(s, CString(_T("Level:    5 dB")));
    s = _T("ab: longer text: x");
    // The last separator counts: 16 characters up to it plus 2 spaces make 18.
    CL::SetSpaceLength(s, 18, u':');
    EXPECT_EQ(s, CString(_T("ab: longer text:  x")));
    s = _T("ab:c");
    // No space follows the separator, so there is nothing to widen.
    CL::SetSpaceLength(s, 10, u':');
    EXPECT_EQ(s, CString(_T("ab:c")));
}

} // namespace
