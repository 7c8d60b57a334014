// String functions on TCHAR (UTF-16) buffers, with the Windows names:
// the generic-text _tcs... family, the lstr... functions, the memory macros
// and the printf family on the Windows format engine (see format.h).
//
// libc's wcs... functions work on wchar_t and are left alone; for char16_t
// use the _tcs... names here.
#pragma once

#include <platform/format.h>
#include <platform/wintypes.h>

#include <cstring>
#include <string>

// Case mapping of one UTF-16 unit: ASCII, Latin-1 and Cyrillic (U+0400..U+045F,
// U+0490/U+0491); other units are returned unchanged.
namespace q5 {
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
// Same for a 1251 byte.
char ToUpperAnsi(char c);
char ToLowerAnsi(char c);
// Ordinal comparison after folding to lower case; returns -1, 0 or 1.
int CompareNoCase(const char16_t* a, const char16_t* b);
int CompareNoCase(const char* a, const char* b);
} // namespace q5

size_t _tcslen(const TCHAR* s);
size_t _tcsnlen(const TCHAR* s, size_t max);
TCHAR* _tcscpy(TCHAR* dest, const TCHAR* src);
TCHAR* _tcsncpy(TCHAR* dest, const TCHAR* src, size_t count);
TCHAR* _tcscat(TCHAR* dest, const TCHAR* src);
TCHAR* _tcsncat(TCHAR* dest, const TCHAR* src, size_t count);
int _tcscmp(const TCHAR* a, const TCHAR* b);
int _tcsncmp(const TCHAR* a, const TCHAR* b, size_t count);
int _tcsicmp(const TCHAR* a, const TCHAR* b);
int _tcsnicmp(const TCHAR* a, const TCHAR* b, size_t count);
const TCHAR* _tcschr(const TCHAR* s, TCHAR c);
TCHAR* _tcschr(TCHAR* s, TCHAR c);
const TCHAR* _tcsrchr(const TCHAR* s, TCHAR c);
TCHAR* _tcsrchr(TCHAR* s, TCHAR c);
const TCHAR* _tcsstr(const TCHAR* s, const TCHAR* sub);
TCHAR* _tcsstr(TCHAR* s, const TCHAR* sub);
const TCHAR* _tcspbrk(const TCHAR* s, const TCHAR* set);
TCHAR* _tcspbrk(TCHAR* s, const TCHAR* set);
size_t _tcsspn(const TCHAR* s, const TCHAR* set);
size_t _tcscspn(const TCHAR* s, const TCHAR* set);
TCHAR* _tcsupr(TCHAR* s);
TCHAR* _tcslwr(TCHAR* s);
TCHAR _totupper(TCHAR c);
TCHAR _totlower(TCHAR c);
int _istdigit(TCHAR c);
int _istspace(TCHAR c);
int _istalpha(TCHAR c);
int _istalnum(TCHAR c);
int _istupper(TCHAR c);
int _istlower(TCHAR c);
int _istxdigit(TCHAR c);

// Numbers from text, as the C library reads them ("C" locale). long is 32
// bits here as on Windows: _tcstol clamps to LONG's range.
int _ttoi(const TCHAR* s);
LONG _ttol(const TCHAR* s);
LONGLONG _ttoi64(const TCHAR* s);
double _tstof(const TCHAR* s);
double _tcstod(const TCHAR* s, TCHAR** end);
LONG _tcstol(const TCHAR* s, TCHAR** end, int base);
ULONG _tcstoul(const TCHAR* s, TCHAR** end, int base);
LONGLONG _tcstoi64(const TCHAR* s, TCHAR** end, int base);
ULONGLONG _tcstoui64(const TCHAR* s, TCHAR** end, int base);
// Numbers to text in the given radix (2..36), lower-case digits.
TCHAR* _itot(int value, TCHAR* buffer, int radix);
TCHAR* _ltot(LONG value, TCHAR* buffer, int radix);
TCHAR* _ultot(ULONG value, TCHAR* buffer, int radix);
TCHAR* _i64tot(LONGLONG value, TCHAR* buffer, int radix);

int lstrlen(LPCTSTR s);
LPTSTR lstrcpy(LPTSTR dest, LPCTSTR src);
LPTSTR lstrcpyn(LPTSTR dest, LPCTSTR src, int maxLength);
LPTSTR lstrcat(LPTSTR dest, LPCTSTR src);
int lstrcmp(LPCTSTR a, LPCTSTR b);
int lstrcmpi(LPCTSTR a, LPCTSTR b);
#define lstrlenW lstrlen
#define lstrcpyW lstrcpy
#define lstrcpynW lstrcpyn
#define lstrcatW lstrcat
#define lstrcmpW lstrcmp
#define lstrcmpiW lstrcmpi

inline void ZeroMemory(void* dest, size_t length) { std::memset(dest, 0, length); }
inline void FillMemory(void* dest, size_t length, int fill) { std::memset(dest, fill, length); }
inline void CopyMemory(void* dest, const void* src, size_t length) { std::memcpy(dest, src, length); }
inline void MoveMemory(void* dest, const void* src, size_t length) { std::memmove(dest, src, length); }
#define RtlZeroMemory ZeroMemory
#define RtlCopyMemory CopyMemory
#define RtlMoveMemory MoveMemory
#define RtlFillMemory FillMemory
#define SecureZeroMemory ZeroMemory

// The printf family on wide buffers. Arguments go through Q5FormatArg, so a
// CString may be passed for %s.
namespace q5 {
int PrintUnbounded(TCHAR* buffer, const TCHAR* format, ...);
int PrintCounted(TCHAR* buffer, size_t count, const TCHAR* format, ...);
int PrintIso(TCHAR* buffer, size_t count, const TCHAR* format, ...);
int PrintSecure(TCHAR* buffer, size_t size, const TCHAR* format, ...);
int PrintUnboundedV(TCHAR* buffer, const TCHAR* format, va_list args);
int PrintCountedV(TCHAR* buffer, size_t count, const TCHAR* format, va_list args);
int PrintIsoV(TCHAR* buffer, size_t count, const TCHAR* format, va_list args);
} // namespace q5

// _stprintf: no size limit (the caller's buffer must be large enough);
// returns the length written.
template <class... A>
inline int _stprintf(TCHAR* buffer, const TCHAR* format, const A&... args) {
    return q5::PrintUnbounded(buffer, format, Q5FormatArg(args)...);
}
// _sntprintf / _snwprintf: at most count units; a terminating NUL only if it
// fits; returns the length, or -1 when the text was cut.
template <class... A>
inline int _sntprintf(TCHAR* buffer, size_t count, const TCHAR* format, const A&... args) {
    return q5::PrintCounted(buffer, count, format, Q5FormatArg(args)...);
}
template <class... A>
inline int _snwprintf(TCHAR* buffer, size_t count, const TCHAR* format, const A&... args) {
    return q5::PrintCounted(buffer, count, format, Q5FormatArg(args)...);
}
// _stprintf_s: size includes the NUL; a text that does not fit leaves "" and
// returns -1.
template <class... A>
inline int _stprintf_s(TCHAR* buffer, size_t size, const TCHAR* format, const A&... args) {
    return q5::PrintSecure(buffer, size, format, Q5FormatArg(args)...);
}
template <size_t N, class... A>
inline int _stprintf_s(TCHAR (&buffer)[N], const TCHAR* format, const A&... args) {
    return q5::PrintSecure(buffer, N, format, Q5FormatArg(args)...);
}
// swprintf in its two Windows forms: without a count (as _stprintf) and the
// ISO form (always NUL-terminated within count; -1 when cut).
template <class... A>
inline int swprintf(char16_t* buffer, const char16_t* format, const A&... args) {
    return q5::PrintUnbounded(buffer, format, Q5FormatArg(args)...);
}
template <class... A>
inline int swprintf(char16_t* buffer, size_t count, const char16_t* format, const A&... args) {
    return q5::PrintIso(buffer, count, format, Q5FormatArg(args)...);
}
inline int _vstprintf(TCHAR* buffer, const TCHAR* format, va_list args) {
    return q5::PrintUnboundedV(buffer, format, args);
}
inline int _vsntprintf(TCHAR* buffer, size_t count, const TCHAR* format, va_list args) {
    return q5::PrintCountedV(buffer, count, format, args);
}
#define wsprintf _stprintf
#define _swprintf _stprintf
