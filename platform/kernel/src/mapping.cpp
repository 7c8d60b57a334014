/*
 * Implements the Windows file mapping calls on top of mmap. A mapping object holds a descriptor
 * with one of three origins: a reopened file, an anonymous memory file, or, for a named block
 * without a file, a file in the runtime folder that other programs can open. CreateFileMappingW
 * and OpenFileMappingW make such objects and hand out handles; MapViewOfFile maps a part and
 * records the view in a table ordered by address. Unmapping, flushing and the pointer checks find
 * the view again there, under one lock. Each view holds a reference to its mapping, so closing the
 * handle first does no harm.
 */
#include "files_internal.h"

#include <platform/codepage.h>
#include <platform/mapping.h>
#include <platform/paths.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

namespace q5 {

namespace {

class MappingObject : public KernelObject {
public:
    MappingObject() : KernelObject(ObjectKind::Mapping) {}
    // The exclusive lock can be had just when no other open description holds the shared lock that
    // OpenSharedBlock takes, so a failure means that someone still uses the block. Mappings of
    // files and anonymous ones have no sharedPath, and nothing is unlinked for them.
    ~MappingObject() override {
        if (fd < 0)
            return;
        // The last program to close a shared block removes it.
        if (!sharedPath.empty() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(sharedPath.c_str());
        ::close(fd);
    }
    int fd = -1;
    // In bytes, as asked for and not rounded to pages. MapViewOfFile keeps each view within it.
    unsigned long long size = 0;
    bool writable = false;
    std::string sharedPath; // the block's file in the runtime folder
};

// base and length are what munmap needs, on a page boundary; start and size are what the caller
// knows. They differ when the offset is not a multiple of the page size.
struct View {
    char* base;        // of the mmap
    std::size_t length; // of the mmap
    char* start;       // what the caller got
    std::size_t size;  // what the caller asked for
    bool writable;
    // Keeps the descriptor, and with it the lock on a shared block, until the view is unmapped.
    std::shared_ptr<MappingObject> mapping;
};

std::mutex g_viewsLock;
// The order of the keys matters: FindView uses it to find the view around an address that is not
// itself a start. Guarded by g_viewsLock.
std::map<const char*, View> g_views; // by start

// Makes a single file name out of any block name, so that slashes in it do not lead into other
// folders. The percent sign is escaped too, which keeps different names apart: "a\b" becomes
// "a%5Cb", while a block really named "a%5Cb" becomes "a%255Cb".
std::string SharedBlockPath(const std::u16string& name) {
    std::string escaped;
    for (char c : ToUtf8(name)) {
        if (c == '/' || c == '\\' || c == '%') {
            static const char hex[] = "0123456789ABCDEF";
            escaped += '%';
            escaped += hex[(unsigned char)c >> 4];
            escaped += hex[c & 15];
        } else {
            escaped += c;
        }
    }
    // A failure of mkdir is not looked at, as the folder mostly exists already; if it is missing,
    // the open that follows fails.
    std::string dir = RuntimeDir() + "/shm";
    ::mkdir(dir.c_str(), 0700);
    return dir + "/" + escaped;
}

// Opens (create: or creates) the shared block of a name; existed tells which.
std::shared_ptr<MappingObject> OpenSharedBlock(const std::u16string& name, unsigned long long size, bool create,
                                               bool& existed) {
    auto m = std::make_shared<MappingObject>();
    m->sharedPath = SharedBlockPath(name);
    m->writable = true;
    // Another program may remove the block between any two steps here, and then everything starts
    // over. Eight rounds bound the loop; after that the call fails with ERROR_GEN_FAILURE.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // O_EXCL makes one program the creator, even if several come at the same time; the others
        // get EEXIST and go on to open the file. Without create nothing is made and the open below
        // is tried directly.
        int fd = create ? ::open(m->sharedPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
        existed = fd < 0;
        if (fd < 0) {
            if (create && errno != EEXIST) {
                SetLastErrorFromErrno();
                return nullptr;
            }
            fd = ::open(m->sharedPath.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT && create)
                    continue; // removed meanwhile by its last user
                SetLastErrorFromErrno();
                return nullptr;
            }
            // A block nobody holds was left by a program that died: start afresh.
            if (create && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // Cutting the file to nothing drops the dead program's bytes; the ftruncate
                // further down then gives it the new size, filled with zeros. This program counts
                // as the creator from here on.
                if (::ftruncate(fd, 0) != 0) {
                    ::close(fd);
                    SetLastErrorFromErrno();
                    return nullptr;
                }
                existed = false;
            }
        }
        ::flock(fd, LOCK_SH);
        struct stat st;
        // The file may have been unlinked by its last user after it was opened here but before the
        // lock was held. Such a block has no name any more, and nobody else could ever join it.
        // Once the lock is held on a file that still has its name, the destructor in another
        // program cannot get the exclusive lock.
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd); // removed between open and lock
            continue;
        }
        if (!existed && ::ftruncate(fd, off_t(size)) != 0) {
            SetLastErrorFromErrno();
            ::close(fd);
            ::unlink(m->sharedPath.c_str());
            return nullptr;
        }
        // Set on success alone. An object dropped earlier still has fd -1, so its destructor
        // neither closes nor unlinks anything.
        m->fd = fd;
        // Who joins an existing block gets its size, not the one asked for: a block of 4096 bytes
        // stays at 4096 for a caller that wants 8192.
        m->size = existed ? (unsigned long long)st.st_size : size;
        return m;
    }
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
}

std::mutex g_claimHookLock;
SpaceClaimHook g_claimHook;

// Gives a file that a writable mapping grows its blocks for real before any
// page of the mapping is written: a file system that cannot supply them
// fails here, with an error, instead of faulting a write through the view
// later. The range before the old end is claimed too, so that a file left
// sparse by an earlier program gets its holes filled. posix_fallocate
// writes zeros itself where the file system cannot allocate, and never
// changes bytes already there.
bool ClaimSpace(int fd, const std::string& path, unsigned long long oldSize, unsigned long long newSize) {
    // Copied under the lock and called outside it, so that a hook may itself call
    // SetSpaceClaimHook without a deadlock.
    SpaceClaimHook hook;
    {
        std::lock_guard<std::mutex> guard(g_claimHookLock);
        hook = g_claimHook;
    }
    if (hook) {
        // Any value but 0 is taken as the error code and ends the call before the file is touched.
        if (DWORD error = hook(path, oldSize, newSize)) {
            SetLastError(error);
            return false;
        }
    }
    // posix_fallocate returns its error and does not set errno, so err is what gets tested and
    // translated. An interrupted call is tried once more.
    int err = ::posix_fallocate(fd, 0, off_t(newSize));
    if (err == EINTR)
        err = ::posix_fallocate(fd, 0, off_t(newSize));
    if (err != 0) {
        // A partly claimed growth is given back: the file keeps its length.
        const int undone = ::ftruncate(fd, off_t(oldSize));
        (void)undone;
        SetLastError(ErrorFromErrno(err));
        return false;
    }
    return true;
}

// Size 0 stands for the whole file as it is now, which an empty file cannot give. A larger size
// than the file has makes it grow, for a writable mapping alone. Read access is needed in every
// case, as views are mapped readable.
std::shared_ptr<MappingObject> CreateFromFile(HANDLE hFile, DWORD protect, unsigned long long size) {
    auto file = GetFile(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool writable = protect == PAGE_READWRITE || protect == PAGE_EXECUTE_READWRITE;
    if ((writable && !file->CanWrite()) || !file->CanRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (::fstat(file->Fd(), &st) != 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    unsigned long long fileSize = (unsigned long long)st.st_size;
    if (size == 0) {
        if (fileSize == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        size = fileSize;
    }
    if (size > fileSize) {
        if (!writable) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (!ClaimSpace(file->Fd(), file->Path(), fileSize, size))
            return nullptr;
    }
    // An own description of the file, so the mapping lives on without the file handle.
    std::string self = "/proc/self/fd/" + std::to_string(file->Fd());
    // If the file cannot be opened again through /proc, the descriptor is duplicated instead; the
    // duplicate also stays valid after the caller closes the file.
    int fd = ::open(self.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        fd = ::fcntl(file->Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    auto m = std::make_shared<MappingObject>();
    m->fd = fd;
    m->size = size;
    m->writable = writable;
    return m;
}

// For a block without a name, which no other program needs to find. The memory file has no place
// in the file system and goes away with its last descriptor and view; ftruncate fills it with
// zeros.
std::shared_ptr<MappingObject> CreateAnonymous(unsigned long long size) {
    int fd = ::memfd_create("q5-mapping", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0) {
        SetLastErrorFromErrno();
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    auto m = std::make_shared<MappingObject>();
    m->fd = fd;
    m->size = size;
    m->writable = true;
    return m;
}

// The caller must hold g_viewsLock for as long as it uses the result. upper_bound gives the first
// view that starts after p, so the one before it is the sole candidate. With views at 0x1000 (size
// 0x200) and 0x3000, address 0x1100 is found in the first; 0x1300 lies past its end and gives
// null.
const View* FindView(const char* p) {
    auto it = g_views.upper_bound(p);
    if (it == g_views.begin())
        return nullptr;
    --it;
    const View& v = it->second;
    return p < v.start + v.size ? &v : nullptr;
}

// True when every page of the range can be read by this process.
bool Readable(const void* lp, std::size_t n) {
    if (n == 0)
        return true;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    auto addr = reinterpret_cast<std::uintptr_t>(lp);
    // A range that runs over the end of the address space wraps to a smaller number and cannot be
    // readable.
    if (addr + n < addr)
        return false;
    // One byte per page is enough, as access rights hold for whole pages. For 0x200 bytes from
    // 0x1F00 with pages of 0x1000, it probes 0x1F00 and 0x2000 and stops before 0x3000.
    for (std::uintptr_t p = addr; p < addr + n; p = (p / page + 1) * page) {
        char byte;
        // The kernel does the copying, so an unreadable page comes back as an error, where a plain
        // read would raise a fault.
        struct iovec local {&byte, 1};
        struct iovec remote {reinterpret_cast<void*>(p), 1};
        if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != 1)
            return errno == ENOSYS || errno == EPERM; // no probe available: assume good
    }
    return true;
}

BOOL IsBadRange(const void* lp, UINT_PTR ucb, bool write) {
    // An empty range is good whatever the pointer, so this comes before the null check.
    if (ucb == 0)
        return FALSE;
    if (!lp)
        return TRUE;
    const char* p = static_cast<const char*>(lp);
    {
        std::lock_guard<std::mutex> guard(g_viewsLock);
        if (const View* v = FindView(p)) {
            // Judged by the size the caller asked for, not by whole pages: with 100 bytes mapped,
            // 20 bytes from position 90 are bad, although the page behind them could be read.
            if (ucb > std::size_t(v->start + v->size - p))
                return TRUE;
            return write && !v->writable;
        }
    }
    return Readable(lp, ucb) ? FALSE : TRUE;
}

} // namespace

} // namespace q5

using namespace q5;

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCWSTR lpName) {
    // The page protection is in the low byte; the section flags above it are dropped.
    DWORD protect = flProtect & 0xFF;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY &&
        protect != PAGE_EXECUTE_READ && protect != PAGE_EXECUTE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A high part of 1 and a low part of 0 make 4294967296 bytes, 4 GiB.
    unsigned long long size = ((unsigned long long)dwMaximumSizeHigh << 32) | dwMaximumSizeLow;
    bool pageFile = hFile == INVALID_HANDLE_VALUE;
    if (pageFile && size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string name = lpName ? lpName : u"";
    DWORD error = ERROR_SUCCESS;
    bool existed = false;
    auto obj = FindOrCreateNamed(
        name,
        [&]() -> std::shared_ptr<KernelObject> {
            std::shared_ptr<MappingObject> m;
            if (!pageFile)
                m = CreateFromFile(hFile, protect, size);
            else if (name.empty())
                m = CreateAnonymous(size);
            else {
                // Tells that another program already had the block. This is kept apart from
                // existed, which FindOrCreateNamed fills; either one leads to ERROR_ALREADY_EXISTS
                // next to a valid handle.
                bool sharedExisted = false;
                m = OpenSharedBlock(name, size, true, sharedExisted);
                if (m && sharedExisted)
                    error = ERROR_ALREADY_EXISTS;
            }
            if (!m)
                error = GetLastError();
            else if (pageFile)
                m->writable = protect == PAGE_READWRITE || protect == PAGE_EXECUTE_READWRITE;
            return m;
        },
        existed);
    if (!obj) {
        SetLastError(error);
        return nullptr;
    }
    // The name may already belong to an object of another kind.
    if (obj->GetKind() != ObjectKind::Mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE h = HandleTable::Add(obj);
    // Set after the handle is made, since callers read the last error even on success to learn
    // whether the block is new.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : error);
    return h;
}

HANDLE OpenFileMappingW(DWORD, BOOL, LPCWSTR lpName) {
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto obj = FindOrCreateNamed(
        lpName,
        [&]() -> std::shared_ptr<KernelObject> {
            bool sharedExisted = false;
            // Size 0 plays no part, because without create the block is opened as it stands and
            // its size is read from the file. A missing file and a missing folder are both
            // reported as ERROR_FILE_NOT_FOUND.
            auto m = OpenSharedBlock(lpName, 0, false, sharedExisted);
            if (!m)
                error = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
                            ? ERROR_FILE_NOT_FOUND
                            : GetLastError();
            return m;
        },
        existed);
    if (!obj) {
        SetLastError(error);
        return nullptr;
    }
    if (obj->GetKind() != ObjectKind::Mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return HandleTable::Add(obj);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
    auto m = HandleTable::Get<MappingObject>(hFileMappingObject, ObjectKind::Mapping);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Copy on write applies just when plain write access is not asked for as well; with both bits
    // set the view is shared.
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !(dwDesiredAccess & FILE_MAP_WRITE);
    // A copy view is writable even if the mapping is not, because its changes go to private pages
    // and do not reach the file.
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) || copy;
    if ((dwDesiredAccess & FILE_MAP_WRITE) && !m->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    unsigned long long offset = ((unsigned long long)dwFileOffsetHigh << 32) | dwFileOffsetLow;
    // The offset is tested first, so that m->size - offset cannot wrap. Adding offset and length
    // instead could overflow.
    if (offset > m->size || (dwNumberOfBytesToMap && dwNumberOfBytesToMap > m->size - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::size_t size = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : std::size_t(m->size - offset);
    // Reached when the offset is exactly the size and the rest of the mapping was asked for.
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const unsigned long long page = (unsigned long long)::sysconf(_SC_PAGESIZE);
    // mmap takes page-aligned offsets alone, so the mapping begins earlier and the caller's
    // pointer is moved forward. For offset 5000 and 100 bytes with pages of 4096, aligned is 4096,
    // length 904 + 100 = 1004, and start is base + 904.
    unsigned long long aligned = offset / page * page;
    std::size_t length = std::size_t(offset - aligned) + size;
    int prot = PROT_READ | (write ? PROT_WRITE : 0);
    void* base = ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, m->fd, off_t(aligned));
    if (base == MAP_FAILED) {
        SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(errno));
        return nullptr;
    }
    View v{static_cast<char*>(base), length, static_cast<char*>(base) + (offset - aligned), size, write, m};
    std::lock_guard<std::mutex> guard(g_viewsLock);
    g_views.emplace(v.start, v);
    SetLastError(ERROR_SUCCESS);
    return v.start;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
    // Declared before the guard and so destroyed after it. If this was the last reference, the
    // mapping's destructor with its file calls runs once the lock is free.
    std::shared_ptr<MappingObject> release; // dropped outside the lock
    std::lock_guard<std::mutex> guard(g_viewsLock);
    // Any address inside the view will do, not just its start.
    const View* v = FindView(static_cast<const char*>(lpBaseAddress));
    if (!v) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(v->base, v->length);
    // Taken before erase, which destroys the record v points to.
    release = v->mapping;
    g_views.erase(v->start);
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
    std::lock_guard<std::mutex> guard(g_viewsLock);
    const char* p = static_cast<const char*>(lpBaseAddress);
    const View* v = FindView(p);
    if (!v) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    std::size_t left = std::size_t(v->start + v->size - p);
    // 0 means up to the end of the view, and a longer length is cut to that end.
    std::size_t n = dwNumberOfBytesToFlush == 0 || dwNumberOfBytesToFlush > left ? left : dwNumberOfBytesToFlush;
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // msync wants an address on a page boundary, so the start is rounded down and the length grows
    // by the same amount: 0x20 bytes from 0x5010 become 0x30 bytes from 0x5000. MS_SYNC returns
    // after the data is written.
    std::uintptr_t from = reinterpret_cast<std::uintptr_t>(p) / page * page;
    if (::msync(reinterpret_cast<void*>(from), reinterpret_cast<std::uintptr_t>(p) + n - from, MS_SYNC) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL IsBadReadPtr(const void* lp, UINT_PTR ucb) { return IsBadRange(lp, ucb, false); }

// Replaces the earlier hook; an empty one turns it off. A claim that has already copied the old
// hook still calls that one.
void q5::SetSpaceClaimHook(SpaceClaimHook hook) {
    std::lock_guard<std::mutex> guard(g_claimHookLock);
    g_claimHook = std::move(hook);
}

BOOL IsBadWritePtr(LPVOID lp, UINT_PTR ucb) { return IsBadRange(lp, ucb, true); }
