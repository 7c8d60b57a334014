// The printf engine behind CString::Format, _stprintf and the other
// formatting functions, with the Windows meaning of the conversions.
//
// In a wide (UTF-16) format, %s and %c take wide arguments (char16_t* and
// char16_t) and %S and %C narrow ones (char*, char; 1251 text); in a narrow
// format it is the other way round. %ls, %lc, %ws, %wc are always wide, %hs
// and %hc always narrow. Length modifiers h, hh, l (32 bits, as LONG), ll,
// L, I (pointer size), I32, I64, j, z, t. Conversions d i u o x X c C s S e
// E f F g G a A p n %; flags - + space # 0; width and precision with *.
// Numbers are formatted as the C library does. A null string prints
// "(null)"; %p prints the pointer as upper-case hex digits of full width; %n
// writes nothing (it is disabled, as on Windows).
#pragma once

#include <platform/wintypes.h>

#include <cstdarg>
#include <string>

namespace q5 {

void AppendFormatV(std::u16string& out, const char16_t* format, va_list args);
void AppendFormatV(std::string& out, const char* format, va_list args);
std::u16string FormatV(const char16_t* format, va_list args);
std::string FormatV(const char* format, va_list args);
std::u16string Format(const char16_t* format, ...);
std::string Format(const char* format, ...);

} // namespace q5

// Adapts a formatting argument before it goes through "...": the string
// classes pass their text pointer (so a CString may be given for %s as in
// MFC); every other argument passes unchanged. Overloads for the string
// classes are in cstring.h.
template <class T>
inline const T& Q5FormatArg(const T& value) {
    return value;
}
