// The shell's file information, the subset that file and folder views need:
// the index of a path's picture in the system image list (small or large),
// the list itself, an icon of the picture and the display name. The system
// lists hold pictures that the layer draws itself:
//   SHELL_ICON_FILE       any other file
//   SHELL_ICON_TEXT       text and settings files (.txt, .ini, .log, .csv)
//   SHELL_ICON_PROGRAM    programs and libraries (.exe, .dll)
//   SHELL_ICON_FOLDER     a folder
//   SHELL_ICON_FOLDER_OPEN a folder, opened (SHGFI_OPENICON)
//   SHELL_ICON_CARD       a storage card (a folder with the temporary attribute)
// The system lists live as long as the program: callers never destroy them
// (a CImageList holding one is detached before it goes).
#pragma once

#include <platform/imagelist.h>
#include <platform/kernel.h>

struct SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};
using SHFILEINFO = SHFILEINFOW;

constexpr UINT SHGFI_LARGEICON = 0x000000;
constexpr UINT SHGFI_SMALLICON = 0x000001;
constexpr UINT SHGFI_OPENICON = 0x000002;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000010;
constexpr UINT SHGFI_ICON = 0x000100;
constexpr UINT SHGFI_DISPLAYNAME = 0x000200;
constexpr UINT SHGFI_TYPENAME = 0x000400;
constexpr UINT SHGFI_ATTRIBUTES = 0x000800;
constexpr UINT SHGFI_SYSICONINDEX = 0x004000;

constexpr int SHELL_ICON_FILE = 0;
constexpr int SHELL_ICON_TEXT = 1;
constexpr int SHELL_ICON_PROGRAM = 2;
constexpr int SHELL_ICON_FOLDER = 3;
constexpr int SHELL_ICON_FOLDER_OPEN = 4;
constexpr int SHELL_ICON_CARD = 5;
constexpr int SHELL_ICON_COUNT = 6;

// Fills the asked parts of info for the path. Without SHGFI_USEFILEATTRIBUTES
// the path must exist (else 0); with it, attributes (FILE_ATTRIBUTE_DIRECTORY
// or not) stand for the file and the path need not exist. With
// SHGFI_SYSICONINDEX the result is the system image list (small with
// SHGFI_SMALLICON, else large) and iIcon the picture's index; otherwise the
// result is non-zero on success. With SHGFI_ICON, hIcon is a new icon of the
// picture that the caller frees with DestroyIcon. With SHGFI_TYPENAME the
// type is "Папка", "Карта памяти" or "Файл". A null info or a size smaller
// than SHFILEINFOW gives 0.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags);
#define SHGetFileInfo SHGetFileInfoW

namespace q5::ui {
// The system image lists: 16 x 16 (small) or 32 x 32 pictures, masked.
HIMAGELIST SystemImageList(bool small);
} // namespace q5::ui
