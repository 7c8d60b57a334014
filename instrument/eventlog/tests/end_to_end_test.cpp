// Tobrix beside the running stand-in: the stand-in runs as its own process,
// records with logging on, and the viewer follows its log; the deletion is
// refused while the stand-in holds the files and works after it has ended.
#include "log_fixture.h"

#include "DelLogDlg.h"
#include "LOGDlg.h"
#include "TobrixResources.h"

#include <platform/msgbox.h>
#include <platform/process.h>

namespace {

using namespace tobrix_test;

void PumpAll() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

bool Running(HANDLE process) {
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

class EndToEnd : public LogFiles {};

TEST_F(EndToEnd, ViewerFollowsTheRunningStandInAndDeletesOnlyAfterItEnded) {
    // Records of an earlier day, the part of the log deleted at the end.
    Append({{1002, {1}, Packed(2026, 5, 5, 9)}, {1001, {2, 3}, Packed(2026, 5, 5, 10)}});

    std::u16string line = u"zentor-q5 --clock real --seconds 8 --log --quiet";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << "zentor-q5 not found beside the tests in " << Q5_BIN_DIR;

    tobrix::RegisterResources();
    CLOGDlg viewer;
    ASSERT_TRUE(viewer.Create(CLOGDlg::IDD));
    viewer.ShowWindow(SW_SHOW);
    ::SendDlgItemMessage(viewer.m_hWnd, CLOGDlg::IDC_FOLLOW, BM_CLICK, 0, 0);
    PumpAll();
    ASSERT_TRUE(viewer.Following());

    // Each tick of the viewer picks up what the stand-in appended meanwhile.
    long seen = 0;
    bool grewWhileRunning = false;
    for (int i = 0; i < 600 && Running(pi.hProcess); ++i) {
        WaitForSingleObject(pi.hProcess, 50);
        viewer.OnFollowTick();
        PumpAll();
        const long now = viewer.List() ? viewer.List()->GetCount() : 0;
        if (now > 2 && now > seen && Running(pi.hProcess))
            grewWhileRunning = true;
        seen = now;
        if (grewWhileRunning)
            break;
    }
    EXPECT_TRUE(grewWhileRunning) << "the viewer saw no record of the running stand-in";

    // The viewer lets go of the files; the stand-in still holds them open.
    ::SendDlgItemMessage(viewer.m_hWnd, CLOGDlg::IDC_FOLLOW, BM_CLICK, 0, 0);
    PumpAll();
    ASSERT_FALSE(viewer.Following());
    if (Running(pi.hProcess)) {
        const auto log = ReadBytes(LogPath());
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], std::u16string(CString(u"Couldn't open  file ") + CLogStatusList::LogPath()));
        const auto after = ReadBytes(LogPath());
        // Nothing removed: the stand-in may only have appended meanwhile.
        ASSERT_GE(after.size(), log.size());
        EXPECT_TRUE(std::equal(log.begin(), log.end(), after.begin()));
    } else {
        ADD_FAILURE() << "the stand-in ended before the deletion could be tried";
    }

    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    viewer.DestroyWindow();
    PumpAll();

    // After the end: the earlier day goes, the stand-in's records stay as they read.
    auto rows = [] {
        CLogStatusList list;
        list.Load(-1, -1, true, false);
        return Rows(list);
    };
    const std::vector<CString> before = rows();
    ASSERT_GT(before.size(), 2u);
    q5::test::MessageBoxRecorder boxes;
    EXPECT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    const std::vector<CString> kept = rows();
    ASSERT_EQ(kept.size(), before.size() - 2);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), before.begin() + 2));
}

} // namespace
