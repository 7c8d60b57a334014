// Pixel tests of the drawing primitives on small rasters.
#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Raster pixels hold red in the high byte, 0xRRGGBB, while the RGB() macro puts red in the low
// byte. Values from raster->Get are therefore compared with these constants, and values from
// GetPixel with RGB(). The grey differs from black and white, so default pen and brush output both
// show up against it.
constexpr std::uint32_t kBack = 0x808080;  // raster pixel of the background
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;

// Gives every test a grey raster and a context drawing on it. Tests draw through `dc` and read the
// result straight from `raster`, so what they check does not pass through the drawing calls again.
class Canvas : public ::testing::Test {
protected:
    // Starts over with a new raster and a new context. Pens, modes, colours and clipping set on
    // the old context are gone afterwards, so a test has to select them again after each call.
    void Make(int w, int h) {
        if (dc) DeleteDC(dc);
        raster = std::make_shared<q5::Raster>(w, h, kBack);
        dc = q5::CreateRasterDC(raster);
    }
    void SetUp() override { Make(16, 16); }
    void TearDown() override { DeleteDC(dc); }
    // The raster as text rows: '#' for `ink`, '.' for the background, '?' else.
    std::string Rows(std::uint32_t ink, int y0, int y1) const {
        std::string s;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < raster->Width(); ++x) {
                // Ink is tested before the background, and any third colour becomes '?', so an
                // unexpected colour cannot pass for a gap.
                const std::uint32_t p = raster->Get(x, y);
                s += p == ink ? '#' : p == kBack ? '.' : '?';
            }
            s += '\n';
        }
        return s;
    }
    std::string Row(std::uint32_t ink, int y) const {
        std::string r = Rows(ink, y, y + 1);
        // Drops the newline that Rows puts after each row, so the result compares with a plain
        // one-row literal.
        r.pop_back();
        return r;
    }
    std::shared_ptr<q5::Raster> raster;
    HDC dc = nullptr;
};

TEST_F(Canvas, LineLeavesOutItsEndPointAndPenStylesFollowTheirPatterns) {
    struct Case {
        const char* name;
        int style;
        std::vector<DWORD> user;
        const char* row;
    };
    // The solid line runs from 0 to 5 and lights pixels 0 to 4. The others run to 16, just past
    // the raster: dots are 3 on and 3 off, and the user style gives 5 + 2 + 5 + 2 and then the
    // first 2 pixels of a third dash.
    const Case cases[] = {
        {"solid", PS_SOLID, {}, "#####..........."},
        {"dot", PS_DOT, {}, "###...###...###."},
        {"user 5 on 2 off", PS_USERSTYLE, {5, 2}, "#####..#####..##"},
    };
    for (const Case& c : cases) {
        Make(16, 1);
        LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
        // CreatePen has no way to pass dash lengths, so the user style goes through ExtCreatePen,
        // which takes them as an array of alternating on and off counts.
        HPEN pen = c.style == PS_USERSTYLE ? ExtCreatePen(PS_USERSTYLE, 1, &lb, DWORD(c.user.size()), c.user.data())
                                           : CreatePen(c.style, 1, RGB(0, 0, 0));
        SelectObject(dc, pen);
        // In opaque mode the gaps would be painted in the background colour and read as '?'
        // instead of '.'.
        SetBkMode(dc, TRANSPARENT);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, c.style == PS_SOLID ? 5 : 16, 0);
        EXPECT_EQ(Row(kBlack, 0), c.row) << c.name;
        // The stock pen replaces the test's pen in the context, so that the pen is no longer in
        // use when it is deleted.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST_F(Canvas, OpaqueDashGapsTakeTheBackgroundColour) {
    Make(8, 1);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    SelectObject(dc, pen);
    // No SetBkMode call comes before the line: the test relies on a new context being opaque.
    // Pixel 3 is the first gap pixel after a dash of 3, and it must turn white, not stay grey.
    SetBkColor(dc, RGB(255, 255, 255));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 8, 0);
    EXPECT_EQ(raster->Get(0, 0), kBlack);
    EXPECT_EQ(raster->Get(3, 0), kWhite);
    DeleteObject(pen);
}

TEST_F(Canvas, WidePenCoversItsWidthAcrossTheLine) {
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    SelectObject(dc, pen);
    MoveToEx(dc, 4, 8, nullptr);
    LineTo(dc, 12, 8);
    // Column 8 lies midway between the ends at 4 and 12, so the shape of the line's ends has no
    // effect here. A width of 3 around y = 8 gives rows 7 to 9.
    for (int y = 7; y <= 9; ++y) EXPECT_EQ(raster->Get(8, y), kRed) << y;
    EXPECT_EQ(raster->Get(8, 6), kBack);
    EXPECT_EQ(raster->Get(8, 10), kBack);
    DeleteObject(pen);
}

// Wide lines are painted in row runs. The reference here is built another
// way: the centre pixels come from a thin pen with one endless dash (drawn
// pixel by pixel) on a larger raster, and each gets the pen's tip, written
// out below, stamped into a coverage map.
TEST_F(Canvas, LinesMatchTheirPenTipStampedAtEveryPixelOnce) {
    struct Tip {
        int width;
        // Equals minus half the width, rounded down: a tip 4 wide reaches from centre - 2 to
        // centre + 1, so even widths lean to the top left.
        int lo;  // offset of the tip's top left pixel from the centre
        std::vector<std::string> rows;
    };
    const Tip tips[] = {
        {1, 0, {"#"}},
        {2, -1, {"##", "##"}},
        {3, -1, {"###", "###", "###"}},
        {4, -2, {".##.", "####", "####", ".##."}},
    };
    // Each RECT is just a pair of points, start in left/top and end in right/bottom, and may run
    // backwards. The set has both directions, flat and steep slopes, a line of zero length, and
    // two lines with both ends outside the raster.
    const RECT lines[] = {{20, 20, 33, 20}, {20, 20, 7, 20},  {20, 20, 20, 33}, {20, 20, 20, 7},
                          {20, 20, 33, 26}, {20, 20, 26, 33}, {20, 20, 7, 14},  {20, 20, 33, 5},
                          {20, 20, 8, 31},  {20, 20, 20, 20}, {-3, 5, 45, 12},  {2, -2, 9, 44}};
    constexpr int kSize = 40, kPad = 40;  // the reference raster reaches kPad past each edge
    constexpr std::uint32_t kInk = 0xFF0000;
    // A dash of 1048576 pixels is far longer than any of the lines, so the one-pixel gap is never
    // reached.
    DWORD endless[] = {1u << 20, 1};
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN thin = ExtCreatePen(PS_USERSTYLE, 1, &lb, 2, endless);
    for (const Tip& tip : tips)
        for (const RECT& ln : lines)
            for (int rop : {R2_COPYPEN, R2_XORPEN})
                for (bool clipped : {false, true}) {
                    // Centre pixels, shifted by kPad.
                    Make(kSize + 2 * kPad, kSize + 2 * kPad);
                    SelectObject(dc, thin);
                    SetBkMode(dc, TRANSPARENT);
                    MoveToEx(dc, ln.left + kPad, ln.top + kPad, nullptr);
                    LineTo(dc, ln.right + kPad, ln.bottom + kPad);
                    SelectObject(dc, GetStockObject(BLACK_PEN));
                    auto centres = raster;
                    // LineTo leaves out the end point, but a wide pen also stamps its tip there.
                    // For the line of zero length this is the only centre: a wide pen leaves one
                    // tip, a pen of width 1 nothing.
                    if (tip.width > 1) centres->Set(ln.right + kPad, ln.bottom + kPad, kBlack);
                    // A flag per pixel, not a count, because overlapping tips must paint a pixel
                    // once. The XOR pass depends on this: a pixel painted twice would turn back to
                    // grey.
                    std::vector<bool> covered(kSize * kSize, false);
                    for (int cy = 0; cy < centres->Height(); ++cy)
                        for (int cx = 0; cx < centres->Width(); ++cx) {
                            if (centres->Get(cx, cy) != kBlack) continue;
                            for (int ty = 0; ty < tip.width; ++ty)
                                for (int tx = 0; tx < tip.width; ++tx) {
                                    // Removes the padding shift and places the tip. With width 4,
                                    // centre column 60 stands for raster column 20, and tx = 0
                                    // gives 20 - 2 = 18.
                                    const int x = cx - kPad + tip.lo + tx, y = cy - kPad + tip.lo + ty;
                                    if (tip.rows[ty][tx] == '#' && x >= 0 && y >= 0 && x < kSize && y < kSize)
                                        covered[y * kSize + x] = true;
                                }
                        }
                    // The line itself.
                    Make(kSize, kSize);
                    if (clipped) {
                        IntersectClipRect(dc, 10, 12, 30, 28);
                        // The hole surrounds (20, 20), where most of the lines start, so they
                        // begin hidden and come into view further on.
                        ExcludeClipRect(dc, 18, 18, 22, 22);
                    }
                    HPEN pen = CreatePen(PS_SOLID, tip.width, RGB(255, 0, 0));
                    SelectObject(dc, pen);
                    SetROP2(dc, rop);
                    MoveToEx(dc, ln.left, ln.top, nullptr);
                    LineTo(dc, ln.right, ln.bottom);
                    // With XOR the expected pixel is 0x808080 ^ 0xFF0000 = 0x7F8080.
                    const std::uint32_t ink = rop == R2_XORPEN ? (kBack ^ kInk) : kInk;
                    // Mismatches are counted, so a broken combination gives one message instead of
                    // up to 1600.
                    int wrong = 0;
                    for (int y = 0; y < kSize; ++y)
                        for (int x = 0; x < kSize; ++x) {
                            // The same clip worked out by plain comparisons, independent of the
                            // region code. Right and bottom limits are exclusive in both
                            // rectangles.
                            const bool inClip = !clipped || (x >= 10 && x < 30 && y >= 12 && y < 28 &&
                                                             !(x >= 18 && x < 22 && y >= 18 && y < 22));
                            const std::uint32_t want = covered[y * kSize + x] && inClip ? ink : kBack;
                            if (raster->Get(x, y) != want) ++wrong;
                        }
                    EXPECT_EQ(wrong, 0) << "width " << tip.width << " line (" << ln.left << "," << ln.top
                                        << ")-(" << ln.right << "," << ln.bottom << ") rop " << rop
                                        << (clipped ? " clipped" : "");
                    SelectObject(dc, GetStockObject(BLACK_PEN));
                    DeleteObject(pen);
                }
    DeleteObject(thin);
}

TEST_F(Canvas, WideDashedPenDrawsSolid) {
    Make(24, 24);
    HPEN dashed = CreatePen(PS_DASH, 3, RGB(0, 0, 0));
    SelectObject(dc, dashed);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 22, 20);
    // Taken as text before Make replaces the raster. Background mode stays opaque, so any gap in
    // the dashed line would be painted white and show as '?'.
    const std::string drawn = Rows(kBlack, 0, 24);
    Make(24, 24);
    HPEN solid = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(dc, solid);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 22, 20);
    EXPECT_EQ(drawn, Rows(kBlack, 0, 24));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(dashed);
    DeleteObject(solid);
}

TEST_F(Canvas, RectangleLeavesOutRightAndBottomEdges) {
    // Corners (1, 1) and (6, 5) cover columns 1 to 5 and rows 1 to 4. The '?' cells below are the
    // brush, checked to be white afterwards.
    Rectangle(dc, 1, 1, 6, 5);  // black pen, white brush
    EXPECT_EQ(Rows(kBlack, 0, 6),
              "................\n"
              ".#####..........\n"
              ".#???#..........\n"
              ".#???#..........\n"
              ".#####..........\n"
              "................\n");
    EXPECT_EQ(raster->Get(2, 2), kWhite);
}

TEST_F(Canvas, PolygonFillModesDifferOnlyInsideASelfCrossingFigure) {
    // A five-pointed star drawn in one stroke: its centre is inside for
    // WINDING and a hole for ALTERNATE.
    const POINT star[] = {{8, 0}, {13, 15}, {0, 5}, {16, 5}, {3, 15}};
    // Without an outline, only the fill decides which pixels change.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, star, 5);
    EXPECT_EQ(raster->Get(8, 8), kBack);
    EXPECT_EQ(raster->Get(8, 3), kBlack);  // a point of the star
    SetPolyFillMode(dc, WINDING);
    // Drawn over the first star without clearing. That is enough, since the centre was just
    // checked to be still grey.
    Polygon(dc, star, 5);
    EXPECT_EQ(raster->Get(8, 8), kBlack);
}

TEST_F(Canvas, PolygonFillExcludesRightAndBottomEdges) {
    const POINT square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, square, 4);
    EXPECT_EQ(Row(kBlack, 2), "..####..........");
    EXPECT_EQ(Row(kBlack, 5), "..####..........");
    EXPECT_EQ(Row(kBlack, 6), "................");
}

TEST_F(Canvas, XorTwiceRestoresAndNotInverts) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    for (int i = 0; i < 2; ++i) {
        // LineTo moves the current position to its end point, so the second pass has to go back to
        // the start.
        MoveToEx(dc, 0, 3, nullptr);
        LineTo(dc, 16, 3);
        EXPECT_EQ(raster->Get(5, 3), i == 0 ? (kBack ^ kWhite) : kBack);
    }
    SetROP2(dc, R2_NOT);
    MoveToEx(dc, 0, 4, nullptr);
    LineTo(dc, 16, 4);
    // R2_NOT ignores the pen's colour. The mask removes the top byte that ~ sets: 0xFF7F7F7F
    // becomes 0x7F7F7F.
    EXPECT_EQ(raster->Get(5, 4), ~kBack & 0xFFFFFF);
    DeleteObject(pen);
}

TEST_F(Canvas, ClippingLimitsEveryPrimitive) {
    IntersectClipRect(dc, 4, 4, 8, 8);
    ExcludeClipRect(dc, 5, 5, 7, 7);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(Rows(kBlack, 3, 9),
              "................\n"
              "....####........\n"
              "....#..#........\n"
              "....#..#........\n"
              "....####........\n"
              "................\n");
    RECT box{};
    // A square with a hole is no single rectangle, hence COMPLEXREGION, while the box is still the
    // outer square from 4 to 8.
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.bottom, 8);
}

TEST_F(Canvas, OriginsMoveDrawingAndSaveRestoreBringsThemBack) {
    const int saved = SaveDC(dc);
    SetViewportOrgEx(dc, 3, 2, nullptr);
    SetPixel(dc, 0, 0, RGB(0, 0, 0));
    EXPECT_EQ(raster->Get(3, 2), kBlack);
    RestoreDC(dc, saved);
    SetPixel(dc, 0, 0, RGB(0, 0, 0));
    EXPECT_EQ(raster->Get(0, 0), kBlack);
    // Reads through the context as well: with the viewport origin still at (3, 2), this would
    // fetch raster pixel (6, 4), which is grey.
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 0));
}

TEST_F(Canvas, EllipseStaysInsideItsBoundsAndIsSymmetric) {
    Ellipse(dc, 2, 2, 12, 12);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(raster->Get(12, i), kBack);
        EXPECT_EQ(raster->Get(i, 12), kBack);
    }
    EXPECT_EQ(raster->Get(7, 7), kWhite);  // brush inside
    EXPECT_EQ(raster->Get(2, 7), kBlack);  // pen on the left ...
    EXPECT_EQ(raster->Get(11, 7), kBlack);  // ... and right
    // The ellipse fills columns 2 to 11, so column x mirrors to 2 + 11 - x = 13 - x.
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 12; ++x) EXPECT_EQ(raster->Get(x, y), raster->Get(13 - x, y)) << x << "," << y;
}

TEST_F(Canvas, BlitsCopyStretchMirrorAndConvertMonochrome) {
    auto src = std::make_shared<q5::Raster>(2, 2);
    src->Set(0, 0, kRed);
    src->Set(1, 0, kWhite);
    src->Set(0, 1, kBlack);
    src->Set(1, 1, 0x00FF00);
    HDC s = q5::CreateRasterDC(src);

    BitBlt(dc, 1, 1, 2, 2, s, 0, 0, SRCCOPY);
    EXPECT_EQ(raster->Get(1, 1), kRed);
    EXPECT_EQ(raster->Get(2, 2), 0x00FF00u);

    StretchBlt(dc, 4, 4, 4, 4, s, 0, 0, 2, 2, SRCCOPY);
    // Doubling turns each source pixel into a 2x2 block: red covers (4, 4) to (5, 5), white starts
    // at column 6, and green ends at (7, 7).
    EXPECT_EQ(raster->Get(5, 5), kRed);
    EXPECT_EQ(raster->Get(6, 5), kWhite);
    EXPECT_EQ(raster->Get(7, 7), 0x00FF00u);

    // A negative width runs left from x = 10, so source column 0 lands on column 9 and column 1 on
    // column 8.
    StretchBlt(dc, 10, 0, -2, 2, s, 0, 0, 2, 2, SRCCOPY);  // mirrored
    EXPECT_EQ(raster->Get(9, 0), kRed);
    EXPECT_EQ(raster->Get(8, 0), kWhite);

    BitBlt(dc, 1, 1, 2, 2, s, 0, 0, SRCINVERT);  // XOR with itself gives black
    EXPECT_EQ(raster->Get(1, 1), kBlack);

    // A monochrome source takes the text colour for 0 and the background for 1.
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC m = CreateCompatibleDC(dc);
    SelectObject(m, mono);
    // Sets pixel 1 to 1. Pixel 0 is left as created and is expected to read as 0, which the copy
    // turns into the red text colour.
    SetPixel(m, 1, 0, RGB(255, 255, 255));
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    BitBlt(dc, 12, 12, 2, 1, m, 0, 0, SRCCOPY);
    EXPECT_EQ(raster->Get(12, 12), kRed);
    EXPECT_EQ(raster->Get(13, 12), 0x0000FFu);

    // Transparent blit skips the key colour.
    TransparentBlt(dc, 0, 14, 2, 2, s, 0, 0, 2, 2, RGB(255, 255, 255));
    EXPECT_EQ(raster->Get(1, 14), kBack);
    EXPECT_EQ(raster->Get(0, 14), kRed);
    DeleteDC(m);
    DeleteObject(mono);
    DeleteDC(s);
}

TEST_F(Canvas, MemoryContextDrawsOnItsSelectedBitmap) {
    HDC mem = CreateCompatibleDC(dc);
    // Made from `dc`, not from `mem`: in GDI a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with that would lose the red.
    HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(mem, bmp);
    ASSERT_NE(old, nullptr);
    RECT r{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &r, red);
    BitBlt(dc, 0, 0, 4, 4, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(raster->Get(3, 3), kRed);
    BITMAP info{};
    ASSERT_EQ(GetObject(bmp, sizeof(info), &info), int(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 4);
    // The first bitmap goes back in before the context is deleted, so `bmp` is no longer selected
    // when it is deleted in turn.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    DeleteObject(red);
}

TEST_F(Canvas, HatchBrushFollowsItsPatternAndBackgroundMode) {
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
    SelectObject(dc, hatch);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Keeps the rows between hatch lines grey; opaque mode would fill them with the background
    // colour.
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, 0, 0, 16, 8);
    EXPECT_EQ(raster->Get(3, 4), kBlack);  // row 4 of the 8x8 pattern
    EXPECT_EQ(raster->Get(3, 3), kBack);
    DeleteObject(hatch);
}

TEST(Bmp, RoundTripsAtEveryDepth) {
    // Five pixels fill no whole number of bytes at 1 or 4 bits, and BMP rows are padded to 4
    // bytes: at 24 bits, 15 bytes become 16. The odd width thus tests packing and padding.
    q5::Raster pic(5, 3);
    // Every channel is 0 or 255, so the colours survive the reduced precision of 16 bits.
    const std::uint32_t colors[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) pic.Set(x, y, colors[(x + y) % 4]);
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        q5::Raster in = pic;
        if (bpp == 1)  // only black and white fit
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) in.Set(x, y, (x + y) % 2 ? 0xFFFFFF : 0);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(q5::WriteBmp(in, bpp, bytes)) << bpp;
        q5::Raster out;
        ASSERT_TRUE(q5::ReadBmp(bytes, out)) << bpp;
        // Both rasters get the same flag, so that a difference in it alone cannot decide the
        // comparison.
        out.SetMonochrome(false);
        in.SetMonochrome(false);
        EXPECT_EQ(out, in) << bpp;
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(q5::WriteBmp(pic, 1, bytes));  // four colours do not fit two
    q5::WriteBmp(pic, 24, bytes);
    q5::Raster out;
    // An empty file, one cut within the 14-byte file header, one ending after the classic 14 + 40
    // bytes of headers with no pixels, and one lacking only its last byte.
    for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(54), bytes.size() - 1}) {
        std::vector<std::uint8_t> shortFile(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(q5::ReadBmp(shortFile, out)) << cut;
    }
}

} // namespace
