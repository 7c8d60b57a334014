// The desktop objects' test bench: the central state as the commander
// leaves it (mode 4, no session), a main window, temporary roots, scripted
// message boxes and a manual clock, and a window template with a menu.
#pragma once

#include <platform/testing_ui.h>
#include "Globals.h"
#include "MainSource.h"
#include "ModuleIdentity.h"
#include "QentisMessages.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace desktop_test {

constexpr UINT kViewTemplate = 9150; // a view: two statics, a sizing frame
constexpr UINT kViewMenu = 9160;     // every item the greying touches, and 32801
constexpr UINT kEmptyPage = 148;     // the empty page of the tabbed dialogs

using q5::test::Pump;

// The commander's main window: records the messages it hears.
class CMainRecorder : public CWnd {
public:
    CMainRecorder() { CreateEx(0, AfxRegisterWndClass(0), u"VN4", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr); }
    ~CMainRecorder() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg >= WM_USER || msg == WM_COMMAND || msg == WM_HELP)
            heard.push_back({msg, w});
        return CWnd::WindowProc(msg, w, l);
    }
    bool Heard(UINT msg, WPARAM w) const {
        for (const auto& [m, p] : heard)
            if (m == msg && p == w)
                return true;
        return false;
    }
    std::vector<std::pair<UINT, WPARAM>> heard;
};

void RegisterDesktopFixture();

// A manual clock on which every sleep passes at once.
class PassingClock : public q5::ManualClock {
public:
    PassingClock() { q5::SetClock(this); }
    ~PassingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    PassingClock clock;
    CMainSource source;
    GeneralReg reg{};
    tagHostState state{}; // the commander's 400-byte state record
    tagQ5Data identity{};
    SYSTEMTIME storedStart{2026, 3, 0, 5, 10, 0, 0, 0};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<CMainRecorder> main;
};

} // namespace desktop_test
