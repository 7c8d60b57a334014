// The SDL display shows the screen: a smoke test that runs where an X
// display exists (CI runs the tests under Xvfb) and is skipped elsewhere.
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>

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
    q5::SetMainWindow(red.m_hWnd);
    red.SetWindowText(u"Программа");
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

} // namespace
