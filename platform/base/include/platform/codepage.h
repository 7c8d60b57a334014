// Code page conversions: WideCharToMultiByte / MultiByteToWideChar with the
// Windows meanings, and helpers for the layer's own use.
//
// The ANSI code page of the system is 1251 (Cyrillic): CP_ACP and
// CP_THREAD_ACP mean 1251. CP_UTF8 is UTF-8. Every one of the 256 codes of
// 1251 maps to one UTF-16 unit (0x98, undefined in 1251, to U+0098), so a
// round trip over all codes is lossless. These functions do not set the
// thread's last error (that lives in the kernel layer).
#pragma once

#include <platform/wintypes.h>

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_1251 = 1251; // name of our own, for readability
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Converts UTF-16 to the code page. cchWideChar -1: the text is NUL-terminated
// and the NUL is converted and counted. cbMultiByte 0: returns the bytes
// needed. Returns 0 on failure (buffer too small, bad code page or
// arguments). For 1251 an unmappable unit becomes the default character ('?'
// unless lpDefaultChar is given) and *lpUsedDefaultChar is set; for UTF-8 both
// must be null, and a lone surrogate becomes U+FFFD.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
// Converts code page text to UTF-16, with the same conventions. Invalid UTF-8
// becomes U+FFFD, or fails with MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// Returns the ANSI code page in force (1251).
UINT GetACP();

namespace q5 {

// One code of 1251 and back. WideToCp1251 returns false for an unmappable unit.
char16_t Cp1251ToWide(unsigned char c);
bool WideToCp1251(char16_t w, char& out);

std::u16string FromCp1251(std::string_view text);
// Unmappable units become '?'; *usedDefault (when given) tells whether any did.
std::string ToCp1251(std::u16string_view text, bool* usedDefault = nullptr);

std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);

// Null-terminated forms for file names and messages (null gives "").
std::string ToUtf8(const char16_t* text);
std::u16string FromUtf8(const char* text);

} // namespace q5
