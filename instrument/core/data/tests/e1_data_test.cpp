// The E1 graph vocabulary, record values at every level, bar heights, scale
// settings, and the constant tables and conversions.
#include "ArchiveFiles.h"
#include "E1Data.h"

#include <platform/msgbox.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Value-initialisation zeroes the fields that are not set here. Only the scale tests pass eff; the
// other tests leave the scale setting at 0.
tagE1GistoStruct Sel(int group, int graph, int eff = 0)
{
    tagE1GistoStruct s{};
    s.usGroup = static_cast<std::uint16_t>(group);
    s.usGraph = static_cast<std::uint16_t>(graph);
    s.iEffVal = eff;
    return s;
}

TEST(E1Data, GroupAndGraphTexts)
{
    struct {
        int group, graph;
        const char16_t* text;
    } cases[] = {
        {0, 1, u""},          {1, 0, u""},         {1, 4, u"Секунды LOM CAS"}, {2, 8, u"Ошибки Цикл-"},
        {3, 1, u"Секунды ошибок Битов"}, {4, 4, u"G.821 BER BBE"}, {10, 1, u"M.2100 RAI US"},
        {11, 2, u" ОтклЧастоты,Гц"},     {11, 7, u" Задержка,мкс"}, {3, 7, u""}, {12, 1, u""}, {11, 8, u""},
    };
    for (const auto& c : cases) {
        // The string starts with old text, so the empty cases pass only if the call really clears
        // its output.
        CString out(u"old");
        const tagE1GistoStruct s = Sel(c.group, c.graph);
        E1Data::GetGroupAndGraphText(&s, out);
        EXPECT_EQ(std::u16string(out.GetString()), c.text) << c.group << "/" << c.graph;
    }
}

TEST(E1Data, WhichGraphsAFrameStructureHas)
{
    // 0x1F7 has bits 0 to 8 without bit 3, and 0x003 has bits 0 and 1. A structure number of 7
    // gives an empty mask.
    EXPECT_EQ(E1Data::GetChronoTypeMask(4, 1), 0x1F7);
    EXPECT_EQ(E1Data::GetChronoTypeMask(0, 0), 0x003);
    EXPECT_EQ(E1Data::GetChronoTypeMask(7, 1), 0);
    EXPECT_EQ(E1Data::_DefectToPos(0), 0);
    // Defects 4 and 5 are crossed: 4 has bit 5 (0x020) and 5 has bit 4 (0x010), while 9 has bit 9.
    // A plain shift by the defect number would swap two graphs.
    EXPECT_EQ(E1Data::_DefectToPos(4), 0x020);
    EXPECT_EQ(E1Data::_DefectToPos(5), 0x010);
    EXPECT_EQ(E1Data::_DefectToPos(9), 0x200);
    EXPECT_TRUE(E1Data::DefectExists(9, 0));
    EXPECT_TRUE(E1Data::DefectExists(8, 0));   // PL with the pattern bit
    EXPECT_FALSE(E1Data::DefectExists(3, 0));  // no LOF unframed
    EXPECT_TRUE(E1Data::DefectExists(5, 2));   // LOM CRC with CRC-4
    EXPECT_FALSE(E1Data::DefectExists(4, 2));  // no LOM CAS without CAS

    // group, graph, structure, pattern -> exists
    struct {
        // The rows come in contrasts. Graph 8 of group 1 follows the pattern flag, and graph 3 of
        // the same group is absent at structure 0 but present at 1. Graph 1 of groups 2 and 4 is
        // absent at structure 4 without a pattern and present at structure 0 with one.
        int group, graph, fs, pattern, result;
    } cases[] = {
        {1, 8, 0, 1, 1}, {1, 8, 0, 0, 0}, {1, 3, 0, 1, 0}, {1, 3, 1, 0, 1}, {2, 7, 0, 0, 1}, {2, 1, 4, 0, 0},
        {2, 1, 0, 1, 1}, {2, 3, 0, 1, 0}, {2, 4, 3, 0, 1}, {2, 5, 3, 0, 0}, {3, 6, 4, 0, 1}, {3, 2, 0, 0, 1},
        {4, 1, 4, 0, 0}, {4, 1, 0, 1, 1}, {5, 1, 0, 1, 0}, {10, 2, 1, 0, 1}, {6, 1, 3, 0, 0}, {9, 1, 2, 0, 1},
        {11, 1, 4, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E1Data::_CheckGroupGraph(c.group, c.graph, static_cast<std::uint8_t>(c.fs),
                                           static_cast<std::uint8_t>(c.pattern)),
                  c.result)
            << c.group << "/" << c.graph << " fs " << c.fs << " pattern " << c.pattern;
}

// A level's records as bytes, with helpers to set counters by offset.
struct Records {
    // Must stay declared before bytes: members are initialised in declaration order, and the
    // buffer length is computed from size.
    int size;
    std::vector<std::uint8_t> bytes;
    // A record takes 108 bytes at level 1, 184 at levels 2 and 3, and 300 at the higher levels
    // used here. The buffer starts zeroed, so a counter that a test does not set reads as 0.
    Records(int level, int count) : size(level == 1 ? 108 : level <= 3 ? 184 : 300), bytes(size * count, 0) {}
    void Set(int rec, int off, std::uint64_t v, int width)
    {
        // Writes the low byte first: 3000 (0x0BB8) in width 2 becomes B8 0B. The checked at()
        // throws if an offset runs past the whole buffer, but not if it runs into the next record.
        for (int i = 0; i < width; ++i)
            bytes.at(rec * size + off + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

TEST(E1Data, QualityCountersAtEveryLevel)
{
    // Group 4 (G.821) graph 3 (SES) at level 4 sits at 8 + 4 x 14 + 4 x 2 = 0x48.
    struct {
        // Level 2 counters are 16-bit and level 5 counters 32-bit, and their offsets are written
        // from 1-based positions: 2 * (0x1F - 1) is byte 60, and 4 * (0x21 - 1) is byte 128.
        // Minute counters take one byte. The oneDirection flag is part of the selection, so it has
        // to match the offset of its row.
        int level, group, graph, oneDirection, offset, width;
    } cases[] = {
        {4, 4, 3, 0, 0x48, 4}, {1, 5, 2, 0, 0x15, 1}, {1, 8, 2, 0, 0x26, 1}, {1, 8, 3, 1, 0x2A, 1},
        {1, 9, 2, 1, 0x2E, 1}, {1, 10, 2, 1, 0x34, 1}, {2, 6, 3, 1, 2 * (0x1F - 1), 2}, {5, 7, 2, 0, 4 * (0x21 - 1), 4},
    };
    for (const auto& c : cases) {
        Records r(c.level, 2);
        // Only the second record gets the counter. A wrong record size would therefore miss the 17
        // or put it under the wrong bar.
        r.Set(1, c.offset, 17, c.width);
        const tagE1GistoStruct s = Sel(c.group, c.graph);
        double value = -1, base = -1;
        // Starting at 99 shows that the zero bar of the empty record was written and not just left
        // alone.
        unsigned bars[2] = {99, 99};
        // The argument before the value pointer is the index of the record whose value is
        // returned, here 1. The bars are filled for both records.
        ASSERT_TRUE(E1Data::GetLogGroup4AData(r.bytes.data(), c.level, 2, &s, static_cast<std::uint8_t>(c.oneDirection),
                                              10.0, 0.0, 1, &value, bars, &base))
            << c.level << " " << c.group << "/" << c.graph;
        EXPECT_EQ(value, 17.0) << c.level << " " << c.group << "/" << c.graph;
        EXPECT_EQ(bars[0], 0u);
        // log10 of 17 is about 1.230, so (1.230 + 1) x 10 = 22.3, cut to 22. The cast must
        // truncate as the code under test does.
        EXPECT_EQ(bars[1], static_cast<unsigned>((std::log10(17.0) + 1) * 10.0));
    }
}

TEST(E1Data, UnavailableSecondsAndBackgroundBlockErrors)
{
    // Minute: 60 seconds, G.821 available 50 -> US 10; "+10" graph: no subtraction.
    Records m(1, 1);
    m.Set(0, 0x02, 60, 1);
    m.Set(0, 0x11, 50, 1);
    double value = 0, base = 0;
    tagE1GistoStruct us = Sel(4, 1);
    // The bars pointer may be null when only the value and its base are wanted.
    ASSERT_TRUE(E1Data::GetLogGroup4AData(m.bytes.data(), 1, 1, &us, 0, 1, 0, 0, &value, nullptr, &base));
    EXPECT_EQ(value, 10.0);
    EXPECT_EQ(base, 60.0);
    us = Sel(4, 11);
    ASSERT_TRUE(E1Data::GetLogGroup4AData(m.bytes.data(), 1, 1, &us, 0, 1, 0, 0, &value, nullptr, &base));
    EXPECT_EQ(value, 50.0);

    // More available than seconds: taken as the seconds, US 0.
    m.Set(0, 0x11, 61, 1);
    us = Sel(4, 1);
    ASSERT_TRUE(E1Data::GetLogGroup4AData(m.bytes.data(), 1, 1, &us, 0, 1, 0, 0, &value, nullptr, &base));
    EXPECT_EQ(value, 0.0);

    // BBE of G.826 CRC-4 near end in an hour record: value 0x70, base (available - SES) x 1000.
    Records h(3, 1);
    h.Set(0, 2 * (0x23 - 1), 3000, 2);  // available near
    h.Set(0, 2 * (0x25 - 1), 100, 2);   // SES near
    h.Set(0, 0x70, 4321, 4);
    const tagE1GistoStruct bbe = Sel(7, 4);
    // The base is (3000 - 100) x 1000 = 2900000. Available and errored seconds are 16-bit words at
    // bytes 68 and 72, while the error count itself is 32 bits wide.
    ASSERT_TRUE(E1Data::GetLogGroup4AData(h.bytes.data(), 3, 1, &bbe, 1, 1, 0, 0, &value, nullptr, &base));
    EXPECT_EQ(value, 4321.0);
    EXPECT_EQ(base, 2900000.0);

    // BBE of a group without background errors: refused with a message box.
    q5::test::MessageBoxRecorder boxes;
    const tagE1GistoStruct bad = Sel(5, 4);
    EXPECT_FALSE(E1Data::GetLogGroup4AData(h.bytes.data(), 3, 1, &bad, 0, 1, 0, 0, &value, nullptr, &base));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Bad Group number for E1GetGraph4Goup79");
}

TEST(E1Data, ErrorCountsAndTheirUnits)
{
    Records d(5, 1);
    d.Set(0, 0x04, 3600, 4);      // seconds
    d.Set(0, 0x08, 300, 4);       // LOS seconds
    d.Set(0, 0x0C, 10, 4);        // AIS
    d.Set(0, 0x10, 5, 4);         // LOF
    d.Set(0, 0x14, 20, 4);        // LOM CAS
    // 3600 seconds x 2048000 bits. The sum is above the 32-bit limit of 4294967296, so session
    // records keep it in eight bytes.
    d.Set(0, 0xF8, 7372800000ull, 8);
    d.Set(0, 0x100, 77, 8);
    d.Set(0, 0x108, 5, 8);
    d.Set(0, 0xE4, 9, 4);
    struct {
        // The units are the seconds left after the alarms times a rate. Graph 2 takes off LOS
        // only: 3600 - 300 = 3300. Graphs 3 and 5 also take off AIS and LOF: 3300 - 10 - 5 = 3285.
        // Graph 4 takes off LOM CAS as well: 3265. Graph 1 uses the bit total from graph 0, and
        // graph 7 gives zero for both results.
        int graph;
        double value, units;
    } cases[] = {
        {0, 7372800000.0, 1.0}, {1, 77, 7372800000.0},  {2, 5, 3300.0 * 2048000}, {3, 0, 3285.0 * 4000},
        {4, 9, 3265.0 * 500},   {5, 0, 3285.0 * 1000},  {7, 0, 0.0},
    };
    for (const auto& c : cases) {
        double value = -1, units = -1;
        ASSERT_TRUE(E1Data::GetLogGroup2Data(d.bytes.data(), 5, 1, c.graph, 1, 0, 0, &value, nullptr, &units));
        EXPECT_EQ(value, c.value) << c.graph;
        EXPECT_EQ(units, c.units) << c.graph;
    }

    // The 40-bit sums of an hour record.
    Records h(2, 1);
    h.Set(0, 0x90, 0xB7740000u, 4);
    // This word holds the top bytes of three sums, in reverse order: 01 belongs to graph 0, 02 to
    // graph 1 and 03 to graph 2. Graph 0 is then 0x01B7740000 = 7372800000.
    h.Set(0, 0x8C, 0x00010203u, 4);
    h.Set(0, 0x94, 1, 4);
    h.Set(0, 0x98, 2, 4);
    const double expected[] = {7372800000.0, double(0x0200000001ull), double(0x0300000002ull)};
    for (int graph = 0; graph < 3; ++graph) {
        double value = 0;
        ASSERT_TRUE(E1Data::GetLogGroup2Data(h.bytes.data(), 2, 1, graph, 1, 0, 0, &value, nullptr, nullptr));
        EXPECT_EQ(value, expected[graph]) << graph;
    }

    // Units at another level than the session: units 1 and no box (a graph
    // window asks for them on every redraw).
    q5::test::MessageBoxRecorder boxes;
    double value = 0, units = 0;
    EXPECT_TRUE(E1Data::GetLogGroup2Data(h.bytes.data(), 2, 1, 1, 1, 0, 0, &value, nullptr, &units));
    EXPECT_EQ(units, 1.0);
    EXPECT_EQ(boxes.Count(), 0u);
    // Second records are not read here.
    EXPECT_FALSE(E1Data::GetLogGroup2Data(h.bytes.data(), 0, 1, 1, 1, 0, 0, &value, nullptr, nullptr));
}

TEST(E1Data, BarHeightsAndDefects)
{
    Records m(1, 4);
    const std::uint64_t los[] = {1, 10, 0, 60};
    for (int i = 0; i < 4; ++i) {
        m.Set(i, 0x02, 60, 1);
        m.Set(i, 0x03, los[i], 1);
    }
    // A count equal to the 60 seconds of the record means the defect lasted the whole minute. This
    // byte shows up as bit 8 of the alarm mask below, not as bit 7.
    m.Set(0, 0x03 + 7, 60, 1);  // PL all the minute
    const tagE1GistoStruct s = Sel(1, 1);
    unsigned bars[4];
    double value = 0;
    ASSERT_TRUE(E1Data::GetLogGroup13Data(m.bytes.data(), 1, 4, &s, 20.0, 0.0, 1, &value, bars));
    // The value comes from record 1, the index passed in, and not from the largest record, which
    // holds 60.
    EXPECT_EQ(value, 10.0);
    EXPECT_EQ(bars[0], 20u);  // v = 1 gives the scale
    EXPECT_EQ(bars[1], 40u);  // (log10 10 + 1) x 20
    EXPECT_EQ(bars[2], 0u);

    std::uint16_t any[4], some[4];
    // The first mask has every defect seen in the record, the second only those that did not fill
    // it. Record 0 has LOS for 1 second and PL for all 60, so PL drops out of the second mask;
    // record 3 has LOS for all 60, so its second mask is empty.
    E1Data::GetMHDAlarms(m.bytes.data(), 1, 4, any, some);
    EXPECT_EQ(any[0], 0x101);
    EXPECT_EQ(some[0], 0x001);
    EXPECT_EQ(any[2], 0);
    EXPECT_EQ(any[3], 0x001);
    EXPECT_EQ(some[3], 0);

    // The low bytes only, in the level's width.
    int v = 0x7F7F7F00, sec = 0x7F7F7F00;
    E1Data::GetAlarmsValue(m.bytes.data() + 108, 1, 0, &v, &sec);
    EXPECT_EQ(v, 0x7F7F7F0A);
    EXPECT_EQ(sec, 0x7F7F7F3C);

    // Group 2 has no second counters: refused.
    q5::test::MessageBoxRecorder boxes;
    const tagE1GistoStruct refused = Sel(2, 1);
    EXPECT_FALSE(E1Data::GetLogGroup13Data(m.bytes.data(), 1, 4, &refused, 1, 0, 0, &value, nullptr));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"E1_DATA_SHIFT не годится для Group2 и для Group>3 с Graph>=4");
}

TEST(E1Data, ScaleSettings)
{
    struct {
        // The largest setting depends on the level as well as the graph: group 1 graph 1 allows 3
        // at level 1 but 2 at level 0. Graph 8 of group 11 gives -1.
        int group, graph, level, max;
    } maxes[] = {{1, 1, 1, 3}, {2, 1, 5, 13}, {2, 3, 0, 5}, {4, 4, 0, 3}, {11, 1, 3, 3},
                 {11, 2, 1, 11}, {11, 4, 1, 6}, {11, 7, 1, 19}, {11, 8, 1, -1}, {1, 1, 0, 2}};
    for (const auto& c : maxes) {
        const tagE1GistoStruct s = Sel(c.group, c.graph);
        EXPECT_EQ(E1Data::GetMaxEffVal(&s, c.level), c.max) << c.group << "/" << c.graph << " level " << c.level;
    }
    struct {
        // Only the sign of the step counts: from 3, a step of -5 gives 2, not 0. The result stops
        // at the largest setting above and at 0 below.
        int group, graph, level, setting, step, result;
    } steps[] = {
        {1, 1, 1, 2, 1, 3}, {1, 1, 1, 3, 5, 3},   {1, 1, 1, 3, -5, 2}, {2, 1, 5, 5, 1, 6},
        {11, 1, 1, 2, 1, 3}, {11, 1, 1, 3, 1, 3}, {11, 1, 1, 1, -1, 0}, {11, 1, 1, 0, -1, 0},
        {11, 9, 1, 0, 1, -1},
    };
    for (const auto& c : steps) {
        tagE1GistoStruct s = Sel(c.group, c.graph, c.setting);
        E1Data::SetEffVal(&s, c.level, c.step);
        EXPECT_EQ(s.iEffVal, c.result) << c.group << "/" << c.graph << " " << c.setting << "+" << c.step;
    }
    // A change of level shifts the setting by the difference of the two maximums, so its distance
    // from the top stays the same: 6 + 13 - 10 = 9. The new level comes first, then the old one.
    tagE1GistoStruct s = Sel(2, 1, 6);
    E1Data::ChangeEffVal(&s, 5, 1);  // 13 - 10
    EXPECT_EQ(s.iEffVal, 9);
    E1Data::ChangeEffVal(&s, 0, 5);  // 9 + 8 - 13
    EXPECT_EQ(s.iEffVal, 4);
    // 4 + 8 - 13 would be -1; the setting ends at 2 instead.
    E1Data::ChangeEffVal(&s, 0, 5);
    EXPECT_EQ(s.iEffVal, 2);
}

TEST(E1Const, ALaw)
{
    struct {
        // Zero and positive samples have the top bit set, so 0 and -1 differ only by 0x80. The
        // step from 255 to 256 crosses from the first segment into the second, and the two int16
        // limits check the ends of the range.
        std::int16_t sample;
        std::uint8_t code;
    } cases[] = {{0, 0xD5}, {-1, 0x55}, {32767, 0xAA}, {-32768, 0x2A}, {255, 0xDA}, {256, 0xC5}};
    for (const auto& c : cases)
        EXPECT_EQ(E1Data::alaw_compressB(c.sample), c.code) << c.sample;
    // The code before the even bits are inverted: 0x80 xor 0x55 is the 0xD5 expected above.
    EXPECT_EQ(E1Data::alaw_compressB0(0), 0x80);
    // Decoding gives the middle of the step: samples 0 to 15 share one code and come back as 8.
    // The top step, 31744 to 32767, comes back as 32256.
    EXPECT_EQ(E1Data::alaw_expandB(0xD5), 8);
    EXPECT_EQ(E1Data::alaw_expandB(0x55), -8);
    EXPECT_EQ(E1Data::alaw_expandB(0xAA), 32256);
    // Every code decodes to a sample that encodes back to the same code.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(E1Data::alaw_compressB(E1Data::alaw_expandB(static_cast<std::uint8_t>(code))), code) << code;
}

TEST(E1Const, JitterTablesRatesAndPlurals)
{
    // The tables share one index: 39 values at 0 to 38, then a 0 at 39 that ends the list.
    const unsigned* f = E1Data::GetAllJT_Freq();
    EXPECT_EQ(f[0], 16u);
    EXPECT_EQ(f[38], 100000u);
    EXPECT_EQ(f[39], 0u);
    EXPECT_EQ(E1Data::GetMTJ_UI()[18], 3781u);
    EXPECT_EQ(E1Data::GetMTJ_UI()[38], 38u);
    EXPECT_EQ(E1Data::GetMTJ_UI()[39], 0u);
    EXPECT_EQ(E1Data::GetJTF_UI()[39], 0u);
    struct {
        // A frequency between two table points is allowed: 17 gives the same limits as 16.
        unsigned freq, jtf, mtj;
    } masks[] = {{2520, 143, 1500}, {17, 188, 6400}, {16, 188, 6400}, {800, 150, 4700},
                 {16000, 23, 236}, {20000, 20, 189}, {100000, 20, 38}};
    for (const auto& c : masks) {
        EXPECT_EQ(E1Data::JTF_UIByFreq(c.freq), c.jtf) << c.freq;
        EXPECT_EQ(E1Data::MTJ_UIByFreq(c.freq), c.mtj) << c.freq;
    }
    struct {
        // Each code halves the rate: 81920 >> 4 = 5120 and 81920 >> 9 = 160. Code 0x104 reads as
        // 4, but 40 gives 0 and not the 320 that a shift count cut to five bits (40 & 31 = 8)
        // would give.
        int code, khz;
    } rates[] = {{0, 81920}, {4, 5120}, {9, 160}, {17, 0}, {31, 0}, {0x104, 5120}, {40, 0}};
    for (const auto& c : rates) {
        EXPECT_EQ(E1Data::FR_KHZ_ADC(c.code), c.khz) << c.code;
        EXPECT_EQ(E1Data::FR_KHZ_DAC(c.code), c.khz) << c.code;
    }
    struct {
        // Russian plural forms go by the last digit, except that 11 and 12 take the same form as
        // 5. That is why 21 and 22 are tested beside them.
        int count;
        const char16_t* word;
    } plurals[] = {{1, u"сеанс"},    {2, u"сеанса"},   {4, u"сеанса"},  {5, u"сеансов"}, {11, u"сеансов"},
                   {12, u"сеансов"}, {20, u"сеансов"}, {21, u"сеанс"},  {22, u"сеанса"}, {0, u"сеансов"}};
    for (const auto& c : plurals)
        EXPECT_EQ(std::u16string(E1Data::NSeans(c.count).GetString()), c.word) << c.count;
}

} // namespace
