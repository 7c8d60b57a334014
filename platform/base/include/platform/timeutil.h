// CTime, CTimeSpan and the SYSTEMTIME / FILETIME conversions.
//
// CTime holds seconds since 1970-01-01 00:00 UTC. Its broken-down values
// (GetYear ..., GetAsSystemTime, Format, the constructors from dates) are
// local time of the process time zone (TZ) with its own daylight rule,
// through localtime_r and mktime. FILETIME counts 100 ns units since
// 1601-01-01 UTC. The current time comes from q5::GetClock().
#pragma once

#include <platform/cstring.h>
#include <platform/wintypes.h>

#include <ctime>

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(time_t seconds) : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((time_t(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    LONGLONG GetDays() const { return m_span / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    LONG GetHours() const { return LONG(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONG GetMinutes() const { return LONG(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_span; }
    LONG GetSeconds() const { return LONG(GetTotalSeconds() - GetTotalMinutes() * 60); }
    time_t GetTimeSpan() const { return m_span; }

    // %D days, %H hours (00-23), %M minutes, %S seconds, %% a percent sign.
    CString Format(LPCTSTR format) const;

    CTimeSpan operator+(CTimeSpan s) const { return CTimeSpan(m_span + s.m_span); }
    CTimeSpan operator-(CTimeSpan s) const { return CTimeSpan(m_span - s.m_span); }
    CTimeSpan& operator+=(CTimeSpan s) { m_span += s.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan s) { m_span -= s.m_span; return *this; }
    bool operator==(CTimeSpan s) const { return m_span == s.m_span; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    time_t m_span = 0;
};

class CTime {
public:
    CTime() = default;
    CTime(time_t t) : m_time(t) {}
    // Local date and time; nDST -1 lets the zone's rule decide, 0 standard
    // time, 1 daylight time. A date that cannot be represented gives -1.
    CTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);         // local time
    CTime(const FILETIME& ft, int nDST = -1);           // UTC
    CTime(WORD dosDate, WORD dosTime, int nDST = -1);   // local time

    static CTime GetCurrentTime();
    static BOOL IsValidFILETIME(const FILETIME& ft);

    time_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday ... 7 = Saturday

    // Broken-down local or UTC time into *tmOut (or a thread-local one when
    // null); null if the time cannot be broken down.
    struct tm* GetLocalTm(struct tm* tmOut = nullptr) const;
    struct tm* GetGmtTm(struct tm* tmOut = nullptr) const;
    BOOL GetAsSystemTime(SYSTEMTIME& st) const; // local time

    // strftime codes on local (Format) or UTC (FormatGmt) time, with the
    // Windows '#' flag (no leading zeros: %#d) and %c as "%m/%d/%y %H:%M:%S".
    CString Format(LPCTSTR format) const;
    CString FormatGmt(LPCTSTR format) const;

    CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
    bool operator==(CTime t) const { return m_time == t.m_time; }
    auto operator<=>(const CTime&) const = default;

private:
    time_t m_time = 0;
};

// Win32 conversions. SYSTEMTIME fields are validated (month 1-12, day within
// the month, hour < 24, minute and second < 60, ms < 1000, year 1601-30827);
// wDayOfWeek is ignored on input and filled on output. Local time is that of
// the process zone at the instant converted, daylight rule included.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

namespace q5 {
// Offset of FILETIME's epoch (1601) from 1970, in 100 ns units.
constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL;
std::int64_t FileTimeToInt(const FILETIME& ft);
FILETIME IntToFileTime(std::int64_t value);
// Milliseconds since 1970 UTC and SYSTEMTIME (UTC) in both directions.
SYSTEMTIME UtcMsToSystemTime(std::int64_t ms);
std::int64_t SystemTimeToUtcMs(const SYSTEMTIME& st);
// Local SYSTEMTIME of a UTC instant in milliseconds (process zone).
SYSTEMTIME UtcMsToLocalSystemTime(std::int64_t ms);
} // namespace q5
