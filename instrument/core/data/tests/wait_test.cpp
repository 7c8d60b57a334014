// The wait window: created on first use from the main program's template,
// captioned and placed over the main window, hidden and reused, then closed.
#include "DataD.h"
#include "Wait.h"

#include <platform/clock.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr DWORD kNoWait = 0xFFFFFFFF;

class WaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main program owns template 378; the stand-in host registers the
        // real one, the tests a plain one of the same id.
        q5::ui::DialogTemplate t;
        t.id = CWait::IDD;
        t.style = WS_POPUP | WS_CAPTION | WS_BORDER;
        t.fontFace = u"Q5 Test Fixed";
        t.cx = 80;
        t.cy = 30;
        q5::ui::RegisterDialogTemplate(t);
        ASSERT_TRUE(main.CreateEx(0, nullptr, u"Zentor Q-5", WS_POPUP | WS_VISIBLE, 40, 20, 400, 300, nullptr,
                                  nullptr));
        q5::SetMainWindow(main.m_hWnd);
    }
    void TearDown() override {
        CDataD::PMEndWaitCursor();
        CDataD::CloseWait();
        q5::SetMainWindow(nullptr);
        main.DestroyWindow();
    }
    // The wait window of the process, or null.
    static HWND WaitWindow() {
        for (HWND h : q5::GetWindows(true)) {
            CWnd* object = CWnd::FromHandlePermanent(h);
            if (object && object->IsKindOf(RUNTIME_CLASS(CWait)))
                return h;
        }
        return nullptr;
    }
    static CRect RectOf(HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        return r;
    }
    // Centred across the main window, 16 below its centre line.
    void ExpectPlacedOverMain(HWND wait) {
        const CRect frame = RectOf(main.m_hWnd);
        const CRect own = RectOf(wait);
        EXPECT_EQ(own.left, frame.left + (frame.Width() - own.Width()) / 2);
        EXPECT_EQ(own.top, frame.top + (frame.Height() - own.Height()) / 2 + 16);
    }

    q5::ScopedManualClock clock{5000};
    CWnd main;
};

TEST_F(WaitTest, FirstBeginCreatesCaptionsPlacesAndShows) {
    EXPECT_EQ(WaitWindow(), nullptr);
    CDataD::PMBeginWaitCursor();
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 20000u);
    HWND wait = WaitWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(::IsWindowVisible(wait));
    EXPECT_TRUE(q5::GetWindowTitle(wait) == u"Zentor Q-5");
    const CRect own = RectOf(wait);
    EXPECT_GT(own.Width(), 0);
    EXPECT_GT(own.Height(), 0);
    ExpectPlacedOverMain(wait);
}

TEST_F(WaitTest, BeginsDoNotNestAndOneEndHidesTheKeptWindow) {
    CDataD::PMBeginWaitCursor();
    HWND wait = WaitWindow();
    ASSERT_NE(wait, nullptr);
    const CRect first = RectOf(wait);

    // A second begin while shown changes nothing, not even the place.
    clock.Advance(3000);
    main.MoveWindow(100, 60, 400, 300);
    CDataD::PMBeginWaitCursor();
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 20000u);
    EXPECT_EQ(RectOf(wait), first);

    CDataD::PMEndWaitCursor();
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), kNoWait);
    EXPECT_TRUE(::IsWindow(wait));
    EXPECT_FALSE(::IsWindowVisible(wait));

    // The next begin reuses the window and places it over the moved main window.
    clock.Advance(1000);
    CDataD::PMBeginWaitCursor();
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 24000u);
    EXPECT_EQ(WaitWindow(), wait);
    EXPECT_TRUE(::IsWindowVisible(wait));
    ExpectPlacedOverMain(wait);
}

TEST_F(WaitTest, CloseDestroysTheWindowAndTheNextBeginMakesANewOne) {
    CDataD::CloseWait();  // nothing to close
    CDataD::PMBeginWaitCursor();
    HWND wait = WaitWindow();
    ASSERT_NE(wait, nullptr);
    CDataD::PMEndWaitCursor();
    CDataD::CloseWait();
    EXPECT_FALSE(::IsWindow(wait));
    EXPECT_EQ(WaitWindow(), nullptr);
    CDataD::CloseWait();

    CDataD::PMBeginWaitCursor();
    EXPECT_NE(WaitWindow(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(WaitWindow()));
}

TEST_F(WaitTest, WithoutAMainWindowTheWaitStaysWhereItIs) {
    q5::SetMainWindow(nullptr);
    CDataD::PMBeginWaitCursor();
    HWND wait = WaitWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(::IsWindowVisible(wait));
    EXPECT_TRUE(q5::GetWindowTitle(wait).empty());
}

} // namespace

namespace {

// Runs what other threads carried to this one, as its message loop would.
void PumpOnce() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessage(&msg);
}

TEST_F(WaitTest, AWaitFromAnotherThreadIsShownAndHiddenByTheWindowThread) {
    // The worker neither waits for this thread nor touches the window: both
    // calls return while this thread is not looking at its messages.
    std::thread([] { CDataD::PMBeginWaitCursor(); }).join();
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 20000u);
    EXPECT_EQ(WaitWindow(), nullptr);

    PumpOnce();
    HWND wait = WaitWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(::IsWindowVisible(wait));
    ExpectPlacedOverMain(wait);

    std::thread([] { CDataD::PMEndWaitCursor(); }).join();
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), kNoWait);
    EXPECT_TRUE(::IsWindowVisible(wait));
    PumpOnce();
    EXPECT_FALSE(::IsWindowVisible(wait));

    // Begun and ended before this thread looked: nothing shows.
    std::thread([] {
        CDataD::PMBeginWaitCursor();
        CDataD::PMEndWaitCursor();
    }).join();
    PumpOnce();
    EXPECT_FALSE(::IsWindowVisible(wait));
}

} // namespace
