// The reports browser: the folder size, the list and its texts, the
// 2-second refresh on the manual clock, opening a report in the editor or
// Word through a fake launcher, "Очистить" and "Удалить все".
#include "ReportsBrowser.h"
#include "ReportTestPaths.h"

#include "../../../../instrument/core/state/tests/globals_host.h"

#include "Address.h"
#include "CL.h"
#include "CmdHelp.h"
#include "DataD.h"
#include "Globals.h"
#include "GlobalsReports.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/registry.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/testing_ui.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using report_test::Linux;
using report_test::Utf16;
using report_test::Write;

// Builds the eight bytes of a Prop.dat: the kind in bytes 0 to 3, the length in bytes 4 to 7, both
// in the machine's byte order. Prop(2, 3725) is a good file of kind 2; the tests also write files
// one byte shorter and one byte longer to get them refused.
std::string Prop(std::int32_t kind, std::int32_t length) {
    std::string s(8, '\0');
    std::memcpy(&s[0], &kind, 4);
    std::memcpy(&s[4], &length, 4);
    return s;
}

// Records what would be started; answers as told.
struct FakeLauncher : CProgramLauncher {
    struct Call {
        std::u16string program, line;
    };
    std::vector<Call> calls;
    BOOL result = TRUE;
    // Says yes to every path, so the "missing editor" case in the open test can't get its fallback
    // to Word from this answer. It depends on which files that test has written.
    bool ProgramExists(LPCTSTR) override { return true; }
    // Copies both strings, so the recorded call outlives the caller's buffers; neither may be
    // null, as a std::u16string is built from each. The handles are set to null because no process
    // exists. The call is recorded even when result is FALSE.
    BOOL Start(LPCTSTR program, LPTSTR line, PROCESS_INFORMATION* pi) override {
        calls.push_back({program, line});
        pi->hProcess = pi->hThread = nullptr;
        return result;
    }
    void Terminate(HANDLE) override {}
    void CloseHandles(PROCESS_INFORMATION& pi) override { pi = PROCESS_INFORMATION{}; }
    HWND FindTitled(LPCTSTR) override { return nullptr; }
    void CloseWindow(HWND) override {}
};

// Each test prepares files on the test's disk, then works in a real CReports dialog through window
// messages, and checks the controls, the files left, the recorded launches and the message boxes.
class ReportsBrowser : public ::testing::Test, protected GlobalsHost {
protected:
    void SetUp() override {
        q5::SetScreenSize(1280, 1024);
        CAddress::SetModulePath(kCommanderProgram);
        RegisterReportsResources();
        SetLauncher(&launcher);
        g.m_Mode = 4;
        g.m_SessionFolder = kReportSession;
        CL::MyCreateDirectory(kReportSession);
    }
    // The launcher registered in SetUp is a member of this fixture, so its pointer is taken back
    // here, before the fixture is destroyed. The module path is also global and would otherwise
    // carry over into the next test.
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        SetLauncher(nullptr);
        CAddress::SetModulePath(CString());
    }
    // Runs the browser; act works in it, then it is closed.
    void Run(const std::function<void(CReports&)>& act) {
        // A new dialog for each call, so files written between two calls are read afresh when it
        // opens.
        CReports dlg(&g);
        // DoModal doesn't return until the dialog ends, so the work is handed over beforehand as a
        // hook. The WM_CLOSE after act is what lets DoModal return; without it the test would
        // hang. An ASSERT that fails inside act leaves only act, so the dialog is still closed.
        q5::ui::SetModalHook([&](HWND, UINT id) {
            // Other dialogs opened while act runs would reach this hook too; without the check act
            // would be run again inside them.
            if (id != CReports::IDD)
                return;
            act(dlg);
            ::SendMessage(dlg.m_hWnd, WM_CLOSE, 0, 0);
        });
        dlg.DoModal();
        // The hook holds references to act and dlg, which end with this call.
        q5::ui::SetModalHook(nullptr);
    }
    static std::vector<std::u16string> Listed(CReports& dlg) {
        std::vector<std::u16string> out;
        HWND list = ::GetDlgItem(dlg.m_hWnd, CReports::IDC_LIST);
        const int n = int(::SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT takes no buffer length, so an item must fit in 259 characters and the
            // terminator.
            TCHAR text[260] = {};
            ::SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
            out.emplace_back(text);
        }
        return out;
    }
    static std::u16string Text(CReports& dlg, UINT id) {
        TCHAR text[512] = {};
        ::GetWindowText(::GetDlgItem(dlg.m_hWnd, int(id)), text, 512);
        return text;
    }
    static bool Enabled(CReports& dlg, UINT id) { return ::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, int(id))); }
    // SendMessage returns only after the button's handler has finished, including any message box
    // it shows, so results can be checked on the next line. A disabled button ignores BM_CLICK.
    static void Click(CReports& dlg, UINT id) { ::SendMessage(::GetDlgItem(dlg.m_hWnd, int(id)), BM_CLICK, 0, 0); }
    void DefaultTxt(const std::string& lines) { Write(u"C:\\Korvane\\Q5Cmd\\default.txt", lines); }

    FakeLauncher launcher;
};

// The expected 123 is 100 + 20 + 3: the root, one level down and two levels down. Each dot folder
// holds 1000 bytes, so counting either by mistake would show at once. A folder that doesn't exist
// gives 0.
TEST(FolderSize, SumsFilesBelowSkippingDotFolders) {
    q5::test::TempRoots roots;
    const CString root = u"C:\\sizes\\";
    Write(root + u"a.html", std::string(100, 'a'));
    Write(root + u"sub\\b.bmp", std::string(20, 'b'));
    Write(root + u"sub\\deeper\\c", std::string(3, 'c'));
    Write(root + u".hidden\\d", std::string(1000, 'd'));
    Write(root + u"sub\\.x\\e", std::string(1000, 'e'));
    Write(root + u"empty", "");
    EXPECT_EQ(GetFolderSize(root), 123u);
    EXPECT_EQ(GetFolderSize(u"C:\\sizes"), 123u) << "without the backslash";
    EXPECT_EQ(GetFolderSize(u"C:\\missing\\"), 0u);
}

// Four of the eight names are to be listed. Left out are the "~$" file, the .bmp, the .htm and a
// folder whose own name ends in .html. The order is that of the lower-case names, where "_" comes
// before the letters.
TEST_F(ReportsBrowser, ListsReportsInLowerCaseWithTheSessionsTexts) {
    Write(kReportFolder + u"Report000.HTML", "x");
    Write(kReportFolder + u"Setup001.html", "x");
    Write(kReportFolder + u"~$port000.doc", "x");
    Write(kReportFolder + u"notes.DOC", "x");
    Write(kReportFolder + u"_SUMMARY.rtf", "x");
    Write(kReportFolder + u"Diagr000.bmp", "x");
    Write(kReportFolder + u"page.htm", "x");
    Write(kReportFolder + u"sub.html\\inner.html", "x");
    Write(kReportFolder + u"Prop.dat", Prop(2, 3725));
    Write(kReportFolder + u"Info.txt", Utf16(u"Линия <1>"));
    CString duration;
    // The expected text comes from the same conversion function, so the test checks that the
    // length stored in Prop.dat reaches the date line, not how a duration is worded.
    CL::PMGetDayHourMin(3725, duration, false);
    Run([&](CReports& dlg) {
        EXPECT_EQ(Listed(dlg), (std::vector<std::u16string>{u"_summary.rtf", u"notes.doc", u"report000.html",
                                                             u"setup001.html"}));
        // The first report is selected on opening; the open test relies on this, as it clicks Open
        // without choosing anything.
        EXPECT_EQ(::SendMessage(::GetDlgItem(dlg.m_hWnd, CReports::IDC_LIST), LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(Text(dlg, CReports::IDC_INSTRUMENT), u"Zentor Q-5 №0151201  ");
        EXPECT_EQ(Text(dlg, CReports::IDC_KIND), std::u16string(CDataD::thAllRegBg(2)));
        EXPECT_EQ(Text(dlg, CReports::IDC_DATE), u"[ 15/12/26 02:31:21  " + std::u16string(LPCTSTR(duration)) + u" ]");
        EXPECT_EQ(Text(dlg, CReports::IDC_COMMENT), u" Линия <1>");
        EXPECT_TRUE(Enabled(dlg, CReports::IDC_CLEAR));
        EXPECT_TRUE(Enabled(dlg, CReports::IDC_DELETE_ALL));
        // Only with the variable set is a picture saved; the forced redraw comes first so that the
        // controls are painted in it.
        if (const char* dir = std::getenv("Q5_COMMANDER_SCREENSHOT_DIR")) {
            ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/reports362.png");
        }
    });
    CString zero;
    CL::PMGetDayHourMin(0, zero, false);
    // Two ways to be bad: the right size with a kind that is refused (12 and -1), and a wrong size
    // of 7 or 9 bytes. Both give the same kind text.
    for (const std::string& bad : {Prop(12, 60), Prop(-1, 60), std::string("1234567"), std::string("123456789")}) {
        SCOPED_TRACE(bad.size());
        Write(kReportFolder + u"Prop.dat", bad);
        Run([&](CReports& dlg) {
            EXPECT_EQ(Text(dlg, CReports::IDC_KIND), u"НЕКОРРЕКТНО");
            // With a wrong size the length isn't used either, and the date line shows the duration
            // for 0.
            if (bad.size() != 8) {
                EXPECT_EQ(Text(dlg, CReports::IDC_DATE), u"[ 15/12/26 02:31:21  " + std::u16string(LPCTSTR(zero)) + u" ]");
            }
        });
    }
}

TEST_F(ReportsBrowser, TheTimerRefreshesTheListEveryTwoSecondsWhenTheSizeChanged) {
    // Set up before the dialog opens, so that the dialog's timer runs on this clock from the
    // start. Advance moves the time, and Pump then delivers the timer messages that have come due.
    q5::ScopedManualClock clock;
    Write(kReportFolder + u"Report000.html", "x");
    Run([&](CReports& dlg) {
        EXPECT_EQ(Listed(dlg).size(), 1u);
        // The folder grows from 1 byte to 7, but the list may change only at the timer's next
        // tick: 1999 ms is too early, 1 ms more makes the two seconds.
        Write(kReportFolder + u"Report001.html", "report");
        clock.Advance(1999);
        q5::test::Pump();
        EXPECT_EQ(Listed(dlg).size(), 1u) << "not before two seconds";
        clock.Advance(1);
        q5::test::Pump();
        EXPECT_EQ(Listed(dlg).size(), 2u);
        // A file of the same size in place of another: no refresh.
        fs::rename(Linux(kReportFolder + u"Report001.html"), Linux(kReportFolder + u"Report002.html"));
        clock.Advance(2000);
        q5::test::Pump();
        // The total is still 7 bytes, so the old name stays in the list although the file is now
        // Report002.html. The next write makes it 1 + 13 = 14 bytes, and the list is read again.
        EXPECT_EQ(Listed(dlg), (std::vector<std::u16string>{u"report000.html", u"report001.html"}));
        Write(kReportFolder + u"Report002.html", "longer report");
        clock.Advance(2000);
        q5::test::Pump();
        EXPECT_EQ(Listed(dlg), (std::vector<std::u16string>{u"report000.html", u"report002.html"}));
    });
}

TEST_F(ReportsBrowser, OpenStartsTheEditorOrWordWithTheQuotedPath) {
    Write(kReportFolder + u"Report 000.html", "x");
    Write(u"C:\\Tools\\editor.exe", "#!/bin/sh\n");
    const CString wordRoot = u"SOFTWARE\\Microsoft\\Office\\11.0\\Word\\InstallRoot";
    // Registers Word's folder as an installation would. The value's size is in bytes and includes
    // the terminator: "C:\Office" has 9 characters, so 2 * (9 + 1) = 20.
    auto setWord = [&](const char16_t* path) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, wordRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                         DWORD(2 * (std::char_traits<char16_t>::length(path) + 1)));
        ::RegCloseKey(key);
    };
    // The line holds only the argument, after a space, as the program is passed separately. The
    // quotes keep the space in "report 000.html" from splitting the path. The file name is in
    // lower case because it is taken from the list.
    const std::u16string quoted = u" \"" + std::u16string(LPCTSTR(kReportFolder)) + u"report 000.html\"";
    struct Case {
        const char* what;
        std::string defaults;      // "" none
        const char16_t* word;      // null: no Word
        // The Word folder is given both with and without a final backslash; either way exactly one
        // must stand before WINWORD.EXE.
        std::u16string program;    // empty: nothing started
    } cases[] = {
        {"the editor named", "HTMLEditor=C:\\Tools\\editor.exe\r\n", nullptr, u"C:\\Tools\\editor.exe"},
        {"no key: Word", "Other=1\r\n", u"C:\\Office", u"C:\\Office\\WINWORD.EXE"},
        {"a missing editor: Word", "HTMLEditor=C:\\Tools\\gone.exe\r\n", u"C:\\Office\\", u"C:\\Office\\WINWORD.EXE"},
        {"no default.txt: Word", "", u"C:\\Office", u"C:\\Office\\WINWORD.EXE"},
        {"no editor and no Word: nothing", "HTMLEditor=0\r\n", nullptr, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launcher.calls.clear();
        // Without this the "no default.txt" case would still see the file of the case before it.
        // Removing a file that isn't there is no error, so the first round passes too.
        fs::remove(Linux(u"C:\\Korvane\\Q5Cmd\\default.txt"));
        if (!c.defaults.empty())
            DefaultTxt(c.defaults);
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Office");
        if (c.word)
            setWord(c.word);
        Run([&](CReports& dlg) { Click(dlg, CReports::IDC_OPEN); });
        if (c.program.empty()) {
            EXPECT_TRUE(launcher.calls.empty());
            continue;
        }
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].program, c.program);
        EXPECT_EQ(launcher.calls[0].line, quoted);
    }
    // None of the five cases showed a message box, not even the last, where neither an editor nor
    // Word was found.
    EXPECT_EQ(boxes.Count(), 0u);
    // A start that fails says so with the path.
    DefaultTxt("HTMLEditor=C:\\Tools\\editor.exe\r\n");
    launcher.result = FALSE;
    Run([&](CReports& dlg) { Click(dlg, CReports::IDC_OPEN); });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0],
              u"Не удалось запустить: " + std::u16string(LPCTSTR(kReportFolder)) + u"report 000.html");
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONERROR);
}

// The second round writes _SUMMARY.rtf again while _SUMMARY_00.rtf still exists, so the next free
// number, 01, must be taken and the older summary kept. _SUMMARY.html goes with the other pages:
// it is the .rtf ending that saves a file.
TEST_F(ReportsBrowser, ClearKeepsInfoPropAndRtfAndMovesTheSummaryAside) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const char16_t* name : {u"Report000.html", u"Report000.bmp", u"_SUMMARY.html", u"Info.txt", u"Prop.dat",
                                     u"notes.rtf", u"_SUMMARY.rtf"})
            Write(kReportFolder + name, "x");
        Write(kReportFolder + u"sub\\keep.html", "x");
        Run([&](CReports& dlg) {
            Click(dlg, CReports::IDC_CLEAR);
            std::vector<std::u16string> listed = {u"_summary_00.rtf", u"notes.rtf"};
            if (round == 1)
                listed.insert(listed.begin() + 1, u"_summary_01.rtf");
            EXPECT_EQ(Listed(dlg), listed);
        });
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(Linux(kReportFolder)))
            left.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order. Sorted by bytes, capitals and "_" come before
        // small letters, so _SUMMARY_01.rtf belongs at index 3, right after _SUMMARY_00.rtf.
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"Info.txt", "Prop.dat", "_SUMMARY_00.rtf", "notes.rtf", "sub"};
        if (round == 1)
            expected.insert(expected.begin() + 3, "_SUMMARY_01.rtf");
        EXPECT_EQ(left, expected);
    }
}

TEST_F(ReportsBrowser, DeleteAllAsksAndRemovesTheFolderAndItsEmptyParents) {
    Write(kReportFolder + u"Report000.html", "x");
    Write(kReportFolder + u"sub\\x.bmp", "x");
    // The answer is queued before the click, since the question is asked and answered inside it.
    // After No the report must still be there; the second run answers Yes.
    boxes.Script({IDNO});
    Run([&](CReports& dlg) { Click(dlg, CReports::IDC_DELETE_ALL); });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Вы действительно хотите удалить всё содержимое папки ?");
    EXPECT_TRUE(fs::exists(Linux(kReportFolder + u"Report000.html")));
    boxes.Script({IDYES});
    Run([&](CReports& dlg) {
        Click(dlg, CReports::IDC_DELETE_ALL);
        // Checked while the dialog is still open: the list is emptied by the command itself, not
        // by opening the browser again.
        EXPECT_TRUE(Listed(dlg).empty());
    });
    EXPECT_FALSE(fs::exists(Linux(kReportFolder)));
    EXPECT_FALSE(fs::exists(Linux(u"C:\\Korvane\\Q5Archive\\Reports"))) << "the empty parents go too";
    EXPECT_TRUE(fs::exists(Linux(kReportSession))) << "the session stays";
}

// A session outside the archive has its reports in its own folder: the
// folder commands would delete the session's data, so they are off.
TEST_F(ReportsBrowser, OutsideTheArchiveClearAndDeleteAreDisabledAndDoNothing) {
    const CString outside = u"C:\\Sessions\\2026_12\\2026_12_15\\02_31_21\\";
    g.m_SessionFolder = outside;
    Write(outside + u"TwoCanalSetup.ini", "data");
    Write(outside + u"Report000.html", "x");
    // Yes is ready for both commands, so if either did ask, the files would be deleted and the
    // checks below would fail.
    boxes.Script({IDYES, IDYES});
    Run([&](CReports& dlg) {
        EXPECT_EQ(Listed(dlg), std::vector<std::u16string>{u"report000.html"});
        EXPECT_FALSE(Enabled(dlg, CReports::IDC_CLEAR));
        // The two commands are then sent straight to the dialog, because a click on a disabled
        // button does nothing. This shows that the handlers themselves refuse, without even
        // asking.
        EXPECT_FALSE(Enabled(dlg, CReports::IDC_DELETE_ALL));
        ::SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(CReports::IDC_CLEAR, BN_CLICKED), 0);
        ::SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(CReports::IDC_DELETE_ALL, BN_CLICKED), 0);
    });
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(fs::exists(Linux(outside + u"TwoCanalSetup.ini")));
    EXPECT_TRUE(fs::exists(Linux(outside + u"Report000.html")));
    // The archive's reports folder itself is no session's either.
    EXPECT_FALSE(IsReportsArchiveFolder(u"C:\\Korvane\\Q5Archive\\Reports\\"));
    EXPECT_TRUE(IsReportsArchiveFolder(kReportFolder));
}

} // namespace
