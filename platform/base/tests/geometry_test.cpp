// CRect, CPoint, CSize and the Win32 rectangle functions.
#include <platform/base.h>

#include <gtest/gtest.h>

namespace {

// Checks rectangle arithmetic both through the CRect, CPoint and CSize members and operators and
// through the plain functions that work on RECT. The first test edits its rectangles in place, so
// later expectations depend on the edits above them. The intersection table sends its rows through
// functions and operators alike, so the two must agree. Plain RECT results are wrapped in CRect
// where EXPECT_EQ has to compare them.
TEST(GeometryTest, RectMembers) {
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(r.BottomRight(), CPoint(110, 70));
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    r.TopLeft() = CPoint(0, 0); // the corners are the rectangle's own fields
    EXPECT_EQ(r, CRect(0, 0, 110, 70));
    r.BottomRight().Offset(-10, -20);
    EXPECT_EQ(r, CRect(0, 0, 100, 50));

    // Right and bottom edges are outside.
    EXPECT_TRUE(r.PtInRect(CPoint(0, 0)));
    EXPECT_TRUE(r.PtInRect(CPoint(99, 49)));
    EXPECT_FALSE(r.PtInRect(CPoint(100, 10)));
    EXPECT_FALSE(r.PtInRect(CPoint(10, 50)));

    // Empty means a width or height of zero or less, as with 4 - 5 = -1 below; null needs all four
    // coordinates to be zero.
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect(5, 5, 4, 9).IsRectEmpty());
    EXPECT_FALSE(CRect(5, 5, 5, 9).IsRectNull());
    EXPECT_TRUE(CRect().IsRectNull());

    CRect c(0, 0, 10, 10);
    c.InflateRect(2, 3);
    EXPECT_EQ(c, CRect(-2, -3, 12, 13));
    // Four arguments act per edge: -2+1, -3+2, 12-3 and 13-4 give (-1, -1, 9, 9).
    c.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(c, CRect(-1, -1, 9, 9));
    c.OffsetRect(1, 1);
    EXPECT_EQ(c, CRect(0, 0, 10, 10));
    c.MoveToXY(5, 6);
    EXPECT_EQ(c, CRect(5, 6, 15, 16));
    c.SetRect(10, 10, 0, 0);
    c.NormalizeRect();
    EXPECT_EQ(c, CRect(0, 0, 10, 10));
    EXPECT_EQ(c + CPoint(1, 2), CRect(1, 2, 11, 12));
    EXPECT_EQ(c - CSize(1, 1), CRect(-1, -1, 9, 9));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    EXPECT_EQ(CPoint(5, 5) + CSize(1, 1), CPoint(6, 6));
}

TEST(GeometryTest, IntersectionAndUnion) {
    const struct {
        RECT a, b;
        BOOL intersects;
        RECT inter, uni;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}}, // touching edges
        {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, {0, 0, 10, 10}},
        {{0, 0, 0, 0}, {2, 2, 4, 4}, FALSE, {0, 0, 0, 0}, {2, 2, 4, 4}}, // empty adds nothing
    };
    for (const auto& c : cases) {
        // Starts non-empty, so the FALSE rows prove that a failed intersection still writes zeros.
        RECT out{1, 1, 1, 1};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
        EXPECT_TRUE(EqualRect(&out, &c.inter));
        EXPECT_TRUE(UnionRect(&out, &c.a, &c.b));
        EXPECT_TRUE(EqualRect(&out, &c.uni));
        EXPECT_EQ(CRect(c.a) & c.b, CRect(c.inter));
        EXPECT_EQ(CRect(c.a) | c.b, CRect(c.uni));
    }
    RECT out;
    const RECT empty{3, 3, 3, 3};
    EXPECT_FALSE(UnionRect(&out, &empty, &empty));
}

TEST(GeometryTest, Win32RectFunctions) {
    RECT r;
    SetRect(&r, 1, 2, 3, 4);
    EXPECT_EQ(CRect(r), CRect(1, 2, 3, 4));
    OffsetRect(&r, 10, 20);
    EXPECT_EQ(CRect(r), CRect(11, 22, 13, 24));
    // The negative height shrinks: top 22+1 and bottom 24-1 meet at 23, which leaves the rectangle
    // empty.
    InflateRect(&r, 1, -1);
    EXPECT_EQ(CRect(r), CRect(10, 23, 14, 23));
    EXPECT_TRUE(IsRectEmpty(&r));
    RECT copy;
    CopyRect(&copy, &r);
    EXPECT_TRUE(EqualRect(&copy, &r));
    SetRectEmpty(&copy);
    EXPECT_EQ(CRect(copy), CRect());
    EXPECT_TRUE(PtInRect(CRect(0, 0, 2, 2), POINT{1, 1}));
    EXPECT_FALSE(PtInRect(CRect(0, 0, 2, 2), POINT{2, 1}));

    const RECT a{0, 0, 10, 10}, top{0, 0, 10, 4}, middle{0, 3, 10, 6};
    // The cut spans the full width and touches the top edge, so the remainder is still one
    // rectangle.
    EXPECT_TRUE(SubtractRect(&r, &a, &top));
    EXPECT_EQ(CRect(r), CRect(0, 4, 10, 10));
    EXPECT_TRUE(SubtractRect(&r, &a, &middle)); // a hole in the middle leaves a whole
    EXPECT_EQ(CRect(r), CRect(a));
    // Nothing is left, which is reported as FALSE.
    EXPECT_FALSE(SubtractRect(&r, &a, &a));
}

} // namespace
