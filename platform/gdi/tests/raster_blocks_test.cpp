// Large pixel blocks come back from a freed raster: a raster made on one must
// still show only its own fill, and blocks of other sizes stay apart.
#include <platform/raster.h>

#include <gtest/gtest.h>

#include <vector>


namespace {

TEST(RasterBlocks, AReusedBlockShowsOnlyTheNewFill) {
    const int w = 800, h = 480;  // above the kept-block size
    const std::uint32_t* first = nullptr;
    {
        q5::Raster old(w, h, 0x123456);
        old.Set(5, 5, 0xABCDEF);
        first = old.Data();
    }
    q5::Raster fresh(w, h, 0xFFFFFF);
    EXPECT_EQ(fresh.Data(), first) << "the freed block of the same size is taken again";
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5)
            ASSERT_EQ(fresh.Get(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(fresh.Get(5, 5), 0xFFFFFFu);

    // Another size never gets a block too small, and copies stay whole.
    q5::Raster other(w + 1, h, 0x00FF00);
    EXPECT_EQ(other.Get(w, h - 1), 0x00FF00u);
    q5::Raster copy = other;
    EXPECT_TRUE(copy == other);
    EXPECT_NE(copy.Data(), other.Data());
}

// Blocks of half a huge page and more are allocated apart (aligned, on huge
// pages): each size about that bound is filled whole, freed through the
// path it was taken from (the sanitizer checks the pairing), reused while
// kept, and given back when the kept blocks overflow.
TEST(RasterBlocks, BlocksAboutTheHugePageBoundAreWholeAndFreedTheirWay) {
    constexpr int kHugePixels = 2 * 1024 * 1024 / 4;
    // From half a huge page (a 640 x 480 screen) on.
    const int widths[] = {kHugePixels / 2 - 1, kHugePixels / 2, kHugePixels / 2 + 1,
                          640 * 480,           kHugePixels - 1, kHugePixels,
                          kHugePixels + 1,     1280 * 1024,     kHugePixels * 13};
    for (int round = 0; round < 3; ++round)
        for (int w : widths) {
            const std::uint32_t fill = 0x010203u * std::uint32_t(round + 1) + std::uint32_t(w & 0xFF);
            q5::Raster r(w, 1, fill);
            ASSERT_EQ(r.Get(0, 0), fill) << w;
            ASSERT_EQ(r.Get(w - 1, 0), fill) << w;
            ASSERT_EQ(r.Get(w / 2, 0), fill) << w;
            r.Set(w - 1, 0, 0xFFFFFF);  // the last pixel is the block's own
            EXPECT_EQ(r.Get(w - 1, 0), 0xFFFFFFu);
        }
    // More blocks than are kept at once: the oldest are given back.
    std::vector<q5::Raster> many;
    for (int i = 0; i < 10; ++i)
        many.emplace_back(kHugePixels + i, 1, std::uint32_t(i));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(many[std::size_t(i)].Get(kHugePixels + i - 1, 0), std::uint32_t(i));
    many.clear();
}

} // namespace
