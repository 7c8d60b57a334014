// The SDL display shows the screen: a smoke test on an X server of its own
// (Xvfb), skipped where none can be started.
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class CRed : public CWnd {
public:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(255, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRed, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(Display, SdlWindowShowsTheScreen) {
    q5::test::PrivateXServer x;
    if (!x.Running()) Q5_SKIP_WITHOUT_SETUP() << x.Error();
    q5::SetScreenSize(320, 240);
    ASSERT_TRUE(q5::ui::StartDisplay("sdl"));
    CRed red;
    ASSERT_TRUE(red.CreateEx(0, nullptr, u"red", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, nullptr, nullptr));
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    // The display thread shows a new frame every few tens of milliseconds;
    // each capture waits for the next one.
    q5::Raster shot;
    EXPECT_TRUE(q5::test::WaitUntil([&] { return q5::ui::CaptureDisplay(shot) && shot.Get(50, 30) == 0xFF0000u; }));
    EXPECT_EQ(shot.Width(), 320);
    EXPECT_TRUE(q5::WritePngFile(shot, ::testing::TempDir() + "display.png"));
    {
        // The window shows the system's wait cursor while one runs.
        CWaitCursor wait;
        EXPECT_TRUE(q5::test::WaitUntil([] { return q5::ui::DisplayCursor() == 32514; }));
    }
    EXPECT_TRUE(q5::test::WaitUntil([] { return q5::ui::DisplayCursor() != 32514; }));
    // The window carries the program's title: its main window's caption.
    red.SetWindowText(u"Программа");
    q5::SetMainWindow(red.m_hWnd);
    EXPECT_TRUE(q5::test::WaitUntil([] { return q5::ui::DisplayTitle() == "Программа"; }))
        << q5::ui::DisplayTitle();
    q5::SetMainWindow(nullptr);
    // Turned to portrait, the window takes the screen's new size.
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = DMDO_90;
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(q5::test::WaitUntil([&] { return q5::ui::CaptureDisplay(shot) && shot.Width() == 240; }));
    EXPECT_EQ(shot.Width(), 240);
    EXPECT_EQ(shot.Height(), 320);
    mode.dmDisplayOrientation = DMDO_0;
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
    q5::ui::StopDisplay();
    EXPECT_FALSE(q5::ui::DisplayIsShown());
}

// Waits, within a time bound, until the display's title is `title`.
bool TitleBecomes(const std::string& title) {
    return q5::test::WaitUntil([&] { return q5::ui::DisplayTitle() == title; });
}

// No window stands on the desktop before the program shows one: the display's
// window is made then, at the screen's size and with the program's own title
// (never an empty window under another name first). Its title says the
// program, and what the main window's caption says besides while it does.
TEST(Display, TheWindowComesWithTheProgramsOwnTitleAndSaysTheProgram) {
    q5::test::PrivateXServer x;
    if (!x.Running()) Q5_SKIP_WITHOUT_SETUP() << x.Error();
    q5::SetScreenSize(400, 300);
    ASSERT_TRUE(q5::ui::StartDisplay("sdl"));
    EXPECT_TRUE(q5::ui::DisplayIsShown());
    // A few of the display's frames pass with nothing shown: no window yet.
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < quiet) {
        q5::Raster shot;
        EXPECT_FALSE(q5::ui::CaptureDisplay(shot));
    }
    EXPECT_TRUE(q5::ui::DisplayTitles().empty());
    CRed main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"Программа", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    q5::SetMainWindow(main.m_hWnd);
    main.ShowWindow(SW_SHOW);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    ASSERT_TRUE(TitleBecomes("Программа"));
    q5::Raster shot;
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));
    EXPECT_EQ(shot.Width(), 400);
    EXPECT_EQ(shot.Height(), 300);
    // While a view runs the main window's caption names it.
    main.SetWindowText(u"Архив");
    EXPECT_TRUE(TitleBecomes("Программа - Архив"));
    main.SetWindowText(u"Программа");
    EXPECT_TRUE(TitleBecomes("Программа"));
    EXPECT_EQ(q5::ui::DisplayTitles(),
              (std::vector<std::string>{"Программа", "Программа - Архив", "Программа"}));
    q5::SetMainWindow(nullptr);
    main.DestroyWindow();
    q5::ui::StopDisplay();
}

// A program started while its X server refuses connections for a moment
// (one resetting as its last client left) asks again instead of running
// without a display: a listener in the server's place drops the program's
// first connection and leaves its socket behind refusing, then the server
// starts there.
TEST(Display, AnXServerThatRefusesAtFirstIsAskedAgain) {
    if (!q5::test::PrivateXServer().Running()) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ::mkdir("/tmp/.X11-unix", 01777);
    int number = 600;
    auto taken = [](int n) {
        return std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
               std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n));
    };
    while (taken(number)) ++number;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ASSERT_EQ(::listen(listener, 4), 0);
    std::optional<q5::test::PrivateXServer> server;
    bool refused = false;
    std::thread stand([&] {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 60000) == 1) {
            ::close(::accept(listener, nullptr, nullptr));
            refused = true;
        }
        ::close(listener);
        server.emplace(number);
    });
    const char* before = std::getenv("DISPLAY");
    const std::optional<std::string> old = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    q5::SetScreenSize(320, 240);
    const bool shown = q5::ui::StartDisplay("sdl");
    stand.join();
    EXPECT_TRUE(refused) << "the program never tried the refusing listener";
    EXPECT_TRUE(server->Running()) << server->Error();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(q5::ui::DisplayIsShown());
    q5::ui::StopDisplay();
    if (old)
        ::setenv("DISPLAY", old->c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    std::error_code ec;
    if (!server->Running()) std::filesystem::remove(path, ec);
}

} // namespace
