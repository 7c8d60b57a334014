// A 61-second session on both ports, written through availability and every
// statistics level, compared byte for byte with the file layouts. The
// expected bytes are written here from the layouts, not by the packing code.
#include "ArchiveFiles.h"
#include "test_bytes.h"
#include "ArchiveFilesSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace {

using data_test::Bytes;

// Writes the low width bytes of v, least significant first. Higher bytes are dropped, so negative
// numbers and 64-bit sums can be passed to narrower fields. at() checks the offset, so a wrong
// layout offset throws instead of writing past the record.
void Put(Bytes& b, std::size_t off, std::uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        b.at(off + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

tagErrorsFrame Clean()
{
    tagErrorsFrame f{};
    f.usAvail = 0x55;  // whatever the module sends is replaced
    f.usLevel = 100;
    f.uBits = 2048000;
    return f;
}

// The session: port A has a bit-error second, a FAS-error second, ten LOS
// seconds (20..29), slips, level and frequency extremes; port B CRC-4 and
// E-bit errors and ten RAI seconds (40..49). Jitter arrives before second 30.
void Second(int s, tagErrorsFrame& a, tagErrorsFrame& b)
{
    // Both frames are rebuilt from Clean() on each call, so an event lasts just for the seconds
    // named here. The 1000 + s time is deliberately unlike the s + 1 number that the records must
    // hold.
    a = Clean();
    b = Clean();
    a.uTimeSec = b.uTimeSec = 1000 + s;
    if (s == 3) a.iFreqDev = -3;
    if (s == 5) a.uBitErrors = 3000;
    if (s == 7) a.usFAS = 30;
    if (s == 10) a.usLevel = 200;
    if (s == 12) a.bSlipPlus = 2;
    if (s == 13) a.bSlipMinus = 1;
    if (s >= 20 && s <= 29) a.usDefects1 = 0x001;
    // This level of 0 falls inside the LOS run, which shows that unavailable seconds still count
    // towards the level minimum.
    if (s == 25) { a.usLevel = 0; a.usDefects2 = 0x004; }
    // 40000 does not fit a signed 16-bit field and is expected back as 40000 - 65536 = -25536.
    if (s == 60) a.iFreqDev = 40000;
    // 300 and 299 sit on either side of a limit: both enter the CRC-4 sum of 599, but only the 299
    // appears in the bbe sums of PortBMinute0.
    if (s == 2) b.usCRC4 = 300;
    if (s == 4) b.usCRC4 = 299;
    if (s == 6) b.usEBit = 1000;
    if (s >= 40 && s <= 49) b.usDefects2 = 0x040;
}

// Final availability masks.
std::uint16_t Mask(int port, int s)
{
    // Each bit is one availability window. LOS on port A clears windows 0 to 3 and leaves 0x70;
    // RAI on port B clears windows 4 to 6 and leaves 0x0F. The run is unavailable from its first
    // second on, so the mask of second 20 is already 0x70.
    if (port == 0)
        return (s >= 20 && s <= 29) ? 0x70 : 0x7F;
    return (s >= 40 && s <= 49) ? 0x0F : 0x7F;
}

// The second record from the layout table (normal registration).
Bytes SecondRecord(const tagErrorsFrame& f, int s, std::uint16_t mask)
{
    // The fields are masked to their stored widths by hand, so an error in the packing code cannot
    // hide in the expected bytes. Bytes 25 and 27, beside the one-byte slip counts, stay zero.
    Bytes b(28, 0);
    Put(b, 0, (f.usFAS & 0xFFFu) | (f.usDefects2 & 0x1FFu) << 14 | (f.usDefects1 & 0x1FFu) << 23, 4);
    Put(b, 4, (f.usMFAS & 0x3FFu) | (f.uBits & 0x3FFFFFu) << 10, 4);
    Put(b, 8, (f.usCRC4 & 0x3FFu) | (f.uBitErrors & 0x3FFFFFu) << 10, 4);
    Put(b, 12, (f.usEBit & 0x3FFu) | (f.uCodeErrors & 0x3FFFFFu) << 10, 4);
    Put(b, 16, mask | static_cast<std::uint32_t>(s + 1) << 10, 4);
    Put(b, 20, f.usLevel, 2);
    Put(b, 22, static_cast<std::uint16_t>(f.iFreqDev), 2);
    Put(b, 24, f.bSlipPlus, 1);
    Put(b, 26, f.bSlipMinus, 1);
    return b;
}

// What one minute holds, by minute offset of its second counters, plus sums.
struct Minute {
    std::map<int, std::uint32_t> counters;  // minute offset 0x02..0x35 -> count
    std::uint32_t bbe[4] = {0, 0, 0, 0};
    std::uint32_t mfas = 0, crc4 = 0, ebit = 0, fas = 0;
    std::uint64_t bits = 0, bitErrors = 0, codeErrors = 0;
    std::uint32_t slipMinus = 0, slipPlus = 0;
    // Zero suits the frequency limits because clean seconds have no deviation. The level limits
    // have no such useful default, so each minute sets its own.
    std::int16_t freqMin = 0, freqMax = 0;
    std::uint16_t levelMin = 0, levelMax = 0;
    // 0xFFFF as minimum and 0 as maximum mean that no jitter was measured. Port B keeps them in
    // both minutes, since the jitter values reach port A's records alone.
    std::uint16_t jitMin[3] = {0xFFFF, 0xFFFF, 0xFFFF}, jitMax[3] = {0, 0, 0};
};

// Counters of every clean, fully available second.
std::map<int, std::uint32_t> AllAvailable(std::uint32_t n)
{
    // Offsets missing from the map stay zero in the output, so a clean second is expected to raise
    // these twelve counters and no others.
    return {{0x02, n}, {0x11, n}, {0x14, n}, {0x17, n}, {0x1A, n}, {0x1D, n}, {0x20, n}, {0x23, n},
            {0x28, n}, {0x2D, n}, {0x30, n}, {0x33, n}};
}

Minute PortAMinute0()
{
    Minute m;
    // 50 seconds available for windows 0..3, all 60 for windows 4..6.
    m.counters = {{0x02, 60}, {0x03, 10}, {0x05, 1}, {0x0B, 1}, {0x0D, 1}, {0x11, 50}, {0x12, 1}, {0x13, 1},
                  {0x14, 50}, {0x15, 1},  {0x16, 1}, {0x17, 50}, {0x18, 1}, {0x19, 1}, {0x1A, 50}, {0x1D, 50},
                  {0x20, 50}, {0x23, 50}, {0x28, 60}, {0x2D, 60}, {0x30, 50}, {0x33, 60}};
    m.fas = 30;
    // All sixty seconds add their bits, the ten LOS seconds included: 122,880,000, which still
    // fits the minute's 32-bit field.
    m.bits = 60ull * 2048000;
    m.bitErrors = 3000;
    m.slipMinus = 1;
    m.slipPlus = 2;
    m.freqMin = -3;
    m.freqMax = 0;
    m.levelMin = 0;
    m.levelMax = 200;
    // The jitter frame arrives before second 30, so seconds 30 to 59 carry its values and minimum
    // equals maximum. The earlier seconds must not count, or their zeros would pull the minimum
    // down to 0.
    for (int i = 0; i < 3; ++i) { m.jitMin[i] = m.jitMax[i] = static_cast<std::uint16_t>(i == 0 ? 150 : i == 1 ? 20 : 7); }
    return m;
}

Minute PortAMinute1()
{
    Minute m;
    m.counters = AllAvailable(1);
    m.bits = 2048000;
    // Second 60 is the only second of this minute, so its wrapped deviation is both minimum and
    // maximum.
    m.freqMin = m.freqMax = static_cast<std::int16_t>(40000 - 65536);
    m.levelMin = m.levelMax = 100;
    // No new jitter frame came for this minute; the one set before second 30 stays in force.
    for (int i = 0; i < 3; ++i) { m.jitMin[i] = m.jitMax[i] = static_cast<std::uint16_t>(i == 0 ? 150 : i == 1 ? 20 : 7); }
    return m;
}

Minute PortBMinute0()
{
    Minute m;
    // RAI seconds 40..49 are unavailable for windows 4..6.
    m.counters = {{0x02, 60}, {0x08, 10}, {0x0F, 2}, {0x10, 1}, {0x11, 60}, {0x14, 50}, {0x17, 60},
                  {0x1A, 50}, {0x1B, 2},  {0x1D, 60}, {0x1E, 2}, {0x20, 50}, {0x21, 2}, {0x22, 1},
                  {0x23, 60}, {0x24, 2},  {0x25, 1}, {0x26, 1}, {0x27, 1},  {0x28, 50}, {0x29, 1},
                  {0x2A, 1},  {0x2B, 1},  {0x2C, 1}, {0x2D, 50}, {0x2E, 1}, {0x2F, 1},  {0x30, 50}, {0x33, 50}};
    // The 300 errors of second 2 are left out here, and so are the 1000 E-bit errors of second 6:
    // bbe[2] and bbe[3] stay 0 although ebit counts them.
    m.bbe[0] = m.bbe[1] = 299;
    m.crc4 = 599;
    m.ebit = 1000;
    m.bits = 60ull * 2048000;
    m.levelMin = m.levelMax = 100;
    return m;
}

Minute PortBMinute1()
{
    Minute m;
    m.counters = AllAvailable(1);
    m.bits = 2048000;
    m.levelMin = m.levelMax = 100;
    return m;
}

// Counts are added and limits widened, so port A ends with a frequency range of -25536 to 0. A
// counter found only in b starts from zero in the map. The jitter defaults 0xFFFF and 0 change
// nothing when merged. Nothing wraps here, as the sums of 61 seconds are small enough for the
// minute's fields.
Minute Sum(const Minute& a, const Minute& b)
{
    Minute m = a;
    for (auto [k, v] : b.counters)
        m.counters[k] += v;
    for (int i = 0; i < 4; ++i) m.bbe[i] += b.bbe[i];
    m.mfas += b.mfas; m.crc4 += b.crc4; m.ebit += b.ebit; m.fas += b.fas;
    m.bits += b.bits; m.bitErrors += b.bitErrors; m.codeErrors += b.codeErrors;
    m.slipMinus += b.slipMinus; m.slipPlus += b.slipPlus;
    m.freqMin = std::min(a.freqMin, b.freqMin); m.freqMax = std::max(a.freqMax, b.freqMax);
    m.levelMin = std::min(a.levelMin, b.levelMin); m.levelMax = std::max(a.levelMax, b.levelMax);
    for (int i = 0; i < 3; ++i) {
        m.jitMin[i] = std::min(a.jitMin[i], b.jitMin[i]);
        m.jitMax[i] = std::max(a.jitMax[i], b.jitMax[i]);
    }
    return m;
}

// The counter keys are this record's own byte offsets, one byte each, which is enough for at most
// 60 seconds. The wider records derive their offsets from the same keys.
Bytes MinuteBytes(const Minute& m, int number)
{
    Bytes b(108, 0);
    Put(b, 0x00, number, 2);
    for (auto [k, v] : m.counters) Put(b, k, v, 1);
    for (int i = 0; i < 4; ++i) Put(b, 0x36 + 2 * i, m.bbe[i], 2);
    Put(b, 0x3E, m.mfas, 2); Put(b, 0x40, m.crc4, 2); Put(b, 0x42, m.ebit, 2);
    Put(b, 0x44, m.fas, 4); Put(b, 0x48, m.bits, 4); Put(b, 0x4C, m.bitErrors, 4); Put(b, 0x50, m.codeErrors, 4);
    Put(b, 0x54, m.slipMinus, 2); Put(b, 0x56, m.slipPlus, 2);
    Put(b, 0x58, static_cast<std::uint16_t>(m.freqMin), 2); Put(b, 0x5A, static_cast<std::uint16_t>(m.freqMax), 2);
    Put(b, 0x5C, m.levelMin, 2); Put(b, 0x64, m.levelMax, 2);
    for (int i = 0; i < 3; ++i) { Put(b, 0x5E + 2 * i, m.jitMin[i], 2); Put(b, 0x66 + 2 * i, m.jitMax[i], 2); }
    return b;
}

Bytes HourBytes(const Minute& m, int number)
{
    Bytes b(184, 0);
    Put(b, 0x00, number, 2);
    // Two-byte counters: key 0x02 lands at byte 2 and the last possible key, 0x35, at 0x68, just
    // short of the bbe sums at 0x6C.
    for (auto [k, v] : m.counters) Put(b, 2 * (k - 1), v, 2);
    for (int i = 0; i < 4; ++i) Put(b, 0x6C + 4 * i, m.bbe[i], 4);
    // FAS comes before MFAS here, whereas the minute and day records put it after the E-bit sum.
    Put(b, 0x7C, m.fas, 4); Put(b, 0x80, m.mfas, 4); Put(b, 0x84, m.crc4, 4); Put(b, 0x88, m.ebit, 4);
    // The three large sums are 40 bits wide: this word gathers their bits 32 to 39 and the low
    // halves follow. A full hour needs them, as 3600 * 2,048,000 = 7,372,800,000 bits leaves a 1
    // in the byte at bit 16.
    Put(b, 0x8C, ((m.bits >> 32) & 0xFF) << 16 | ((m.bitErrors >> 32) & 0xFF) << 8 | ((m.codeErrors >> 32) & 0xFF), 4);
    Put(b, 0x90, m.bits, 4); Put(b, 0x94, m.bitErrors, 4); Put(b, 0x98, m.codeErrors, 4);
    Put(b, 0x9C, m.slipMinus, 4); Put(b, 0xA0, m.slipPlus, 4);
    Put(b, 0xA4, static_cast<std::uint16_t>(m.freqMin), 2); Put(b, 0xA6, static_cast<std::uint16_t>(m.freqMax), 2);
    Put(b, 0xA8, m.levelMin, 2); Put(b, 0xB0, m.levelMax, 2);
    for (int i = 0; i < 3; ++i) { Put(b, 0xAA + 2 * i, m.jitMin[i], 2); Put(b, 0xB2 + 2 * i, m.jitMax[i], 2); }
    return b;
}

Bytes DayBytes(const Minute& m, int number)
{
    Bytes b(300, 0);
    Put(b, 0x00, number, 4);
    // Four-byte counters: key 0x02 lands at byte 4 and key 0x35 at 0xD0, ending exactly where the
    // bbe sums begin.
    for (auto [k, v] : m.counters) Put(b, 4 * (k - 1), v, 4);
    for (int i = 0; i < 4; ++i) Put(b, 0xD4 + 4 * i, m.bbe[i], 4);
    Put(b, 0xE4, m.mfas, 4); Put(b, 0xE8, m.crc4, 4); Put(b, 0xEC, m.ebit, 4);
    Put(b, 0xF0, m.fas, 8); Put(b, 0xF8, m.bits, 8); Put(b, 0x100, m.bitErrors, 8); Put(b, 0x108, m.codeErrors, 8);
    Put(b, 0x110, m.slipMinus, 4); Put(b, 0x114, m.slipPlus, 4);
    Put(b, 0x118, static_cast<std::uint16_t>(m.freqMin), 2); Put(b, 0x11A, static_cast<std::uint16_t>(m.freqMax), 2);
    Put(b, 0x11C, m.levelMin, 2); Put(b, 0x124, m.levelMax, 2);
    for (int i = 0; i < 3; ++i) { Put(b, 0x11E + 2 * i, m.jitMin[i], 2); Put(b, 0x126 + 2 * i, m.jitMax[i], 2); }
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reports the first differing byte, which names the field at fault.
void ExpectSameBytes(const Bytes& got, const Bytes& want, const char* what)
{
    // A size mismatch stops before the loop, which would otherwise index past the shorter buffer.
    // ASSERT leaves only this helper, so the caller goes on to compare its remaining files.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << what << " differs at byte " << i << " (0x" << std::hex << i << ")";
}

TEST(ArchiveSession, SixtyOneSecondsOnBothPortsMatchTheLayouts)
{
    CE1MemoryArchive archive;
    CE1SessionStats stats(true, true, true, &archive);
    std::vector<tagErrorsFrame> sent[2];
    for (int s = 0; s < 61; ++s) {
        // Jitter has its own call and applies from the next handled frame on, so it must come
        // before the frame of second 30, not after it.
        if (s == 30) {
            tagJitterSecFrame j{0, {150, 20, 7}};
            stats.SetJitter(j);
        }
        tagErrorsFrame two[2];
        Second(s, two[0], two[1]);
        // The frames are copied before the call, so the expected records rest on what was sent
        // even if the array is changed while being handled.
        sent[0].push_back(two[0]);
        sent[1].push_back(two[1]);
        stats.HandleFrameData(two);
    }
    // The minute restart is not due until second 69, so the split into records of 60 and 1 seconds
    // is completed by End(). The files are therefore read only afterwards.
    stats.End();
    EXPECT_EQ(stats.GetCurrentSec(), 61u);

    const Minute m0[2] = {PortAMinute0(), PortBMinute0()};
    const Minute m1[2] = {PortAMinute1(), PortBMinute1()};
    const char* names[2] = {"port A", "port B"};
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(names[port]);
        Bytes sec;
        for (int s = 0; s < 61; ++s) {
            const Bytes r = SecondRecord(sent[port][s], s, Mask(port, s));
            sec.insert(sec.end(), r.begin(), r.end());
        }
        ExpectSameBytes(archive.GetFile(port, 0), sec, "_SEC.dat");
        ExpectSameBytes(archive.GetFile(port, 1), Cat({MinuteBytes(m0[port], 1), MinuteBytes(m1[port], 2)}),
                        "_MIN.dat");
        // 61 seconds lie within the first quarter hour, hour and day, so these levels hold one
        // record each, all with the same sums.
        const Minute all = Sum(m0[port], m1[port]);
        ExpectSameBytes(archive.GetFile(port, 2), HourBytes(all, 1), "_MIN15.dat");
        ExpectSameBytes(archive.GetFile(port, 3), HourBytes(all, 1), "_HOUR.dat");
        ExpectSameBytes(archive.GetFile(port, 4), DayBytes(all, 1), "_DAY.dat");
        // Session records carry number 0. The shortest of their durations, 900 seconds, is not
        // reached, so the six are still identical.
        const Bytes whole = DayBytes(all, 0);
        ExpectSameBytes(archive.GetFile(port, 5), Cat({whole, whole, whole, whole, whole, whole}), "_FULL.dat");
    }
    Bytes jit;
    for (int s = 0; s < 61; ++s) {
        Bytes r(8, 0);
        // Until the first jitter frame a record has 0x00FF in its first two bytes and zero values.
        // Afterwards that mark is 0 and the three values follow, in hundredths.
        if (s < 30) {
            Put(r, 0, 0x00FF, 2);
        } else {
            Put(r, 2, 150, 2); Put(r, 4, 20, 2); Put(r, 6, 7, 2);
        }
        jit.insert(jit.end(), r.begin(), r.end());
    }
    ExpectSameBytes(archive.GetJitterFile(), jit, "J_SEC.dat");
}

TEST(ArchiveSession, PortOffWritesNothingAndEmptySessionKeepsOnlyTheSessionFile)
{
    CE1MemoryArchive archive;
    CE1SessionStats stats(true, false, true, &archive);
    stats.End();
    EXPECT_FALSE(archive.HasPort(1));
    // Asking for a file of a port that was never opened gives an empty buffer, so no level needs a
    // check of its own.
    for (int level = 0; level < 6; ++level)
        EXPECT_TRUE(archive.GetFile(1, level).empty()) << level;

    // A session that handled seconds ends with port B still untouched.
    CE1MemoryArchive archive2;
    CE1SessionStats stats2(true, false, true, &archive2);
    tagErrorsFrame two[2];
    Second(0, two[0], two[1]);
    // Two frames are passed even with port B switched off; the second one must leave no trace.
    stats2.HandleFrameData(two);
    stats2.End();
    EXPECT_EQ(archive2.GetFile(0, 0).size(), 28u);
    EXPECT_EQ(archive2.GetFile(0, 5).size(), 1800u);
    EXPECT_FALSE(archive2.HasPort(1));
}

// Seconds counter of each record of a level file (clean seconds only).
std::vector<std::uint32_t> SecondsPerRecord(const Bytes& file, int level)
{
    const std::size_t size = level == 1 ? 108 : level <= 3 ? 184 : 300;
    std::vector<std::uint32_t> out;
    for (std::size_t off = 0; off + size <= file.size(); off += size) {
        if (level <= 3)
            out.push_back(level == 1 ? file[off + 2] : file[off + 2] | file[off + 3] << 8);
        else
            out.push_back(file[off + 4] | file[off + 5] << 8 | file[off + 6] << 16 | std::uint32_t{file[off + 7]} << 24);
    }
    return out;
}

// Periods restart nine seconds after their boundary (69, 909, 3609, 86,409):
// a late or early restart shows in the seconds of the finished record.
TEST(ArchiveSession, PeriodsRestartNineSecondsAfterTheirBoundary)
{
    // 61 seconds end before the restart and 70 after it, yet the first record must hold 60 both
    // times, so seconds 60 to 68 belong to the new period although the old one is still open. With
    // 9 seconds everything is still pending and comes from End().
    struct Case {
        std::uint32_t seconds;
        int level;
        std::vector<std::uint32_t> perRecord;
    } cases[] = {
        {9, 1, {9}},
        {61, 1, {60, 1}},
        {69, 1, {60, 9}},
        {70, 1, {60, 10}},
        {130, 1, {60, 60, 10}},
        {909, 2, {900, 9}},
        {1000, 2, {900, 100}},
        {3610, 3, {3600, 10}},
        {86500, 4, {86400, 100}},
    };
    for (const Case& c : cases) {
        CE1MemoryArchive archive;
        CE1SessionStats stats(true, false, true, &archive);
        for (std::uint32_t s = 0; s < c.seconds; ++s) {
            tagErrorsFrame two[2] = {Clean(), Clean()};
            stats.HandleFrameData(two);
        }
        stats.End();
        EXPECT_EQ(SecondsPerRecord(archive.GetFile(0, c.level), c.level), c.perRecord)
            << c.seconds << " seconds, level " << c.level;
    }
}

TEST(ArchiveSession, SessionRecordsStopAtTheirDurations)
{
    // Record 5 stops at 900 seconds, record 4 at 3600 and record 3 at 7200; the first three keep
    // counting in all these cases. 901 and 7300 lie just past a limit, where one second too many
    // would show.
    struct Case {
        std::uint32_t seconds;
        std::vector<std::uint32_t> perRecord;  // records 0..5
    } cases[] = {
        {900, {900, 900, 900, 900, 900, 900}},
        {901, {901, 901, 901, 901, 901, 900}},
        {3700, {3700, 3700, 3700, 3700, 3600, 900}},
        {7300, {7300, 7300, 7300, 7200, 3600, 900}},
    };
    for (const Case& c : cases) {
        CE1MemoryArchive archive;
        CE1SessionStats stats(true, false, true, &archive);
        for (std::uint32_t s = 0; s < c.seconds; ++s) {
            tagErrorsFrame two[2] = {Clean(), Clean()};
            stats.HandleFrameData(two);
        }
        stats.End();
        EXPECT_EQ(SecondsPerRecord(archive.GetFile(0, 5), 5), c.perRecord) << c.seconds;
        // The running session record holds the finished minutes only.
        EXPECT_EQ(+stats.GetSessionRecord(0).uCnt[0], (c.seconds - 9) / 60 * 60) << c.seconds;
    }
}

} // namespace

namespace {

// The reverse of Put: assembles width bytes, least significant first, into 64 bits so that callers
// can shift the result without losing high bits.
std::uint64_t Field(const Bytes& file, std::size_t off, int width)
{
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= std::uint64_t{file.at(off + i)} << (8 * i);
    return v;
}

} // namespace

// The working minute's sums are 16 and 32 bits wide and wrap; the wider
// records take each minute's wrapped sum, second after second as at the
// minute's end. 1,000 seconds with 40,000 MFAS errors each: a full minute
// adds 2,400,000 mod 65,536 = 40,704, the last 40 seconds 1,600,000 mod
// 65,536 = 27,136; with 2^31 bits each, no minute adds any bits.
TEST(ArchiveSession, WiderRecordsTakeTheMinutesWrappedSums)
{
    for (bool bits : {false, true}) {
        CE1MemoryArchive archive;
        CE1SessionStats stats(true, false, true, &archive);
        for (int s = 0; s < 1000; ++s) {
            tagErrorsFrame two[2] = {Clean(), Clean()};
            if (bits)
                two[0].uBits = 0x80000000u;
            else
                two[0].usMFAS = 40000;
            stats.HandleFrameData(two);
        }
        stats.End();
        const Bytes& m15 = archive.GetFile(0, E1_LEVEL_MIN15);
        const Bytes& hour = archive.GetFile(0, E1_LEVEL_HOUR);
        if (bits) {
            // Rebuilds the 40-bit sum: the byte at bits 16 to 23 of the word at 0x8C moves up to
            // bits 32 to 39, above the low half. The added 184 skips the first quarter hour.
            EXPECT_EQ(Field(m15, 184 + 0x90, 4) | (Field(m15, 184 + 0x8C, 4) & 0xFF0000) << 16, 0u);
            EXPECT_EQ(Field(hour, 0x90, 4) | (Field(hour, 0x8C, 4) & 0xFF0000) << 16, 0u);
        } else {
            // The 15-minute record from 900 (restarted at 909): minute 15 and the last 40 seconds.
            EXPECT_EQ(Field(m15, 184 + 0x80, 4), 40704u + 27136u);
            // 16 full minutes and 40 seconds give 678,400, far below the 40,000,000 errors sent.
            // Adding the seconds straight into the hour would give the larger number.
            EXPECT_EQ(Field(hour, 0x80, 4), 16u * 40704u + 27136u);
        }
        // Both levels share the 300-byte layout, so the same offsets serve. For the session file
        // this reads record 0, which is still counting at 1,000 seconds.
        for (int level : {E1_LEVEL_DAY, E1_LEVEL_FULL}) {
            if (bits)
                EXPECT_EQ(Field(archive.GetFile(0, level), 0xF8, 8), 0u) << level;
            else
                EXPECT_EQ(Field(archive.GetFile(0, level), 0xE4, 4), 16u * 40704u + 27136u) << level;
        }
    }
}
