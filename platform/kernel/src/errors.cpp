/*
 * Keeps the Win32 last-error code of each thread, translates errno values into such codes and
 * turns codes into English message text. Code that calls the C library records a failure through
 * SetLastErrorFromErrno, and GetLastError hands it back on the same thread. FormatMessageW looks
 * its text up in the fixed table here and can return it in memory from LocalAlloc, which the
 * caller releases with LocalFree.
 */
#include <platform/errors.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// One value per thread, starting at 0, so a failure on one thread cannot overwrite the code
// another is about to read.
thread_local DWORD t_lastError = 0;

// The text points to a string literal, which lives as long as the program and is never freed.
struct Message {
    DWORD code;
    const char16_t* text;
};

// Searched from the top, so order matters only if a code appears twice. Texts have no line break,
// as FormatMessageW adds it, and must not be empty, since an empty text means an unknown code.
const Message kMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough storage is available to process this command."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation."},
    {ERROR_INVALID_DRIVE, u"The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY, u"The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_PROTECT, u"The media is write protected."},
    {ERROR_NOT_READY, u"The device is not ready."},
    {ERROR_SEEK, u"The drive cannot locate a specific area or track on the disk."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION, u"The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_CANNOT_MAKE, u"The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_OPEN_FAILED, u"The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, u"An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_BUSY, u"The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, u"The program is not a valid application."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {WAIT_TIMEOUT, u"The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_INVALID_ADDRESS, u"Attempt to access invalid address."},
    {ERROR_NOACCESS, u"Invalid access to memory location."},
    {ERROR_FILE_INVALID, u"The volume for a file has been externally altered so that the opened file is no longer valid."},
    {ERROR_MAPPED_ALIGNMENT, u"The base address or the file offset specified does not have the proper alignment."},
    {ERROR_MR_MID_NOT_FOUND, u"The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened."},
    {ERROR_CANT_ACCESS_FILE, u"The file cannot be accessed by the system."},
    {ERROR_CANTREAD, u"The configuration registry key could not be read."},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
    {ERROR_KEY_DELETED, u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_CHILD_MUST_BE_VOLATILE, u"Cannot create a stable subkey under a volatile parent key."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file."},
};

} // namespace

DWORD GetLastError() { return t_lastError; }

// Functions here set the code only when they fail. A success leaves the old value standing, so
// callers should read it only after a failure.
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

namespace q5 {

// Several errno values share one Win32 code, so the translation cannot be reversed.
DWORD ErrorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    // ENOENT is also what the system reports when a folder on the way is missing, so that case
    // comes out as file not found too. ERROR_PATH_NOT_FOUND results only from ENOTDIR, where a
    // part of the path is not a folder.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ELOOP: return ERROR_CANT_ACCESS_FILE;
    case EACCES:
    case EPERM:
    // Opening a folder for writing as if it were a file fails with EISDIR; Windows answers such an
    // attempt with access denied.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, and ENOTSUP the same as EOPNOTSUPP, so
    // adding either as a case of its own would not compile.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EFAULT: return ERROR_NOACCESS;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    // An errno without a case still becomes an error, never ERROR_SUCCESS.
    default: return ERROR_GEN_FAILURE;
    }
}

DWORD SetLastErrorFromErrno() {
    // errno has to be read before any other library call can change it, so call this right after
    // the failure. If errno is 0, the last error becomes ERROR_SUCCESS.
    DWORD code = ErrorFromErrno(errno);
    SetLastError(code);
    return code;
}

std::u16string ErrorMessageText(DWORD code) {
    for (const Message& m : kMessages)
        if (m.code == code)
            return m.text;
    // Empty tells the caller that the code is unknown; ERROR_SUCCESS has a text of its own.
    return {};
}

} // namespace q5

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    // A request for 0 bytes is raised to 1, because malloc(0) may return null, which here must
    // mean only that memory ran out. Of the flags, only LMEM_ZEROINIT has an effect.
    void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(uBytes ? uBytes : 1, 1) : std::malloc(uBytes ? uBytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

HLOCAL LocalFree(HLOCAL hMem) {
    // Takes only memory that came from malloc or calloc, as LocalAlloc's does. Null is allowed,
    // and the null result is the Win32 sign of success.
    std::free(hMem);
    return nullptr;
}

// Returns the length without the terminator, or 0 with the last error set. Only system messages
// are supported; Arguments is ignored, so inserts such as %1 stay in the text as they are.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, void* Arguments) {
    (void)lpSource;
    (void)dwLanguageId;
    (void)Arguments;
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text = q5::ErrorMessageText(dwMessageId);
    if (text.empty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    text += u"\r\n";
    // "Access is denied." has 17 characters, so with the line break the length is 19 and the
    // buffer needs 20.
    DWORD length = DWORD(text.size());
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // nSize is then the least number of characters to allocate.
        SIZE_T chars = std::max<SIZE_T>(length + 1, nSize);
        // With this flag lpBuffer is really the address of a pointer, which receives the new
        // block. The caller owns that block and frees it with LocalFree.
        auto* out = static_cast<WCHAR*>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
        // LocalAlloc has already set the last error.
        if (!out)
            return 0;
        std::memcpy(out, text.c_str(), (length + 1) * sizeof(WCHAR));
        *reinterpret_cast<LPWSTR*>(lpBuffer) = out;
        return length;
    }
    // A buffer that is too small is left untouched; the text is not cut to fit.
    if (nSize < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, text.c_str(), (length + 1) * sizeof(WCHAR));
    return length;
}
