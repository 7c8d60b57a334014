// No program waits for good on settings that another program holds: a
// commander stopped while it held them (Ctrl-Z, a debugger) must not keep the
// next commander, the recorder or the installer from starting, nor from
// taking SIGTERM. Each names the holder on standard error and goes on.
#include <gtest/gtest.h>

#include <platform/registry.h>
#include <platform/testing.h>
#include <platform/testing_locks.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Starts a program headless (a path, or one of the build's by name), its
// output into a file, with the roots of this process (the caller's
// TempRoots) and the variables given.
pid_t StartProgram(const std::string& cwd, const std::string& program, const std::string& options,
                   const std::string& variables, const std::string& output) {
    const std::string file = program.find('/') == std::string::npos ? std::string(Q5_BIN_DIR) + "/" + program : program;
    const std::string command = "cd '" + cwd + "' && exec env -u Q5_SCREENSHOT -u Q5_INPUT_SCRIPT -u DISPLAY " +
                                "-u WAYLAND_DISPLAY Q5_DISPLAY=headless " + variables + " '" + file + "' " +
                                options + " > '" + output + "' 2>&1";
    char shell[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {shell, dashC, const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = -1;
    return ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// The program's wait status once it ended, within a generous bound; -1 when
// it did not end (it is then killed).
int WaitForEnd(pid_t pid) {
    int status = -1;
    if (q5::test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
        return status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ProgramsSettingsLock, EachProgramGoesOnAndNamesTheProgramThatHoldsTheSettings) {
    q5::test::TempRoots roots;
    // The user's settings, which no program may change while they are held.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd", 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t device[] = u"Q5-0001";
    ASSERT_EQ(::RegSetValueEx(key, u"DeviceInWork", 0, REG_SZ, reinterpret_cast<const BYTE*>(device), sizeof device),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    const std::string hive = roots.Registry() + "/HKEY_LOCAL_MACHINE.reg";
    const std::string settings = ReadText(hive);
    const std::string lockFile = roots.Registry() + "/HKEY_LOCAL_MACHINE.lock";
    q5::test::OutsideLockHolder holder(lockFile);
    ASSERT_TRUE(holder.Held());
    const std::string named = "flock (process " + std::to_string(holder.Pid()) + ")";
    // The commander keeps its own files beside its program file: a copy of
    // its own, as a user's installed one, not the build's.
    const std::string commander = roots.Root() + "/Q5Cmd/Q5_Cmd.exe";
    std::filesystem::create_directories(roots.Root() + "/Q5Cmd");
    std::filesystem::copy_file(std::string(Q5_BIN_DIR) + "/vn4", commander);
    struct Case {
        const char* program;
        const char* options;
        const char* variables;
    } cases[] = {
        // The recorder names its main window in the settings; the commander
        // writes its version there; the installer reads where the commander is.
        {"zentor-q5", "--seconds 2", ""},
        {commander.c_str(), "", "Q5_FIRST_FRAME_EXIT=1"},
        {"q5-install", "", "Q5_FIRST_FRAME_EXIT=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string output = roots.Root() + "/" + std::filesystem::path(c.program).filename().string() + ".txt";
        const pid_t pid = StartProgram(roots.Root(), c.program, c.options, c.variables, output);
        ASSERT_GT(pid, 0);
        const int status = WaitForEnd(pid);
        const std::string said = ReadText(output);
        ASSERT_NE(status, -1) << "it waited for the holder\n" << said;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << said;
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_TRUE(q5::test::OutsideLockHolder::IsHeld(lockFile)) << "the holder let go meanwhile";
        EXPECT_EQ(ReadText(hive), settings);
    }
}

TEST(ProgramsSettingsLock, TheRecorderTakesSigtermWhileAnotherProgramHoldsTheSettings) {
    q5::test::TempRoots roots;
    const std::string lockFile = roots.Registry() + "/HKEY_LOCAL_MACHINE.lock";
    q5::test::OutsideLockHolder holder(lockFile);
    ASSERT_TRUE(holder.Held());
    const std::string output = roots.Root() + "/zentor-q5.txt";
    pid_t pid = -1;
    {
        q5::test::StartedProgramsTakeEndSignals endSignals;
        pid = StartProgram(roots.Root(), "zentor-q5", "--seconds 600 --clock real", "", output);
    }
    ASSERT_GT(pid, 0);
    // The stand-in holds the end signals from its start until its handlers
    // take them, wherever it then stands; the shell before it does not.
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    ASSERT_TRUE(q5::test::WaitUntil([&] {
        std::error_code error;
        return std::filesystem::read_symlink(exe, error).filename() == "zentor-q5-main";
    }));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = WaitForEnd(pid);
    const std::string said = ReadText(output);
    ASSERT_NE(status, -1) << "SIGTERM did not end it\n" << said;
    // Ended as its stop ends it, before or during a recording.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << said;
    EXPECT_TRUE(q5::test::OutsideLockHolder::IsHeld(lockFile)) << "the holder let go meanwhile";
}
