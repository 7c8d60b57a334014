/*
 * Checks how CLogStatusList turns the two log files into rows: what a filter lets through, how
 * text, time and colour come out, and what is left of damaged, shrunk, absent or oversized files.
 * Most tests append records, load a list and compare its rows. Load takes a category base, a
 * source, an include flag and an incremental flag, with -1 for no filter on the first two.
 * Incremental loads run on a list that was opened first, so that it goes on from the records it
 * has already counted. The last test writes through CLF instead of the fixture.
 */
#include "log_fixture.h"

#include <filesystem>

using namespace tobrix_test;

namespace {

class LogReader : public LogFiles {};

const CString kFrameData = u"FRAME_DATA_OK lParam= ";

TEST_F(LogReader, FiltersByCategoryAndSource) {
    // The numbers sit on the category edges. The expected counts fit a category running from its
    // base to base + 1022: 1022 passes base 0 but 1023 does not, and 2302 still passes base 1280.
    // Categories may overlap, since 2048 and 2302 count for both 1280 and 2048.
    Append({{900, {}, Packed(2026, 5, 5), 13},
            {1022, {}, Packed(2026, 5, 5), 13},
            {1023, {}, Packed(2026, 5, 5), 14},
            {1280, {}, Packed(2026, 5, 5), 14},
            {2302, {}, Packed(2026, 5, 5), 13},
            {2048, {}, Packed(2026, 5, 5), 255}});
    struct Case {
        int base, source;
        bool include;
        long rows;
    } cases[] = {
        {-1, -1, true, 6},  {0, -1, true, 2},     {0, -1, false, 4},   {1280, -1, true, 3},
        {2048, -1, true, 2}, {2048, -1, false, 4}, {-1, 13, true, 3},   {-1, 13, false, 3},
        {-1, 14, true, 2},
    };
    for (const Case& c : cases) {
        CLogStatusList list;
        list.Load(c.base, c.source, c.include, false);
        EXPECT_EQ(list.GetCount(), c.rows) << c.base << " " << c.source << " " << c.include;
        // Without a call to Open, Load holds the files only while it reads.
        EXPECT_FALSE(list.IsOpen());
    }
}

TEST_F(LogReader, SixWordRecordHasNoTextButKeepsLaterArguments) {
    // The six words of the first record must still be counted although it shows no text; otherwise
    // the second record would take 1 as its argument instead of 42.
    Append({{1002, {1, 2, 3, 4, 5, 6}}, {1002, {42}}, {902, {}, Packed(2026, 5, 5, 7, 8, 9)}});
    CLogStatusList list;
    list.Load(-1, -1, true, false);
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].IsEmpty());
    EXPECT_EQ(rows[1], CString(u"05/05/26 12:00:00 ") + kFrameData + u"42");
    // Message 902 shows the time alone.
    EXPECT_EQ(rows[2], CString(u"05/05/26 07:08:09"));
    EXPECT_EQ(list.Words().size(), 7u);
}

// Times that a clock without its setting writes (before 2007, stored below
// zero) and the ends of the 32-bit scale show as real dates.
TEST_F(LogReader, TimesBeforeTheScaleStartShowAsDates) {
    Append({{902, {}, -1}, {902, {}, -213883200}, {902, {}, INT32_MIN}, {902, {}, INT32_MAX}});
    CLogStatusList list;
    list.Load(-1, -1, true, false);
    // The scale counts seconds from the start of 2007 in months of 31 days, 372 days a year.
    // INT32_MAX is 24855 days and 03:14:07; 66 years take 24552 days, 9 months 279 more, and the
    // 24 left give 25 October 2073. Negative times round down to the day: -1 is the last second of
    // 2006.
    const std::vector<CString> expected = {u"31/12/06 23:59:59", u"05/05/00 12:00:00", u"07/03/40 20:45:52",
                                           u"25/10/73 03:14:07"};
    EXPECT_EQ(Rows(list), expected);
}

TEST_F(LogReader, IncrementalLoadAddsOnlyAppendedRecordsThatPass) {
    Append({{1002, {7}}, {2100, {}}});
    CLogStatusList list;
    ASSERT_EQ(list.Open(), 2);
    list.Load(0, -1, true, false);
    ASSERT_EQ(list.GetCount(), 1);
    std::vector<Rec> more;
    // Odd entries carry 2100, outside category 0; the even ones pass with the words 100, 102, 104,
    // 106 and 108.
    for (int i = 0; i < 10; ++i)
        more.push_back(i % 2 ? Rec{2100, {}} : Rec{1002, {100 + i}});
    Append(more);
    EXPECT_EQ(list.CurrentRecordCount(), 12);
    list.Load(0, -1, true, true);
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], CString(u"05/05/26 12:00:00 ") + kFrameData + u"7");
    for (int i = 0; i < 5; ++i) {
        CString expected;
        expected.Format(u"05/05/26 12:00:00 %s%d", static_cast<LPCTSTR>(kFrameData), 100 + 2 * i);
        EXPECT_EQ(rows[std::size_t(i) + 1], expected);
    }
    // Records that the filter turned away count as loaded too: 12 are read, 6 are shown. The next
    // incremental load goes on from this number and not from the row count.
    EXPECT_EQ(list.LoadedRecordCount(), 12);
}

TEST_F(LogReader, RowColoursByMessageNumber) {
    Append({{1279, {}}, {1280, {}}, {2047, {}}, {2048, {}}});
    CLogStatusList list;
    list.Load(-1, -1, true, false);
    // COLORREF keeps red in the lowest byte, so 0x800000 is dark blue and 0x0000FF is red. The
    // colour changes at 1280 and at 2048.
    const COLORREF expected[] = {0, 0x800000, 0x800000, 0x0000FF};
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetColor(i), expected[i]) << i;
    // A row past the end gives 0 and not an error.
    EXPECT_EQ(list.GetColor(4), 0u);
}

TEST_F(LogReader, DamagedFilesGiveWhatTheyHold) {
    // Packed times out of range, a record whose words run past the end of
    // "error.dat", and a torn record at the end of "error.log".
    Append({{1002, {5}}, {1001, {}, -5}, {1001, {}, 0x7FFFFFFF}});
    {
        std::ofstream log(LogPath(), std::ios::binary | std::ios::app);
        // Claims three words while none are written to "error.dat".
        tagLF_StructMessage m{3, LF_NO_SOURCE, 1003, Packed(2026, 5, 5, 12)};
        log.write(reinterpret_cast<const char*>(&m), sizeof m);
        log.write("abc", 3);
    }
    CLogStatusList list;
    // Four whole records of 8 bytes; the 3 bytes after them are not counted.
    EXPECT_EQ(list.CurrentRecordCount(), 4);
    list.Load(-1, -1, true, false);
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], CString(u"05/05/26 12:00:00 ") + kFrameData + u"5");
    EXPECT_FALSE(rows[1].IsEmpty());
    EXPECT_FALSE(rows[2].IsEmpty());
    // Without its words the text stays as stored.
    EXPECT_NE(rows[3].Find(u"iTimerCounter = %d"), -1);
}

TEST_F(LogReader, ShrunkOrMissingLogIsReadAgain) {
    Append({{1002, {1}}, {1002, {2}}, {1002, {3}}});
    CLogStatusList list;
    ASSERT_EQ(list.Open(), 3);
    list.Load(-1, -1, true, false);
    ASSERT_EQ(list.GetCount(), 3);
    // Leaves one record of 8 bytes and its one word of 4. The log is now shorter than the three
    // records already loaded, so even an incremental load has to start again, or the old rows
    // would stay.
    std::filesystem::resize_file(LogPath(), 8);
    std::filesystem::resize_file(DatPath(), 4);
    list.Load(-1, -1, true, true);
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], CString(u"05/05/26 12:00:00 ") + kFrameData + u"1");
    list.Close();
    std::filesystem::remove(DatPath());
    CLogStatusList fresh;
    // The log still holds a record here; the absence of "error.dat" alone makes Open fail.
    EXPECT_EQ(fresh.Open(), 0);
    EXPECT_FALSE(fresh.IsOpen());
    EXPECT_EQ(fresh.CurrentRecordCount(), 0);
    fresh.Load(-1, -1, true, false);
    EXPECT_EQ(fresh.GetCount(), 0);
}

// A log on the card far longer than any instrument writes (sparse, so it
// costs no disk) is read to the bound, a chunk at a time, with the words of
// the records read and nothing more; following it then reads nothing.
TEST_F(LogReader, HugeLogIsReadOnlyToTheBound) {
    Append({{1002, {5}}, {1003, {6, 7}}});
    const std::int64_t bound = CLogStatusList::kMaxRecords;
    // Far more words than the records claim. The stretched part of the log reads as zeros, so its
    // records have no words and only 1 + 2 words are needed.
    std::filesystem::resize_file(DatPath(), 3 * kGiB);
    struct Case {
        std::int64_t logLength;
        bool cut;
    } cases[] = {{bound * 8 + 7, false}, {bound * 8 + 8, true}, {5 * kGiB + 3, true}};
    // Seven bytes past the bound are a torn record, so nothing was cut; eight are one whole record
    // too many. The last length does not fit in 32 bits.
    for (const Case& c : cases) {
        std::filesystem::resize_file(LogPath(), std::uintmax_t(c.logLength));
        ReadCounter reads;
        CLogStatusList list;
        list.Load(-1, -1, true, false);
        EXPECT_EQ(list.GetCount(), bound) << c.logLength;
        EXPECT_EQ(list.LoadedRecordCount(), bound);
        EXPECT_EQ(list.CurrentRecordCount(), bound);
        EXPECT_EQ(list.Cut(), c.cut);
        EXPECT_LE(list.GetCapacity(), bound);
        EXPECT_EQ(list.Words().size(), 3u);
        // 8 bytes for each record up to the bound and 4 for each of the three words. The same
        // total after the incremental load below shows that it read nothing.
        EXPECT_EQ(reads.Bytes(), bound * 8 + 3 * 4);
        CString first, second;
        list.GetText(0, first);
        list.GetText(1, second);
        EXPECT_EQ(first, CString(u"05/05/26 12:00:00 ") + kFrameData + u"5");
        EXPECT_NE(second.Find(u"iTimerCounter = 6, iPrev=7"), -1);
        ASSERT_EQ(list.Open(), bound);
        list.Load(-1, -1, true, true);
        EXPECT_EQ(list.GetCount(), bound);
        EXPECT_EQ(reads.Bytes(), bound * 8 + 3 * 4);
    }
}

} // namespace

namespace {

// The instrument's own writer: records appended while the reader holds the
// files are picked up by the next incremental load.
TEST(LogReaderWithWriter, ReadsWhatTheLogWritesWhileBothHoldTheFiles) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    CLF::ResetLogState();
    CLF::AddFileKinds(LF_KIND_BINARY);
    CLF::SetLogType(LF_TYPE_FILES_OPEN);
    CLF::LFMessage1(nullptr, 1002, LF_NO_SOURCE, 1, 41);
    CLogStatusList list;
    ASSERT_EQ(list.Open(), 1);
    list.Load(-1, -1, true, false);
    CLF::LFMessage1(nullptr, 1003, LF_NO_SOURCE, 2, 7, 8);
    EXPECT_EQ(list.CurrentRecordCount(), 2);
    list.Load(-1, -1, true, true);
    // Put before the next ASSERT, which may leave the test early, so that the writer's shared
    // state does not pass to other tests. The rows are read from the list afterwards.
    CLF::ResetLogState();
    ASSERT_EQ(list.GetCount(), 2);
    CString first, second;
    list.GetText(0, first);
    list.GetText(1, second);
    EXPECT_NE(first.Find(u"FRAME_DATA_OK lParam= 41"), -1);
    EXPECT_NE(second.Find(u"iTimerCounter = 7, iPrev=8"), -1);
}

} // namespace
