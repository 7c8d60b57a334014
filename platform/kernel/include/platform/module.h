// Dynamic libraries and resources.
//
// LoadLibrary("Ondrel.dll") loads libOndrel.so, found first beside the
// running program, then in the build's library folder (the name's case is
// matched without regard to case). A library that is not there, such as a
// system library of Windows ("Coredll.dll"), gives NULL with
// ERROR_MOD_NOT_FOUND. Loading a library twice gives the same module.
//
// GetModuleFileName gives the Windows form of the file's path (see
// UnmapPath): under a root it is "C:\..." or "\..."; elsewhere it is the
// Linux path on drive Z:, which is the whole Linux file system unless
// Q5_DRIVE_Z says otherwise. Either way the folder part ends at the last
// backslash, and the path maps back to the same file.
//
// Resources are registered by the program or library that owns them
// (q5::RegisterResource) and found with FindResource, LoadResource,
// LockResource and SizeofResource.
#pragma once

#include <platform/errors.h>
#include <platform/wintypes.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A function of unknown type: callers cast it to the real type (a function
// pointer to no arguments and no result converts to any without warnings).
using FARPROC = void (*)();

#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#endif
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_VERSION MAKEINTRESOURCE(16)

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Windows CE also has a wide-name form.
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
// NULL gives the running program.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// Returns the characters copied without the terminator; nSize when cut short
// (ERROR_INSUFFICIENT_BUFFER), 0 on failure.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);

// Version information of a module file: the RT_VERSION resource number 1
// registered by the module at that path (the running program or a loaded
// library); when that module registered none, the first one registered.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\\" gives the fixed information, "\\StringFileInfo\\041904B0\\FileVersion" a
// text (*puLen in characters with the terminator), "\\VarFileInfo\\Translation"
// the language and code page words.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

#define LoadLibrary LoadLibraryW
#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
#define GetModuleHandle GetModuleHandleW
#define GetModuleFileName GetModuleFileNameW
#define FindResource FindResourceW

namespace q5 {
// Registers a resource of the module that contains codeAddress (pass the
// address of any function or object of that module). type and name are
// MAKEINTRESOURCE ids or texts (compared without regard to case). The bytes
// are copied. A later registration of the same resource replaces it.
void RegisterResource(const void* codeAddress, LPCWSTR type, LPCWSTR name, const void* data, std::size_t size);
// The Linux path of a module (NULL: the running program); "" if unknown.
std::string ModulePath(HMODULE hModule);
// The bytes of a version resource (VS_VERSIONINFO) holding the texts, such
// as {"FileVersion", "1.0.0.5"}, in one string table (language 0x0419,
// code page 1200), with the fixed numbers taken from "FileVersion" and
// "ProductVersion" (a.b.c.d). For registration as RT_VERSION number 1.
std::vector<BYTE> BuildVersionResource(const std::vector<std::pair<std::u16string, std::u16string>>& strings,
                                       bool isLibrary = true);
} // namespace q5
