// What the test programs' main pins for every test, however the run was
// started (platform/testing/test_main.cpp).
#include "child.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A test program started as nohup starts it (SIGHUP and SIGINT ignored, no
// pinning inherited from a run), or as ctest starts it under such a caller
// (every signal at its default, the caller's ignores named by the run), and
// hung up while a test of it runs: the ignores hold, and the run goes on to
// pass.
TEST(TestEnvironment, AHangUpUnderNohupLeavesTheRunAlone) {
    struct Start {
        const char* how;
        bool ignoresSet;       // the signals themselves arrive ignored
        const char* named;     // the run names the caller's ignores, or nullptr
    };
    for (const Start& start : {Start{"as nohup starts it", true, nullptr},
                               Start{"by a runner that resets the signals", false, "HUP INT"}}) {
        SCOPED_TRACE(start.how);
        const std::string marks = ::testing::TempDir() + "q5-hang-up-" + std::to_string(::getpid());
        std::filesystem::remove_all(marks);
        ASSERT_TRUE(std::filesystem::create_directories(marks));
        std::string filter = "--gtest_filter=TestEnvironment.HungUpWhileRunning";
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filter.data(), nullptr};
        // A start of its own, not a test's child: without the run's pinning mark.
        std::vector<std::string> words = {std::string(q5::test::kChildMark) + "=1",
                                          "Q5_TEST_HANG_UP_MARKS=" + marks};
        if (start.named) words.push_back(std::string("Q5_TEST_INHERITED_IGNORES=") + start.named);
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("Q5_TEST_ENVIRONMENT=", 0) != 0 &&
                std::string(*e).rfind("Q5_TEST_INHERITED_IGNORES=", 0) != 0)
                words.emplace_back(*e);
        std::vector<char*> env;
        for (std::string& w : words) env.push_back(w.data());
        env.push_back(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGHUP, start.ignoresSet ? SIG_IGN : SIG_DFL);
            ::signal(SIGINT, start.ignoresSet ? SIG_IGN : SIG_DFL);
            ::execve(self, argv, env.data());
            ::_exit(127);
        }
        int status = 0;
        pid_t ended = 0;
        const bool ready = q5::test::WaitUntil([&] {
            return std::filesystem::exists(marks + "/running") || (ended = ::waitpid(pid, &status, WNOHANG)) != 0;
        }) && ended == 0;
        if (ready) {
            EXPECT_EQ(::kill(pid, SIGHUP), 0);
            std::ofstream(marks + "/hung-up").put('\n');
        }
        if (ended == 0) {
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        }
        std::filesystem::remove_all(marks);
        EXPECT_TRUE(ready) << "the test program did not start its test";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "exit code " + std::to_string(WEXITSTATUS(status)));
    }
}

// The started program's test: it runs until the hang-up was sent.
TEST(TestEnvironment, HungUpWhileRunning) {
    Q5_CHILD_ONLY();
    for (int signal : {SIGHUP, SIGINT}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << signal;
    }
    const std::string marks = std::getenv("Q5_TEST_HANG_UP_MARKS");
    std::ofstream(marks + "/running").put('\n');
    EXPECT_TRUE(q5::test::WaitUntil([&] { return std::filesystem::exists(marks + "/hung-up"); }));
}

// Whatever the run inherited, the end signals are not held: a test raising
// one sees it come.
TEST(TestEnvironment, EndSignalsAreNotHeld) {
    sigset_t held;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &held), 0);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_EQ(sigismember(&held, signal), 0) << signal;
}

// A test that cannot start what the set-up provides is skipped and named
// when its program runs alone, and fails, named with its reason, where the
// set-up provides it (scripts/test.sh).
TEST(TestEnvironment, ASkipWithoutTheSetUpFailsWhereItIsProvided) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        const char* setting;
        int code;
        const char* named;
    } cases[] = {{"-u Q5_TEST_SKIPS_FAIL", 0, "[  SKIPPED ] TestEnvironment.CannotStartItsServer"},
                 {"Q5_TEST_SKIPS_FAIL=0", 0, "[  SKIPPED ] TestEnvironment.CannotStartItsServer"},
                 {"Q5_TEST_SKIPS_FAIL=1", 1, "[  FAILED  ] TestEnvironment.CannotStartItsServer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::string command = std::string("env ") + c.setting + " " + q5::test::kChildMark + "=1 '" + self +
                                    "' --gtest_filter=TestEnvironment.CannotStartItsServer 2>&1";
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
        const int status = ::pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        EXPECT_NE(text.find("the X server ended at its start"), std::string::npos) << text;
    }
}

// The started program's test: its X server "could not start".
TEST(TestEnvironment, CannotStartItsServer) {
    Q5_CHILD_ONLY();
    Q5_SKIP_WITHOUT_SETUP() << "the X server ended at its start";
    ADD_FAILURE() << "went on after the skip";
}

// A death test's child made by fork ends through std::exit with its parent's
// exit functions: the run's home stays for the tests after it.
TEST(TestEnvironmentDeathTest, AChildThatEndsThroughExitLeavesTheHome) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(std::filesystem::is_directory(home));
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    EXPECT_TRUE(std::filesystem::is_directory(home)) << home;
}

} // namespace
