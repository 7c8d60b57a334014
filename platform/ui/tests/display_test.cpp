// The SDL display shows the screen: a smoke test that runs where an X
// display exists (CI runs the tests under Xvfb) and is skipped elsewhere.
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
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
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    q5::SetScreenSize(320, 240);
    ASSERT_TRUE(q5::ui::StartDisplay("sdl"));
    CRed red;
    ASSERT_TRUE(red.CreateEx(0, nullptr, u"red", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, nullptr, nullptr));
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    // The display thread shows a new frame every few tens of milliseconds.
    q5::Raster shot;
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) seen = q5::ui::CaptureDisplay(shot) && shot.Get(50, 30) == 0xFF0000u;
    EXPECT_TRUE(seen);
    EXPECT_EQ(shot.Width(), 320);
    EXPECT_TRUE(q5::WritePngFile(shot, ::testing::TempDir() + "display.png"));
    {
        // The window shows the system's wait cursor while one runs; each
        // capture waits for a frame of the display thread.
        CWaitCursor wait;
        for (int i = 0; i < 100 && q5::ui::DisplayCursor() != 32514; ++i) q5::ui::CaptureDisplay(shot);
        EXPECT_EQ(q5::ui::DisplayCursor(), 32514u);
    }
    for (int i = 0; i < 100 && q5::ui::DisplayCursor() == 32514; ++i) q5::ui::CaptureDisplay(shot);
    EXPECT_NE(q5::ui::DisplayCursor(), 32514u);
    // The window carries the program's title: its main window's caption.
    red.SetWindowText(u"Программа");
    q5::SetMainWindow(red.m_hWnd);
    for (int i = 0; i < 100 && q5::ui::DisplayTitle() != "Программа"; ++i) q5::ui::CaptureDisplay(shot);
    EXPECT_EQ(q5::ui::DisplayTitle(), "Программа");
    q5::SetMainWindow(nullptr);
    // Turned to portrait, the window takes the screen's new size.
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = DMDO_90;
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    for (int i = 0; i < 100 && shot.Width() != 240; ++i) q5::ui::CaptureDisplay(shot);
    EXPECT_EQ(shot.Width(), 240);
    EXPECT_EQ(shot.Height(), 320);
    mode.dmDisplayOrientation = DMDO_0;
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
    q5::ui::StopDisplay();
    EXPECT_FALSE(q5::ui::DisplayIsShown());
}

// Waits, within a time bound, until the display's title is `title`.
bool TitleBecomes(const std::string& title) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (q5::ui::DisplayTitle() != title && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return q5::ui::DisplayTitle() == title;
}

// No window stands on the desktop before the program shows one: the display's
// window is made then, at the screen's size and with the program's own title
// (never an empty window under another name first). Its title says the
// program, and what the main window's caption says besides while it does.
TEST(Display, TheWindowComesWithTheProgramsOwnTitleAndSaysTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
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

} // namespace
