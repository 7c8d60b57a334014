// Test support: another program that holds a lock file, as a program of the
// user's that was stopped while it held it (Ctrl-Z, a debugger) does.
#pragma once

#include <platform/testing.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace q5::test {

// Another program (flock(1)) that holds a hive's lock file until its input
// closes; the hive's lock is seen held before it returns.
class OutsideLockHolder {
public:
    explicit OutsideLockHolder(const std::string& lockFile) {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        const std::string file = lockFile;
        char flock[] = "flock", cat[] = "cat";
        char* argv[] = {flock, const_cast<char*>(file.c_str()), cat, nullptr};
        if (::posix_spawnp(&m_pid, "flock", &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        m_input = input[1];
        m_held = m_pid > 0 && q5::test::WaitUntil([&] { return IsHeld(lockFile); });
    }
    ~OutsideLockHolder() { Release(); }
    bool Held() const { return m_held; }
    pid_t Pid() const { return m_pid; }
    // Lets the lock go and waits for the holder's end.
    void Release() {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    static bool IsHeld(const std::string& lockFile) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return busy;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    bool m_held = false;
};

} // namespace q5::test
