// Helpers of the widget tests: a top-level window that plays the thread's
// main window and the widgets' parent and records what reaches it, the
// message pump, and drawing on a small raster.
#pragma once

#include <platform/testing_ui.h>
#include <platform/clock.h>
#include <platform/dc.h>
#include <platform/dialog.h>
#include <platform/hwnd.h>
#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace widget_test {

using q5::test::Pump;

struct Heard {
    UINT msg;
    WPARAM w;
    LPARAM l;
    int order; // across all recorders, to tell which heard first
};

inline int g_heardOrder = 0;

// What a recording window heard, in order, and the messages of one kind.
struct HeardLog {
    void Hear(UINT msg, WPARAM w, LPARAM l) { m_heard.push_back({msg, w, l, ++g_heardOrder}); }
    std::vector<Heard> Of(UINT msg) const {
        std::vector<Heard> out;
        for (const Heard& h : m_heard)
            if (h.msg == msg)
                out.push_back(h);
        return out;
    }
    std::vector<Heard> m_heard;
};

// A plain top-level window over the whole 640 x 480 screen that records the
// messages at or above WM_USER, WM_COMMAND and key messages sent to it.
class CRecorderWnd : public CWnd, public HeardLog {
public:
    CRecorderWnd() {
        CreateEx(0, AfxRegisterWndClass(0), u"Recorder", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
    }
    // A child recorder (a widget's parent inside the main window).
    CRecorderWnd(CWnd* parent, const CRect& r, UINT id = 77) {
        CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, r, parent, id);
    }
    ~CRecorderWnd() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg >= WM_USER || msg == WM_COMMAND || msg == WM_KEYDOWN || msg == WM_KEYUP)
            Hear(msg, w, l);
        return CWnd::WindowProc(msg, w, l);
    }
};

// Runs a dialog modally: `inside` runs once it is up (nested dialogs of
// other templates are left alone when `onlyTemplate` is given), then `end`
// ends it unless `inside` did.
inline INT_PTR RunModal(CDialog& dlg, const std::function<void()>& inside, int end, UINT onlyTemplate = 0) {
    q5::ui::SetModalHook([&](HWND h, UINT id) {
        if (onlyTemplate && id != onlyTemplate)
            return;
        Pump();
        inside();
        Pump();
        if (::IsWindow(h))
            ::PostMessage(h, WM_COMMAND, WPARAM(end), 0);
    });
    const INT_PTR result = dlg.DoModal();
    q5::ui::SetModalHook(nullptr);
    return result;
}

// The recorder as the thread's main window, the screen 640 x 480.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        m_main = std::make_unique<CRecorderWnd>();
        q5::SetMainWindow(m_main->m_hWnd);
        Pump();
        m_main->m_heard.clear();
    }
    void TearDown() override {
        if (GetCapture())
            ReleaseCapture();
        q5::SetMainWindow(nullptr);
        m_main.reset();
        Pump();
    }
    // Screen point of a client point of a window.
    static CPoint OnScreen(const CWnd& wnd, int x, int y) {
        CPoint p(x, y);
        wnd.ClientToScreen(&p);
        return p;
    }
    // The fixed-metric test face: characters half as wide as high.
    static void CreateTestFont(CFont& font, int height) {
        font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
    }
    static void Click(const CWnd& wnd, int x, int y) {
        const CPoint p = OnScreen(wnd, x, y);
        q5::ui::InjectClick(p.x, p.y);
        Pump();
    }
    std::unique_ptr<CRecorderWnd> m_main;
};

// A DC over a small raster whose pixels a test reads exactly.
struct RasterCanvas {
    RasterCanvas(int w, int h, std::uint32_t fill = 0x123456)
        : raster(std::make_shared<q5::Raster>(w, h, fill)), hdc(q5::CreateRasterDC(raster)) {}
    ~RasterCanvas() { DeleteDC(hdc); }
    RasterCanvas(const RasterCanvas&) = delete;
    RasterCanvas& operator=(const RasterCanvas&) = delete;
    COLORREF At(int x, int y) const { return q5::ColorFromPixel(raster->Get(x, y)); }
    std::shared_ptr<q5::Raster> raster;
    HDC hdc;
};

} // namespace widget_test
