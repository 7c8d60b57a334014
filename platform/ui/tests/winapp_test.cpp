// The application object: its name, resources, wait cursor and the run of
// InitInstance and the message loop.
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// An application that counts its own calls. The start flag picks one of two ends: InitInstance
// posts a quit message and lets the loop run, or refuses and the loop is skipped.
class CTestApp : public CWinApp {
public:
    explicit CTestApp(bool start) : CWinApp(u"Проба"), m_start(start) {}
    BOOL InitInstance() override {
        ++inits;
        if (!m_start) return FALSE;
        ::PostQuitMessage(7);
        // The quit message is already queued here, so the loop ends with 7 instead of waiting for
        // input that no test sends.
        return TRUE;
    }
    int ExitInstance() override {
        ++exits;
        // The added 100 proves that the program's code passes through this override: 7 from the
        // quit message becomes 107, and a refused start becomes 0 + 100.
        return CWinApp::ExitInstance() + 100;
    }
    void DoWaitCursor(int code) override {
        // The code is a signed step, 1 to begin and -1 to end, so a balanced pair brings waits
        // back to 0. The base call keeps the real cursor working.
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
    // The application of the last pass is already destroyed, so none is current and running one
    // fails with -1.
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(q5::ui::RunApplication(), -1);
}

TEST(WinApp, CommandLineOfAProgramStartedFromAShellIsItsArgumentsJoined) {
    // ctest starts this program with arguments of its own.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    // The kernel ends each argument with a NUL byte, so splitting there keeps spaces inside an
    // argument.
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    ASSERT_FALSE(args.empty());
    std::string rest;
    // Starts at 1 to leave out the program's name; the arguments "t", "a", "b" give "a b", with no
    // leading space.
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
    // Two null handles would pass the comparison above, so the handle itself is checked too.
    EXPECT_NE(app.LoadIcon(359), nullptr);
    EXPECT_EQ(app.LoadStandardCursor(IDC_WAIT), LoadCursor(nullptr, IDC_WAIT));
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Called on a window, yet it must arrive at the application's DoWaitCursor, which is what
    // waits shows.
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

// The main window shown on the application's thread becomes the program's
// main window (the display's title follows its caption) until it is
// destroyed; a message box of AfxMessageBox carries the application's title.
class CMainWindowApp : public CWinApp {
public:
    CMainWindowApp() : CWinApp(u"Проба") {}
    BOOL InitInstance() override {
        q5::test::MessageBoxRecorder boxes;
        CWnd main;
        main.CreateEx(0, nullptr, u"Главное окно", WS_POPUP | WS_CAPTION, 0, 0, 200, 100, nullptr, nullptr);
        m_pMainWnd = &main;
        // Read after m_pMainWnd is set but before the window is shown: setting the pointer alone
        // must not make it the main window.
        beforeShown = q5::GetMainWindow();
        main.ShowWindow(SW_SHOW);
        whileShown = q5::GetMainWindow() == main.m_hWnd;
        AfxMessageBox(u"Текст");
        // Changed between two boxes to show that the title is read when a box opens, not kept from
        // construction.
        m_pszAppName = u"Другое имя";
        AfxMessageBox(u"Текст");
        for (const q5::MessageBoxRequest& b : boxes.Boxes()) {
            captions.push_back(b.caption);
            owners.push_back(b.owner == main.m_hWnd);
        }
        main.DestroyWindow();
        // main is a local, so the pointer must be cleared before this method returns or it would
        // dangle.
        m_pMainWnd = nullptr;
        afterDestroyed = q5::GetMainWindow();
        return FALSE;
    }
    // Both start as a non-null value, so the test's null checks can pass only if InitInstance
    // really ran and stored its results.
    HWND beforeShown = HWND(1), afterDestroyed = HWND(1);
    bool whileShown = false;
    std::vector<std::u16string> captions;
    std::vector<bool> owners;
};

TEST(WinApp, ItsShownMainWindowIsTheProgramsAndItsTitleCaptionsTheBoxes) {
    CMainWindowApp app;
    q5::ui::RunApplication();
    EXPECT_EQ(app.beforeShown, nullptr);
    EXPECT_TRUE(app.whileShown);
    EXPECT_EQ(app.afterDestroyed, nullptr);
    EXPECT_EQ(app.captions, (std::vector<std::u16string>{u"Проба", u"Другое имя"}));
    EXPECT_EQ(app.owners, (std::vector<bool>{true, true}));
}

} // namespace
