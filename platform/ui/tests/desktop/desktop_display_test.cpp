// The SDL display on a desktop: each top-level window is a window of the
// desktop, read back as the user's tools read it (the X library, on an Xvfb
// of the test's own, with and without a window manager); the screen is the
// desktop's work area; the desktop's mouse, keys and window manager reach
// the windows; only what changed is sent; a modal dialog stays above the
// windows it blocks; window managers that start late, are replaced or never
// show a window, and X errors, end no program; a lost X server closes the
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
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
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
        if (msg == WM_TIMER && m_onTimer) m_onTimer();
        if (msg == WM_CLOSE) {
            ++m_closes;
            if (m_quitOnClose) PostQuitMessage(0);
            return 0;  // kept: the test looks at it further
        }
        return CWnd::WindowProc(msg, w, l);
    }
    COLORREF m_colour = kContent;
    std::vector<POINT> m_clicks;
    std::vector<UINT> m_keys;
    SIZE m_displayChange{0, 0};
    int m_closes = 0;
    bool m_quitOnClose = false;  // its close ends the program's loop
    std::function<void()> m_onTimer;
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
    // One paint of two parts apart.
    main.m_colour = RGB(200, 30, 30);
    RECT part{100, 50, 130, 60}, other{300, 200, 320, 230};
    main.InvalidateRect(&part);
    main.InvalidateRect(&other);
    main.UpdateWindow();
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));
    EXPECT_EQ(q5::ui::DisplayPixelsSent() - before, 30u * 10u + 20u * 30u);
    EXPECT_EQ(shot.Get(10 + 115, 10 + 55), q5::PixelFromColor(RGB(200, 30, 30)));
    EXPECT_EQ(shot.Get(10 + 95, 10 + 55), q5::PixelFromColor(kContent));
    // What reached the X window (the display's send ends when the X server
    // has it): both parts, each corner of them, and nothing around them.
    const std::uint32_t red = q5::PixelFromColor(RGB(200, 30, 30)), green = q5::PixelFromColor(kContent);
    struct Probe {
        int x, y;
        std::uint32_t colour;
    };
    const Probe probes[] = {{100, 50, red},  {129, 59, red},   {300, 200, red},   {319, 229, red},
                            {99, 50, green}, {130, 59, green}, {200, 120, green}, {320, 229, green},
                            {300, 199, green}, {319, 230, green}};
    for (const Probe& p : probes)
        EXPECT_EQ(PixelOf(*m_x, "Окно", p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    main.DestroyWindow();
}

// A window at a new place shows its own picture there, also when the
// program moved it there itself and painted it anew before it took the call
// the display asked it to follow with: here another client (xdotool's
// windowmove, no window manager) moves the window while the program is busy.
TEST_F(DesktopDisplay, AWindowAtANewPlaceShowsItsWholePicture) {
    if (!Start("800x600x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Место", WS_POPUP | WS_VISIBLE, 0, RECT{10, 10, 210, 160});
    q5::SetMainWindow(main.m_hWnd);
    const std::uint32_t green = q5::PixelFromColor(kContent), red = q5::PixelFromColor(RGB(200, 30, 30));
    unsigned long id = 0;
    // Shown and given the keys (without a window manager the display gives
    // them); a round after that, the call the keys brought is taken, so that
    // the next call is the one to follow the move.
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<XWindowSeen> mine = m_x->Of(getpid());
        const XWindowSeen* seen = Seen(mine, "Место");
        id = seen ? seen->id : 0;
        return id && m_x->Focus() == id && PixelOf(*m_x, "Место", 5, 5) == green;
    }));
    q5::Raster shot;
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));
    Pump();
    m_x->Place(id, 400, 300);
    ASSERT_TRUE(q5::test::WaitUntil([] { return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0; }));
    main.m_colour = RGB(200, 30, 30);
    SetWindowPos(main.m_hWnd, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    main.UpdateWindow();
    const POINT points[] = {{5, 5}, {100, 75}, {199, 149}};
    const auto allRed = [&] {
        return std::all_of(std::begin(points), std::end(points),
                           [&](POINT p) { return PixelOf(*m_x, "Место", int(p.x), int(p.y)) == red; });
    };
    const auto seenPixels = [&] {
        std::string text;
        for (const POINT p : points) {
            char line[64];
            std::snprintf(line, sizeof line, "%ld,%ld: %06x\n", long(p.x), long(p.y),
                          unsigned(PixelOf(*m_x, "Место", int(p.x), int(p.y))));
            text += line;
        }
        return text + Shows(*m_x);
    };
    // Busy: no call is taken, and the window shows its picture all the same.
    EXPECT_TRUE(q5::test::WaitUntil([&] { return PlacedAt(*m_x, "Место", 400, 300, 200, 150) && allRed(); }))
        << seenPixels();
    // The call taken, two rounds of the display later the window stays there
    // with its picture.
    ASSERT_TRUE(PumpUntil([] { return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) == 0; }));
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));
    EXPECT_TRUE(PlacedAt(*m_x, "Место", 400, 300, 200, 150) && allRed()) << seenPixels();
    main.DestroyWindow();
}

// Without a window manager nobody gives the keys a window but the program:
// they stay with its front window when a window opens behind it (the X
// library's own showing gives them to each window shown), and when a window
// behind it closes while it holds them (another client gave them to it, as
// xdotool's windowfocus does), they come back to the front window, not to
// no window.
TEST_F(DesktopDisplay, WithoutAWindowManagerTheKeysComeBackToTheFrontWindow) {
    ASSERT_TRUE(Start("800x600x24", false)) << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk front(u"Переднее", kCaptioned | WS_VISIBLE, 0, RECT{50, 50, 350, 250});
    q5::SetMainWindow(front.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), "Переднее") != nullptr; }));
    const unsigned long frontId = Seen(m_x->Of(getpid()), "Переднее")->id;
    ASSERT_TRUE(PumpUntil([&] { return m_x->Focus() == frontId; })) << m_x->Focus();
    CDesk back(u"Заднее", kCaptioned, 0, RECT{400, 100, 700, 300});
    ::SetWindowPos(back.m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    back.ShowWindow(SW_SHOWNA);
    ASSERT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), "Заднее") != nullptr; }));
    const unsigned long backId = Seen(m_x->Of(getpid()), "Заднее")->id;
    ASSERT_EQ(GetTopWindow(nullptr), front.m_hWnd);
    q5::Raster shot;
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot));  // after the display's turn that showed it
    EXPECT_EQ(m_x->Focus(), frontId);
    m_x->GiveFocus(backId);
    ASSERT_EQ(m_x->Focus(), backId);
    back.DestroyWindow();
    EXPECT_TRUE(PumpUntil([&] { return m_x->Focus() == frontId; })) << m_x->Focus();
    m_x->Tap("F4");
    EXPECT_TRUE(PumpUntil([&] { return std::count(front.m_keys.begin(), front.m_keys.end(), VK_F4) == 1; }));
    front.DestroyWindow();
}

// The desktop's tools that read WM_NAME (xprop, xdotool's search by name)
// read each window's title as the program gives it, not only those that
// read _NET_WM_NAME: Cyrillic, Latin-1 beyond ASCII and plain titles, when a
// window is shown and when its title changes; the instrument's screen too.
TEST_F(DesktopDisplay, EachTitleReadsTheSameInWmName) {
    if (!Start("800x600x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Печать настройки анализатора", kCaptioned | WS_VISIBLE, 0, RECT{40, 30, 340, 230});
    q5::SetMainWindow(main.m_hWnd);
    CDesk dialog(u"Größe der Seite", kCaptioned | WS_VISIBLE, 0, RECT{100, 120, 300, 220}, &main);
    CDesk plain(u"Help", kCaptioned | WS_VISIBLE, 0, RECT{400, 120, 600, 220});
    // Its WM_NAME reads as its title (_NET_WM_NAME).
    const auto named = [&](const std::string& title) {
        const auto mine = m_x->Of(getpid());
        const XWindowSeen* w = Seen(mine, title);
        return w && m_x->WmName(w->id) == title;
    };
    const auto wmNames = [&] {
        std::string text;
        for (const XWindowSeen& w : m_x->Of(getpid()))
            text += "\"" + w.title + "\": \"" + m_x->WmName(w.id) + "\"\n";
        return text;
    };
    ASSERT_TRUE(PumpUntil([&] { return m_x->Of(getpid()).size() == 3; })) << Shows(*m_x);
    for (const char* title : {"Печать настройки анализатора", "Größe der Seite", "Help"})
        EXPECT_TRUE(named(title)) << title << "\n" << wmNames();
    // Changed while shown, to the other kinds.
    dialog.SetWindowText(u"Настройки: ä");
    plain.SetWindowText(u"Größe, Seite 2");
    EXPECT_TRUE(PumpUntil([&] { return named("Настройки: ä") && named("Größe, Seite 2"); })) << wmNames();
    plain.DestroyWindow();
    dialog.DestroyWindow();
    q5::SetMainWindow(nullptr);
    main.DestroyWindow();
    q5::ui::StopDisplay();
    // The instrument's screen: one window with the program's title.
    q5::SetScreenSize(400, 300);
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", false));
    CDesk screen(u"Анализатор", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 400, 300});
    q5::SetMainWindow(screen.m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return !q5::ui::DisplayTitle().empty() && named(q5::ui::DisplayTitle()); }))
        << wmNames();
    const std::string before = q5::ui::DisplayTitle();
    screen.SetWindowText(u"Größe");
    EXPECT_TRUE(PumpUntil([&] { return q5::ui::DisplayTitle() != before && named(q5::ui::DisplayTitle()); }))
        << q5::ui::DisplayTitle() << "\n"
        << wmNames();
    q5::SetMainWindow(nullptr);
    screen.DestroyWindow();
}

// The X errors stay the display's once it has closed: SDL puts back, as it
// closes its connection, the handler it found when it opened it, and an
// error that the close brings (a request on a window another client
// destroyed) must not reach the X library's own, which ends the program.
TEST_F(DesktopDisplay, TheXErrorsStayTheDisplaysOnceItCloses) {
    if (!Start("640x480x24", false)) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    XDesktop::GiveXErrorsToTheLibrary(); // as a program starts
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    EXPECT_FALSE(XDesktop::LibraryHandlesXErrors()) << "while the display runs";
    q5::ui::StopDisplay();
    EXPECT_FALSE(XDesktop::LibraryHandlesXErrors()) << "once the display closed";
}

// Under a window manager that started after the program (SDL then still
// gives the keys to each window it shows, menus and lists too, which no
// window manager looks after), when the window that holds the keys closes,
// they go back to the front window, not to no window. (xfwm4 gives them to
// none of the program's windows then; openbox would hand them back itself.)
TEST_F(DesktopDisplay, UnderALateWindowManagerTheKeysComeBackToTheFrontWindow) {
    ASSERT_TRUE(Start("800x600x24", false)) << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk front(u"Переднее", kCaptioned | WS_VISIBLE, 0, RECT{50, 50, 350, 250});
    q5::SetMainWindow(front.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), "Переднее") != nullptr; }));
    const unsigned long frontId = Seen(m_x->Of(getpid()), "Переднее")->id;
    q5::test::TestWindowManager wm({"dbus-run-session", "--", "xfwm4", "--replace", "--compositor=off"});
    ASSERT_TRUE(wm.Running()) << wm.Error();
    q5::Raster shot;
    ASSERT_TRUE(q5::ui::CaptureDisplay(shot)); // after a turn of the display that heard of it
    CDesk list(u"Список", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, RECT{60, 80, 180, 160}, &front);
    list.ShowWindow(SW_SHOWNA);
    ASSERT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), "Список") != nullptr; }));
    const unsigned long listId = Seen(m_x->Of(getpid()), "Список")->id;
    // SDL gives it the keys, as does another client (xdotool's windowfocus).
    m_x->GiveFocus(listId);
    ASSERT_EQ(m_x->Focus(), listId);
    list.DestroyWindow();
    EXPECT_TRUE(PumpUntil([&] { return m_x->Focus() == frontId; })) << m_x->Focus();
    m_x->Tap("F4");
    EXPECT_TRUE(PumpUntil([&] { return std::count(front.m_keys.begin(), front.m_keys.end(), VK_F4) == 1; }));
    front.DestroyWindow();
}

// A window shown before any window manager ran already asks for no frame
// (the program draws its own caption and frame), so that one started later
// frames it once: its frame adds nothing around it.
TEST_F(DesktopDisplay, AWindowShownBeforeAWindowManagerIsNotFramedTwice) {
    ASSERT_TRUE(Start("800x600x24", false)) << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Окно", kCaptioned | WS_VISIBLE, 0, RECT{100, 100, 400, 300});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 100, 100, 300, 200); }));
    const unsigned long id = Seen(m_x->Of(getpid()), "Окно")->id;
    q5::test::TestWindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Error();
    // Once the window manager has taken it into a frame and said what the
    // frame adds.
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(PumpUntil([&] {
        return m_x->Frame(id, x, y, width, height) != id && !m_x->FrameExtents(id).empty();
    })) << Shows(*m_x);
    EXPECT_EQ(m_x->FrameExtents(id), (std::vector<long>{0, 0, 0, 0}));
    EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Окно", 100, 100, 300, 200); })) << Shows(*m_x);
    m_x->Frame(id, x, y, width, height);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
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

// Without a window manager, a click on a window that a modal dialog blocks
// brings the dialog to the front, on the desktop as in the program, above
// another window that covered it; the click does not reach the window.
TEST_F(DesktopDisplay, WithoutAWindowManagerAClickOnABlockedWindowBringsItsDialogToTheFront) {
    ASSERT_TRUE(Start("1024x768x24", false)) << "no Xvfb";
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Главное", kCaptioned | WS_VISIBLE, 0, RECT{50, 60, 450, 360});
    q5::SetMainWindow(main.m_hWnd);
    CDesk dialog(u"Диалог", kCaptioned | WS_VISIBLE, 0, RECT{500, 100, 700, 300}, &main);
    main.EnableWindow(FALSE);
    CDesk other(u"Другое", kCaptioned | WS_VISIBLE, 0, RECT{480, 80, 800, 400});
    // Back first, the titles of this process's windows as the X server stacks them.
    const auto stacked = [&] {
        std::vector<std::string> titles;
        for (const XWindowSeen& w : m_x->TopLevel())
            if (w.viewable && w.pid == getpid()) titles.push_back(w.title);
        return titles;
    };
    const auto above = [&](const std::string& upper, const std::string& lower) {
        const auto titles = stacked();
        const auto u = std::find(titles.begin(), titles.end(), upper);
        return u != titles.end() && std::find(titles.begin(), u, lower) != u;
    };
    ASSERT_TRUE(PumpUntil([&] { return above("Другое", "Диалог") && above("Диалог", "Главное"); }))
        << Shows(*m_x);
    m_x->Click(100, 150);
    m_x->Sync();
    EXPECT_TRUE(PumpUntil([&] { return above("Диалог", "Другое") && above("Диалог", "Главное"); }))
        << Shows(*m_x);
    EXPECT_TRUE(PumpUntil([&] { return GetTopWindow(nullptr) == dialog.m_hWnd; }));
    Pump();
    EXPECT_TRUE(main.m_clicks.empty());
    main.EnableWindow(TRUE);
    other.DestroyWindow();
    dialog.DestroyWindow();
    main.DestroyWindow();
}

// A modal dialog stands, on the desktop, for the window the user worked in
// when it opened (the main window, or a view the main window runs, also
// when its code names the main window) and is marked modal: any window
// manager keeps it above every window it disables, and a click on one of
// those brings the dialog to the front, not that window. Without a window
// manager, under openbox, then xfwm4 in its place.
constexpr UINT kView = 601, kReport = 602;

void RegisterModalTemplates() {
    q5::ui::DialogTemplate view;
    view.id = kView;
    view.caption = u"Вид";
    view.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    view.fontFace = u"Q5 Test Fixed";
    view.cx = 200;
    view.cy = 120;
    q5::ui::RegisterDialogTemplate(view);
    q5::ui::DialogTemplate report = view;
    report.id = kReport;
    report.caption = u"Отчёт";
    report.cx = 100;
    report.cy = 50;
    q5::ui::RegisterDialogTemplate(report);
}

// The desktop's stacking order, back first, as titles of this process's
// windows: the window manager's, or the X server's where none runs.
std::vector<std::string> StackedTitles(XDesktop& x) {
    std::vector<std::string> titles;
    const auto mine = x.Of(getpid());
    std::vector<unsigned long> stacking;
    if (x.WindowManagerRuns())
        stacking = x.Stacking();
    else
        for (const XWindowSeen& w : x.TopLevel()) stacking.push_back(w.id);
    for (const unsigned long id : stacking)
        for (const XWindowSeen& w : mine)
            if (w.id == id) titles.push_back(w.title);
    return titles;
}

std::string Joined(const std::vector<std::string>& titles) {
    std::string text;
    for (const std::string& t : titles) text += "\"" + t + "\" ";
    return text;
}

// The dialog stands above each of the windows.
bool Above(const std::vector<std::string>& stacked, const std::string& dialog, const std::vector<std::string>& below) {
    const auto at = std::find(stacked.begin(), stacked.end(), dialog);
    if (at == stacked.end()) return false;
    for (const std::string& b : below)
        if (std::find(stacked.begin(), at, b) == at) return false;
    return true;
}

TEST_F(DesktopDisplay, AModalDialogStaysAboveTheWindowsItBlocks) {
    ASSERT_TRUE(Start("1024x768x24", false)) << "no Xvfb";
    RegisterModalTemplates();
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Главное", kCaptioned | WS_VISIBLE, 0, RECT{50, 60, 450, 360});
    q5::SetMainWindow(main.m_hWnd);
    SetActiveWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), "Главное") != nullptr; }));
    // The dialog up, moved where it leaves a part of each window it blocks
    // uncovered: each of those clicked, the dialog stays on top.
    const auto staysOnTop = [&](HWND dialog, const std::vector<std::pair<std::string, POINT>>& blocked) {
        MoveWindow(dialog, 500, 250, 200, 120, TRUE);
        std::vector<std::string> below;
        for (const auto& b : blocked) below.push_back(b.first);
        EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Отчёт", 500, 250, 200, 120); })) << Shows(*m_x);
        EXPECT_TRUE(PumpUntil([&] { return Above(StackedTitles(*m_x), "Отчёт", below); }))
            << Joined(StackedTitles(*m_x));
        const auto mine = m_x->Of(getpid());
        const XWindowSeen* seen = Seen(mine, "Отчёт");
        const unsigned long dialogId = seen ? seen->id : 0;
        const XWindowSeen* owner = Seen(mine, below.front());
        ASSERT_TRUE(seen && owner);
        // It stands for the window it blocks that is nearest to it.
        EXPECT_EQ(seen->transientFor, owner->id);
        const auto states = m_x->States(dialogId);
        EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_MODAL"), states.end());
        for (const auto& clicked : blocked) {
            const std::string& title = clicked.first;
            const POINT at = clicked.second;
            SetCursorPos(0, 0);
            m_x->Click(at.x, at.y);
            m_x->Sync();
            // The window manager passes the click on once it has handled it.
            EXPECT_TRUE(PumpUntil([&] {
                POINT now{};
                GetCursorPos(&now);
                return now.x == at.x && now.y == at.y;
            })) << title;
            EXPECT_TRUE(PumpUntil([&] { return m_x->Focus() == dialogId; })) << "clicked \"" << title << "\"";
            EXPECT_TRUE(Above(StackedTitles(*m_x), "Отчёт", below))
                << "clicked \"" << title << "\": " << Joined(StackedTitles(*m_x));
            EXPECT_TRUE(PumpUntil([&] { return GetTopWindow(nullptr) == dialog; })) << "clicked \"" << title << "\"";
        }
    };
    std::vector<std::unique_ptr<q5::test::TestWindowManager>> managers;
    const std::vector<std::vector<std::string>> commands = {
        {}, {"openbox", "--sm-disable"}, {"dbus-run-session", "--", "xfwm4", "--replace", "--compositor=off"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.empty() ? "no window manager" : command.front() == "openbox" ? "openbox" : "xfwm4");
        if (!command.empty()) {
            managers.push_back(std::make_unique<q5::test::TestWindowManager>(command));
            ASSERT_TRUE(managers.back()->Running()) << managers.back()->Error();
        }
        ASSERT_TRUE(PumpUntil([&] { return Seen(m_x->Of(getpid()), "Главное") != nullptr; })) << Shows(*m_x);
        main.MoveWindow(50, 60, 400, 300);
        SetActiveWindow(main.m_hWnd);
        // From the main window.
        int reports = 0;
        HWND view = nullptr;
        q5::ui::SetModalHook([&](HWND h, UINT id) {
            if (id == kReport) {
                ++reports;
                EXPECT_EQ(GetWindow(h, GW_OWNER), view ? view : main.m_hWnd);
                if (view)
                    staysOnTop(h, {{"Вид", POINT{320, 520}}, {"Главное", POINT{100, 150}}});
                else
                    staysOnTop(h, {{"Главное", POINT{100, 150}}});
                ::EndDialog(h, IDOK);
                return;
            }
            // From a view the main window runs.
            view = h;
            MoveWindow(h, 300, 200, 450, 350, TRUE);
            EXPECT_TRUE(PumpUntil([&] { return PlacedAt(*m_x, "Вид", 300, 200, 450, 350); })) << Shows(*m_x);
            CDialog report(kReport);
            report.DoModal();
            // Also when its code names the main window behind the view.
            CDialog named(kReport, &main);
            named.DoModal();
            ::EndDialog(h, IDOK);
        });
        CDialog(kReport).DoModal();
        CDialog(kView, &main).DoModal();
        q5::ui::SetModalHook(nullptr);
        EXPECT_EQ(reports, 3);
    }
    main.DestroyWindow();
}

// ---- window managers that come, go and never show a window (in a child: the X library's own end of a program
//      on an X error, and a display that waits for good, would end or hold the test program) ----

// The X server of the test that runs a scenario (a test program starts
// without DISPLAY).
constexpr const char* kScenarioDisplay = "Q5_SCENARIO_DISPLAY";

void UseScenarioDisplay() {
    if (const char* display = std::getenv(kScenarioDisplay)) ::setenv("DISPLAY", display, 1);
}

std::string ScenarioDisplay(const q5::test::PrivateXServer& server) {
    return std::string(kScenarioDisplay) + "=" + server.Display();
}

// A program on the desktop: a main window whose close ends it, a dialog, and
// a list that opens and closes while the front window changes, ten times a
// second (as a user works); the main window's title counts the turns.
TEST(DesktopDisplayScenario, DISABLED_RunsUntilItsCloseBox) {
    UseScenarioDisplay();
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Главное 0", kCaptioned | WS_VISIBLE, 0, RECT{40, 40, 440, 340});
    main.m_quitOnClose = true;
    q5::SetMainWindow(main.m_hWnd);
    CDesk dialog(u"Диалог", kCaptioned | WS_VISIBLE, 0, RECT{500, 100, 800, 300}, &main);
    CDesk list(u"Список", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, RECT{520, 320, 640, 400}, &main);
    int turns = 0;
    main.m_onTimer = [&] {
        ++turns;
        list.ShowWindow(turns % 2 ? SW_SHOWNA : SW_HIDE);
        CDesk& front = turns % 4 < 2 ? main : dialog;
        ::SetWindowPos(front.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetActiveWindow(front.m_hWnd);
        main.SetWindowText(q5::FromUtf8("Главное " + std::to_string(turns)).c_str());
    };
    main.SetTimer(1, 100);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    main.KillTimer(1);
    q5::SetMainWindow(nullptr);
    list.DestroyWindow();
    dialog.DestroyWindow();
    main.DestroyWindow();
    q5::ui::StopDisplay();
    std::printf("ended\n");
    std::fflush(stdout);
}

// A program of the scenario above, run in a child while the test looks at
// the desktop and drives its window managers.
class DesktopProgram {
public:
    explicit DesktopProgram(const q5::test::PrivateXServer& server) {
        m_run = std::thread([this, variables = ScenarioDisplay(server)] {
            // Killed well inside the test program's own time-out, so that a
            // program that never ends fails its test instead of the whole run.
            m_child = q5::test::RunChildScenario("DesktopDisplayScenario.DISABLED_RunsUntilItsCloseBox", variables,
                                                 "timeout -s KILL 300");
            m_ended = true;
        });
    }
    ~DesktopProgram() {
        // Ends a program the test left running (its failure is told already).
        if (!m_ended)
            if (const XWindowSeen* w = Main()) m_x.Close(w->id);
        m_run.join();
    }
    bool Ended() const { return m_ended; }
    const q5::test::Child& Child() const { return m_child; }  // once ended
    XDesktop& X() { return m_x; }
    // Its main window, and the turns it counts, when it is shown.
    const XWindowSeen* Main() {
        m_seen = m_x.TopLevel();
        for (const XWindowSeen& w : m_seen)
            if (w.viewable && w.title.rfind("Главное ", 0) == 0) return &w;
        return nullptr;
    }
    int Turns() {
        const XWindowSeen* w = Main();
        // The program's title ends with its main window's.
        return w ? std::atoi(w->title.c_str() + w->title.rfind(' ') + 1) : -1;
    }
    bool DialogShown() {
        for (const XWindowSeen& w : m_x.TopLevel())
            if (w.viewable && w.title == "Диалог") return true;
        return false;
    }
    // The program goes on: its windows are there and it has turned twenty
    // times more.
    bool GoesOn() {
        const int from = Turns();
        return q5::test::WaitUntil([&] { return m_ended || (Main() && DialogShown() && Turns() >= from + 20); }) &&
               !m_ended;
    }
    // Clicks the main window's close box (the program draws it: where a
    // window of its style and size has it).
    void ClickCloseBox() {
        const XWindowSeen* w = Main();
        if (!w) return;
        CDesk probe(u"Проба", kCaptioned, 0, RECT{0, 0, w->width, w->height});
        for (int y = 0; y < 40; ++y)
            for (int x = w->width - 1; x > w->width - 60; --x)
                if (probe.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                    const int left = w->x, top = w->y;
                    probe.DestroyWindow();
                    m_x.Click(left + x - 3, top + y + 3);
                    m_x.Sync();
                    return;
                }
        probe.DestroyWindow();
        ADD_FAILURE() << "no close box found";
    }

private:
    XDesktop m_x;
    std::vector<XWindowSeen> m_seen;
    q5::test::Child m_child;
    std::atomic<bool> m_ended{false};
    std::thread m_run;
};

// A window manager that starts after the program, another that replaces it
// (openbox --replace), and xfwm4 in its place leave every window of the
// program there, unframed, and the program going; its close box ends it
// with 0.
TEST(DesktopDisplayWindowManagers, ComeAndGoWhileTheProgramRuns) {
    q5::test::PrivateXServer server(-1, "1366x768x24");
    ASSERT_TRUE(server.Running()) << server.Error();
    {
        DesktopProgram program(server);
        EXPECT_TRUE(program.GoesOn()) << "without a window manager" << (program.Ended() ? program.Child().output : "");
        std::vector<std::unique_ptr<q5::test::TestWindowManager>> managers;
        const std::vector<std::vector<std::string>> commands = {
            {"openbox", "--sm-disable"},
            {"openbox", "--sm-disable", "--replace"},
            {"dbus-run-session", "--", "xfwm4", "--replace", "--compositor=off"}};
        for (const auto& command : commands) {
            if (program.Ended()) break;
            managers.push_back(std::make_unique<q5::test::TestWindowManager>(command));
            EXPECT_TRUE(managers.back()->Running()) << managers.back()->Error();
            EXPECT_TRUE(program.GoesOn()) << command.front() << " " << command.back()
                                          << (program.Ended() ? program.Child().output : "");
            // Where the program put it, without a frame of the window manager's
            // around its own.
            EXPECT_TRUE(q5::test::WaitUntil([&] {
                const XWindowSeen* w = program.Main();
                return program.Ended() || (w && w->x == 40 && w->y == 40);
            })) << command.front() << " " << command.back() << ": at " << (program.Main() ? program.Main()->x : -1) << ","
                << (program.Main() ? program.Main()->y : -1);
        }
        if (!program.Ended()) {
            program.ClickCloseBox();
            EXPECT_TRUE(q5::test::WaitUntil([&] { return program.Ended(); })) << "the close box did not end it";
        }
        // Ended by now, or at the latest by its kill.
        ASSERT_TRUE(q5::test::WaitUntil([&] { return program.Ended(); }, std::chrono::seconds(400)));
        EXPECT_EQ(program.Child().exitCode, 0) << program.Child().output;
        EXPECT_NE(program.Child().output.find("ended"), std::string::npos) << program.Child().output;
    }
}

// An X error (here a window that another client destroyed, as xkill's kind
// does, while the program still draws, raises and closes it) ends no
// program: it is said once on standard error, and the program goes on until
// its close box ends it with 0.
TEST(DesktopDisplayWindowManagers, AnXErrorEndsNoProgram) {
    q5::test::PrivateXServer server(-1, "1024x768x24");
    ASSERT_TRUE(server.Running()) << server.Error();
    DesktopProgram program(server);
    ASSERT_TRUE(program.GoesOn()) << (program.Ended() ? program.Child().output : "");
    for (const XWindowSeen& w : program.X().TopLevel())
        if (w.title == "Диалог") program.X().Destroy(w.id);
    const int from = program.Turns();
    EXPECT_TRUE(q5::test::WaitUntil([&] { return program.Ended() || program.Turns() >= from + 20; }));
    EXPECT_FALSE(program.Ended()) << program.Child().output;
    program.ClickCloseBox();
    EXPECT_TRUE(q5::test::WaitUntil([&] { return program.Ended(); }));
    ASSERT_TRUE(q5::test::WaitUntil([&] { return program.Ended(); }, std::chrono::seconds(400)));
    const std::string& output = program.Child().output;
    EXPECT_EQ(program.Child().exitCode, 0) << output;
    EXPECT_NE(output.find("ended"), std::string::npos) << output;
    EXPECT_NE(output.find("the X server refused a request"), std::string::npos) << output;
    // Each kind of error once.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end = 0; at < output.size(); at = end + 1) {
        end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        if (line.find("refused a request") == std::string::npos) continue;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 0) << line;
        lines.push_back(line);
    }
}

// A window that another client destroyed is still the program's when its
// display closes: the close's requests on it are refused while the X library
// closes the connection, which ends no program and holds none.
TEST(DesktopDisplayScenario, DISABLED_ClosesOverAWindowDestroyedByAnother) {
    UseScenarioDisplay();
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Уничтоженное", kCaptioned | WS_VISIBLE, 0, RECT{40, 40, 340, 240});
    q5::SetMainWindow(main.m_hWnd);
    XDesktop other;
    ASSERT_TRUE(other.Connected());
    unsigned long id = 0;
    ASSERT_TRUE(q5::test::WaitUntil([&] {
        for (const XWindowSeen& w : other.TopLevel())
            if (w.viewable && w.title == "Уничтоженное") id = w.id;
        return id != 0;
    }));
    other.Destroy(id);
    other.Sync();
    q5::ui::StopDisplay();
    q5::SetMainWindow(nullptr);
    std::printf("ended\n");
    std::fflush(stdout);
}

TEST(DesktopDisplayWindowManagers, AnErrorWhileTheDisplayClosesEndsNoProgram) {
    q5::test::PrivateXServer server(-1, "1024x768x24");
    ASSERT_TRUE(server.Running()) << server.Error();
    const q5::test::Child child = q5::test::RunChildScenario(
        "DesktopDisplayScenario.DISABLED_ClosesOverAWindowDestroyedByAnother", ScenarioDisplay(server),
        "timeout -s KILL 60");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("ended"), std::string::npos) << child.output;
}

// A modal dialog whose X window another client destroyed is shown again in
// a new one, so that the user can still answer it; so is the window it
// stands for, and the dialog then stands for (and above) that one's new
// window; the program then ends as usual.
TEST(DesktopDisplayScenario, DISABLED_ShowsAgainAWindowDestroyedByAnother) {
    UseScenarioDisplay();
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Главное", kCaptioned | WS_VISIBLE, 0, RECT{40, 40, 440, 340});
    q5::SetMainWindow(main.m_hWnd);
    CDesk dialog(u"Вопрос", kCaptioned | WS_VISIBLE, 0, RECT{100, 100, 400, 260}, &main);
    main.EnableWindow(FALSE);
    XDesktop other;
    ASSERT_TRUE(other.Connected());
    const auto shown = [&](unsigned long except) {
        for (const XWindowSeen& w : other.TopLevel())
            if (w.viewable && w.title == "Вопрос" && w.id != except) return w.id;
        return 0ul;
    };
    unsigned long first = 0;
    ASSERT_TRUE(q5::test::WaitUntil([&] { return (first = shown(0)) != 0; }));
    other.Destroy(first);
    other.Sync();
    if (q5::test::WaitUntil([&] { return shown(first) != 0; })) std::printf("shown again\n");
    // The window it stands for taken away: the dialog stands for that
    // window's new one, and above it.
    const auto window = [&](const char* title) {
        for (const XWindowSeen& w : other.TopLevel())
            if (w.viewable && w.title == title) return w;
        return XWindowSeen{};
    };
    const unsigned long firstMain = window("Главное").id;
    other.Destroy(firstMain);
    other.Sync();
    unsigned long transientFor = 0, remade = 0;
    const bool standsForIt = q5::test::WaitUntil([&] {
        remade = window("Главное").id;
        transientFor = window("Вопрос").transientFor;
        std::vector<std::string> order;  // back first
        for (const XWindowSeen& w : other.TopLevel())
            if (w.viewable) order.push_back(w.title);
        const auto dialogAt = std::find(order.begin(), order.end(), "Вопрос");
        return remade && remade != firstMain && transientFor == remade &&
               std::find(order.begin(), dialogAt, "Главное") != dialogAt;
    });
    std::printf(standsForIt ? "stands for the new window\n" : "stands for %lu, not the new window %lu\n",
                transientFor, remade);
    main.EnableWindow(TRUE);
    dialog.DestroyWindow();
    q5::SetMainWindow(nullptr);
    main.DestroyWindow();
    q5::ui::StopDisplay();
    std::printf("ended\n");
    std::fflush(stdout);
}

TEST(DesktopDisplayWindowManagers, AWindowDestroyedByAnotherIsShownAgain) {
    q5::test::PrivateXServer server(-1, "1024x768x24");
    ASSERT_TRUE(server.Running()) << server.Error();
    const q5::test::Child child = q5::test::RunChildScenario(
        "DesktopDisplayScenario.DISABLED_ShowsAgainAWindowDestroyedByAnother", ScenarioDisplay(server),
        "timeout -s KILL 200");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("shown again\nstands for the new window\nended"), std::string::npos) << child.output;
}

// A window manager that keeps a window's map for good, then goes away.
TEST(DesktopDisplayScenario, DISABLED_AWindowManagerKeepsTheMap) {
    UseScenarioDisplay();
    XDesktop manager;
    ASSERT_TRUE(manager.Connected() && manager.HoldMaps());
    ASSERT_TRUE(q5::ui::StartDisplay("sdl", true));
    CDesk main(u"Главное", kCaptioned | WS_VISIBLE, 0, RECT{40, 40, 340, 240});
    q5::SetMainWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return manager.MapWasRequested(); }));
    // The display goes on while the window manager keeps the window.
    q5::Raster shot;
    EXPECT_TRUE(PumpUntil([&] { return q5::ui::CaptureDisplay(shot); }));
    // It goes away: the window is shown all the same, and so is the next.
    manager.ReleaseMaps();
    CDesk next(u"Следующее", kCaptioned | WS_VISIBLE, 0, RECT{400, 40, 700, 240});
    XDesktop look;
    EXPECT_TRUE(PumpUntil([&] {
        const auto mine = look.Of(getpid());
        return Seen(mine, "Главное") && Seen(mine, "Следующее");
    })) << Shows(look);
    q5::SetMainWindow(nullptr);
    next.DestroyWindow();
    main.DestroyWindow();
    q5::ui::StopDisplay();
    std::printf("ended\n");
    std::fflush(stdout);
}

// No wait of the display on the window system is without a bound: a window
// manager that never shows a window, or goes away meanwhile, leaves the
// program going and able to end.
TEST(DesktopDisplayWindowManagers, OneThatNeverShowsAWindowHoldsNoProgram) {
    q5::test::PrivateXServer server(-1, "1024x768x24");
    ASSERT_TRUE(server.Running()) << server.Error();
    const q5::test::Child child =
        q5::test::RunChildScenario("DesktopDisplayScenario.DISABLED_AWindowManagerKeepsTheMap",
                                   ScenarioDisplay(server), "timeout -s KILL 300");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("ended"), std::string::npos) << child.output;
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
    if (std::getenv("Q5_TEST_BOX_UP")) {
        // The X server goes away while a box asks "Да" or "Нет" (its
        // default "Да").
        q5::ui::SetModalHook([&](HWND, UINT id) {
            if (id == q5::ui::kMessageBoxTemplate) ::kill(server.Pid(), SIGKILL);
        });
        const int answer =
            q5::ui::ShowMessageBoxDialog(main.m_hWnd, u"Удалить сеанс ?", u"Окно", MB_YESNO | MB_ICONQUESTION);
        q5::ui::SetModalHook(nullptr);
        std::printf("box answered %d\n", answer);
    } else {
        ::kill(server.Pid(), SIGKILL);
    }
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
// exit with code 1 from the display's thread. A box up then, which nobody
// can answer now, ends with the answer that changes nothing ("Нет"), never
// its default "Да" that its caller would act on.
TEST(DesktopDisplayLost, ALostXServerClosesTheProgramAsAnEndSignal) {
    if (!q5::test::PrivateXServer().Running()) Q5_SKIP_WITHOUT_SETUP() << "no Xvfb";
    for (const char* variables : {"", "Q5_TEST_BOX_UP=1"}) {
        SCOPED_TRACE(variables);
        const q5::test::Child child =
            q5::test::RunChildScenario("DesktopDisplayScenario.DISABLED_TheXServerGoesAway", variables);
        EXPECT_EQ(child.exitCode, 0) << child.output;
        EXPECT_NE(child.output.find("the display went away (the X server of DISPLAY=:"), std::string::npos)
            << child.output;
        EXPECT_NE(child.output.find("closed as on signal 0"), std::string::npos) << child.output;
        EXPECT_NE(child.output.find("ended"), std::string::npos) << child.output;
        if (*variables) {
            EXPECT_NE(child.output.find("box answered 7\n"), std::string::npos) << child.output;
        }
    }
}

} // namespace
