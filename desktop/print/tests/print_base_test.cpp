// Graph printing on a recording page of 100 dpi: one point is one device
// unit; the text set's cells are 7 x 14. The graph lies at (100, 200), 400
// wide and 300 high: header 22 (16 points), left room 50 (36 points), point
// step 7 (5 points), bottom room 28 (20 points), so the plot bottom is 272.
#include <PrintBase.h>

#include <platform/msgbox.h>
#include <platform/recording_dc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using q5::DrawCall;

// The two offsets differ and neither is zero, so a coordinate that loses its origin or mixes up
// the axes does not match the expected value.
constexpr int kLeft = 100, kTop = 200;

// SetUp opens a document and a page on a recording DC, and TearDown closes them. In between, a
// test calls Graph() for a plain layout and an empty recording, changes the settings it is about,
// calls DrawGraph, and compares what Calls, Texts and Box make of the recorded drawing.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        dc = q5::CreateRecordingDC();
        // A failed assertion here leaves SetUp and skips the test body, but GoogleTest still runs
        // TearDown.
        ASSERT_EQ(print.AttachPrinter(dc), 0);
        print.StartDocument();
        print.AddFontSet(u"Courier New", 10, 14);
        ASSERT_EQ(print.BeginPage(), 0);
        print.PrintText(u"", 2);  // page 1 is numbered
    }
    void TearDown() override {
        print.EndLastPage();
        print.EndDocument();
        // The fixture created the DC, so it also deletes it, after the document drawing on it has
        // ended.
        DeleteDC(dc);
    }
    // A value axis of four divisions, nothing but the data drawn by default.
    void Graph(int width = 400, int height = 300) {
        // Graph() sets neither m_nGraphKind nor m_bPolyline nor the data, so a test that calls it
        // twice has to set these itself where the second drawing needs other values.
        print.SetAxisType(CPrintBase::AXIS_VALUE, 0, nullptr, nullptr);
        print.SetGraphRect(kLeft, kTop, kLeft + width, kTop + height);
        print.SetGrid(0, 0);
        // At 100 dpi 36 points are 36 * 100 / 72 = 50 units, and 5 points are 6.9, rounded to 7.
        // The 10 counts steps to a division, which makes a division 70 units wide.
        print.SetAxisX(36, 5, 10, 1);
        print.SetAxisY(20, CString(), CString(), 4);
        print.m_bNoCursors = 1;
        print.m_nXLabelKind = 99;  // no X labels
        // Cleared last, so that a following DrawGraph accounts for the recorded calls and the page
        // set-up does not.
        q5::ClearRecordedCalls(dc);
    }
    // Returns copies in drawing order. The expected lists in the tests depend on that order, and
    // the copies stay valid after the recording is cleared.
    std::vector<DrawCall> Calls(DrawCall::Kind kind) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : q5::RecordedCalls(dc))
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> out;
        for (const DrawCall& c : Calls(DrawCall::Text)) out.push_back(c.text);
        return out;
    }
    // Flattens the points to x, y, x, y and so on: a filled rectangle becomes left, top, right,
    // bottom, and a polygon its corners in drawing order.
    static std::vector<long> Box(const DrawCall& c) {
        std::vector<long> out;
        for (const POINT& p : c.points) out.push_back(p.x), out.push_back(p.y);
        return out;
    }
    CPrintBase print;
    HDC dc = nullptr;
};

TEST_F(GraphTest, LayoutFollowsThePointsAndTheHeader) {
    Graph();
    EXPECT_EQ(print.HeaderHeight(), 22);
    EXPECT_EQ(print.LeftRoom(), 50);
    EXPECT_EQ(print.Step(), 7);
    EXPECT_EQ(print.PlotBottom(), 272);
    // The plot is 272 - 22 = 250 units high; integer division gives rows of 62 and drops the
    // remaining 2 units.
    EXPECT_EQ(print.RowHeight(), 250 / 4);
    // Right of the left room 400 - 50 = 350 units remain, which is 50 steps of 7; the expected
    // count is one less, 49.
    EXPECT_EQ(print.m_nXSteps, 350 / 7 - 1);
    print.SetAxisX(36, 0, 10, 1);
    print.DrawGraph();
    EXPECT_TRUE(q5::RecordedCalls(dc).empty()) << "a point step of 0 draws nothing";
}

TEST_F(GraphTest, CurveBarsLeaveGapsAndClipWithATriangleWhileThePolylineTakesEveryPoint) {
    Graph();
    // A zero, a gap and a value higher than the plot, between two ordinary ones. Bars are expected
    // for points 1, 3 and 4 only.
    const int values[5] = {0, 10, CPrintBase::NO_VALUE, 1000, 20};
    print.SetData(1, 0, 5, values);
    print.DrawGraph();
    // x of point i: left room + 1 point + i steps; bars step / 3 = 2 wide.
    auto x = [](int i) { return long(kLeft + 50 + 1 + 7 * i); };
    // One value unit is one device unit here, so 10 reaches up to 272 - 10 = 262 and 20 to 252.
    // The bar for 1000 is cut at the header's lower edge, 22.
    const std::vector<std::vector<long>> bars = {{x(1), kTop + 262, x(1) + 2, kTop + 272},
                                                 {x(3), kTop + 22, x(3) + 2, kTop + 272},
                                                 {x(4), kTop + 252, x(4) + 2, kTop + 272}};
    std::vector<std::vector<long>> got;
    for (const DrawCall& c : Calls(DrawCall::FillRect)) got.push_back(Box(c));
    EXPECT_EQ(got, bars);
    const auto triangles = Calls(DrawCall::Polygon);
    ASSERT_EQ(triangles.size(), 1u);
    // The triangle is centred on the bar's left edge, not on its middle. Its base lies on the cut
    // at 22 and its tip 3 units higher, inside the header.
    EXPECT_EQ(Box(triangles[0]), (std::vector<long>{x(3) - 2, kTop + 22, x(3) + 2, kTop + 22, x(3), kTop + 19}));
    EXPECT_TRUE(triangles[0].filled);

    // Laying the graph out again also empties the recording; otherwise the bars and the triangle
    // would still be there for the two checks at the end.
    Graph();
    print.m_bPolyline = true;
    print.SetData(1, 0, 5, values);
    print.DrawGraph();
    const auto lines = Calls(DrawCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // The polyline skips no point: the zero lies on the plot bottom, and NO_VALUE is drawn at the
    // top edge 22, like the 1000 that is too high.
    EXPECT_EQ(Box(lines[0]), (std::vector<long>{x(0), kTop + 272, x(1), kTop + 262, x(2), kTop + 22, x(3), kTop + 22,
                                                x(4), kTop + 252}));
    EXPECT_TRUE(Calls(DrawCall::Polygon).empty());
    EXPECT_TRUE(Calls(DrawCall::FillRect).empty());
}

TEST_F(GraphTest, MinMaxBarsAreKeptInThePlotAndAnEqualPairIsTwoUnitsHigh) {
    Graph();
    print.m_nGraphKind = CPrintBase::KIND_MIN_MAX;
    // These arrays are handed over by pointer and must live until DrawGraph has run. A NO_VALUE in
    // the maximum drops point 1, although its minimum is a plain 0.
    const int max[4] = {10, CPrintBase::NO_VALUE, 500, 30};
    const int min[4] = {10, 0, -500, -20};
    print.m_pMax = max;
    print.m_pMin = min;
    print.m_nPoints = 4;
    print.DrawGraph();
    // The zero line is at half the plot: 22 + 125.
    auto x = [](int i) { return long(kLeft + 51 + 7 * i); };
    std::vector<std::vector<long>> got;
    for (const DrawCall& c : Calls(DrawCall::FillRect)) got.push_back(Box(c));
    // With the zero line at 147 the equal pair 10/10 lies at 137 and is widened by one unit each
    // way, to 136 and 138. The pair 30/-20 needs no widening: 147 - 30 = 117 and 147 + 20 = 167.
    EXPECT_EQ(got, (std::vector<std::vector<long>>{{x(0), kTop + 136, x(0) + 2, kTop + 138},
                                                   {x(2), kTop + 22, x(2) + 2, kTop + 274},
                                                   {x(3), kTop + 117, x(3) + 2, kTop + 167}}));
}

TEST_F(GraphTest, HiddenChronologyRowsShareTheirHeightAndCountAThirdInTheMinimumHeight) {
    // The two arrays run in parallel: a 0 in present hides the name at the same index, here LOF.
    const CString names[4] = {u"LOS", u"AIS", u"LOF", u"RAI"};
    const int present[4] = {1, 1, 0, 1};
    print.SetAxisType(CPrintBase::AXIS_CHRONO, 4, names, present);
    EXPECT_EQ(print.PresentRows(), 3);
    // 22 + 3 lines of 14 + half a line + the hidden row's third of a line.
    EXPECT_EQ(print.GetMinHeight(), 22 + 42 + 7 + 4);
    print.SetGraphRect(kLeft, kTop, kLeft + 400, kTop + 300);
    print.SetGrid(0, 1);
    print.SetAxisX(36, 5, 10, 1);
    print.SetAxisY(20, CString(), CString(), 0);
    print.m_bNoCursors = 1;
    print.m_nGraphKind = CPrintBase::KIND_CHRONO;
    print.m_nXLabelKind = 99;
    // A bar's bit does not follow from the name's index: RAI has index 3 but bit 32. The second
    // point sets just the hidden row's bit and must therefore draw nothing.
    const WORD full[2] = {32, 4};  // RAI; the hidden row's bit
    const WORD half[2] = {1, 0};   // LOS as a half bar
    print.m_pFullBars = full;
    print.m_pHalfBars = half;
    print.m_nPoints = 2;
    q5::ClearRecordedCalls(dc);
    print.DrawGraph();
    EXPECT_EQ(print.RowHeight(), 250 / 3);
    const long x0 = kLeft + 51;
    std::vector<std::vector<long>> got;
    for (const DrawCall& c : Calls(DrawCall::FillRect)) got.push_back(Box(c));
    // LOS in the bottom row: from 1 point below its lower line to 2 points
    // below its middle; RAI, the third present row, full height.
    EXPECT_EQ(got, (std::vector<std::vector<long>>{{x0, kTop + 272 - 41 + 2, x0 + 2, kTop + 273},
                                                   {x0, kTop + 272 - 3 * 83 + 1, x0 + 2, kTop + 272 - 2 * 83 + 1}}));
    const auto texts = Texts();
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"LOS", u"AIS", u"RAI"}));
    int gridLines = 0;
    // Adds 1 for a line that is both horizontal and one unit wide, and 0 for any other.
    for (const DrawCall& c : Calls(DrawCall::Line)) gridLines += c.points[0].y == c.points[1].y && c.penWidth == 1;
    EXPECT_EQ(gridLines, 3) << "one line above each present row";

    // Has to exist before the failing call, so that the message box is recorded and its text can
    // be compared.
    q5::test::MessageBoxRecorder boxes;
    print.SetAxisType(CPrintBase::AXIS_VALUE, 4, names, nullptr);
    EXPECT_EQ(print.GetMinHeight(), -1);
    // Compared before the one-row case below, so the list covers the wrong axis type alone.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"GetMinHeight for _TYPE_CHRONO only"}));
    print.SetAxisType(CPrintBase::AXIS_CHRONO, 1, names, nullptr);
    EXPECT_EQ(print.GetMinHeight(), -1) << "one row";
}

TEST_F(GraphTest, MarkClassesAndHeightsFollowTheirCode) {
    // A code carries both class and height. Multiples of 32767 separate the classes, and the rest
    // is the height: 65534 + 7 is a cross at 272 - 7 = 265, and 98301 + 3 a dash at 269. Zero and
    // negative codes become a down arrow on the plot bottom. The plain cross 280 would lie at -8,
    // above the plot.
    struct Case {
        int code;
        char kind;  // '+' cross, '^' up, 'v' down, '-' dash
        int y;      // graph-relative
    } cases[] = {
        {32767 + 10, '^', 262}, {0, 'v', 272},         {-5, 'v', 272},         {CPrintBase::NO_VALUE, '^', 22},
        {5, '+', 267},          {65534 + 7, '+', 265}, {98301 + 3, '-', 269},  {32767 + 1000, '^', 22},
        {280, '^', 22},  // a cross above the plot becomes an up arrow at the header
    };
    for (const Case& c : cases) {
        Graph();
        print.m_nGraphKind = CPrintBase::KIND_MARKS;
        const int marks[1][2] = {{10, c.code}};
        print.m_pMarks = marks;
        print.m_nMarks = 1;
        print.DrawGraph();
        // The mark's first number is its point: 10 steps of 7 units make 70. Unlike the curve's
        // bars, a mark is not shifted by a further point.
        const long x = kLeft + 50 + 70;
        // If nothing is drawn, these start values remain and fail both comparisons at the end of
        // the loop.
        char kind = '?';
        long y = -1;
        const auto polygons = Calls(DrawCall::Polygon);
        if (!polygons.empty()) {
            const auto& p = polygons[0].points;
            // Points 0 and 1 are the base of the arrow head and point 2 its tip. y grows
            // downwards, so a tip with the smaller y points up; the height is read at the base.
            kind = p[2].y < p[0].y ? '^' : 'v';
            y = p[0].y;
            EXPECT_EQ(p[2].x, x) << c.code;
            EXPECT_EQ(p[1].x - p[0].x, 8) << c.code << ": the head is 8 points wide";
        } else {
            int vertical = 0, horizontal = 0;
            for (const DrawCall& l : Calls(DrawCall::Line)) {
                // Only the mark's strokes: not the axes and their ticks.
                if (std::abs(l.points[1].x - l.points[0].x) > 20 || std::abs(l.points[0].x - x) > 10) continue;
                if (l.points[0].x == l.points[1].x) ++vertical;
                // The comma also stores the stroke's height, which is where a cross or a dash has
                // its value.
                if (l.points[0].y == l.points[1].y) ++horizontal, y = l.points[0].y;
            }
            kind = vertical == 1 && horizontal == 1 ? '+' : vertical == 0 && horizontal == 1 ? '-' : '?';
        }
        EXPECT_EQ(kind, c.kind) << "code " << c.code;
        EXPECT_EQ(y, kTop + c.y) << "code " << c.code;
    }
}

TEST_F(GraphTest, LogarithmicLabelsReadOneThreeTenThirtyAndStopBeforeTenToTheNinth) {
    // The plot is 1400 - 50 = 1350 units wide. Nine whole divisions of 140 take 1260, so part of a
    // tenth is visible.
    Graph(1400, 300);
    print.SetAxisX(36, 5, 20, 1);  // divisions of 140
    print.m_nXLabelKind = -4;
    print.m_nCursorMode = 3;
    print.m_nGridAnchor = 1;
    print.SetGrid(1, 0);
    q5::ClearRecordedCalls(dc);
    print.DrawGraph();
    const std::vector<std::u16string> expected = {u"1",      u"3",      u"10",      u"30",      u"100",      u"300",
                                                  u"1000",   u"3000",   u"10000",   u"30000",   u"100000",   u"300000",
                                                  u"1000000", u"3000000", u"10000000", u"30000000", u"100000000",
                                                  u"300000000"};
    // Two labels a division, in plain digits without an exponent. The tenth division begins inside
    // the plot, yet gets no label.
    EXPECT_EQ(Texts(), expected);
    int vertical = 0;
    for (const DrawCall& c : Calls(DrawCall::Line)) vertical += c.points[0].x == c.points[1].x && c.penWidth == 1;
    EXPECT_EQ(vertical, 9 * 9 + 3) << "nine lines a division; the last division's first sub-lines fit";

    Graph(1400, 300);
    print.SetAxisX(36, 5, 20, 1);
    print.m_nXLabelKind = -4;
    print.m_nCursorMode = 3;
    print.m_nGridAnchor = 1;
    // The limit is inclusive: 1000 is still printed and 3000 is not.
    print.m_dMaxLabel = 1000;
    print.DrawGraph();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"1", u"3", u"10", u"30", u"100", u"300", u"1000"}));
}

TEST_F(GraphTest, TimeLabelsShowTheLocalHourAndMinuteOfEachLine) {
    const char* before = std::getenv("TZ");
    // Kept as a copy because setenv may invalidate the text getenv returned. The pointer itself
    // serves later just to tell whether TZ was set.
    const std::string saved = before ? before : "";
    // In this notation the sign is reversed: -3 means three hours ahead of UTC. A fixed offset
    // without summer time makes the expected hours independent of the machine.
    setenv("TZ", "<+03>-3", 1);
    tzset();
    Graph();
    print.SetAxisX(36, 5, 10, 1);
    print.m_nXLabelKind = 2;
    print.m_dXOrigin = 200;  // 1,000,000,200 s: 01:50 UTC, 04:50 here
    print.m_nCursorMode = 3;
    print.m_nGridAnchor = 1;  // the anchor line lies right of the left room
    print.DrawGraph();
    // Labels are 15 minutes apart, and five divisions of 70 fill the 350 units of the plot.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"04:50", u"05:05", u"05:20", u"05:35", u"05:50"}));
    EXPECT_EQ(print.XLabel(-1), CString(u"04:35"));
    print.m_nXLabelKind = 0;
    // Seconds are padded with a blank, not with a zero.
    EXPECT_EQ(print.XLabel(7), CString(u" 7")) << "seconds: 01:50:07";
    print.m_nXLabelKind = -1;
    // The origin is added before the test for a negative value: 200 - 201 = -1.
    EXPECT_EQ(print.XLabel(-201), CString()) << "negative: nothing";
    print.m_nXLabelKind = -2;
    EXPECT_EQ(print.XLabel(1.25), CString(u"201.25"));
    // An unset TZ is removed again rather than set to an empty text. The checks above are EXPECTs,
    // which carry on after a failure; an ASSERT could return early and leave the changed zone to
    // later tests.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(GraphTest, MaskLinesAndCursorsArePlacedOnTheirPoints) {
    Graph();
    const CPrintMaskPoint line[3] = {{0, 0}, {10, 100}, {20.5, 300}};
    // The second line has no points and a null pointer, and must add no polyline of its own.
    const CPrintMaskPoint* lines[2] = {line, nullptr};
    const int counts[2] = {3, 0};
    print.SetMask(2, counts, lines, 2);
    const int values[3] = {5, 5, 5};
    // This curve is drawn as bars, so the one polyline counted below belongs to the mask.
    print.SetData(1, 0, 3, values);
    // Graph() switched the cursors off, so they are switched on again after it.
    print.m_bNoCursors = 0;
    print.m_nCursorMode = 3;
    print.m_nCursors = 2;
    print.m_nCursor1 = 4;
    print.m_nCursor2 = 9;
    print.DrawGraph();
    const auto polylines = Calls(DrawCall::Polyline);
    ASSERT_EQ(polylines.size(), 1u);
    // x = left room + 1 point + x steps (rounded); y above the plot bottom,
    // cut where the line leaves the plot under the header: (121, 172) towards
    // (195, -28) meets y = 22 three quarters of the way, at x = 176.5.
    EXPECT_EQ(Box(polylines[0]), (std::vector<long>{kLeft + 51, kTop + 272, kLeft + 121, kTop + 172, kLeft + 177, kTop + 22}));
    EXPECT_EQ(polylines[0].penWidth, 2);
    std::vector<std::pair<long, int>> cursors;
    // Cursors are recognised by pen style, dash-dot for the first and dash-dot-dot for the second.
    // They start at 24, two units below the header, and end on the plot bottom.
    for (const DrawCall& c : Calls(DrawCall::Line))
        if (c.penStyle == PS_DASHDOT || c.penStyle == PS_DASHDOTDOT) {
            cursors.emplace_back(c.points[0].x, c.penStyle);
            EXPECT_EQ(c.points[0].y, kTop + 24);
            EXPECT_EQ(c.points[1].y, kTop + 272);
        }
    // Cursors stand on points 4 and 9: 4 * 7 = 28 and 9 * 7 = 63 units from the left room, plus
    // one point, as for the curve.
    EXPECT_EQ(cursors, (std::vector<std::pair<long, int>>{{kLeft + 50 + 28 + 1, PS_DASHDOT}, {kLeft + 50 + 63 + 1, PS_DASHDOTDOT}}));
}

TEST_F(GraphTest, ValueAxisLabelsEndLeftOfTheAxisAndSkipWhenCloserThanALine) {
    // Four divisions have five lines, so there is one name more than there are divisions.
    const CString names[5] = {u"0", u"25", u"50", u"75", u"100"};
    Graph(400, 22 + 40 + 28);  // rows of 10 units, text 14 high
    print.SetAxisType(CPrintBase::AXIS_VALUE, 5, names, nullptr);
    print.SetAxisY(20, CString(), CString(), 4);
    q5::ClearRecordedCalls(dc);
    print.DrawGraph();
    std::vector<std::u16string> texts;
    for (const DrawCall& c : Calls(DrawCall::Text)) {
        texts.push_back(c.text);
        EXPECT_EQ(c.points[0].x + c.width, kLeft + 50 - 3) << "3 points left of the axis";
    }
    // Lines are 10 units apart and text is 14 high, so 25 is too close to 0 and is left out. 50
    // lies 20 above the last printed label and is kept; 75 and 100 repeat the pattern.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"0", u"50", u"100"}));
    const auto labels = Calls(DrawCall::Text);
    // Stops the test before labels[2] is read from a shorter list.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].points[0].y, kTop + 62 - 14 / 3) << "at its line, a third of a line higher";
    // The top label belongs to the line at 22 and starts at 22 - 4 = 18, inside the header.
    EXPECT_EQ(labels[2].points[0].y, kTop + 22 - 14 / 3);
}

} // namespace
