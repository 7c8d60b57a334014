/*
 * Gives a test surroundings of its own: a temporary tree of folders that the Q5 environment
 * variables point to, and a private X server on a virtual screen. Each class sets its part up in
 * the constructor and undoes it in the destructor. Both change the environment of the whole
 * process, so objects whose lives overlap must end in the reverse order of their making, or an
 * older value is put back too early.
 */
#include <platform/paths.h>
#include <platform/signals.h>
#include <platform/testing.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace q5::test {

namespace {
// The constructor of TempRoots picks these by position, so the order must match its calls.
const char* const kFixed[] = {"Q5_INSTRUMENT_ROOT", "Q5_REGISTRY_ROOT", "Q5_RUNTIME_DIR", "Q5_CARDS"};
}

TempRoots::TempRoots() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/q5-roots-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a writable buffer that ends in a
    // zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // Thrown before any variable is changed, so there is nothing to restore.
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("TempRoots: mkdtemp failed");
    m_root = buf.data();

    auto set = [this](const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The flag tells a variable that was unset from one that was empty; the destructor removes
        // the first and restores the second.
        m_saved.push_back({name, {old != nullptr, old ? old : ""}});
        ::setenv(name.c_str(), value.c_str(), 1);
    };
    set(kFixed[0], Instrument());
    set(kFixed[1], Registry());
    set(kFixed[2], Runtime());
    set(kFixed[3], "SD_CARD");
    for (char c = 'A'; c <= 'Y'; ++c)
        set(std::string("Q5_DRIVE_") + c, Drive(c));
    // Z: stays the whole Linux file system, where programs outside the roots lie.
    const char* z = std::getenv("Q5_DRIVE_Z");
    m_saved.push_back({"Q5_DRIVE_Z", {z != nullptr, z ? z : ""}});
    ::unsetenv("Q5_DRIVE_Z");
    // Of the drives only C: gets its folder here; the other letters name paths that a test has to
    // create before use.
    std::filesystem::create_directories(Instrument());
    std::filesystem::create_directories(Drive('C'));
    std::filesystem::create_directories(Registry());
    std::filesystem::create_directories(Runtime());
    ReloadRoots();
}

TempRoots::~TempRoots() {
    // Backwards, so that a name saved twice would end with its oldest value.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second.first)
            ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
    ReloadRoots();
    namespace fs = std::filesystem;
    // Only ec ends the walk; a failed change of permissions goes to the other one and the walk
    // continues.
    std::error_code ec, ignored;
    // Read-only files and folders made by a test must not stop the clean-up,
    // nor one that a program of the test still removes under the walk.
    for (fs::recursive_directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_root, ignored);
}

std::string TempRoots::Drive(char letter) const {
    // In ASCII a small letter lies 32 above its capital: 'C' (67) becomes 'c' (99), giving the
    // folder drives/c.
    char lower = (letter >= 'A' && letter <= 'Z') ? char(letter + 32) : letter;
    return m_root + "/drives/" + lower;
}

std::string TempRoots::CreateCard(const std::string& name) const {
    std::string path = Instrument() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

// A number of 0 or more asks for that display and leaves DISPLAY alone; a negative one lets the
// server choose and points DISPLAY at it. Apart from the allocations, failures do not throw but
// leave their text in m_error.
PrivateXServer::PrivateXServer(int number, const std::string& screen) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // The server writes its display number to the pipe once it takes
    // connections (-displayfd), having found a free number itself.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words = {"Xvfb"};
    if (number >= 0)
        words.push_back(":" + std::to_string(number));
    for (const char* w : {"-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", screen.c_str()})
        words.emplace_back(w);
    // The pointers lead into the strings of words, which must not change from here on. The list is
    // made before the fork, so the child need not allocate.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        q5::SetChildSignalsAfterFork();
        ::close(fds[0]);
        ::fcntl(fds[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        return;
    }
    m_pid = pid;
    m_ownDisplay = number < 0;
    // A generous bound: a loaded machine starts the server slowly.
    std::string given;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Read a byte at a time until the newline, since a number without it may be incomplete.
    while (given.empty() || given.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) == 0) {
            m_error = "Xvfb gave no display number within 60 s";
            break;
        }
        char c;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // The parent has closed its writing end, so a child that ended, or could not start the
        // program, shows as end of file here.
        if (n <= 0) {
            m_error = "Xvfb ended at its start (is it installed? scripts/setup.sh installs xvfb)";
            break;
        }
        given += c;
    }
    ::close(fds[0]);
    if (!m_error.empty()) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        // The child is already ended and reaped; this keeps the destructor from signalling it
        // again.
        m_pid = -1;
        return;
    }
    // Drops the newline: "99\n" becomes the display ":99".
    given.pop_back();
    m_display = ":" + given;
    if (!m_ownDisplay)
        return;
    const char* old = std::getenv("DISPLAY");
    m_hadDisplay = old != nullptr;
    if (old) m_oldDisplay = old;
    ::setenv("DISPLAY", m_display.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
    // Without a server there is nothing to undo, and kill with 0 or -1 would reach whole groups of
    // processes.
    if (m_pid <= 0) return;
    if (m_ownDisplay && m_hadDisplay)
        ::setenv("DISPLAY", m_oldDisplay.c_str(), 1);
    else if (m_ownDisplay)
        ::unsetenv("DISPLAY");
    ::kill(m_pid, SIGTERM);
    // Waits until the server is gone, so that no zombie stays; a signal only interrupts the wait.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace q5::test
