/*
 * Checks command line parsing, starting and ending processes, opening documents and the signals a
 * child inherits. The test program mostly starts itself: a KernelChild test is the body of a child
 * process, picked by a gtest filter, and a Process test is the parent that prepares folders and
 * environment, starts it and waits. Results come back as an exit code and as files the child
 * writes, so the parent reads them only after the wait has succeeded. System programs such as
 * sleep and sh stand in where a child that does not use this layer is needed.
 */
#include "child.h"

#include <platform/codepage.h>
#include <platform/errors.h>
#include <platform/module.h>
#include <platform/process.h>
#include <platform/kernel.h>
#include <platform/signals.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string SelfName() {
    WCHAR name[MAX_PATH];
    DWORD n = GetModuleFileName(nullptr, name, MAX_PATH);
    std::u16string path(name, n);
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    return path.substr(path.find_last_of(u'\\') + 1) + u".exe"; // found beside the running program
}

} // namespace

// Backslashes are special only before a quote, where each pair gives one and an odd one left over
// makes the quote literal: three and a quote after e give one backslash and a quote. A doubled
// quote inside quotes gives one quote, an empty pair of quotes is an argument of its own, and a
// blank line has none.
TEST(Process, CommandLinesSplitAsOnWindows) {
    using V = std::vector<std::u16string>;
    struct Case {
        const char16_t* line;
        V args;
    } cases[] = {
        {u"lumetra.exe  /topic 12", V{u"lumetra.exe", u"/topic", u"12"}},
        {u"\"C:\\Program Files\\Q5\\vn4.exe\" \"a b\"", V{u"C:\\Program Files\\Q5\\vn4.exe", u"a b"}},
        {u"x a\\\\b \"c\\\"d\" e\\\\\\\"f", V{u"x", u"a\\\\b", u"c\"d", u"e\\\"f"}},
        {u"x \"\\\\\" \"he said \"\"hi\"\"\"", V{u"x", u"\\", u"he said \"hi\""}},
        {u"x \"\" end", V{u"x", u"", u"end"}},
        {u"   ", V{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q5::SplitCommandLine(c.line), c.args) << q5::ToUtf8(c.line);
}

TEST(KernelChild, ExitsWithTheCodeAsked) {
    Q5_CHILD_ONLY();
    const char* code = std::getenv("Q5_EXIT_CODE");
    ASSERT_NE(code, nullptr);
    // The current folder is the one CreateProcess was given.
    std::ofstream("child-was-here.txt") << "x";
    // Ending here hands back the requested code instead of gtest's own result. The file is already
    // closed, since the temporary stream ends with its statement.
    ExitProcess(UINT(std::atoi(code)));
}

TEST(Process, ChildExitCodesAndTermination) {
    q5::test::TempRoots roots;
    std::filesystem::create_directories(roots.Instrument() + "/work");
    for (UINT code : {0u, 8u, 255u}) {
        // The environment block is a run of NAME=value strings, each closed by a NUL, with one
        // more NUL to end the block. The NULs are appended as single characters because appending
        // a literal stops at its first NUL.
        std::u16string env = u"Q5_KERNEL_TEST_CHILD=1";
        env += u'\0';
        env += u"Q5_EXIT_CODE=" + q5::FromUtf8(std::to_string(code));
        env += u'\0';
        env += u'\0';
        std::u16string cmd = u"\"" + SelfName() + u"\" --gtest_filter=KernelChild.ExitsWithTheCodeAsked";
        STARTUPINFO si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // The folder is given as \WORK but exists as work, so the start also depends on the path
        // mapping. The command line is passed as a writable buffer, as the parameter is not const.
        ASSERT_TRUE(CreateProcess(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                                  u"\\WORK", &si, &pi))
            << GetLastError();
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), DWORD(WAIT_OBJECT_0));
        DWORD exitCode = 0;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
        EXPECT_EQ(exitCode, code);
        EXPECT_TRUE(std::filesystem::exists(roots.Instrument() + "/work/child-was-here.txt"));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // A process that keeps running reports STILL_ACTIVE until it is terminated.
    PROCESS_INFORMATION pi{};
    // The sleep is far longer than the checks below take, so the process is still running when
    // they look at it.
    std::u16string sleeper = u"Z:\\bin\\sleep 100";
    ASSERT_TRUE(CreateProcess(nullptr, sleeper.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, DWORD(STILL_ACTIVE));
    // A timeout of 0 only polls, so this returns at once.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), DWORD(WAIT_TIMEOUT));
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 3));
    // Termination need not be complete when TerminateProcess returns, so the code is read only
    // after a wait. Waiting on the thread handle serves as well as the process handle here.
    ASSERT_EQ(WaitForSingleObject(pi.hThread, 60000), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 3u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    std::u16string missing = u"nosuchprogram.exe /x";
    EXPECT_FALSE(CreateProcess(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// A quoted name ends at its closing quote and an unquoted one at the first blank; then the blanks
// are skipped and the rest is kept untouched, trailing space included. A line that starts with a
// blank has an empty name, so " WinMain" gives WinMain, and an unclosed quote takes the whole
// line.
TEST(Process, ProgramNameSkippedAsWindowsProgramsSkipIt) {
    struct Case {
        const char16_t* line;
        const char16_t* rest;
    } cases[] = {
        {u"lumetra.exe  WinMain", u"WinMain"},
        {u" WinMain", u"WinMain"},
        {u"\"C:\\Program Files\\lumetra.exe\"   \"a b\" c", u"\"a b\" c"},
        {u"\"unclosed name", u""},
        {u"prog", u""},
        {u"", u""},
        {u"prog\t\tx  y ", u"x  y "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q5::SkipProgramName(c.line), std::u16string_view(c.rest)) << q5::ToUtf8(c.line);
}

// Played by the second program: writes what it was given, ends with 777.
TEST(KernelChild, WritesItsCommandLineAndEndsWith777) {
    Q5_CHILD_ONLY();
    std::ofstream out("line.txt", std::ios::binary);
    out << q5::ToUtf8(GetCommandLine());
    // Closed by hand because neither std::exit nor ExitProcess runs the destructors of local
    // objects, so buffered text could be lost.
    out.close();
    if (std::getenv("Q5_END_BY_EXIT"))
        std::exit(777); // as a return from main would
    ExitProcess(777);
}

TEST(Process, ChildGetsItsLineUnchangedAndHandsBackAWholeExitCode) {
    q5::test::TempRoots roots;
    std::filesystem::create_directories(roots.Instrument() + "/work");
    struct Case {
        std::u16string line;
        bool byExit;
    } cases[] = {
        {u" WinMain", false},
        {u"\"Lumetra.exe\" \"quoted topic\"  Раздел\t5", true},
    };
    for (const auto& c : cases) {
        std::u16string env = u"Q5_KERNEL_TEST_CHILD=1";
        env += u'\0';
        // The test is picked through the environment because the command line is what is being
        // checked and has no room for a filter option.
        env += u"GTEST_FILTER=KernelChild.WritesItsCommandLineAndEndsWith777";
        env += u'\0';
        if (c.byExit) {
            env += u"Q5_END_BY_EXIT=1";
            env += u'\0';
        }
        env += u'\0';
        // CreateProcess gets a copy it may write to, so c.line stays intact for the comparison at
        // the end.
        std::u16string line = c.line;
        std::u16string app = SelfName();
        PROCESS_INFORMATION pi{};
        // The program is named apart from the line, so the line need not start with a program name
        // at all.
        ASSERT_TRUE(CreateProcess(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                  env.data(), u"\\WORK", nullptr, &pi))
            << GetLastError();
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), DWORD(WAIT_OBJECT_0));
        DWORD exitCode = 0;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
        EXPECT_EQ(exitCode, 777u) << q5::ToUtf8(c.line);
        std::ifstream in(roots.Instrument() + "/work/line.txt", std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, q5::ToUtf8(c.line));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // A program that is not ours (no report) gives the 8 bits of its status.
    PROCESS_INFORMATION pi{};
    std::u16string shell = u"Z:\\bin\\sh -c \"exit 777\"";
    ASSERT_TRUE(CreateProcess(nullptr, shell.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), DWORD(WAIT_OBJECT_0));
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    // 777 is 3 * 256 + 9, so 9 is left of it.
    EXPECT_EQ(exitCode, 777u & 0xFF);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(Process, ShellExecuteOpensThroughTheDesktopOpener) {
    q5::test::TempRoots roots;
    std::ofstream(roots.Instrument() + "/report.htm") << "<html/>";
    ::setenv("Q5_SHELL_OPEN", "/bin/true", 1);
    // ShellExecute returns its status as a handle: a value above 32 means success, and the SE_ERR
    // codes lie below that.
    auto code = [](HINSTANCE h) { return reinterpret_cast<std::intptr_t>(h); };
    EXPECT_GT(code(ShellExecute(nullptr, u"open", u"\\Report.htm", nullptr, nullptr, SW_SHOW)), 32);
    EXPECT_GT(code(ShellExecute(nullptr, nullptr, u"https://example.org/help", nullptr, nullptr, SW_SHOW)), 32);
    EXPECT_EQ(code(ShellExecute(nullptr, u"open", u"\\none.htm", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
    // The missing folder makes this a path error, while the case before it lacks only the file in
    // an existing folder.
    EXPECT_EQ(code(ShellExecute(nullptr, u"open", u"\\no\\none.htm", nullptr, nullptr, SW_SHOW)), SE_ERR_PNF);
    ::setenv("Q5_SHELL_OPEN", "/no/such/opener", 1);
    // The document exists, so the failure comes from the opener that cannot be started.
    EXPECT_EQ(code(ShellExecute(nullptr, u"open", u"\\Report.htm", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
    ::unsetenv("Q5_SHELL_OPEN");
}

// Played by the third program: notes the signals it holds and whether its
// caller had SIGPIPE ignored into the file Q5_SIGNALS_OUT names.
TEST(KernelChild, NotesItsSignals) {
    Q5_CHILD_ONLY();
    sigset_t held;
    // With no new set given, the call changes nothing and only reads the current mask.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &held), 0);
    int count = 0;
    for (int signal = 1; signal < NSIG; ++signal)
        count += sigismember(&held, signal) == 1;
    // The flag is written as 1 or 0, and the parent compares the whole text, so the wording and
    // line breaks here must match what it expects.
    std::ofstream(std::getenv("Q5_SIGNALS_OUT")) << "held " << count << "\nSIGPIPE ignored "
                                                 << q5::SigpipeInheritedIgnored() << "\n";
}

// Played by the second program: a write into a pipe that nobody reads any
// more fails with EPIPE instead of ending it; then a thread that holds the
// end signals (as the threads a program starts before taking them do)
// starts a third program, which notes its signals.
TEST(KernelChild, SurvivesABrokenPipeAndStartsAProgram) {
    Q5_CHILD_ONLY();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // Cleared so that the value checked below comes from this write.
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
    // A signal mask belongs to a thread and is inherited by what that thread starts, so the
    // blocking and the CreateProcess call must happen in the same thread. The rest of the program
    // keeps its own mask.
    std::thread([] {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
        std::u16string line = u"\"" + SelfName() + u"\" --gtest_filter=KernelChild.NotesItsSignals";
        PROCESS_INFORMATION pi{};
        // A failed ASSERT leaves only this lambda; the thread is still joined and the failure
        // still counts for the test.
        ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), DWORD(WAIT_OBJECT_0));
        // Starts at 1 so that a failed query cannot pass for a clean exit.
        DWORD code = 1;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, 0u);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }).join();
}

// A program of ours is not ended by a write to a pipe or socket whose reader
// has gone; what it starts gets SIGPIPE as the program inherited it (the
// default, or ignored when its own caller ignored it) and holds no signal.
TEST(Process, ChildrenGetSigpipeAsTheProgramInheritedItAndNothingHeld) {
    q5::test::TempRoots roots;
    const std::string out = roots.Root() + "/signals.txt";
    ::setenv("Q5_SIGNALS_OUT", out.c_str(), 1);
    for (const bool ignoredByItsCaller : {false, true}) {
        SCOPED_TRACE(ignoredByItsCaller ? "SIGPIPE ignored by its caller" : "SIGPIPE as a plain start has it");
        // Removes the notes of the round before, so that a child that writes nothing cannot pass
        // on old text.
        std::filesystem::remove(out);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        std::signal(SIGPIPE, SIG_IGN); // as the layer set it; the child keeps it unless made default
        // An ignored signal stays ignored across exec, so the plain start has to ask for the
        // default explicitly. The set has an effect only together with the POSIX_SPAWN_SETSIGDEF
        // flag.
        if (!ignoredByItsCaller) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            posix_spawnattr_setsigdefault(&attributes, &pipe);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        }
        // The call returns once the second program has ended, and that one waits for the third, so
        // the notes are complete when they are read below.
        EXPECT_EQ(q5::test::RunChildTest("KernelChild.SurvivesABrokenPipeAndStartsAProgram", &attributes), 0);
        posix_spawnattr_destroy(&attributes);
        std::ifstream in(out);
        std::string noted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(noted, std::string("held 0\nSIGPIPE ignored ") + (ignoredByItsCaller ? "1" : "0") + "\n");
    }
    ::unsetenv("Q5_SIGNALS_OUT");
}
