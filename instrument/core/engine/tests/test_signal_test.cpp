// The test-signal second beyond what the imitation tests cover: the
// multi-tone block's repetition, the tone length the DTMF generator asks
// for, and counts outside the work buffer.
#include "TestSignalGen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> Second(const CTestSignalGen& gen) {
    std::vector<std::uint8_t> second(8000);
    EXPECT_EQ(gen.CopyOut(8000, second.data()), 8000);
    return second;
}

TEST(TestSignalSecond, BlocksRepeatThroughTheSecond) {
    struct Case {
        tagTestSignalSetup setup;
        int count;
        int block;
    };
    const Case cases[] = {
        {{5, 0, 3, 0, 0, 0}, 8000, 80},      // multi-tone: 100 times a second
        {{4, 0, 13, 0, 697, 1209}, 480, 480}, // a DTMF key tone of 60 ms
        {{2, 0, 3, 0, 0, 0}, 8000, 1280},     // O.131: 6.25 times
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        CTestSignalGen gen;
        gen.Generate(c.setup, c.count, true);
        ASSERT_EQ(gen.GetBlockLength(), c.block);
        const auto second = Second(gen);
        for (int i = c.block; i < 8000; ++i)
            ASSERT_EQ(second[std::size_t(i)], second[std::size_t(i % c.block)]) << i;
    }
}

TEST(TestSignalSecond, CountsOutsideTheWorkBufferAreHeldToIt) {
    CTestSignalGen gen;
    gen.Generate(tagTestSignalSetup{3, 0, 3, 0, 1000, 0}, 9000, true);
    EXPECT_LE(gen.GetBlockLength(), 8000);
    EXPECT_GT(gen.GetBlockLength(), 0);
    const auto sine = Second(gen);

    // Nothing generated: the second stays as it was.
    gen.Generate(tagTestSignalSetup{4, 0, 3, 0, 697, 1209}, -5, true);
    EXPECT_EQ(Second(gen), sine);
    EXPECT_FALSE(gen.Differs(tagTestSignalSetup{3, 0, 3, 0, 1000, 0}));
}

} // namespace
