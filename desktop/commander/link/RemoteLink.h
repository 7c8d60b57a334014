// The commander's link to the instrument over the remote API ("rapi.dll",
// loaded at run time by name): loading and binding, the connection, the
// system information and the remote file operations of the import. The
// installer uses the same loading, connection and system information.
// One user-interface thread; the link state is process-wide.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>
#include <platform/rapi.h>

class CWnd;

// The remote API's entry points, bound by name in this order.
constexpr int RAPI_ENTRY_COUNT = 43;
extern const char* const g_rapiEntryNames[RAPI_ENTRY_COUNT];

enum RapiEntry : int {
    RAPI_CeRapiInitEx = 0,
    RAPI_CeRapiInit,
    RAPI_CeRapiUninit,
    RAPI_CeRapiGetError,
    RAPI_CeRapiInvoke,
    RAPI_CeFindFirstFile,
    RAPI_CeFindNextFile,
    RAPI_CeFindClose,
    RAPI_CeGetFileAttributes,
    RAPI_CeSetFileAttributes,
    RAPI_CeCreateFile,
    RAPI_CeReadFile,
    RAPI_CeWriteFile,
    RAPI_CeCloseHandle,
    RAPI_CeGetLastError,
    RAPI_CeCreateDirectory = 16,
    RAPI_CeRemoveDirectory = 17,
    RAPI_CeMoveFile = 19,
    RAPI_CeDeleteFile = 21,
    RAPI_CeGetFileSize = 22,
    RAPI_CeRegOpenKeyEx = 23,
    RAPI_CeRegCloseKey = 25,
    RAPI_CeRegQueryValueEx = 29,
    RAPI_CeGetSystemInfo = 32,
    RAPI_CeSetFileTime = 33,
    RAPI_CeGetDiskFreeSpaceEx = 42,
};

// The bound entry (null when the library lacks it or is not loaded).
FARPROC RapiEntryPoint(int index);
template <class F> F RapiCall(int index) {
    return reinterpret_cast<F>(RapiEntryPoint(index));
}

// Size of the transfer buffer of copies.
constexpr DWORD RAPI_TRANSFER_BLOCK = 65536;
// A block the library moves inside the kernel (Q5RapiReadFileTo) where no
// percentage is shown: fewer calls, and a stop still waits for one block only.
constexpr DWORD RAPI_KERNEL_BLOCK = 4u << 20;
// Files above this size show their progress in percent.
constexpr DWORD RAPI_PERCENT_FROM = 1048576;
// Exit code of the process when the link is lost during a size query.
constexpr UINT RAPI_EXIT_LINK_LOST = 9;

BOOL LoadRapi();
BOOL OpenConnection();
void CloseConnection();
// The instrument's processor type (0 on failure); text describes it.
DWORD RemoteGetSystemInfo(CString& text);

bool RapiLoaded();
bool RapiConnected();
// Set by the import for each connected instrument: whether its folder lies
// on its storage card.
void SetRemoteStorageCard(bool onCard = true);
// "\SD_Card\Korvane\E1" while the storage-card flag is set, else null.
LPCTSTR RemoteInstrumentFolder();

// Size (low 32 bits) of a found file, 0 when absent or empty.
DWORD RemoteFileExists(LPCTSTR remotePath);
// 0xFFFFFFFF when the file cannot be opened; 0 when not connected.
DWORD RemoteGetFileLength(LPCTSTR remotePath);
// Bytes placed in buffer, 0 on any failure.
DWORD ReadRemoteFile(LPCTSTR remotePath, void* buffer, DWORD count);
// False when exact and the count read differs (the buffer is zeroed).
bool ReadRemoteIniFile(LPCTSTR remotePath, void* buffer, DWORD count, bool exact);
// Byte 4 (and byte 6) of a remote "TwoCanalSetup.ini"; true when 7 bytes came.
bool RemoteGetRegFromTwoCanalData(LPCTSTR remotePath, BYTE& kind, BYTE* second = nullptr);
// Copies in 64 KB blocks (RAPI_KERNEL_BLOCK where the library moves them
// and no percentage is shown); bytes copied (files of 4 GiB and more too), 0 on
// any failure. With CREATE_ALWAYS over an existing file the copy is made
// beside it and replaces it only when whole (CreateCopyPart). A stop asked
// between blocks (CopyStopAsked) ends the copy quietly and removes what it
// made; a file it was to replace stays as it was.
ULONGLONG RemoteFileToLocal(LPCTSTR remotePath, LPCTSTR localPath, DWORD disposition, bool report,
                        CWnd* progress = nullptr);
