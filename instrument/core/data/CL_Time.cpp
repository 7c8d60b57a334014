// CL: packed times, session folder paths and date/duration texts.
#include "CL.h"

#include <cstdlib>

namespace {

// These spans must agree with the factors 12, 31 and 86400 in PackFields, because PMRestoreTime
// divides by them to undo it.
constexpr std::int64_t kPackedYear = 32140800;  // 12 months of 31 days
constexpr std::int64_t kPackedMonth = 2678400;  // 31 days
constexpr std::int64_t kDay = 86400;

// Message of a date/time picker that returns its time, and its "valid" answer.
#ifndef DTM_GETSYSTEMTIME
constexpr UINT kDtmGetSystemTime = 0x1000 + 1;
#else
constexpr UINT kDtmGetSystemTime = DTM_GETSYSTEMTIME;
#endif
#ifndef GDT_VALID
constexpr LRESULT kGdtValid = 0;
#else
constexpr LRESULT kGdtValid = GDT_VALID;
#endif

// Mixed-radix count of seconds from the start of 2007 in which every month takes 31 days. 3
// February 2008 00:00:10 gives (13 * 31 + 2) * 86400 + 10 = 34992010. With fields in their normal
// ranges, later times pack to larger numbers until the signed result wraps in October 2073, but a
// difference across a month end is not the true elapsed time.
int PackFields(int year, int month, int day, int hour, int minute, int second) {
    // Computed modulo 2^32 as the stored form is a 32-bit word.
    std::uint32_t v = std::uint32_t((year - 2007) * 12 + (month - 1));
    v = v * 31u + std::uint32_t(day - 1);
    v = v * 86400u + std::uint32_t(hour) * 3600u + std::uint32_t(minute) * 60u + std::uint32_t(second);
    return int(v);
}

// Decimal number of the leading digits of text[from, from + count).
int LeadingNumber(const CString& text, int from, int count) {
    // Stops at the first non-digit, so "1a" gives 1 and "_5" gives 0; a text that ends early is no
    // error.
    int value = 0;
    for (int i = from; i < from + count && i < text.GetLength(); ++i) {
        TCHAR c = text[i];
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The last n characters of the year in decimal.
CString YearTail(int year, int n) {
    CString y;
    y.Format(_T("%d"), year);
    // 2024 with n = 2 gives "24"; zero or a negative n gives an empty text, and a large n the
    // whole year.
    if (n < y.GetLength())
        y = y.Right(n < 0 ? 0 : n);
    return y;
}

} // namespace

int CL::PMSaveTime(const SYSTEMTIME& st) {
    return PackFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

int CL::PMSaveDate(const CTime* time) {
    SYSTEMTIME st{};
    if (time)
        time->GetAsSystemTime(st);
    // A null time ends here. The zero fields wrap modulo 2^32 to the fixed value -84840960, which
    // PMRestoreTime reads as 11 May 2004 01:04:00, not as zeros.
    if (st.wYear == 0)
        return PackFields(0, 0, 0, 0, 0, 0);
    return PackFields(st.wYear, st.wMonth, st.wDay, 0, 0, 0);
}

void CL::PMRestoreTime(int packed, SYSTEMTIME& st) {
    st = SYSTEMTIME{};
    // The years round down, so that a time before 2007 (a clock that lost its
    // setting) keeps its month, day and time of day in their ranges.
    std::int64_t v = packed;
    // Division truncates toward zero, so a negative remainder needs one year less. Packed -1 gives
    // year 2006 and a remainder of 32140799, which unpacks to 31 December 23:59:59.
    std::int64_t years = v / kPackedYear;
    if (v % kPackedYear < 0)
        --years;
    st.wYear = WORD(years + 2007);
    v -= years * kPackedYear;
    st.wMonth = WORD(v / kPackedMonth + 1);
    v %= kPackedMonth;
    st.wDay = WORD(v / kDay + 1);
    v %= kDay;
    st.wHour = WORD(v / 3600);
    v %= 3600;
    st.wMinute = WORD(v / 60);
    st.wSecond = WORD(v % 60);
}

void CL::SysTimeToPath(const SYSTEMTIME& st, CString& out) {
    // Gives, for example, "2024_03\2024_03_05\14_07_09\". PMReadSystemTimeFromPath reads the last
    // 20 characters back by position, so a change of widths or separators must be made in both.
    out.Format(_T("%d_%.2d\\%d_%.2d_%.2d\\%.2d_%.2d_%.2d\\"), st.wYear, st.wMonth, st.wYear, st.wMonth, st.wDay,
               st.wHour, st.wMinute, st.wSecond);
}

bool CL::PMReadSystemTimeFromPath(const CString* path, SYSTEMTIME& st) {
    st = SYSTEMTIME{};
    // The path must end with "YYYY_MM_DD\hh_mm_ss\"; a shorter one cannot.
    if (!path || path->GetLength() < 20)
        return false;
    // Drops the final backslash, leaving the year at offset 0, month at 5, day at 8, hour at 11,
    // minute at 14 and second at 17. The characters between them are skipped, not compared.
    CString t = path->Mid(path->GetLength() - 20, 19);
    int year = LeadingNumber(t, 0, 4);
    int month = LeadingNumber(t, 5, 2);
    int day = LeadingNumber(t, 8, 2);
    int hour = LeadingNumber(t, 11, 2);
    int minute = LeadingNumber(t, 14, 2);
    int second = LeadingNumber(t, 17, 2);
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    st.wSecond = WORD(second);
    // st is already filled when this is false, so the result decides whether it may be used. Day
    // 31 is accepted for every month.
    return year >= 2007 && year <= 2050 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 &&
           minute < 60 && second < 60;
}

// Judges only the form of the last folder name, eight characters with underscores as in
// "14_07_09"; it tests neither the digits nor the disk.
bool CL::PathIsSeance(LPCTSTR path) {
    if (!path)
        return false;
    CString p(path);
    p.Replace(u'/', u'\\');
    int len = p.GetLength();
    if (len > 0 && p[len - 1] == u'\\')
        --len;
    int start = len;
    while (start > 0 && p[start - 1] != u'\\')
        --start;
    if (len - start != 8)
        return false;
    return p[start + 2] == u'_' && p[start + 5] == u'_';
}

DWORD CL::PM_GetPickerWndTime(HWND picker, CTime& out) {
    SYSTEMTIME st{};
    LRESULT r = ::SendMessage(picker, kDtmGetSystemTime, 0, reinterpret_cast<LPARAM>(&st));
    // On any other answer out keeps its old value and the control's answer is returned; 0 means
    // success.
    if (r != kGdtValid)
        return DWORD(r);
    // With -1 the C runtime works out whether daylight saving time applies.
    out = CTime(st, -1);
    return 0;
}

void CL::PMDateTimeFormat(const SYSTEMTIME* st, CString& out, int yearDigits) {
    if (!st)
        return;
    // The cast is needed because a variable argument list takes the character pointer, not a
    // CString object.
    out.Format(_T("%.2d/%.2d/%s %.2d:%.2d:%.2d"), st->wDay, st->wMonth, LPCTSTR(YearTail(st->wYear, yearDigits)),
               st->wHour, st->wMinute, st->wSecond);
}

void CL::PMDateTimeFormatC(const CTime* time, CString& out, int kind) {
    if (!time)
        return;
    SYSTEMTIME st{};
    time->GetAsSystemTime(st);
    CString year = YearTail(st.wYear, 2);
    switch (kind) {
    case 0:
        out.Format(_T("%.2d/%.2d/%s %.2d:%.2d:%.2d"), st.wDay, st.wMonth, LPCTSTR(year), st.wHour, st.wMinute,
                   st.wSecond);
        break;
    case 1:
        out.Format(_T("%.2d/%.2d/%s"), st.wDay, st.wMonth, LPCTSTR(year));
        break;
    case 2:
        out.Format(_T("%.2d:%.2d:%.2d"), st.wHour, st.wMinute, st.wSecond);
        break;
    case 3:
        out.Format(_T("%.2d:%.2d"), st.wHour, st.wMinute);
        break;
    // An unknown kind leaves out as it was.
    default:
        break;
    }
}

// Takes off the largest unit first, so s and m hold what is still to be written. 93784 seconds
// give "01д02:03:04". The short form leaves out leading zero units: 65 gives "01:05" and 5 gives
// "05", while zero is written in full.
void CL::PMGetDayHourMin(__int64 seconds, CString& out, bool shortForm) {
    out.Empty();
    if (shortForm && seconds == 0) {
        out = _T("00:00:00");
        return;
    }
    std::int64_t s = seconds;
    std::int64_t m = s / 60;
    std::int64_t days = m / 1440;
    std::int64_t hours = m / 60;
    // Once a unit is written, the smaller ones must follow even when zero: 3605 in short form
    // gives "01:00:05", not "01:05".
    bool larger = false;
    CString piece;
    if (days != 0 || !shortForm) {
        piece.Format(_T("%.2dд"), int(days));
        out += piece;
        larger = true;
        m %= 1440;
        s -= days * kDay;
        hours %= 24;
    }
    if (hours != 0 || larger) {
        piece.Format(_T("%.2d:"), int(hours));
        out += piece;
        larger = true;
        m -= 60 * hours;
        s -= 3600 * hours;
    }
    if (m != 0 || larger) {
        piece.Format(_T("%.2d:"), int(m));
        out += piece;
        s -= 60 * m;
    }
    piece.Format(_T("%.2d"), int(s));
    out += piece;
}

// Splits as PMGetDayHourMin does, but into two texts with no unit left out: 93784 gives "1д.02ч."
// and "03м.04c.".
void CL::PMGetDayHourMin2(__int64 seconds, CString& daysHours, CString& minutesSeconds) {
    std::int64_t m = seconds / 60;
    std::int64_t days = m / 1440;
    std::int64_t hours = (m / 60) % 24;
    std::int64_t minutes = m % 1440 - 60 * hours;
    std::int64_t rest = seconds - m * 60;
    daysHours.Format(_T("%dд.%.2dч."), int(days), int(hours));
    minutesSeconds.Format(_T("%.2dм.%.2dc."), int(minutes), int(rest));
}

void CL::SetStrLength(CString& text, int length, TCHAR ch) {
    int at = text.Find(ch);
    if (at < 0)
        return;
    // The blanks go in right after the first ch, pushing the rest to the right: "a=5" with length
    // 6 becomes "a=   5". A longer text is not cut.
    while (text.GetLength() < length)
        text.Insert(at + 1, u' ');
}

void CL::SetSpaceLength(CString& text, int column, TCHAR ch) {
    // The search starts at index 5, so an earlier ch is passed over.
    int at = text.Find(ch, 5);
    if (at < 0)
        return;
    int end = at + 1;
    while (end < text.GetLength() && text[end] == u' ')
        ++end;
    CString head = text.Left(end);
    CString rest = text.Mid(end);
    // Blanks already after ch count toward the column: "Speed: 12" with column 10 gets three more,
    // and "12" then starts at index 10. A head already that long stays unchanged.
    while (head.GetLength() < column)
        head += u' ';
    text = head + rest;
}
