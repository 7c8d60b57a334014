// Messages between programs over Unix domain sockets in the runtime folder.
//
// One request per connection, each a frame (u32 length, then the payload),
// little-endian:
//   find:      magic, 1, u8 hasClass, class, u8 hasTitle, title  -> u64 hwnd (0: none)
//   send:      magic, 2, u64 hwnd, u32 message, u64 wParam, i64 lParam,
//              text senderSocket, u64 dwData, u32 cbData, bytes     -> u32 ok, i64 result
//   is window: magic, 3, u64 hwnd                                   -> u32 ok
// Texts are u32 count + UTF-16 units. The bytes are present for WM_COPYDATA.
#include "threads_internal.h"

#include <platform/paths.h>
#include <platform/codepage.h>
#include <platform/tchar.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace q5::detail;

namespace {

constexpr std::uint32_t kMagic = 0x50493551; // "Q5IP"
constexpr std::uint32_t kFind = 1, kSend = 2, kIsWindow = 3;
// 64 MiB, or 67108864 bytes. ReadFrame refuses a longer length before it sizes its buffer, and
// SendRemote keeps WM_COPYDATA data 1024 bytes below it, to leave room for the other fields.
constexpr std::uint32_t kMaxFrame = 64u << 20;

// In milliseconds. SendRemote takes it when its caller passes INFINITE; the find and is-window
// requests use it too, but cut to 2000 at most.
std::atomic<DWORD> g_remoteTimeout{5000};

class Writer {
public:
    void U8(std::uint8_t v) { m_b.push_back(v); }
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void U64(std::uint64_t v) { Raw(&v, 8); }
    // The count is in UTF-16 units, not bytes: "AB" becomes the number 2 and then 4 bytes, 8 bytes
    // in all.
    void Text(const std::u16string& s) {
        U32(std::uint32_t(s.size()));
        Raw(s.data(), s.size() * 2);
    }
    void Raw(const void* p, std::size_t n) {
        // Byte by byte: the range insert trips a false bounds warning of
        // the optimiser on these small fixed sizes.
        const auto* c = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i)
            m_b.push_back(c[i]);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_b; }

private:
    std::vector<std::uint8_t> m_b; // the host is little-endian, as the format
};

// Takes values in the order Writer put them. It keeps a reference to the bytes, not a copy, so the
// vector has to outlive the reader. Once a read fails the caller gives up: the values not yet read
// are not valid.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& b) : m_b(b) {}
    bool U8(std::uint8_t& v) { return Raw(&v, 1); }
    bool U32(std::uint32_t& v) { return Raw(&v, 4); }
    bool U64(std::uint64_t& v) { return Raw(&v, 8); }
    bool Text(std::u16string& s) {
        std::uint32_t n = 0;
        // The count is held against the bytes that are left before the string is sized. With 10
        // bytes left, a count of 5 passes and 6 fails, so a wrong count cannot cause a huge
        // allocation.
        if (!U32(n) || n > (m_b.size() - m_pos) / 2)
            return false;
        s.resize(n);
        return Raw(s.data(), std::size_t(n) * 2);
    }
    bool Raw(void* p, std::size_t n) {
        // Written as a subtraction because m_pos + n could overflow. m_pos stays at or below the
        // size, since it moves on after this check has passed, so the difference cannot wrap.
        if (n > m_b.size() - m_pos)
            return false;
        if (n)
            std::memcpy(p, m_b.data() + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_b;
    std::size_t m_pos = 0;
};

// A stream socket may take fewer bytes than offered, so the loop goes on from where the last call
// stopped. MSG_NOSIGNAL turns a peer that has closed into an error return; without it SIGPIPE
// would end the whole program.
bool WriteAll(int fd, const void* p, std::size_t n) {
    auto* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = ::send(fd, c, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        c += w;
        n -= std::size_t(w);
    }
    return true;
}

bool ReadAll(int fd, void* p, std::size_t n) {
    auto* c = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t r = ::recv(fd, c, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        // 0 means that the peer closed before all n bytes came, which is as much a failure here as
        // an error or a time-out. A request for no bytes succeeds without touching the socket.
        if (r <= 0)
            return false;
        c += r;
        n -= std::size_t(r);
    }
    return true;
}

bool WriteFrame(int fd, const std::vector<std::uint8_t>& payload) {
    const std::uint32_t n = std::uint32_t(payload.size());
    return WriteAll(fd, &n, 4) && WriteAll(fd, payload.data(), payload.size());
}

// The payload buffer is sized from the length the peer sent, hence the limit before resize. A
// length of 0 is a valid frame with an empty payload; Serve then finds no magic in it and gives no
// reply.
bool ReadFrame(int fd, std::vector<std::uint8_t>& payload) {
    std::uint32_t n = 0;
    if (!ReadAll(fd, &n, 4) || n > kMaxFrame)
        return false;
    payload.resize(n);
    return ReadAll(fd, payload.data(), n);
}

void SetTimeouts(int fd, DWORD ms) {
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us. The limit
    // holds for each socket call, not for the exchange as a whole, and 0 means no limit at all.
    timeval tv{time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// A socket's address. A path longer than sun_path holds (a running folder
// deep in a long TMPDIR) is named through an open descriptor of its folder,
// "/proc/self/fd/N/<name>", which the kernel resolves to the same file; the
// descriptor stays open while the address is used.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path) {
        std::memset(&m_addr, 0, sizeof(m_addr));
        m_addr.sun_family = AF_UNIX;
        std::string name = path;
        // sun_path must also hold the closing zero, so a path of exactly its size already takes
        // the long way round.
        if (path.size() >= sizeof(m_addr.sun_path)) {
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos || slash == 0)
                return;
            // O_PATH is enough to name the folder and asks for no right to read it. The descriptor
            // must stay open until bind or connect is done, as the /proc name stops resolving once
            // it is closed.
            m_folder = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_folder < 0)
                return;
            // With folder descriptor 7, a long ".../q5-1234.sock" becomes
            // "/proc/self/fd/7/q5-1234.sock". The substring starts at the slash, so no separator
            // is added.
            name = "/proc/self/fd/" + std::to_string(m_folder) + path.substr(slash);
            if (name.size() >= sizeof(m_addr.sun_path))
                return;
        }
        std::memcpy(m_addr.sun_path, name.c_str(), name.size() + 1);
        m_ok = true;
    }
    ~SocketAddress() {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    // A copy would close m_folder a second time.
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;
    bool Ok() const { return m_ok; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_addr); }

private:
    sockaddr_un m_addr;
    int m_folder = -1;
    bool m_ok = false;
};

// One request to another program and its answer; real time-out.
bool Exchange(const std::string& path, const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply,
              DWORD timeoutMs) {
    const SocketAddress addr(path);
    if (!addr.Ok())
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    SetTimeouts(fd, timeoutMs);
    // The chain stops at the first step that fails, and the socket is closed either way. The reply
    // may be partly filled after a failure, so callers look at it just when the result is true.
    bool ok = ::connect(fd, addr.Get(), sizeof(sockaddr_un)) == 0 && WriteFrame(fd, request) &&
              ReadFrame(fd, reply);
    ::close(fd);
    return ok;
}

// Gives the process number in a socket's name, or 0 for other names, which callers skip. The least
// length of 9 is the prefix of 3, one digit and the suffix of 5. For "q5-1234.sock", 12
// characters, the part from 3 with length 12 - 8 = 4 is "1234". Text without leading digits gives
// 0 through atoi.
int PidOfSocket(const std::string& name) {
    // "q5-<pid>.sock"
    if (name.size() < 9 || name.compare(0, 3, "q5-") != 0 || name.compare(name.size() - 5, 5, ".sock") != 0)
        return 0;
    return std::atoi(name.substr(3, name.size() - 8).c_str());
}

std::string SocketPathFor(const std::string& dir, int pid) { return dir + "/q5-" + std::to_string(pid) + ".sock"; }

// Removes the sockets that programs which no longer run left behind (a
// program killed without its end): the process is gone, or nobody listens.
void RemoveStaleSockets(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    // The paths are gathered first and unlinked after the folder is closed, so the listing does
    // not change while it is read.
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        const int pid = PidOfSocket(e->d_name);
        if (pid <= 0 || pid == int(getpid()))
            continue;
        const std::string path = dir + "/" + e->d_name;
        // Signal 0 sends nothing and just tests whether the process exists. An error other than
        // ESRCH, such as EPERM, means that there is such a process, so the socket gets the
        // connection test below.
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            stale.push_back(path);
            continue;
        }
        // A process of that number that is another program: nothing listens.
        const SocketAddress addr(path);
        if (!addr.Ok())
            continue;
        // Non-blocking, so that a busy program with a full queue does not hold up the sweep. That
        // case gives an error other than ECONNREFUSED and its socket is kept.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        if (::connect(fd, addr.Get(), sizeof(sockaddr_un)) != 0 && errno == ECONNREFUSED)
            stale.push_back(path);
        ::close(fd);
    }
    ::closedir(d);
    for (const std::string& path : stale)
        ::unlink(path.c_str());
}

// Publication of this program's windows.
std::mutex g_pubLock;
// Path and descriptor of the current socket, both guarded by g_pubLock. The descriptor is kept
// here to shut it down; closing it is the task of the Listen thread that runs on it.
std::string g_pubPath;
int g_pubFd = -1;

// A null cls or title matches every window, while an empty string matches just an empty one.
// Proxies are left out, so that a program answers for its own windows and not for those of a third
// one; windows with a parent are left out as well.
bool MatchesWindow(const WindowRecord& rec, const std::u16string* cls, const std::u16string* title) {
    if (rec.remote || rec.parent != nullptr)
        return false;
    // Class names and titles match without regard to case, Cyrillic too.
    return (!cls || q5::CompareNoCase(rec.className.c_str(), cls->c_str()) == 0) &&
           (!title || q5::CompareNoCase(rec.title.c_str(), title->c_str()) == 0);
}

HWND FindLocal(const std::u16string* cls, const std::u16string* title) {
    Lock lock = LockState();
    for (auto& rec : AllWindowsLocked())
        if (MatchesWindow(*rec, cls, title))
            return rec->hwnd;
    return nullptr;
}

// Gives the local handle that stands for another program's window. A proxy with the same socket
// and remote handle is used again, so repeated finds give the same HWND. Search and insertion
// happen under one lock, or two threads could each add a proxy for the same window.
HWND ProxyFor(const std::string& path, std::uint64_t remote, int pid) {
    Lock lock = LockState();
    for (auto& rec : AllWindowsLocked())
        if (rec->remote && rec->socketPath == path && rec->remoteHwnd == remote)
            return rec->hwnd;
    auto rec = std::make_shared<WindowRecord>();
    rec->remote = true;
    rec->socketPath = path;
    rec->remoteHwnd = remote;
    rec->remotePid = pid;
    return AddWindowLocked(rec);
}

// Turns one request into the payload of its reply. An empty result means a malformed or unknown
// request: ServeConnection then closes without answering, and the asking side sees its ReadFrame
// fail.
std::vector<std::uint8_t> Serve(const std::vector<std::uint8_t>& request) {
    Reader in(request);
    Writer out;
    std::uint32_t magic = 0, kind = 0;
    if (!in.U32(magic) || magic != kMagic || !in.U32(kind))
        return {};
    if (kind == kFind) {
        std::uint8_t hasClass = 0, hasTitle = 0;
        std::u16string cls, title;
        // Both texts are in the frame even when their flag is 0, so they are read in any case; the
        // flag decides whether the text counts as a condition.
        if (!in.U8(hasClass) || !in.Text(cls) || !in.U8(hasTitle) || !in.Text(title))
            return {};
        HWND h = FindLocal(hasClass ? &cls : nullptr, hasTitle ? &title : nullptr);
        out.U64(reinterpret_cast<std::uintptr_t>(h));
    } else if (kind == kIsWindow) {
        std::uint64_t h = 0;
        if (!in.U64(h))
            return {};
        HWND hwnd = reinterpret_cast<HWND>(std::uintptr_t(h));
        // A proxy is a window to IsWindow but belongs to another program, so it is reported as 0.
        out.U32(IsWindow(hwnd) && !q5::IsRemoteWindow(hwnd) ? 1 : 0);
    } else if (kind == kSend) {
        std::uint64_t h = 0, wParam = 0, lParam = 0, dwData = 0;
        std::uint32_t message = 0, cbData = 0;
        std::u16string sender;
        if (!in.U64(h) || !in.U32(message) || !in.U64(wParam) || !in.U64(lParam) || !in.Text(sender) ||
            !in.U64(dwData) || !in.U32(cbData))
            return {};
        std::vector<std::uint8_t> data(cbData);
        if (!in.Raw(data.data(), cbData))
            return {};
        HWND hwnd = reinterpret_cast<HWND>(std::uintptr_t(h));
        // Still a well-formed reply, with ok 0 and result 0. SendRemote turns it into
        // ERROR_INVALID_WINDOW_HANDLE, whereas no reply at all would be reported there as a
        // time-out.
        if (!IsWindow(hwnd) || q5::IsRemoteWindow(hwnd)) {
            out.U32(0);
            out.U64(0);
            return out.Bytes();
        }
        // The sender's window becomes a proxy here, so the receiver can answer it.
        WPARAM w = WPARAM(wParam);
        // An empty sender path, from a program that has published no socket, leaves wParam as it
        // came, and so does a wParam of 0.
        const std::string senderPath = q5::ToUtf8(sender);
        if (w != 0 && !senderPath.empty())
            w = WPARAM(reinterpret_cast<std::uintptr_t>(
                ProxyFor(senderPath, wParam, PidOfSocket(senderPath.substr(senderPath.rfind('/') + 1)))));
        LRESULT result;
        if (message == WM_COPYDATA) {
            // The sender's lParam is an address in its own process and means nothing here, so the
            // structure is built anew around the received bytes. It lives until SendMessage
            // returns; a receiver that wants the data later has to copy it.
            COPYDATASTRUCT cds{ULONG_PTR(dwData), cbData, cbData ? data.data() : nullptr};
            result = SendMessage(hwnd, message, w, LPARAM(&cds));
        } else {
            result = SendMessage(hwnd, message, w, LPARAM(lParam));
        }
        out.U32(1);
        out.U64(std::uint64_t(result));
    } else {
        return {};
    }
    return out.Bytes();
}

// Owns the connection and closes it on every path. The peer's user is taken from the kernel
// through SO_PEERCRED, not from anything the peer wrote.
void ServeConnection(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    // Only programs of the same user may talk to this one.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid()) {
        // Keeps a peer that connects and then stays silent from holding this thread for longer
        // than 10 seconds per call.
        SetTimeouts(fd, 10000);
        std::vector<std::uint8_t> request;
        if (ReadFrame(fd, request)) {
            const std::vector<std::uint8_t> reply = Serve(request);
            if (!reply.empty())
                WriteFrame(fd, reply);
        }
    }
    ::close(fd);
}

// Owns the listening descriptor and closes it when the loop ends. EnsurePublished ends the loop by
// shutting the socket down, which makes accept4 fail.
void Listen(int fd) {
    for (;;) {
        const int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break; // shut down: a newer socket replaced this one
        }
        // One thread per connection, because a sent message may take long to be handled, and its
        // handler may send back to the other program, which can lead to another connection here in
        // the meantime.
        std::thread(ServeConnection, conn).detach();
    }
    ::close(fd);
}

void RemovePublished() {
    std::lock_guard<std::mutex> guard(g_pubLock);
    if (!g_pubPath.empty())
        ::unlink(g_pubPath.c_str());
}

// Shared by the waiting caller and the helper thread. The request is complete before the thread
// starts; reply, ok and done are written and read under the state lock, and done tells that the
// other two are valid.
struct RemoteJob {
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
    bool ok = false;
    bool done = false;
};

// Runs the exchange on a helper thread while the caller keeps running the
// messages sent to its own thread, so two programs may send to each other.
bool ExchangeRunningSent(const std::string& path, std::vector<std::uint8_t> request,
                         std::vector<std::uint8_t>& reply, DWORD timeoutMs) {
    auto job = std::make_shared<RemoteJob>();
    job->request = std::move(request);
    std::thread([job, path, timeoutMs] {
        // The answer is first collected in a local, without the state lock, so that the rest of
        // the program can run during the exchange. The lock is taken just to hand over the result
        // and wake the waiter.
        std::vector<std::uint8_t> answer;
        const bool ok = Exchange(path, job->request, answer, timeoutMs);
        Lock lock = LockState();
        job->reply = std::move(answer);
        job->ok = ok;
        job->done = true;
        q5::NotifyObjectStateChanged();
    }).detach();
    Lock lock = LockState();
    ThreadState& self = SelfLocked();
    // done is looked at again after each message and each wake-up. The wait has no deadline of its
    // own, because the socket time-outs in Exchange bound the helper, which sets done on failure
    // too.
    while (!job->done) {
        if (RunOneSentLocked(lock, self))
            continue;
        WaitLocked(lock, kNoDeadline);
    }
    reply = std::move(job->reply);
    return job->ok;
}

} // namespace

namespace q5::detail {

// May be called again and again: it returns at once while the socket is in place. It publishes
// anew when the runtime folder has changed or the socket's file has vanished, since others find
// this program by that file.
void EnsurePublished() {
    std::lock_guard<std::mutex> guard(g_pubLock);
    const std::string dir = q5::RuntimeDir();
    if (dir.empty())
        return;
    const std::string path = SocketPathFor(dir, int(getpid()));
    struct stat st;
    if (g_pubFd >= 0 && g_pubPath == path && ::stat(path.c_str(), &st) == 0)
        return;
    // The old descriptor is not closed here: its listener still uses the number, which a new
    // socket could be given in between.
    if (g_pubFd >= 0) {
        ::shutdown(g_pubFd, SHUT_RDWR); // its listener ends and closes it
        g_pubFd = -1;
    }
    const SocketAddress addr(path);
    if (!addr.Ok())
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(path.c_str());
    // bind fails on a name that exists, hence the unlink before it. The file mode is set before
    // listen, so no connection can be made while the mode is still the default one.
    if (::bind(fd, addr.Get(), sizeof(sockaddr_un)) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    RemoveStaleSockets(dir);
    // The static makes the registration happen once, however often the socket is published.
    // RemovePublished reads g_pubPath at exit and so removes the latest one.
    static const bool atExit = (std::atexit(RemovePublished), true);
    (void)atExit;
    g_pubFd = fd;
    g_pubPath = path;
    std::thread(Listen, fd).detach();
}

// Sends a message to a window of another program and waits for its result. The fields must be
// written in the order in which Serve reads them. On failure *ok is false, the result 0 and the
// last error set; a result of 0 with *ok true is a real answer.
LRESULT SendRemote(const std::shared_ptr<WindowRecord>& rec, UINT message, WPARAM wParam, LPARAM lParam,
                   DWORD timeoutMs, bool* ok) {
    Writer w;
    w.U32(kMagic);
    w.U32(kSend);
    w.U64(rec->remoteHwnd);
    w.U32(message);
    w.U64(wParam);
    w.U64(std::uint64_t(lParam));
    {
        // Held just for the copy of the path, not during the exchange, which may wait long.
        std::lock_guard<std::mutex> guard(g_pubLock);
        w.Text(q5::FromUtf8(g_pubPath));
    }
    const auto* cds = message == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lParam) : nullptr;
    if (cds && cds->cbData > kMaxFrame - 1024) {
        SetLastError(ERROR_INVALID_PARAMETER);
        *ok = false;
        return 0;
    }
    w.U64(cds ? cds->dwData : 0);
    // With a null lpData the length is sent as 0 whatever cbData says, so that the number always
    // equals the bytes that follow.
    const DWORD cb = cds && cds->lpData ? cds->cbData : 0;
    w.U32(cb);
    if (cb)
        w.Raw(cds->lpData, cb);
    std::vector<std::uint8_t> reply;
    const DWORD timeout = timeoutMs == INFINITE ? g_remoteTimeout.load() : timeoutMs;
    if (!ExchangeRunningSent(rec->socketPath, w.Bytes(), reply, timeout)) {
        SetLastError(ERROR_TIMEOUT);
        *ok = false;
        return 0;
    }
    Reader in(reply);
    std::uint32_t delivered = 0;
    std::uint64_t result = 0;
    if (!in.U32(delivered) || !in.U64(result) || !delivered) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        *ok = false;
        return 0;
    }
    *ok = true;
    return LRESULT(result);
}

// Every failure counts as not alive: no connection, a time-out, a short reply or an answer of 0.
bool IsRemoteWindowAlive(const std::shared_ptr<WindowRecord>& rec) {
    Writer w;
    w.U32(kMagic);
    w.U32(kIsWindow);
    w.U64(rec->remoteHwnd);
    std::vector<std::uint8_t> reply;
    std::uint32_t alive = 0;
    // Made before the reply arrives, which works because the reader keeps a reference and looks at
    // the size at each read.
    Reader in(reply);
    return Exchange(rec->socketPath, w.Bytes(), reply, std::min<DWORD>(g_remoteTimeout.load(), 2000)) &&
           in.U32(alive) && alive != 0;
}

} // namespace q5::detail

// Looks among this program's own windows first, then asks each other program in the runtime folder
// in turn. A window found there is returned as a proxy handle.
HWND FindWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName) {
    const std::u16string cls = lpClassName ? lpClassName : u"";
    const std::u16string title = lpWindowName ? lpWindowName : u"";
    // The pointers keep null, meaning any, apart from an empty string, which the two texts alone
    // could not tell.
    const std::u16string* pc = lpClassName ? &cls : nullptr;
    const std::u16string* pt = lpWindowName ? &title : nullptr;
    if (HWND h = FindLocal(pc, pt))
        return h;
    const std::string dir = q5::RuntimeDir();
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return nullptr;
    // Read in full before any program is asked, as the loop below may unlink sockets in this
    // folder.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        names.push_back(e->d_name);
    ::closedir(d);
    Writer w;
    w.U32(kMagic);
    w.U32(kFind);
    w.U8(pc ? 1 : 0);
    w.Text(cls);
    w.U8(pt ? 1 : 0);
    w.Text(title);
    for (const std::string& name : names) {
        const int pid = PidOfSocket(name);
        if (pid <= 0 || pid == int(getpid()))
            continue;
        const std::string path = dir + "/" + name;
        std::vector<std::uint8_t> reply;
        // A program that does not answer costs some time but does not end the search; the next one
        // is asked.
        if (!Exchange(path, w.Bytes(), reply, std::min<DWORD>(g_remoteTimeout.load(), 2000))) {
            // The socket of a program that ended is removed.
            if (::kill(pid, 0) != 0 && errno == ESRCH)
                ::unlink(path.c_str());
            continue;
        }
        Reader in(reply);
        std::uint64_t remote = 0;
        // The first program with a match wins. The order is that of readdir, so with matches in
        // several programs the choice is not fixed.
        if (in.U64(remote) && remote != 0)
            return ProxyFor(path, remote, pid);
    }
    return nullptr;
}

namespace q5 {

// Takes effect from the next request on; one that is under way keeps its limit. 0 removes the
// limit from the socket calls.
void SetRemoteTimeout(DWORD ms) { g_remoteTimeout.store(ms); }

// Returns a copy made under the lock, empty as long as nothing has been published.
std::string PublishedSocketPath() {
    std::lock_guard<std::mutex> guard(g_pubLock);
    return g_pubPath;
}

} // namespace q5
