// The SDL display shows the screen: a smoke test on an X server of its own
// (Xvfb), skipped where none can be started.
#include <platform/testing.h>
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
    q5::test::PrivateXServer x;
    if (!x.Running()) GTEST_SKIP() << x.Error();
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
    q5::SetMainWindow(red.m_hWnd);
    red.SetWindowText(u"Программа");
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

} // namespace
