// File mappings and views.
//
// File-backed: the file is mapped shared; a mapping larger than its file
// grows the file. Page-file-backed (INVALID_HANDLE_VALUE) with a name: a file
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
