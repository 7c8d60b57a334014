// The built program, started as the core library starts it.
#include <platform/kernel.h>
#include <platform/process.h>
#include <platform/sync.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(LumetraProgram, AnIndexWithoutPartsEndsWithExitCode777) {
    q5::test::TempRoots roots;
    // The same folder is \SD_CARD\Korvane\E1 for CreateProcess and a plain host path for the shell
    // run below.
    const std::string folder = roots.CreateCard() + "/Korvane/E1";
    std::filesystem::create_directories(folder + "/Lumetra");
    std::filesystem::copy_file(std::string(Q5_BIN_DIR) + "/lumetra", folder + "/Lumetra.exe");
    for (const char* bmp : {"LumetraToolbar129.bmp", "LumetraIcon146.bmp", "LumetraIcon147.bmp"})
        std::filesystem::copy_file(std::string(Q5_BIN_DIR) + "/" + bmp, folder + "/" + bmp);
    // The key part00 in lower case does not count as a part, so this index has none even though
    // TableOfContents is set.
    std::ofstream(folder + "/Lumetra/Index.txt", std::ios::binary) << "part00=lower\r\nTableOfContents=x\r\n";

    STARTUPINFO si{};
    PROCESS_INFORMATION pi{};
    // CreateProcess may write into its command line, so it gets a buffer of its own and not a
    // literal.
    std::u16string line = u"Lumetra.exe WinMain";
    ASSERT_TRUE(CreateProcess(u"\\SD_CARD\\Korvane\\E1\\Lumetra.exe", line.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &si, &pi));
    // The exit code is final only once the process has ended; the limit of a minute turns a hang
    // into a failure.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 777u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Started from a shell, the same end reads as 9 (777's low 8 bits), as
    // its --help lists it.
    const std::string program = folder + "/Lumetra.exe";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u Q5_INPUT_SCRIPT Q5_DISPLAY=headless "
                                "Q5_SCREENSHOT=" + roots.Root() + "/shot.png '" + program + "' WinMain >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not the code itself, and WEXITSTATUS has a meaning only
    // after a normal exit. 777 is 3 * 256 + 9, which leaves 9.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
}

} // namespace
