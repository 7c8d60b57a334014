// Tobrix beside the running stand-in: the stand-in runs as its own process on
// the real clock, records with the event log on and a window open, and the
// viewer follows its log; the deletion is refused while the stand-in holds
// the files and works once it has ended, keeping the stand-in's records.
#include "log_fixture.h"

#include "DelLogDlg.h"
#include "LOGDlg.h"
#include "TobrixResources.h"

#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/process.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

using namespace tobrix_test;

bool Running(HANDLE process) {
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

// The message numbers of "error.log" in file order.
std::vector<short> Messages(const std::vector<BYTE>& log) {
    std::vector<short> numbers;
    for (std::size_t at = 0; at + sizeof(tagLF_StructMessage) <= log.size(); at += sizeof(tagLF_StructMessage)) {
        tagLF_StructMessage m;
        std::memcpy(&m, log.data() + at, sizeof m);
        numbers.push_back(m.sMessage);
    }
    return numbers;
}

class EndToEnd : public LogFiles {};

TEST_F(EndToEnd, ViewerFollowsTheRunningStandInAndDeletesOnlyAfterItEnded) {
    // Records of an earlier day: the part of the log deleted at the end.
    Append({{1002, {1}, Packed(2026, 5, 5, 9)}, {1001, {2, 3}, Packed(2026, 5, 5, 10)}});

    // The result tables open first; the recording ends them after 4 s.
    std::u16string line = u"zentor-q5 --windows --open tables --clock real --seconds 4 --log --quiet";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << "zentor-q5 not found beside the tests or in " << Q5_BIN_DIR;
    struct Child {
        PROCESS_INFORMATION& pi;
        ~Child() {
            // A failed expectation must not leave the stand-in behind.
            if (Running(pi.hProcess))
                TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    } child{pi};

    tobrix::RegisterResources();
    CLOGDlg viewer;
    ASSERT_TRUE(viewer.Create(CLOGDlg::IDD));
    viewer.ShowWindow(SW_SHOW);
    ::SendDlgItemMessage(viewer.m_hWnd, CLOGDlg::IDC_FOLLOW, BM_CLICK, 0, 0);
    PumpAll();
    ASSERT_TRUE(viewer.Following());

    // Each tick picks up what the stand-in appended meanwhile; the waits are
    // on the stand-in, which ends the loop early should it end. The bound is
    // real time, generous for a loaded machine.
    bool grewWhileRunning = false;
    const auto growUntil = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!grewWhileRunning && Running(pi.hProcess) && std::chrono::steady_clock::now() < growUntil) {
        WaitForSingleObject(pi.hProcess, 50);
        viewer.OnFollowTick();
        PumpAll();
        const long rows = viewer.List() ? viewer.List()->GetCount() : 0;
        grewWhileRunning = rows > 2 && Running(pi.hProcess);
    }
    ASSERT_TRUE(grewWhileRunning) << "the viewer saw no record of the running stand-in";
    // The newest rows show at the bottom of the table.
    EXPECT_GE(viewer.Table().GetTop() + viewer.Table().GetRowCount(), viewer.List()->GetCount());
    if (const char* png = std::getenv("Q5_TOBRIX_SCREENSHOT_PNG")) {
        viewer.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpAll();
        q5::ui::SaveScreenPng(png);
    }

    // The viewer lets go of the files; the stand-in still holds them open.
    ::SendDlgItemMessage(viewer.m_hWnd, CLOGDlg::IDC_FOLLOW, BM_CLICK, 0, 0);
    PumpAll();
    ASSERT_FALSE(viewer.Following());
    {
        const auto log = ReadBytes(LogPath());
        const auto dat = ReadBytes(DatPath());
        q5::test::MessageBoxRecorder boxes;
        const bool deleted = CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6));
        ASSERT_TRUE(Running(pi.hProcess)) << "the stand-in ended before the deletion could be tried";
        EXPECT_FALSE(deleted);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], std::u16string(CString(u"Couldn't open  file ") + CLogStatusList::LogPath()));
        // Nothing removed: the stand-in may only have appended meanwhile.
        const auto logAfter = ReadBytes(LogPath());
        const auto datAfter = ReadBytes(DatPath());
        ASSERT_GE(logAfter.size(), log.size());
        ASSERT_GE(datAfter.size(), dat.size());
        EXPECT_TRUE(std::equal(log.begin(), log.end(), logAfter.begin()));
        EXPECT_TRUE(std::equal(dat.begin(), dat.end(), datAfter.begin()));
    }

    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0) << "the stand-in did not end";
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    viewer.DestroyWindow();
    PumpAll();

    // The stand-in logged the recording's start, the window's entry and
    // exit, and the recording's stop last (faults it met may lie between).
    const std::vector<short> logged = Messages(ReadBytes(LogPath()));
    ASSERT_GE(logged.size(), 6u);
    const auto from = logged.begin() + 2;
    const auto start = std::find(from, logged.end(), short(1008));
    const auto enter = std::find(start, logged.end(), short(LF_WINDOW_ENTER));
    const auto leave = std::find(enter, logged.end(), short(LF_WINDOW_EXIT));
    EXPECT_NE(start, logged.end());
    EXPECT_NE(leave, logged.end()) << "the window's entry, then its exit";
    EXPECT_EQ(logged.back(), 1011);

    // After the end: the earlier day goes, the stand-in's records stay as they read.
    auto rows = [] {
        CLogStatusList list;
        list.Load(-1, -1, true, false);
        return Rows(list);
    };
    const std::vector<CString> before = rows();
    ASSERT_EQ(before.size(), logged.size());
    q5::test::MessageBoxRecorder boxes;
    EXPECT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"OK");
    const std::vector<CString> kept = rows();
    ASSERT_EQ(kept.size(), before.size() - 2);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), before.begin() + 2));
}

// The end signals close the viewer's modal main dialog as its own close
// does: the same exit code as a WM_CLOSE, its window and its socket gone;
// also shown by the SDL display (a driver without a screen here), and with
// its "Delete" dialog open, which closes first.
TEST_F(EndToEnd, EndSignalsCloseTheViewerAsItsClose) {
    Append({{1002, {1}, Packed(2026, 5, 5, 9)}});
    const std::string script = m_roots.Runtime() + "/open-delete.txt";
    std::ofstream(script) << "wait \"Tobrix\"\npress 1008\nwait \"Delete\"\n";
    const int kClose = 0; // WM_CLOSE, the reference
    struct Case {
        int signal;
        bool sdl, deleteOpen;
    } cases[] = {{kClose, false, false}, {SIGTERM, false, false}, {SIGINT, false, false}, {SIGHUP, false, false},
                 {SIGTERM, true, false}, {SIGINT, false, true},   {SIGHUP, true, true}};
    DWORD closeCode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << (c.sdl ? ", SDL" : "")
                                        << (c.deleteOpen ? ", \"Delete\" open" : ""));
        // The child takes the variables at its start.
        if (c.sdl) {
            ::setenv("Q5_DISPLAY", "sdl", 1);
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        if (c.deleteOpen)
            ::setenv("Q5_INPUT_SCRIPT", script.c_str(), 1);
        std::u16string line = u"tobrix";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        BOOL started = FALSE;
        {
            const q5::test::StartedProgramsTakeEndSignals endSignals; // the run may ignore them (nohup)
            started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        }
        ::unsetenv("Q5_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("Q5_INPUT_SCRIPT");
        ASSERT_TRUE(started);
        const char16_t* waitFor = c.deleteOpen ? u"Delete" : u"Tobrix";
        HWND shown = nullptr;
        const auto showUntil = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!shown && Running(pi.hProcess) && std::chrono::steady_clock::now() < showUntil) {
            WaitForSingleObject(pi.hProcess, 50);
            shown = ::FindWindow(nullptr, waitFor);
        }
        if (!shown)
            TerminateProcess(pi.hProcess, 1);
        ASSERT_NE(shown, nullptr) << "the viewer never showed its window";
        if (c.signal == kClose)
            ::SendMessage(::FindWindow(nullptr, u"Tobrix"), WM_CLOSE, 0, 0);
        else
            ::kill(pid_t(pi.dwProcessId), c.signal);
        // Bounded: a viewer that goes on is ended and fails the case.
        const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(pi.hProcess, 1);
        ASSERT_TRUE(ended) << "the viewer did not end";
        DWORD code = 1;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        if (c.signal == kClose)
            closeCode = code;
        EXPECT_EQ(code, closeCode);
        EXPECT_EQ(::FindWindow(nullptr, u"Tobrix"), nullptr);
        EXPECT_EQ(::FindWindow(nullptr, u"Delete"), nullptr);
        EXPECT_FALSE(std::filesystem::exists(q5::RuntimeDir() + "/q5-" + std::to_string(pi.dwProcessId) + ".sock"));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

} // namespace
