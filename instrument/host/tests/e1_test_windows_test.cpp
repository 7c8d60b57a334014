// The CAS ABCD and Si/Sa bit tests and the frame view on the host's own
// templates: every control and every grid the windows place lie on the
// screen in both orientations (with Q5_E1_SCREENS=<folder> the screens are
// also written there as PNG files). And the acquisition side reporting
// while a window redraws: each window works from its own copy.
#include "../HostWindows.h"
#include "HostFixture.h"

#include "E1TestResources.h"
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostResources.h"
#include "MainSource.h"
#include "TestABCD.h"
#include "TestSISA.h"
#include "ViewCycle.h"

#include <platform/codepage.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The roots made before the central state and gone after it.
struct WithRoots {
    q5::test::TempRoots roots;
};

// The order of the bases does the work: WithRoots comes first, so it is constructed first and
// destroyed last. With the two swapped, the central state would be built before the temporary
// roots and outlive them.
struct TestWindowsState : WithRoots, q5test::HostCentralState {
    // MakeGlobals has to run first, since the lines after it write through g. Both entries of
    // m_CanalData get the same settings, and a test that needs another mode changes its port
    // afterwards.
    TestWindowsState() {
        MakeGlobals(true, 4);
        g->m_pIndicators = &indicators;
        host.bCanals = source.m_bCanals = 3;
        host.usCycleCanal = 1;
        host.bCycleView = 1;
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usON = 1;
            cd.usCycleStr = 4;
        }
    }
};

// The parameter is the screen size. The member s is built with the fixture, so the central state
// already stands when SetUp registers the resources and sets the size, and each test gets a fresh
// one.
class E1TestScreens : public ::testing::TestWithParam<SIZE> {
protected:
    void SetUp() override {
        q5host::RegisterHostResources();
        q5::SetScreenSize(GetParam().cx, GetParam().cy);
    }
    // The screen size is not part of the fixture and would carry over into the next test, so it is
    // put back.
    void TearDown() override { q5::SetScreenSize(640, 480); }

    void ExpectOnScreen(CWnd& w, const char* what, int atLeast = 8) {
        q5test::ExpectChildrenOnScreen(w, GetParam(), what, atLeast);
    }
    // RDW_UPDATENOW paints the window and its children before the call returns, so the saved
    // picture is complete without a message loop. The redraw runs even when no folder is set and
    // nothing is saved.
    void Picture(CWnd& w, const char* name) {
        w.ShowWindow(SW_SHOW);
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (const char* folder = std::getenv("Q5_E1_SCREENS"))
            q5::ui::SaveScreenPng(std::string(folder) + "/" + name + "-" + std::to_string(GetParam().cx) + ".png");
    }
    TestWindowsState s;
};

TEST_P(E1TestScreens, CasTestFits) {
    CTestABCD w(nullptr, q5host::kTestABCDTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
    ASSERT_TRUE(w.Create(q5host::kTestABCDTemplate));
    BYTE frames[48] = {};
    frames[1] = 0xA5;
    // Sent, not posted: the call returns only after the window has handled the frame, so a buffer
    // on the stack is enough.
    w.SendMessage(WM_FTDI_MONITOR_FRAME, 1, reinterpret_cast<LPARAM>(frames));
    ASSERT_NE(w.TransmitGrid(1), nullptr);
    ASSERT_NE(w.ReceiveGrid(1), nullptr);
    ExpectOnScreen(w, "CAS test");
    Picture(w, "cas");
    w.DestroyWindow();
}

// With the stand-in's fonts: every slot number beside the grids, the received
// alignment and spare bits and the template's texts are whole, and nothing
// lies over the channel marks painted left of the mode texts.
TEST_P(E1TestScreens, CasTestTextsWholeAndMarksUncovered) {
    // Declared before the window, so the fonts are destroyed after it, and installed in the
    // globals before the window is created.
    q5host::CHostFonts fonts;
    fonts.Create(q5host::HostFaces{});
    fonts.Install(*s.g);
    CTestABCD w(nullptr, q5host::kTestABCDTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
    ASSERT_TRUE(w.Create(q5host::kTestABCDTemplate));
    // Measures the text as one line on the child's own DC. A null font leaves the DC's default
    // selected; otherwise the old font goes back before the DC is released.
    auto textWidth = [&](HWND child, const CString& text, CFont* font) {
        CClientDC dc(CWnd::FromHandle(child));
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        const int cx = int(dc.GetTextExtent(text).cx);
        if (old)
            dc.SelectObject(old);
        return cx;
    };
    // Gives the child's rectangle in the client coordinates of w, so that it can be compared with
    // the channel mark's rectangle below.
    auto clientRect = [&](HWND child) {
        CRect r;
        ::GetWindowRect(child, &r);
        w.ScreenToClient(&r);
        return r;
    };
    int labels = 0;
    for (HWND child = ::GetWindow(w.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Looks at the child's own style bit; IsWindowVisible would also depend on the parent
        // being shown, which this test does not do.
        if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        const UINT id = UINT(::GetDlgCtrlID(child));
        CString text;
        CFont* font = CFont::FromHandle(HFONT(::SendMessage(child, WM_GETFONT, 0, 0)));
        if (id == CTestABCD::IDC_ALIGN[0] || id == CTestABCD::IDC_ALIGN[1] || id == CTestABCD::IDC_SPARE[0] ||
            id == CTestABCD::IDC_SPARE[1]) {
            // No frame is sent in this test, so these four fields are measured with four zeros in
            // the value font instead of the text they hold.
            text = u"0000";
            font = s.g->m_pFontValue;
        } else {
            CWnd::FromHandle(child)->GetWindowText(text);
        }
        if (text.IsEmpty())
            continue;
        // Statics without an id of their own carry 0xFFFF, which is -1 in 16 bits. Only those with
        // a text reach this line.
        labels += id == 0xFFFF;
        EXPECT_LE(textWidth(child, text, font), clientRect(child).Width())
            << "static " << id << " \"" << q5::ToUtf8(std::u16string(text.GetString())) << "\" is cut";
    }
    // Keeps the loop from passing just because it found too few labels to measure.
    EXPECT_GE(labels, 24) << "the row labels of the four grids";
    for (UINT mode : CTestABCD::IDC_MODE) {
        const CRect m = clientRect(w.GetDlgItem(int(mode))->m_hWnd);
        // A mode text at left 100, top 50 gives a mark from (80, 50) to (96, 67): 16 x 17 pixels,
        // with a gap of 4 before the text. The mode text itself therefore never meets its mark.
        const CRect mark(m.left - 20, m.top, m.left - 4, m.top + 17);
        for (HWND child = ::GetWindow(w.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
                continue;
            const CRect r = clientRect(child);
            CRect both;
            // IntersectRect is true only for an overlap with an area, so a control that merely
            // touches the mark's edge passes.
            EXPECT_FALSE(both.IntersectRect(&mark, &r))
                << "control " << ::GetDlgCtrlID(child) << " covers the channel mark left of " << mode;
        }
    }
    w.DestroyWindow();
}

TEST_P(E1TestScreens, SiSaTestFits) {
    s.source.m_CanalData[1].usMode = 1;
    CTestSISA w(nullptr, q5host::kTestSISATemplate, 0, q5host::kMeasurementToolBar, s.g.get());
    ASSERT_TRUE(w.Create(q5host::kTestSISATemplate));
    ASSERT_NE(w.ReceiveGrid(1), nullptr);
    ExpectOnScreen(w, "Si/Sa test");
    Picture(w, "sisa");
    w.DestroyWindow();
}

TEST_P(E1TestScreens, FrameViewFits) {
    CViewCycle w(nullptr, q5host::kViewCycleTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
    ASSERT_TRUE(w.Create(q5host::kViewCycleTemplate));
    std::vector<BYTE> capture(8000);
    for (std::size_t i = 0; i < capture.size(); ++i)
        capture[i] = BYTE(i % 2 ? 0x40 : 0x9B);
    w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(1u << 24), reinterpret_cast<LPARAM>(capture.data()));
    ExpectOnScreen(w, "frame view", 4);
    Picture(w, "frame-view");
    w.DestroyWindow();
}

// Four tests in two sizes make eight runs.
INSTANTIATE_TEST_SUITE_P(BothOrientations, E1TestScreens, ::testing::Values(SIZE{640, 480}, SIZE{480, 640}));

// The host's part: each report of the acquisition side comes as a record of
// its own (a parent-record copy) that lives until the window handled it.
class CReportRelay : public CWnd {
public:
    // The window belongs to the thread that constructs the relay, so posted reports are handled
    // there and the plain counter needs no lock.
    explicit CReportRelay(CWnd* target) : m_target(target) {
        CreateEx(0, AfxRegisterWndClass(0), u"relay", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    }
    ~CReportRelay() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_FTDI_MONITOR_FRAME || msg == WM_FTDI_CYCLE_DATA) {
            // The target handles the record before SendMessage returns, and the record is freed
            // right after. Whatever the target draws from later must be its own copy.
            m_target->SendMessage(msg, w, l);
            delete[] reinterpret_cast<BYTE*>(l);
            ++handled;
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    // Not owned; the target must outlive the relay.
    CWnd* m_target;
    int handled = 0;
};

// A second thread posts 200 records to the relay while this thread alternates between delivering
// them and redrawing the window. A window that kept the record's pointer would then draw from
// freed memory.
template <class W> void ReportWhileRedrawing(W& window, UINT msg, WPARAM kind, std::size_t bytes) {
    CReportRelay relay(&window);
    // Taken before the thread starts, so that the thread uses only the handle and never the CWnd
    // object.
    const HWND target = relay.m_hWnd;
    constexpr int kReports = 200;
    std::atomic<bool> done{false};
    std::thread acquisition([&] {
        std::vector<BYTE> incoming(bytes);  // rewritten at every tick
        for (int i = 0; i < kReports; ++i) {
            std::memset(incoming.data(), BYTE(2 * i), bytes);  // bit 0 clear: valid
            // Each report has its own allocation, which passes to the relay with the message and
            // is freed there.
            BYTE* record = new BYTE[bytes];
            std::memcpy(record, incoming.data(), bytes);
            ::PostMessage(target, msg, kind, reinterpret_cast<LPARAM>(record));
        }
        done = true;
    });
    MSG m;
    // The done flag alone is not enough: records may still be queued after the last post, and they
    // would be neither counted nor freed.
    while (!done || relay.handled < kReports) {
        while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessage(&m);
        }
        // UpdateWindow does not wait for the queue, so the redraw falls between two drains, when
        // the records handled so far are already gone.
        window.Invalidate(FALSE);
        window.UpdateWindow();
        std::this_thread::yield();
    }
    // The thread refers to locals of this function, and a std::thread destroyed while still
    // joinable ends the program.
    acquisition.join();
    EXPECT_EQ(relay.handled, kReports);
}

TEST(E1TestWindowsThreads, BitTestWorksFromItsOwnFrameCopy) {
    q5host::RegisterHostResources();
    TestWindowsState s;
    CTestABCD w(nullptr, q5host::kTestABCDTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
    ASSERT_TRUE(w.Create(q5host::kTestABCDTemplate));
    ReportWhileRedrawing(w, WM_FTDI_MONITOR_FRAME, 1, 48);
    // The last report: every byte 2 × 199.
    w.SendMessage(WM_BITSWND_REFRESH);
    // 2 × 199 = 398, which as a BYTE is 0x8E; its upper four bits are 8. The cast applies before
    // the shift.
    EXPECT_EQ(w.Received(0).Values()[0], BYTE(2 * 199) >> 4);
    w.DestroyWindow();
}

TEST(E1TestWindowsThreads, FrameViewWorksFromItsOwnCapture) {
    q5host::RegisterHostResources();
    TestWindowsState s;
    CViewCycle w(nullptr, q5host::kViewCycleTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
    ASSERT_TRUE(w.Create(q5host::kViewCycleTemplate));
    ReportWhileRedrawing(w, WM_FTDI_CYCLE_DATA, WPARAM(1u << 24), 8000);
    // All 200 records have been freed by now, so the rows are counted without any of them.
    EXPECT_EQ(w.Rows()->GetCount(), 25);
    w.DestroyWindow();
}

} // namespace
