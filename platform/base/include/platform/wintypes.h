// Base types and macros of the Windows API, with their Windows sizes.
//
// Characters are UTF-16 (char16_t) so that records holding texts keep the
// sizes they have on the instrument; LONG and DWORD are 32-bit as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using BOOLEAN = std::uint8_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using TCHAR = char16_t;
using FLOAT = float;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;
using ATOM = WORD;

// MSVC's 64-bit integer keyword, used as "__int64" and "unsigned __int64".
#ifndef __int64
#define __int64 long long
#endif

using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = TCHAR*;
using LPCTSTR = const TCHAR*;
using PCTSTR = const TCHAR*;
using PTSTR = TCHAR*;

using HANDLE = void*;
using PHANDLE = HANDLE*;
// Each handle type points to its own struct that is only declared here, so passing an HDC where an
// HWND is expected does not compile, while either still converts to HANDLE (void*) without a cast.
#define Q5_DECLARE_HANDLE(name) \
    struct name##__;           \
    using name = name##__*
Q5_DECLARE_HANDLE(HWND);
Q5_DECLARE_HANDLE(HINSTANCE);
Q5_DECLARE_HANDLE(HKEY);
Q5_DECLARE_HANDLE(HDC);
Q5_DECLARE_HANDLE(HMENU);
Q5_DECLARE_HANDLE(HICON);
Q5_DECLARE_HANDLE(HCURSOR);
Q5_DECLARE_HANDLE(HBITMAP);
Q5_DECLARE_HANDLE(HFONT);
Q5_DECLARE_HANDLE(HPEN);
Q5_DECLARE_HANDLE(HBRUSH);
Q5_DECLARE_HANDLE(HRGN);
Q5_DECLARE_HANDLE(HPALETTE);
Q5_DECLARE_HANDLE(HRSRC);
Q5_DECLARE_HANDLE(HGLOBAL_);
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

// All bits set and therefore not null: a test against nullptr does not catch it, so compare with
// this value itself.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

#ifndef TRUE
// BOOL is a plain int, so other non-zero values also count as true; test against FALSE rather than
// for equality with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#define APIENTRY
#define CALLBACK
#define PASCAL
#define AFXAPI
#define AFX_EXT_CLASS
#define AFX_EXT_API
#define AFX_EXT_DATA
#define AFX_CDECL
#define AFX_INLINE inline
#define AFX_STATIC static
#define AFX_STATIC_DATA static
// Swallows the whole attribute with its argument, so an alignment or export request written this
// way has no effect.
#define __declspec(x)
#define __stdcall
#define __cdecl
#define IN
#define OUT
#define OPTIONAL
#define UNREFERENCED_PARAMETER(p) ((void)(p))

#define MAX_PATH 260

// Text literals: _T("...") is a UTF-16 literal.
#define Q5_WIDEN2(x) u##x
// The extra step lets a macro argument expand before u is pasted on: with NAME defined as "abc",
// _T(NAME) gives u"abc" instead of the token uNAME.
#define _T(x) Q5_WIDEN2(x)
#define _TEXT(x) Q5_WIDEN2(x)
#define TEXT(x) Q5_WIDEN2(x)

// Only for true arrays. A pointer, including an array parameter, also compiles but yields pointer
// size divided by element size.
#define _countof(a) (sizeof(a) / sizeof((a)[0]))

// Low part first: MAKEWORD(0x34, 0x12) is 0x1234. Bits above the low eight of each argument are
// dropped.
constexpr WORD MAKEWORD(unsigned a, unsigned b) { return WORD((a & 0xFF) | ((b & 0xFF) << 8)); }
constexpr LONG MAKELONG(unsigned a, unsigned b) { return LONG(DWORD((a & 0xFFFF) | ((b & 0xFFFF) << 16))); }
constexpr WORD LOWORD(DWORD_PTR l) { return WORD(l & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR l) { return WORD((l >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR w) { return BYTE(w & 0xFF); }
// number * numerator / denominator through 64 bits, rounded half away from
// zero; -1 when the denominator is 0 or the result does not fit in an int.
int MulDiv(int number, int numerator, int denominator);
constexpr BYTE HIBYTE(DWORD_PTR w) { return BYTE((w >> 8) & 0xFF); }
// The DWORD step prevents sign extension: MAKELONG(0, 0x8000) is negative, and widening it
// directly to 64 bits would fill the upper half with ones instead of giving 0x80000000.
constexpr WPARAM MAKEWPARAM(unsigned l, unsigned h) { return WPARAM(DWORD(MAKELONG(l, h))); }
constexpr LPARAM MAKELPARAM(unsigned l, unsigned h) { return LPARAM(DWORD(MAKELONG(l, h))); }
constexpr LRESULT MAKELRESULT(unsigned l, unsigned h) { return LRESULT(DWORD(MAKELONG(l, h))); }
// Signed coordinates packed into an LPARAM.
constexpr int GET_X_LPARAM(LPARAM lp) { return int(SHORT(LOWORD(DWORD_PTR(lp)))); }
// The SHORT cast restores the sign, so a high word of 0xFFFB reads as -5 and not 65531; HIWORD
// alone would lose negative coordinates.
constexpr int GET_Y_LPARAM(LPARAM lp) { return int(SHORT(HIWORD(DWORD_PTR(lp)))); }

// Red is in the lowest byte: RGB(255, 128, 0) is 0x000080FF. Components are masked and not
// clamped, so 256 becomes 0.
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }

#pragma pack(push, 1)
struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};
// wDayOfWeek stands between wMonth and wDay, so a brace initializer written as year, month, day
// puts the day in the wrong field.
struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// Packing lowers the alignment to 1, so join the halves by shifting or through ULARGE_INTEGER
// rather than reading the struct through a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime, dwHighDateTime;
};
#pragma pack(pop)
// These stop the build when a field type or the packing changes a size; they do not notice fields
// being reordered.
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(SIZE) == 8);
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(FILETIME) == 8);

using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPSYSTEMTIME = SYSTEMTIME*;
using LPFILETIME = FILETIME*;

// The halves overlay QuadPart in little-endian order: 0x100000002 reads as HighPart 1 and LowPart
// 2. HighPart is signed because it carries the sign of the whole value.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;
using PLARGE_INTEGER = LARGE_INTEGER*;

using PUINT = UINT*;
using LPUINT = UINT*;
using PINT = int*;
using LPINT = int*;
using PLONG = LONG*;
using PWORD = WORD*;
using LPCH = char*;
using LPWCH = WCHAR*;
using PCHAR = char*;
using PWCHAR = WCHAR*;
using LPCTCH = const TCHAR*;
using POSITION = struct __POSITION*;
