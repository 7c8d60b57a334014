// The remote API of the instrument link: records, constants and the
// signatures of the calls that librapi.so exports with C linkage. Programs
// load the library by name ("rapi.dll") and bind the calls by name; nothing
// links it directly.
#pragma once

#include <platform/files.h>
#include <platform/registry.h>
#include <platform/sysinfo.h>
#include <platform/wintypes.h>

#include <cstddef>

using HRESULT = LONG;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
// The link itself is gone (the device does not answer).
constexpr HRESULT RAPI_E_LINK_LOST = HRESULT(0x800700E9u);

// The connection request. The event handle is the 32-bit value of a handle
// of this process (the layer's handle values fit in 32 bits), so that the
// record keeps its 12 bytes.
struct RAPIINIT {
    DWORD cbSize;
    DWORD heRapiInit;
    HRESULT hrRapiInit;
};
static_assert(sizeof(RAPIINIT) == 12);
static_assert(offsetof(RAPIINIT, heRapiInit) == 4);
static_assert(offsetof(RAPIINIT, hrRapiInit) == 8);

inline HANDLE RapiInitEvent(const RAPIINIT& init) {
    return reinterpret_cast<HANDLE>(static_cast<DWORD_PTR>(init.heRapiInit));
}

// One entry of a remote search.
struct CE_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};
using LPCE_FIND_DATA = CE_FIND_DATA*;
static_assert(sizeof(CE_FIND_DATA) == 560);
static_assert(offsetof(CE_FIND_DATA, ftCreationTime) == 4);
static_assert(offsetof(CE_FIND_DATA, ftLastAccessTime) == 12);
static_assert(offsetof(CE_FIND_DATA, ftLastWriteTime) == 20);
static_assert(offsetof(CE_FIND_DATA, nFileSizeHigh) == 28);
static_assert(offsetof(CE_FIND_DATA, nFileSizeLow) == 32);
static_assert(offsetof(CE_FIND_DATA, dwOID) == 36);
static_assert(offsetof(CE_FIND_DATA, cFileName) == 40);

// Attribute of a mounted storage device (a top-level folder of the device).
constexpr DWORD RAPI_ATTRIBUTE_CARD = 0x100;
// The instrument's processor (ARM920).
constexpr DWORD RAPI_PROCESSOR_ARM920 = 2336;

// Faults the tests inject through Q5RapiInjectFault.
enum RapiFault : int {
    RAPI_FAULT_NONE = 0,
    RAPI_FAULT_LOST_AT_SIZE = 1, // the n-th CeGetFileSize loses the link
    RAPI_FAULT_READ_FAILS = 2,   // the n-th CeReadFile fails with the code (0: none)
    RAPI_FAULT_SHORT_READ = 3,   // the n-th CeReadFile delivers at most `code` bytes
    RAPI_FAULT_NO_SIGNAL = 4,    // CeRapiInitEx never signals its event
    RAPI_FAULT_LOST_AT_CALL = 5, // the n-th call of any kind loses the link
    RAPI_FAULT_CALL_FAILS = 6,   // the n-th call fails with the device error `code`
    RAPI_FAULT_LINK_ERROR = 7,   // the n-th call fails with the link error `code`
    RAPI_FAULT_SHORT_WRITE = 8,  // the n-th CeWriteFile writes at most `code` bytes
    RAPI_FAULT_ROOM = 9,         // the storage holds `code` bytes more (deletions free theirs)
    // From the arming on, Q5RapiReadFileTo moves a block that lies in a hole
    // of the device file as a hole of the local file (`nth` and `code` unused):
    // files of gigabytes are copied without writing them.
    RAPI_FAULT_HOLES_AS_HOLES = 10,
};

extern "C" {
using PFN_CeRapiInitEx = HRESULT (*)(RAPIINIT*);
using PFN_CeRapiInit = HRESULT (*)();
using PFN_CeRapiUninit = HRESULT (*)();
using PFN_CeRapiGetError = HRESULT (*)();
using PFN_CeGetLastError = DWORD (*)();
using PFN_CeFindFirstFile = HANDLE (*)(LPCWSTR, LPCE_FIND_DATA);
using PFN_CeFindNextFile = BOOL (*)(HANDLE, LPCE_FIND_DATA);
using PFN_CeFindClose = BOOL (*)(HANDLE);
using PFN_CeGetFileAttributes = DWORD (*)(LPCWSTR);
using PFN_CeCreateFile = HANDLE (*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using PFN_CeReadFile = BOOL (*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using PFN_CeCloseHandle = BOOL (*)(HANDLE);
using PFN_CeGetFileSize = DWORD (*)(HANDLE, LPDWORD);
using PFN_CeGetSystemInfo = void (*)(LPSYSTEM_INFO);
using PFN_CeWriteFile = BOOL (*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using PFN_CeSetFileTime = BOOL (*)(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*);
using PFN_CeSetFileAttributes = BOOL (*)(LPCWSTR, DWORD);
using PFN_CeDeleteFile = BOOL (*)(LPCWSTR);
using PFN_CeCreateDirectory = BOOL (*)(LPCWSTR, LPSECURITY_ATTRIBUTES);
using PFN_CeRemoveDirectory = BOOL (*)(LPCWSTR);
using PFN_CeMoveFile = BOOL (*)(LPCWSTR, LPCWSTR);
using PFN_CeRegOpenKeyEx = LONG (*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using PFN_CeRegQueryValueEx = LONG (*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using PFN_CeRegCloseKey = LONG (*)(HKEY);
using PFN_CeGetDiskFreeSpaceEx = BOOL (*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
// Beside the interface: CeReadFile whose bytes go on into a local file at its
// position (a Linux descriptor) inside the kernel, as one call; `moved` is at
// most what CeReadFile would have read, and 0 only at the file's end. The
// injected read faults apply. A local
// side that fails gives ERROR_DISK_FULL or ERROR_WRITE_FAULT. A library
// without it is read through the caller's buffer.
using PFN_Q5RapiReadFileTo = BOOL (*)(HANDLE, int fd, DWORD count, LPDWORD moved);
// Tests only: arm a fault (RAPI_FAULT_NONE clears all). `nth` counts the
// calls from the arming, 1 = the next one.
using PFN_Q5RapiInjectFault = void (*)(int fault, DWORD nth, DWORD code);
// Tests only: the calls that reached the device since the last arming.
using PFN_Q5RapiCalls = DWORD (*)();
}
