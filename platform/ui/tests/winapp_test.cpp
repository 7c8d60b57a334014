// The application object: its name, resources, wait cursor and the run of
// InitInstance and the message loop.
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class CTestApp : public CWinApp {
public:
    explicit CTestApp(bool start) : CWinApp(u"Проба"), m_start(start) {}
    BOOL InitInstance() override {
        ++inits;
        if (!m_start) return FALSE;
        ::PostQuitMessage(7);
        return TRUE;
    }
    int ExitInstance() override {
        ++exits;
        return CWinApp::ExitInstance() + 100;
    }
    void DoWaitCursor(int code) override {
        waits += code;
        CWinApp::DoWaitCursor(code);
    }
    int inits = 0, exits = 0, waits = 0;

private:
    bool m_start;
};

TEST(WinApp, RunsInitInstanceThenTheLoopOrEndsAtOnce) {
    struct Case {
        bool start;
        int code;  // what the program's entry point returns
    } cases[] = {{true, 107}, {false, 100}};
    for (const Case& c : cases) {
        CTestApp app(c.start);
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(q5::ui::RunApplication(), c.code);
        EXPECT_EQ(app.inits, 1);
        EXPECT_EQ(app.exits, 1);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(q5::ui::RunApplication(), -1);
}

TEST(WinApp, CommandLineOfAProgramStartedFromAShellIsItsArgumentsJoined) {
    // ctest starts this program with arguments of its own.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    ASSERT_FALSE(args.empty());
    std::string rest;
    for (std::size_t i = 1; i < args.size(); ++i) rest += (i > 1 ? " " : "") + args[i];
    CTestApp app(false);
    EXPECT_EQ(q5::ToUtf8(app.m_lpCmdLine), rest);
    EXPECT_EQ(q5::ToUtf8(GetCommandLine()), args[0] + (rest.empty() ? "" : " " + rest));
}

TEST(WinApp, NameIconsAndTheWaitCursorGoThroughTheApp) {
    CTestApp app(false);
    EXPECT_EQ(std::u16string(app.m_pszAppName), u"Проба");
    EXPECT_NE(app.m_pszExeName[0], u'\0');
    q5::RegisterIconResource(359, q5::Raster(16, 16, 0x00FF00));
    EXPECT_EQ(app.LoadIcon(359), LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(359)));
    EXPECT_NE(app.LoadIcon(359), nullptr);
    EXPECT_EQ(app.LoadStandardCursor(IDC_WAIT), LoadCursor(nullptr, IDC_WAIT));
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    wnd.BeginWaitCursor();
    EXPECT_EQ(app.waits, 1);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    wnd.EndWaitCursor();
    EXPECT_EQ(app.waits, 0);
    EXPECT_EQ(q5::ui::WaitCursorCount(), 0);
    wnd.DestroyWindow();
    app.SetRegistryKey(u"Local AppWizard-Generated Applications");
    EXPECT_EQ(std::u16string(app.m_pszRegistryKey), u"Local AppWizard-Generated Applications");
}

} // namespace
