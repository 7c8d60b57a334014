#include "files_internal.h"

#include <platform/codepage.h>
#include <platform/paths.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace q5 {

namespace {

// Share state lives in advisory open-file-description locks on bytes far
// beyond any data: each open holds a shared lock on the byte of every access
// it has and of every sharing it denies; a new open conflicts when a byte it
// needs free is held by another open.
constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
enum LockByte { kHasRead, kHasWrite, kDeniesRead, kDeniesWrite, kDeniesDelete };

const char kAttrName[] = "user.q5.attributes";
constexpr DWORD kStoredMask = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY;

constexpr unsigned Bit(LockByte b) { return 1u << b; }

// True when another open holds a lock on any of bytes first..last.
bool RangeHeldByOther(int fd, int first, int last) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + first;
    fl.l_len = last - first + 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool LockHeldByOther(int fd, LockByte b) { return RangeHeldByOther(fd, b, b); }

// True when another open holds any of the bytes in mask. Mostly nobody holds
// anything between them, which one look over the whole span shows; only
// then are the bytes looked at one by one.
bool AnyHeldByOther(int fd, unsigned mask) {
    if (mask == 0)
        return false;
    const int first = __builtin_ctz(mask), last = 31 - __builtin_clz(mask);
    if (!RangeHeldByOther(fd, first, last))
        return false;
    if (mask == ((2u << last) - (1u << first)))
        return true; // no gaps: the span is the set
    for (int b = first; b <= last; ++b)
        if ((mask & (1u << b)) && RangeHeldByOther(fd, b, b))
            return true;
    return false;
}

// Shared locks on the bytes in mask, one call for each run of adjacent bytes.
void TakeLocks(int fd, unsigned mask) {
    for (int b = 0; b < 32 && (mask >> b) != 0;) {
        if (!(mask & (1u << b))) {
            ++b;
            continue;
        }
        int end = b;
        while (end + 1 < 32 && (mask & (1u << (end + 1))))
            ++end;
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kLockBase + b;
        fl.l_len = end - b + 1;
        ::fcntl(fd, F_OFD_SETLK, &fl); // fails only for a write-only descriptor: then unguarded
        b = end + 1;
    }
}

// Registers the open's access and sharing; false on a conflict.
bool ShareOpen(int fd, bool read, bool write, DWORD share) {
    if (!read && !write)
        return true; // an open for attributes only neither checks nor denies sharing
    bool denyRead = !(share & FILE_SHARE_READ), denyWrite = !(share & FILE_SHARE_WRITE);
    unsigned take = 0, conflicts = 0;
    if (read) {
        take |= Bit(kHasRead);
        conflicts |= Bit(kDeniesRead);
    }
    if (write) {
        take |= Bit(kHasWrite);
        conflicts |= Bit(kDeniesWrite);
    }
    if (denyRead) {
        take |= Bit(kDeniesRead);
        conflicts |= Bit(kHasRead);
    }
    if (denyWrite) {
        take |= Bit(kDeniesWrite);
        conflicts |= Bit(kHasWrite);
    }
    if (!(share & FILE_SHARE_DELETE))
        take |= Bit(kDeniesDelete);
    TakeLocks(fd, take);
    return !AnyHeldByOther(fd, conflicts);
}

// True when an open of the file refuses its deletion or renaming.
bool DeleteRefused(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    bool refused = LockHeldByOther(fd, kDeniesDelete);
    ::close(fd);
    return refused;
}

std::string Parent(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD StoredAttributes(const std::string& path) {
    char buf[32] = {};
    ssize_t n = ::getxattr(path.c_str(), kAttrName, buf, sizeof(buf) - 1);
    if (n <= 0)
        return 0;
    return DWORD(std::strtoul(buf, nullptr, 10));
}

void StoreAttributes(const std::string& path, DWORD attributes) {
    std::string value = std::to_string(attributes);
    ::setxattr(path.c_str(), kAttrName, value.data(), value.size(), 0); // unsupported: flags are not kept
}

FILETIME FromTimespec(const struct timespec& ts) {
    return FileTimeFromUnixNs((long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
}

struct timespec ToTimespec(const FILETIME& ft) {
    long long ns = UnixNsFromFileTime(ft);
    struct timespec ts;
    ts.tv_sec = ns / 1000000000LL;
    ts.tv_nsec = ns % 1000000000LL;
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000LL;
        ts.tv_sec -= 1;
    }
    return ts;
}

bool IsReadOnly(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

std::mutex g_createHookLock;
CreateHook g_createHook;

// The test hook's answer for making a new file or folder (0: go on).
DWORD CreateRefused(const std::string& path) {
    CreateHook hook;
    {
        std::lock_guard<std::mutex> guard(g_createHookLock);
        hook = g_createHook;
    }
    return hook ? hook(path) : 0;
}

// The end of every opening of fd (path): the share check, the truncation, the
// attributes of a new file and the handle; INVALID_HANDLE_VALUE, fd closed,
// with the last error set on failure.
HANDLE FinishOpen(int fd, const std::string& path, bool existed, bool read, bool write, DWORD share,
                  DWORD disposition, DWORD flags) {
    if (!ShareOpen(fd, read, write, share)) {
        ::close(fd);
        if (!existed)
            ::unlink(path.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
        if (::ftruncate(fd, 0) != 0) {
            SetLastErrorFromErrno();
            ::close(fd);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (!existed && (flags & FILE_ATTRIBUTE_READONLY))
        ::fchmod(fd, 0444);
    if (!existed && (flags & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        StoreAttributes(path, flags & kStoredMask);
    auto file = std::make_shared<FileObject>(fd, path, read, write, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0);
    HANDLE h = HandleTable::Add(file);
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return h;
}

// O_NONBLOCK, which an opening sets so as never to wait for a FIFO's or a
// device's peer, is cleared again once the file proves regular and is to be
// written. A descriptor that only reads keeps it: reads of a regular file on
// a disk ignore it (the kernel neither waits for nor refuses them because of
// it), and clearing it would cost every opening to read a system call.
void ClearNonBlocking(int fd) {
    // None of the other status flags is set, so clearing them all clears
    // only O_NONBLOCK.
    ::fcntl(fd, F_SETFL, 0);
}

// Whether an access mask asks to read, or to write.
bool AccessReads(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | 0x0001); }
bool AccessWrites(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL | 0x0002 | 0x0004); }

// Opens a mapped path with the Win32 rules; -1 with the last error set.
// probe: what the path mapping already knows of path (may be null).
HANDLE OpenFile(const std::string& path, const PathProbe* probe, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
    bool read = AccessReads(access);
    bool write = AccessWrites(access);
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING || (disposition == TRUNCATE_EXISTING && !write)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    bool existed;
    if (probe && probe->known) {
        existed = probe->exists;
        st = probe->st;
    } else {
        existed = ::stat(path.c_str(), &st) == 0;
    }
    const int statError = existed ? 0 : (probe && probe->known) ? ENOENT : errno;
    if (existed) {
        if (S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        // Read-only is the missing write bit, checked here because root ignores it.
        bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        if (IsReadOnly(st) && (write || truncates)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
        SetPathError(path, statError == ELOOP ? ELOOP : ENOENT);
        return INVALID_HANDLE_VALUE;
    } else if (DWORD refused = CreateRefused(path)) {
        SetLastError(refused);
        return INVALID_HANDLE_VALUE;
    }

    // A missing file is made with O_EXCL: then it is a new regular file of
    // ours and needs none of the checks below. Only when another has made it
    // meanwhile is it opened as an existing one.
    int fd = -1;
    bool openExisting = existed;
    if (!existed) {
        fd = ::open(path.c_str(), O_CLOEXEC | O_NOCTTY | O_CREAT | O_EXCL | (write ? O_RDWR : O_RDONLY), 0666);
        openExisting = fd < 0 && errno == EEXIST && disposition != CREATE_NEW;
    }
    if (openExisting) {
        int oflags = O_CLOEXEC | O_NOCTTY;
        if (disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING)
            oflags |= O_CREAT;
        // Read access is always asked for so that the share locks can be placed.
        // Never blocking: a FIFO or a device in place of a file is refused below
        // instead of waiting for a peer that never comes.
        oflags |= O_NONBLOCK;
        fd = ::open(path.c_str(), oflags | (write ? O_RDWR : O_RDONLY), 0666);
        if (fd < 0 && write && errno == EACCES)
            fd = ::open(path.c_str(), oflags | O_WRONLY, 0666);
        if (fd >= 0) {
            // Files only: what is not a regular file is no file of ours.
            struct stat opened;
            if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                ::close(fd);
                SetLastError(ERROR_CANT_ACCESS_FILE);
                return INVALID_HANDLE_VALUE;
            }
            if (write)
                ClearNonBlocking(fd);
        }
    }
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetPathError(path, err);
        return INVALID_HANDLE_VALUE;
    }
    // A file another made between the look and the opening is theirs: a
    // refused opening must not remove it.
    return FinishOpen(fd, path, openExisting, read, write, share, disposition, flags);
}

// Opens path as it stands as an existing file to read (OPEN_EXISTING, no write
// access), with the same rules as OpenFile; nullptr when it cannot be opened
// as written, so that the caller maps the path and opens it the long way.
HANDLE OpenExistingForReading(const std::string& path, DWORD access, DWORD share, DWORD flags) {
    // Never blocking, as in OpenFile.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        SetLastError(S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return FinishOpen(fd, path, true, AccessReads(access), false, share, OPEN_EXISTING, flags);
}

// Copies the rest of in to out up to the end of in, within the kernel where
// the file systems allow it, else through a buffer; the last error on failure.
bool CopyData(int in, int out) {
    bool inKernel = true;
    std::vector<char> buf;
    for (;;) {
        if (inKernel) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
                SetLastErrorFromErrno();
                return false;
            }
            inKernel = false; // the offsets stand where the kernel left them
            buf.resize(1 << 16);
        }
        ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        if (got == 0)
            return true;
        for (ssize_t put = 0; put < got;) {
            ssize_t n = ::write(out, buf.data() + put, std::size_t(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                SetLastErrorFromErrno();
                return false;
            }
            put += n;
        }
    }
}

} // namespace

FileObject::~FileObject() {
    if (m_deleteOnClose)
        ::unlink(m_path.c_str());
    ::close(m_fd);
}

std::shared_ptr<FileObject> GetFile(HANDLE h) { return HandleTable::Get<FileObject>(h, ObjectKind::File); }

void SetPathError(const std::string& path, int err) {
    if (err == ENOENT && !IsFolder(Parent(path)))
        SetLastError(ERROR_PATH_NOT_FOUND);
    else
        SetLastError(ErrorFromErrno(err));
}

DWORD AttributesOf(const std::string& path, const struct stat& st) {
    struct stat link;
    return AttributesOf(path, st, ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
}

DWORD AttributesOf(const std::string& path, const struct stat& st, bool isLink) {
    DWORD stored = StoredAttributes(path);
    DWORD a = stored & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    if (S_ISDIR(st.st_mode)) {
        a |= FILE_ATTRIBUTE_DIRECTORY;
        if (IsStorageCard(path))
            a |= FILE_ATTRIBUTE_TEMPORARY;
    } else if (stored == 0) {
        a |= FILE_ATTRIBUTE_ARCHIVE;
    }
    std::string name = BaseName(path);
    if (!name.empty() && name[0] == '.')
        a |= FILE_ATTRIBUTE_HIDDEN;
    if (IsReadOnly(st))
        a |= FILE_ATTRIBUTE_READONLY;
    if (isLink)
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (a == 0)
        a = FILE_ATTRIBUTE_NORMAL;
    return a;
}

FILETIME FileTimeFromUnixNs(long long ns) {
    // 100 ns intervals between 1601-01-01 and 1970-01-01.
    unsigned long long t = (unsigned long long)(ns / 100 + 116444736000000000LL);
    return FILETIME{DWORD(t & 0xFFFFFFFFu), DWORD(t >> 32)};
}

long long UnixNsFromFileTime(const FILETIME& ft) {
    long long t = (long long)(((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
    return (t - 116444736000000000LL) * 100;
}

int FileDescriptor(HANDLE hFile) {
    auto f = GetFile(hFile);
    return f ? f->Fd() : -1;
}

std::string FilePath(HANDLE hFile) {
    auto f = GetFile(hFile);
    return f ? f->Path() : std::string();
}

void SetCreateHook(CreateHook hook) {
    std::lock_guard<std::mutex> guard(g_createHookLock);
    g_createHook = std::move(hook);
}

} // namespace q5

using namespace q5;

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // An existing file opened to read is first opened as it is written: most
    // exist with that case, and then the opening is all the look-up it needs.
    // Anything else (missing, another case, a link loop) takes the mapping.
    if (dwCreationDisposition == OPEN_EXISTING && !AccessWrites(dwDesiredAccess)) {
        std::string written = MapPathAsWritten(lpFileName);
        if (!written.empty()) {
            HANDLE h = OpenExistingForReading(written, dwDesiredAccess, dwShareMode, dwFlagsAndAttributes);
            if (h != nullptr)
                return h;
        }
    }
    PathProbe probe;
    std::string path = MapPath(lpFileName, &probe);
    return OpenFile(path, &probe, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!f->CanRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        ssize_t n = ::read(f->Fd(), static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno();
            if (lpNumberOfBytesRead)
                *lpNumberOfBytesRead = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += DWORD(n);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!f->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = ::write(f->Fd(), static_cast<const char*>(lpBuffer) + done, nNumberOfBytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetLastErrorFromErrno();
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            return FALSE;
        }
        done += DWORD(n);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
    auto f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    off_t base;
    if (dwMoveMethod == FILE_BEGIN)
        base = 0;
    else if (dwMoveMethod == FILE_CURRENT)
        base = ::lseek(f->Fd(), 0, SEEK_CUR);
    else if (dwMoveMethod == FILE_END) {
        struct stat st;
        base = ::fstat(f->Fd(), &st) == 0 ? st.st_size : -1;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (base < 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    long long target = (long long)base + liDistanceToMove.QuadPart;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    if (::lseek(f->Fd(), off_t(target), SEEK_SET) < 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = target;
    SetLastError(NO_ERROR);
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    LARGE_INTEGER move, result;
    if (lpDistanceToMoveHigh)
        move.QuadPart = (LONGLONG)(((ULONGLONG)(DWORD)*lpDistanceToMoveHigh << 32) | (DWORD)lDistanceToMove);
    else
        move.QuadPart = lDistanceToMove;
    if (!SetFilePointerEx(hFile, move, &result, dwMoveMethod))
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = result.HighPart;
    else if (result.HighPart != 0) {
        // The position does not fit the 32-bit answer.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    return result.LowPart;
}

BOOL SetEndOfFile(HANDLE hFile) {
    auto f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!f->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t pos = ::lseek(f->Fd(), 0, SEEK_CUR);
    if (pos < 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    // A file that already ends there is left as it is: a FAT drive through
    // FUSE refuses a truncation to the length the file has.
    struct stat st;
    if (::fstat(f->Fd(), &st) == 0 && st.st_size == pos)
        return TRUE;
    if (::ftruncate(f->Fd(), pos) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct stat st;
    if (::fstat(f->Fd(), &st) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(size.HighPart);
    SetLastError(NO_ERROR);
    return size.LowPart;
}

BOOL FlushFileBuffers(HANDLE hFile) {
    auto f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (::fsync(f->Fd()) != 0 && errno != EINVAL) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
    auto f = GetFile(hFile);
    struct stat st;
    if (!f || ::fstat(f->Fd(), &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpCreationTime)
        *lpCreationTime = FromTimespec(st.st_mtim); // Linux keeps no creation time here
    if (lpLastAccessTime)
        *lpLastAccessTime = FromTimespec(st.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = FromTimespec(st.st_mtim);
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    auto f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lpLastAccessTime)
        times[0] = ToTimespec(*lpLastAccessTime);
    if (lpLastWriteTime)
        times[1] = ToTimespec(*lpLastWriteTime);
    if (::futimens(f->Fd(), times) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    std::string path = MapPath(lpFileName);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        SetPathError(path, errno);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (IsReadOnly(st) && !S_ISLNK(st.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (DeleteRefused(path)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    PathProbe fromProbe, toProbe;
    std::string from = MapPath(lpExistingFileName, &fromProbe), to = MapPath(lpNewFileName, &toProbe);
    HANDLE src = OpenFile(from, &fromProbe, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    if (src == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE dst = OpenFile(to, &toProbe, GENERIC_WRITE, 0, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
    if (dst == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        CloseHandle(src);
        SetLastError(err);
        return FALSE;
    }
    const BOOL ok = CopyData(FileDescriptor(src), FileDescriptor(dst));
    DWORD err = GetLastError();
    if (ok) {
        // The copy keeps the time of the last write and the attributes.
        struct stat st;
        if (::fstat(FileDescriptor(src), &st) == 0) {
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(FileDescriptor(dst), times);
            ::fchmod(FileDescriptor(dst), st.st_mode & 07777);
        }
        DWORD stored = StoredAttributes(from);
        if (stored)
            StoreAttributes(to, stored);
    }
    CloseHandle(dst);
    CloseHandle(src);
    SetLastError(ok ? ERROR_SUCCESS : err);
    return ok;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    // Replacing a file is one rename, so the old file stays whole until the
    // new one takes its place.
    if (dwFlags & MOVEFILE_REPLACE_EXISTING) {
        std::string from = MapPath(lpExistingFileName), to = MapPath(lpNewFileName);
        struct stat sf, st;
        if (::lstat(from.c_str(), &sf) != 0) {
            SetPathError(from, errno);
            return FALSE;
        }
        if (!S_ISDIR(sf.st_mode) && ::lstat(to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
            (st.st_ino != sf.st_ino || st.st_dev != sf.st_dev)) {
            if (DeleteRefused(from) || DeleteRefused(to)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
            if (::rename(from.c_str(), to.c_str()) == 0)
                return TRUE;
            SetPathError(to, errno);
            return FALSE;
        }
    }
    return MoveFileW(lpExistingFileName, lpNewFileName);
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    std::string from = MapPath(lpExistingFileName), to = MapPath(lpNewFileName);
    struct stat sf, st;
    if (::lstat(from.c_str(), &sf) != 0) {
        SetPathError(from, errno);
        return FALSE;
    }
    if (::lstat(to.c_str(), &st) == 0) {
        if (st.st_ino != sf.st_ino || st.st_dev != sf.st_dev) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // A new case of the same name: the last component as the caller wrote it.
        std::u16string wide(lpNewFileName);
        auto sep = wide.find_last_of(u"\\/");
        to = Parent(to) + "/" + ToUtf8(sep == std::u16string::npos ? wide : wide.substr(sep + 1));
        if (to == from)
            return TRUE;
    }
    if (!S_ISDIR(sf.st_mode) && DeleteRefused(from)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    if (errno == EXDEV && !S_ISDIR(sf.st_mode)) {
        if (CopyFileW(lpExistingFileName, lpNewFileName, TRUE) && ::unlink(from.c_str()) == 0)
            return TRUE;
        return FALSE;
    }
    SetPathError(to, errno);
    return FALSE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    std::string path = MapPath(lpPathName);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (DWORD refused = CreateRefused(path)) {
            SetLastError(refused);
            return FALSE;
        }
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
        SetPathError(path, errno);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
    std::string path = MapPath(lpPathName);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        SetPathError(path, errno);
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (::rmdir(path.c_str()) != 0) {
        SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    std::string path = MapPath(lpFileName);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        SetPathError(path, errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(path, st);
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS, LPVOID lpFileInformation) {
    std::string path = MapPath(lpFileName);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        SetPathError(path, errno);
        return FALSE;
    }
    auto* info = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    info->dwFileAttributes = AttributesOf(path, st);
    info->ftCreationTime = FromTimespec(st.st_mtim);
    info->ftLastAccessTime = FromTimespec(st.st_atim);
    info->ftLastWriteTime = FromTimespec(st.st_mtim);
    unsigned long long size = S_ISDIR(st.st_mode) ? 0 : (unsigned long long)st.st_size;
    info->nFileSizeHigh = DWORD(size >> 32);
    info->nFileSizeLow = DWORD(size);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    PathProbe probe;
    std::string path = MapPath(lpFileName, &probe);
    struct stat st;
    if (probe.known && probe.exists) {
        st = probe.st;
    } else if (::stat(path.c_str(), &st) != 0) {
        SetPathError(path, errno);
        return FALSE;
    }
    mode_t mode = st.st_mode & 07777;
    mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (mode != (st.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    DWORD stored = dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    StoreAttributes(path, stored ? stored : FILE_ATTRIBUTE_NORMAL);
    return TRUE;
}

namespace {

class FindObject : public KernelObject {
public:
    FindObject() : KernelObject(ObjectKind::FindFile) {}
    std::vector<std::string> names; // Linux names within dir
    std::string dir;
    std::size_t next = 0;
};

// A folder opened to read its entries as opendir() opens it; -1 on failure.
int OpenFolderToList(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
}

bool HasWildcard(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

bool FillFindData(const std::string& dir, const std::string& name, WIN32_FIND_DATAW* data) {
    std::string path = dir.empty() || dir == "." ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    // The entry itself first: only a link needs the second look at its target.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    const bool isLink = S_ISLNK(st.st_mode);
    if (isLink && ::stat(path.c_str(), &st) != 0)
        return false;
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = AttributesOf(path, st, isLink);
    data->ftCreationTime = FromTimespec(st.st_mtim);
    data->ftLastAccessTime = FromTimespec(st.st_atim);
    data->ftLastWriteTime = FromTimespec(st.st_mtim);
    unsigned long long size = S_ISDIR(st.st_mode) ? 0 : (unsigned long long)st.st_size;
    data->nFileSizeHigh = DWORD(size >> 32);
    data->nFileSizeLow = DWORD(size);
    std::u16string wide = FromUtf8(name);
    std::size_t n = std::min<std::size_t>(wide.size(), MAX_PATH - 1);
    std::memcpy(data->cFileName, wide.data(), n * sizeof(WCHAR));
    return true;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    return FindFirstFileExW(lpFileName, FindExInfoStandard, lpFindFileData, FindExSearchNameMatch, nullptr, 0);
}

HANDLE FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID findData,
                        FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD) {
    if (fInfoLevelId >= FindExInfoMaxInfoLevel || fSearchOp > FindExSearchLimitToDirectories || lpSearchFilter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto* lpFindFileData = static_cast<LPWIN32_FIND_DATAW>(findData);
    const bool foldersOnly = fSearchOp == FindExSearchLimitToDirectories;
    std::u16string pattern(lpFileName ? lpFileName : u"");
    auto sep = pattern.find_last_of(u"\\/");
    std::u16string folder = sep == std::u16string::npos ? u"" : pattern.substr(0, sep + 1);
    std::u16string mask = sep == std::u16string::npos ? pattern : pattern.substr(sep + 1);
    if (folder.size() == 0 && pattern.size() >= 2 && pattern[1] == u':') {
        folder = pattern.substr(0, 2) + u"\\";
        mask = pattern.substr(2);
    }
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool named = !HasWildcard(mask);
    std::string dir, path;
    if (named && !folder.empty() && mask != u"." && mask != u"..") {
        // One name: its folder is what the folder maps to, so one mapping serves.
        path = MapPath(folder + mask);
        dir = Parent(path);
    } else if (named) {
        dir = folder.empty() ? "." : MapPath(folder);
        path = MapPath(folder + mask);
    }
    // A folder to list is first opened as it is written: most exist with
    // that case, and then the opening is all the look-up it needs.
    // Its entries are read straight from the descriptor: opendir() would add
    // a needless fstat() to every listing.
    int d = -1;
    if (!named) {
        const std::string written = folder.empty() ? std::string(".") : MapPathAsWritten(folder);
        if (!written.empty())
            d = OpenFolderToList(written);
        dir = d >= 0 ? written : folder.empty() ? "." : MapPath(folder);
        if (d < 0)
            d = OpenFolderToList(dir);
    }
    auto find = std::make_shared<FindObject>();
    find->dir = dir;
    // Whether dir is a folder is asked only when nothing was found: an entry
    // found in it, or its listing opened, proves it one.
    bool listed = false;
    if (named) {
        // A missing entry is skipped below like one that vanished.
        find->names.push_back(BaseName(path));
    } else if (d >= 0) {
        listed = true;
        // Names in the order of their case-folded forms, each folded once.
        std::vector<std::pair<std::u16string, std::string>> sorted;
        alignas(dirent64) char buf[32768];
        for (ssize_t got; (got = ::getdents64(d, buf, sizeof buf)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const dirent64*>(buf + at);
                at += e->d_reclen;
                std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                if (foldersOnly && e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
                    continue;
                std::u16string wide = FromUtf8(name);
                if (!paths::MatchWildcard(mask, wide))
                    continue;
                for (auto& c : wide)
                    c = paths::FoldCase(c);
                sorted.emplace_back(std::move(wide), std::move(name));
            }
        }
        ::close(d);
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        find->names.reserve(sorted.size());
        for (auto& entry : sorted)
            find->names.push_back(std::move(entry.second));
    }
    // Entries that vanish between listing and reading are skipped.
    while (find->next < find->names.size()) {
        if (FillFindData(dir, find->names[find->next++], lpFindFileData))
            return HandleTable::Add(find);
    }
    SetLastError(listed || IsFolder(dir) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = HandleTable::Get<FindObject>(hFindFile, ObjectKind::FindFile);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    while (find->next < find->names.size()) {
        if (FillFindData(find->dir, find->names[find->next++], lpFindFileData))
            return TRUE;
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
}

BOOL FindClose(HANDLE hFindFile) {
    if (!HandleTable::Get<FindObject>(hFindFile, ObjectKind::FindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    std::string path = MapPath(lpDirectoryName && *lpDirectoryName ? lpDirectoryName : u"\\");
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) {
        SetPathError(path, errno);
        return FALSE;
    }
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = (ULONGLONG)vfs.f_bavail * vfs.f_frsize;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = (ULONGLONG)vfs.f_blocks * vfs.f_frsize;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = (ULONGLONG)vfs.f_bfree * vfs.f_frsize;
    return TRUE;
}

namespace {

// Copies text with its terminator when it fits (returns its length), else
// returns the size needed including the terminator.
DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
    if (!buffer || size < text.size() + 1)
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return DWORD(text.size());
}

bool DrivePresent(int i) {
    if (i == 25 && !std::getenv("Q5_DRIVE_Z"))
        return false;
    return IsFolder(DriveRoot(char16_t(u'A' + i)));
}

} // namespace

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (int i = 0; i < 26; ++i)
        if (DrivePresent(i))
            mask |= DWORD(1) << i;
    return mask;
}

UINT GetDriveTypeW(LPCWSTR lpRootPathName) {
    std::u16string root = lpRootPathName ? lpRootPathName : u"\\";
    if (root.size() >= 2 && root[1] == u':') {
        char16_t letter = paths::FoldCase(root[0]);
        if (letter < u'a' || letter > u'z' || !DrivePresent(letter - u'a'))
            return DRIVE_NO_ROOT_DIR;
        const char* removable = std::getenv("Q5_REMOVABLE_DRIVES");
        for (const char* p = removable; p && *p; ++p)
            if (paths::FoldCase(char16_t(static_cast<unsigned char>(*p))) == letter)
                return DRIVE_REMOVABLE;
        return DRIVE_FIXED;
    }
    return IsFolder(MapPath(root)) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
    std::string path = MapPath(lpPathName);
    if (::chdir(path.c_str()) != 0) {
        SetPathError(path, errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) {
        SetLastErrorFromErrno();
        return 0;
    }
    return CopyOut(UnmapPath(buf), lpBuffer, nBufferLength);
}

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(u"C:\\Windows", lpBuffer, uSize); }

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyOut(u"C:\\Windows\\System32", lpBuffer, uSize);
}
