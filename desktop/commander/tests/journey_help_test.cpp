// Help from a view of an imported session: F1 in the results tables sends
// the topic to the help program when its window is open (a copy of the help
// program as "Lumetra.exe" with its set in the program folder, as the
// program's scripts place it), else opens the commander's help page in the
// web browser at the topic (a fake launcher). Also: the headers and footers
// are read again after a session is loaded or unloaded.
#include "CommanderFixture.h"
#include "CmdHelp.h"
#include "CommanderViewResources.h"
#include "HeFo.h"
#include "Head.h"
#include "ReportsBrowser.h"

#include <platform/ipc.h>
#include <platform/process.h>
#include <platform/testing.h>

#include <chrono>
#include <thread>

namespace {

using namespace vn4_test;

struct FakeLauncher : CProgramLauncher {
    std::vector<std::pair<std::u16string, std::u16string>> started;
    bool ProgramExists(LPCTSTR) override { return true; }
    BOOL Start(LPCTSTR program, LPTSTR line, PROCESS_INFORMATION* pi) override {
        started.emplace_back(program, line);
        *pi = PROCESS_INFORMATION{};
        return TRUE;
    }
    void Terminate(HANDLE) override {}
    void CloseHandles(PROCESS_INFORMATION& pi) override { pi = PROCESS_INFORMATION{}; }
};

class JourneyHelp : public CommanderWithActions {
protected:
    void SetUp() override {
        CommanderWithActions::SetUp();
        actions[vn4::kTablesView.templateId] = [](HWND dialog) {
            // F1 as the user presses it in the view.
            ::PostMessage(dialog, WM_KEYDOWN, VK_F1, 0);
            Pump();
        };
        ResetHtmlHelp();
    }
    void TearDown() override {
        SetLauncher(nullptr);
        ResetHtmlHelp();
        CommanderWithActions::TearDown();
    }
    void Press(UINT id) {
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        Pump();
    }
    // The stand-in's E1 session placed in the archive and loaded.
    bool LoadE1() {
        const std::string e1 = RecordedSession("e1", "");
        if (e1.empty())
            return false;
        const CString session = Place(e1, "10_00_00", "2026_11_02");
        Select(session, 3, CodeOf(session));
        Pump();
        return m_dlg->Globals()->m_SessionFolder == session;
    }
};

TEST_F(JourneyHelp, F1InTheTablesOpensTheHelpPageAtTheTopicWithoutTheHelpProgram) {
    Open();
    ASSERT_TRUE(LoadE1());
    // The build's help page beside the program, as the installation has it.
    const std::string page = std::string(Q5_BIN_DIR) + "/Q5CmdHelp.html";
    ASSERT_TRUE(fs::exists(page));
    fs::copy_file(page, ProgramFile("Q5CmdHelp.html"));
    const auto bytes = ReadBytes(page);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<a name=\"WINREPORT\">"), std::string::npos) << "the topic's anchor is on the page";
    EXPECT_LT(text.find("</title>"), 1000u);
    FakeLauncher launcher;
    SetLauncher(&launcher);
    Press(CVN4DlgV::IDC_TABLES);
    ASSERT_EQ(opened, std::vector<UINT>{vn4::kTablesView.templateId});
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].first, u"C:\\Program Files\\Internet Explorer\\IExplore.exe");
    EXPECT_EQ(launcher.started[0].second, u" file:///C:/Korvane/Q5Cmd/Q5CmdHelp.html#WINREPORT");
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(JourneyHelp, F1InTheTablesSendsTheTopicToTheOpenHelpProgram) {
    // The help program and its set in the program folder.
    const std::string folder = m_roots.Drive('C') + "/Korvane/Q5Cmd";
    const std::string bin = Q5_BIN_DIR;
    ASSERT_TRUE(fs::exists(bin + "/lumetra"));
    fs::copy_file(bin + "/lumetra", folder + "/Lumetra.exe");
    fs::copy(bin + "/Lumetra", folder + "/Lumetra", fs::copy_options::recursive);
    for (const char* bmp : {"LumetraToolbar129.bmp", "LumetraIcon146.bmp", "LumetraIcon147.bmp"})
        fs::copy_file(bin + "/" + bmp, folder + "/" + bmp);
    const std::string log = m_roots.Root() + "/lumetra.txt";
    // The child takes the variables it starts with.
    ::setenv("Q5_DEBUG_OUTPUT", log.c_str(), 1);
    std::string shot;
    if (const char* dir = std::getenv("Q5_COMMANDER_SCREENSHOT_DIR")) {
        // The help program's screen some seconds on, for a look.
        shot = std::string(dir) + "/journey_help_lumetra.png";
        ::setenv("Q5_SCREENSHOT", shot.c_str(), 1);
        ::setenv("Q5_SCREENSHOT_AFTER", "8000", 1);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::u16string line = u"Lumetra.exe";
    ASSERT_TRUE(::CreateProcessW(u"C:\\Korvane\\Q5Cmd\\Lumetra.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &pi));
    for (const char* name : {"Q5_DEBUG_OUTPUT", "Q5_SCREENSHOT", "Q5_SCREENSHOT_AFTER"})
        ::unsetenv(name);
    HWND viewer = nullptr;
    EXPECT_TRUE(q5::test::WaitUntil([&] { return (viewer = ::FindWindow(nullptr, u"Help")) != nullptr; }));
    auto lastShown = [&] {
        std::ifstream in(log, std::ios::binary);
        std::string l, last;
        while (std::getline(in, l))
            if (l.rfind("Lumetra: part ", 0) == 0)
                last = l;
        return last;
    };
    if (viewer) {
        ::SendMessage(viewer, WM_NULL, 0, 0);
        Open();
        EXPECT_TRUE(LoadE1());
        FakeLauncher launcher;
        SetLauncher(&launcher);
        Press(CVN4DlgV::IDC_TABLES);
        EXPECT_EQ(opened, std::vector<UINT>{vn4::kTablesView.templateId});
        EXPECT_TRUE(launcher.started.empty()) << "no browser while the help program is open";
        const std::string shown = lastShown();
        EXPECT_EQ(shown.substr(shown.rfind(' ') + 1), "WinReport") << shown;
        if (shot.empty())
            ::SendMessage(viewer, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), DWORD(WAIT_OBJECT_0));
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    if (!shot.empty()) {
        EXPECT_TRUE(fs::exists(shot));
    }
}

// Another session's "HeFo.ini" must not stay in force.
TEST_F(JourneyHelp, LoadingOrUnloadingASessionReadsTheHeadersAgain) {
    Open();
    g_HeFo.bLoaded = true;
    ASSERT_TRUE(LoadE1());
    EXPECT_FALSE(g_HeFo.bLoaded) << "after loading";
    const CString session = m_dlg->Globals()->m_SessionFolder;
    WriteBytes(Linux(session + u"HeFo.ini"), std::string(2412, '\0').data(), 2412);
    tagHeFo own{};
    own.Entry[0].szText[0] = u'S';
    WriteBytes(Linux(session + u"HeFo.ini"), &own, sizeof own);
    LoadHeFo(m_dlg->Globals());
    EXPECT_EQ(g_HeFo.Text(0), CString(u"S"));
    Press(CVN4DlgV::IDC_UNLOAD);
    EXPECT_TRUE(m_dlg->Globals()->m_SessionFolder.IsEmpty());
    EXPECT_FALSE(g_HeFo.bLoaded) << "after unloading";
    LoadHeFo(m_dlg->Globals());
    EXPECT_EQ(g_HeFo.Text(0), CString()) << "the session's file is no longer read";
}

// The main window's commands open the editor and the browser.
TEST_F(JourneyHelp, TheMainWindowOpensTheEditorAndTheReportsBrowser) {
    Open();
    m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CVN4DlgV::ID_HEAD_FOOT, 0), 0);
    Pump();
    Press(CVN4DlgV::IDC_REPORTS);
    EXPECT_EQ(opened, (std::vector<UINT>{CHead::IDD, CReports::IDD}));
}

} // namespace
