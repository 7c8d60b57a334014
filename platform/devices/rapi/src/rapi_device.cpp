// librapi.so: the remote API served over a folder tree that stands for the
// device's file system. The root is Q5_RAPI_ROOT, else the instrument root
// of the layer (a running stand-in's, or a copy of an instrument's storage).
// Remote paths are found component by component without regard to case.
#include <platform/codepage.h>
#include <platform/errors.h>
#include <platform/paths.h>
#include <platform/rapi_protocol.h>
#include <platform/registry.h>
#include <platform/sync.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <mutex>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using q5::rapi::SplitPath;

struct Search {
    std::vector<CE_FIND_DATA> entries;
    std::size_t next = 0;
};

struct OpenFile {
    int fd = -1;
    DWORD access = 0;
    DWORD share = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

struct Fault {
    int kind = RAPI_FAULT_NONE;
    DWORD countdown = 0;
    DWORD code = 0;
};

struct State {
    std::mutex lock;
    bool initialized = false;
    bool lost = false;
    HANDLE event = nullptr;
    std::string root;
    std::string resolvedRoot; // the root with its links followed, at the connection
    std::vector<std::u16string> cards;
    DWORD processor = RAPI_PROCESSOR_ARM920;
    std::map<std::uintptr_t, std::unique_ptr<Search>> searches;
    std::map<std::uintptr_t, std::unique_ptr<OpenFile>> files;
    std::map<std::uintptr_t, std::u16string> keys; // open registry keys by folded path
    std::uintptr_t nextKey = 0x10000;
    DWORD calls = 0; // calls that reached the device since the last arming
    Fault sizeFault, readFault, signalFault, callFault, writeFault;
    // Bytes the storage still takes when a test limits it (-1: what the
    // file system has).
    long long room = -1;
    bool holesAsHoles = false;
};

State& S() {
    static State s;
    return s;
}

thread_local DWORD t_lastError = 0;
thread_local HRESULT t_rapiError = S_OK;

void Fail(DWORD error, HRESULT rapi = S_OK) {
    t_lastError = error;
    t_rapiError = rapi;
}

void Succeed() {
    t_lastError = 0;
    t_rapiError = S_OK;
}

// True when the armed fault fires on this call.
bool Fires(Fault& f, int kind) {
    if (f.kind != kind || f.countdown == 0)
        return false;
    return --f.countdown == 0;
}

// Under the lock, at the start of every call that needs the device: true
// while the link is up; otherwise sets the errors. Faults armed for calls of
// any kind fire here.
bool Linked(State& s) {
    if (s.initialized && !s.lost)
        ++s.calls;
    if (s.initialized && !s.lost && s.callFault.countdown != 0 && --s.callFault.countdown == 0) {
        switch (s.callFault.kind) {
        case RAPI_FAULT_LOST_AT_CALL:
            s.lost = true;
            break;
        case RAPI_FAULT_CALL_FAILS:
            Fail(s.callFault.code);
            return false;
        case RAPI_FAULT_LINK_ERROR:
            Fail(0, HRESULT(s.callFault.code));
            return false;
        default:
            break;
        }
    }
    if (!s.initialized || s.lost) {
        Fail(ERROR_GEN_FAILURE, s.lost ? RAPI_E_LINK_LOST : E_FAIL);
        return false;
    }
    return true;
}

// Read-only is the missing owner write bit, as the layer's files have it
// (a check of access would call the file system again, and root ignores it).
bool Writable(const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0;
}

// What the device serves: regular files and folders, never a link, a FIFO,
// a device node or a socket.
bool Served(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of dir named name, matched exactly first, then without regard
// to case; "" when none.
std::string Child(const std::string& dir, const std::u16string& name) {
    const std::string exact = dir + "/" + q5::ToUtf8(name);
    struct stat st{};
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::u16string n = q5::FromUtf8(e->d_name);
            if (q5::rapi::IsDeviceName(n) && q5::paths::EqualNoCase(n, name)) {
                found = dir + "/" + e->d_name;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

// The Linux path of the given components below the root as they are
// spelled; "" when one could not be a device name.
std::string Spelled(const std::string& root, const std::vector<std::u16string>& parts, std::size_t count) {
    std::string path = root;
    for (std::size_t i = 0; i < count; ++i) {
        if (!q5::rapi::IsDeviceName(parts[i]))
            return {};
        path += '/';
        path += q5::ToUtf8(parts[i]);
    }
    return path;
}

// The Linux path of the given components below the root; "" when one is missing.
// found: the entry's lstat where that one look-up found it (else left zeroed).
std::string Resolve(const std::string& root, const std::vector<std::u16string>& parts, std::size_t count,
                    struct stat* found = nullptr) {
    // Most paths are spelled as stored: one look-up of the whole path, which
    // finds what the exact match of every component would.
    const std::string exact = Spelled(root, parts, count);
    struct stat st{};
    if (exact.empty())
        return {};
    if (::lstat(exact.c_str(), &st) == 0) {
        if (found)
            *found = st;
        return exact;
    }
    std::string path = root;
    for (std::size_t i = 0; i < count; ++i) {
        if (!q5::rapi::IsDeviceName(parts[i]))
            return {};
        path = Child(path, parts[i]);
        if (path.empty())
            return {};
    }
    return path;
}

std::uintptr_t NewKey(State& s) {
    const std::uintptr_t key = s.nextKey;
    s.nextKey += 4;
    return key;
}

HANDLE AsHandle(std::uintptr_t key) {
    return reinterpret_cast<HANDLE>(key);
}

std::uintptr_t KeyOf(HANDLE h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

// The device's registry lives in this top-level folder, which no listing shows.
constexpr std::u16string_view kRegistryFolder = u".registry";
constexpr const char* kHiveFile = "/.registry/HKEY_LOCAL_MACHINE.reg";
// Linux keeps no creation time that can be set: it is kept in an extended
// attribute of the file, and is the last-write time where there is none.
constexpr const char* kCreatedAttribute = "user.q5.created";

FILETIME Created(const std::string& path, FILETIME written) {
    FILETIME t{};
    if (::getxattr(path.c_str(), kCreatedAttribute, &t, sizeof t) == ssize_t(sizeof t))
        return t;
    return written;
}

std::vector<CE_FIND_DATA> List(const State& s, const std::string& dir, bool topLevel, std::u16string_view pattern) {
    std::vector<CE_FIND_DATA> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return out;
    // Entries are looked up relative to the open folder, not by their whole paths.
    const int at = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // A name the device cannot serve as it is (bytes that are not UTF-8,
        // a backslash) is still listed, marked with U+FFFD where it cannot be
        // spelled, so that a copy can name what it leaves behind.
        std::u16string name = q5::FromUtf8(e->d_name);
        std::replace(name.begin(), name.end(), u'\\', u'\xFFFD');
        if (!q5::rapi::IsDeviceName(name) || !q5::paths::MatchWildcard(pattern, name) ||
            (topLevel && q5::paths::EqualNoCase(name, kRegistryFolder)))
            continue;
        // Only regular files and real folders cross the link: a link is not
        // followed (it may lead out, or back up into its own folder), and a
        // FIFO or a device would never end a read.
        struct stat st{};
        if (::fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !Served(st))
            continue;
        const bool folder = S_ISDIR(st.st_mode);
        const DWORD attributes = q5::rapi::EntryAttributes(
            folder, topLevel && q5::rapi::IsCardName(s.cards, name), Writable(st));
        CE_FIND_DATA fd;
        const FILETIME written = q5::rapi::FileTimeFromUnix(st.st_mtim.tv_sec, std::uint32_t(st.st_mtim.tv_nsec));
        if (q5::rapi::MakeFindData(name, attributes, folder ? 0 : std::uint64_t(st.st_size), written, fd)) {
            fd.ftLastAccessTime = q5::rapi::FileTimeFromUnix(st.st_atim.tv_sec, std::uint32_t(st.st_atim.tv_nsec));
            fd.ftCreationTime = Created(dir + "/" + e->d_name, written);
            out.push_back(fd);
        }
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const CE_FIND_DATA& a, const CE_FIND_DATA& b) {
        return std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
    });
    return out;
}

// True for a path into the registry's folder, which no file call reaches.
bool InRegistry(const std::vector<std::u16string>& parts) {
    return !parts.empty() && q5::paths::EqualNoCase(parts[0], kRegistryFolder);
}

// The path with its links followed, as the system resolves it: one open and
// one read of the handle's name, where walking the components would read
// each of them; empty when it does not resolve.
std::string Resolved(const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0) {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(link, buf, sizeof buf);
        ::close(fd);
        if (n > 0 && std::size_t(n) < sizeof buf && buf[0] == '/')
            return std::string(buf, std::size_t(n));
    }
    // Without /proc: the components one by one.
    char* r = ::realpath(path.c_str(), nullptr);
    std::string out = r ? r : "";
    std::free(r);
    return out;
}

// True when the Linux path, links followed, lies in the folder `root`, or is it.
// resolvedRoot: the root already resolved (empty: resolve it now).
bool Inside(const std::string& root, const std::string& path, const std::string& resolvedRoot = {}) {
    const std::string r = resolvedRoot.empty() ? Resolved(root) : resolvedRoot;
    const std::string p = Resolved(path);
    if (r.empty() || p.empty())
        return false;
    if (r == "/")
        return true;
    return p.compare(0, r.size(), r) == 0 && (p.size() == r.size() || p[r.size()] == '/');
}

// True when a path below the device's root (as Resolve spells it) resolves
// to itself: no component is a link, so it cannot lead out of the device,
// to a sibling whose name begins with the device's, or round in a loop.
bool Unlinked(const State& s, const std::string& path) {
    if (s.resolvedRoot.empty() || path.compare(0, s.root.size(), s.root) != 0)
        return false;
    std::size_t from = s.root.size();
    while (from < path.size() && path[from] == '/')
        ++from;
    std::string expected = s.resolvedRoot;
    if (from < path.size()) {
        if (expected.back() != '/')
            expected += '/';
        expected += path.substr(from);
    }
    return Resolved(path) == expected;
}

// The device folder of the first `count` components of a remote path,
// inside the device with no link on its way; false with the error set.
bool LocateFolder(const State& s, const std::vector<std::u16string>& parts, std::size_t count, std::string& dir) {
    struct stat st{};
    dir = Resolve(s.root, parts, count, &st);
    if (count == 0)
        return true;
    // A walked path (found without regard to case) is looked at once more.
    if (!dir.empty() && st.st_mode == 0 && ::lstat(dir.c_str(), &st) != 0)
        st = {};
    if (dir.empty() || (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))) {
        Fail(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Looked at on every call: between two calls a folder on the way (not
    // only the last) may have been replaced by a link, which the same
    // spelling and the same folder at its end would not tell.
    if (!S_ISDIR(st.st_mode) || !Unlinked(s, dir)) {
        Fail(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Where a remote path leads: the device's root, or an entry of a folder
// that exists, found without regard to case. `full` is the entry when it
// exists (or is a link), `made` the path a new entry of that name gets.
struct Target {
    bool root = false;
    std::string dir, full, made;
    // The entry itself (a link not followed) when fullKnown: a caller needs
    // no second look.
    bool fullKnown = false;
    struct stat fullStat{};
    // The entry is a link: never followed, only removed or renamed itself.
    bool link = false;
};

// False with the error set when the path cannot name an entry of the device.
bool Locate(const State& s, LPCWSTR path, Target& t) {
    std::vector<std::u16string> parts;
    if (!path || !SplitPath(path, parts)) {
        Fail(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (parts.empty()) {
        t.root = true;
        t.full = s.root;
        return true;
    }
    if (InRegistry(parts)) {
        Fail(ERROR_ACCESS_DENIED);
        return false;
    }
    if (!LocateFolder(s, parts, parts.size() - 1, t.dir))
        return false;
    t.made = t.dir + "/" + q5::ToUtf8(parts.back());
    struct stat st{};
    t.full = Resolve(t.dir, {parts.back()}, 1, &st);
    if (!t.full.empty() && st.st_mode == 0 && ::lstat(t.full.c_str(), &st) != 0)
        st = {};
    if (st.st_mode != 0) {
        t.fullKnown = true;
        t.fullStat = st;
        t.link = S_ISLNK(st.st_mode);
    }
    return true;
}

// The open file of a handle; null with the error set for an unknown one.
OpenFile* FileOf(State& s, HANDLE h) {
    auto it = s.files.find(KeyOf(h));
    if (it == s.files.end()) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

BOOL Refuse(DWORD error) {
    Fail(error);
    return FALSE;
}

// A call on one remote path: under the lock, with the link up and the path
// located; otherwise FALSE with the errors set.
template <class Body> BOOL OnPath(LPCWSTR path, Body&& body) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Target t;
    if (!Linked(s) || !Locate(s, path, t))
        return FALSE;
    return body(s, t);
}

// True when a handle of the library holds the file.
bool Held(const State& s, const struct stat& st) {
    for (const auto& [key, f] : s.files)
        if (f->dev == st.st_dev && f->ino == st.st_ino)
            return true;
    return false;
}

bool Writing(DWORD access) {
    return (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
}

q5::rapi::Hive LoadHive(const State& s) {
    std::ifstream in(s.root + kHiveFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return q5::rapi::ParseHive(text.str());
}

// The folded path of HKEY_LOCAL_MACHINE or of an open key; false for any other.
bool KeyPath(const State& s, HKEY key, std::u16string& path) {
    path.clear();
    if (key == HKEY_LOCAL_MACHINE)
        return true;
    auto it = s.keys.find(KeyOf(key));
    if (it == s.keys.end())
        return false;
    path = it->second;
    return true;
}

LONG RegFail(DWORD error) {
    Fail(error);
    return LONG(error);
}

// What a read of an open file may move: the file, or null with the
// error set (the link, the handle, an injected failure); count is cut by an
// injected short read.
OpenFile* ReadableFile(State& s, HANDLE h, bool hasTarget, DWORD& count) {
    OpenFile* file = Linked(s) ? FileOf(s, h) : nullptr;
    if (!file)
        return nullptr;
    if (!hasTarget && count) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (Fires(s.readFault, RAPI_FAULT_READ_FAILS)) {
        Fail(s.readFault.code);
        return nullptr;
    }
    if (Fires(s.readFault, RAPI_FAULT_SHORT_READ))
        count = std::min(count, s.readFault.code);
    return file;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT CeRapiInitEx(RAPIINIT* init) {
    if (!init || init->cbSize != sizeof(RAPIINIT))
        return E_FAIL;
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.event)
        ::CloseHandle(s.event);
    const char* root = std::getenv("Q5_RAPI_ROOT");
    s.root = root && *root ? std::string(root) : q5::InstrumentRoot();
    s.cards = q5::rapi::CardNames(std::getenv("Q5_CARDS"));
    s.processor = q5::rapi::ProcessorType(std::getenv("Q5_RAPI_PROCESSOR"));
    s.lost = false;
    s.event = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    const auto key = reinterpret_cast<std::uintptr_t>(s.event);
    if (!s.event || key > 0xFFFFFFFFu)
        return E_FAIL;
    init->heRapiInit = DWORD(key);
    init->hrRapiInit = S_OK;
    // The device answers only when its file system can be reached.
    s.initialized = IsFolder(s.root);
    // Every path is checked against the root: it is resolved once.
    s.resolvedRoot = s.initialized ? Resolved(s.root) : std::string();
    const bool silent = s.signalFault.kind == RAPI_FAULT_NO_SIGNAL;
    if (s.initialized && !silent)
        ::SetEvent(s.event);
    else
        s.initialized = false;
    return S_OK;
}

__attribute__((visibility("default"))) HRESULT CeRapiInit() {
    RAPIINIT init{sizeof(RAPIINIT), 0, S_OK};
    if (CeRapiInitEx(&init) != S_OK)
        return E_FAIL;
    std::lock_guard<std::mutex> g(S().lock);
    return S().initialized ? S_OK : E_FAIL;
}

__attribute__((visibility("default"))) HRESULT CeRapiUninit() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.event)
        return E_FAIL;
    ::CloseHandle(s.event);
    s.event = nullptr;
    s.initialized = false;
    s.searches.clear();
    s.files.clear();
    s.keys.clear();
    return S_OK;
}

__attribute__((visibility("default"))) HRESULT CeRapiGetError() {
    return t_rapiError;
}

__attribute__((visibility("default"))) DWORD CeGetLastError() {
    return t_lastError;
}

__attribute__((visibility("default"))) HANDLE CeFindFirstFile(LPCWSTR pattern, LPCE_FIND_DATA data) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return INVALID_HANDLE_VALUE;
    std::vector<std::u16string> parts;
    if (!pattern || !data || !SplitPath(pattern, parts) || parts.empty() || InRegistry(parts)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string dir;
    if (!LocateFolder(s, parts, parts.size() - 1, dir))
        return INVALID_HANDLE_VALUE;
    auto search = std::make_unique<Search>();
    search->entries = List(s, dir, parts.size() == 1, parts.back());
    if (search->entries.empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search->entries[0];
    search->next = 1;
    const auto key = NewKey(s);
    s.searches[key] = std::move(search);
    Succeed();
    return AsHandle(key);
}

__attribute__((visibility("default"))) BOOL CeFindNextFile(HANDLE h, LPCE_FIND_DATA data) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return FALSE;
    auto it = s.searches.find(KeyOf(h));
    if (it == s.searches.end() || !data) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search& search = *it->second;
    if (search.next >= search.entries.size()) {
        Fail(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search.entries[search.next++];
    Succeed();
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CeFindClose(HANDLE h) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.searches.erase(KeyOf(h)) == 0) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Succeed();
    return TRUE;
}

__attribute__((visibility("default"))) DWORD CeGetFileAttributes(LPCWSTR path) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return INVALID_FILE_ATTRIBUTES;
    std::vector<std::u16string> parts;
    if (!path || !SplitPath(path, parts) || InRegistry(parts)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    Target t;
    if (!Locate(s, path, t)) {
        // A folder on the way that is missing: the entry is not found.
        if (t_lastError == ERROR_PATH_NOT_FOUND)
            Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st = t.fullStat;
    if (t.root && ::stat(t.full.c_str(), &st) != 0)
        st = {};
    if (!t.root && !t.fullKnown) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A link, a FIFO or a device node is no entry of the device, as the
    // listing shows it.
    if (!Served(st)) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    Succeed();
    const bool folder = S_ISDIR(st.st_mode);
    return q5::rapi::EntryAttributes(folder, parts.size() == 1 && q5::rapi::IsCardName(s.cards, parts[0]),
                                     Writable(st));
}

__attribute__((visibility("default"))) HANDLE CeCreateFile(LPCWSTR path, DWORD access, DWORD share,
                                                           LPSECURITY_ATTRIBUTES, DWORD disposition,
                                                           DWORD attributes, HANDLE) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return INVALID_HANDLE_VALUE;
    Target t;
    if (!Locate(s, path, t))
        return INVALID_HANDLE_VALUE;
    const struct stat st = t.fullStat;
    const bool exists = t.fullKnown;
    // Only a regular file opens: a folder, a link (never followed), a FIFO
    // or a device node is refused before it is touched. The last three are no
    // entries of the device: an open of an existing file does not find them,
    // and no file can be made in their place.
    if (t.root || (exists && S_ISDIR(st.st_mode))) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        Fail(disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING ? ERROR_FILE_NOT_FOUND
                                                                                : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const q5::rapi::OpenPlan plan = q5::rapi::PlanOpen(disposition, exists);
    if (plan.error) {
        Fail(plan.error);
        return INVALID_HANDLE_VALUE;
    }
    const bool writing = Writing(access);
    // Emptying a file is writing it; a read-only file refuses both.
    if ((plan.truncate && !writing) || (exists && writing && !Writable(st))) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (exists)
        for (const auto& [key, f] : s.files)
            if (f->dev == st.st_dev && f->ino == st.st_ino && !q5::rapi::SharingAllows(f->access, f->share, access, share)) {
                Fail(ERROR_SHARING_VIOLATION);
                return INVALID_HANDLE_VALUE;
            }
    // Never through a link, never waiting for a peer; what opened is looked
    // at again, in case the entry changed since it was looked up.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    if (writing)
        flags |= (access & (GENERIC_READ | GENERIC_ALL)) ? O_RDWR : O_WRONLY;
    if (plan.create)
        flags |= O_CREAT | O_EXCL;
    if (plan.truncate)
        flags |= O_TRUNC;
    if (plan.truncate && exists && s.room >= 0)
        s.room += st.st_size;
    auto file = std::make_unique<OpenFile>();
    file->fd = ::open(plan.create ? t.made.c_str() : t.full.c_str(), flags, 0666);
    if (file->fd < 0) {
        Fail(errno == EEXIST ? ERROR_FILE_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND
             : errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat opened{};
    if (::fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (plan.create && (attributes & FILE_ATTRIBUTE_READONLY))
        ::fchmod(file->fd, opened.st_mode & 07555);
    file->access = access;
    file->share = share;
    file->dev = opened.st_dev;
    file->ino = opened.st_ino;
    const auto key = NewKey(s);
    s.files[key] = std::move(file);
    // A mode that would make the file reports that it found one.
    Fail(plan.foundError);
    return AsHandle(key);
}

__attribute__((visibility("default"))) BOOL CeWriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written,
                                                        LPOVERLAPPED) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (written)
        *written = 0;
    OpenFile* file = Linked(s) ? FileOf(s, h) : nullptr;
    if (!file)
        return FALSE;
    if (!buffer && count)
        return Refuse(ERROR_INVALID_PARAMETER);
    if (!Writing(file->access))
        return Refuse(ERROR_ACCESS_DENIED);
    if (Fires(s.writeFault, RAPI_FAULT_SHORT_WRITE))
        count = std::min(count, s.writeFault.code);
    const DWORD asked = count;
    if (s.room >= 0)
        count = DWORD(std::min<long long>(count, s.room));
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (written)
                *written = done;
            Fail(n < 0 && errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
            return FALSE;
        }
        done += DWORD(n);
    }
    if (written)
        *written = done;
    if (s.room >= 0) {
        s.room -= done;
        if (done < asked)
            return Refuse(ERROR_DISK_FULL);
    }
    Succeed();
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CeSetFileTime(HANDLE h, const FILETIME* created, const FILETIME* accessed,
                                                          const FILETIME* written) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    OpenFile* file = Linked(s) ? FileOf(s, h) : nullptr;
    if (!file)
        return FALSE;
    if (!Writing(file->access))
        return Refuse(ERROR_ACCESS_DENIED);
    timespec times[2];
    const FILETIME* given[2] = {accessed, written};
    for (int i = 0; i < 2; ++i) {
        times[i] = timespec{0, UTIME_OMIT};
        if (given[i]) {
            std::int64_t sec = 0;
            std::uint32_t ns = 0;
            q5::rapi::UnixFromFileTime(*given[i], sec, ns);
            times[i] = timespec{time_t(sec), long(ns)};
        }
    }
    if (::futimens(file->fd, times) != 0) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A file system without extended attributes keeps no creation time; the
    // listing then gives the last-write time, as it does for any file.
    if (created && ::fsetxattr(file->fd, kCreatedAttribute, created, sizeof *created, 0) != 0 &&
        errno != ENOTSUP) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Succeed();
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CeSetFileAttributes(LPCWSTR path, DWORD attributes) {
    return OnPath(path, [&](const State&, const Target& t) {
        struct stat st{};
        if (t.root)
            return Refuse(ERROR_ACCESS_DENIED);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return Refuse(ERROR_INVALID_PARAMETER);
        if (!t.fullKnown)
            return Refuse(ERROR_FILE_NOT_FOUND);
        st = t.fullStat;
        if (!Served(st))
            return Refuse(ERROR_FILE_NOT_FOUND);
        // Read-only is the missing write bits; the other attributes are the device's own.
        const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & 07555) : (st.st_mode | S_IWUSR);
        if (::chmod(t.full.c_str(), mode & 07777) != 0)
            return Refuse(ERROR_ACCESS_DENIED);
        Succeed();
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CeDeleteFile(LPCWSTR path) {
    return OnPath(path, [](State& s, const Target& t) {
        struct stat st{};
        if (t.root)
            return Refuse(ERROR_ACCESS_DENIED);
        if (t.full.empty() || ::lstat(t.full.c_str(), &st) != 0)
            return Refuse(ERROR_FILE_NOT_FOUND);
        if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !Writable(st)))
            return Refuse(ERROR_ACCESS_DENIED);
        if (Held(s, st))
            return Refuse(ERROR_SHARING_VIOLATION);
        if (::unlink(t.full.c_str()) != 0)
            return Refuse(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        if (s.room >= 0 && S_ISREG(st.st_mode))
            s.room += st.st_size;
        Succeed();
        return TRUE;
    });
}

// The room of the storage that holds the path: what the file system has,
// or what a test left of it.
__attribute__((visibility("default"))) BOOL CeGetDiskFreeSpaceEx(LPCWSTR path, PULARGE_INTEGER available,
                                                                 PULARGE_INTEGER total, PULARGE_INTEGER free) {
    return OnPath(path, [&](const State& s, const Target& t) {
        const std::string at = t.full.empty() ? t.dir : t.full;
        struct statvfs fs{};
        if (::statvfs(at.empty() ? s.root.c_str() : at.c_str(), &fs) != 0)
            return Refuse(ERROR_PATH_NOT_FOUND);
        unsigned long long room = (unsigned long long)fs.f_bavail * fs.f_frsize;
        if (s.room >= 0)
            room = std::min<unsigned long long>(room, (unsigned long long)s.room);
        if (available)
            available->QuadPart = room;
        if (free)
            free->QuadPart = room;
        if (total)
            total->QuadPart = (unsigned long long)fs.f_blocks * fs.f_frsize;
        Succeed();
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CeCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    return OnPath(path, [](const State&, const Target& t) {
        if (t.root || !t.full.empty())
            return Refuse(ERROR_ALREADY_EXISTS);
        if (::mkdir(t.made.c_str(), 0777) != 0)
            return Refuse(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
        Succeed();
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CeRemoveDirectory(LPCWSTR path) {
    return OnPath(path, [](const State&, const Target& t) {
        struct stat st{};
        if (t.root)
            return Refuse(ERROR_ACCESS_DENIED);
        if (t.full.empty() || ::lstat(t.full.c_str(), &st) != 0)
            return Refuse(ERROR_FILE_NOT_FOUND);
        if (!S_ISDIR(st.st_mode))
            return Refuse(ERROR_DIRECTORY);
        if (::rmdir(t.full.c_str()) != 0)
            return Refuse(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ERROR_ACCESS_DENIED);
        Succeed();
        return TRUE;
    });
}

// Moves or renames a file or a folder tree within the device; the target
// must not exist.
__attribute__((visibility("default"))) BOOL CeMoveFile(LPCWSTR from, LPCWSTR to) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return FALSE;
    Target src, dst;
    if (!Locate(s, from, src))
        return FALSE;
    struct stat st{};
    if (!src.root && (src.full.empty() || ::lstat(src.full.c_str(), &st) != 0)) {
        Fail(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!Locate(s, to, dst))
        return FALSE;
    if (dst.root || !dst.full.empty()) {
        Fail(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (src.root) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (Held(s, st)) {
        Fail(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // A folder never moves into its own tree.
    if (S_ISDIR(st.st_mode) && Inside(src.full, dst.dir)) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::rename(src.full.c_str(), dst.made.c_str()) != 0) {
        Fail(errno == EEXIST || errno == ENOTEMPTY ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Succeed();
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CeReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read,
                                                       LPOVERLAPPED) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (read)
        *read = 0;
    OpenFile* file = ReadableFile(s, h, buffer != nullptr, count);
    if (!file)
        return FALSE;
    // One read: a file reads short only at its end, which the next call
    // reports with 0 bytes.
    ssize_t n = 0;
    do
        n = count ? ::read(file->fd, buffer, count) : 0;
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        Fail(ERROR_READ_FAULT);
        return FALSE;
    }
    if (read)
        *read = DWORD(n);
    Succeed();
    return TRUE;
}

// CeReadFile whose block goes on into a local file at its position: the
// device is a folder of this machine, so the bytes move inside the kernel
// instead of through the caller's buffer and a second call.
__attribute__((visibility("default"))) BOOL Q5RapiReadFileTo(HANDLE h, int fd, DWORD count, LPDWORD moved) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (moved)
        *moved = 0;
    OpenFile* file = ReadableFile(s, h, fd >= 0, count);
    if (!file)
        return FALSE;
    if (s.holesAsHoles && count) {
        // Tests only: a block in a hole of the device file is a hole of the
        // local file too; the local file reaches the device file's end.
        struct stat st{};
        const off_t at = ::lseek(file->fd, 0, SEEK_CUR);
        if (at >= 0 && ::fstat(file->fd, &st) == 0 && at < st.st_size) {
            off_t data = ::lseek(file->fd, at, SEEK_DATA);
            if (data < 0)
                data = st.st_size;
            const off_t hole = std::min<off_t>(data - at, off_t(count));
            ::lseek(file->fd, at + std::max<off_t>(hole, 0), SEEK_SET);
            if (hole > 0) {
                const off_t local = ::lseek(fd, hole, SEEK_CUR);
                struct stat ls{};
                if (local < 0 || ::fstat(fd, &ls) != 0 || (ls.st_size < local && ::ftruncate(fd, local) != 0)) {
                    Fail(ERROR_WRITE_FAULT);
                    return FALSE;
                }
                if (moved)
                    *moved = DWORD(hole);
                Succeed();
                return TRUE;
            }
        }
    }
    ssize_t n = 0;
    bool plain = false; // neither kernel copy serves these two files
    do
        n = count ? ::copy_file_range(file->fd, nullptr, fd, nullptr, count, 0) : 0;
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
        do
            n = ::sendfile(fd, file->fd, nullptr, count);
        while (n < 0 && errno == EINTR);
        plain = n < 0 && (errno == EINVAL || errno == ENOSYS);
    }
    if (plain) {
        // Read and write, as the caller would, through a buffer of at most
        // 64 KB: a caller may ask for blocks of megabytes.
        count = std::min<DWORD>(count, 65536);
        std::vector<char> block(count);
        do
            n = ::read(file->fd, block.data(), count);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            Fail(ERROR_READ_FAULT);
            return FALSE;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, block.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // The part not written is read again by a later call.
                ::lseek(file->fd, done - n, SEEK_CUR);
                if (moved)
                    *moved = DWORD(done);
                Fail(w < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
                return FALSE;
            }
            done += w;
        }
    }
    if (n < 0) {
        // The local side's faults are told apart from the device's.
        Fail(errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL
             : errno == EFBIG || errno == EBADF  ? ERROR_WRITE_FAULT
                                                 : ERROR_READ_FAULT);
        return FALSE;
    }
    if (moved)
        *moved = DWORD(n);
    Succeed();
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CeCloseHandle(HANDLE h) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.files.erase(KeyOf(h)) == 0) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Succeed();
    return TRUE;
}

__attribute__((visibility("default"))) DWORD CeGetFileSize(HANDLE h, LPDWORD high) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return INVALID_FILE_SIZE;
    if (Fires(s.sizeFault, RAPI_FAULT_LOST_AT_SIZE)) {
        s.lost = true;
        Fail(ERROR_GEN_FAILURE, RAPI_E_LINK_LOST);
        return INVALID_FILE_SIZE;
    }
    auto it = s.files.find(KeyOf(h));
    struct stat st{};
    if (it == s.files.end() || ::fstat(it->second->fd, &st) != 0) {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const auto size = std::uint64_t(st.st_size);
    if (high)
        *high = DWORD(size >> 32);
    Succeed();
    return DWORD(size & 0xFFFFFFFFu);
}

__attribute__((visibility("default"))) void CeGetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    *info = SYSTEM_INFO{};
    if (!Linked(s))
        return;
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
    info->dwPageSize = 4096;
    info->dwNumberOfProcessors = 1;
    info->dwProcessorType = s.processor;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 4;
    info->wProcessorRevision = 0;
    Succeed();
}

// The device's registry: HKEY_LOCAL_MACHINE only, read from its hive file
// at each call, so that changes on the device show at once.
__attribute__((visibility("default"))) LONG CeRegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (result)
        *result = nullptr;
    if (!Linked(s))
        return LONG(t_lastError ? t_lastError : DWORD(ERROR_GEN_FAILURE));
    if (!result)
        return RegFail(ERROR_INVALID_PARAMETER);
    std::u16string base;
    if (!KeyPath(s, key, base))
        return RegFail(ERROR_INVALID_HANDLE);
    const std::u16string path = q5::rapi::FoldKeyPath(base + u"\\" + (subKey ? std::u16string(subKey) : u""));
    if (!q5::rapi::HiveHasKey(LoadHive(s), path))
        return RegFail(ERROR_FILE_NOT_FOUND);
    const auto handle = NewKey(s);
    s.keys[handle] = path;
    *result = reinterpret_cast<HKEY>(handle);
    Succeed();
    return ERROR_SUCCESS;
}

__attribute__((visibility("default"))) LONG CeRegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type,
                                                              LPBYTE data, LPDWORD size) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return LONG(t_lastError ? t_lastError : DWORD(ERROR_GEN_FAILURE));
    std::u16string path;
    if (!KeyPath(s, key, path))
        return RegFail(ERROR_INVALID_HANDLE);
    if (data && !size)
        return RegFail(ERROR_INVALID_PARAMETER);
    const q5::rapi::Hive hive = LoadHive(s);
    const auto k = hive.find(path);
    if (k == hive.end())
        return RegFail(ERROR_FILE_NOT_FOUND);
    const auto v = k->second.find(q5::rapi::FoldKeyPath(name ? name : u""));
    if (v == k->second.end())
        return RegFail(ERROR_FILE_NOT_FOUND);
    const DWORD needed = DWORD(v->second.data.size());
    if (type)
        *type = v->second.type;
    if (data && *size < needed) {
        *size = needed;
        return RegFail(ERROR_MORE_DATA);
    }
    if (data)
        std::memcpy(data, v->second.data.data(), needed);
    if (size)
        *size = needed;
    Succeed();
    return ERROR_SUCCESS;
}

__attribute__((visibility("default"))) LONG CeRegCloseKey(HKEY key) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (key == HKEY_LOCAL_MACHINE || s.keys.erase(KeyOf(key)) != 0) {
        Succeed();
        return ERROR_SUCCESS;
    }
    return RegFail(ERROR_INVALID_HANDLE);
}

// Tests only; the programs never bind it.
__attribute__((visibility("default"))) void Q5RapiInjectFault(int fault, DWORD nth, DWORD code) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    switch (fault) {
    case RAPI_FAULT_LOST_AT_SIZE:
        s.sizeFault = Fault{fault, nth, code};
        break;
    case RAPI_FAULT_READ_FAILS:
    case RAPI_FAULT_SHORT_READ:
        s.readFault = Fault{fault, nth, code};
        break;
    case RAPI_FAULT_NO_SIGNAL:
        s.signalFault = Fault{fault, nth, code};
        break;
    case RAPI_FAULT_LOST_AT_CALL:
    case RAPI_FAULT_CALL_FAILS:
    case RAPI_FAULT_LINK_ERROR:
        s.callFault = Fault{fault, nth, code};
        break;
    case RAPI_FAULT_SHORT_WRITE:
        s.writeFault = Fault{fault, nth, code};
        break;
    case RAPI_FAULT_ROOM:
        s.room = code;
        break;
    case RAPI_FAULT_HOLES_AS_HOLES:
        s.holesAsHoles = true;
        break;
    default:
        s.sizeFault = s.readFault = s.signalFault = s.callFault = s.writeFault = Fault{};
        s.room = -1;
        s.holesAsHoles = false;
        s.lost = false;
        break;
    }
    s.calls = 0;
}

// Tests only: the calls that reached the device since the last arming, so
// that a test can arm a fault at each of them in turn.
__attribute__((visibility("default"))) DWORD Q5RapiCalls() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.calls;
}

} // extern "C"
