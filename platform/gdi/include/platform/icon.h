// Icons and cursors: pictures with a transparency mask, the standard shapes,
// and the icons and cursors a program registers by id.
#pragma once

#include <platform/gdiobj.h>

#include <string>

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;   // white where the picture is transparent
    HBITMAP hbmColor;  // null for a monochrome icon (mask of double height)
};
using PICONINFO = ICONINFO*;

// DrawIconEx flags.
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// WM_SETICON and WM_GETICON: which icon.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// LoadImage: the type is IMAGE_BITMAP (0), IMAGE_ICON (1) or IMAGE_CURSOR (2).
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_SHARED = 0x8000;

// The standard icons (LoadIcon with a null instance).
#define IDI_APPLICATION (reinterpret_cast<LPCWSTR>(32512))
#define IDI_HAND (reinterpret_cast<LPCWSTR>(32513))
#define IDI_QUESTION (reinterpret_cast<LPCWSTR>(32514))
#define IDI_EXCLAMATION (reinterpret_cast<LPCWSTR>(32515))
#define IDI_ASTERISK (reinterpret_cast<LPCWSTR>(32516))
#define IDI_WINLOGO (reinterpret_cast<LPCWSTR>(32517))
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// The standard cursors (LoadCursor with a null instance).
#define IDC_ARROW (reinterpret_cast<LPCWSTR>(32512))
#define IDC_IBEAM (reinterpret_cast<LPCWSTR>(32513))
#define IDC_WAIT (reinterpret_cast<LPCWSTR>(32514))
#define IDC_CROSS (reinterpret_cast<LPCWSTR>(32515))
#define IDC_UPARROW (reinterpret_cast<LPCWSTR>(32516))
#define IDC_SIZENWSE (reinterpret_cast<LPCWSTR>(32642))
#define IDC_SIZENESW (reinterpret_cast<LPCWSTR>(32643))
#define IDC_SIZEWE (reinterpret_cast<LPCWSTR>(32644))
#define IDC_SIZENS (reinterpret_cast<LPCWSTR>(32645))
#define IDC_SIZEALL (reinterpret_cast<LPCWSTR>(32646))
#define IDC_NO (reinterpret_cast<LPCWSTR>(32648))
#define IDC_HAND (reinterpret_cast<LPCWSTR>(32649))
#define IDC_APPSTARTING (reinterpret_cast<LPCWSTR>(32650))
#define IDC_HELP (reinterpret_cast<LPCWSTR>(32651))

// Program resources are found by id whatever the instance; a null instance
// also finds the standard shapes. Null when nothing has that id.
HICON LoadIcon(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name);
// Bitmaps by resource id or, with LR_LOADFROMFILE, from a BMP file (a Windows
// path); icons and cursors by id. A non-zero size stretches the picture.
HANDLE LoadImage(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HICON CreateIconIndirect(PICONINFO info);
// The caller owns (and deletes) the two bitmaps it receives.
BOOL GetIconInfo(HICON icon, PICONINFO info);
HICON CopyIcon(HICON icon);
// Shared icons (standard or loaded by id) stay alive; others are freed.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// Draws through the mask: mask AND, then picture XOR, as GDI does.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);

namespace q5 {

// Registers a program's icon. mask: white where transparent, null for none.
void RegisterIconResource(UINT id, const Raster& picture, const Raster* mask = nullptr);
// An icon from a BMP file; pixels of the colour transparent (CLR_INVALID for
// none) become transparent.
bool RegisterIconResourceFile(UINT id, const std::string& linuxPath, COLORREF transparent = CLR_INVALID);
void RegisterCursorResource(UINT id, const Raster& picture, const Raster* mask, POINT hotspot);

// The standard shape (32512 ...) a cursor was loaded as; 0 for any other.
UINT GetStandardCursorId(HCURSOR cursor);
// Size of an icon or cursor picture; (0, 0) for an invalid handle.
SIZE GetIconSize(HICON icon);

} // namespace q5
