// Statistics accumulation: one second into a minute as a table of cases
// (counter deltas by minute offset), the wider records, the 40-bit sums,
// clearing and the archive bytes per hour.
#include "ArchiveFiles.h"
#include "test_bytes.h"
#include "E1FandS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// Checks the accumulation in CE1FandS by comparing raw record bytes at fixed offsets with values
// worked out by hand. Raw turns a record into bytes, Get reads one field out of them, and Good
// supplies an error-free second as a starting point. The tests climb the levels: seconds into a
// minute, minutes into the hour and the larger record, then an hour into an hour. Records are
// cleared with the Null functions before adding, because the minima need start values other than
// zero. The last two tests use random records instead and require the shorter routes, the widened
// minute and E1MakeSecond, to match the ordinary ones byte for byte.
template <class Rec>
data_test::Bytes Raw(const Rec& r)
{
    data_test::Bytes b(sizeof(r));
    std::memcpy(b.data(), &r, sizeof(r));
    return b;
}

std::uint64_t Get(const data_test::Bytes& b, std::size_t off, int width)
{
    // The field is little-endian, so the loop starts at its highest byte. With width 2 the bytes
    // 2B 01 give 0x01 first, then 0x012B = 299. Widths up to 8 fit the result.
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | b.at(off + i);
    return v;
}

// Bit n of the mask makes window n available, so 0x7F opens windows 0 to 6, 0x12 windows 1 and 4,
// and 0x48 windows 3 and 6. All other fields are zero, which means no defects and no errors.
tagErrorsFrame Good(std::uint16_t avail = 0x7F)
{
    tagErrorsFrame f{};
    f.uBits = 2048000;
    f.usAvail = avail;
    return f;
}

TEST(E1FandS, OneSecondIntoAMinuteCountsTheRightSeconds)
{
    struct Case {
        const char* what;
        tagErrorsFrame frame;
        // An offset left out of the map is expected not to change. Offset 0x02 is tested apart
        // from the map, so an entry for it here would not be looked at.
        std::map<int, int> counters;  // minute offset 0x02..0x35 -> count
    };
    // The frame comes in by value, so each case changes its own copy. The setter is a plain
    // function pointer, which accepts only lambdas without captures.
    auto with = [](tagErrorsFrame f, void (*set)(tagErrorsFrame&)) { set(f); return f; };
    // The counters that go up for a clean second when all seven windows are available. Cases with
    // fewer windows must list theirs in full instead of using plus.
    const std::map<int, int> availAll = {{0x11, 1}, {0x14, 1}, {0x17, 1}, {0x1A, 1}, {0x1D, 1}, {0x20, 1},
                                         {0x23, 1}, {0x28, 1}, {0x2D, 1}, {0x30, 1}, {0x33, 1}};
    auto plus = [&](std::map<int, int> extra) {
        std::map<int, int> m = availAll;
        for (auto [k, v] : extra) m[k] = v;
        return m;
    };
    // Neighbouring cases sit on both sides of a threshold. 2048000 bits over 2048 errors is a
    // ratio of 1000 and counts at 0x13, while 1001 does not. CRC-4 at 300 adds 0x22 and 0x25 to
    // what 299 counts.
    const Case cases[] = {
        {"clean", Good(), plus({})},
        {"ratio exactly 1000: ES and SES",
         with(Good(), [](tagErrorsFrame& f) { f.uBitErrors = 2048; }), plus({{0x0B, 1}, {0x12, 1}, {0x13, 1}})},
        {"ratio 1001: ES only",
         with(Good(), [](tagErrorsFrame& f) { f.uBits = 2048 * 1001; f.uBitErrors = 2048; }),
         plus({{0x0B, 1}, {0x12, 1}})},
        {"LOS with all windows available",
         with(Good(), [](tagErrorsFrame& f) { f.usDefects1 = E1_DEF_LOS; }),
         plus({{0x03, 1}, {0x12, 1}, {0x13, 1}, {0x15, 1}, {0x16, 1}, {0x18, 1}, {0x19, 1}, {0x1B, 1}, {0x1C, 1},
               {0x1E, 1}, {0x1F, 1}, {0x21, 1}, {0x22, 1}, {0x24, 1}, {0x25, 1}})},
        {"RAI only, windows 1 and 4",
         with(Good(0x12), [](tagErrorsFrame& f) { f.usDefects2 = E1_DEF_RAI; }),
         {{0x08, 1}, {0x14, 1}, {0x17, 1}, {0x30, 1}, {0x31, 1}, {0x32, 1}, {0x33, 1}, {0x34, 1}, {0x35, 1}}},
        {"CRC-4 299, windows 3 and 6",
         with(Good(0x48), [](tagErrorsFrame& f) { f.usCRC4 = 299; }),
         {{0x0F, 1}, {0x20, 1}, {0x21, 1}, {0x23, 1}, {0x24, 1}, {0x2D, 1}}},
        {"CRC-4 300, windows 3 and 6",
         with(Good(0x48), [](tagErrorsFrame& f) { f.usCRC4 = 300; }),
         {{0x0F, 1}, {0x20, 1}, {0x21, 1}, {0x22, 1}, {0x23, 1}, {0x24, 1}, {0x25, 1}, {0x2D, 1}}},
        {"CRC-4 805: M.2100 SES",
         with(Good(), [](tagErrorsFrame& f) { f.usCRC4 = 805; }),
         plus({{0x0F, 1}, {0x1B, 1}, {0x1C, 1}, {0x1E, 1}, {0x1F, 1}, {0x21, 1}, {0x22, 1}, {0x24, 1}, {0x25, 1}})},
        {"E-bit 300",
         with(Good(), [](tagErrorsFrame& f) { f.usEBit = 300; }),
         plus({{0x10, 1}, {0x26, 1}, {0x29, 1}, {0x2B, 1}, {0x2C, 1}, {0x2E, 1}, {0x2F, 1}})},
        {"FAS 28 near end only",
         with(Good(0x02), [](tagErrorsFrame& f) { f.usFAS = 28; }), {{0x0D, 1}, {0x17, 1}, {0x18, 1}, {0x19, 1}}},
        {"unavailable everywhere, defects still counted",
         with(Good(0), [](tagErrorsFrame& f) {
             // With no window available only the counters from 0x03 to 0x0C and 0x0E move. Those
             // from 0x11 up, which depend on the windows, stay still.
             f.usDefects1 = 0x1FF;
             f.uBitErrors = 5;
             f.uCodeErrors = 1;
             f.usMFAS = 1;
         }),
         {{0x03, 1}, {0x04, 1}, {0x05, 1}, {0x06, 1}, {0x07, 1}, {0x08, 1}, {0x09, 1}, {0x0A, 1}, {0x0B, 1},
          {0x0C, 1}, {0x0E, 1}}},
    };
    for (const Case& c : cases) {
        tagErrorsStampMnt m;
        CE1FandS::NullMntData(&m, true);
        // Taken after the clearing, so that start values cancel out in the differences below.
        const data_test::Bytes before = Raw(m);
        CE1FandS::E1AddSecToMnt(&c.frame, &m, true);
        const data_test::Bytes after = Raw(m);
        EXPECT_EQ(after[0x02], 1) << c.what;
        // Walks all the one-byte counters, not just the expected ones, so a count landing in a
        // wrong place fails too. The two-byte sums begin at 0x36.
        for (int off = 0x03; off <= 0x35; ++off) {
            const auto it = c.counters.find(off);
            // The bytes are promoted to int before the subtraction, so a counter that went down
            // shows as negative and does not wrap.
            EXPECT_EQ(after[off] - before[off], it == c.counters.end() ? 0 : it->second)
                << c.what << " at minute offset 0x" << std::hex << off;
        }
    }
}

TEST(E1FandS, SumsAndBackgroundBlockErrors)
{
    tagErrorsStampMnt m;
    CE1FandS::NullMntData(&m, true);
    tagErrorsFrame f = Good(0x48);  // windows 3 and 6
    f.usCRC4 = 299;
    f.usEBit = 12;
    f.usMFAS = 7;
    f.usFAS = 3;
    f.uBitErrors = 9;
    f.uCodeErrors = 11;
    // 40000 - 65536 = -25536, which makes this second the minimum at 0x58. The -3 of the next
    // second is then the maximum at 0x5A; without the narrowing 40000 would have been the larger
    // value.
    f.iFreqDev = 40000;  // enters as the signed 16-bit -25,536
    f.usLevel = 77;
    f.bSlipMinus = 2;
    f.bSlipPlus = 3;
    CE1FandS::E1AddSecToMnt(&f, &m, true);
    f.usCRC4 = 300;  // severe: nothing more enters the background sums
    f.iFreqDev = -3;
    CE1FandS::E1AddSecToMnt(&f, &m, true);
    const data_test::Bytes b = Raw(m);
    // Totals of both seconds. The CRC-4 sums at 0x36 and 0x38 stop at 299, while the full sum at
    // 0x40 goes on to 299 + 300 = 599. The E-bit sums at 0x3A and 0x3C take both seconds, 12 + 12
    // = 24.
    struct {
        int off, width;
        std::uint64_t value;
    } expect[] = {
        {0x36, 2, 299}, {0x38, 2, 299}, {0x3A, 2, 24}, {0x3C, 2, 24}, {0x3E, 2, 14}, {0x40, 2, 599},
        {0x42, 2, 24},  {0x44, 4, 6},   {0x48, 4, 4096000}, {0x4C, 4, 18}, {0x50, 4, 22}, {0x54, 2, 4},
        {0x56, 2, 6},   {0x58, 2, 0x10000 - 25536}, {0x5A, 2, 0x10000 - 3}, {0x5C, 2, 77}, {0x64, 2, 77},
    };
    for (const auto& e : expect)
        EXPECT_EQ(Get(b, e.off, e.width), e.value) << "minute offset 0x" << std::hex << e.off;
}

TEST(E1FandS, DelayRegistrationKeepsMinimaAndMaxima)
{
    tagErrorsStampMnt m;
    CE1FandS::NullMntData(&m, false);
    // The second entry has no UI delay, so its 10 must be ignored as well. The UI values 500, 700
    // and 600 leave 500 to 700, and the microseconds 240, 100 and 300 leave 100 to 300.
    struct {
        std::uint32_t ui, us;
    } seconds[] = {{500, 240}, {E1_NO_DELAY, 10}, {700, 100}, {600, 300}};
    for (const auto& s : seconds) {
        tagErrorsFrame f{};
        // In a delay registration these two fields carry the delay values of the second and not
        // counts, so they are kept as extremes and not summed.
        f.uBits = s.ui;
        f.uBitErrors = s.us;
        f.usCRC4 = 900;  // errors are not counted in the delay registration
        CE1FandS::E1AddSecToMnt(&f, &m, false);
    }
    const data_test::Bytes b = Raw(m);
    EXPECT_EQ(Get(b, 0x44, 4), 500u);
    EXPECT_EQ(Get(b, 0x48, 4), 700u);
    EXPECT_EQ(Get(b, 0x4C, 4), 100u);  // the 10 came with no UI value
    EXPECT_EQ(Get(b, 0x50, 4), 300u);
    for (int off = 0x0B; off < 0x44; ++off)
        EXPECT_EQ(b[off], 0) << off;

    // Into an hour and a day: the pairs follow under the test of the minimum.
    tagErrorsStampHour h;
    CE1FandS::NullHourData(&h, false);
    tagErrorsStampMax d;
    CE1FandS::NullMaxData(&d, false);
    CE1FandS::E1AddMntToHour(&m, &h, false);
    CE1FandS::E1AddMntToMax(&m, &d, false);
    const data_test::Bytes hb = Raw(h), db = Raw(d);
    EXPECT_EQ(Get(hb, 0x8C, 4), 500u);
    EXPECT_EQ(Get(hb, 0x90, 4), 700u);
    EXPECT_EQ(Get(hb, 0x94, 4), 100u);
    EXPECT_EQ(Get(hb, 0x98, 4), 300u);
    EXPECT_EQ(Get(db, 0x100, 4), 500u);
    EXPECT_EQ(Get(db, 0x104, 4), 700u);
    EXPECT_EQ(Get(db, 0x108, 4), 100u);
    EXPECT_EQ(Get(db, 0x10C, 4), 300u);

    // A minute without a delay value changes nothing.
    tagErrorsStampMnt empty;
    CE1FandS::NullMntData(&empty, false);
    // The cleared minute still holds 0x7FFFFFFF as minimum and 0 as maximum. Neither may reach the
    // hour, whose bytes are compared as a whole.
    CE1FandS::E1AddMntToHour(&empty, &h, false);
    EXPECT_EQ(Raw(h), hb);
}

TEST(E1FandS, ClearedRecordsHoldTheStartValues)
{
    tagErrorsStampMnt m;
    tagErrorsStampHour h;
    tagErrorsStampMax d;
    // Filling with 0x5A first makes a byte that the clearing skips visible. On fresh memory it
    // might happen to be zero and pass.
    std::memset(&m, 0x5A, sizeof(m));
    std::memset(&h, 0x5A, sizeof(h));
    std::memset(&d, 0x5A, sizeof(d));
    CE1FandS::NullMntData(&m, false);
    CE1FandS::NullHourData(&h, false);
    CE1FandS::NullMaxData(&d, false);
    const data_test::Bytes mb = Raw(m), hb = Raw(h), db = Raw(d);
    // Goes through the record once, stepping over a whole field where a start value is listed and
    // one byte elsewhere, where zero is required. A listed offset inside an earlier field would be
    // stepped over unchecked.
    auto check = [](const data_test::Bytes& b, std::map<int, std::pair<int, std::uint64_t>> starts, const char* what) {
        for (std::size_t off = 0; off < b.size();) {
            const auto it = starts.find(static_cast<int>(off));
            if (it != starts.end()) {
                EXPECT_EQ(Get(b, off, it->second.first), it->second.second) << what << " 0x" << std::hex << off;
                off += it->second.first;
            } else {
                EXPECT_EQ(b[off], 0) << what << " 0x" << std::hex << off;
                ++off;
            }
        }
    };
    // Minima start at the largest value and the signed frequency maximum at the smallest, 0x8000,
    // so the first measurement replaces them. The unsigned maxima start at zero and are covered by
    // the zero check.
    check(mb, {{0x44, {4, 0x7FFFFFFF}}, {0x4C, {4, 0x7FFFFFFF}}, {0x58, {2, 0x7FFF}}, {0x5A, {2, 0x8000}},
               {0x5C, {2, 0xFFFF}}, {0x5E, {2, 0xFFFF}}, {0x60, {2, 0xFFFF}}, {0x62, {2, 0xFFFF}}},
          "minute");
    check(hb, {{0x8C, {4, 0x7FFFFFFF}}, {0x94, {4, 0x7FFFFFFF}}, {0xA4, {2, 0x7FFF}}, {0xA6, {2, 0x8000}},
               {0xA8, {2, 0xFFFF}}, {0xAA, {2, 0xFFFF}}, {0xAC, {2, 0xFFFF}}, {0xAE, {2, 0xFFFF}}},
          "hour");
    check(db, {{0x100, {4, 0x7FFFFFFF}}, {0x108, {4, 0x7FFFFFFF}}, {0x118, {2, 0x7FFF}}, {0x11A, {2, 0x8000}},
               {0x11C, {2, 0xFFFF}}, {0x11E, {2, 0xFFFF}}, {0x120, {2, 0xFFFF}}, {0x122, {2, 0xFFFF}}},
          "day");
    // Normal registration: no delay starts.
    CE1FandS::NullMntData(&m, true);
    // These sums share their place with the delay minima, so in a normal registration they must
    // start at zero and not at 0x7FFFFFFF.
    EXPECT_EQ(m.uFAS, 0u);
    EXPECT_EQ(m.uBitErrors, 0u);
    CE1FandS::NullMntData(nullptr, true);  // nothing happens
}

TEST(E1FandS, AnHourOfFullSecondsNeedsTheFortyBitSum)
{
    tagErrorsStampMnt m;
    CE1FandS::NullMntData(&m, true);
    const tagErrorsFrame f = Good();
    for (int s = 0; s < 60; ++s)
        CE1FandS::E1AddSecToMnt(&f, &m, true);
    // 60 * 2048000 = 122880000 still fits 32 bits. Sixty such minutes give 7372800000, which does
    // not.
    ASSERT_EQ(m.uBits, 122880000u);
    tagErrorsStampHour h;
    CE1FandS::NullHourData(&h, true);
    tagErrorsStampMax d;
    CE1FandS::NullMaxData(&d, true);
    for (int i = 0; i < 60; ++i) {
        CE1FandS::E1AddMntToHour(&m, &h, true);
        CE1FandS::E1AddMntToMax(&m, &d, true);
    }
    const data_test::Bytes hb = Raw(h), db = Raw(d);
    // 7372800000 - 4294967296 = 3077832704 = 0xB7740000 stays in the low word. The one carry goes
    // into bits 16 to 23 of the word at 0x8C.
    EXPECT_EQ(Get(hb, 0x90, 4), 0xB7740000u);
    EXPECT_EQ(Get(hb, 0x8C, 4), 0x00010000u);
    EXPECT_EQ(Get(hb, 0x02, 2), 3600u);
    // The larger record keeps this sum in a full 64-bit field, so it needs no separate high byte.
    EXPECT_EQ(Get(db, 0xF8, 8), 7372800000ull);
    EXPECT_EQ(Get(db, 0x04, 4), 3600u);

    // Merging two such hours adds the high bytes with the carry.
    tagErrorsStampHour h2 = h;
    CE1FandS::E1AddHourToHour(&h, &h2, true);
    const data_test::Bytes h2b = Raw(h2);
    // Puts the 40-bit sum together again: the high byte from bits 16 to 23 of one word goes above
    // the 32 bits of the other.
    const std::uint64_t bits = (Get(h2b, 0x8C, 4) >> 16 & 0xFF) << 32 | Get(h2b, 0x90, 4);
    EXPECT_EQ(bits, 2 * 7372800000ull);
    EXPECT_EQ(Get(h2b, 0x02, 2), 7200u);
}

TEST(E1FandS, ThreeFortyBitSums)
{
    // A, B and C are the low 32 bits of three sums, and H packs their high bytes, with A's in bits
    // 16 to 23. In the third case B and C both overflow, so each of the two low bytes of H goes up
    // by one: 0x0102 becomes 0x0203.
    struct Case {
        std::uint32_t a, b, c, A, B, C, H;
        std::uint32_t outA, outB, outC, outH;
    } cases[] = {
        {1, 2, 3, 10, 20, 30, 0, 11, 22, 33, 0},
        {1, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0x00010000},
        {0, 1, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000102, 0, 0, 0, 0x00000203},
        // Beyond 40 bits the top is lost.
        {1, 0, 0, 0xFFFFFFFF, 0, 0, 0x00FF0000, 0, 0, 0, 0},
        // Bits 24..31 of H are dropped.
        {0, 0, 0, 5, 6, 7, 0xFF000000, 5, 6, 7, 0},
    };
    for (const Case& c : cases) {
        // Working copies, since the call updates the three sums and H in place.
        std::uint32_t A = c.A, B = c.B, C = c.C, H = c.H;
        CE1FandS::E1AddThreeUINT(c.a, c.b, c.c, A, B, C, H);
        EXPECT_EQ(A, c.outA);
        EXPECT_EQ(B, c.outB);
        EXPECT_EQ(C, c.outC);
        EXPECT_EQ(H, c.outH);
    }
}

TEST(E1FandS, JitterEntersOnlyForItsPort)
{
    tagErrorsStampMnt m;
    CE1FandS::NullMntData(&m, true);
    // The third frame belongs to port 1. Its values of 1 would pull every minimum down to 1 if the
    // port were not compared.
    const tagJitterSecFrame a{0, {150, 20, 7}}, a2{0, {100, 30, 9}}, b{1, {1, 1, 1}};
    CE1FandS::AddSecToMntJ(&a, 0, &m);
    CE1FandS::AddSecToMntJ(&a2, 0, &m);
    CE1FandS::AddSecToMntJ(&b, 0, &m);
    CE1FandS::AddSecToMntJ(nullptr, 0, &m);
    const data_test::Bytes mb = Raw(m);
    // Each of the three values keeps its own extremes: 150 and 100 give 100 to 150, 20 and 30 give
    // 20 to 30, 7 and 9 give 7 to 9.
    const std::uint64_t mins[] = {100, 20, 7}, maxs[] = {150, 30, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Get(mb, 0x5E + 2 * i, 2), mins[i]);
        EXPECT_EQ(Get(mb, 0x66 + 2 * i, 2), maxs[i]);
    }
}

TEST(E1FandS, ArchiveBytesPerHour)
{
    // Jitter adds bytes only at level 0: 137301 - 108501 = 28800, or 8 bytes for each of 3600
    // seconds. Levels 5 and -1 give 1.
    struct {
        int level;
        int without, with;
    } cases[] = {{0, 108501, 137301}, {1, 7701, 7701}, {2, 1221, 1221}, {3, 485, 485},
                 {4, 301, 301},       {5, 1, 1},        {-1, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CE1FandS::E1GetSizePerHour(c.level, false), c.without) << c.level;
        EXPECT_EQ(CE1FandS::E1GetSizePerHour(c.level, true), c.with) << c.level;
    }
}

} // namespace

namespace {
// Records of random bytes: every field, counter and extreme at any value.
template <class Rec>
Rec RandomRecord(std::uint64_t& state)
{
    Rec r;
    auto* p = reinterpret_cast<std::uint8_t*>(&r);
    for (std::size_t i = 0; i < sizeof(r); ++i) {
        // A fixed generator, so a failing round comes back with the same bytes on the next run.
        // The state is passed by reference and carries on from record to record. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        p[i] = static_cast<std::uint8_t>(state >> 56);
    }
    return r;
}
} // namespace

// A minute widened once and added into several records gives the bytes of
// the minute added into each (normal registration), wrapping sums, extremes
// and the duplicated counters included; the jitter extremes as in a minute.
TEST(E1FandS, WidenedMinuteAddsAsTheMinuteItself)
{
    std::uint64_t state = 51;
    for (int round = 0; round < 200; ++round) {
        tagErrorsStampMnt m = RandomRecord<tagErrorsStampMnt>(state);
        // Even rounds also check the jitter: adding it to the widened minute must give the same
        // extremes as adding it to the minute and widening afterwards.
        if (round % 2 == 0) {
            const tagJitterSecFrame j = RandomRecord<tagJitterSecFrame>(state);
            E1WideSums w;
            CE1FandS::E1MakeWideSums(m, w);
            CE1FandS::E1AddJitterToWide(j, w);
            tagJitterSecFrame own = j;
            // The random port number would nearly always differ from the port asked for, and the
            // frame would be ignored. E1AddJitterToWide takes no port, so the two sides match only
            // when this one is accepted.
            own.usPort = 1;
            CE1FandS::AddSecToMntJ(&own, 1, &m);
            E1WideSums expected;
            CE1FandS::E1MakeWideSums(m, expected);
            ASSERT_EQ(0, std::memcmp(w.extremes, expected.extremes, sizeof(w.extremes))) << round;
        }
        // Widened afresh, because in even rounds the minute has taken in the jitter since.
        E1WideSums w;
        CE1FandS::E1MakeWideSums(m, w);

        const tagErrorsStampHour hour = RandomRecord<tagErrorsStampHour>(state);
        // Both copies start from the same random hour, so sums close to overflow and arbitrary old
        // extremes are covered too.
        tagErrorsStampHour byMinute = hour, byWide = hour;
        CE1FandS::E1AddMntToHour(&m, &byMinute, true);
        CE1FandS::E1AddWideToHour(w, &byWide);
        ASSERT_EQ(Raw(byMinute), Raw(byWide)) << round;

        const tagErrorsStampMax max = RandomRecord<tagErrorsStampMax>(state);
        tagErrorsStampMax maxByMinute = max, maxByWide = max;
        CE1FandS::E1AddMntToMax(&m, &maxByMinute, true);
        // Uses the same widened minute as the hour above, so adding it to one record must leave it
        // fit for the next.
        CE1FandS::E1AddWideToMax(w, &maxByWide);
        ASSERT_EQ(Raw(maxByMinute), Raw(maxByWide)) << round;
    }
}

// A second made into a cleared minute at once is the cleared minute plus
// the second, for frames of random bytes (every defect, availability and
// error count) and for frames with few errors.
TEST(E1FandS, SecondMadeAtOnceIsTheClearedMinutePlusTheSecond)
{
    std::uint64_t state = 7;
    for (int round = 0; round < 2000; ++round) {
        tagErrorsFrame f = RandomRecord<tagErrorsFrame>(state);
        if (round % 2 == 0) {
            // Mostly clean, as most seconds are.
            f.usDefects1 &= 0x141;
            f.usDefects2 = 0;
            f.uBitErrors %= 3000;
            f.usCRC4 %= 900;
            f.usEBit %= 900;
            f.usFAS %= 40;
        }
        tagErrorsStampMnt expected = RandomRecord<tagErrorsStampMnt>(state);
        // Left uncleared on purpose: E1MakeSecond has to write the whole record, and any byte it
        // missed would keep its random value and fail the comparison.
        tagErrorsStampMnt made = RandomRecord<tagErrorsStampMnt>(state);
        CE1FandS::NullMntData(&expected, true);
        CE1FandS::E1AddSecToMnt(&f, &expected, true);
        CE1FandS::E1MakeSecond(&f, &made);
        ASSERT_EQ(Raw(expected), Raw(made)) << round;
    }
}
