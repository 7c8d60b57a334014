// librapi.so: the remote API served over a folder tree that stands for the
// device's file system. The root is Q5_RAPI_ROOT, else the instrument root
// of the layer (a running stand-in's, or a copy of an instrument's storage).
// Remote paths are found component by component without regard to case.
#include <platform/codepage.h>
#include <platform/errors.h>
#include <platform/paths.h>
#include <platform/rapi_protocol.h>
#include <platform/sync.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using q5::rapi::SplitPath;

struct Search {
    std::vector<CE_FIND_DATA> entries;
    std::size_t next = 0;
};

struct OpenFile {
    int fd = -1;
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
    std::vector<std::u16string> cards;
    DWORD processor = RAPI_PROCESSOR_ARM920;
    std::map<std::uintptr_t, std::unique_ptr<Search>> searches;
    std::map<std::uintptr_t, std::unique_ptr<OpenFile>> files;
    std::uintptr_t nextKey = 0x10000;
    Fault sizeFault, readFault, signalFault;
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

// Under the lock: true while the link is up; otherwise sets the errors.
bool Linked(State& s) {
    if (!s.initialized || s.lost) {
        Fail(ERROR_GEN_FAILURE, s.lost ? RAPI_E_LINK_LOST : E_FAIL);
        return false;
    }
    return true;
}

// True when the armed fault fires on this call.
bool Fires(Fault& f, int kind) {
    if (f.kind != kind || f.countdown == 0)
        return false;
    return --f.countdown == 0;
}

// Read-only is the missing owner write bit, as the layer's files have it
// (a check of access would call the file system again, and root ignores it).
bool Writable(const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0;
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
std::string Resolve(const std::string& root, const std::vector<std::u16string>& parts, std::size_t count) {
    // Most paths are spelled as stored: one look-up of the whole path, which
    // finds what the exact match of every component would.
    const std::string exact = Spelled(root, parts, count);
    struct stat st{};
    if (exact.empty())
        return {};
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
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
        const std::u16string name = q5::FromUtf8(e->d_name);
        if (!q5::rapi::IsDeviceName(name) || !q5::paths::MatchWildcard(pattern, name))
            continue;
        struct stat st{};
        if (::fstatat(at, e->d_name, &st, 0) != 0)
            continue; // vanished, or a dangling link
        const bool folder = S_ISDIR(st.st_mode);
        const DWORD attributes = q5::rapi::EntryAttributes(
            folder, topLevel && q5::rapi::IsCardName(s.cards, name), Writable(st));
        CE_FIND_DATA fd;
        if (q5::rapi::MakeFindData(name, attributes, folder ? 0 : std::uint64_t(st.st_size),
                                   q5::rapi::FileTimeFromUnix(st.st_mtim.tv_sec, std::uint32_t(st.st_mtim.tv_nsec)),
                                   fd))
            out.push_back(fd);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const CE_FIND_DATA& a, const CE_FIND_DATA& b) {
        return std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
    });
    return out;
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
    if (!pattern || !data || !SplitPath(pattern, parts) || parts.empty()) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A folder spelled as stored needs no look-up of its components.
    std::string dir = Spelled(s.root, parts, parts.size() - 1);
    if (dir.empty() || !IsFolder(dir))
        dir = Resolve(s.root, parts, parts.size() - 1);
    if (dir.empty() || !IsFolder(dir)) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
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
    if (!path || !SplitPath(path, parts)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string full = Resolve(s.root, parts, parts.size());
    struct stat st{};
    if (full.empty() || ::stat(full.c_str(), &st) != 0) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    Succeed();
    const bool folder = S_ISDIR(st.st_mode);
    return q5::rapi::EntryAttributes(folder, parts.size() == 1 && q5::rapi::IsCardName(s.cards, parts[0]),
                                     Writable(st));
}

// Reading only: the device's files are opened as they stand.
__attribute__((visibility("default"))) HANDLE CeCreateFile(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                                                           DWORD disposition, DWORD, HANDLE) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!Linked(s))
        return INVALID_HANDLE_VALUE;
    std::vector<std::u16string> parts;
    if (!path || !SplitPath(path, parts) || parts.empty()) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if ((access & ~GENERIC_READ) != 0 || disposition != OPEN_EXISTING) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_unique<OpenFile>();
    // The path as spelled first: a file opened so is the one the look-up
    // below would find; a folder is refused as there.
    const std::string spelled = Spelled(s.root, parts, parts.size());
    if (!spelled.empty())
        file->fd = ::open(spelled.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd >= 0) {
        struct stat st{};
        if (::fstat(file->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            Fail(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        const auto key = NewKey(s);
        s.files[key] = std::move(file);
        Succeed();
        return AsHandle(key);
    }
    const std::string dir = Resolve(s.root, parts, parts.size() - 1);
    if (dir.empty()) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string full = Resolve(dir, {parts.back()}, 1);
    if (full.empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (IsFolder(full)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    file->fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) {
        Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const auto key = NewKey(s);
    s.files[key] = std::move(file);
    Succeed();
    return AsHandle(key);
}

__attribute__((visibility("default"))) BOOL CeReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read,
                                                       LPOVERLAPPED) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (read)
        *read = 0;
    if (!Linked(s))
        return FALSE;
    auto it = s.files.find(KeyOf(h));
    if (it == s.files.end() || (!buffer && count)) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Fires(s.readFault, RAPI_FAULT_READ_FAILS)) {
        Fail(s.readFault.code);
        return FALSE;
    }
    if (Fires(s.readFault, RAPI_FAULT_SHORT_READ))
        count = std::min(count, s.readFault.code);
    // One read: a file reads short only at its end, which the next call
    // reports with 0 bytes.
    ssize_t n = 0;
    do
        n = count ? ::read(it->second->fd, buffer, count) : 0;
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
    default:
        s.sizeFault = s.readFault = s.signalFault = Fault{};
        s.lost = false;
        break;
    }
}

} // extern "C"
