// The window library's test bench: the central state as the host leaves it,
// a recorder as the application's main window, the acquisition thread's
// queue read back on the test thread, a clock that records every sleep, and
// fixture templates with just the controls the framework binds.
#pragma once

#include <platform/testing_ui.h>
#include "../../core/widgets/tests/WidgetTest.h"
#include "CommonFTDI.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "PaintBase.h"
#include "QentisMessages.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/gdiobj.h>
#include <platform/hwnd.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/toolbar.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qentis_test {

constexpr UINT kWindowTemplate = 9148;  // a measurement window: two statics
constexpr UINT kToolBar = 9130;         // the command bar of the fixture
constexpr UINT kMessageBoxTemplate = 118;
constexpr UINT kProfilesTemplate = 191;

using q5::test::Pump;
using widget_test::Heard;

// A window text as UTF-8, for comparing and printing.
inline std::string Utf8(const CString& s) { return q5::ToUtf8(std::u16string_view(LPCTSTR(s), std::size_t(s.GetLength()))); }

// The application's main window: records what the windows send it.
class CMainRecorder : public CWnd, public widget_test::HeardLog {
public:
    CMainRecorder() {
        CreateEx(0, AfxRegisterWndClass(0), u"Zentor Q-5", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr);
    }
    ~CMainRecorder() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_LOG_LINE) {  // the event log's line, ours to free
            auto* line = reinterpret_cast<char16_t*>(l);
            m_log.emplace_back(line);
            delete[] line;
            return 0;
        }
        if (msg >= WM_USER || msg == WM_COMMAND)
            Hear(msg, w, l);
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<std::u16string> m_log;
};

// A help viewer that records the topics asked of it.
class CHelpRecorder : public CWnd {
public:
    CHelpRecorder() { CreateEx(0, AfxRegisterWndClass(0), u"Help", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~CHelpRecorder() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            topics.emplace_back(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
            return TRUE;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<std::u16string> topics;
};

// A manual clock on which every sleep passes at once and is recorded.
class SleepRecordingClock : public q5::ManualClock {
public:
    SleepRecordingClock() { q5::SetClock(this); }
    ~SleepRecordingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override {
        m_sleeps.push_back(ms);
        Advance(ms);
    }
    std::vector<std::uint32_t> m_sleeps;
};

// Whether the caption's OK button is drawn on the screen: its raised left
// edge stands where the layer puts the button (28 pixels at the caption's
// right, inside the border), where the caption is flat without it.
inline bool CaptionOkDrawn(const CWnd& w) {
    const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
    CRect r;
    w.GetWindowRect(&r);
    const int b = 1, top = r.top + b + 2, bottom = r.top + b + ::GetSystemMetrics(SM_CYCAPTION) - 2;
    // Left of the close box of a window with a system menu (a square 2 pixels
    // from the border).
    const int closeBox = (w.GetStyle() & WS_SYSMENU) ? bottom - top + 2 : 0;
    const int left = r.right - b - 2 - closeBox - 28;
    const std::uint32_t flat = q5::PixelFromColor(::GetSysColor(COLOR_ACTIVECAPTION));
    int differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < left + 6; ++x)
            differing += (screen->Row(y)[x] & 0xFFFFFF) != flat;
    return differing > (bottom - top);
}

// Pixels of a graph's axis column on the screen that show a value label
// running under it (as wide labels lose their last digits there): the
// background between the header and the bottom of the plot, where the axis
// line runs (drawn up to the header, not into it), or anything but the
// background above the plot, where the graph's caption starts right of it.
inline int LabelInkOverTheAxis(const CPaintBase& p) {
    const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
    CRect r;
    p.GetWindowRect(&r);
    const int axis = r.left + int(p.m_nAxisShiftX);
    const std::uint32_t back = q5::PixelFromColor(p.m_clrBack[p.m_nColorSet & 1]);
    const int header = r.top + p.m_nHeaderHeight, bottom = header + p.m_nGraphHeight;
    int n = 0;
    for (int y = r.top; y < bottom; ++y) {
        const bool isBack = (screen->Row(y)[axis] & 0xFFFFFF) == back;
        if (y < header)
            n += !isBack;
        else if (y > header)
            n += isBack;
    }
    return n;
}

// Pixels of a window's rectangle on the screen that differ from the dialog
// face: a control that is drawn has its frame and text there.
inline int DrawnPixels(const CWnd& w) {
    const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
    CRect r;
    w.GetWindowRect(&r);
    const std::uint32_t face = q5::PixelFromColor(::GetSysColor(COLOR_BTNFACE));
    int n = 0;
    for (int y = std::max(0L, long(r.top)); y < r.bottom && y < screen->Height(); ++y)
        for (int x = std::max(0L, long(r.left)); x < r.right && x < screen->Width(); ++x)
            n += (screen->Row(y)[x] & 0xFFFFFF) != face;
    return n;
}

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

void RegisterFixtureResources();
// The host's button pictures, so that graph frames are laid out as on the
// instrument.
void RegisterHostBitmaps();

class QentisTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The acquisition thread's queue (the test thread's own) read back.
    std::vector<Posted> TakeCommands();
    void OpenLink();

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    SleepRecordingClock clock;
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME measStart{}, liveStart{}, storedStart{};
    tagJitterControl jitter{};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<CMainRecorder> main;

private:
    std::vector<Posted> m_copies;
    static inline CWinThread* s_thread = nullptr;
};

} // namespace qentis_test
