// The date and time picker ("SysDateTimePick32"): a date or a time shown as
// fields (day, month, year, hours, minutes, seconds) that the user edits with
// the arrow keys, digits or the up-down buttons. The messages, notification
// and structures at the Windows values, and the CDateTimeCtrl wrapper.
#pragma once

#include <platform/wnd.h>

#define DATETIMEPICK_CLASS u"SysDateTimePick32"

constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000C;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_APPCANPARSE = 0x0010;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;
constexpr UINT DTM_SETFORMAT = DTM_SETFORMATW;

// Answers of DTM_GETSYSTEMTIME and the flag of DTM_SETSYSTEMTIME.
constexpr DWORD GDT_ERROR = DWORD(-1);
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;
// Which ends of DTM_SETRANGE / DTM_GETRANGE are set.
constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;

constexpr UINT DTN_FIRST2 = UINT(0) - 753;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags; // GDT_VALID or GDT_NONE
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(DATETIMEPICK_CLASS, nullptr, style, rect, parent, id);
    }
    // GDT_VALID with the time, GDT_NONE when "no date" is checked off.
    DWORD GetTime(LPSYSTEMTIME time) const {
        return DWORD(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
    }
    // The local time shown; the answer as above, the time unchanged unless valid.
    DWORD GetTime(CTime& time) const;
    // Null sets "no date" (only with DTS_SHOWNONE).
    BOOL SetTime(const SYSTEMTIME* time = nullptr) {
        return BOOL(
            SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
    }
    BOOL SetTime(const CTime* time);
    BOOL SetTime(const CTime& time) { return SetTime(&time); }
    BOOL SetFormat(LPCTSTR format) {
        return BOOL(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format)));
    }
    // The range: an array of two times, minimum then maximum.
    DWORD GetRange(LPSYSTEMTIME range) const {
        return DWORD(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
    }
    BOOL SetRange(DWORD which, const SYSTEMTIME* range) {
        return BOOL(SendMessage(DTM_SETRANGE, which, reinterpret_cast<LPARAM>(range)));
    }
};

// The variant date, as far as the programs use it: a date and time built from
// SYSTEMTIME fields, which are carried over as the variant type does (the
// 31st of April is the 1st of May, hour 24 the next day); invalid outside the
// years 100 to 9999. A caller that wants the fields exactly as given compares
// the round trip.
class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };
    COleDateTime() = default; // 30 December 1899, midnight
    explicit COleDateTime(const SYSTEMTIME& st);
    DateTimeStatus GetStatus() const { return m_status; }
    // False (the fields unchanged) unless valid.
    bool GetAsSystemTime(SYSTEMTIME& st) const;

private:
    long long m_seconds = 0; // since 30 December 1899, midnight
    DateTimeStatus m_status = valid;
};
