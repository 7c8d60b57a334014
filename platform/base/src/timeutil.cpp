/*
 * Converts between SYSTEMTIME, FILETIME, time_t and formatted text. The calendar arithmetic works
 * on days and milliseconds since 1970, and FILETIME values are shifted to and from 1601 around it.
 * Local time comes from the C library: localtime_r gives the fields or the offset for an instant,
 * and mktime goes the other way. CTime stores whole seconds and breaks them down again at each
 * request, so its fields follow the process time zone.
 */
#include <platform/clock.h>
#include <platform/timeutil.h>

#include <cstdio>
#include <string>

namespace {

constexpr std::int64_t kUnitsPerSecond = 10000000;     // FILETIME units
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end and January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The -399 makes the division round down for negative
    // years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Gives the days before the month, counted from March: April is month 1 and (153 + 2) / 5 is
    // 31. Adding -3 to the unsigned month wraps to the right value.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. That date gives era 4 and doe
    // 135080, and 584388 + 135080 - 719468 is 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days so that dividing by 365 gives the year: the era's last day, 146096,
    // becomes 146096 - 100 + 4 - 1 = 145999, which is year 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Rounds down where C++ division rounds toward zero, so for a positive divisor the remainder is
// never negative. Times before 1970 depend on this.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool ValidSystemTime(const SYSTEMTIME& st) {
    // The month is checked before DaysInMonth uses it, so the order of these tests matters.
    return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
           st.wMilliseconds < 1000;
}

// Milliseconds since 1970 of a SYSTEMTIME read as UTC.
std::int64_t MsOf(const SYSTEMTIME& st) {
    const std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
    return ((days * 24 + st.wHour) * 60 + st.wMinute) * 60000LL + st.wSecond * 1000LL + st.wMilliseconds;
}

SYSTEMTIME SystemTimeOfMs(std::int64_t ms) {
    // For ms -1 this gives day -1 and a rest of 86399999, which is 1969-12-31 23:59:59.999.
    const std::int64_t days = FloorDiv(ms, 86400000LL);
    const std::int64_t rest = ms - days * 86400000LL;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    // Takes days + 4 modulo 7, rounding down, with Sunday as 0: day 0 gives 4, and day -5 gives -1
    // + 7 = 6, a Saturday.
    st.wDayOfWeek = WORD(FloorDiv(days + 4, 7) * -7 + days + 4); // 1970-01-01 was a Thursday
    st.wHour = WORD(rest / 3600000);
    st.wMinute = WORD(rest / 60000 % 60);
    st.wSecond = WORD(rest / 1000 % 60);
    st.wMilliseconds = WORD(rest % 1000);
    return st;
}

// Seconds east of UTC of the process zone at a UTC instant.
long LocalOffsetAt(time_t t) {
    struct tm tmLocal;
    if (localtime_r(&t, &tmLocal) == nullptr)
        return 0;
    // Includes daylight saving time if it is in force at t.
    return tmLocal.tm_gmtoff;
}

// UTC seconds of a local date and time, through mktime (nDST as tm_isdst).
bool LocalToUtc(int year, int month, int day, int hour, int minute, int second, int nDST, time_t& out) {
    struct tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving time applies.
    t.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
    const time_t r = mktime(&t);
    // -1 is mktime's error value but also the last second before 1970, so it is accepted when the
    // date is 31 December 1969.
    if (r == time_t(-1) && !(t.tm_year == 69 && t.tm_mon == 11 && t.tm_mday == 31))
        return false;
    out = r;
    return true;
}

// One strftime conversion with the Windows extensions ('#' flag, %c, %x, %X).
template <class Out>
void FormatTm(Out& out, const char16_t* format, const struct tm& t) {
    if (format == nullptr)
        return;
    for (const char16_t* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        ++p;
        bool noZeros = false;
        if (*p == u'#') {
            noZeros = true;
            ++p;
        }
        // Must stop here: the loop's own increment would step past the terminator. A lone % at the
        // end prints nothing.
        if (*p == 0)
            break;
        const char16_t code = *p;
        const char* spec = nullptr;
        char single[3] = {'%', 0, 0};
        switch (code) {
        // Fixed patterns keep the order month/day/year whatever the locale's own %c is.
        case u'c': spec = noZeros ? "%A, %B %d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S"; break;
        case u'x': spec = noZeros ? "%A, %B %d, %Y" : "%m/%d/%y"; break;
        case u'X': spec = "%H:%M:%S"; break;
        default:
            // A code that is no ASCII letter or % is copied with its percent sign, so "%5" stays
            // "%5".
            if (code >= 0x80 || !((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') || code == u'%')) {
                out.push_back(u'%');
                out.push_back(code);
                continue;
            }
            single[1] = char(code);
            spec = single;
            break;
        }
        char buffer[256];
        const size_t n = strftime(buffer, sizeof buffer, spec, &t);
        std::string text(buffer, n);
        if (noZeros && code != u'c' && code != u'x') {
            // Leading zeros of each number go.
            std::string stripped;
            bool leading = true; // at the start of a number
            for (size_t i = 0; i < text.size(); ++i) {
                const bool digit = text[i] >= '0' && text[i] <= '9';
                const bool nextDigit = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
                // Skips a zero just when another digit follows, so "05" becomes "5" and "00"
                // becomes "0", while the zero in "10" stays. Any non-digit starts a new number:
                // "03/05/24" becomes "3/5/24".
                if (leading && text[i] == '0' && nextDigit)
                    continue;
                leading = !digit;
                stripped.push_back(text[i]);
            }
            text.swap(stripped);
        }
        for (char c : text)
            out.push_back(char16_t(static_cast<unsigned char>(c)));
    }
}

} // namespace

namespace q5 {

std::int64_t FileTimeToInt(const FILETIME& ft) {
    // A high word with its top bit set gives a negative result, which FileTimeToSystemTime
    // refuses.
    return std::int64_t((std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME IntToFileTime(std::int64_t value) {
    return FILETIME{DWORD(std::uint64_t(value) & 0xFFFFFFFFu), DWORD(std::uint64_t(value) >> 32)};
}

SYSTEMTIME UtcMsToSystemTime(std::int64_t ms) { return SystemTimeOfMs(ms); }

std::int64_t SystemTimeToUtcMs(const SYSTEMTIME& st) { return MsOf(st); }

SYSTEMTIME UtcMsToLocalSystemTime(std::int64_t ms) {
    const time_t seconds = time_t(FloorDiv(ms, 1000));
    // Shifting the instant by the zone's offset and breaking it down as UTC yields the local
    // fields with their milliseconds.
    return SystemTimeOfMs(ms + std::int64_t(LocalOffsetAt(seconds)) * 1000);
}

} // namespace q5

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    if (st == nullptr || ft == nullptr || !ValidSystemTime(*st))
        return FALSE;
    // Milliseconds since 1601, with 10000 FILETIME units in each. The start of 1970 becomes
    // 116444736000000000. The day of the week in st is ignored.
    const std::int64_t ms = MsOf(*st) + kDaysFrom1601To1970 * 86400000LL;
    *ft = q5::IntToFileTime(ms * 10000);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (ft == nullptr || st == nullptr)
        return FALSE;
    const std::int64_t v = q5::FileTimeToInt(*ft);
    if (v < 0)
        return FALSE;
    *st = SystemTimeOfMs(v / 10000 - kDaysFrom1601To1970 * 86400000LL);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
    if (utc == nullptr || local == nullptr)
        return FALSE;
    const std::int64_t v = q5::FileTimeToInt(*utc);
    // The offset is taken at the converted instant, not at the present moment, so a summer date
    // gets the summer offset.
    const time_t seconds = time_t(FloorDiv(v - q5::kFileTimeUnixEpoch, kUnitsPerSecond));
    *local = q5::IntToFileTime(v + std::int64_t(LocalOffsetAt(seconds)) * kUnitsPerSecond);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
    if (local == nullptr || utc == nullptr)
        return FALSE;
    const std::int64_t v = q5::FileTimeToInt(*local);
    const std::int64_t localSeconds = FloorDiv(v - q5::kFileTimeUnixEpoch, kUnitsPerSecond);
    // mktime handles whole seconds, so the part below a second is set aside and added back.
    // Rounding down keeps it between 0 and 9999999 before 1970 too.
    const std::int64_t fraction = v - q5::kFileTimeUnixEpoch - localSeconds * kUnitsPerSecond;
    const SYSTEMTIME st = SystemTimeOfMs(localSeconds * 1000);
    time_t utcSeconds;
    if (!LocalToUtc(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, -1, utcSeconds))
        return FALSE;
    *utc = q5::IntToFileTime(std::int64_t(utcSeconds) * kUnitsPerSecond + q5::kFileTimeUnixEpoch + fraction);
    return TRUE;
}

// Compares as unsigned, so values with the top bit set sort last. Both pointers must be valid.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    const std::uint64_t x = std::uint64_t(q5::FileTimeToInt(*a)), y = std::uint64_t(q5::FileTimeToInt(*b));
    return x < y ? -1 : (x > y ? 1 : 0);
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int nDST) {
    // Input out of range stores -1. Days are checked up to 31 for any month, so 31 April reaches
    // mktime, which carries it over to 1 May.
    const bool valid = year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
                       hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    time_t t;
    m_time = valid && LocalToUtc(year, month, day, hour, minute, second, nDST, t) ? t : time_t(-1);
}

CTime::CTime(const SYSTEMTIME& st, int nDST) {
    // Years before 1900 store 0 here, while the constructor with separate fields stores -1 for
    // them.
    if (st.wYear < 1900)
        m_time = 0;
    else
        *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

CTime::CTime(const FILETIME& ft, int nDST) {
    (void)nDST; // the FILETIME is an instant; the zone's rule applies when it is broken down
    m_time = time_t(FloorDiv(q5::FileTimeToInt(ft) - q5::kFileTimeUnixEpoch, kUnitsPerSecond));
}

// Unpacks the DOS bit fields: seven bits of years since 1980, four of month and five of day, then
// hours, minutes and two-second steps. Date 0x5821 gives 44, 1 and 1, which is 2024-01-01.
CTime::CTime(WORD dosDate, WORD dosTime, int nDST)
    : CTime((dosDate >> 9) + 1980, (dosDate >> 5) & 15, dosDate & 31, dosTime >> 11, (dosTime >> 5) & 63,
            (dosTime & 31) * 2, nDST) {}

CTime CTime::GetCurrentTime() { return CTime(time_t(FloorDiv(q5::GetClock().UtcMs(), 1000))); }

BOOL CTime::IsValidFILETIME(const FILETIME& ft) {
    const std::int64_t v = q5::FileTimeToInt(ft);
    return v >= q5::kFileTimeUnixEpoch ? TRUE : FALSE;
}

struct tm* CTime::GetLocalTm(struct tm* tmOut) const {
    // Used when the caller passes no buffer. The next such call on the same thread overwrites it,
    // so copy the result to keep it.
    static thread_local struct tm s_tm;
    struct tm* target = tmOut != nullptr ? tmOut : &s_tm;
    return localtime_r(&m_time, target);
}

struct tm* CTime::GetGmtTm(struct tm* tmOut) const {
    static thread_local struct tm s_tm;
    struct tm* target = tmOut != nullptr ? tmOut : &s_tm;
    return gmtime_r(&m_time, target);
}

namespace {
struct tm LocalTm(time_t t) {
    // Zeroed first, so a failed conversion gives fixed fields, such as the year 1900.
    struct tm r{};
    localtime_r(&t, &r);
    return r;
}
} // namespace

int CTime::GetYear() const { return LocalTm(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return LocalTm(m_time).tm_mon + 1; }
int CTime::GetDay() const { return LocalTm(m_time).tm_mday; }
int CTime::GetHour() const { return LocalTm(m_time).tm_hour; }
int CTime::GetMinute() const { return LocalTm(m_time).tm_min; }
int CTime::GetSecond() const { return LocalTm(m_time).tm_sec; }
// Counts Sunday as 1, whereas wDayOfWeek in GetAsSystemTime counts it as 0.
int CTime::GetDayOfWeek() const { return LocalTm(m_time).tm_wday + 1; }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    struct tm t;
    // The year is checked before narrowing to WORD, and st stays untouched on failure.
    if (localtime_r(&m_time, &t) == nullptr || t.tm_year + 1900 < 1601 || t.tm_year + 1900 > 30827)
        return FALSE;
    st.wYear = WORD(t.tm_year + 1900);
    st.wMonth = WORD(t.tm_mon + 1);
    st.wDayOfWeek = WORD(t.tm_wday);
    st.wDay = WORD(t.tm_mday);
    st.wHour = WORD(t.tm_hour);
    st.wMinute = WORD(t.tm_min);
    st.wSecond = WORD(t.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCTSTR format) const {
    struct tm t;
    if (localtime_r(&m_time, &t) == nullptr)
        return CString();
    std::u16string out;
    FormatTm(out, format, t);
    return CString(std::move(out));
}

CString CTime::FormatGmt(LPCTSTR format) const {
    struct tm t;
    if (gmtime_r(&m_time, &t) == nullptr)
        return CString();
    std::u16string out;
    FormatTm(out, format, t);
    return CString(std::move(out));
}

CString CTimeSpan::Format(LPCTSTR format) const {
    CString out;
    if (format == nullptr)
        return out;
    for (const char16_t* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            out.AppendChar(*p);
            continue;
        }
        ++p;
        switch (*p) {
        // The casts make the arguments match the format's types, which a variadic call does not
        // convert.
        case u'D': out.AppendFormat(u"%I64d", (long long)GetDays()); break;
        case u'H': out.AppendFormat(u"%02d", int(GetHours())); break;
        case u'M': out.AppendFormat(u"%02d", int(GetMinutes())); break;
        case u'S': out.AppendFormat(u"%02d", int(GetSeconds())); break;
        case u'%': out.AppendChar(u'%'); break;
        // Returns at once, because the loop's increment would move beyond the terminator.
        case 0: return out;
        default: out.AppendChar(u'%'); out.AppendChar(*p); break;
        }
    }
    return out;
}
