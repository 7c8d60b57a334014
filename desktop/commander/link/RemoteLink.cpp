// The remote-API link: loader, connection and remote file operations.
#include "RemoteLink.h"

#include "RemoteFileFind.h"

#include "Address.h"
#include "CL.h"
#include "CopyRules.h"

#include <platform/files.h>
#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/process.h>
#include <platform/wnd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

// The order is that of the RAPI_ indices: LoadRapi puts the address of name i into slot i, and
// calls pick their function by that slot. A name added or moved here needs the same change in the
// indices, or a call lands in another function with the wrong signature.
const char* const g_rapiEntryNames[RAPI_ENTRY_COUNT] = {
    "CeRapiInitEx",        "CeRapiInit",          "CeRapiUninit",             "CeRapiGetError",
    "CeRapiInvoke",        "CeFindFirstFile",     "CeFindNextFile",           "CeFindClose",
    "CeGetFileAttributes", "CeSetFileAttributes", "CeCreateFile",             "CeReadFile",
    "CeWriteFile",         "CeCloseHandle",       "CeGetLastError",           "CeSetFilePointer",
    "CeCreateDirectory",   "CeRemoveDirectory",   "CeCreateProcess",          "CeMoveFile",
    "CeCopyFile",          "CeDeleteFile",        "CeGetFileSize",            "CeRegOpenKeyEx",
    "CeRegCreateKeyEx",    "CeRegCloseKey",       "CeRegDeleteKey",           "CeRegEnumValue",
    "CeRegDeleteValue",    "CeRegQueryValueEx",   "CeRegSetValueEx",          "CeGetStoreInformation",
    "CeGetSystemInfo",     "CeSetFileTime",       "CeGetVersionEx",           "CeGlobalMemoryStatus",
    "CeGetSystemPowerStatusEx", "CeGetSpecialFolderPath", "CeRegQueryInfoKey", "CeRegEnumKeyEx",
    "CeSHCreateShortcut",  "CeSHGetShortcutTarget", "CeGetDiskFreeSpaceEx",
};

namespace {

// Set while the library is loaded; the entry addresses below are valid only as long, so
// CloseConnection clears them together.
HMODULE g_library = nullptr;
FARPROC g_entries[RAPI_ENTRY_COUNT] = {};
// The library's own read into a local file (null: read through g_transfer).
PFN_Q5RapiReadFileTo g_readTo = nullptr;
// Set only after the remote API has finished starting. Most file operations here test it and do
// nothing while it is 0.
BYTE g_connected = 0;
// One block shared by the copies that go through the buffer, so two such copies must not run at
// the same time. AllocateTransfer makes it and CloseConnection frees it.
BYTE* g_transfer = nullptr;
BYTE g_storageCard = 0;
BYTE g_fatal = 1;

constexpr HRESULT kAlreadyExists = ERROR_ALREADY_EXISTS;

CString MainTitle() {
    HWND main = q5::GetMainWindow();
    return main ? CString(q5::GetWindowTitle(main).c_str()) : CString();
}

void AllocateTransfer() {
    if (!g_transfer) {
        g_transfer = new (std::nothrow) BYTE[RAPI_TRANSFER_BLOCK];
        CL::_CHECK_MEM(g_transfer, 0);
    }
}

// "Already exists" is not taken as a failure: it may be set by a call that succeeded.
bool IsError(DWORD code) {
    return code != 0 && code != DWORD(kAlreadyExists);
}

// Reports the device's last error, else the remote API's; false when neither is set.
bool ReportRemoteError(LPCTSTR remotePath, bool report) {
    // Must be called straight after the failed call, since another remote call may replace the
    // device's last error. The parameter report silences only the message; the answer is the same
    // either way.
    const DWORD last = RapiCall<PFN_CeGetLastError>(RAPI_CeGetLastError)();
    if (IsError(last)) {
        if (report)
            CL::MyFormatMessage(last, remotePath);
        return true;
    }
    const HRESULT rapi = RapiCall<PFN_CeRapiGetError>(RAPI_CeRapiGetError)();
    if (IsError(DWORD(rapi))) {
        if (report)
            CL::MyFormatMessage(DWORD(rapi), CString(u"Remote Error ") + remotePath);
        return true;
    }
    return false;
}

HANDLE OpenRemote(LPCTSTR remotePath) {
    return RapiCall<PFN_CeCreateFile>(RAPI_CeCreateFile)(remotePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseRemote(HANDLE h) {
    RapiCall<PFN_CeCloseHandle>(RAPI_CeCloseHandle)(h);
}

} // namespace

FARPROC RapiEntryPoint(int index) {
    // An index out of range gives null, the same answer as an entry the library lacks, so one test
    // by the caller covers both.
    return index >= 0 && index < RAPI_ENTRY_COUNT ? g_entries[index] : nullptr;
}

bool RapiLoaded() {
    return g_library != nullptr;
}

bool RapiConnected() {
    return g_connected != 0;
}

// Looks in the system folder first and then in the Windows folder, and loads by the full path it
// found. Once the library is loaded, further calls return at once.
BOOL LoadRapi() {
    if (g_library)
        return TRUE;
    TCHAR folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    CString path = CString(folder) + u"\\rapi.dll";
    if (!CL::FileExists(path)) {
        ::GetWindowsDirectoryW(folder, MAX_PATH);
        path = CString(folder) + u"\\rapi.dll";
        if (!CL::FileExists(path)) {
            ::MessageBox(nullptr, u"Не найдена rapi.dll.\nУстановите на Вашем PC ActiveSync", MainTitle(),
                         MB_ICONERROR);
            return FALSE;
        }
    }
    g_library = ::LoadLibraryW(path);
    if (!g_library)
        return FALSE;
    // An export that is missing leaves a null slot and does not fail the load; functions that can
    // do without an entry test it before the call.
    for (int i = 0; i < RAPI_ENTRY_COUNT; ++i)
        g_entries[i] = ::GetProcAddress(g_library, g_rapiEntryNames[i]);
    g_readTo = reinterpret_cast<PFN_Q5RapiReadFileTo>(::GetProcAddress(g_library, "Q5RapiReadFileTo"));
    return TRUE;
}

// May be called repeatedly: a library already loaded and a link already open are kept as they are.
BOOL OpenConnection() {
    if (!LoadRapi())
        return FALSE;
    if (g_connected)
        return TRUE;
    RAPIINIT init{sizeof(RAPIINIT), 0, S_OK};
    auto initEx = RapiCall<PFN_CeRapiInitEx>(RAPI_CeRapiInitEx);
    const HRESULT started = initEx ? initEx(&init) : E_FAIL;
    // CeRapiInitEx returns before the connection stands and signals the event when it is done. The
    // order of the tests matters: hrRapiInit holds the result only after the event, for which the
    // wait allows 5 seconds.
    if (started >= 0 && ::WaitForSingleObject(RapiInitEvent(init), 5000) == WAIT_OBJECT_0 &&
        init.hrRapiInit >= 0) {
        g_connected = 1;
        AllocateTransfer();
        return TRUE;
    }
    ::MessageBox(nullptr, u" Не удалось установить связь с Zentor Q-5 ", MainTitle(), MB_ICONERROR);
    // A start that failed or ran out of time must be ended too. The library stays loaded, so the
    // next attempt only starts the API again.
    if (auto uninit = RapiCall<PFN_CeRapiUninit>(RAPI_CeRapiUninit))
        uninit();
    return FALSE;
}

// The buffer is freed in any case, while the library is released only after an open connection;
// one left loaded by a failed OpenConnection stays for the next try.
void CloseConnection() {
    delete[] g_transfer;
    g_transfer = nullptr;
    if (g_library && g_connected) {
        auto uninit = RapiCall<PFN_CeRapiUninit>(RAPI_CeRapiUninit);
        // A failure to end the link is only told to the user; the clean-up goes on regardless.
        if (uninit && uninit() == E_FAIL)
            ::MessageBox(nullptr, u"Ошибка прекращения связи", u"", MB_ICONINFORMATION);
        g_connected = 0;
        ::FreeLibrary(g_library);
        g_library = nullptr;
        // The addresses point into the library just released. Cleared, they make RapiEntryPoint
        // answer null instead of a stale address.
        std::fill(std::begin(g_entries), std::end(g_entries), nullptr);
        g_readTo = nullptr;
    }
}

DWORD RemoteGetSystemInfo(CString& text) {
    auto call = RapiCall<PFN_CeGetSystemInfo>(RAPI_CeGetSystemInfo);
    if (!call)
        return 0;
    SYSTEM_INFO info{};
    call(&info);
    text.Format(u"ProcType %d, ProcLevel %d, ProcArchitecture %d, ProcRevision %d ", int(info.dwProcessorType),
                int(info.wProcessorLevel), int(info.wProcessorArchitecture), int(info.wProcessorRevision));
    return info.dwProcessorType;
}

void SetRemoteStorageCard(bool onCard) {
    g_storageCard = onCard ? 1 : 0;
}

LPCTSTR RemoteInstrumentFolder() {
    // The caller gets a pointer into this one buffer: it is not to be freed, and the next call
    // writes over it.
    static TCHAR folder[MAX_PATH];
    if (!g_storageCard)
        return nullptr;
    const CString path = CString(u"\\SD_Card") + CAddress::_BASE_KORVANE_FOLDER();
    lstrcpynW(folder, path, MAX_PATH);
    return folder;
}

// Opens the link itself when it is down, unlike the reads below, which then give 0.
DWORD RemoteFileExists(LPCTSTR remotePath) {
    if (!OpenConnection())
        return 0;
    CRemoteFileFind finder;
    if (!finder.FindFile(remotePath))
        return 0;
    // FindFile has only read the entry ahead; without this call there is no current record for
    // GetLength. Its result tells only whether more follow, so it is not tested.
    finder.FindNextFile();
    return finder.GetLength();
}

// Three kinds of answer: 0 with the link down, 0xFFFFFFFF when the file cannot be opened,
// otherwise its size.
DWORD RemoteGetFileLength(LPCTSTR remotePath) {
    if (!g_connected)
        return 0;
    HANDLE h = OpenRemote(remotePath);
    if (h == INVALID_HANDLE_VALUE)
        return 0xFFFFFFFF;
    ::SetLastError(0);
    const DWORD size = RapiCall<PFN_CeGetFileSize>(RAPI_CeGetFileSize)(h, nullptr);
    if (size == 0xFFFFFFFF && g_fatal) {
        // Cleared before the message box opens, so a further call made meanwhile does not show a
        // second one. The process ends right after it.
        g_fatal = 0;
        ::MessageBox(nullptr, u"Фатальная ошибка ! Проверьте, не нарушена ли связь с КПК!? ", u"", MB_ICONERROR);
        ::ExitProcess(RAPI_EXIT_LINK_LOST);
    }
    CloseRemote(h);
    return size;
}

DWORD ReadRemoteFile(LPCTSTR remotePath, void* buffer, DWORD count) {
    if (!g_connected || !buffer)
        return 0;
    ::SetLastError(0);
    HANDLE h = OpenRemote(remotePath);
    // Taken before any other call can change it. It tells of a failure on this machine, while the
    // device keeps its own error, asked for further down.
    const DWORD own = ::GetLastError();
    if (IsError(own)) {
        CL::MyFormatMessage(own, remotePath);
        // A local error may come together with a valid handle, which must still be closed.
        if (h != INVALID_HANDLE_VALUE)
            CloseRemote(h);
        return 0;
    }
    if (h == INVALID_HANDLE_VALUE) {
        // An absent file is an answer (callers probe for optional files);
        // other failures are reported.
        const DWORD last = RapiCall<PFN_CeGetLastError>(RAPI_CeGetLastError)();
        if (last != ERROR_FILE_NOT_FOUND && last != ERROR_PATH_NOT_FOUND)
            ReportRemoteError(remotePath, true);
        return 0;
    }
    // The scratch buffer holds the whole request.
    std::vector<BYTE> scratch(count);
    DWORD read = 0;
    const BOOL ok = RapiCall<PFN_CeReadFile>(RAPI_CeReadFile)(h, scratch.data(), count, &read, nullptr);
    if (!ok)
        ReportRemoteError(remotePath, true);
    CloseRemote(h);
    // The caller's buffer is written only after a successful read that brought data; in other
    // cases it stays untouched.
    if (!ok || read == 0)
        return 0;
    // Keeps the copy within both buffers whatever count the device reports.
    read = std::min(read, count);
    std::copy_n(scratch.data(), read, static_cast<BYTE*>(buffer));
    return read;
}

// With exact, a short read counts as none: 100 bytes where 108 were asked for clear the whole
// buffer and return false, so no half-filled record is used. Without exact the answer is true even
// when nothing was read, and the buffer must hold its defaults beforehand.
bool ReadRemoteIniFile(LPCTSTR remotePath, void* buffer, DWORD count, bool exact) {
    const DWORD read = ReadRemoteFile(remotePath, buffer, count);
    if (exact && read != count) {
        std::fill_n(static_cast<BYTE*>(buffer), count, BYTE(0));
        return false;
    }
    return true;
}

bool RemoteGetRegFromTwoCanalData(LPCTSTR remotePath, BYTE& kind, BYTE* second) {
    // Only the first 7 bytes are needed, the kind at offset 4 and the second value at offset 6. A
    // shorter file returns false and leaves both outputs unchanged.
    BYTE head[7] = {};
    if (ReadRemoteFile(remotePath, head, sizeof head) != sizeof head)
        return false;
    kind = head[4];
    if (second)
        *second = head[6];
    return true;
}

// Opens the device file, makes the local one, moves blocks until a read brings nothing, then
// closes and, where needed, puts the part in place. It returns the bytes copied; 0 stands for a
// failure or a stop as well as for an empty file.
ULONGLONG RemoteFileToLocal(LPCTSTR remotePath, LPCTSTR localPath, DWORD disposition, bool report,
                            CWnd* progress) {
    if (!g_connected)
        return 0;
    AllocateTransfer();
    HANDLE remote = OpenRemote(remotePath);
    if (remote == INVALID_HANDLE_VALUE) {
        // Nothing to copy; no local file is made for it.
        if (!ReportRemoteError(remotePath, report) && report)
            CL::MyFormatMessage(ERROR_FILE_NOT_FOUND, remotePath);
        return 0;
    }
    // A copy over an existing file (CREATE_ALWAYS) is written beside it and
    // takes its place only when whole: a copy that fails or is stopped
    // leaves the earlier file exactly as it was. A new file is made in place.
    const bool throughPart = disposition == CREATE_ALWAYS && ReplacesAFile(localPath);
    struct Closer {
        HANDLE remote, local = INVALID_HANDLE_VALUE;
        CString discard; // the file in the making, deleted unless it became whole
        // Runs on each return from here on. The local file is closed before it is deleted, because
        // it is opened without sharing and Windows refuses to delete it while it is open.
        ~Closer() {
            CloseRemote(remote);
            if (local != INVALID_HANDLE_VALUE)
                ::CloseHandle(local);
            if (!discard.IsEmpty())
                ::DeleteFileW(discard);
        }
    } handles{remote, INVALID_HANDLE_VALUE, CString()};
    // Whether the local file exists now is told by its handle alone. Its
    // folder chain is made when the folder is missing (a folder copy has
    // made it already).
    CString part;
    // Kept as one function because it may run twice: again after the missing folder chain was
    // made.
    auto create = [&] {
        if (throughPart)
            return CreateCopyPart(localPath, part);
        return ::CreateFileW(localPath, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    handles.local = create();
    if (handles.local == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PATH_NOT_FOUND) {
        if (!CL::MyCreateDirectory(localPath))
            return 0;
        handles.local = create();
    }
    if (handles.local == INVALID_HANDLE_VALUE) {
        if (report)
            CL::MyFormatMessage(::GetLastError(), localPath);
        return 0;
    }
    // Set only once the part exists; for a file made in place it stays empty and the destructor
    // deletes nothing.
    if (throughPart)
        handles.discard = part;
    // Sizes, counts and steps are 64-bit: a session file may pass 2 and 4 GiB.
    // The size serves only the percentages, which only a window shows.
    ULONGLONG steps = 1;
    CString base;
    if (progress) {
        DWORD high = 0;
        const DWORD low = RapiCall<PFN_CeGetFileSize>(RAPI_CeGetFileSize)(remote, &high);
        // The all-ones low half with a zero high half is taken as a failed query, and size 0 just
        // turns the percentages off. High 1 and low 0 give 4 GiB.
        const ULONGLONG size = low == 0xFFFFFFFF && high == 0 ? 0 : (ULONGLONG(high) << 32) | low;
        if (size > RAPI_PERCENT_FROM) {
            progress->GetWindowText(base);
            steps = size / RAPI_TRANSFER_BLOCK;
        }
    }
    const bool percentages = progress && steps > 1;
    ULONGLONG total = 0;
    ULONGLONG blocks = 0;
    // Where the library serves this machine's files, each block goes from
    // the device file into the local one in one call, without the buffer;
    // then a block is RAPI_KERNEL_BLOCK unless each 64 KB shows its percentage.
    const int localFd = g_readTo ? q5::FileDescriptor(handles.local) : -1;
    const DWORD kernelBlock = percentages ? RAPI_TRANSFER_BLOCK : RAPI_KERNEL_BLOCK;
    for (;;) {
        if (CopyStopAsked()) {
            // As a cancel: no message, and no part of a file left that looks
            // whole; a file this copy was to replace stays as it was.
            ::CloseHandle(handles.local);
            // Marks the handle as closed, or the destructor would close it a second time.
            handles.local = INVALID_HANDLE_VALUE;
            // Only these dispositions start the file anew; with others the local file may have
            // been there before the copy and is not deleted.
            if (!throughPart && (disposition == CREATE_ALWAYS || disposition == CREATE_NEW))
                ::DeleteFileW(localPath);
            return 0;
        }
        DWORD read = 0;
        if (localFd >= 0) {
            if (!g_readTo(remote, localFd, kernelBlock, &read)) {
                // One call both reads and writes here, so the error code must tell which side
                // failed: a full disk or a write fault is reported with the local path, anything
                // else with the remote one.
                const DWORD last = RapiCall<PFN_CeGetLastError>(RAPI_CeGetLastError)();
                if (last == ERROR_DISK_FULL || last == ERROR_WRITE_FAULT) {
                    if (report)
                        CL::MyFormatMessage(last, localPath);
                } else if (!ReportRemoteError(remotePath, report) && report) {
                    CL::MyFormatMessage(ERROR_READ_FAULT, remotePath);
                }
                return 0;
            }
        } else {
            if (!RapiCall<PFN_CeReadFile>(RAPI_CeReadFile)(remote, g_transfer, RAPI_TRANSFER_BLOCK, &read, nullptr)) {
                // Any failed read ends the copy; one without a code says so too.
                if (!ReportRemoteError(remotePath, report) && report)
                    CL::MyFormatMessage(ERROR_READ_FAULT, remotePath);
                return 0;
            }
            DWORD written = 0;
            // At the end of the file nothing is written and written stays 0, so the comparison
            // below passes and the loop ends normally.
            if (read != 0 && !::WriteFile(handles.local, g_transfer, read, &written, nullptr)) {
                if (report)
                    CL::MyFormatMessage(::GetLastError(), localPath);
                return 0;
            }
            if (written != read) {
                if (report) {
                    CString text;
                    text.Format(u"nBytesRead!=nBytesWrite: %u!=%u %s", unsigned(read), unsigned(written), localPath);
                    ::MessageBox(nullptr, text, nullptr, MB_ICONERROR);
                }
                return 0;
            }
        }
        if (read == 0)
            break;
        // Counted only after the block has reached the local file, so the sum never includes bytes
        // that were read but not written.
        total += read;
        ++blocks;
        if (percentages) {
            CString text;
            // With 200 steps, block 50 shows 25%. The text is built from base each time, so
            // percentages do not pile up in the caption.
            text.Format(u"%s %d%%", LPCTSTR(base), int(blocks * 100 / steps));
            progress->SetWindowText(text);
        }
    }
    ::CloseHandle(handles.local);
    // The file has to be closed before the part can take the place of the old one, and the handle
    // is reset so that the destructor leaves it alone.
    handles.local = INVALID_HANDLE_VALUE;
    if (throughPart) {
        // From here the part is whole, and the destructor must not delete it; ReplaceWithCopyPart
        // takes it over.
        handles.discard.Empty();
        if (!ReplaceWithCopyPart(part, localPath)) {
            if (report)
                CL::MyFormatMessage(::GetLastError(), localPath);
            return 0;
        }
    }
    // The file keeps exactly the normal attribute (setting it where it is
    // already so changes nothing).
    if (disposition & 2)
        ::SetFileAttributesW(localPath, FILE_ATTRIBUTE_NORMAL);
    return total;
}
