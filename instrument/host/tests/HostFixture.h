// The start-up the host tests share: the message loop, a clock on which
// every sleep passes at once, the records the stand-in hands to the central
// state with the central state over them, and the main screen in the test
// font, in a fixture or inside a stepped recording.
#pragma once

#include "../HostProgram.h"
#include "../HostWindows.h"

#include "MainSource.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace q5test {

// Runs the queued messages (translated and dispatched, nothing taken first).
void Pump();

// The stand-in's options from `args`, its command line after the program name.
bool ParseArgs(std::vector<const char*> args, q5host::HostOptions& o, std::string& message);

// Loss of signal in the imitation: port A in seconds 0..49, port B in 50..99 of every 300.
bool ImitatedLOS(int port, int second);

// The screen's size (640 x 480), the host's resources and a fresh event log.
void StartHost();

// Every visible child of `w` lies inside a screen of `size`, and more than
// `atLeast` of them are visible.
void ExpectChildrenOnScreen(CWnd& w, SIZE size, const char* what, int atLeast);

// Every sleep passes at once on the manual clock.
class AdvancingClock : public q5::ManualClock {
public:
    AdvancingClock() { q5::SetClock(this); }
    ~AdvancingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// The host's own handling: shows and frees a requested message box as the
// stand-in does, with the owner it is given.
struct HostBoxes : q5::WindowHandler {
    LRESULT HandleWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l) override;
};

// The host's own handling: records what reaches it.
struct HostRecorder : q5::WindowHandler {
    std::vector<UINT> heard;
    LRESULT HandleWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l) override {
        heard.push_back(m);
        return DefWindowProc(h, m, w, l);
    }
};

// The records the stand-in hands to the central state, and the central
// state over them.
struct HostCentralState {
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME measStart{}, liveStart{}, storedStart{};
    SYSTEMTIME& start = measStart; // the one start of a state made with oneStart
    tagJitterControl jitter{};
    tagIndicatorsControl indicators{}; // handed over by the fixtures that need it
    std::unique_ptr<CGlobals> g;

    // The central state over the records: the start times (all three
    // `measStart` with oneStart), the jitter control, both hands, the
    // source's mode.
    void MakeGlobals(bool oneStart = false, WORD hand = HAND_UP);
};

// The test environment of the main screen: the roots, the message boxes
// recorded, the advancing clock, and the central state.
struct HostTestEnvironment {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    AdvancingClock clock;
};

// A fixture with the main screen over a central state of its own, as the
// stand-in builds it.
template <class Base = ::testing::Test>
class HostScreenTest : public Base, protected HostTestEnvironment, protected HostCentralState {
protected:
    // The test fonts in the central state, and the main screen over it with
    // `handler` as the host's handling (may be null); it is the main window.
    void MakeScreen(q5::WindowHandler* handler) {
        fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
        fonts.Install(*g);
        screen = std::make_unique<q5host::CHostMainScreen>(g.get(), handler);
        ASSERT_TRUE(screen->CreateScreen());
        q5::SetMainWindow(screen->m_hWnd);
    }
    // Undoes MakeScreen: no modal hook, the queue run, no main window, the
    // screen gone (the central state stays).
    void EndScreen() {
        q5::ui::SetModalHook(nullptr);
        Pump();
        q5::SetMainWindow(nullptr);
        screen.reset();
    }

    q5host::CHostFonts fonts;
    std::unique_ptr<q5host::CHostMainScreen> screen;
};

// A stepped recording's main window: the main screen in the test font.
struct ScreenRun {
    ScreenRun();
    // The options' main window: the fonts installed, the screen made; then
    // `made` with its handle and the central state (may be empty).
    std::function<HWND(q5::WindowHandler&, CGlobals&)> MainWindow(std::function<void(HWND, CGlobals&)> made = {});

    q5host::CHostFonts fonts;
    std::unique_ptr<q5host::CHostMainScreen> screen;
    HWND main = nullptr;
};

} // namespace q5test
