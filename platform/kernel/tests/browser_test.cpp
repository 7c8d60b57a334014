// The Windows web browser and the Program Files folder on Linux: the
// browser's path is the configured program, which gets the mapped path of a
// "file:///" address with its anchor.
#include <platform/codepage.h>
#include <platform/errors.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/process.h>
#include <platform/shlobj.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(SpecialFolder, ProgramFilesIsOnDriveCAndOtherFoldersAreRefused) {
    WCHAR path[MAX_PATH] = {u'x'};
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_EQ(std::u16string(path), u"C:\\Program Files");
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x0005, FALSE));
    // The buffer still held "C:\Program Files" from the first call, so this shows that a refused
    // request empties it.
    EXPECT_EQ(path[0], u'\0');
}

// Stands a shell script in for the browser. It writes each argument it gets on a line of its own
// to args.txt, which the tests read after the process has ended.
class WebBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        const char* before = std::getenv("Q5_WEB_BROWSER");
        // Kept apart from the value because an unset variable and an empty one must be restored
        // differently.
        m_had = before != nullptr;
        m_before = before ? before : "";
        m_script = m_roots.Root() + "/browser.sh";
        m_out = m_roots.Root() + "/args.txt";
        // The quoted "$@" keeps an argument with spaces whole, so one line in the output is
        // exactly one argument.
        std::ofstream(m_script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_out << "'\n";
        ::chmod(m_script.c_str(), 0755);
    }
    void TearDown() override {
        if (m_had)
            ::setenv("Q5_WEB_BROWSER", m_before.c_str(), 1);
        else
            ::unsetenv("Q5_WEB_BROWSER");
    }
    q5::test::TempRoots m_roots;
    std::string m_script, m_out, m_before;
    bool m_had = false;
};

TEST_F(WebBrowser, TheWindowsBrowserIsTheConfiguredProgramGivenTheMappedFile) {
    ::setenv("Q5_WEB_BROWSER", m_script.c_str(), 1);
    const std::u16string browser = u"C:\\Program Files\\Internet Explorer\\IExplore.exe";
    EXPECT_EQ(q5::FindProgram(browser), m_script);
    EXPECT_EQ(q5::FindProgram(u"D:\\other\\IEXPLORE"), m_script) << "in any folder, without regard to case";
    // The line starts with a space and holds arguments only; the program is named by the first
    // parameter of CreateProcessW. The word "plain" must not be lost or taken for a program name.
    std::u16string line = u" file:///C:/Korvane/Q5Cmd/Q5CmdHelp.html#WINMAIN plain";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(browser.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The time limit turns a hanging script into a failure. Once the process has ended, args.txt
    // is complete.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), DWORD(WAIT_OBJECT_0));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::ifstream in(m_out);
    const std::string args((std::istreambuf_iterator<char>(in)), {});
    // Only the file part of the address is mapped: the anchor follows it unchanged, and the plain
    // word passes through as it was.
    EXPECT_EQ(args, "file://" + q5::MapPath(u"C:\\Korvane\\Q5Cmd\\Q5CmdHelp.html") + "#WINMAIN\nplain\n");

    // No such program: the browser cannot be started.
    ::setenv("Q5_WEB_BROWSER", "no-such-browser-q5", 1);
    // Both ways must agree: the lookup gives an empty string, and starting the process reports a
    // missing file.
    EXPECT_EQ(q5::FindProgram(browser), "");
    EXPECT_FALSE(CreateProcessW(browser.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

} // namespace

namespace {

// A Linux program named by its path on drive Z: (an editor such as
// xdg-open) cannot read Windows paths: it gets the mapped ones.
TEST_F(WebBrowser, ALinuxProgramOnDriveZGetsLinuxPaths) {
    const std::u16string program = q5::UnmapPath(m_script);
    // The script has no place on another drive, so its Windows name must begin with Z:, the case
    // this test is about.
    ASSERT_EQ(program.substr(0, 3), u"Z:\\");
    std::u16string line = u" \"C:\\Reports\\Report 000.html\" plain \\root";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), DWORD(WAIT_OBJECT_0));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::ifstream in(m_out);
    const std::string args((std::istreambuf_iterator<char>(in)), {});
    // The quotes keep the path with a space in one argument, which arrives mapped and without
    // them. "\root" has no drive letter and is passed on as written.
    EXPECT_EQ(args, q5::MapPath(u"C:\\Reports\\Report 000.html") + "\nplain\n\\root\n");
}

} // namespace
