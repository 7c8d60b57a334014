// Large pixel blocks come back from a freed raster: a raster made on one must
// still show only its own fill, and blocks of other sizes stay apart.
#include <platform/raster.h>

#include <gtest/gtest.h>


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

} // namespace
