// Every program the project builds keeps the promise of its --help: it
// prints its usage, its environment and its exit codes, each code once and
// only codes that the program returns, and refuses an unknown option with 2.
#include <gtest/gtest.h>

#include <platform/testing.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProgramRun {
    int code = -1;
    std::string output; // standard output and error
};

// Headless, with nothing of the caller's display, picture or script, and
// the variables given (NAME=value ...).
ProgramRun RunProgram(const std::string& cwd, const std::string& program, const std::string& option,
                      const std::string& variables = "") {
    const std::string command = "cd '" + cwd + "' && env -u Q5_SCREENSHOT -u Q5_INPUT_SCRIPT -u DISPLAY " +
                                "-u WAYLAND_DISPLAY Q5_DISPLAY=headless " + variables + " '" +
                                std::string(Q5_BIN_DIR) + "/" + program + "' " + option + " 2>&1";
    ProgramRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        r.output.append(buffer, n);
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The codes of the help's "Exit codes:" lines, with how often each stands there.
std::map<int, int> ListedExitCodes(const std::string& help) {
    std::map<int, int> listed;
    const std::size_t from = help.find("Exit codes:\n");
    if (from == std::string::npos)
        return listed;
    std::istringstream lines(help.substr(from));
    for (std::string line; std::getline(lines, line);) {
        int code = -1;
        char what = 0;
        if (std::sscanf(line.c_str(), "  %d %c", &code, &what) == 2)
            ++listed[code];
    }
    return listed;
}

TEST(ProgramsHelp, ListEachExitCodeTheyReturnOnceAndRefuseUnknownOptions) {
    // What each program's main and the libraries it runs can end it with. The
    // layer's: 2 bad command line, 3 Q5_SCREENSHOT timed out, 5 input script
    // failed, 6 no display; 8 memory problem wherever a library checks it.
    struct Case {
        const char* program;
        std::map<int, int> codes; // each once
    };
    const auto once = [](std::initializer_list<int> codes) {
        std::map<int, int> m;
        for (int c : codes)
            m[c] = 1;
        return m;
    };
    const Case cases[] = {
        // 1 failed, 4 a window --open names is not offered, 7 the card failed,
        // 127 the stand-in beside the launcher could not be started.
        {"zentor-q5", once({0, 1, 2, 3, 4, 5, 6, 7, 8, 127})},
        // 9 the link to the instrument lost during an import.
        {"vn4", once({0, 2, 3, 5, 6, 8, 9})},
        // 9: the empty help index's 777 as the shell sees it.
        {"lumetra", once({0, 2, 3, 5, 6, 8, 9})},
        // 1 an installation, removal or update not completed.
        {"q5-install", once({0, 1, 2, 3, 5, 6, 8})},
        {"tobrix", once({0, 2, 3, 5, 6})},
        // 1 a scene's picture not written; headless it writes its pictures.
        {"widgets-demo", once({0, 1, 2, 3, 5, 8})},
        // 1 a reference not written.
        {"halbrik-refgen", once({0, 1, 2})},
    };
    q5::test::TempRoots roots;
    const std::string cwd = roots.Root() + "/cwd";
    std::filesystem::create_directories(cwd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const ProgramRun help = RunProgram(cwd, c.program, "--help");
        EXPECT_EQ(help.code, 0) << help.output;
        EXPECT_EQ(help.output.rfind("usage: ", 0), 0u) << help.output;
        EXPECT_NE(help.output.find("\nEnvironment:"), std::string::npos) << help.output;
        EXPECT_EQ(ListedExitCodes(help.output), c.codes) << help.output;
        const ProgramRun bad = RunProgram(cwd, c.program, "--no-such-option");
        EXPECT_EQ(bad.code, 2) << bad.output;
        EXPECT_NE(bad.output.find("unknown option --no-such-option"), std::string::npos) << bad.output;
        // Neither wrote anything where it was started.
        EXPECT_TRUE(std::filesystem::is_empty(cwd));
    }
}

// The widget demo keeps the promises every program keeps: headless, an
// input script whose step cannot be done is said with its line and ends it
// with 5 (also in its plain mode, which writes the pictures), and SIGTERM
// ends it as its close does, with 0.
TEST(ProgramsHelp, WidgetsDemoEndsAsEveryProgramDoes) {
    q5::test::TempRoots roots;
    const std::string folder = roots.Root();
    {
        std::ofstream(folder + "/fails.txt") << "wait \"No such window\" 100\n";
        const ProgramRun run =
            RunProgram(folder, "widgets-demo", "--out '" + folder + "/pictures'", "Q5_INPUT_SCRIPT=fails.txt");
        EXPECT_EQ(run.code, 5) << run.output;
        EXPECT_NE(run.output.find("fails.txt:1: no window \"No such window\""), std::string::npos) << run.output;
    }
    // Started, it shows its first scene (the script's picture), then waits.
    const std::string shown = folder + "/shown.png";
    std::ofstream(folder + "/waits.txt") << "shot " << shown << "\nsleep 600000\n";
    // The child's environment and arguments, made before the fork.
    std::vector<std::string> variables{"Q5_DISPLAY=headless", "Q5_INPUT_SCRIPT=" + folder + "/waits.txt"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        if (name != "Q5_SCREENSHOT" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "Q5_DISPLAY" &&
            name != "Q5_INPUT_SCRIPT")
            variables.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = std::string(Q5_BIN_DIR) + "/widgets-demo", out = "--out", pictures = folder + "/pictures";
    char* argv[] = {program.data(), out.data(), pictures.data(), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(shown) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(shown));
    ::kill(child, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    until = Clock::now() + std::chrono::seconds(60);
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "widgets-demo did not end on SIGTERM within 60 s";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
