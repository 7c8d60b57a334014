// Runs this test binary again as a second program, limited to one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace q5::test {

// The environment variable that marks the second program.
inline const char* kChildMark = "Q5_KERNEL_TEST_CHILD";

// Runs the test "Suite.Name" in a new process with this environment plus the
// mark (and the spawn attributes, when given); returns its exit status (0 when
// the test passed), -1 if it did not run.
inline int RunChildTest(const std::string& test, const posix_spawnattr_t* attributes = nullptr) {
    std::string filter = "--gtest_filter=" + test;
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    ::setenv(kChildMark, "1", 1);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, self, nullptr, attributes, argv, environ);
    ::unsetenv(kChildMark);
    if (rc != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

inline bool IsChild() { return std::getenv(kChildMark) != nullptr; }

} // namespace q5::test

// A test that runs only as the second program.
#define Q5_CHILD_ONLY()                                     \
    do {                                                    \
        if (!::q5::test::IsChild())                         \
            GTEST_SKIP() << "runs only as a second program"; \
    } while (0)
