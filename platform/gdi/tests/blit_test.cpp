// Blits within one raster (a window scrolling its contents): every pixel of
// the area lands where it belongs although source and destination overlap,
// and nothing outside the destination changes.
#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int kRasterW = 14, kRasterH = 12;

// Every pixel different, so that a pixel taken from a wrong place shows.
std::uint32_t Original(int x, int y) { return std::uint32_t(0x010000 * (y + 1) + 0x000100 * (x + 1) + 7); }

class SameRaster : public ::testing::Test {
protected:
    // A fresh picture and context (each case of a table starts over).
    void Reset() {
        if (dc) DeleteDC(dc);
        raster = std::make_shared<q5::Raster>(kRasterW, kRasterH);
        for (int y = 0; y < kRasterH; ++y)
            for (int x = 0; x < kRasterW; ++x) raster->Set(x, y, Original(x, y));
        dc = q5::CreateRasterDC(raster);
    }
    void SetUp() override { Reset(); }
    void TearDown() override { DeleteDC(dc); }
    // The raster that the destination rectangle (x, y, w, h) should give:
    // inside it and the clip, the pixel that `from` names in the original
    // picture (none: unchanged); everywhere else the original.
    std::string Mismatches(int x, int y, int w, int h, const std::function<bool(int, int)>& clip,
                           const std::function<bool(int, int, int&, int&)>& from,
                           const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& combine) const {
        std::string out;
        for (int py = 0; py < kRasterH; ++py)
            for (int px = 0; px < kRasterW; ++px) {
                std::uint32_t want = Original(px, py);
                int sx = 0, sy = 0;
                if (px >= x && px < x + w && py >= y && py < y + h && clip(px, py) && from(px - x, py - y, sx, sy) &&
                    sx >= 0 && sy >= 0 && sx < kRasterW && sy < kRasterH)
                    want = combine(Original(sx, sy), Original(px, py));
                if (raster->Get(px, py) != want)
                    out += "(" + std::to_string(px) + "," + std::to_string(py) + ") ";
            }
        return out;
    }
    std::shared_ptr<q5::Raster> raster;
    HDC dc = nullptr;
};

const auto kAll = [](int, int) { return true; };
const auto kCopy = [](std::uint32_t s, std::uint32_t) { return s; };

TEST_F(SameRaster, OverlappingCopiesMoveOnlyTheirArea) {
    struct Case {
        const char* name;
        int dx, dy;  // destination minus source
        int sx, sy;  // source corner
        int w, h;
    };
    const Case cases[] = {
        {"up", 0, -2, 3, 4, 6, 5},        {"down", 0, 2, 3, 2, 6, 5},
        {"left", -2, 0, 4, 3, 6, 5},      {"right", 2, 0, 3, 3, 6, 5},
        {"down right", 1, 1, 2, 2, 7, 6}, {"up left", -1, -1, 3, 3, 7, 6},
        {"by one row", 0, 1, 0, 0, kRasterW, kRasterH - 1}, {"source partly outside", 3, 2, -2, -1, 6, 5},
        {"destination partly outside", 4, 3, 6, 5, 8, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        BitBlt(dc, c.sx + c.dx, c.sy + c.dy, c.w, c.h, dc, c.sx, c.sy, SRCCOPY);
        EXPECT_EQ(Mismatches(c.sx + c.dx, c.sy + c.dy, c.w, c.h, kAll,
                             [&](int i, int j, int& sx, int& sy) {
                                 sx = c.sx + i;
                                 sy = c.sy + j;
                                 return true;
                             },
                             kCopy),
                  "");
    }
}

// A clip of several rectangles in one row (a window with a child): the
// spans of a row must be moved in the order of the move too.
TEST_F(SameRaster, CopiesWithinAClipOfSeveralRectangles) {
    for (int dx : {2, -2}) {
        SCOPED_TRACE(dx);
        Reset();
        ExcludeClipRect(dc, 6, 0, 7, kRasterH);
        ExcludeClipRect(dc, 0, 5, kRasterW, 6);
        const int sx = dx > 0 ? 1 : 3;
        BitBlt(dc, sx + dx, 2, 10, 7, dc, sx, 2, SRCCOPY);
        EXPECT_EQ(Mismatches(sx + dx, 2, 10, 7, [](int x, int y) { return x != 6 && y != 5; },
                             [&](int i, int j, int& x, int& y) {
                                 x = sx + i;
                                 y = 2 + j;
                                 return true;
                             },
                             kCopy),
                  "");
    }
}

// Raster operations and stretching on one raster read the area as it was.
TEST_F(SameRaster, OperationsAndStretchesReadTheAreaAsItWas) {
    BitBlt(dc, 4, 3, 6, 5, dc, 2, 2, SRCINVERT);
    EXPECT_EQ(Mismatches(4, 3, 6, 5, kAll,
                         [](int i, int j, int& x, int& y) {
                             x = 2 + i;
                             y = 2 + j;
                             return true;
                         },
                         [](std::uint32_t s, std::uint32_t d) { return s ^ d; }),
              "");
    Reset();
    StretchBlt(dc, 3, 3, 8, 6, dc, 4, 4, 4, 3, SRCCOPY);  // twice as large, over itself
    EXPECT_EQ(Mismatches(3, 3, 8, 6, kAll,
                         [](int i, int j, int& x, int& y) {
                             x = 4 + i / 2;
                             y = 4 + j / 2;
                             return true;
                         },
                         kCopy),
              "");
    Reset();
    StretchBlt(dc, 9, 2, -5, 4, dc, 6, 3, 5, 4, SRCCOPY);  // mirrored, overlapping
    EXPECT_EQ(Mismatches(4, 2, 5, 4, kAll,
                         [](int i, int j, int& x, int& y) {
                             x = 6 + (4 - i);
                             y = 3 + j;
                             return true;
                         },
                         kCopy),
              "");
}

} // namespace
