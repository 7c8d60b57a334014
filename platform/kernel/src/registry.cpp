#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/handles.h>
#include <platform/paths.h>
#include <platform/registry.h>
#include <platform/registry_holders.h>
#include <platform/signals.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace q5 {

namespace {

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct KeyData {
    std::u16string path; // as first written
    std::vector<Value> values; // in the order they were first set
};

std::u16string Fold(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        c = paths::FoldCase(c);
    return out;
}

// A process that wrote volatile keys: its id, its start (against a reused
// id) and its program's name.
struct Owner {
    long pid = 0;
    unsigned long long start = 0;
    std::string name;
};

// The start time of a process (clock ticks after boot), 0 when it is gone.
unsigned long long ProcessStart(long pid) {
    // Read by descriptor: a process that ends while its file is read makes
    // read() fail with ESRCH, which a stream would throw as an exception.
    std::string text;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, std::size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            text.clear();
        break;
    }
    ::close(fd);
    // The fields after the name (which may hold blanks) in ")": state is
    // the 3rd field, start time the 22nd.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

bool OwnerRuns(const Owner& owner) {
    return owner.pid > 0 && owner.start != 0 && ProcessStart(owner.pid) == owner.start;
}

Owner ThisProcess() {
    Owner self;
    self.pid = long(::getpid());
    self.start = ProcessStart(self.pid);
    std::ifstream in("/proc/self/comm");
    std::getline(in, self.name);
    return self;
}

// One file of keys: the persistent or the volatile part of a hive. The
// volatile part also names the processes that wrote it: keys whose writers
// have all ended are gone, as a running program's keys go with it.
class Store {
public:
    std::string file;
    std::map<std::u16string, KeyData> keys; // by folded path; "" is the hive itself
    bool isVolatile = false;
    std::vector<Owner> owners; // of the volatile part

    // Forgets the volatile keys when no process that wrote them runs, and
    // removes their file when this program may write the hive.
    void DropEnded(bool removeFile) {
        if (!isVolatile || keys.empty())
            return;
        for (const Owner& owner : owners)
            if (OwnerRuns(owner))
                return;
        keys.clear();
        owners.clear();
        if (removeFile)
            ::unlink(file.c_str());
        m_loaded = {};
    }

    // Re-reads the file when another program replaced it.
    void Refresh() {
        // Every change is saved at once, so a missing file means an empty store.
        struct stat st;
        if (::stat(file.c_str(), &st) != 0) {
            keys.clear();
            owners.clear();
            m_loaded = {};
            return;
        }
        Stamp now{file, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
        if (now == m_loaded)
            return;
        Load();
        m_loaded = now;
    }

    bool Save() {
        std::string dir = file.substr(0, file.find_last_of('/'));
        MakeFolder(dir);
        std::string tmp = file + ".tmp" + std::to_string(::getpid());
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out)
                return false;
            out << "; registry hive\n";
            if (isVolatile) {
                // The writers that still run, this one among them.
                const Owner self = ThisProcess();
                std::erase_if(owners, [&](const Owner& o) { return o.pid == self.pid || !OwnerRuns(o); });
                owners.push_back(self);
                for (const Owner& o : owners)
                    out << "; owner " << o.pid << " " << o.start << " " << o.name << "\n";
            }
            for (const auto& [folded, key] : keys) {
                out << "[" << ToUtf8(key.path) << "]\n";
                for (const auto& v : key.values)
                    out << WriteValue(v) << "\n";
            }
            out.flush();
            if (!out)
                return false;
        }
        if (::rename(tmp.c_str(), file.c_str()) != 0) {
            ::unlink(tmp.c_str());
            return false;
        }
        struct stat st;
        if (::stat(file.c_str(), &st) == 0)
            m_loaded = Stamp{file, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
        return true;
    }

    static void MakeFolder(const std::string& dir) {
        for (std::size_t pos = 1; pos != std::string::npos;) {
            pos = dir.find('/', pos + 1);
            ::mkdir(dir.substr(0, pos).c_str(), 0700);
        }
    }

private:
    struct Stamp {
        std::string file;
        ino_t ino = 0;
        long long sec = 0, nsec = 0;
        off_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp m_loaded;

    static std::string Quote(std::u16string_view s) {
        std::string out = "\"";
        for (char c : ToUtf8(s)) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
            }
        }
        return out + "\"";
    }

    // Reads a quoted text at pos; false when malformed.
    static bool Unquote(const std::string& line, std::size_t& pos, std::u16string& out) {
        if (pos >= line.size() || line[pos] != '"')
            return false;
        std::string raw;
        for (++pos; pos < line.size(); ++pos) {
            char c = line[pos];
            if (c == '"') {
                ++pos;
                out = FromUtf8(raw);
                return true;
            }
            if (c == '\\' && pos + 1 < line.size()) {
                char e = line[++pos];
                raw += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '0' ? '\0' : e;
            } else {
                raw += c;
            }
        }
        return false;
    }

    static std::string WriteValue(const Value& v) {
        std::string out = Quote(v.name) + "=";
        char buf[32];
        if (v.type == REG_DWORD && v.data.size() == 4) {
            DWORD d;
            std::memcpy(&d, v.data.data(), 4);
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            return out + buf;
        }
        if (v.type == REG_QWORD && v.data.size() == 8) {
            ULONGLONG q;
            std::memcpy(&q, v.data.data(), 8);
            std::snprintf(buf, sizeof buf, "qword:%016llx", (unsigned long long)q);
            return out + buf;
        }
        // A text with exactly one terminator is written readably.
        if (v.type == REG_SZ && v.data.size() >= 2 && v.data.size() % 2 == 0) {
            std::u16string text(v.data.size() / 2, u'\0');
            std::memcpy(text.data(), v.data.data(), v.data.size());
            if (text.back() == u'\0' && text.find(u'\0') == text.size() - 1) {
                text.pop_back();
                return out + "sz:" + Quote(text);
            }
        }
        std::snprintf(buf, sizeof buf, "hex(%u):", (unsigned)v.type);
        out += buf;
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
            out += buf;
        }
        return out;
    }

    static bool ReadValue(const std::string& line, Value& v) {
        std::size_t pos = 0;
        if (!Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=')
            return false;
        std::string rest = line.substr(pos + 1);
        if (rest.rfind("dword:", 0) == 0) {
            DWORD d = DWORD(std::strtoul(rest.c_str() + 6, nullptr, 16));
            v.type = REG_DWORD;
            v.data.resize(4);
            std::memcpy(v.data.data(), &d, 4);
        } else if (rest.rfind("qword:", 0) == 0) {
            ULONGLONG q = std::strtoull(rest.c_str() + 6, nullptr, 16);
            v.type = REG_QWORD;
            v.data.resize(8);
            std::memcpy(v.data.data(), &q, 8);
        } else if (rest.rfind("sz:", 0) == 0) {
            std::size_t p = 3;
            std::u16string text;
            if (!Unquote(rest, p, text))
                return false;
            v.type = REG_SZ;
            v.data.resize((text.size() + 1) * 2);
            std::memcpy(v.data.data(), text.c_str(), v.data.size());
        } else if (rest.rfind("hex(", 0) == 0) {
            char* end = nullptr;
            v.type = DWORD(std::strtoul(rest.c_str() + 4, &end, 10));
            if (!end || end[0] != ')' || end[1] != ':')
                return false;
            for (const char* p = end + 2; *p;) {
                v.data.push_back(BYTE(std::strtoul(p, const_cast<char**>(&p), 16)));
                if (*p == ',')
                    ++p;
                else
                    break;
            }
        } else {
            return false;
        }
        return true;
    }

    // The file's text; empty for anything but a regular file (a FIFO in its
    // place would block the read, and every program with it, for good).
    std::string ReadText() const {
        std::string text;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return text;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got > 0)
                    text.append(buffer, std::size_t(got));
                else if (got == 0 || errno != EINTR)
                    break;
            }
        }
        ::close(fd);
        return text;
    }

    void Load() {
        keys.clear();
        owners.clear();
        std::istringstream in(ReadText());
        std::string line;
        KeyData* current = nullptr;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("; owner ", 0) == 0) {
                std::istringstream fields(line.substr(8));
                Owner owner;
                fields >> owner.pid >> owner.start;
                std::getline(fields >> std::ws, owner.name);
                owners.push_back(owner);
                continue;
            }
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[' && line.back() == ']') {
                std::u16string path = FromUtf8(line.substr(1, line.size() - 2));
                current = &keys[Fold(path)];
                current->path = path;
            } else if (current) {
                Value v;
                if (ReadValue(line, v))
                    current->values.push_back(std::move(v)); // a damaged line is skipped
            }
        }
    }
};

struct Hive {
    const char* name;
    Store stores[2]; // persistent, volatile
    // The lock file is held by another program that did not let it go
    // within the full wait; said once, until this program gets it again.
    bool heldElsewhere = false;
    HiveHolder holder; // that program
};

Hive g_hives[3] = {{"HKEY_CLASSES_ROOT", {}, false, {}},
                   {"HKEY_CURRENT_USER", {}, false, {}},
                   {"HKEY_LOCAL_MACHINE", {}, false, {}}};
std::mutex g_registryLock;

// How long a call waits for the lock file that another program holds: a
// program holds it only for one call's reads and writes of the hive, so a
// longer hold means that program is stopped (Ctrl-Z, a debugger) or hangs.
constexpr std::uint64_t kHiveWaitMs = 2000;
// While the same hold goes on, later calls wait only this long: a program's
// start makes many calls, and each waiting the full time would hold it as
// surely as an endless wait.
constexpr std::uint64_t kHiveStillHeldWaitMs = 100;
constexpr std::uint32_t kHivePollMs = 5;

bool TryFileLock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The processes that hold a flock on the file (from /proc/locks); a waiter's
// line ("->") is left out. The number may be stale: the process that took the
// lock may have ended while a child it forked holds it still.
std::vector<long> FlockOwners(int fd) {
    std::vector<long> pids;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return pids;
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK")
            continue;
        if (!(fields >> mode >> access >> pid >> device))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 && inode == st.st_ino &&
            major == ::major(st.st_dev) && minor == ::minor(st.st_dev))
            pids.push_back(pid);
    }
    return pids;
}

std::string ProcessName(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Who holds the lock file: the record a program of ours writes into it while
// it holds it (pid, start, name), checked against /proc/locks, or the owner
// that /proc/locks names (a program that is not ours, such as flock(1)).
HiveHolder LockHolder(int fd) {
    Owner record;
    char buffer[512] = {};
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (got > 0) {
        std::istringstream fields(std::string(buffer, std::size_t(got)));
        fields >> record.pid >> record.start;
        std::getline(fields >> std::ws, record.name);
    }
    const bool recordRuns = OwnerRuns(record);
    const std::vector<long> owners = FlockOwners(fd);
    if (recordRuns && (owners.empty() || std::find(owners.begin(), owners.end(), record.pid) != owners.end()))
        return {record.name, record.pid};
    for (long pid : owners)
        if (ProcessStart(pid) != 0)
            return {ProcessName(pid), pid};
    if (recordRuns)
        return {record.name, record.pid};
    return {};
}

// Takes the lock file within the bound; false when another program holds it
// past it, or at once when an end signal asked this program to close while
// the lock is taken (its close must not wait for another program).
bool TakeHiveLock(int fd, Hive& hive, const std::string& folder) {
    if (TryFileLock(fd)) {
        hive.heldElsewhere = false;
        return true;
    }
    static RealClock realClock; // a test's manual clock must not stop the wait
    const std::uint64_t start = realClock.TickMs();
    const std::uint64_t bound = hive.heldElsewhere ? kHiveStillHeldWaitMs : kHiveWaitMs;
    for (;;) {
        if (CloseWasAsked())
            return false;
        if (realClock.TickMs() - start >= bound)
            break;
        realClock.SleepMs(kHivePollMs);
        if (TryFileLock(fd)) {
            hive.heldElsewhere = false;
            return true;
        }
    }
    if (!hive.heldElsewhere) {
        hive.heldElsewhere = true;
        hive.holder = LockHolder(fd);
        // The name the user started the program by.
        const char* self = program_invocation_short_name;
        const std::string resume =
            hive.holder.pid > 0 ? "fg, or kill -CONT " + std::to_string(hive.holder.pid) : std::string("fg");
        std::fprintf(stderr,
                     "%s: the settings %s (in %s) are held by %s, which has not let them go for %llu s: going on "
                     "without saving changes to them. If it is stopped (Ctrl-Z, a debugger), resume it (%s) or "
                     "end it.\n",
                     self, hive.name, folder.c_str(), Described(hive.holder).c_str(),
                     (unsigned long long)(kHiveWaitMs / 1000), resume.c_str());
        std::fflush(stderr);
    }
    return false;
}

// Holds the process lock and the lock file of a hive, with both stores fresh.
// When another program holds the lock file past the bound, the stores are
// still read from their files (each is replaced whole, by a rename), but
// nothing may be written: Writable() is false.
class HiveLock {
public:
    explicit HiveLock(int hive) : m_guard(g_registryLock), m_hive(g_hives[hive]) {
        std::string root = RegistryRoot();
        Store::MakeFolder(root);
        m_hive.stores[0].file = root + "/" + m_hive.name + ".reg";
        m_hive.stores[1].file = RuntimeDir() + "/registry/" + m_hive.name + ".reg";
        std::string lockFile = root + "/" + m_hive.name + ".lock";
        m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (m_fd >= 0) {
            m_locked = TakeHiveLock(m_fd, m_hive, root);
            if (m_locked)
                WriteRecord();
        }
        m_hive.stores[1].isVolatile = true;
        m_hive.stores[0].Refresh();
        m_hive.stores[1].Refresh();
        m_hive.stores[1].DropEnded(Writable());
    }
    ~HiveLock() {
        if (m_fd >= 0) {
            // The record goes before the lock: it names only a holder.
            if (m_locked) {
                [[maybe_unused]] const int cut = ::ftruncate(m_fd, 0);
            }
            ::close(m_fd);
        }
    }
    Hive& Get() { return m_hive; }
    // The lock file is held (or there is none to hold, as on a read-only root).
    bool Writable() const { return m_locked || m_fd < 0; }

private:
    // Names this process in the lock file while it holds it (read from
    // /proc once per process: a fork's child is another).
    void WriteRecord() {
        static Owner self;
        if (self.pid != long(::getpid()))
            self = ThisProcess();
        const std::string record =
            std::to_string(self.pid) + " " + std::to_string(self.start) + " " + self.name + "\n";
        if (::ftruncate(m_fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, record.data(), record.size(), 0);
        }
    }

    std::lock_guard<std::mutex> m_guard;
    Hive& m_hive;
    int m_fd = -1;
    bool m_locked = false;
};

class KeyObject : public KernelObject {
public:
    KeyObject(int hive, std::u16string path) : KernelObject(ObjectKind::Other), hive(hive), path(std::move(path)) {}
    int hive;
    std::u16string path; // as opened; "" for the hive
};

int PredefinedHive(HKEY h) {
    auto v = reinterpret_cast<std::uintptr_t>(h);
    return v >= 0x80000000u && v <= 0x80000002u ? int(v - 0x80000000u) : -1;
}

// The hive and path of a key handle; false for an unknown handle.
bool Resolve(HKEY h, int& hive, std::u16string& path) {
    hive = PredefinedHive(h);
    if (hive >= 0) {
        path.clear();
        return true;
    }
    auto obj = HandleTable::Get(reinterpret_cast<HANDLE>(h));
    auto key = std::dynamic_pointer_cast<KeyObject>(obj);
    if (!key)
        return false;
    hive = key->hive;
    path = key->path;
    return true;
}

// Joins a base path and a subkey, dropping empty components; false for a bad name.
bool JoinPath(const std::u16string& base, LPCWSTR sub, std::u16string& out) {
    out = base;
    std::u16string s = sub ? sub : u"";
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t end = s.find(u'\\', pos);
        if (end == std::u16string::npos)
            end = s.size();
        std::u16string part = s.substr(pos, end - pos);
        for (char16_t c : part)
            if (c < 0x20)
                return false;
        if (!part.empty())
            out += (out.empty() ? u"" : u"\\") + part;
        pos = end + 1;
    }
    return true;
}

// The store holding a key (0 persistent, 1 volatile), or -1.
int FindKey(Hive& hive, const std::u16string& path) {
    if (path.empty())
        return 0;
    std::u16string folded = Fold(path);
    for (int s = 0; s < 2; ++s)
        if (hive.stores[s].keys.count(folded))
            return s;
    return -1;
}

KeyData& KeyIn(Hive& hive, int store, const std::u16string& path) {
    KeyData& k = hive.stores[store].keys[Fold(path)];
    if (k.path.empty())
        k.path = path;
    return k;
}

HKEY NewHandle(int hive, const std::u16string& path) {
    return reinterpret_cast<HKEY>(HandleTable::Add(std::make_shared<KeyObject>(hive, path)));
}

// Children of a key: the last component of each direct subkey, in name order.
std::vector<std::u16string> Children(Hive& hive, const std::u16string& path) {
    std::map<std::u16string, std::u16string> names;
    std::u16string prefix = path.empty() ? u"" : Fold(path) + u"\\";
    for (int s = 0; s < 2; ++s)
        for (const auto& [folded, key] : hive.stores[s].keys) {
            if (folded.empty() || folded.compare(0, prefix.size(), prefix) != 0 || folded.size() == prefix.size())
                continue;
            std::u16string rest = folded.substr(prefix.size());
            if (rest.find(u'\\') != std::u16string::npos)
                continue;
            names.emplace(rest, key.path.substr(key.path.size() - rest.size()));
        }
    std::vector<std::u16string> out;
    for (auto& [folded, name] : names)
        out.push_back(name);
    return out;
}

Value* FindValue(KeyData& key, LPCWSTR name) {
    std::u16string folded = Fold(name ? name : u"");
    for (auto& v : key.values)
        if (Fold(v.name) == folded)
            return &v;
    return nullptr;
}

// Runs op on an open key with the hive locked (or read only: see HiveLock).
// op gets the lock, the store and the key.
template <class Op>
LONG WithKey(HKEY hKey, Op op) {
    int hive;
    std::u16string path;
    if (!Resolve(hKey, hive, path))
        return ERROR_INVALID_HANDLE;
    HiveLock lock(hive);
    int store = FindKey(lock.Get(), path);
    if (store < 0)
        return ERROR_KEY_DELETED;
    return op(lock, store, KeyIn(lock.Get(), store, path));
}

} // namespace

} // namespace q5

std::vector<std::string> q5::VolatileKeyHolders(HKEY hive) {
    const int index = PredefinedHive(hive);
    std::vector<std::string> names;
    if (index < 0)
        return names;
    HiveLock lock(index);
    const Store& store = lock.Get().stores[1];
    if (store.keys.empty())
        return names;
    for (const Owner& owner : store.owners)
        if (OwnerRuns(owner) && std::find(names.begin(), names.end(), owner.name) == names.end())
            names.push_back(owner.name);
    return names;
}

q5::HiveHolder q5::HiveLockHolder(HKEY hive) {
    const int index = PredefinedHive(hive);
    if (index < 0)
        return {};
    std::lock_guard<std::mutex> guard(g_registryLock);
    return g_hives[index].heldElsewhere ? g_hives[index].holder : HiveHolder{};
}

std::string q5::Described(const HiveHolder& holder) {
    if (holder.pid <= 0)
        return "another program";
    return (holder.name.empty() ? std::string("a program") : holder.name) + " (process " +
           std::to_string(holder.pid) + ")";
}

using namespace q5;

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    int hive;
    std::u16string base, path;
    if (!Resolve(hKey, hive, base))
        return ERROR_INVALID_HANDLE;
    if (!JoinPath(base, lpSubKey, path))
        return ERROR_FILE_NOT_FOUND;
    HiveLock lock(hive);
    int store = FindKey(lock.Get(), path);
    if (store < 0)
        return ERROR_FILE_NOT_FOUND;
    // The key's own spelling, as stored.
    std::u16string stored = path.empty() ? path : lock.Get().stores[store].keys[Fold(path)].path;
    *phkResult = NewHandle(hive, stored);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    int hive;
    std::u16string base, path;
    if (!Resolve(hKey, hive, base))
        return ERROR_INVALID_HANDLE;
    if (!JoinPath(base, lpSubKey, path))
        return ERROR_INVALID_PARAMETER;
    HiveLock lock(hive);
    Hive& h = lock.Get();
    int existing = FindKey(h, path);
    if (existing >= 0) {
        if (lpdwDisposition)
            *lpdwDisposition = REG_OPENED_EXISTING_KEY;
        *phkResult = NewHandle(hive, path.empty() ? path : h.stores[existing].keys[Fold(path)].path);
        return ERROR_SUCCESS;
    }
    int store = (dwOptions & REG_OPTION_VOLATILE) ? 1 : 0;
    // Missing parents are made with the key; a lasting key cannot sit under a volatile one.
    std::vector<std::u16string> missing;
    std::u16string walk = path;
    while (!walk.empty() && FindKey(h, walk) < 0) {
        missing.push_back(walk);
        auto sep = walk.find_last_of(u'\\');
        walk = sep == std::u16string::npos ? u"" : walk.substr(0, sep);
    }
    if (store == 0 && !walk.empty() && FindKey(h, walk) == 1)
        return ERROR_CHILD_MUST_BE_VOLATILE;
    if (!lock.Writable())
        return ERROR_LOCK_VIOLATION;
    for (const auto& p : missing)
        KeyIn(h, store, p);
    if (!h.stores[store].Save()) {
        for (const auto& p : missing)
            h.stores[store].keys.erase(Fold(p));
        return ERROR_CANTWRITE;
    }
    if (lpdwDisposition)
        *lpdwDisposition = REG_CREATED_NEW_KEY;
    *phkResult = NewHandle(hive, path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, [&](HiveLock&, int, KeyData& key) -> LONG {
        Value* v = FindValue(key, lpValueName);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (lpType)
            *lpType = v->type;
        DWORD size = DWORD(v->data.size());
        if (!lpcbData)
            return ERROR_SUCCESS;
        if (lpData && *lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (lpData && size)
            std::memcpy(lpData, v->data.data(), size);
        *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    if ((dwType == REG_DWORD && cbData != 4) || (dwType == REG_QWORD && cbData != 8))
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, [&](HiveLock& lock, int store, KeyData& key) -> LONG {
        Hive& h = lock.Get();
        Value* v = FindValue(key, lpValueName);
        // The same value again (a program's version at each start) leaves
        // the file as it is; a volatile store still records its writer.
        if (v && v->type == dwType && !h.stores[store].isVolatile &&
            std::equal(v->data.begin(), v->data.end(), lpData, lpData + cbData))
            return ERROR_SUCCESS;
        if (!lock.Writable())
            return ERROR_LOCK_VIOLATION;
        Value old;
        bool added = !v;
        if (added) {
            key.values.push_back(Value{lpValueName ? lpValueName : u"", dwType, {}});
            v = &key.values.back();
        } else {
            old = *v;
        }
        v->type = dwType;
        v->data.assign(lpData, lpData + cbData);
        if (!h.stores[store].Save()) {
            if (added)
                key.values.pop_back();
            else
                *v = old;
            return ERROR_CANTWRITE;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return WithKey(hKey, [&](HiveLock& lock, int store, KeyData& key) -> LONG {
        Hive& h = lock.Get();
        Value* v = FindValue(key, lpValueName);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (!lock.Writable())
            return ERROR_LOCK_VIOLATION;
        key.values.erase(key.values.begin() + (v - key.values.data()));
        return h.stores[store].Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    int hive;
    std::u16string base, path;
    if (!Resolve(hKey, hive, base))
        return ERROR_INVALID_HANDLE;
    if (!lpSubKey || !JoinPath(base, lpSubKey, path) || path == base)
        return ERROR_INVALID_PARAMETER;
    HiveLock lock(hive);
    Hive& h = lock.Get();
    if (FindKey(h, path) < 0)
        return ERROR_FILE_NOT_FOUND;
    if (!lock.Writable())
        return ERROR_LOCK_VIOLATION;
    std::u16string folded = Fold(path), prefix = folded + u"\\";
    for (auto& store : h.stores) {
        bool changed = false;
        for (auto it = store.keys.begin(); it != store.keys.end();) {
            if (it->first == folded || it->first.compare(0, prefix.size(), prefix) == 0) {
                it = store.keys.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        if (changed && !store.Save())
            return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                   LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, [&](HiveLock& lock, int, KeyData& key) -> LONG {
        Hive& h = lock.Get();
        auto children = Children(h, key.path);
        if (dwIndex >= children.size())
            return ERROR_NO_MORE_ITEMS;
        const auto& name = children[dwIndex];
        if (*lpcchName < name.size() + 1)
            return ERROR_MORE_DATA;
        std::memcpy(lpName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        *lpcchName = DWORD(name.size());
        if (lpClass && lpcchClass && *lpcchClass) {
            lpClass[0] = 0;
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime)
            *lpftLastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, [&](HiveLock&, int, KeyData& key) -> LONG {
        if (dwIndex >= key.values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& v = key.values[dwIndex];
        if (*lpcchValueName < v.name.size() + 1)
            return ERROR_MORE_DATA;
        DWORD size = DWORD(v.data.size());
        if (lpData && *lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpValueName, v.name.c_str(), (v.name.size() + 1) * sizeof(WCHAR));
        *lpcchValueName = DWORD(v.name.size());
        if (lpType)
            *lpType = v.type;
        if (lpData && size)
            std::memcpy(lpData, v.data.data(), size);
        if (lpcbData)
            *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      LPFILETIME lpftLastWriteTime) {
    return WithKey(hKey, [&](HiveLock& lock, int, KeyData& key) -> LONG {
        Hive& h = lock.Get();
        auto children = Children(h, key.path);
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        for (const auto& c : children)
            maxSub = std::max(maxSub, DWORD(c.size()));
        for (const auto& v : key.values) {
            maxName = std::max(maxName, DWORD(v.name.size()));
            maxData = std::max(maxData, DWORD(v.data.size()));
        }
        if (lpClass && lpcchClass && *lpcchClass)
            lpClass[0] = 0;
        if (lpcchClass)
            *lpcchClass = 0;
        if (lpcSubKeys)
            *lpcSubKeys = DWORD(children.size());
        if (lpcbMaxSubKeyLen)
            *lpcbMaxSubKeyLen = maxSub;
        if (lpcbMaxClassLen)
            *lpcbMaxClassLen = 0;
        if (lpcValues)
            *lpcValues = DWORD(key.values.size());
        if (lpcbMaxValueNameLen)
            *lpcbMaxValueNameLen = maxName;
        if (lpcbMaxValueLen)
            *lpcbMaxValueLen = maxData;
        if (lpcbSecurityDescriptor)
            *lpcbSecurityDescriptor = 0;
        if (lpftLastWriteTime)
            *lpftLastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegFlushKey(HKEY hKey) {
    int hive;
    std::u16string path;
    return Resolve(hKey, hive, path) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegCloseKey(HKEY hKey) {
    if (PredefinedHive(hKey) >= 0)
        return ERROR_SUCCESS;
    auto obj = std::dynamic_pointer_cast<KeyObject>(HandleTable::Get(reinterpret_cast<HANDLE>(hKey)));
    if (!obj)
        return ERROR_INVALID_HANDLE;
    HandleTable::Remove(reinterpret_cast<HANDLE>(hKey));
    return ERROR_SUCCESS;
}
