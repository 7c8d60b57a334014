/*
 * Gives Linux the Windows calls for starting, waiting for, ending and identifying processes, plus
 * command-line splitting and program lookup. CreateProcessW and ShellExecuteW both settle on a
 * Linux path and an argument list, then go through Spawn, which starts the child and hands its
 * object to a detached thread in Reap. That thread collects the exit status and signals the object
 * under ObjectStateMutex(), the lock that GetExitCodeProcess and TerminateProcess also take. A
 * child started by CreateProcessW finds its original command line and an exit-code pipe in its
 * environment; StartInfo picks both up on the child's side, before main.
 */
#include "files_internal.h"

#include <platform/codepage.h>
#include <platform/handles.h>
#include <platform/paths.h>
#include <platform/process.h>
#include <platform/signals.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

#ifndef Q5_BUILD_BIN_DIR
#define Q5_BUILD_BIN_DIR ""
#endif

namespace q5 {

namespace {

// What a parent of ours hands its child in the environment: the command
// line as it was given, and the pipe on which the child reports its whole
// 32-bit exit code (Linux keeps only 8 bits of an exit status).
constexpr char kLineVar[] = "Q5_COMMAND_LINE";
constexpr char kExitFdVar[] = "Q5_EXIT_FD";

// This program's side: read once at start-up, before any thread runs.
struct StartInfo {
    // Kept apart from line, so that a parent that passed an empty command line still counts as a
    // parent.
    bool haveLine = false;
    std::u16string line;
    // The write end of the parent's pipe, -1 when there is none or the code has been reported. It
    // is atomic because threads may exit at the same time.
    std::atomic<int> exitFd{-1};

    StartInfo() {
        if (const char* l = std::getenv(kLineVar)) {
            line = FromUtf8(l);
            haveLine = true;
            ::unsetenv(kLineVar);
        }
        if (const char* v = std::getenv(kExitFdVar)) {
            const int fd = std::atoi(v);
            ::unsetenv(kExitFdVar); // not for the programs this one starts
            // The number comes from the environment and may be stale, so it is used only if it
            // names an open pipe. Requiring more than 2 spares the standard streams and also
            // rejects text that is no number, which atoi turns into 0.
            struct stat st;
            if (fd > 2 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
                exitFd = fd;
                ::on_exit([](int status, void*) { ReportExitCode(DWORD(status)); }, nullptr);
            }
        }
    }

    static void ReportExitCode(DWORD code);
};

// A function-local static, so code that runs during static initialisation of another source file
// also gets a finished StartInfo, whichever file comes first.
StartInfo& Start() {
    static StartInfo info;
    return info;
}

// Made before main runs, so that the environment is read first.
[[maybe_unused]] const StartInfo& g_startAtLoad = Start();

// Sends the code at most once: exchange hands the descriptor to the first caller and leaves -1 for
// later ones, so an exit handler and ExitProcess cannot both write.
void StartInfo::ReportExitCode(DWORD code) {
    const int fd = Start().exitFd.exchange(-1);
    if (fd < 0)
        return;
    // Lowest byte first, as ReportedExitCode puts them together again: 300 (0x12C) goes out as 2C
    // 01 00 00.
    unsigned char bytes[4] = {std::uint8_t(code), std::uint8_t(code >> 8), std::uint8_t(code >> 16),
                              std::uint8_t(code >> 24)};
    // Only an interrupted write is repeated. After another failure the parent finds no full report
    // and falls back on the 8-bit exit status.
    while (::write(fd, bytes, sizeof bytes) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

// A child process as a waitable kernel object. It is shared by the handles and the reaping thread,
// so it lives until both have let go, and it owns the read end of the pipe, which it closes at the
// end.
class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(pid_t pid) : KernelObject(ObjectKind::Process), pid(pid) {}
    ~ProcessObject() override {
        if (exitPipe >= 0)
            ::close(exitPipe);
    }
    bool IsWaitable() const override { return true; }
    // Waiting does not use up the signal: once the child has ended, every later wait succeeds too.
    // No lock is taken here, so the caller must already hold the mutex that guards exited.
    bool TryWait(bool) override { return exited; }

    const pid_t pid;
    // Read end of the child's exit-code pipe; -1 when it has none.
    int exitPipe = -1;
    // Guarded by ObjectStateMutex().
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    // Set by TerminateProcess before the kill, so that Reap reports terminateCode and not the code
    // it would derive from SIGKILL.
    bool terminated = false;
    DWORD terminateCode = 0;
};

// The whole code the child reported on its pipe, when it did and its exit
// status agrees with it (a child that reported and then died otherwise
// keeps the status).
bool ReportedExitCode(int fd, int status, DWORD& code) {
    // A child killed by a signal has no exit status to compare with, so its report, if it sent
    // one, does not count.
    if (fd < 0 || !WIFEXITED(status))
        return false;
    unsigned char bytes[4];
    std::size_t got = 0;
    // Collects the four bytes across short reads. Zero means that no writer is left; an error also
    // ends the loop, including the one a non-blocking pipe gives when it is empty but still open
    // in some other process.
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    if (got != sizeof bytes)
        return false;
    const DWORD reported = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    // The kernel keeps the low 8 bits, so a report of 300 is believed only with status 44 (300 -
    // 256). Any other status means the process ended differently after reporting.
    if ((reported & 0xFF) != DWORD(WEXITSTATUS(status)))
        return false;
    code = reported;
    return true;
}

// Waits for the child in the background and signals its object when it ends.
void Reap(std::shared_ptr<ProcessObject> process) {
    // The lambda holds its own reference, so the child is still reaped, and leaves no zombie, when
    // the caller closes its handles early or never had any.
    std::thread([process] {
        int status = 0;
        while (::waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The pipe is read after waitpid, when the child can write no more, and before the mutex
        // is taken, so waiting for the child never holds up users of other objects.
        DWORD reported = 0;
        const bool whole = ReportedExitCode(process->exitPipe, status, reported);
        std::lock_guard<std::mutex> guard(ObjectStateMutex());
        // The order matters: a requested termination wins over what the child reported, and the
        // report wins over the 8-bit status. Without the first case a terminated child would show
        // 128 + 9 = 137.
        if (process->terminated)
            process->exitCode = process->terminateCode;
        else if (whole)
            process->exitCode = reported;
        else if (WIFEXITED(status))
            process->exitCode = DWORD(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            process->exitCode = DWORD(128 + WTERMSIG(status));
        else
            process->exitCode = 0;
        // Set after exitCode and under the same lock, so whoever sees exited as true also sees the
        // final code. The notification then lets waiters look again.
        process->exited = true;
        NotifyObjectStateChanged();
    }).detach();
}

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    // readlink does not terminate its result, so the length it returned bounds the string.
    std::string path(buf, std::size_t(n));
    return path.substr(0, path.find_last_of('/'));
}

bool IsProgram(const std::string& path) {
    struct stat st;
    // The check for a regular file is needed because a folder with search permission also passes
    // X_OK.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Splits a Windows environment block into UTF-8 entries. Each entry ends with a NUL and an empty
// entry ends the block: "A=1\0B=2\0\0" gives two entries. A block that is not wide is read as code
// page 1251.
std::vector<std::string> EnvironmentBlock(LPVOID block, bool wide) {
    std::vector<std::string> env;
    if (wide) {
        for (auto* p = static_cast<const char16_t*>(block); *p;) {
            std::u16string entry(p);
            env.push_back(ToUtf8(entry));
            p += entry.size() + 1;
        }
    } else {
        for (auto* p = static_cast<const char*>(block); *p;) {
            std::string entry(p);
            env.push_back(ToUtf8(FromCp1251(entry)));
            p += entry.size() + 1;
        }
    }
    return env;
}

// Starts path with argv; the new process object or null with the last error
// set. exitFd, when not -1, is the write end of the exit-code pipe, passed
// to the child under its own number.
std::shared_ptr<ProcessObject> Spawn(const std::string& path, const std::vector<std::string>& args,
                                     const std::vector<std::string>* env, const std::string& dir,
                                     int exitFd = -1, int exitPipe = -1) {
    // These arrays only point into the strings of args and env, so those must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const auto& e : *env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child alone; this process keeps its own current folder.
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (exitFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, exitFd, exitFd); // clears close-on-exec in the child only
    // SIGPIPE as this program inherited it, nothing held.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SetChildSignals(attributes);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), env ? envp.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so rc is translated, not errno. Spawn owns
    // exitPipe even when it fails, so it is closed here; exitFd stays with the caller in both
    // cases.
    if (rc != 0) {
        if (exitPipe >= 0)
            ::close(exitPipe);
        SetLastError(ErrorFromErrno(rc));
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>(pid);
    // Must be set before Reap starts its thread, which reads the field without a lock.
    process->exitPipe = exitPipe;
    Reap(process);
    return process;
}

std::shared_ptr<ProcessObject> GetProcess(HANDLE h) {
    return HandleTable::Get<ProcessObject>(h, ObjectKind::Process);
}

} // namespace

bool StartedByProgram() { return Start().haveLine; }

// Splits by the Windows quoting rules. Blanks separate arguments only outside quotes, a pair of
// quotes alone gives an empty argument, and a quote left open runs to the end of the line.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> args;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= line.size())
            break;
        std::u16string arg;
        bool quoted = false;
        while (i < line.size()) {
            char16_t c = line[i];
            if (c == u'\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++n;
                    ++i;
                }
                // Backslashes are special only before a quote, where each pair gives one. Two and
                // a quote give one backslash, and the quote, not consumed here, opens or closes
                // quoting in the next round; three and a quote give one backslash and a literal
                // quote.
                if (i < line.size() && line[i] == u'"') {
                    arg.append(n / 2, u'\\');
                    if (n % 2) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(n, u'\\');
                }
            } else if (c == u'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    arg += u'"'; // "" inside quotes
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else if (!quoted && (c == u' ' || c == u'\t')) {
                break;
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(arg);
    }
    return args;
}

// Returns what follows the first token and its blanks, as a view into line, which must outlive it.
// The program name follows simpler rules than the arguments: in a quoted name a backslash is an
// ordinary character and the next quote ends it. A line that starts with a blank has an empty
// name.
std::u16string_view SkipProgramName(std::u16string_view line) {
    std::size_t i = 0;
    if (!line.empty() && line[0] == u'"') {
        i = line.find(u'"', 1);
        i = i == std::u16string_view::npos ? line.size() : i + 1;
    } else {
        while (i < line.size() && line[i] > u' ')
            ++i;
    }
    while (i < line.size() && line[i] <= u' ')
        ++i;
    return line.substr(i);
}

namespace {

// The program a name stands for on Linux, looked up on PATH when it has no
// folder; "" when there is none.
std::string ProgramOnPath(const std::string& tool) {
    // A name with a slash is taken as a path and never searched for.
    if (tool.find('/') != std::string::npos)
        return IsProgram(tool) ? tool : std::string();
    const char* envPath = std::getenv("PATH");
    std::string list = envPath ? envPath : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string candidate = list.substr(start, end - start) + "/" + tool;
        if (IsProgram(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

// The name without folders and ".exe".
std::u16string ProgramBaseName(std::u16string_view name) {
    std::u16string base(name);
    auto sep = base.find_last_of(u"\\/");
    if (sep != std::u16string::npos)
        base = base.substr(sep + 1);
    // "C:\Apps\Tool.EXE" gives "Tool". The length check keeps a name that is only ".exe" from
    // becoming empty.
    if (base.size() > 4 && paths::EqualNoCase(base.substr(base.size() - 4), u".exe"))
        base.resize(base.size() - 4);
    return base;
}

bool IsWebBrowserName(std::u16string_view name) { return paths::EqualNoCase(ProgramBaseName(name), u"iexplore"); }

// A "file:///X:/..." address of the Windows browser's command line as the
// Linux browser takes it: the mapped path, the anchor kept.
std::string BrowserArgument(const std::u16string& arg) {
    constexpr std::u16string_view scheme = u"file:///";
    if (arg.size() <= scheme.size() || !paths::EqualNoCase(arg.substr(0, scheme.size()), scheme))
        return ToUtf8(arg);
    std::u16string rest = arg.substr(scheme.size());
    std::u16string anchor;
    if (auto hash = rest.find(u'#'); hash != std::u16string::npos) {
        anchor = rest.substr(hash);
        rest.resize(hash);
    }
    std::replace(rest.begin(), rest.end(), u'/', u'\\');
    return "file://" + MapPath(rest) + ToUtf8(anchor);
}

} // namespace

std::string WebBrowserProgram() {
    const char* named = std::getenv("Q5_WEB_BROWSER");
    return ProgramOnPath(named && *named ? named : "xdg-open");
}

// Tries the mapped path first, then the browser name, and last the case-folded base name in this
// program's own folder and in the build folder. The last step ignores the folder the caller named,
// so a Windows install path still finds the Linux program.
std::string FindProgram(std::u16string_view name) {
    if (name.empty())
        return {};
    std::string mapped = MapPath(name);
    if (IsProgram(mapped))
        return mapped;
    // The Windows web browser is the configured Linux one.
    if (IsWebBrowserName(name))
        return WebBrowserProgram();
    std::u16string base = ProgramBaseName(name);
    for (auto& c : base)
        c = paths::FoldCase(c);
    std::string file = ToUtf8(base);
    for (const std::string& dir : {ProgramFolder(), std::string(Q5_BUILD_BIN_DIR)}) {
        if (dir.empty())
            continue;
        std::string path = dir + "/" + file;
        if (IsProgram(path))
            return path;
    }
    return {};
}

} // namespace q5

using namespace q5;

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    const std::u16string line = lpCommandLine ? lpCommandLine : u"";
    // The program's own name is the line's first token (empty when the line
    // starts with a blank); the child's arguments are the rest.
    const std::u16string_view rest = SkipProgramName(line);
    // rest is a view of the tail of line, so the difference in length is exactly the first token
    // with its blanks.
    std::vector<std::u16string> first = SplitCommandLine(line.substr(0, line.size() - rest.size()));
    // An application name given by the caller decides what runs; the first token then serves only
    // as the child's argv[0].
    std::u16string program = lpApplicationName && *lpApplicationName ? lpApplicationName
                             : first.empty()                         ? u""
                                                                     : first.front();
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::u16string> args = SplitCommandLine(rest);
    args.insert(args.begin(), first.empty() ? program : first.front());
    std::string path = FindProgram(program);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::string dir;
    if (lpCurrentDirectory && *lpCurrentDirectory) {
        dir = MapPath(lpCurrentDirectory);
        struct stat st;
        // Checked before the start, so that a bad folder gives its own error and not a general
        // failure to spawn.
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    std::vector<std::string> argv;
    // Mirrors the order in FindProgram: if the given path is itself a program, that one runs and
    // its arguments are left as they are.
    const bool browser = IsWebBrowserName(program) && !IsProgram(MapPath(program));
    // A Linux program named by its path on drive Z: gets the Linux paths of
    // the Windows paths it is given ("X:\..."), as it cannot read the others.
    const bool linuxProgram = program.size() > 3 && paths::EqualNoCase(program.substr(0, 3), u"Z:\\");
    auto isWindowsPath = [](const std::u16string& a) {
        return a.size() > 2 && ((a[0] >= u'A' && a[0] <= u'Z') || (a[0] >= u'a' && a[0] <= u'z')) && a[1] == u':' &&
               a[2] == u'\\';
    };
    for (const auto& a : args) {
        // The first entry is the program's own name and is passed on without path mapping.
        if (argv.empty())
            argv.push_back(ToUtf8(a));
        else if (browser)
            argv.push_back(BrowserArgument(a));
        else if (linuxProgram && isWindowsPath(a))
            argv.push_back(MapPath(a));
        else
            argv.push_back(ToUtf8(a));
    }
    std::vector<std::string> env;
    if (lpEnvironment) {
        env = EnvironmentBlock(lpEnvironment, (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0);
    } else {
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
    }
    // The child gets the line unchanged and a pipe for its whole exit code.
    auto isOurs = [](const std::string& e) {
        return e.rfind(std::string(kLineVar) + "=", 0) == 0 || e.rfind(std::string(kExitFdVar) + "=", 0) == 0;
    };
    // Drops entries of these names that came with the environment, so the child cannot pick up
    // another process's line or descriptor number.
    env.erase(std::remove_if(env.begin(), env.end(), isOurs), env.end());
    env.push_back(std::string(kLineVar) + "=" + ToUtf8(line));
    int fds[2] = {-1, -1};
    // If no pipe can be made, both ends stay -1 and the child still starts; its exit code is then
    // limited to the 8-bit status. Close-on-exec keeps the ends out of other programs started
    // meanwhile.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        env.push_back(std::string(kExitFdVar) + "=" + std::to_string(fds[1]));
    }
    auto process = Spawn(path, argv, &env, dir, fds[1], fds[0]);
    // The child has its own copy by now. The read end belongs to Spawn and the process object and
    // must not be closed here.
    if (fds[1] >= 0)
        ::close(fds[1]);
    if (!process)
        return FALSE;
    if (lpProcessInformation) {
        // Both handles refer to the same object, so waiting on hThread also waits for the whole
        // process. Each is a separate table entry that the caller has to close.
        lpProcessInformation->hProcess = HandleTable::Add(process);
        lpProcessInformation->hThread = HandleTable::Add(process);
        lpProcessInformation->dwProcessId = DWORD(process->pid);
        lpProcessInformation->dwThreadId = DWORD(process->pid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (hProcess == GetCurrentProcess()) {
        if (lpExitCode)
            *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = GetProcess(hProcess);
    if (!process || !lpExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // exited and exitCode are read under one lock, so the pair always belongs together.
    std::lock_guard<std::mutex> guard(ObjectStateMutex());
    *lpExitCode = process->exited ? process->exitCode : DWORD(STILL_ACTIVE);
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    if (hProcess == GetCurrentProcess())
        ExitProcess(uExitCode);
    auto process = GetProcess(hProcess);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Held over the flag and the kill, so Reap cannot choose the exit code between the two.
    std::lock_guard<std::mutex> guard(ObjectStateMutex());
    // The child's own code is already recorded and must not be replaced.
    if (process->exited) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    process->terminated = true;
    process->terminateCode = uExitCode;
    ::kill(process->pid, SIGKILL);
    return TRUE;
}

// Built once and kept for the life of the process, so each call returns the same writable buffer,
// and a caller's changes to it are seen by later calls.
LPWSTR GetCommandLineW() {
    static std::u16string line = [] {
        if (Start().haveLine)
            return Start().line;
        // Started from a shell: the arguments joined by blanks.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each argument ends with a NUL; dropping the last one avoids a trailing blank:
        // "app\0-x\0" becomes "app -x".
        if (!raw.empty() && raw.back() == '\0')
            raw.pop_back();
        std::replace(raw.begin(), raw.end(), '\0', ' ');
        return FromUtf8(raw);
    }();
    return line.data();
}

// Reports and flushes by hand because _exit runs no exit handlers and writes out no stdio buffers.
// ExitProcess(300) reports 300 and exits with 44, which the parent's comparison accepts.
void ExitProcess(UINT uExitCode) {
    StartInfo::ReportExitCode(uExitCode);
    std::fflush(nullptr);
    ::_exit(int(uExitCode & 0xFF));
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

// Returns 0 with the last error set for a handle that is no process.
DWORD GetProcessId(HANDLE hProcess) {
    if (hProcess == GetCurrentProcess())
        return DWORD(::getpid());
    auto process = GetProcess(hProcess);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(process->pid);
}

// Returns a small number dressed as a handle: values above 32 mean success, the SE_ERR_ codes
// failure. Programs are run directly, while addresses and existing files go to the desktop's
// opener, which does not get lpParameters.
HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT) {
    auto result = [](std::intptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    if (!lpFile || !*lpFile)
        return result(SE_ERR_FNF);
    std::u16string file(lpFile), op(lpOperation ? lpOperation : u"open");
    std::string dir = lpDirectory && *lpDirectory ? MapPath(lpDirectory) : std::string();
    bool url = file.find(u"://") != std::u16string::npos || file.rfind(u"mailto:", 0) == 0;
    std::vector<std::string> argv;
    std::string path;
    if (!url) {
        std::string mapped = MapPath(file);
        struct stat st;
        std::string program = FindProgram(file);
        // With another verb, such as "print", even a program goes on to the checks below and is
        // handed to the opener like a document.
        if (!program.empty() && (paths::EqualNoCase(op, u"open") || op.empty())) {
            // A program: run it with the parameters.
            path = program;
            argv.push_back(program);
            for (const auto& a : SplitCommandLine(lpParameters ? lpParameters : u""))
                argv.push_back(ToUtf8(a));
        } else if (::stat(mapped.c_str(), &st) != 0) {
            SetPathError(mapped, errno);
            return result(GetLastError() == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_FNF);
        } else {
            file = FromUtf8(mapped);
        }
    }
    // An empty path here means that no program was chosen above; file then holds the address or
    // the mapped Linux path.
    if (path.empty()) {
        const char* opener = std::getenv("Q5_SHELL_OPEN");
        // Looked up on PATH, as the desktop's own programs are.
        path = ProgramOnPath(opener && *opener ? opener : "xdg-open");
        if (path.empty())
            return result(SE_ERR_NOASSOC);
        argv = {path, ToUtf8(file)};
    }
    // With no environment given, the child inherits this one, from which StartInfo removed the
    // line and pipe variables. No handle is returned, so only the reaping thread keeps the object.
    auto process = Spawn(path, argv, nullptr, dir);
    if (!process)
        return result(GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM : SE_ERR_ACCESSDENIED);
    return result(42);
}
