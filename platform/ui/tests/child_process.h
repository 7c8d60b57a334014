// Runs one disabled scenario of this test program again as a child process
// with environment variables set, and reads what it leaves behind.
#pragma once

#include <platform/raster.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace q5::test {

struct Child {
    int exitCode = -1;
    std::string output; // standard output and error
};

// test: "Suite.DISABLED_Name"; variables: "NAME=value ..." for the child only;
// launcher: a command the child runs under ("timeout -s KILL 300" bounds a
// child that may hang).
inline Child RunChildScenario(const std::string& test, const std::string& variables,
                              const std::string& launcher = "") {
    // From the root folder: an earlier test may have removed the working folder.
    const std::string command =
        "cd / && env -u Q5_SCREENSHOT -u Q5_SCREENSHOT_AFTER -u Q5_SCREENSHOT_TIMEOUT -u Q5_INPUT_SCRIPT "
        "-u Q5_FIRST_FRAME_EXIT Q5_DISPLAY=headless " +
        variables + " " + launcher + " /proc/" + std::to_string(getpid()) +
        "/exe --gtest_also_run_disabled_tests --gtest_filter=" + test + " 2>&1";
    Child child;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return child;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        child.output.append(buffer, n);
    const int status = pclose(pipe);
    child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool ReadPngFile(const std::string& path, q5::Raster& out) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return !bytes.empty() && q5::ReadPng(bytes, out);
}

} // namespace q5::test
