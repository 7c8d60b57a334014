// The SDL display on a desktop: each top-level window is a window of the
// desktop, read back as the user's tools read it (the X library, on an Xvfb
// of the test's own, with and without a window manager); the screen is the
// desktop's work area; the desktop's mouse, keys and window manager reach
// the windows; only what changed is sent; a lost X server closes the
// program. Skipped where no Xvfb can be started.
#include "../child_process.h"

#include <platform/input_script.h>
#include <platform/signals.h>
#include <platform/testing.h>
#include <platform/ui.h>
#include <platform/x_desktop_testing.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using q5::test::XDesktop;
using q5::test::XWindowSeen;

constexpr COLORREF kContent = RGB(0, 160, 80);

// A top-level window painted in one colour, which records what reaches it.
class CDesk : public CWnd {
public:
    CDesk(const char16_t* title, DWORD style, DWORD exStyle, RECT r, CWnd* owner = nullptr) {
        CreateEx(exStyle, AfxRegisterWndClass(0), title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 owner ? owner->m_hWnd : nullptr, nullptr);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_PAINT) {
            CPaintDC dc(this);
            CRect r;
            GetClientRect(&r);
            dc.FillSolidRect(&r, m_colour);
            return 0;
        }
        if (msg == WM_LBUTTONDOWN) m_clicks.push_back(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        if (msg == WM_KEYDOWN) m_keys.push_back(UINT(w));
        if (msg == WM_DISPLAYCHANGE) m_displayChange = SIZE{LOWORD(DWORD_PTR(l)), HIWORD(DWORD_PTR(l))};
        if (msg == WM_CLOSE) {
            ++m_closes;
            return 0;  // kept: the test looks at it further
        }
        return CWnd::WindowProc(msg, w, l);
    }
    COLORREF m_colour = kContent;
    std::vector<POINT> m_clicks;
    std::vector<UINT> m_keys;
    SIZE m_displayChange{0, 0};
    int m_closes = 0;
};

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Pumps this thread's messages until `done` holds (a bound of real time).
template <class Done>
bool PumpUntil(Done&& done) {
    return q5::test::WaitUntil([&] {
        Pump();
        return done();
    });
}

// The shown window of this process with that title.
const XWindowSeen* Seen(const std::vector<XWindowSeen>& windows, const std::string& title) {
    for (const XWindowSeen& w : windows)
        if (w.title == title) return &w;
    return nullptr;
}

bool PlacedAt(XDesktop& x, const std::string& title, int left, int top, int width, int height) {
    const auto mine = x.Of(getpid());
    const XWindowSeen* w = Seen(mine, title);
    return w && w->x == left && w->y == top && w->width == width && w->height == height;
}

// The X server's pixel of a window (the X library's own read).
std::uint32_t PixelOf(XDesktop& x, const std::string& title, int px, int py) {
    const auto mine = x.Of(getpid());
    const XWindowSeen* w = Seen(mine, title);
    if (!w) return 0xFFFFFFFF;
    int width = 0, height = 0;
    const auto pixels = x.Pixels(w->id, width, height);
    if (px >= width || py >= height) return 0xFFFFFFFF;
    return pixels[std::size_t(py) * std::size_t(width) + std::size_t(px)];
}

// What the desktop shows, for a failure's message.
std::string Shows(XDesktop& x) {
    std::string text;
    for (const XWindowSeen& w : x.TopLevel())
        if (w.pid)
            text += "\"" + w.title + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
                    std::to_string(w.x) + "+" + std::to_string(w.y) + (w.viewable ? " shown" : " hidden") + "\n";
    return text;
}

class DesktopDisplay : public ::testing::Test {
protected:
    void TearDown() override {
        q5::SetMainWindow(nullptr);
        q5::ui::StopDisplay();
    }
    // An X server of the test's own, with the work area a panel leaves.
    bool Start(const char* screen, bool panel) {
        m_server = std::make_unique<q5::test::PrivateXServer>(-1, screen);
        if (!m_server->Running()) return false;
        m_x = std::make_unique<XDesktop>();
        if (panel) m_x->SetWorkArea(0, 24, m_x->Width(), m_x->Height() - 24);
        return m_x->Connected();
    }
    std::unique_ptr<q5::test::PrivateXServer> m_server;
    std::unique_ptr<XDesktop> m_x;
};

constexpr DWORD kCaptioned = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Each shown top-level window is a window of the desktop of its own size at
// its place (the screen's (0, 0) at the work area's corner), with its title;
// a dialog stands for its owner, a menu above everything without the window
// manager; nothing else of the program stands on the desktop, and a window
// hidden or destroyed leaves it.
TEST_F(DesktopDisplay, EachTopLevelWindowIsADesktopWindowWhereTheProgramPlacesIt) {
    if (!Start("800x600x24", true)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    const SIZE screen = q5::GetScreenSize();
    EXPECT_EQ(screen.cx, 800);
    EXPECT_EQ(screen.cy, 576);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 576);
    CDesk main(u"Главное", kCaptioned | WS_VISIBLE, 0, RECT{40, 30, 340, 230});
    q5::SetMainWindow(main.m_hWnd);
    CDesk dialog(u"Диалог", kCaptioned | WS_VISIBLE, 0, RECT{100, 120, 300, 220}, &main);
    CDesk menu(u"Меню", WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW, RECT{60, 70, 140, 130}, &main);
    ASSERT_TRUE(PumpUntil([&] { return m_x->Of(getpid()).size() == 3; }));
    EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Главное", 40, 54, 300, 200); }));
    EXPECT_TRUE(PlacedAt(*m_x, "Диалог", 100, 144, 200, 100));
    const auto mine = m_x->Of(getpid());
    const XWindowSeen* m = Seen(mine, "Главное");
    const XWindowSeen* d = Seen(mine, "Диалог");
    ASSERT_TRUE(m && d);
    EXPECT_EQ(m->type, "_NET_WM_WINDOW_TYPE_NORMAL");
    EXPECT_EQ(m->transientFor, 0u);
    EXPECT_FALSE(m->overrideRedirect);
    EXPECT_EQ(d->type, "_NET_WM_WINDOW_TYPE_DIALOG");
    EXPECT_EQ(d->transientFor, m->id);
    const auto popup = std::find_if(mine.begin(), mine.end(), [](const XWindowSeen& w) { return w.overrideRedirect; });
    ASSERT_NE(popup, mine.end());
    EXPECT_EQ(popup->x, 60);
    EXPECT_EQ(popup->y, 94);
    EXPECT_EQ(popup->width, 80);
    // The window shows the program's drawing (where the dialog and the menu
    // leave it uncovered): its caption at the top, its client area below, no
    // field of another colour around it.
    EXPECT_TRUE(PumpUntil([&] { return PixelOf(*m_x, "Главное", 280, 150) == q5::PixelFromColor(kContent); }));
    EXPECT_EQ(PixelOf(*m_x, "Главное", 150, 8), q5::PixelFromColor(GetSysColor(COLOR_ACTIVECAPTION)));
    EXPECT_EQ(PixelOf(*m_x, "Главное", 0, 100), q5::PixelFromColor(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(PixelOf(*m_x, "Главное", 299, 199), q5::PixelFromColor(GetSysColor(COLOR_WINDOWFRAME)));
    // The program moves and sizes its window; the desktop's follows.
    main.MoveWindow(200, 300, 250, 150);
    EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Главное", 200, 324, 250, 150); }));
    // A new title reaches the desktop.
    dialog.SetWindowText(u"Другой");
    EXPECT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), "Другой") != nullptr; }));
    dialog.ShowWindow(SW_HIDE);
    menu.DestroyWindow();
    EXPECT_TRUE(PumpUntil([&] { return m_x->Of(getpid()).size() == 1; }));
    dialog.DestroyWindow();
    main.DestroyWindow();
    EXPECT_TRUE(PumpUntil([&] { return m_x->Of(getpid()).empty(); }));
}

// The desktop's mouse and keyboard reach the window under them as the
// layer's own input does; a drag by the caption moves the window and the
// desktop's with it; the desktop's close is the window's close.
TEST_F(DesktopDisplay, TheDesktopsMouseAndKeysReachTheWindows) {
    if (!Start("800x600x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Окно", kCaptioned | WS_VISIBLE, 0, RECT{100, 100, 400, 300});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 100, 100, 300, 200); }));
    // The client area begins below the border and the caption.
    RECT client{};
    main.GetClientRect(&client);
    POINT origin{0, 0};
    main.ClientToScreen(&origin);
    m_x->Click(origin.x + 30, origin.y + 40);
    ASSERT_TRUE(PumpUntil([&] { return !main.m_clicks.empty(); }));
    EXPECT_EQ(main.m_clicks.front().x, 30);
    EXPECT_EQ(main.m_clicks.front().y, 40);
    m_x->Tap("F1");
    EXPECT_TRUE(PumpUntil([&] { return std::count(main.m_keys.begin(), main.m_keys.end(), VK_F1) == 1; }));
    // Dragged by the caption 150 to the right, 80 down, in steps as a hand
    // does (from a thread of its own: the drag's loop holds this one).
    std::atomic<bool> dragged{false};
    std::thread hand([&] {
        XDesktop x;
        x.MoveTo(200, 110);
        x.Button(1, true);
        for (int i = 1; i <= 5; ++i) {
            x.MoveTo(200 + 30 * i, 110 + 16 * i);
            q5::test::WaitUntil([&] { return PlacedAt(x, "Окно", 100 + 30 * i, 100 + 16 * i, 300, 200); });
        }
        x.Button(1, false);
        x.Sync();
        dragged = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return dragged.load(); }));
    hand.join();
    EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 250, 180, 300, 200); }));
    RECT moved{};
    main.GetWindowRect(&moved);
    EXPECT_EQ(moved.left, 250);
    EXPECT_EQ(moved.top, 180);
    // The desktop's close (a task list, a key of the window manager).
    const auto mine = m_x->Of(getpid());
    const XWindowSeen* w = Seen(mine, "Окно");
    ASSERT_TRUE(w);
    m_x->Close(w->id);
    EXPECT_TRUE(PumpUntil([&] { return main.m_closes == 1; }));
    main.DestroyWindow();
}

// A program slow to take its input (a loaded machine) still ends a drag by
// the caption where the button came up: neither a click after the release
// nor a release that reached the caption before the move began moves it on.
TEST_F(DesktopDisplay, ASlowProgramsDragEndsWhereTheButtonCameUp) {
    if (!Start("800x600x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Окно", kCaptioned | WS_VISIBLE, 0, RECT{100, 100, 400, 300});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 100, 100, 300, 200); }));
    std::atomic<bool> done{false};
    std::thread hand([&] {
        XDesktop x;
        x.MoveTo(200, 110);
        x.Button(1, true);
        for (int i = 1; i <= 5; ++i) x.MoveTo(200 + 30 * i, 110 + 16 * i);
        x.Button(1, false);
        x.Click(150, 250);  // on, within the window where it still stands
        x.Sync();
        done = true;
    });
    // The program answers only what the display asks it (where a point
    // lies) until the display has given it the click.
    POINT p{};
    EXPECT_TRUE(q5::test::WaitUntil([&] {
        MSG m;
        PeekMessage(&m, nullptr, WM_APP + 7, WM_APP + 7, PM_NOREMOVE);
        GetCursorPos(&p);
        return done && p.x == 150 && p.y == 250;
    })) << p.x << "," << p.y;
    hand.join();
    EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 250, 180, 300, 200); }));
    RECT moved{};
    main.GetWindowRect(&moved);
    EXPECT_EQ(moved.left, 250);
    EXPECT_EQ(moved.top, 180);
    main.DestroyWindow();
}

// The screen is the work area; when a panel comes or goes the program hears
// of a screen of the new size (WM_DISPLAYCHANGE), and a window that the new
// screen cuts moves back onto it.
TEST_F(DesktopDisplay, TheScreenIsTheWorkAreaAndItsChangeIsTold) {
    if (!Start("800x600x24", true)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    ASSERT_EQ(q5::GetScreenSize().cy, 576);
    CDesk main(u"Окно", kCaptioned | WS_VISIBLE, 0, RECT{0, 476, 300, 576});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 0, 500, 300, 100); }));
    m_x->SetWorkArea(0, 0, 800, 500);
    ASSERT_TRUE(PumpUntil([&] { return main.m_displayChange.cy != 0; }));
    EXPECT_EQ(main.m_displayChange.cx, 800);
    EXPECT_EQ(main.m_displayChange.cy, 500);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 500);
    RECT r{};
    main.GetWindowRect(&r);
    EXPECT_EQ(r.top, 400);
    EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 0, 400, 300, 100); }));
    main.DestroyWindow();
}

// Only what changed is sent: a part painted anew goes out with the frame
// that its paint draws, and with nothing changed nothing goes out.
TEST_F(DesktopDisplay, OnlyWhatChangedIsSent) {
    if (!Start("800x600x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Окно", WS_POPUP | WS_VISIBLE, 0, RECT{10, 10, 410, 310});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return PixelOf(*m_x, "Окно", 5, 5) == q5::PixelFromColor(kContent); }));
    q5::Raster shot;
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));  // each capture comes after the display's next turn
    const std::uint64_t before = q5::ui::DisplayPixelsSent();
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));
    EXPECT_EQ(q5::ui::DisplayPixelsSent(), before) << "sent with nothing changed";
    main.m_colour = RGB(200, 30, 30);
    RECT part{100, 50, 130, 60};
    main.InvalidateRect(&part);
    main.UpdateWindow();
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));
    EXPECT_EQ(q5::ui::DisplayPixelsSent() - before, 30u * 10u);
    EXPECT_EQ(shot.Get(10 + 115, 10 + 55), q5::PixelFromColor(RGB(200, 30, 30)));
    EXPECT_EQ(shot.Get(10 + 95, 10 + 55), q5::PixelFromColor(kContent));
    EXPECT_TRUE(PumpUntil([&] { return PixelOf(*m_x, "Окно", 115, 55) == q5::PixelFromColor(RGB(200, 30, 30)); }));
    main.DestroyWindow();
}

// However quickly the program changes its windows, the display sleeps
// through none of the changes: the last one reaches the desktop.
TEST_F(DesktopDisplay, NoChangeIsSleptThrough) {
    if (!Start("800x600x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Окно", kCaptioned | WS_VISIBLE, 0, RECT{10, 10, 410, 310});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return m_x->Of(getpid()).size() == 1; }));
    CDesk other(u"Другое", kCaptioned | WS_VISIBLE, 0, RECT{420, 10, 620, 210});
    std::string last;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 200; ++i) {
            last = "Окно " + std::to_string(round) + "." + std::to_string(i);
            other.SetWindowText(q5::FromUtf8(last).c_str());
        }
        ASSERT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), last) != nullptr; })) << "round " << round;
    }
    other.DestroyWindow();
    main.DestroyWindow();
}

// An input script's `wait` ends once the display has sent the window to the
// desktop, so that the next step acts on what the user sees: with the X
// server held a moment (a loaded machine), the click comes only after the
// window's whole picture went out.
TEST_F(DesktopDisplay, AScriptActsOnAWindowOnlyOnceTheDesktopShowsIt) {
    if (!Start("800x600x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Окно", kCaptioned | WS_VISIBLE, 0, RECT{10, 10, 410, 310});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return PixelOf(*m_x, "Окно", 5, 5) != 0xFFFFFFFF; }));
    q5::Raster shot;
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));  // the display has sent all it had
    const std::uint64_t before = q5::ui::DisplayPixelsSent();
    q5::test::TempRoots roots;
    const std::string script = roots.Root() + "/late.txt";
    std::ofstream(script) << "wait \"Поздний\" 20000\nclick 10 10\n";
    std::vector<std::string> errors;
    // The script runs from this thread's next idle turn (in the loop below).
    ASSERT_TRUE(q5::ui::StartInputScript(script, [&](const std::string& m) { errors.push_back(m); }));
    // The X server stops before the window is shown and goes on a moment later.
    ASSERT_EQ(::kill(m_server->Pid(), SIGSTOP), 0);
    std::thread resume([pid = m_server->Pid()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the lag, not a wait for a state
        ::kill(pid, SIGCONT);
    });
    CDesk late(u"Поздний", WS_POPUP | WS_VISIBLE, 0, RECT{500, 20, 700, 120});
    std::uint64_t sentAtClick = 0;
    MSG m;
    while (late.m_clicks.empty() && q5::ui::InputScriptRunning() && GetMessage(&m, nullptr, 0, 0)) {
        DispatchMessage(&m);
        if (!late.m_clicks.empty()) sentAtClick = q5::ui::DisplayPixelsSent();
    }
    resume.join();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(late.m_clicks.size(), 1u);
    EXPECT_GE(sentAtClick - before, 200u * 100u) << "clicked before the desktop showed the window";
    late.DestroyWindow();
    main.DestroyWindow();
}

// Under a window manager (openbox) the windows stand where the program put
// them; a click on a window that a modal dialog disables leaves the focus
// with the dialog; a window clicked comes to the front, also in the program;
// the window manager's minimising and close reach the window.
TEST_F(DesktopDisplay, UnderAWindowManager) {
    if (!Start("1024x768x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    q5::test::TestWindowManager wm;
    if (!wm.Running()) Q5_SKIP_WITHOUT_SETUP() << wm.Error();
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Главное", kCaptioned | WS_VISIBLE, 0, RECT{50, 60, 450, 360});
    q5::SetMainWindow(main.m_hWnd);
    CDesk dialog(u"Диалог", kCaptioned | WS_VISIBLE, 0, RECT{500, 100, 700, 300}, &main);
    main.EnableWindow(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Главное", 50, 60, 400, 300); }));
    ASSERT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Диалог", 500, 100, 200, 200); }));
    const unsigned long dialogId = Seen(m_x->Of(getpid()), "Диалог")->id;
    SetCursorPos(0, 0);
    m_x->Click(250, 250);
    m_x->Sync();
    // The window manager holds the click until it has handled it (its focus
    // and raise) and passed it on: it has reached the program once the
    // program's cursor stands where it was.
    EXPECT_TRUE(PumpUntil([&] {
        POINT at{};
        GetCursorPos(&at);
        return at.x == 250 && at.y == 250;
    }));
    EXPECT_TRUE(PumpUntil([&] { return m_x->Focus() == dialogId; }));
    Pump();
    EXPECT_TRUE(main.m_clicks.empty());
    main.EnableWindow(TRUE);
    dialog.DestroyWindow();
    // A window that another covers in part, clicked where it shows, comes
    // to the front, on the desktop as in the program: its part under the
    // other shows its own picture.
    CDesk other(u"Другое", kCaptioned | WS_VISIBLE, 0, RECT{300, 200, 600, 500});
    other.m_colour = RGB(200, 30, 30);
    ASSERT_TRUE(PumpUntil([&] { return PixelOf(*m_x, "Другое", 100, 100) == q5::PixelFromColor(RGB(200, 30, 30)); }))
        << Shows(*m_x);
    m_x->Click(100, 200);
    EXPECT_TRUE(PumpUntil([&] { return GetTopWindow(nullptr) == main.m_hWnd; }));
    EXPECT_TRUE(PumpUntil([&] { return PixelOf(*m_x, "Главное", 350, 250) == q5::PixelFromColor(kContent); }));
    other.DestroyWindow();
    const unsigned long mainId = Seen(m_x->Of(getpid()), "Главное")->id;
    m_x->Iconify(mainId);
    EXPECT_TRUE(PumpUntil([&] { return main.IsIconic(); }));
    main.ShowWindow(SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Главное", 50, 60, 400, 300); })) << Shows(*m_x) << main.IsIconic();
    m_x->Close(mainId);
    EXPECT_TRUE(PumpUntil([&] { return main.m_closes == 1; }));
    main.DestroyWindow();
}

// ---- the X server goes away (in a child: the X library's own end would end the test program) ----

TEST(DesktopDisplayScenario, DISABLED_TheXServerGoesAway) {
    q5::test::PrivateXServer server(-1, "640x480x24");
    ASSERT_TRUE(server.Running());
    q5::CloseOnEndSignals([](int signal) {
        std::printf("closed as on signal %d\n", signal);
        std::fflush(stdout);
        PostQuitMessage(0);
    });
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Окно", kCaptioned | WS_VISIBLE, 0, RECT{10, 10, 210, 110});
    q5::SetMainWindow(main.m_hWnd);
    {
        XDesktop x;
        ASSERT_TRUE(PumpUntil([&] { return x.Of(getpid()).size() == 1; }));
    }
    ::kill(server.Pid(), SIGKILL);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    std::printf("ended\n");
    std::fflush(stdout);
    q5::SetMainWindow(nullptr);
    main.DestroyWindow();
    q5::ui::StopDisplay();
}

// The program says that its display went away and closes as an end signal
// closes it (the close of CloseOnEndSignals), instead of the X library's
// exit with code 1 from the display's thread.
TEST(DesktopDisplayLost, ALostXServerClosesTheProgramAsAnEndSignal) {
    if (!q5::test::PrivateXServer().Running()) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    const q5::test::Child child = q5::test::RunChildScenario("DesktopDisplayScenario.DISABLED_TheXServerGoesAway", "");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("the display went away (the X server of DISPLAY=:"), std::string::npos)
        << child.output;
    EXPECT_NE(child.output.find("closed as on signal 0"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("ended"), std::string::npos) << child.output;
}

} // namespace
