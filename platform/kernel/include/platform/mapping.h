// File mappings and views.
//
// File-backed: the file is mapped shared; a mapping larger than its file
// grows the file, and its blocks are claimed on the storage before the
// mapping exists (posix_fallocate): a full or read-only card or a file-size
// limit makes CreateFileMapping fail with ERROR_DISK_FULL (or the file
// system's error) instead of a later write through the view faulting. Page-file-backed (INVALID_HANDLE_VALUE) with a name: a file
// in the runtime folder mapped shared, so programs that use the same name
// share one block; it is removed when the last program closes it.
// Without a name: anonymous memory that every view of the mapping shares.
// Named mappings share the process's namespace of named objects: the same
// name gives the same object and GetLastError() == ERROR_ALREADY_EXISTS.
// Views hold their mapping, so they outlive its handle and the file handle.
// A view may start at any offset (Windows needs 64 KiB steps; here it is free).
#pragma once

#include <platform/errors.h>
#include <platform/files.h>
#include <platform/wintypes.h>

#include <functional>
#include <string>

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define SEC_COMMIT 0x08000000
#define SEC_RESERVE 0x04000000

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);

#define CreateFileMapping CreateFileMappingW
#define OpenFileMapping OpenFileMappingW

// TRUE when the range cannot be read (written): a range that leaves a view,
// or a read-only view for writing, or memory that is not mapped at all.
BOOL IsBadReadPtr(const void* lp, UINT_PTR ucb);
BOOL IsBadWritePtr(LPVOID lp, UINT_PTR ucb);

namespace q5 {
// Test hook: called before a writable file mapping claims the blocks of its
// file (Linux path, old length, new length); a non-zero result fails the
// claim with that error. An empty function removes the hook.
using SpaceClaimHook = std::function<DWORD(const std::string& path, unsigned long long oldSize,
                                           unsigned long long newSize)>;
void SetSpaceClaimHook(SpaceClaimHook hook);
} // namespace q5
