// The test programs' main (in place of gtest_main). Before any test runs it
// pins what a result could otherwise take from the machine or its user, for
// the program and every program its tests start:
// - fonts: a fontconfig configuration of the tests' own (the faces the
//   set-up installs, written into the build by CMake), so that text measures
//   and prints the same where more fonts are installed, and neither the
//   user's ~/.config/fontconfig nor a FONTCONFIG_* of the caller is read;
// - the locale (C.UTF-8) and the time zone (UTC): a test that wants another
//   sets it for its own time (q5::test::ScopedTimeZone);
// - HOME and the XDG folders: an empty home of the run's own (in
//   $TMPDIR/q5-test-homes-UID), removed at the end by the process that made
//   it (never by a death test's child) or by a later run once that process
//   is gone, so that no test reads or writes the user's;
// - the display: none. The user's desktop is no test's to open windows on; a
//   test that shows windows starts an X server of its own
//   (q5::test::PrivateXServer, <platform/testing.h>);
// - the end signals (SIGTERM, SIGINT, SIGHUP): not held, but otherwise as
//   inherited. A run under nohup or in a script's background has SIGHUP or
//   SIGINT ignored and must outlive the terminal's hang-up, so the ignores
//   stay; a test that needs one at its default (to see a program end by it)
//   sets it in its own child: a death test's, or a program it starts
//   (q5::test::StartedProgramsTakeEndSignals, <platform/testing.h>).
//   A runner that resets them (ctest) is bridged by Q5_TEST_INHERITED_IGNORES.
// A program started again by a test (its child) keeps what its parent pinned.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The build's bin folder, defined for each test program (cmake/Q5.cmake).
extern const char q5_bin_dir[];

namespace {

constexpr const char* kPinnedMark = "Q5_TEST_ENVIRONMENT";
// The end signals that the caller of the run ignored ("HUP INT"), as
// scripts/test.sh hands them through ctest.
constexpr const char* kInheritedIgnores = "Q5_TEST_INHERITED_IGNORES";

// Whether a list of blank-separated words holds a word.
bool NamesWord(const char* list, const char* word) {
    const std::string text = std::string(" ") + list + " ";
    return text.find(std::string(" ") + word + " ") != std::string::npos;
}

std::string g_ownHome;
// The process that made the home: a death test's child, made by fork, ends
// through std::exit with the same exit functions and must leave it.
pid_t g_homeMaker = 0;

void RemoveHome(const std::string& home) {
    // Another run may be removing the same ended home: an entry gone under
    // the walk ends the walk, never the program.
    namespace fs = std::filesystem;
    std::error_code ec, ignored;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(home, ignored);
}

void RemoveOwnHome() {
    if (!g_ownHome.empty() && ::getpid() == g_homeMaker) RemoveHome(g_ownHome);
}

// Homes ("<pid>-<program>-XXXXXX") whose run ended without removing its own:
// one ended by a signal, or a started program that ended at once (ExitProcess).
void RemoveHomesOfEndedRuns(const std::string& homes) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(homes, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = pid_t(std::atol(name.c_str()));
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        RemoveHome(it->path().string());
    }
}

// Fails the program at its start: a run that cannot be pinned would give
// results of this machine.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "test environment: %s\n", what.c_str());
    std::exit(2);
}

void PinEnvironment() {
    const char* inherited = std::getenv(kPinnedMark);
    const bool child = inherited && *inherited && ::access(inherited, W_OK) == 0;
    const std::string fonts = std::string(q5_bin_dir) + "/../test-env/fonts.conf";
    if (::access(fonts.c_str(), R_OK) != 0) Fail("no fontconfig configuration " + fonts + " (CMake writes it)");
    ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    ::unsetenv("FONTCONFIG_PATH");
    ::unsetenv("FONTCONFIG_SYSROOT");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XAUTHORITY");
    if (child) return;
    // A runner between the caller and this program (ctest starts its tests
    // with every signal at its default) loses what the caller ignored; the
    // run names it, and it is ignored again here.
    if (const char* ignored = std::getenv(kInheritedIgnores))
        for (const auto& [name, signal] : {std::pair{"HUP", SIGHUP}, std::pair{"INT", SIGINT}, std::pair{"TERM", SIGTERM}})
            if (NamesWord(ignored, name)) ::signal(signal, SIG_IGN);
    sigset_t ends;
    sigemptyset(&ends);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ends, signal);
    ::sigprocmask(SIG_UNBLOCK, &ends, nullptr);
    const char* tmp = std::getenv("TMPDIR");
    const std::string homes = std::string(tmp && *tmp ? tmp : "/tmp") + "/q5-test-homes-" + std::to_string(::getuid());
    if (::mkdir(homes.c_str(), 0700) != 0 && errno != EEXIST)
        Fail("cannot make " + homes + ": " + std::strerror(errno));
    // Ours alone: a folder of that name that another user made (or a link) is never used.
    struct stat st {};
    if (::lstat(homes.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
        Fail(homes + " is not a folder of this user's alone");
    RemoveHomesOfEndedRuns(homes);
    std::string pattern = homes + "/" + std::to_string(::getpid()) + "-" + program_invocation_short_name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("cannot make a home in " + pattern + ": " + std::strerror(errno));
    g_ownHome = pattern;
    g_homeMaker = ::getpid();
    std::atexit(RemoveOwnHome);
    const std::string run = g_ownHome + "/run";
    ::mkdir(run.c_str(), 0700);
    ::setenv("HOME", g_ownHome.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"})
        ::unsetenv(name);
    ::setenv(kPinnedMark, g_ownHome.c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
    PinEnvironment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
