// The diagram view's arithmetic: the stored test read into bounded parts,
// the table rows, the delay range, the screen columns, the cursor texts and
// the mask verdict.
#include "p862test_records.h"

#include "P862TestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace p862test;

namespace {

// Checks the functions behind the diagram view without opening a window. A crafted record goes
// through Read into a parts structure whose pointers lead into the caller's storage vector, and
// the row functions work on those parts. The column, text, mask and table functions are mostly fed
// small literals. The storage has to outlive the parts, and reading into it again replaces what
// earlier parts pointed at, so a test that reuses one vector looks at the newest parts. Signal 6
// is the default because a record taken under it is read as a test.
tagP862Parts Read(const std::vector<BYTE>& rec, std::vector<BYTE>& storage, int signal = 6) {
    return ReadP862Record(rec.data(), int(rec.size()), signal, storage);
}

TEST(P862TestRecord, PartsAreReadAtTheWritersOffsets) {
    // 600 frames give 600 marks and delays but 300 levels a side, so swapped counts would show.
    TestSpec s = TypicalSpec(600);
    const std::vector<BYTE> rec = BuildRecord(s);
    std::vector<BYTE> storage;
    const tagP862Parts p = Read(rec, storage);
    // ASSERT, since the lines below follow pointers that are null when the record is refused.
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.sample, CString(u"male1"));
    EXPECT_FLOAT_EQ(p.head.fLQ, 3.5f);
    EXPECT_DOUBLE_EQ(p.histStep, 2.0);
    ASSERT_EQ(p.freqCount, 122); // 128 stored, 122 shown
    EXPECT_FLOAT_EQ(p.freq[121], float(5.0 - 121 * 0.1));
    ASSERT_NE(p.hist, nullptr);
    EXPECT_FLOAT_EQ(p.hist[125], 50.0f);
    ASSERT_EQ(p.markCount, 600);
    EXPECT_EQ(p.marks[300], 3);
    ASSERT_EQ(p.delayCount, 600);
    // Frame 599 is 49 steps into its ramp: 10.0 + 49 x 0.5 = 34.5.
    EXPECT_FLOAT_EQ(p.delay[599], float(10.0 + (599 % 50) * 0.5));
    ASSERT_EQ(p.referenceCount, 300);
    EXPECT_EQ(p.reference[299], 6000 + (299 % 20) * 100);
    ASSERT_EQ(p.receivedCount, 300);
    EXPECT_EQ(p.received[299], 5500 + (299 % 25) * 100);
    // Every part lies inside the copy of the record.
    const BYTE* lo = storage.data();
    const BYTE* hi = storage.data() + storage.size();
    // The prefix is not copied, so an offset counted from the head is an offset into storage as
    // well.
    EXPECT_EQ(storage.size(), std::size_t(P862_RECORD_SIZE - P862_RECORD_PREFIX));
    EXPECT_LE(reinterpret_cast<const BYTE*>(p.received + p.receivedCount), hi);
    EXPECT_GE(reinterpret_cast<const BYTE*>(p.hist), lo);
}

TEST(P862TestRecord, HeadersThatFailTheCheckAndOtherSignalsGiveNoParts) {
    struct Case {
        const char* what;
        // -2 keeps the count taken from the part's size. Other values overwrite the count after
        // the offsets are set, so the data stay intact and the count alone is wrong; -1 can
        // therefore serve as a real bad count.
        int countA, countB, countC;
        int signal;
        // The size the reader is told. BuildRecord still makes a full record, so the last case is
        // one byte short of prefix plus head without a short buffer.
        int size;
    } cases[] = {
        {"histogram of 250 bins", -2, -2, 250, 6, P862_RECORD_SIZE},
        {"frequency response of 127", 127, -2, -2, 6, P862_RECORD_SIZE},
        {"1851 delays", -2, 1851, -2, 6, P862_RECORD_SIZE},
        {"negative delay count", -2, -1, -2, 6, P862_RECORD_SIZE},
        {"a sine record", -2, -2, -2, 3, P862_RECORD_SIZE},
        {"no set-up", -2, -2, -2, -1, P862_RECORD_SIZE},
        {"shorter than a head", -2, -2, -2, 6, P862_RECORD_PREFIX + 127},
    };
    for (const Case& c : cases) {
        TestSpec s = TypicalSpec();
        s.countA = c.countA;
        s.countB = c.countB;
        s.countC = c.countC;
        const std::vector<BYTE> rec = BuildRecord(s);
        std::vector<BYTE> storage;
        const tagP862Parts p = ReadP862Record(rec.data(), c.size, c.signal, storage);
        EXPECT_FALSE(p.valid) << c.what;
        EXPECT_EQ(p.freq, nullptr) << c.what;
        EXPECT_EQ(p.hist, nullptr) << c.what;
        // A refused record has null pointers and zero counts, which lets the row functions run on
        // it. The loss table is not among them here, because without marks it yields one HET row
        // instead of none.
        EXPECT_EQ(p.delayCount + p.markCount + p.referenceCount + p.receivedCount, 0) << c.what;
        EXPECT_TRUE(P862HistRows(p).empty()) << c.what;
        EXPECT_TRUE(P862DelayRows(p).empty()) << c.what;
    }
    std::vector<BYTE> storage;
    EXPECT_FALSE(ReadP862Record(nullptr, P862_RECORD_SIZE, 6, storage).valid);
}

TEST(P862TestRecord, SubstituteCountsAndPartsOutsideTheRecord) {
    // No marks and no delays stored: 2084 marks and 1850 delays are read
    // from where the head's own layout puts them, inside the record.
    TestSpec s = TypicalSpec(0);
    s.reference.assign(100, 7000);
    std::vector<BYTE> storage;
    tagP862Parts p = Read(BuildRecord(s), storage);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.markCount, 2084);
    EXPECT_EQ(p.delayCount, 1850);
    ASSERT_NE(p.marks, nullptr);
    ASSERT_NE(p.delay, nullptr);
    // Head, 251 histogram floats and 128 response floats come first: 128 + 1004 + 512 = 1644.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(p.marks) - storage.data(), 128 + 4 * 251 + 4 * 128);
    // Zero stored marks take no room, so both parts start at the same byte. The substitute counts
    // do not move the offsets.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(p.delay), p.marks);

    // A level count that promises more than the record holds: that part is
    // left out, the others stay.
    s = TypicalSpec(600);
    // The offsets remain those of 300 levels, since BuildRecord sets them before it overwrites the
    // counts.
    s.countE = 8000;
    p = Read(BuildRecord(s), storage);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.received, nullptr);
    EXPECT_EQ(p.receivedCount, 0);
    EXPECT_EQ(p.referenceCount, 300);
    // A negative count ends like one that is too large: a null part with count 0.
    s.countD = -7;
    p = Read(BuildRecord(s), storage);
    EXPECT_EQ(p.reference, nullptr);
    EXPECT_EQ(p.referenceCount, 0);

    // A mark count that reaches past the record's end: neither the marks
    // nor the delays behind them are read.
    s = TypicalSpec(600);
    s.countFlags = 15000;
    p = Read(BuildRecord(s), storage);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.marks, nullptr);
    EXPECT_EQ(p.markCount, 0);
    EXPECT_EQ(p.delay, nullptr);
    EXPECT_EQ(p.delayCount, 0);
    EXPECT_EQ(P862LossRows(p), std::vector<std::string>{"            HET     HET"});
}

TEST(P862TestRows, EachDiagramsTable) {
    TestSpec s = TypicalSpec(20);
    s.freq[1] = P862_NO_VALUE;
    std::vector<BYTE> storage;
    const tagP862Parts p = Read(BuildRecord(s), storage);

    const std::vector<std::string> hist = P862HistRows(p);
    // Bins without a value get no row, but a stored 0.0 is a value, so bins 100 and 150 keep
    // theirs. The first column is (bin - 125) x step: (100 - 125) x 2 = -50.
    ASSERT_EQ(hist.size(), 51u); // bins 100..150 hold values
    EXPECT_EQ(hist[0], "   -50        0.000");
    EXPECT_EQ(hist[25], "     0       50.000");
    EXPECT_EQ(hist[50], "    50        0.000");

    const std::vector<std::string> loss = P862LossRows(p);
    // A frame lasts 16 ms, so frame 10 stands at 0.160 s. Frames without a mark get no row.
    ASSERT_EQ(loss.size(), 2u);
    EXPECT_EQ(loss[0], " 0.160         0       I"); // error only
    EXPECT_EQ(loss[1], " 0.176         I       0"); // loss only

    const std::vector<std::string> delay = P862DelayRows(p);
    ASSERT_EQ(delay.size(), 20u);
    EXPECT_EQ(delay[0], "    0.000      10.000");
    EXPECT_EQ(delay[5], "    0.080         __");
    EXPECT_EQ(delay[19], "    0.304      19.500");

    const std::vector<std::string> freq = P862FreqRows(p);
    ASSERT_EQ(freq.size(), 122u);
    EXPECT_EQ(freq[0], "     0     5.000");
    // A bin without a value keeps its row with the value left blank, so row index and bin number
    // stay equal. Bin 121 lies at 121 x 31.25 = 3781.25 Hz, printed as 3781.
    EXPECT_EQ(freq[1], "    31  ");
    EXPECT_EQ(freq[121], "  3781    -7.100");

    // Both marks at once, and a test without marks.
    s.marks.assign(4, 0);
    s.marks[3] = 3;
    EXPECT_EQ(P862LossRows(Read(BuildRecord(s), storage)),
              std::vector<std::string>{" 0.048         I       I"});
    s.marks.assign(4, 0xF0); // the instrument's high bits carry no mark
    EXPECT_EQ(P862LossRows(Read(BuildRecord(s), storage)),
              std::vector<std::string>{"            HET     HET"});
}

TEST(P862TestDelayRange, QuantisationOfTheLargestDelay) {
    struct Case {
        // The expected ranges fit 2 x (m + 0.99) cut to an integer and then rounded by size. Up to
        // 40 and from 101 to 200 the number stays, 41 to 100 rises to a multiple of 40, and above
        // 200 to a multiple of 200. So 49.5 gives 100 and then 120, while 50.0 gives 101 and stays
        // there. Results below 4 become 40, and the top is 32000.
        double m;
        int a;
    } cases[] = {
        {0.0, 40},    {1.0, 40},   {1.5, 4},         {19.5, 40},       {19.6, 80},
        {25.0, 80},   {45.0, 120}, {49.5, 120},      {50.0, 101},      {60.0, 121},
        {99.0, 199},  {99.5, 200}, {100.0, 400},     {150.0, 400},     {199.5, 400},
        {200.0, 600}, {-30.0, 40}, {15900.0, 32000}, {16000.0, 32000}, {1e9, 32000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P862DelayRange(c.m, 40), c.a) << c.m;
    // The largest magnitude of the valued frames.
    const float d[] = {3.0f, -12.5f, P862_NO_VALUE, 7.0f};
    // -12.5 wins by magnitude, and the frame without a value does not take part. 2 x 13.49 is cut
    // to 26, which is below 40 and stays.
    EXPECT_DOUBLE_EQ(P862LargestDelay(d, 4), 12.5);
    EXPECT_EQ(P862DelayRange(P862LargestDelay(d, 4), 40), 26);

    const tagP862RangeParams r = P862DelayRangeParams(120);
    // 120 / 4 = 30, 120 / 5 = 24 and -120 / 2 = -60.
    EXPECT_EQ(std::vector<int>({r.r0, r.r1, r.r2, r.f1, r.f2, r.f3, r.m}),
              std::vector<int>({120, 30, 24, 6, 3, 1, -60}));
    const tagP862RangeParams s = P862DelayRangeParams(5);
    // With a range this small the steps are held at 1, and -5 / 2 is cut towards zero to -2.
    EXPECT_EQ(std::vector<int>({s.r0, s.r1, s.r2, s.f1, s.f2, s.f3, s.m}),
              std::vector<int>({5, 1, 1, 1, 1, 1, -2}));
}

TEST(P862TestColumns, HistogramBandsMarksAndLevels) {
    struct Bar {
        float share;
        int height, pixels;
    } bars[] = {{50.0f, 200, 100}, {33.3f, 100, 33},        {0.0f, 100, 1},
                {-5.0f, 100, 1},   {P862_NO_VALUE, 100, 1}, {100.0f, 80, 80}};
    // The height is the share in percent of the plot height, cut down: 33.3 of 100 gives 33. Zero,
    // negative and absent shares still draw one pixel.
    for (const Bar& b : bars)
        EXPECT_EQ(P862HistHeight(b.share, b.height), b.pixels) << b.share;

    // Two frames per column: column 0 takes frame 0, column i frames 2i-1, 2i.
    const float N = P862_NO_VALUE;
    const float delay[] = {4.0f, 6.0f, 2.0f, N, 5.0f, N, N, 8.0f};
    // First frame 0, five columns, bottom -10 ms, span 20 ms, 100 pixels. Pixels count up from the
    // bottom: 4.0 ms is (4 + 10) / 20 x 100 = 70.
    const std::vector<tagP862Band> b = P862DelayBands(delay, 8, 0, 5, 2.0, -10.0, 20.0, 100);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_TRUE(b[0].shown);
    EXPECT_EQ(b[0].lo, 69); // one frame: 70 widened one pixel each way
    EXPECT_EQ(b[0].hi, 71);
    EXPECT_TRUE(b[1].shown);
    EXPECT_DOUBLE_EQ(b[1].minMs, 2.0);
    EXPECT_DOUBLE_EQ(b[1].maxMs, 6.0);
    EXPECT_EQ(b[1].lo, 60);
    EXPECT_EQ(b[1].hi, 80);
    EXPECT_TRUE(b[2].shown); // frames 3 (none) and 4 (5.0): its last frame has a value
    EXPECT_DOUBLE_EQ(b[2].maxMs, 5.0);
    EXPECT_FALSE(b[3].shown); // its last frame (6) has none
    EXPECT_TRUE(b[4].shown);  // frame 7 only
    EXPECT_DOUBLE_EQ(b[4].minMs, 8.0);

    // Half a frame per column: a column without a new frame reads the last one.
    const std::vector<tagP862Band> z = P862DelayBands(delay, 3, 0, 6, 0.5, -10.0, 20.0, 100);
    EXPECT_TRUE(z[1].shown);
    EXPECT_DOUBLE_EQ(z[1].minMs, 4.0);
    EXPECT_DOUBLE_EQ(z[2].minMs, 6.0);
    EXPECT_DOUBLE_EQ(z[3].minMs, 6.0);

    const BYTE marks[] = {0, 1, 0, 2, 2, 0, 0xF1};
    // Marks are ORed by the same column rule. Column 3 covers frames 5 and 6: 0 | 0xF1 without the
    // high bits is 1.
    EXPECT_EQ(P862MarkColumns(marks, 7, 0, 4, 2.0), std::vector<WORD>({0, 1, 2, 1}));
    EXPECT_EQ(P862MarkColumns(marks, 7, 3, 2, 2.0), std::vector<WORD>({2, 2}));

    const std::int16_t levels[] = {5000, 7000, 6000, -300, 10000};
    // The largest level of a column counts and 10000 fills the height: 7000 x 200 / 10000 = 140.
    EXPECT_EQ(P862LevelColumns(levels, 5, 0, 3, 2.0, 200), std::vector<int>({100, 140, 200}));
    // The delays serve as plain numbers here: (4 - 3) / 10 x 100 = 10. The 2.0 lies below the
    // bottom of 3.0 and the fourth has no value; both give 0.
    EXPECT_EQ(P862FreqCurve(delay, 4, 3.0, 10.0, 100), std::vector<int>({10, 30, 0, 0}));
}

TEST(P862TestTexts, CursorTextsAndLabels) {
    EXPECT_EQ(P862HistCursorText(false, 12.5, -6, 0, 0), CString(u"12.50(-6) "));
    // The second cursor adds its own reading and the differences: 12.5 - 2.25 = 10.25 and 10 -
    // (-6) = 16.
    EXPECT_EQ(P862HistCursorText(true, 12.5, -6, 2.25, 10), CString(u"12.50(-6)   2.25(10)  10.25/16"));
    EXPECT_EQ(P862HistCursorText(false, -1e8, -6, 0, 0), CString());

    // Loss is written first and error second, so mark 2 reads I_0 and mark 1 reads 0_I.
    EXPECT_EQ(P862LossCursorText(false, 2, 1.5, 0, 0), CString(u"I_0( 1.500) "));
    EXPECT_EQ(P862LossCursorText(true, 1, 0.016, 3, 0.5), CString(u"0_I( 0.016) I_I( 0.500) Δx= 0.484"));

    tagP862Band band;
    band.shown = true;
    band.minMs = -12.25;
    band.maxMs = 3.0;
    // Of the band's two ends the one with the larger magnitude is printed, with its sign.
    EXPECT_EQ(P862DelayCursorText(false, band, 2.0, {}, 0), CString(u"-12.250( 2.000)"));
    // A band that is not shown reads as __, and the time difference is still given.
    EXPECT_EQ(P862DelayCursorText(true, band, 2.0, tagP862Band{}, 3.0),
              CString(u"-12.250( 2.000)  __( 3.000) Δx= 1.000"));

    EXPECT_EQ(P862FreqCursorText(false, -3.5, 1031.25, 0, 0), CString(u"-3.500(1031) "));
    EXPECT_EQ(P862FreqCursorText(true, 1.0, 250.0, -2.5, 500.0),
              CString(u" 1.000(250)  -2.500(500) 3.500/250 "));
    EXPECT_EQ(P862FreqCursorText(false, -25.0, 250.0, 0, 0), CString());

    EXPECT_EQ(P862LevelCursorText(false, 63.0, 0.064, 0, 0), CString(u" 63.00(0.064)"));
    EXPECT_EQ(P862LevelCursorText(true, 63.0, 0.064, 60.5, 0.128),
              CString(u"63.00(0.064)   60.50(0.128)  2.50/0.064"));

    // First value, step and span: 40 / 10 = 4 steps need 5 labels.
    const std::vector<CString> delayLabels = P862DelayLabels(-20, 10, 40);
    ASSERT_EQ(delayLabels.size(), 5u);
    EXPECT_EQ(delayLabels[0], CString(u" -20"));
    EXPECT_EQ(delayLabels[4], CString(u" 20"));
    // 20 / 10 is just 2 steps, yet five labels come back: the spacing is halved to 5.
    const std::vector<CString> fine = P862FreqLabels(-10, 10, 20);
    ASSERT_EQ(fine.size(), 5u);
    EXPECT_EQ(fine[1], CString(u" -5.0"));
    EXPECT_EQ(P862FreqLabels(-10, 5, 60).size(), 0u); // 12 steps: none
    EXPECT_EQ(P862FreqLabels(-10, 10, 60).size(), 7u);
}

TEST(P862TestMasks, VerdictOfTheFirst122Bins) {
    std::vector<float> freq(128, 0.0f);
    const std::vector<tagDPoint> lower = {{300, -2}, {3400, -2}};
    const std::vector<tagDPoint> upper = {{300, 2}, {3400, 2}};
    // 1 is inside both lines, 0 is outside, 255 means there is nothing to judge.
    EXPECT_EQ(P862MaskVerdict(lower, upper, freq.data(), 128), 1);
    freq[20] = 2.5f; // 625 Hz above the upper line
    EXPECT_EQ(P862MaskVerdict(lower, upper, freq.data(), 128), 0);
    freq[20] = P862_NO_VALUE; // no value counts as 0
    EXPECT_EQ(P862MaskVerdict(lower, upper, freq.data(), 128), 1);
    freq[123] = -9.0f; // beyond the bins shown
    EXPECT_EQ(P862MaskVerdict(lower, upper, freq.data(), 128), 1);
    freq[108] = -9.0f; // 3375 Hz below the lower line
    EXPECT_EQ(P862MaskVerdict(lower, upper, freq.data(), 128), 0);
    // Bin i lies at i x 31.25 Hz: a step just below the masks' first point.
    std::vector<float> step(128, 0.0f);
    // Bins 0 to 31 end at 968.75 Hz. Their 3.0 is above the upper line's 2 but lies before its
    // first point, so it is not judged; bin 32 falls on that point, which counts.
    for (int i = 0; i < 32; ++i)
        step[std::size_t(i)] = 3.0f;
    const std::vector<tagDPoint> lowerFrom1k = {{1000, -2}, {3000, -2}};
    const std::vector<tagDPoint> upperFrom1k = {{1000, 2}, {3000, 2}};
    EXPECT_EQ(P862MaskVerdict(lowerFrom1k, upperFrom1k, step.data(), 128), 1);
    step[32] = 3.0f; // 1000 Hz
    EXPECT_EQ(P862MaskVerdict(lowerFrom1k, upperFrom1k, step.data(), 128), 0);
    EXPECT_EQ(P862MaskVerdict({}, {}, freq.data(), 128), 255);
    EXPECT_EQ(P862MaskVerdict(lower, upper, nullptr, 128), 255);

    // x becomes a bin position, 1000 / 31.25 = 32, and y a height in pixels, (5 + 10) / 60 x 120 =
    // 30.
    const tagDPoint painted = P862MaskToPainter({1000.0, 5.0}, -10.0, 60.0, 120);
    EXPECT_DOUBLE_EQ(painted.x, 32.0);
    EXPECT_DOUBLE_EQ(painted.y, 30.0);
}

TEST(P862TestTables, DiagramsPairsAndLayout) {
    const UINT ids[] = {1159, 1169, 1179, 1189, 1199, 1209};
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        EXPECT_EQ(P862DiagramInfo(d).id, ids[d]);
        EXPECT_EQ(P862DiagramOfId(ids[d]), d);
        // The id after a diagram's own leads to the same diagram; 1161 belongs to neither
        // neighbour.
        EXPECT_EQ(P862DiagramOfId(ids[d] + 1), d);
    }
    EXPECT_EQ(P862DiagramOfId(1161), -1);
    EXPECT_EQ(P862DiagramInfo(1).style, 2067u);
    EXPECT_EQ(P862DiagramInfo(3).style, 6434u);
    // Each pair joins two different diagrams and no pair comes twice.
    for (int i = 0; i < P862_PAIRS; ++i) {
        const tagP862Pair& p = P862Pair(i);
        EXPECT_NE(p.upper, p.lower) << i;
        // The order matters: the same two diagrams with their places swapped count as another
        // pair.
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(P862Pair(j).upper == p.upper && P862Pair(j).lower == p.lower) << i;
    }
    EXPECT_EQ(CString(P862Pair(0).text), CString(u"АЧХ,Зд"));
    EXPECT_EQ(CString(P862Pair(4).text), CString(u"АЧХ,0бр"));
    EXPECT_EQ(P862Pair(20).upper, 5);
    EXPECT_EQ(P862Pair(21).lower, 5);

    EXPECT_EQ(P862FreqPixels(1280, 17), 9); // (1280 - 2 - 17 - 52) / 122
    // 29 / 122 is cut to 0 and raised to 1, so a bin keeps a width in a narrow window.
    EXPECT_EQ(P862FreqPixels(100, 17), 1);
    EXPECT_EQ(P862HistPixels(1280), 4); // (1280 - 30) / 301
    EXPECT_EQ(P862HistPixels(200), 1);
}

} // namespace
