// The core library's help requests reach the built help program: the first
// starts it with the topic, later ones reach the running window, which
// reports every part it shows into the Q5_DEBUG_OUTPUT file.
#include "CL.h"

#include <platform/codepage.h>
#include <platform/ipc.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/process.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Cyrillic and lower-case Latin: the sender upper-cases a to z only.
const char16_t* const kTitle = u"Справка lumetra";

class HelpRequests : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_roots.CreateCard() + "/Korvane/E1";
        fs::create_directories(m_folder + "/Lumetra/Text");
        fs::copy_file(std::string(Q5_BIN_DIR) + "/lumetra", m_folder + "/Lumetra.exe");
        for (const char* bmp : {"LumetraToolbar129.bmp", "LumetraIcon146.bmp", "LumetraIcon147.bmp"})
            fs::copy_file(std::string(Q5_BIN_DIR) + "/" + bmp, m_folder + "/" + bmp);
        Write("default.txt", "HelpWindowName=" + q5::ToCp1251(kTitle) + "\r\n");
        Write("Lumetra/Index.txt", "Part00=WinConfig\r\nPart01=WinMain\r\nPart02=WinSA\r\nPart03=TableOfContents\r\n"
                                   "Part04=Help\r\nTableOfContents=TableOfContents\r\nHelp=Help\r\n");
        for (const char* part : {"WinConfig", "WinMain", "WinSA", "TableOfContents", "Help"})
            Write(std::string("Lumetra/Text/") + part + ".txt", std::string("<\\P5 />") + part + "\r\n<\\E />");
        m_log = m_roots.Root() + "/debug.txt";
        const char* before = std::getenv("Q5_DEBUG_OUTPUT");
        m_before = before ? before : "";
        m_hadBefore = before != nullptr;
        setenv("Q5_DEBUG_OUTPUT", m_log.c_str(), 1);
    }
    void TearDown() override {
        if (HWND viewer = ::FindWindow(nullptr, kTitle))
            Close(viewer);
        if (m_hadBefore)
            setenv("Q5_DEBUG_OUTPUT", m_before.c_str(), 1);
        else
            unsetenv("Q5_DEBUG_OUTPUT");
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(m_folder + "/" + name, std::ios::binary) << bytes;
    }
    // The started viewer: once its window answers, the part it opened with
    // has been shown and reported.
    HWND WaitForViewer() {
        HWND viewer = nullptr;
        EXPECT_TRUE(q5::test::WaitUntil([&] { return (viewer = ::FindWindow(nullptr, kTitle)) != nullptr; }));
        if (viewer)
            ::SendMessage(viewer, WM_NULL, 0, 0);
        return viewer;
    }
    static void Close(HWND viewer) {
        ::SendMessage(viewer, WM_CLOSE, 0, 0);
        EXPECT_TRUE(q5::test::WaitUntil([] { return ::FindWindow(nullptr, kTitle) == nullptr; }));
    }
    std::string LastShown() const {
        std::ifstream in(m_log, std::ios::binary);
        std::string line, last;
        while (std::getline(in, line))
            if (line.rfind("Lumetra: part ", 0) == 0)
                last = line;
        return last;
    }
    int Shown() const {
        std::ifstream in(m_log, std::ios::binary);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.rfind("Lumetra: part ", 0) == 0;
        return n;
    }

    q5::test::TempRoots m_roots;
    std::string m_folder, m_log, m_before;
    bool m_hadBefore = false;
};

TEST_F(HelpRequests, StartThenTopicsAndRefreshReachTheRunningViewer) {
    CL::PM_ExecuteHelp(u"WinMain");
    HWND viewer = WaitForViewer();
    ASSERT_NE(viewer, nullptr) << "found by the sender's upper-cased title";
    EXPECT_EQ(LastShown(), "Lumetra: part 1 WinMain");

    CL::PM_ExecuteHelp(u"WinSA");
    EXPECT_EQ(LastShown(), "Lumetra: part 2 WinSA") << "by WM_COPYDATA, answered before the call returns";
    const int shown = Shown();

    CL::PM_ExecuteHelp(nullptr);
    EXPECT_EQ(Shown(), shown + 1) << "the refresh shows the part again";
    EXPECT_EQ(LastShown(), "Lumetra: part 2 WinSA");

    Close(viewer);
}

TEST_F(HelpRequests, AQuotedTopicShowsTheFirstPart) {
    CL::PM_ExecuteHelp(u"\"WinMain\"");
    HWND viewer = WaitForViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(LastShown(), "Lumetra: part 0 WinConfig");
    Close(viewer);
}

// The end signals close the viewer's modal main dialog as its own close
// does: the same exit code as a WM_CLOSE, its window and its socket gone;
// also shown by the SDL display (a driver without a screen here).
TEST_F(HelpRequests, EndSignalsCloseTheViewerAsItsClose) {
    const int kClose = 0; // WM_CLOSE, the reference
    DWORD closeCode = 0;
    struct Case {
        int signal;
        bool sdl;
    } cases[] = {{kClose, false}, {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGHUP, true}};
    for (const auto [signal, sdl] : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << signal << (sdl ? ", SDL" : ""));
        // The child takes the variables at its start.
        if (sdl) {
            ::setenv("Q5_DISPLAY", "sdl", 1);
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        STARTUPINFO si{};
        PROCESS_INFORMATION pi{};
        std::u16string line = u"Lumetra.exe WinMain";
        BOOL started = FALSE;
        {
            const q5::test::StartedProgramsTakeEndSignals endSignals; // the run may ignore them (nohup)
            started = CreateProcess(u"\\SD_CARD\\Korvane\\E1\\Lumetra.exe", line.data(), nullptr, nullptr, FALSE, 0,
                                    nullptr, nullptr, &si, &pi);
        }
        ::unsetenv("Q5_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(started);
        HWND viewer = WaitForViewer();
        ASSERT_NE(viewer, nullptr);
        if (signal == kClose)
            ::SendMessage(viewer, WM_CLOSE, 0, 0);
        else
            ::kill(pid_t(pi.dwProcessId), signal);
        const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(pi.hProcess, 1);
        ASSERT_TRUE(ended) << "the viewer did not end";
        DWORD code = 1;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        if (signal == kClose)
            closeCode = code;
        EXPECT_EQ(code, closeCode);
        EXPECT_EQ(::FindWindow(nullptr, kTitle), nullptr);
        EXPECT_FALSE(fs::exists(q5::RuntimeDir() + "/q5-" + std::to_string(pi.dwProcessId) + ".sock"));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

} // namespace
