// The statistics files: names, the packing of the second record, growth
// steps, lengths at the end of a session and record counts of stored files.
#include "ArchiveFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

TEST(ArchiveFiles, NamesOfTheFilesAndMappings)
{
    struct {
        int port, level;
        const char16_t* name;
    } cases[] = {{0, 0, u"A_SEC.dat"},   {0, 1, u"A_MIN.dat"},  {0, 2, u"A_MIN15.dat"}, {1, 3, u"B_HOUR.dat"},
                 {1, 4, u"B_DAY.dat"},   {1, 5, u"B_FULL.dat"}, {2, 0, u""},            {0, 6, u""},
                 {-1, 0, u""}};
    for (const auto& c : cases)
        EXPECT_EQ(CArchiveFiles::GetFileName(c.port, c.level), c.name) << c.port << "/" << c.level;
    EXPECT_EQ(CArchiveFiles::GetJitterFileName(), u"J_SEC.dat");
    EXPECT_EQ(CArchiveFiles::GetMappingName(1, 5), u"SaveMapping_1_5");
    // The mapping name is built from the numbers as given, so port 7 and level 7 still yield a
    // name, while GetFileName answers an empty string for port 2 or level 6.
    EXPECT_EQ(CArchiveFiles::GetMappingName(7, 7), u"SaveMapping_7_7");
}

tagSecRecord Words(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, std::uint32_t w4,
                   std::uint32_t w5, std::uint32_t w6)
{
    return tagSecRecord{{w0, w1, w2, w3, w4, w5, w6}};
}

TEST(ArchiveFiles, SecondRecordPacking)
{
    tagErrorsFrame f{};
    f.usDefects1 = 0x141;  // LOS, RAI, PL
    f.usDefects2 = 0x004;
    f.usAvail = 0x70;
    f.usFAS = 0xABC;
    f.usMFAS = 0x155;
    f.usCRC4 = 1000;     // fits ten bits
    // 1030 is 0x406, so the ten bits kept in the record hold 6, and 6 is also what unpacking gives
    // back below.
    f.usEBit = 1030;     // loses its high bits in the second record only
    f.uBits = 2048000;
    f.uBitErrors = 3000;
    f.uCodeErrors = 0x3FFFFF;
    f.usLevel = 0x1234;
    f.iFreqDev = -3;
    f.bSlipMinus = 5;
    f.bSlipPlus = 6;
    // Word 0 holds FAS from bit 0, the second defect mask from bit 14 and the first from bit 23.
    // Words 1 to 3 pair a ten-bit count with a 22-bit one above it. Word 5 carries the level in
    // its low half and -3 as 0xFFFD in its high half. Slips differ (6 plus, 5 minus) so that
    // swapped fields would show.
    const tagSecRecord want = Words(0xABC | 0x004u << 14 | 0x141u << 23, 0x155 | 2048000u << 10,
                                    1000 | 3000u << 10, (1030 & 0x3FF) | 0x3FFFFFu << 10, 0x70 | 61u << 10,
                                    0xFFFD0000u | 0x1234, 6 | 5u << 16);
    // The second argument is the zero-based second. The record stores it plus one, here 61, and
    // not the frame's own uTimeSec, which is still 0.
    const tagSecRecord got = CArchiveFiles::PackSecond(f, 60, false);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(got.uWord[i], want.uWord[i]) << "word " << i;

    const tagErrorsFrame back = CArchiveFiles::UnpackSecond(got, false);
    EXPECT_EQ(back.usDefects1, 0x141);
    EXPECT_EQ(back.usDefects2, 0x004);
    EXPECT_EQ(back.usAvail, 0x70);
    EXPECT_EQ(back.usFAS, 0xABC);
    EXPECT_EQ(back.usMFAS, 0x155);
    EXPECT_EQ(back.usCRC4, 1000);
    EXPECT_EQ(back.usEBit, 1030 & 0x3FF);
    EXPECT_EQ(back.uBits, 2048000u);
    EXPECT_EQ(back.uBitErrors, 3000u);
    EXPECT_EQ(back.uCodeErrors, 0x3FFFFFu);
    EXPECT_EQ(back.uTimeSec, 61u);
    EXPECT_EQ(back.usLevel, 0x1234);
    EXPECT_EQ(back.iFreqDev, -3);
    EXPECT_EQ(back.bSlipMinus, 5);
    EXPECT_EQ(back.bSlipPlus, 6);
}

// In the delay layout uBits and uBitErrors take the whole of words 1 and 2. Shifted up by ten as
// in the normal layout, 0x7FFFFFFF would lose its high bits and no longer read back as
// E1_NO_DELAY. The CRC-4 count and the availability mask are not stored either, so word 4 is just
// 5 << 10.
TEST(ArchiveFiles, DelaySecondRecordKeepsWholeWords)
{
    tagErrorsFrame f{};
    f.usDefects1 = 0x001;
    f.usFAS = 0xFFF;  // not stored in the delay layout
    f.usCRC4 = 7;
    f.usAvail = 0x7F;
    f.uBits = E1_NO_DELAY;
    f.uBitErrors = E1_NO_DELAY;
    f.usLevel = 9;
    const tagSecRecord got = CArchiveFiles::PackSecond(f, 4, true);
    const tagSecRecord want = Words(0x001u << 23, 0x7FFFFFFF, 0x7FFFFFFF, 0, 5u << 10, 9, 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(got.uWord[i], want.uWord[i]) << "word " << i;
    const tagErrorsFrame back = CArchiveFiles::UnpackSecond(got, true);
    EXPECT_EQ(back.uBits, E1_NO_DELAY);
    EXPECT_EQ(back.uBitErrors, E1_NO_DELAY);
    EXPECT_EQ(back.uTimeSec, 5u);
}

TEST(ArchiveFiles, GrowthStepsAndFinalLengths)
{
    const std::uint32_t steps[] = {32768, 2048, 2048, 1024, 512};
    for (int level = 0; level < 5; ++level)
        EXPECT_EQ(CArchiveFiles::GetGrowthStep(level), steps[level]) << level;
    EXPECT_EQ(CArchiveFiles::GetGrowthStep(5), 0u);
    EXPECT_EQ(CArchiveFiles::GetJitterGrowthStep(), 8192u);

    // A length is the number of started periods times the record size. For 86,401 seconds that is
    // 1441 minutes, 97 quarter hours, 25 hours and 2 days, as the one extra second opens a new
    // record at every level. Level 5 has six 300-byte records whatever the duration, even for 0
    // seconds.
    struct {
        std::uint32_t seconds;
        std::uint64_t lengths[6];
        std::uint64_t jitter;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 1800}, 0},
        {61, {61 * 28, 2 * 108, 184, 184, 300, 1800}, 61 * 8},
        {900, {900 * 28, 15 * 108, 184, 184, 300, 1800}, 900 * 8},
        {86401, {86401ull * 28, 1441 * 108, 97 * 184, 25 * 184, 2 * 300, 1800}, 86401ull * 8},
    };
    for (const auto& c : cases) {
        for (int level = 0; level < 6; ++level)
            EXPECT_EQ(CArchiveFiles::GetFinalLength(level, c.seconds), c.lengths[level]) << c.seconds << "/" << level;
        EXPECT_EQ(CArchiveFiles::GetFinalJitterLength(c.seconds), c.jitter);
    }
}

// A stored file may be cut (power loss, copied by hand) or longer than its
// data (still at its mapped length): the count never reaches past the file.
TEST(ArchiveFiles, RecordCountsOfStoredFiles)
{
    // The count is the smaller of the periods started and the whole records the file holds. With
    // 61 seconds and 40 * 28 + 5 bytes the answer is 40, the five spare bytes being dropped; with
    // 32768 bytes it is 61. Levels outside 0 to 5 give 0.
    struct {
        int level;
        std::uint32_t seconds;
        std::uint64_t length;
        std::uint32_t count;
    } cases[] = {
        {0, 61, 61 * 28, 61},       {0, 61, 32768, 61},      {0, 61, 40 * 28 + 5, 40},  {0, 61, 0, 0},
        {1, 61, 2048, 2},           {1, 61, 108, 1},         {1, 61, 107, 0},           {2, 901, 2048, 2},
        {3, 3601, 184, 1},          {4, 86401, 512, 1},      {5, 61, 1800, 6},          {5, 61, 1799, 5},
        {5, 61, 1u << 20, 6},       {6, 61, 1800, 0},        {-1, 61, 1800, 0},
        {0, std::numeric_limits<std::uint32_t>::max(), 280, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CArchiveFiles::GetRecordCount(c.level, c.seconds, c.length), c.count)
            << c.level << " " << c.seconds << " " << c.length;
}

// Values are rounded to the nearest hundredth, so 1.235 becomes 124, and capped at 65534, one
// below the 16-bit maximum: 700.0 would be 70000.
TEST(ArchiveFiles, JitterValuesInHundredths)
{
    struct {
        double ui;
        std::uint16_t stored;
    } cases[] = {{0.0, 0}, {1.234, 123}, {1.235, 124}, {654.0, 65400}, {655.34, 65534}, {700.0, 65534},
                 {1e300, 65534}};
    for (const auto& c : cases)
        EXPECT_EQ(CArchiveFiles::JitterToRecord(c.ui), c.stored) << c.ui;
    // NaN compares false with every bound, so a plain upper limit does not catch it, and
    // converting it to an integer is undefined in C++.
    EXPECT_EQ(CArchiveFiles::JitterToRecord(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
