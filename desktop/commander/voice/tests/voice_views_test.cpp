// The commander's voice frequency response uses the room its window gives
// it: on the stand-in's multi-tone record its 38 tones spread over the
// window's width on a small and a large desktop, and a window made narrower
// than the instrument's screen still shows its highest tone inside the
// graph. Both graphs are read as drawn: the axis' labels and the curve.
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
    // Both graphs of the frequency response on the session's multi-tone
    // record, on a desktop of that size; the window then made `narrower`
    // pixels wide when given. The width of the window's client area too.
    std::vector<vn4_test::PainterDrawing> Show(SIZE screen, int narrower, int& clientWidth) {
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
        auto view = std::make_unique<CCmdAFP>(nullptr, vn4::kVoiceAfpView.templateId, int(vn4::kVoiceAfpView.menuId),
                                              0, s.g.get());
        q5::ui::SetModalHook([&](HWND h, UINT id) {
            if (id != vn4::kVoiceAfpView.templateId)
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
            CHorzGraphVert* graph = view->Graph();
            for (CPaintTwo* p : {graph->m_pPaintTwo, graph->m_pPaintTwo2})
                if (p)
                    seen.push_back(vn4_test::ReadPainter(*p, *view));
            ::PostMessage(h, WM_CLOSE, 0, 0);
        });
        view->DoModal();
        q5::ui::SetModalHook(nullptr);
        EXPECT_EQ(view->ValidPoints(), 38) << "the multi-tone record's tones";
        view.reset();
        Pump();
        return seen;
    }
};

TEST_F(VoiceViews, TheFrequencyResponseKeepsAllItsTonesInsideTheGraphOnEveryWindow) {
    struct Case {
        SIZE screen;
        int narrower; // 0: the window the desktop gives
    } cases[] = {{{1024, 768}, 0}, {{1280, 1024}, 0}, {{2560, 1440}, 0}, {{1280, 1024}, 400}};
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
    }
}

} // namespace
