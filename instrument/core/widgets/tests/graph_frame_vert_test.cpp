// The graph frame with value axes: zones, the shift rounding, the Set search,
// the scroll mapping with its shared gate, and the check box codes.
#include "HorzGraphVert.h"
#include "Sliders.h"
#include "plot_fixture.h"

namespace {

using q5::test::Heard;
using q5::test::PlotTest;
using q5::test::PumpAll;

constexpr UINT kVertFrame = 3000;

// Fixture for one frame below the parent window. The frame has no window until Make runs, so each
// test calls it first, then drives sliders, scroll bars and buttons and reads back either the
// frame's state or what the parent heard.
class GraphFrameVertTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        // The gate is reached through the class, not a frame, so its state outlives each test's
        // frame. Without the reset, a scroll in one test could make the next test's first scroll
        // message be dropped.
        CHorzGraphVert::ResetScrollGate();
    }
    void Make(DWORD style) {
        ASSERT_EQ(m_g.Create(&m_parent, kVertFrame, &m_font, style, nullptr, &m_font), 1);
        m_g.SetPositions(0, 0, 420, 260);
        // Pump before clearing: messages still queued from creation and layout would otherwise be
        // recorded later and counted as the test's own.
        PumpAll();
        Clear();
    }
    // Collects the lParam codes in the order heard. Notifications are posted, so callers run
    // PumpAll before reading them.
    std::vector<LPARAM> Notified() const {
        std::vector<LPARAM> out;
        for (const Heard& h : To(m_parentWnd, WM_GRAPH_NOTIFY)) out.push_back(h.l);
        return out;
    }
    CHorzGraphVert m_g;
};

TEST_F(GraphFrameVertTest, ZonesOfBothExamples) {
    Make(HG_VALUE_SLIDERS);
    // In the first row the span shrinks by twice the zone's factor per position: 60, 40, 20 with
    // factor 10, then 10 with factor 5, then 8, 6, 4, 2 with factor 1, which makes 7 positions.
    // The start keeps the span centred: span 10 gives -10 + (60 - 10) / 2 = 15. In simple mode
    // each position takes off 1 and the start stays at 3.
    struct Case {
        int r0, r1, r2, f1, f2, f3, m;
        int range;
        std::vector<int> spans, starts;
    } cases[] = {
        {60, 20, 10, 10, 5, 1, -10, 7, {60, 40, 20, 10, 8, 6, 4, 2}, {-10, 0, 10, 15, 16, 17, 18, 19}},
        {7, 1, 1, 1, 0, 0, 3, 7, {7, 6, 5, 4, 3, 2, 1, 0}, {3, 3, 3, 3, 3, 3, 3, 3}},  // simple mode
    };
    for (const Case& c : cases) {
        m_g.SetRangeParam(c.r0, c.r1, c.r2, c.f1, c.f2, c.f3, c.m);
        EXPECT_EQ(m_g.SliderRange(0), c.range);
        for (int p = 0; p <= c.range; ++p) {
            m_g.SetVertSliderPos(short(p), 0);
            m_g.VertSliderPosSets(0);
            short span, step, shift, start;
            m_g.GetVertRangeT(&span, &step, &shift, &start);
            EXPECT_EQ(span, c.spans[p]) << c.r0 << " p " << p;
            EXPECT_EQ(start, c.starts[p]) << c.r0 << " p " << p;
        }
    }
    m_g.SetRangeParam(60, 20, 10, 10, 5, 1, -10);
    m_g.SetVertSliderPos(3, 0);
    m_g.VertSliderPosSets(0);
    EXPECT_EQ(m_g.GetRangeFactor(0), 1);
    EXPECT_EQ(m_g.YMCount(0), 10);
    m_g.SetVertSliderPos(40, 0);  // limited to the range
    m_g.VertSliderPosSets(0);
    EXPECT_EQ(m_g.GetVertSliderPos(0), 7);
    m_g.SetRangeParam(0, 0, 0, 0, 0, 0, 0);  // zero factors divide nothing
    EXPECT_EQ(m_g.YMCount(0), 0);
}

TEST_F(GraphFrameVertTest, SliderMoveRoundsTheShiftToTheStep) {
    Make(HG_VALUE_SLIDERS | HG_VALUE_SCROLLS);
    // The range runs from -10 to 50, so its middle is 20. With a centre given, the new shift is
    // the centre minus that middle: 12 - 20 = -8 and 30 - 20 = 10. With kNone the old shift is
    // kept, rounded and limited.
    struct Case {
        short shift;
        double centre;
        int position;
        short newShift;
    } cases[] = {
        {7, CHorzGraphVert::kNone, 1, 10},     // span 40, step 10: |7| up to 10
        {-7, CHorzGraphVert::kNone, 1, -10},
        {30, CHorzGraphVert::kNone, 1, 10},    // at most (60 - 40) / 2
        {0, 12.0, 3, -8},                      // centre: (60 - 20) / 2 - 12 = 8 > 0: down by 8
        {0, 30.0, 4, 10},                      // 20 - 30 = -10: up by 10
    };
    for (const Case& c : cases) {
        m_g.SetRangeParam(60, 20, 10, 10, 5, 1, -10);
        m_g.SetStartPosAndShift(0, c.shift, 0);
        m_g.VertSliderPosSets(0);
        m_g.SetShiftMiddle(0, c.centre);
        m_g.SetVertSliderPos(short(c.position), 0);
        Clear();
        // The handler runs synchronously, so the shift can be read straight away; only its
        // notification needs the pump.
        m_g.OnVertSliderPos(0);
        short pos, shift;
        m_g.GetStartPosAndShift(pos, shift, 0);
        EXPECT_EQ(shift, c.newShift) << c.shift << " " << c.centre;
        PumpAll();
        EXPECT_EQ(Notified(), (std::vector<LPARAM>{0}));
    }
}

TEST_F(GraphFrameVertTest, SetButtonPicksTheNarrowestSpanThatFits) {
    Make(HG_VALUE_SLIDERS | HG_SET_BUTTONS);
    m_g.SetRangeParam(60, 20, 10, 10, 5, 1, -10);
    // A fit value is compared with half the span, and equality is enough. For 4.5 the span 8
    // offers only 4, so position 3 with span 10 is taken. 100 exceeds even 60 / 2 and ends at the
    // widest span.
    struct Case {
        double fit;
        int position;
    } cases[] = {{1.0, 7}, {2.0, 6}, {4.5, 3}, {9.0, 2}, {19.0, 1}, {25.0, 0}, {100.0, 0}};
    for (const Case& c : cases) {
        // Starts from a shift other than 0, so that the expected 0 proves the button recentres.
        m_g.SetStartPosAndShift(0, 4, 0);
        m_g.VertSliderPosSets(0);
        m_g.SetDRange(c.fit, 0);
        m_g.SendMessage(WM_COMMAND, CHorzGraphVert::ID_SET_T, 0);
        short pos, shift;
        m_g.GetStartPosAndShift(pos, shift, 0);
        EXPECT_EQ(pos, c.position) << c.fit;
        EXPECT_EQ(shift, 0) << c.fit;
    }
    // Without a fit value the button does nothing.
    PumpAll();
    m_g.SetStartPosAndShift(2, 4, 0);
    m_g.SetDRange(CHorzGraphVert::kNone, 0);
    // Delivers what the loop above left queued before Clear, so that the final empty check sees
    // this press alone.
    PumpAll();
    Clear();
    m_g.SendMessage(WM_COMMAND, CHorzGraphVert::ID_SET_T, 0);
    short pos, shift;
    m_g.GetStartPosAndShift(pos, shift, 0);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(shift, 4);
    PumpAll();
    EXPECT_TRUE(Notified().empty());
}

TEST_F(GraphFrameVertTest, ScrollMappingAndTheSharedGate) {
    Make(HG_VALUE_SLIDERS | HG_VALUE_SCROLLS | HG_SECOND_PAINTER);
    CHorzGraphVert other;
    ASSERT_EQ(other.Create(&m_parent, kVertFrame + 100, &m_font, HG_VALUE_SLIDERS | HG_VALUE_SCROLLS, nullptr,
                           &m_font),
              1);
    other.SetPositions(0, 260, 420, 200);
    // Both frames get the same state. The scroll bar has (60 - 10) / 1 = 50 positions and shift 0
    // stands in the middle at 25, so the shift is 25 minus the bar position.
    for (CHorzGraphVert* g : {&m_g, &other}) {
        g->SetRangeParam(60, 20, 10, 10, 5, 1, -10);
        g->SetVertSliderPos(3, 0);  // span 10, step 1: 50 positions
        g->VertSliderPosSets(0);
        g->SetVertSliderRangeAndPos(1, 0);
        g->SetVScroll(0);
    }
    PumpAll();
    Clear();
    const HWND bar = m_g.m_pScrollV[0]->m_hWnd;
    // Taken before the message, so the advance below lands exactly on the last closed millisecond,
    // 499, and one more opens the gate. The message dropped at 499 does not restart the wait.
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(m_g.m_pScrollV[0]->GetScrollPos(), 25);
    m_g.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(bar));
    short pos, shift;
    m_g.GetStartPosAndShift(pos, shift, 0);
    EXPECT_EQ(shift, 25 - 26);
    // Within 500 ms any frame's scroll message is dropped.
    m_clock.Advance(t0 + 499 - GetTickCount());  // the notification's pause counts too
    other.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(other.m_pScrollV[0]->m_hWnd));
    other.GetStartPosAndShift(pos, shift, 0);
    EXPECT_EQ(shift, 0);
    m_clock.Advance(1);
    m_g.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), reinterpret_cast<LPARAM>(bar));
    m_g.GetStartPosAndShift(pos, shift, 0);
    EXPECT_EQ(shift, 25 - 40);
    PumpAll();
    // Two codes for three messages: the dropped one notified nobody.
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{0, 0}));
}

TEST_F(GraphFrameVertTest, CheckBoxesPostTheirStatesAndStepsMoveTheAmplitude) {
    Make(HG_VALUE_SLIDERS | HG_AUTO_CHECKS | HG_SECOND_PAINTER);
    m_g.SetRangeParam(7, 1, 1, 1, 0, 0, 3);
    m_g.SetRangeParamH(7, 1, 1, 3);
    EXPECT_FALSE(m_g.m_pSliderV[1]->IsWindowEnabled());
    m_g.SetAmpNumber(7, 1);  // the slider will stand at 7 - 7: the span stays
    CRect r;
    m_g.m_pCkAuto[1]->GetWindowRect(&r);
    q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
    PumpAll();
    // For axis 1 the code is 11 when the box becomes checked and 10 when it is cleared.
    EXPECT_EQ(Notified(), (std::vector<LPARAM>{11}));
    EXPECT_EQ(m_g.IsAutoChecked(1), 1);
    EXPECT_EQ(m_g.IsAutoChecked(0), 0);
    EXPECT_TRUE(m_g.m_pSliderV[1]->IsWindowEnabled());
    // A painter step moves the amplitude number of the checked axis only.
    m_g.SendMessage(WM_GRAPH_STEP, WPARAM(-1), kVertFrame + 10);
    EXPECT_EQ(m_g.m_nAmpNumber[1], 6);
    m_g.SendMessage(WM_GRAPH_STEP, WPARAM(-1), kVertFrame + 1);  // axis T is not automatic
    EXPECT_EQ(m_g.m_nAmpNumber[0], 0);
    Clear();
    q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
    PumpAll();
    // Unchecked, the slider is parked at 2 of an empty range; its move may follow.
    ASSERT_FALSE(Notified().empty());
    // Only the first code is compared, and front() needs the assertion above it, since calling it
    // on an empty vector is undefined.
    EXPECT_EQ(Notified().front(), 10);
}

} // namespace
