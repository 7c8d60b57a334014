// CTime, CTimeSpan and the SYSTEMTIME / FILETIME conversions, in fixed time
// zones (one without daylight time, one with it).
#include <platform/base.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Checks calendar conversions between SYSTEMTIME, FILETIME and CTime, plus span arithmetic and the
// current time. Tests that depend on local time use this fixture, which saves TZ before the test
// and puts it back afterwards; they call SetZone before building a local time. The helpers below
// turn dates into integer ticks and back, and into text so that failures are readable. Tests that
// do not depend on the zone use plain TEST.
class ZoneTest : public ::testing::Test {
protected:
    void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        // The C library keeps the zone it last read, so a changed TZ counts reliably only after
        // tzset.
        tzset();
    }
    void SetUp() override {
        // The text is copied because a later setenv may invalidate this pointer. The flag keeps an
        // unset TZ apart from an empty one.
        const char* old = std::getenv("TZ");
        m_hadZone = old != nullptr;
        if (m_hadZone)
            m_oldZone = old;
    }
    void TearDown() override {
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_oldZone;
};

// Fields are not checked, so impossible dates can be built on purpose. The day of week stays 0,
// and the conversions must work without it.
SYSTEMTIME St(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    st.wMilliseconds = WORD(ms);
    return st;
}

// Gives 100-nanosecond ticks since 1601-01-01 UTC. A failed conversion is reported as a test
// failure.
std::int64_t ToInt(const SYSTEMTIME& st) {
    FILETIME ft{};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return q5::FileTimeToInt(ft);
}

SYSTEMTIME FromInt(std::int64_t v) {
    const FILETIME ft = q5::IntToFileTime(v);
    SYSTEMTIME st{};
    EXPECT_TRUE(FileTimeToSystemTime(&ft, &st));
    return st;
}

// The trailing digit is the day of the week with Sunday as 0, so w4 is a Thursday.
std::string Text(const SYSTEMTIME& st) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d w%d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return buf;
}

TEST(TimeTest, SystemTimeAndFileTime) {
    EXPECT_EQ(ToInt(St(1601, 1, 1, 0, 0, 0)), 0);
    EXPECT_EQ(ToInt(St(1970, 1, 1, 0, 0, 0)), q5::kFileTimeUnixEpoch);
    // 145,791 days of 864,000,000,000 ticks, plus 10,000 ticks for the one millisecond.
    EXPECT_EQ(ToInt(St(2000, 3, 1, 0, 0, 0, 1)), 125963424000010000LL);
    EXPECT_EQ(Text(FromInt(0)), "1601-01-01 00:00:00.000 w1");
    EXPECT_EQ(Text(FromInt(ToInt(St(2024, 2, 29, 23, 59, 59, 999)))), "2024-02-29 23:59:59.999 w4");
    EXPECT_EQ(Text(FromInt(ToInt(St(2026, 12, 14, 8, 19, 33, 5)))), "2026-12-14 08:19:33.005 w1");

    FILETIME ft;
    // Each entry breaks one rule: a day missing from its month, a field just outside its range, or
    // a year before 1601.
    for (const SYSTEMTIME& bad : {St(2023, 2, 29, 0, 0, 0), St(2024, 13, 1, 0, 0, 0), St(2024, 4, 31, 0, 0, 0),
                                  St(2024, 1, 1, 24, 0, 0), St(2024, 1, 1, 0, 60, 0), St(1600, 12, 31, 0, 0, 0),
                                  St(2024, 1, 0, 0, 0, 0), St(2024, 1, 1, 0, 0, 0, 1000)})
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << Text(bad);
    // The top bit of the high half is set, so the value is negative when read as a signed 64-bit
    // number.
    const FILETIME negative{0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));

    const FILETIME a = q5::IntToFileTime(5), b = q5::IntToFileTime(7);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST_F(ZoneTest, LocalFileTimeFollowsTheZoneAndItsDaylightRule) {
    // Moscow is three hours ahead all year, so 22:30 UTC becomes 01:30 the next day. Berlin moves
    // from one hour ahead to two in March, so one second of UTC takes the clock from 01:59:59 to
    // 03:00:00.
    const struct {
        const char* zone;
        SYSTEMTIME utc;
        SYSTEMTIME local;
    } cases[] = {
        {"Europe/Moscow", St(2026, 1, 15, 12, 0, 0, 250), St(2026, 1, 15, 15, 0, 0, 250)},
        {"Europe/Moscow", St(2026, 7, 15, 22, 30, 0), St(2026, 7, 16, 1, 30, 0)},
        // Berlin changes to daylight time on 2026-03-29 at 01:00 UTC and back on 2026-10-25 at 01:00 UTC.
        {"Europe/Berlin", St(2026, 3, 29, 0, 59, 59), St(2026, 3, 29, 1, 59, 59)},
        {"Europe/Berlin", St(2026, 3, 29, 1, 0, 0), St(2026, 3, 29, 3, 0, 0)},
        {"Europe/Berlin", St(2026, 10, 25, 0, 59, 59), St(2026, 10, 25, 2, 59, 59)},
        {"Europe/Berlin", St(2026, 10, 25, 1, 0, 0), St(2026, 10, 25, 2, 0, 0)},
    };
    for (const auto& c : cases) {
        SetZone(c.zone);
        const FILETIME utc = q5::IntToFileTime(ToInt(c.utc));
        FILETIME local;
        // The offset must be the one in force at the converted instant, not the one at the time of
        // the run; otherwise the rows on either side of a change could not both pass.
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(q5::FileTimeToInt(local), ToInt(c.local)) << c.zone << " " << Text(c.utc);
        if (!(c.local.wMonth == 10 && c.local.wHour == 2)) { // the repeated hour is ambiguous
            FILETIME back;
            ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
            EXPECT_EQ(q5::FileTimeToInt(back), q5::FileTimeToInt(utc)) << c.zone << " " << Text(c.utc);
        }
    }
}

TEST_F(ZoneTest, CTimeAcrossTheSpringChange) {
    SetZone("Europe/Berlin");
    const CTime before(2026, 3, 29, 1, 30, 0);
    const CTime after(2026, 3, 29, 3, 30, 0);
    // 01:30 is 00:30 UTC and 03:30 is 01:30 UTC, so one hour passes though the clock shows two.
    EXPECT_EQ((after - before).GetTotalSeconds(), 3600); // 02:00-03:00 does not exist
    EXPECT_EQ(after.GetHour(), 3);
    EXPECT_EQ(before.GetTime(), 1774744200); // 00:30 UTC

    SYSTEMTIME st{};
    ASSERT_TRUE(after.GetAsSystemTime(st));
    EXPECT_EQ(Text(st), "2026-03-29 03:30:00.000 w0");
    // A SYSTEMTIME is read as local time here, unlike the FILETIME below.
    EXPECT_EQ(CTime(st), after);
    // CTime counts days from Sunday = 1, while the w0 above counts from Sunday = 0.
    EXPECT_EQ(after.GetDayOfWeek(), 1); // Sunday

    // A FILETIME is an instant: the same CTime whatever the zone.
    FILETIME ft;
    SYSTEMTIME utc = St(2026, 3, 29, 1, 30, 0);
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    EXPECT_EQ(CTime(ft), after);
    struct tm gmt;
    ASSERT_NE(after.GetGmtTm(&gmt), nullptr);
    EXPECT_EQ(gmt.tm_hour, 1);
    struct tm local;
    ASSERT_NE(after.GetLocalTm(&local), nullptr);
    EXPECT_EQ(local.tm_hour, 3);
    EXPECT_EQ(local.tm_isdst, 1);
}

TEST_F(ZoneTest, CTimeFieldsAndFormat) {
    SetZone("Europe/Moscow");
    const CTime t(2026, 1, 5, 7, 8, 9);
    EXPECT_EQ(t.GetYear(), 2026);
    EXPECT_EQ(t.GetMonth(), 1);
    EXPECT_EQ(t.GetDay(), 5);
    EXPECT_EQ(t.GetMinute(), 8);
    EXPECT_EQ(t.GetSecond(), 9);
    EXPECT_EQ(t.Format(u"%d.%m.%Y %H:%M:%S"), u"05.01.2026 07:08:09");
    // The # flag drops leading zeros, turning day of the year 005 into 5.
    EXPECT_EQ(t.Format(u"%#d.%#m %j %#j"), u"5.1 005 5");
    EXPECT_EQ(t.Format(u"%c|%x|%X|%%"), u"01/05/26 07:08:09|01/05/26|07:08:09|%");
    EXPECT_EQ(t.Format(u"Дата: %A %B"), u"Дата: Monday January");
    // Moscow's 07 is 04 in UTC.
    EXPECT_EQ(t.FormatGmt(u"%H"), u"04");

    EXPECT_EQ(CTime(2026, 13, 1, 0, 0, 0).GetTime(), -1); // not a date
    // The SYSTEMTIME constructor gives 0 for this early year, not the -1 that the impossible month
    // yields above.
    EXPECT_EQ(CTime(St(1800, 1, 1, 0, 0, 0)).GetTime(), 0);
    // The packed date holds years since 1980 from bit 9, the month from bit 5 and the day below.
    // The time holds hours from bit 11, minutes from bit 5 and halved seconds, so 4 stands for 8
    // seconds.
    const WORD dosDate = WORD(((2026 - 1980) << 9) | (1 << 5) | 5), dosTime = WORD((7 << 11) | (8 << 5) | 4);
    EXPECT_EQ(CTime(dosDate, dosTime), CTime(2026, 1, 5, 7, 8, 8)); // two-second steps
}

TEST(TimeTest, SpansAndTheClock) {
    const CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    // Totals take in the larger units, 2 * 24 + 3 = 51, whereas GetHours gives only the 3 left
    // over after whole days.
    EXPECT_EQ(span.GetTotalHours(), 51);
    EXPECT_EQ(span.GetTotalMinutes(), 51 * 60 + 4);
    EXPECT_EQ(span.GetTotalSeconds(), (51 * 60 + 4) * 60 + 5);
    EXPECT_EQ(span.Format(u"%D d %H:%M:%S %%"), u"2 d 03:04:05 %");
    // Taking 6 seconds from 03:04:05 borrows a minute and leaves 03:03:59.
    EXPECT_EQ((span - CTimeSpan(0, 0, 0, 6)).GetSeconds(), 59);
    EXPECT_TRUE(CTimeSpan(1) < CTimeSpan(2));

    {
        // The second argument is in milliseconds and CTime drops the fraction, so advancing by 1
        // ms moves on to the next whole second.
        q5::ScopedManualClock clock(1000, 1765700373999);
        EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1765700373);
        clock.Advance(1);
        EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1765700374);
    }
    CTime t(1000);
    t += CTimeSpan(0, 0, 1, 0);
    EXPECT_EQ(t.GetTime(), 1060);
    // A single argument is a number of seconds.
    EXPECT_EQ((t - CTimeSpan(60)).GetTime(), 1000);
}

} // namespace
