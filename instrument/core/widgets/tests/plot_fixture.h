// The headless stage of the plot and frame tests: a main window and a parent
// window that record what the widgets post and send them, a manual clock
// whose Sleep moves it on (so pauses in the code cost no real time), the
// fixed-metric test font and the message pump.
#pragma once

#include "PaintBase.h"

#include <platform/clock.h>
#include <platform/hwnd.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <vector>

namespace q5::test {

struct Heard {
    HWND to;
    UINT msg;
    WPARAM w;
    LPARAM l;
};

inline std::vector<Heard>& HeardLog() {
    static std::vector<Heard> log;
    return log;
}

inline LRESULT CALLBACK RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= WM_USER && msg < 0x8000) {
        HeardLog().push_back({h, msg, w, l});
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

// Sleeping moves the clock: a 50 ms pause in the code costs no real time.
class SteppingTestClock : public ScopedManualClock {
public:
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

inline void PumpAll() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = u"Q5PlotRecorder";
            RegisterClass(&wc);
            registered = true;
        }
        q5::SetScreenSize(640, 480);
        HeardLog().clear();
        m_main = CreateWindowEx(0, u"Q5PlotRecorder", u"Main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        q5::SetMainWindow(m_main);
        m_parentWnd = CreateWindowEx(0, u"Q5PlotRecorder", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
        m_parent.Attach(m_parentWnd);
        m_font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        CPaintBase::ResetMoveStamp();
    }
    void TearDown() override {
        if (GetCapture()) ReleaseCapture();
        m_parent.Detach();
        if (IsWindow(m_parentWnd)) DestroyWindow(m_parentWnd);
        q5::SetMainWindow(nullptr);
        if (IsWindow(m_main)) DestroyWindow(m_main);
        PumpAll();
    }
    // What reached a window, in order, as (message, wParam, lParam).
    std::vector<Heard> To(HWND h, UINT msg = 0) const {
        std::vector<Heard> out;
        for (const Heard& e : HeardLog())
            if (e.to == h && (msg == 0 || e.msg == msg)) out.push_back(e);
        return out;
    }
    void Clear() { HeardLog().clear(); }
    // Client point of a child to screen coordinates.
    static POINT Screen(CWnd& w, int x, int y) {
        POINT p{x, y};
        w.ClientToScreen(&p);
        return p;
    }
    static void Press(CWnd& w, int x, int y) {
        const POINT p = Screen(w, x, y);
        q5::ui::InjectMouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        PumpAll();
    }
    static void Release(CWnd& w, int x, int y) {
        const POINT p = Screen(w, x, y);
        q5::ui::InjectMouse(WM_LBUTTONUP, p.x, p.y);
        PumpAll();
    }
    static void Move(CWnd& w, int x, int y) {
        const POINT p = Screen(w, x, y);
        q5::ui::InjectMouse(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
        PumpAll();
    }

    SteppingTestClock m_clock;
    HWND m_main = nullptr;
    HWND m_parentWnd = nullptr;
    CWnd m_parent;
    CFont m_font;
};

} // namespace q5::test
