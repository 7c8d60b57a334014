// The commander's cable views use the room their window gives them, on a
// small and on a large desktop: the frequency response (A_F) spreads its 102
// points over the window's width, its highest one inside the graph; the
// spectrum (A_F and A_D) spreads its band of 0 .. half the sampling rate over
// the width, its frequency axis running over that band and no further. Each
// view is opened from the main window on a session the stand-in recorded,
// and its graph is read as drawn: the axis' labels and the curve's points.
#include "CommanderFixture.h"
#include "PainterDrawing.h"

#include "CableReport.h"
#include "CommanderViewResources.h"
#include "HorzGraphVert.h"

#include <algorithm>
#include <string>

namespace {

using namespace vn4_test;

// What a cable view showed.
struct CableViewSeen {
    PainterDrawing graph;
    std::vector<int> curve; // x of the curve's points or the bars, in the painter
    int clientWidth = 0;    // the view's
    float stepKHz = 0;      // the frequency response's step
    int samplingKHz = 0;    // the spectrum's sampling rate
};

class CableViews : public CommanderWithActions {
protected:
    void TearDown() override {
        CommanderWithActions::TearDown();
        q5::SetScreenSize(1280, 1024);
    }
    // The stand-in's session of the kind, loaded in the main window.
    void Load(const char* kind) {
        const std::string recorded =
            RecordedSession(std::string("cable_") + kind, std::string("--cable ") + kind + " --seconds 70");
        ASSERT_FALSE(recorded.empty()) << "the stand-in recorded no " << kind << " session";
        ShowLoaded(recorded);
    }
    // The view that the main window's button opens, on a desktop of that size.
    CableViewSeen Show(UINT button, UINT templateId, SIZE screen) {
        q5::SetScreenSize(screen.cx, screen.cy);
        CableViewSeen seen;
        actions[templateId] = [&](HWND dialog) {
            Pump();
            CWnd* view = CWnd::FromHandlePermanent(dialog);
            CHorzGraphVert* graph = nullptr;
            if (auto* afp = dynamic_cast<CA_AFP*>(view)) {
                graph = afp->Graph();
                seen.stepKHz = afp->Step();
            } else if (auto* spectrum = dynamic_cast<CSpAView*>(view)) {
                graph = spectrum->Graph();
                seen.samplingKHz = spectrum->SamplingKHz();
            }
            ASSERT_TRUE(graph && graph->m_pPaintTwo);
            CRect client;
            view->GetClientRect(&client);
            seen.clientWidth = client.Width();
            seen.graph = ReadPainter(*graph->m_pPaintTwo, *view);
            seen.curve = seen.graph.CurveXs(seen.graph.channelA);
            std::sort(seen.curve.begin(), seen.curve.end());
        };
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        Pump();
        actions.erase(templateId);
        return seen;
    }
};

// A small desktop, the commander's own screen, a large desktop.
constexpr SIZE kScreens[] = {{1024, 768}, {1280, 1024}, {2560, 1440}};

TEST_F(CableViews, TheFrequencyResponseSpreadsItsPointsOverTheWindowTheHighestInsideTheGraph) {
    Load("A_F");
    for (const SIZE screen : kScreens) {
        SCOPED_TRACE(testing::Message() << screen.cx << "x" << screen.cy);
        const CableViewSeen s = Show(CVN4DlgV::IDC_IMPULS, vn4::kCableAfpView.templateId, screen);
        // The imitation's sampling rate (10240 kHz) gives 40 kHz a point:
        // 102 points of 40 .. 4080 kHz, every one drawn.
        ASSERT_FLOAT_EQ(s.stepKHz, 40.0f);
        ASSERT_EQ(s.curve.size(), 102u);
        ASSERT_TRUE(s.graph.HasAxis());
        const PainterDrawing& g = s.graph;
        // The axis puts the first and the last point at their frequencies.
        EXPECT_NEAR(g.ValueAt(s.curve.front()), 40.0, 20.0);
        EXPECT_NEAR(g.ValueAt(s.curve.back()), 4080.0, 20.0);
        // The highest point inside the graph and the window, and near the
        // window's right edge: the points take its width.
        EXPECT_LT(s.curve.back(), g.client.right) << "past the graph's right edge";
        const int right = g.origin.x + s.curve.back();
        EXPECT_LT(right, s.clientWidth) << "past the window's right edge";
        EXPECT_GT(right, s.clientWidth * 85 / 100) << "the points end at " << right << " of " << s.clientWidth;
    }
}

// The spectrum of both kinds that show a cable's spectrum with a signal on it.
TEST_F(CableViews, TheSpectrumSpreadsItsBandOverTheWindowAndItsAxisEndsWithTheBand) {
    for (const char* kind : {"A_F", "A_D"}) {
        SCOPED_TRACE(kind);
        Load(kind);
        for (const SIZE screen : kScreens) {
            SCOPED_TRACE(testing::Message() << screen.cx << "x" << screen.cy);
            const CableViewSeen s = Show(CVN4DlgV::IDC_JITTER, vn4::kCableSpectrView.templateId, screen);
            // The band: 0 .. half the imitation's sampling rate.
            ASSERT_EQ(s.samplingKHz, 10240);
            const double band = s.samplingKHz / 2.0;
            ASSERT_FALSE(s.curve.empty());
            ASSERT_TRUE(s.graph.HasAxis());
            const PainterDrawing& g = s.graph;
            // Where the axis puts the band's end: at the graph's right edge,
            // within a few columns, as the last bars stand.
            const double end = g.XOf(band);
            EXPECT_LE(end, g.client.right + 1) << "the band's end lies outside the graph";
            EXPECT_GE(end, g.client.right - 8) << "the axis runs on to " << g.ValueAt(g.client.right) << " kHz";
            EXPECT_NEAR(s.curve.back(), end, 8.0) << "the last bar";
            EXPECT_NEAR(g.ValueAt(s.curve.front()), 0.0, band / 100);
            // No label beyond the band, and the graph spans the window.
            EXPECT_LE(g.labels.back().second, band);
            EXPECT_GT(g.origin.x + end, s.clientWidth * 9 / 10);
        }
        CloseWindow();
    }
}

} // namespace
