// Tolerance mask: built-in E1 pulse mask, interpolation, the in-mask test and
// the sliding fit.
#include "MaskTemplate.h"

#include <gtest/gtest.h>

#include <climits>
#include <type_traits>
#include <vector>

namespace {

static_assert(!std::is_copy_constructible_v<CMaskTemplate>);
static_assert(!std::is_copy_assignable_v<CMaskTemplate>);

void BuiltIn(CMaskTemplate& m) {
    m.InitMemoPs(INT_MAX, INT_MAX);
    m.SetDataPs(1.0, 1.0, 0.0, 0.0, nullptr, nullptr);
}

TEST(MaskTemplate, BuiltInMaskAndItsExtremes) {
    CMaskTemplate m;
    EXPECT_EQ(m.GetLineUp(), nullptr);
    EXPECT_EQ(m.GetLineDnLength(), 0);
    BuiltIn(m);
    ASSERT_EQ(m.GetLineUpLength(), 7);
    ASSERT_EQ(m.GetLineDnLength(), 9);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(m.GetLineUp()[i].x, CMaskTemplate::s_BuiltInUpper[i].x);
        EXPECT_EQ(m.GetLineUp()[i].y, CMaskTemplate::s_BuiltInUpper[i].y);
    }
    EXPECT_EQ(m.GetLineDn()[3].x, -97.0);
    EXPECT_EQ(m.GetLineDn()[3].y, 0.8);
    EXPECT_EQ(m.GetMinX(), -244.0);
    EXPECT_EQ(m.GetMaxX(), 244.0);

    // Scaled into a graph: samples of 12.2 ns, centre at 20, 2.37 V.
    m.SetDataPs(2.37, 1 / 12.20703125, 0.0, 20.0, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(m.GetLineUp()[3].x, 20.0);
    EXPECT_DOUBLE_EQ(m.GetLineUp()[3].y, 1.1 * 2.37);
    EXPECT_DOUBLE_EQ(m.GetMaxX(), 20.0 + 244 / 12.20703125);
    // yScale 0: unchanged.
    m.SetDataPs(0.0, 5.0, 1.0, 1.0, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(m.GetLineUp()[3].y, 1.1 * 2.37);

    // Own points, and a line shorter than the built-in one takes its first points.
    const tagDPoint lower[2] = {{0, 0}, {10, 1}};
    m.InitMemoPs(2, 3);
    m.SetDataPs(1.0, 1.0, 0.0, 0.0, lower, nullptr);
    EXPECT_EQ(m.GetLineDn()[1].y, 1.0);
    EXPECT_EQ(m.GetLineUp()[2].x, -134.5);
    EXPECT_EQ(m.GetMinX(), -244.0);
    EXPECT_EQ(m.GetMaxX(), 10.0);
}

TEST(MaskTemplate, Interpolation) {
    CMaskTemplate m;
    BuiltIn(m);
    struct Case {
        bool upper;
        double x;
        bool found;
        double y;
    };
    const Case cases[] = {
        {true, -134.5, true, 0.5},      // the slope from (-244, 0.1) comes first, not the step
        {true, -189.25, true, 0.3},     // the middle of that slope
        {true, 0, true, 1.1},
        {true, 67.25, true, 1.15},
        {false, -109.5, true, -0.2},
        {false, 0, true, 0.9},
        {true, 244.5, false, 0},        // outside
        {false, -300, false, 0},
    };
    for (const Case& c : cases) {
        double y = -1;
        const bool found = c.upper ? m.GetYLineUp(c.x, y) : m.GetYLineDn(c.x, y);
        EXPECT_EQ(found, c.found) << c.x;
        if (c.found) {
            EXPECT_NEAR(y, c.y, 1e-12) << c.x;
        }
    }
    CMaskTemplate empty;
    double y = 0;
    EXPECT_FALSE(empty.GetYLineUp(0, y));
}

TEST(MaskTemplate, CurveInsideOrOutside) {
    CMaskTemplate m;
    BuiltIn(m);
    struct Case {
        std::vector<tagDPoint> curve;
        bool inside;
    };
    const Case cases[] = {
        {{{-300, 0}, {-130, 0}, {-110, 0.9}, {-100, 0.95}, {0, 1.0}, {100, 0.95}, {110, 0.9}, {130, 0}, {300, 0}},
         true},
        {{{0, 1.15}}, false},                 // above the upper line at 1.1
        {{{0, 0.85}}, false},                 // below the lower line at 0.9
        {{{-300, 5}, {300, 5}}, false},       // no point inside, but the line crosses every vertex
        {{{-300, 5}, {-250, 5}}, true},       // wholly left of the mask
        {{{-200, 0}, {200, 0}}, false},       // under the lower line's vertices at 0.8 and 0.9
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(m.PolylineInMaskPolygon(cases[i].curve.data(), int(cases[i].curve.size())), cases[i].inside)
            << "case " << i;
}

TEST(MaskTemplate, SlidingFitReturnsTheMiddleOfTheFirstRun) {
    // A mask on sample positions: a window from 4 to 6 where the curve must
    // stay at 1 or below, and the curve's point 0 of height 2 must lie left
    // of x = 4 or right of x = 6. Points 1 and 2 are 0.
    const tagDPoint upper[4] = {{4, 10}, {4, 1}, {6, 1}, {6, 10}};
    const tagDPoint lower[2] = {{4, -1}, {6, -1}};
    CMaskTemplate m;
    m.InitMemoPs(2, 4);
    m.SetDataPs(1.0, 1.0, 0.0, 0.0, lower, upper);
    const double values[3] = {2.0, 0.0, 0.0};

    // Offsets 0.0 .. 7.0 in steps of 0.5 around xPos 3.5. Point 0 at the
    // offset fits up to offset 3.5 (further on the slope to point 1 passes
    // x = 4 above 1), fails from there while it lies at or before x = 6, and
    // fits again from 6.5. The first run 0.0 .. 3.5 gives 1.75.
    double xPos = 3.5;
    ASSERT_TRUE(m.PolylineInMaskRange(values, 3, 1, xPos, 3.5, 2));
    EXPECT_DOUBLE_EQ(xPos, 1.75);

    // Half-range 0 tests xPos alone and keeps it when it fits.
    xPos = 1.0;
    EXPECT_TRUE(m.PolylineInMaskRange(values, 3, 1, xPos, 0.0, 10));
    EXPECT_EQ(xPos, 1.0);
    xPos = 4.5; // point 0 inside the window: no fit, xPos unchanged
    EXPECT_FALSE(m.PolylineInMaskRange(values, 3, 1, xPos, 0.0, 10));
    EXPECT_EQ(xPos, 4.5);
    // Mirrored (yScale -1) the curve dips to -2, under the lower line.
    xPos = 4.5;
    EXPECT_FALSE(m.PolylineInMaskRange(values, 3, -1, xPos, 0.0, 10));
    // A negative range, no steps or no values: false.
    xPos = 1.0;
    EXPECT_FALSE(m.PolylineInMaskRange(values, 3, 1, xPos, -1.0, 10));
    EXPECT_FALSE(m.PolylineInMaskRange(values, 3, 1, xPos, 1.0, 0));
    EXPECT_FALSE(m.PolylineInMaskRange(nullptr, 3, 1, xPos, 1.0, 10));
    EXPECT_EQ(xPos, 1.0);
    // The working points follow a new count.
    const double five[5] = {2.0, 0.0, 0.0, 0.0, 0.0};
    xPos = 1.0;
    EXPECT_TRUE(m.PolylineInMaskRange(five, 5, 1, xPos, 0.0, 10));
}

} // namespace
