// The commander's help in the web browser through a fake launcher and a fake
// window finder: the help file's name and title, the browser's command line,
// a second request replacing the first browser, and the core's help request
// trying it before the help program.
#include "CmdHelp.h"
#include "ReportTestPaths.h"

#include "Address.h"
#include "CL.h"

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using report_test::Linux;
using report_test::Write;

// The full path expected in every start and existence check below; the fake only records it, so
// nothing needs to be installed there.
const std::u16string kBrowser = u"C:\\Program Files\\Internet Explorer\\IExplore.exe";

// Starts no process and touches no window: each call is written to log, so a test can compare the
// exact order of steps. FindTitled is the exception; it leaves only lookedFor and therefore never
// shows in an expected log.
struct FakeLauncher : CProgramLauncher {
    std::vector<std::u16string> log; // every call, in order
    bool exists = true;
    BOOL result = TRUE;
    HWND open = nullptr;             // the window the finder finds
    std::u16string lookedFor;
    int next = 1;
    bool ProgramExists(LPCTSTR program) override {
        log.push_back(u"exists " + std::u16string(program));
        return exists;
    }
    BOOL Start(LPCTSTR program, LPTSTR line, PROCESS_INFORMATION* pi) override {
        log.push_back(u"start " + std::u16string(program) + u"|" + line);
        // Handles are plain counters: the first start gets process 1, the second 2, which lets a
        // log entry such as "terminate 1" say which browser was ended. They are filled in even
        // when result is FALSE, so code that ignored the result would later try to end a browser
        // that never ran.
        pi->hProcess = reinterpret_cast<HANDLE>(std::intptr_t(next++));
        pi->hThread = reinterpret_cast<HANDLE>(std::intptr_t(100 + next));
        return result;
    }
    void Terminate(HANDLE process) override {
        log.push_back(u"terminate " + q5::FromUtf8(std::to_string(reinterpret_cast<std::intptr_t>(process))));
    }
    void CloseHandles(PROCESS_INFORMATION& pi) override {
        // The handle is logged before the structure is cleared; the other way round every entry
        // would read "close 0".
        log.push_back(u"close " + q5::FromUtf8(std::to_string(reinterpret_cast<std::intptr_t>(pi.hProcess))));
        pi = PROCESS_INFORMATION{};
    }
    HWND FindTitled(LPCTSTR title) override {
        lookedFor = title;
        return open;
    }
    void CloseWindow(HWND) override { log.push_back(u"close window"); }
    std::vector<std::u16string> Starts() const {
        std::vector<std::u16string> out;
        for (const auto& l : log)
            if (l.rfind(u"start ", 0) == 0)
                out.push_back(l.substr(6));
        return out;
    }
};

class CmdHelp : public ::testing::Test {
protected:
    void SetUp() override {
        CAddress::SetModulePath(kCommanderProgram);
        SetLauncher(&launcher);
        // The title and the last browser started are kept between calls, so without this reset
        // they would carry over from one test into the next.
        ResetHtmlHelp();
    }
    void TearDown() override {
        // The launcher is a member of this fixture, so the help code must let go of it before the
        // fixture is destroyed. The core's help hook is taken out as well, since one of the tests
        // installs it.
        SetLauncher(nullptr);
        ResetHtmlHelp();
        CL::SetHtmlHelp(nullptr);
        CAddress::SetModulePath(CString());
    }
    void HelpFile(const std::string& bytes, const char16_t* name = u"Q5CmdHelp.html") {
        Write(CString(u"C:\\Korvane\\Q5Cmd\\") + name, bytes);
    }
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    FakeLauncher launcher;
};

TEST_F(CmdHelp, TheTitleComesFromTheFirstThousandBytes) {
    struct Case {
        const char* what;
        std::string file;
        // Only what lies within the first 1,000 bytes counts, closing tag included. After 995
        // blanks the opening tag itself runs to byte 1,002. After 980 blanks the text ends at byte
        // 997, but its closing tag ends at 1,005, so there is no title either.
        std::u16string title;
    } cases[] = {
        {"blanks after the tag skipped, before the end kept", "<html><title>  Справка VN4 </title>",
         u"Справка VN4 - Microsoft Internet Explorer"},
        {"no title", "<html><head></head>", u""},
        {"no end of the title", "<title>open", u""},
        {"the tag past byte 1,000", std::string(995, ' ') + "<title>late</title>", u""},
        {"the title ending past byte 1,000", std::string(980, ' ') + "<title>late title</title>", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetHtmlHelp();
        // The literals are UTF-8 while the help page is read as code page 1251, so the text is
        // converted before it is written.
        HelpFile(q5::ToCp1251(q5::FromUtf8(c.file)));
        EXPECT_EQ(std::u16string(LPCTSTR(GetHelpWindowTitle())), c.title);
    }
    // Read once per run: a changed file keeps the first title.
    ResetHtmlHelp();
    HelpFile("<title>first</title>");
    // This call is what fixes the title; the file is replaced only afterwards, and the next call
    // must still answer "first".
    GetHelpWindowTitle();
    HelpFile("<title>second</title>");
    EXPECT_EQ(std::u16string(LPCTSTR(GetHelpWindowTitle())), u"first- Microsoft Internet Explorer");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CmdHelp, TheBrowserStartsOnTheFileAtTheUpperCaseTopic) {
    struct Case {
        const char* what;
        std::string defaults;  // "" none
        const char16_t* file;  // the help file placed
        const char16_t* topic;
        // The page's name is the help program's name with its extension replaced by html. A name
        // without a dot leaves nothing in front, so the file is plain "html". The topic is put in
        // upper case behind a #, except when it is a single character.
        std::u16string line;   // "" not started
    } cases[] = {
        {"the topic as an anchor", "", u"Q5CmdHelp.html", u"WinMain",
         u" file:///C:/Korvane/Q5Cmd/Q5CmdHelp.html#WINMAIN"},
        {"one character: no anchor", "", u"Q5CmdHelp.html", u"x", u" file:///C:/Korvane/Q5Cmd/Q5CmdHelp.html"},
        {"the help program's name with html", "HelpProgramName=Lumetra.exe\r\n", u"Lumetra.html", u"PrintView",
         u" file:///C:/Korvane/Q5Cmd/Lumetra.html#PRINTVIEW"},
        {"a name without a dot", "HelpProgramName=Lumetra\r\n", u"html", u"TuningAB",
         u" file:///C:/Korvane/Q5Cmd/html#TUNINGAB"},
        {"no help file", "", u"other.html", u"WinMain", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the previous case's default.txt and page; otherwise the last case could
        // still find a help file to open.
        fs::remove_all(Linux(u"C:\\Korvane\\Q5Cmd"));
        if (!c.defaults.empty())
            Write(u"C:\\Korvane\\Q5Cmd\\default.txt", c.defaults);
        HelpFile("<title>Help</title>", c.file);
        ResetHtmlHelp();
        launcher.log.clear();
        EXPECT_EQ(ShowHtmlHelp(c.topic), !c.line.empty());
        if (c.line.empty()) {
            EXPECT_TRUE(launcher.Starts().empty());
            continue;
        }
        EXPECT_EQ(launcher.Starts(), std::vector<std::u16string>{kBrowser + u"|" + c.line});
    }
    // The browser missing: nothing started.
    fs::remove_all(Linux(u"C:\\Korvane\\Q5Cmd"));
    HelpFile("<title>Help</title>");
    launcher.exists = false;
    launcher.log.clear();
    EXPECT_FALSE(ShowHtmlHelp(u"WinMain"));
    // The existence check must come first and be the only call, so that a missing browser leads to
    // no start, close or terminate.
    EXPECT_EQ(launcher.log, std::vector<std::u16string>{u"exists " + kBrowser});
}

TEST_F(CmdHelp, ASecondRequestClosesTheWindowAndEndsTheFirstBrowser) {
    HelpFile(q5::ToCp1251(u"<title>Справка</title>"));
    EXPECT_TRUE(ShowHtmlHelp(u"WinMain"));
    launcher.open = reinterpret_cast<HWND>(std::intptr_t(0x77));
    launcher.log.clear();
    EXPECT_TRUE(ShowHtmlHelp(u"WinSA"));
    EXPECT_EQ(launcher.lookedFor, u"Справка- Microsoft Internet Explorer");
    // The old window is closed and its process ended, with the handles released, before the new
    // browser starts. The handles have to be closed after the terminate, which still needs them.
    EXPECT_EQ(launcher.log, (std::vector<std::u16string>{
                                u"exists " + kBrowser, u"close window", u"terminate 1", u"close 1",
                                u"start " + kBrowser + u"| file:///C:/Korvane/Q5Cmd/Q5CmdHelp.html#WINSA"}));
    // A failed start is not recorded: the next request ends nothing.
    launcher.result = FALSE;
    launcher.open = nullptr;
    launcher.log.clear();
    // The fake has filled in handles for this start although it failed. If they were kept, the
    // next request would log a terminate, which the loop below rules out.
    EXPECT_FALSE(ShowHtmlHelp(u"WinSA"));
    launcher.result = TRUE;
    launcher.log.clear();
    EXPECT_TRUE(ShowHtmlHelp(u"WinSA"));
    for (const auto& l : launcher.log)
        EXPECT_NE(l.rfind(u"terminate", 0), 0u) << "nothing left to end";
}

TEST_F(CmdHelp, WithoutATitleNoWindowIsClosedAndALongPathIsNotCut) {
    HelpFile("<html>no title here</html>");
    // The finder would now return a window for whatever title it is given, so only the help code's
    // own check of the empty title can prevent the close.
    launcher.open = reinterpret_cast<HWND>(std::intptr_t(0x77));
    EXPECT_TRUE(ShowHtmlHelp(u"WinMain"));
    for (const auto& l : launcher.log)
        EXPECT_NE(l, u"close window") << "any window would do for an empty title";
    // A topic making the line longer than 300 characters is not opened cut short.
    launcher.log.clear();
    // The fixed part of the line, from the leading blank to the #, takes 41 characters, so with
    // this topic it would be 341 long. The request must be refused whole, because a cut address
    // would open the wrong place.
    EXPECT_FALSE(ShowHtmlHelp(std::u16string(300, u'A').c_str()));
    EXPECT_TRUE(launcher.Starts().empty());
}

TEST_F(CmdHelp, TheCoresHelpRequestTriesTheHtmlHelpFirst) {
    HelpFile(q5::ToCp1251(u"<title>Справка</title>"));
    // From here on the core's help request goes to the HTML page first, and only when that cannot
    // be shown to the help program.
    InstallHtmlHelp();
    CL::PM_ExecuteHelp(u"WinReport");
    EXPECT_EQ(launcher.Starts(),
              std::vector<std::u16string>{kBrowser + u"| file:///C:/Korvane/Q5Cmd/Q5CmdHelp.html#WINREPORT"});
    // Without the page the help program is started instead (none here: nothing).
    fs::remove(Linux(u"C:\\Korvane\\Q5Cmd\\Q5CmdHelp.html"));
    launcher.log.clear();
    CL::PM_ExecuteHelp(u"WinReport");
    // The fallback does not go through this launcher, so its log stays empty, and a help program
    // that is not there must not raise a message box.
    EXPECT_TRUE(launcher.Starts().empty());
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
