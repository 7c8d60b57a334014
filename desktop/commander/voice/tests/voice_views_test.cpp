// The commander's voice frequency response and spectrum use the room their
// window gives them: on the stand-in's multi-tone record the response's 38
// tones spread over the window's width on a small and a large desktop, and a
// window made narrower than the instrument's screen still shows its highest
// tone and its axis' last label inside the graph; the spectrum's axis ends
// with the band at the graph's right edge at every width. The graphs are
// read as drawn: the axis' labels and the curve or the bars.
#include "VoiceReport.h"
#include "VoiceSession.h"
#include "../../tests/PainterDrawing.h"

#include "CommanderViewResources.h"
#include "HorzGraphVert.h"
#include "HostResources.h"
#include "VoiceCableMessages.h"

#include <platform/screen.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

using namespace voice_test;

class VoiceViews : public ImportedVoiceSession {
protected:
    void SetUp() override {
        ImportedVoiceSession::SetUp();
        q5host::RegisterSharedResources();
        vn4::RegisterCommanderViewResources();
        CAFP::ResetSharedState();
    }
    void TearDown() override {
        ImportedVoiceSession::TearDown();
        q5::SetScreenSize(1280, 1024);
    }
    // The graphs of a view on the session's multi-tone record, on a desktop
    // of that size; the window then made `narrower` pixels wide when given.
    // The width of the window's client area too.
    // parts, when given, gets the graph's window and every window shown in
    // it (sliders, scroll bars, buttons of its right margin), in the view's
    // client coordinates.
    template <class View>
    std::vector<vn4_test::PainterDrawing> Show(const vn4::ViewResource& resource, SIZE screen, int narrower,
                                               int& clientWidth, std::vector<CRect>* parts = nullptr) {
        q5::SetScreenSize(screen.cx, screen.cy);
        std::vector<vn4_test::PainterDrawing> seen;
        LoadedSession s;
        s.start = SYSTEMTIME{2026, 12, 2, 15, 10, 0, 0, 0};
        if (!s.Load(kSession))
            return seen;
        int multiTone = -1;
        for (int i = 0; i < s.store.GetRecordsCount() && multiTone < 0; ++i)
            if (s.g->GetSignalType(i) == 5)
                multiTone = i;
        if (multiTone < 0) {
            ADD_FAILURE() << "no multi-tone record in the stand-in's session";
            return seen;
        }
        s.g->m_SelRecord = multiTone;
        auto view = std::make_unique<View>(nullptr, resource.templateId, int(resource.menuId), 0, s.g.get());
        q5::ui::SetModalHook([&](HWND h, UINT id) {
            if (id != resource.templateId)
                return;
            Pump();
            if (narrower > 0) {
                CRect r;
                view->GetWindowRect(&r);
                view->MoveWindow(r.left, r.top, narrower, r.Height());
                view->SendMessage(WM_MEASWND_RELAYOUT);
                Pump();
            }
            CRect client;
            view->GetClientRect(&client);
            clientWidth = client.Width();
            for (CPaintTwo* p : Painters(*view))
                if (p)
                    seen.push_back(vn4_test::ReadPainter(*p, *view));
            if (parts) AddShownParts(*GraphOf(*view), *view, *parts);
            ::PostMessage(h, WM_CLOSE, 0, 0);
        });
        view->DoModal();
        q5::ui::SetModalHook(nullptr);
        if constexpr (std::is_same_v<View, CCmdAFP>) {
            EXPECT_EQ(view->ValidPoints(), 38) << "the multi-tone record's tones";
        }
        view.reset();
        Pump();
        return seen;
    }
    // The frequency response: the response above the signal-to-noise ratio.
    static std::vector<CPaintTwo*> Painters(CCmdAFP& v) {
        return {v.Graph()->m_pPaintTwo, v.Graph()->m_pPaintTwo2};
    }
    // The spectrum: its spectrum graph (the oscillogram below has no
    // frequency axis).
    static std::vector<CPaintTwo*> Painters(CCmdSpectrView& v) { return {v.SpectrumGraph()->m_pPaintTwo}; }
    std::vector<vn4_test::PainterDrawing> Show(SIZE screen, int narrower, int& clientWidth,
                                               std::vector<CRect>* parts = nullptr) {
        return Show<CCmdAFP>(vn4::kVoiceAfpView, screen, narrower, clientWidth, parts);
    }
    static CWnd* GraphOf(CCmdAFP& v) { return v.Graph(); }
    static CWnd* GraphOf(CCmdSpectrView& v) { return v.SpectrumGraph(); }
    // A shown window and the shown windows within it, in view's client coordinates.
    static void AddShownParts(CWnd& w, CWnd& view, std::vector<CRect>& parts) {
        if (!w.IsWindowVisible()) return;
        CRect r;
        w.GetWindowRect(&r);
        view.ScreenToClient(&r);
        parts.push_back(r);
        for (CWnd* c = w.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            AddShownParts(*c, view, parts);
    }
};

TEST_F(VoiceViews, TheFrequencyResponseKeepsAllItsTonesInsideTheGraphOnEveryWindow) {
    struct Case {
        SIZE screen;
        int narrower; // 0: the window the desktop gives
    } cases[] = {{{1024, 768}, 0}, {{1280, 1024}, 0}, {{1366, 768}, 0}, {{2560, 1440}, 0},
                 {{1280, 1024}, 400}, {{1280, 1024}, 300}, {{1280, 1024}, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.cx << "x" << c.screen.cy << " " << c.narrower);
        int width = 0;
        const std::vector<vn4_test::PainterDrawing> graphs = Show(c.screen, c.narrower, width);
        ASSERT_EQ(graphs.size(), 2u) << "the response above the signal-to-noise ratio";
        // The lower graph labels the frequency axis of both.
        const vn4_test::PainterDrawing& axis = graphs[1];
        ASSERT_TRUE(axis.HasAxis());
        for (const vn4_test::PainterDrawing& g : graphs) {
            std::vector<int> xs = g.CurveXs(g.channelA);
            std::sort(xs.begin(), xs.end());
            xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
            // Every tone drawn, 100 .. 3800 Hz where the axis says, the
            // highest inside the graph and the window.
            ASSERT_EQ(xs.size(), 38u);
            EXPECT_EQ(g.origin.x, axis.origin.x);
            EXPECT_NEAR(axis.ValueAt(xs.front()), 100.0, 50.0);
            EXPECT_NEAR(axis.ValueAt(xs.back()), 3800.0, 50.0);
            EXPECT_LT(xs.back(), g.client.right) << "past the graph's right edge";
            EXPECT_LT(g.origin.x + xs.back(), width) << "past the window's right edge";
            if (c.narrower == 0) {
                EXPECT_GT(g.origin.x + xs.back(), width * 8 / 10) << "the tones end at " << xs.back();
            }
        }
        // The axis' last label: inside the graph and the window, at most the
        // band's end (4000 Hz); on the window the desktop gives, the last
        // mark of every fifth tone (100 + 500 k Hz) below the highest tone.
        const auto& [labelX, labelValue] = axis.labels.back();
        EXPECT_LE(labelX, axis.client.right) << "the last label past the graph's right edge";
        EXPECT_LT(axis.origin.x + labelX, width) << "the last label past the window's right edge";
        EXPECT_LE(labelValue, 4000.0);
        if (c.narrower == 0) {
            EXPECT_EQ(labelValue, 3600.0);
        }
    }
}

// The frequency response graph, its frame and its right margin (the sliders
// and scroll bars of both graphs) stay within the window at every width: on
// small, odd and large desktops, on windows made narrower, down to one
// narrower than the graph's least width.
TEST_F(VoiceViews, TheFrequencyResponseGraphStaysWithinItsWindowAtEveryWidth) {
    struct Case {
        SIZE screen;
        int narrower; // 0: the window the desktop gives
    } cases[] = {{{1024, 768}, 0},    {{1280, 1024}, 0},   {{1366, 768}, 0},
                 {{1440, 900}, 0},    {{2560, 1440}, 0},   {{1280, 1024}, 1003},
                 {{1280, 1024}, 700}, {{1280, 1024}, 301}, {{1280, 1024}, 110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.cx << "x" << c.screen.cy << " " << c.narrower);
        int width = 0;
        std::vector<CRect> parts;
        const std::vector<vn4_test::PainterDrawing> graphs = Show(c.screen, c.narrower, width, &parts);
        ASSERT_EQ(graphs.size(), 2u);
        ASSERT_GT(parts.size(), 4u) << "the graph, its painters and its right margin's controls";
        const CRect& graph = parts[0];
        EXPECT_GE(graph.left, 0);
        EXPECT_LE(graph.right, width) << "the graph's right edge past the window's";
        for (const CRect& r : parts)
            EXPECT_LE(r.right, std::min<long>(graph.right, width))
                << "a part from x " << r.left << " to " << r.right;
    }
}

// The commander's voice spectrum spreads the band over its window at every
// width: the axis ends with the band (4000 Hz) at the graph's right edge,
// its last label before it, and the bars of the multi-tone record (up to
// 3800 Hz) end inside the band, the graph and the window.
TEST_F(VoiceViews, TheSpectrumSpreadsItsBandOverTheWindowAndItsAxisEndsWithTheBand) {
    struct Case {
        SIZE screen;
        int narrower; // 0: the window the desktop gives
    } cases[] = {{{1024, 768}, 0}, {{1280, 1024}, 0}, {{1366, 768}, 0}, {{2560, 1440}, 0},
                 {{1280, 1024}, 400}, {{1280, 1024}, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.cx << "x" << c.screen.cy << " " << c.narrower);
        int width = 0;
        const std::vector<vn4_test::PainterDrawing> graphs =
            Show<CCmdSpectrView>(vn4::kVoiceSpectrView, c.screen, c.narrower, width);
        ASSERT_EQ(graphs.size(), 1u);
        const vn4_test::PainterDrawing& g = graphs[0];
        ASSERT_TRUE(g.HasAxis());
        const double end = g.XOf(4000.0);
        EXPECT_LE(end, g.client.right + 1) << "the band's end lies outside the graph";
        EXPECT_GE(end, g.client.right - 8) << "the axis runs on to " << g.ValueAt(g.client.right) << " Hz";
        // The last label: at most the band's end, inside the graph and the
        // window; on the window the desktop gives, the last 500 Hz mark
        // before the band's end.
        const auto& [labelX, labelValue] = g.labels.back();
        EXPECT_LE(labelValue, 4000.0);
        EXPECT_LE(labelX, end + 1);
        EXPECT_LT(g.origin.x + labelX, width) << "the last label past the window's right edge";
        if (c.narrower == 0) {
            EXPECT_EQ(labelValue, 3500.0);
        }
        // The bars end within the band, inside the graph.
        std::vector<int> bars = g.CurveXs(g.channelA);
        ASSERT_FALSE(bars.empty());
        std::sort(bars.begin(), bars.end());
        EXPECT_LE(bars.back(), end + 1) << "a bar beyond the band's end";
        EXPECT_LT(bars.back(), g.client.right);
        EXPECT_GT(g.ValueAt(bars.back()), 3800.0 - 4000.0 / 100) << "the highest tone shown";
        if (c.narrower == 0) {
            EXPECT_GT(g.origin.x + end, width * 9 / 10) << "the band spans the window";
        }
    }
}

} // namespace
