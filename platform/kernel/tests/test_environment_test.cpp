// What the test programs' main pins for every test, however the run was
// started (platform/testing/test_main.cpp).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Under nohup or in a script's background a run inherits a hang-up or Ctrl-C
// ignored: the tests still see the end signals as a plain start has them,
// neither ignored nor held.
TEST(TestEnvironment, EndSignalsAreNeitherIgnoredNorHeld) {
    sigset_t held;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &held), 0);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_NE(now.sa_handler, SIG_IGN);
        EXPECT_EQ(sigismember(&held, signal), 0);
    }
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
