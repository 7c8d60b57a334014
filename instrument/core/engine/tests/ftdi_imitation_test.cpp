// The module imitation: imitated frames, monitor frames and test patterns,
// the tick sequence of built and received blocks, the optional data files,
// one-shot insertions, the test signal and the microphone loop-back.
#include "ArchiveFiles.h"
#include "E1Avail.h"
#include "E1Data.h"
#include "E1FandS.h"
#include "ExchangeBlock.h"
#include "FTDIImitation.h"
#include "SpectrC.h"
#include "TestSignalGen.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Copies instead of casting the pointer, because the offsets into a byte buffer need not be
// aligned. The value is read in the machine's own byte order.
std::uint16_t W16(const std::uint8_t* b, std::size_t off) {
    std::uint16_t v;
    std::memcpy(&v, b + off, 2);
    return v;
}

std::uint32_t W32(const std::uint8_t* b, std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, b + off, 4);
    return v;
}

// Frames start at byte 24 and lie 40 bytes apart, so channel 0 is at 24 and channel 1 at 64. The
// result is a copy and stays valid when the block is rebuilt.
tagErrorsFrame FrameAt(const tagExchangeBlock& block, int channel) {
    tagErrorsFrame f;
    std::memcpy(&f, block.bytes + 24 + 40 * channel, sizeof f);
    return f;
}

class ImitationTest : public ::testing::Test {
protected:
    // The folder is derived from m_roots in the initialiser list, which works only as long as
    // m_roots is declared before m_folder.
    ImitationTest() : m_folder(fs::path(m_roots.CreateCard()) / "Korvane" / "E1") {
        fs::create_directories(m_folder);
        m_setup.cd[0].usON = 1;
        m_setup.cd[1].usON = 1;
        // Sound starts switched off and without a listened slot; the sound tests set their own
        // values before they open the imitation.
        m_setup.snd.sRcTS = 255;
        m_setup.snd.cSignal = -1;
    }

    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The TESTS folder does not exist until this is called, and one test relies on its absence. It
    // has to run before CImitationStrobes::Create for the text to have an effect.
    void WriteTestFile(const std::string& text) {
        fs::create_directories(m_folder / "TESTS");
        std::ofstream(m_folder / "TESTS" / "Test00.dat", std::ios::binary) << text;
    }
    static std::vector<std::uint8_t> Numbered(std::size_t size) {
        std::vector<std::uint8_t> v(size);
        // The term i * 7 alone repeats every 256 bytes, so all slices of 4096 would be equal.
        // Adding i / 4096 sets them apart: byte 0 is 0, byte 4096 is 1.
        for (std::size_t i = 0; i < size; ++i)
            v[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
        return v;
    }

    // The set-up, the busy flags and the last captured slot go in as pointers, so changes made by
    // the imitation show in the fixture. Tick, second and sound thread are copied, so a fresh
    // context is needed for each call.
    tagImitationContext Context() {
        tagImitationContext ctx;
        ctx.setup = &m_setup;
        ctx.uTick = m_tick;
        ctx.iSecond = m_second;
        ctx.bSoundThread = m_soundThread;
        ctx.captureSlot[0] = m_capture[0];
        ctx.captureSlot[1] = m_capture[1];
        ctx.captureBusy = m_busy;
        ctx.lastCaptured = &m_lastCaptured;
        return ctx;
    }
    // One tick as the acquisition thread runs it: the second comes from word
    // 4 of the received block.
    void Tick() {
        // Counted up first, so the first tick has number 1.
        ++m_tick;
        m_imit.Tick(Context(), *m_out, *m_in);
        // Taken after the tick, so each tick works with the second that the previous received
        // block carried.
        m_second = static_cast<std::int32_t>(W32(m_in->bytes, 4));
    }
    // Does nothing when the tick has already been reached; time cannot be turned back within a
    // test.
    void TickTo(std::uint32_t tick) {
        while (m_tick < tick)
            Tick();
    }

    q5::test::TempRoots m_roots;
    fs::path m_folder;
    tagExchangeSetup m_setup;
    CFTDIImitation m_imit;
    std::unique_ptr<tagExchangeBlock> m_out = std::make_unique<tagExchangeBlock>();
    std::unique_ptr<tagExchangeBlock> m_in = std::make_unique<tagExchangeBlock>();
    std::uint32_t m_tick = 0;
    std::int32_t m_second = 0;
    bool m_soundThread = false;
    // The two capture buffers that the context points to. A busy flag of 1 means that the slot
    // holds a second to be played, and the imitation sets it to 0 when it has taken it.
    std::uint8_t m_slot[2][8001] = {};
    std::uint8_t* m_capture[2] = {m_slot[0], m_slot[1]};
    std::uint8_t m_busy[2] = {0, 0};
    std::int32_t m_lastCaptured = -1;
};

// ---- Imitated frames --------------------------------------------------------------

TEST_F(ImitationTest, WithoutTestFolderOnlyTheDefaultLosShows) {
    CImitationStrobes strobes;
    strobes.Create();
    tagCanalDataOut cd[2];
    CFTDIImitation::ConvertSetup(m_setup, cd);
    // Three full periods of 300 seconds, so the wrap-around is covered as well as the first pass.
    for (std::int32_t s = 0; s < 900; ++s) {
        for (int ch = 0; ch < 2; ++ch) {
            tagErrorsFrame f, fDefault;
            CFTDIImitation::BuildFrame(cd[ch], ch, s, m_setup.dist, &strobes, nullptr, f);
            // The same frame without strobes serves as reference: strobes created without a test
            // folder must change nothing.
            CFTDIImitation::BuildFrame(cd[ch], ch, s, m_setup.dist, nullptr, nullptr, fDefault);
            const int inPeriod = s % 300;
            // The channels take turns: second 349 is position 49 and shows LOS on channel A,
            // second 350 is position 50 and shows it on channel B.
            const bool los = ch == 0 ? inPeriod < 50 : inPeriod >= 50 && inPeriod < 100;
            ASSERT_EQ(f.usDefects1, los ? E1_DEF_LOS : 0) << "s=" << s << " ch=" << ch;
            ASSERT_EQ(f.uBitErrors, 0u);
            ASSERT_EQ(f.uCodeErrors, 0u);
            ASSERT_EQ(f.usEBit, 0);
            ASSERT_EQ(f.usCRC4, 0);
            // Compares whole structures, so BuildFrame must set every byte of a frame that comes
            // in uninitialised.
            ASSERT_EQ(std::memcmp(&f, &fDefault, sizeof f), 0) << "s=" << s;
        }
    }
}

TEST_F(ImitationTest, ErrorCountsFollowTheStrobesOfTheTestFile) {
    // Always on for channel A; channel B keeps zeros.
    WriteTestFile("EPRBS_A=1;1;1\r\nECODE_A=1;1;1\r\nEBIT_A=1;1;1\r\nCRC4_A=1;1;1\r\n");
    CImitationStrobes strobes;
    strobes.Create();
    tagCanalDataOut cd[2];
    CFTDIImitation::ConvertSetup(m_setup, cd);
    // Second 104 worked through: 104 % 7 = 6 gives 10^6 bit errors; v = 2 and 4 % 8 - 1 = 3 give
    // 1000 code errors; 104 % 5 - 1 = 3 gives 1000 for the E-bit; 104 % 4 - 1 = -1 gives 0 for
    // CRC-4.
    struct Case {
        std::int32_t s;
        std::uint32_t bit, code;
        std::uint16_t ebit, crc4;
    } cases[] = {
        // bit: 10^(s % 7); code: v = s / 100 + 1, 10^(v * v % 8 - 1);
        // E-bit: 10^(s % 5 - 1); CRC-4: 10^(s % 4 - 1); negative exponents give 0.
        {0, 1, 1, 0, 0},
        {3, 1000, 1, 100, 100},
        {6, 1000000, 1, 1, 10},
        {104, 1000000, 1000, 1000, 0},
        {300, 1000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        tagErrorsFrame f;
        CFTDIImitation::BuildFrame(cd[0], 0, c.s, m_setup.dist, &strobes, nullptr, f);
        EXPECT_EQ(f.uBitErrors, c.bit) << "s=" << c.s;
        EXPECT_EQ(f.uCodeErrors, c.code) << "s=" << c.s;
        EXPECT_EQ(f.usEBit, c.ebit) << "s=" << c.s;
        EXPECT_EQ(f.usCRC4, c.crc4) << "s=" << c.s;
        // The file names only keys ending in _A, so channel B must stay at zero with the same
        // strobes and the same second.
        CFTDIImitation::BuildFrame(cd[1], 1, c.s, m_setup.dist, &strobes, nullptr, f);
        EXPECT_EQ(f.uBitErrors + f.uCodeErrors + f.usEBit + f.usCRC4, 0u) << "s=" << c.s;
    }
}

TEST_F(ImitationTest, DefectStrobesAreMaskedByTheFrameStructure) {
    // A file period for TLOS replaces the default; TPL needs the pattern flag;
    // LOM CRC is not a defect of frame structure 0.
    WriteTestFile("TLOS_A=1;10;2\r\nTPL_A=1;1;1\r\nLOMF_CRC_A=1;1;1\r\nTAIS_B=1;1;1\r\n");
    CImitationStrobes strobes;
    strobes.Create();
    tagCanalDataOut cd[2];
    // The file's LOS is on at seconds 0 and 11 and off at 2 and 65, although the default would
    // keep channel A in LOS up to second 49. Channel B has no LOS entry and keeps its default,
    // seen at 65.
    struct Case {
        std::uint32_t pattern;
        std::int32_t s;
        std::uint16_t defectsA, defectsB;
    } cases[] = {
        {0, 0, E1_DEF_LOS, E1_DEF_AIS},
        {0, 2, 0, E1_DEF_AIS},
        {1, 11, E1_DEF_LOS | E1_DEF_PL, E1_DEF_AIS},
        {1, 65, E1_DEF_PL, E1_DEF_AIS | E1_DEF_LOS},  // channel B's default LOS
    };
    for (const Case& c : cases) {
        m_setup.cd[0].uMPRcTS = c.pattern;
        // BuildFrame reads the converted data and not the set-up, so each change of the pattern
        // flag needs a new conversion.
        CFTDIImitation::ConvertSetup(m_setup, cd);
        tagErrorsFrame a, b;
        CFTDIImitation::BuildFrame(cd[0], 0, c.s, m_setup.dist, &strobes, nullptr, a);
        CFTDIImitation::BuildFrame(cd[1], 1, c.s, m_setup.dist, &strobes, nullptr, b);
        EXPECT_EQ(a.usDefects1, c.defectsA) << "s=" << c.s;
        EXPECT_EQ(b.usDefects1, c.defectsB) << "s=" << c.s;
        // The second defect word is the first one masked by the tens of the second: at 0 and 2 the
        // mask is 0, at 11 it is 1 and at 65 it is 6.
        EXPECT_EQ(a.usDefects2, c.defectsA & (c.s / 10) & 0x1FF) << "s=" << c.s;
    }
}

TEST_F(ImitationTest, WanderSlipLevelAndCounterFields) {
    tagCanalDataOut cd[2];
    CFTDIImitation::ConvertSetup(m_setup, cd);
    // The deviation is the sum of two triangle waves with their own sizes per channel. At second
    // 150 channel 0 gives (30 - 20)(-1) + (75 - 40)(+1) = 25, and channel 1 gives 0 + (75 -
    // 100)(+1) = -25. The slip-plus column is the size of the deviation without its sign.
    struct Case {
        int ch;
        std::int32_t s;
        std::int32_t freq;
        std::uint8_t slipPlus, slipMinus;
        std::int16_t slipPos;
        std::uint16_t level, mfas;
    } cases[] = {
        {0, 0, -60, 60, 10, -60, 0, 0},
        {0, 150, 25, 25, 20, 9999, 50, 150},   // inside 101..199 of the 300
        {1, 150, -25, 25, 13, 9999, 150, 150},
        {0, 250, -15, 15, 20, -15, 50, 250},   // (10 - 20)(+1) + (45 - 40)(-1)
        {1, 750, -75, 75, 25, 9999, 150, 250}, // (30 - 30)(+1) + (175 - 100)(-1)
    };
    for (const Case& c : cases) {
        tagErrorsFrame f;
        CFTDIImitation::BuildFrame(cd[c.ch], c.ch, c.s, m_setup.dist, nullptr, nullptr, f);
        EXPECT_EQ(f.iFreqDev, c.freq) << "ch=" << c.ch << " s=" << c.s;
        EXPECT_EQ(f.bSlipPlus, c.slipPlus) << "ch=" << c.ch << " s=" << c.s;
        EXPECT_EQ(f.bSlipMinus, c.slipMinus) << "ch=" << c.ch << " s=" << c.s;
        EXPECT_EQ(f.sSlipPos, c.slipPos) << "ch=" << c.ch << " s=" << c.s;
        EXPECT_EQ(f.usLevel, c.level) << "ch=" << c.ch << " s=" << c.s;
        EXPECT_EQ(f.usMFAS, c.mfas);
        EXPECT_EQ(f.usFAS, 1);
        EXPECT_EQ(f.uBits, 2048000u);
        // Frame times count from 1 while s counts from 0, so a time of 0 is left for a frame
        // before the first second.
        EXPECT_EQ(f.uTimeSec, static_cast<std::uint32_t>(c.s) + 1);
        EXPECT_EQ(f.usAvail, 0);
    }

    // The clock word 4 (transmitter clock source) gives the impairment's
    // frequency offset instead of the wander.
    m_setup.cd[1].bTrSinc = 0;
    m_setup.cd[1].bIntSinc = 4;
    const std::int32_t offset = -1234;
    // The offset lies as a signed 32-bit number at the very start of the impairment bytes.
    std::memcpy(m_setup.dist.bytes, &offset, 4);
    CFTDIImitation::ConvertSetup(m_setup, cd);
    tagErrorsFrame f;
    CFTDIImitation::BuildFrame(cd[1], 1, 150, m_setup.dist, nullptr, nullptr, f);
    EXPECT_EQ(f.iFreqDev, -1234);
    // The slip count stays at 25, the size of the wander at second 150, although the reported
    // deviation is now -1234: the offset replaces only the deviation field.
    EXPECT_EQ(f.bSlipPlus, 25);

    // Nothing before the first second.
    CFTDIImitation::BuildFrame(cd[0], 0, -1, m_setup.dist, nullptr, nullptr, f);
    const tagErrorsFrame zero{};
    EXPECT_EQ(std::memcmp(&f, &zero, sizeof f), 0);
}

// Seventy imitated seconds of port A without a test folder, through the
// availability step and the counting as the data thread runs them (a
// second's mask is final once it is nine seconds old): the 50 LOS seconds
// make the FAS window unavailable, so only the 20 seconds after them count
// as FAS errored within availability, while every second carries its one
// FAS error. The slips add up second by second.
TEST_F(ImitationTest, SeventySecondsOfPortACountAsTheLineShows) {
    tagCanalDataOut cd[2];
    CFTDIImitation::ConvertSetup(m_setup, cd);
    // Frames are stored by second modulo the ring length. A frame is read again nine seconds after
    // it was written, so the ring has to hold more than nine.
    tagErrorsFrame ring[E1_AVAIL_RING];
    CE1PortAvail avail;
    tagErrorsStampMax total, live;
    CE1FandS::NullMaxData(&total, true);
    CE1FandS::NullMaxData(&live, true);
    // Takes one frame through a newly cleared minute record into the totals; a record kept from
    // the last call would add earlier seconds again.
    auto add = [](const tagErrorsFrame& f, tagErrorsStampMax& into) {
        tagErrorsStampMnt mnt;
        CE1FandS::NullMntData(&mnt, true);
        CE1FandS::E1AddSecToMnt(&f, &mnt, true);
        CE1FandS::E1AddMntToMax(&mnt, &into, true);
    };
    const std::uint32_t seconds = 70;
    // Nine rounds beyond the last frame let the delayed totals catch up: at s = 78 the frame of
    // second 69 is added.
    for (std::uint32_t s = 0; s < seconds + 9; ++s) {
        if (s < seconds) {
            CFTDIImitation::BuildFrame(cd[0], 0, std::int32_t(s), m_setup.dist, nullptr, nullptr,
                                       ring[s % E1_AVAIL_RING]);
            // A copy, so that the forced mask does not reach the ring, where the availability step
            // works on the frame afterwards.
            tagErrorsFrame all = ring[s % E1_AVAIL_RING];
            all.usAvail = 0x7F;  // the live totals count without availability
            add(all, live);
            avail.Step(ring, s);
        }
        if (s >= 9)
            add(ring[(s - 9) % E1_AVAIL_RING], total);
    }
    EXPECT_EQ(total.uCnt[E1C_SECONDS], seconds);
    EXPECT_EQ(total.uCnt[E1C_DEFECTS], 50u);        // LOS
    EXPECT_EQ(total.uCnt[E1C_ERRSEC + 2], 70u);     // seconds with FAS errors
    EXPECT_EQ(total.uCnt[E1C_FAS + 3], 20u);        // FAS available, near end
    EXPECT_EQ(total.uCnt[E1C_FAS + 4], 20u);        // FAS errored, near end
    // The 50 LOS seconds are the severely errored ones. They fall outside availability here, while
    // the live totals below, with the full mask, count all 50.
    EXPECT_EQ(total.uCnt[E1C_FAS + 5], 0u);         // FAS severely errored, near end
    EXPECT_EQ(live.uCnt[E1C_FAS + 4], 70u);
    EXPECT_EQ(live.uCnt[E1C_FAS + 5], 50u);
    // Over s = 0..69: the sum of s % 20 + 10, and the sum of the wander's
    // size |(s % 40 - 20) x (1 below 40, else -1) + (s / 2 - 40)|.
    EXPECT_EQ(total.uSlipMinus, 1315u);
    // The 1315 above is three full rounds of 10 to 29, 3 * 390, plus 10 to 19, which is 145.
    EXPECT_EQ(total.uSlipPlus, 1465u);
}

TEST_F(ImitationTest, MonitorFrameShowsTheCycleControlBits) {
    for (int i = 0; i < 32; ++i)
        m_setup.cd[0].cc.bABCD[i] = static_cast<std::uint8_t>(0x30 + i);  // bytes 76..107
    // The high byte 0x11 has to disappear in the monitor frame, where only the low byte, i * 3, is
    // expected.
    for (int i = 0; i < 7; ++i)
        m_setup.cd[0].cc.usSiSa[i] = static_cast<std::uint16_t>(0x1100 + i * 3);
    tagCanalDataOut cd[2];
    CFTDIImitation::ConvertSetup(m_setup, cd);
    std::uint8_t monitor[24];
    // Filled with a value that none of the expected bytes has, so a byte left unwritten shows, the
    // final zero included.
    std::memset(monitor, 0xEE, sizeof monitor);
    CFTDIImitation::BuildMonitorFrame(cd[0], monitor);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t high = static_cast<std::uint8_t>(0x30 + i);       // byte 76 + i
        const std::uint8_t low = static_cast<std::uint8_t>(0x30 + 16 + i);   // byte 92 + i
        // Only the low halves of the two source bytes survive: for i = 5 the bytes 0x35 and 0x45
        // give 0x55.
        EXPECT_EQ(monitor[i], static_cast<std::uint8_t>((low & 0x0F) | (high << 4))) << i;
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(monitor[16 + i], i * 3) << i;
    EXPECT_EQ(monitor[23], 0);
}

TEST_F(ImitationTest, TestPatterns) {
    std::vector<std::uint8_t> p(8000);
    struct Probe {
        std::size_t at;
        std::uint8_t value;
    };
    // Kind 8 on port 1 holds rows of 32 bytes whose value is column plus row, with the second in
    // column 0: byte 67 is row 2, column 3, so 5; byte 7999 is row 249, column 31, so 280 - 256 =
    // 24. Kind 6 on port 2 writes 0xAB at slot s % 32 first and the second at byte 1 after it,
    // which is why second 33 leaves a single byte.
    struct Case {
        std::uint32_t kind;
        std::uint16_t port;
        std::int32_t s;
        std::vector<Probe> probes;
        std::size_t nonZero;  // bytes that are not zero, SIZE_MAX: not checked
    } cases[] = {
        {6, 1, 7, {{0, 7}, {1, 1}, {15, 15}, {48, 7}, {53, 53}, {7999, 0x3F}}, SIZE_MAX},
        {6, 2, 5, {{5, 0xAB}, {1, 5}}, 2},
        {6, 2, 33, {{1, 33}}, 1},          // slot 33 % 32 = 1 is then the second
        {6, 2, -1, {}, 0},
        {6, 3, 5, {}, 0},
        {7, 2, 300, {{0, 28}, {1, 44}, {2, 28}, {3, 1}, {7999, 0x9F}}, SIZE_MAX},
        {8, 1, 9, {{0, 9}, {1, 1}, {31, 31}, {64, 9}, {67, 5}, {7999, 24}}, SIZE_MAX},
        {8, 2, 8005, {{0, 0}, {32, 1}, {33, 1}, {5, 0xFF}, {271, 0xFF}, {270, 14}}, SIZE_MAX},
        {9, 1, 1, {}, 0},
    };
    for (const Case& c : cases) {
        // Old contents that are not zero, so the patterns expected to be empty prove that the
        // whole area is cleared.
        std::fill(p.begin(), p.end(), 0x77);
        CFTDIImitation::BuildTestPattern(c.kind, c.port, c.s, p.data());
        for (const Probe& probe : c.probes)
            EXPECT_EQ(p[probe.at], probe.value) << "kind " << c.kind << " port " << c.port << " at " << probe.at;
        if (c.nonZero != SIZE_MAX) {
            EXPECT_EQ(static_cast<std::size_t>(8000 - std::count(p.begin(), p.end(), 0)), c.nonZero)
                << "kind " << c.kind << " port " << c.port << " s " << c.s;
        }
    }
}

// ---- The tick sequence --------------------------------------------------------------

TEST_F(ImitationTest, EachTickReceivesThePreviousBlockWithTheSecondCounter) {
    // With channel B switched off, its in-use word at byte 22 must stay 0 in every block.
    m_setup.cd[1].usON = 0;
    m_imit.Open(Context());
    EXPECT_FALSE(m_imit.HasJitterData());

    Tick();
    // First block: flags 1 and the initialisation part; nothing received yet.
    EXPECT_EQ(W32(m_out->bytes, 0), 1u);
    EXPECT_EQ(W32(m_out->bytes, 8), 1u);
    EXPECT_EQ(W16(m_out->bytes, 12), 472);
    EXPECT_EQ(W16(m_out->bytes, 188 + 4), 1);  // channel A's set-up in the initialisation part
    EXPECT_EQ(W16(m_out->bytes, 20), 1);
    EXPECT_EQ(W16(m_out->bytes, 22), 0);
    const std::uint8_t outTrailer[4] = {0x0A, 0xFA, 0x5F, 0x50};
    EXPECT_EQ(std::memcmp(m_out->bytes + 16380, outTrailer, 4), 0);
    // Nothing had been built before the first tick, so the received block is still empty.
    EXPECT_EQ(W32(m_in->bytes, 0), 0u);
    EXPECT_EQ(W16(m_in->bytes, 20), 0);

    for (std::uint32_t n = 2; n <= 31; ++n) {
        // A copy is needed because Tick overwrites m_out with the next block.
        std::vector<std::uint8_t> built(m_out->bytes, m_out->bytes + 16384);
        Tick();
        // The received block is the one built last tick, word 4 excepted.
        ASSERT_EQ(W32(m_in->bytes, 0), n - 1);
        // The second counter is put into word 4 on receipt: the block built at tick 10 comes in at
        // tick 11 and carries 1.
        ASSERT_EQ(W32(m_in->bytes, 4), (n - 1) / 10) << n;
        ASSERT_EQ(std::memcmp(m_in->bytes + 8, built.data() + 8, 16384 - 8), 0) << n;

        const std::uint32_t phase = n % 10;
        const std::uint32_t kind = W32(m_out->bytes, 8);
        const std::uint16_t count = W16(m_out->bytes, 12);
        if (phase == 0) {
            // Audio of the microphone loop-back, but no captured second waits.
            EXPECT_EQ(kind, 0u) << n;
            EXPECT_EQ(count, 0) << n;
        } else if (phase <= 4) {
            // The pattern kind follows the tick modulo 3, apart from the phase: tick 12 has phase
            // 2 and sends kind 8, tick 13 sends kind 7.
            EXPECT_EQ(kind, n % 3 == 0 ? 8u : n % 3 == 1 ? 7u : 6u) << n;
            EXPECT_EQ(count, 8000) << n;
            EXPECT_EQ(W16(m_out->bytes, 14), 0) << n;  // cycle-data port 1, less one
        } else {
            EXPECT_EQ(kind, 0u) << n;
            EXPECT_EQ(count, 0) << n;
        }
        // Channel A's frame at the thread's current second; B is not in use.
        EXPECT_EQ(W16(m_out->bytes, 20), 1);
        EXPECT_EQ(W16(m_out->bytes, 22), 0);
        // The frame lags behind the received counter by one tick, since the second is read only
        // after the block has been built: at tick 11 the frame still has time 1, at tick 12 it has
        // 2.
        EXPECT_EQ(FrameAt(*m_out, 0).uTimeSec, static_cast<std::uint32_t>((n - 2) / 10) + 1) << n;
        EXPECT_EQ(W16(m_out->bytes, 16), 0xFFFF);  // no jitter imitation: no chunk
    }
    EXPECT_EQ(m_imit.GetSecondCounter(), 3u);
}

// ---- Data files -----------------------------------------------------------------------

TEST_F(ImitationTest, JitterFileMustHoldExactlyEightChunks) {
    // The right size is 8 * 8192 = 65536; one byte less or more refuses the whole file.
    struct Case {
        std::size_t size;  // 0: no file
        bool loaded;
    } cases[] = {{0, false}, {65535, false}, {65537, false}, {65536, true}};
    for (const Case& c : cases) {
        fs::remove(m_folder / "JitterSimul.Dat");
        if (c.size)
            WriteFile("JitterSimul.Dat", Numbered(c.size));
        // Jitter is asked for in every case, so whether it is on depends on the file alone.
        m_setup.jc.uField[0] = 1;
        CFTDIImitation imit;
        imit.Open(Context());
        EXPECT_EQ(imit.HasJitterData(), c.loaded) << c.size;
        EXPECT_EQ(imit.IsJitterOn(), c.loaded) << c.size;
    }
}

TEST_F(ImitationTest, JitterChunksCycleThroughTheFileAndAlternatePorts) {
    const std::vector<std::uint8_t> data = Numbered(65536);
    WriteFile("JitterSimul.Dat", data);
    // Opened with jitter off: the file is read all the same, and the later control call only has
    // to switch it on.
    m_setup.jc.uField[0] = 0;
    m_imit.Open(Context());
    EXPECT_FALSE(m_imit.IsJitterOn());
    tagJitterControl jc{};
    // The low half is 2 and switches jitter on. The 3 in the high half must be ignored, because 3
    // as the first value switches it off, as the end of the test shows.
    jc.uField[0] = 0x00030002;  // only the first 16-bit value counts
    m_imit.OnJitterControl(jc);
    ASSERT_TRUE(m_imit.IsJitterOn());

    // Each chunk is the file's, with the phase drift of its port's frequency
    // deviation (latched at the buffer's chunk 0) added.
    tagCanalDataOut cd[2];
    CFTDIImitation::ConvertSetup(m_setup, cd);
    std::int32_t deviation = 0;
    std::uint16_t firstPort = 0;
    for (std::uint32_t n = 1; n <= 17; ++n) {
        // Saved before the tick, which replaces m_second, because the block is built with the old
        // value.
        const std::int32_t second = m_second;
        Tick();
        const std::uint32_t chunk = (n - 1) % 8;
        EXPECT_EQ(W16(m_out->bytes, 16), chunk * 8192) << n;
        // Worked out once per round of eight chunks. Taking it anew for each chunk would give a
        // different drift when the second changes within a round.
        if (chunk == 0)
            deviation = CFTDIImitation::FreqDeviation(cd[W16(m_out->bytes, 18) & 1], W16(m_out->bytes, 18) & 1,
                                                      second, m_setup.dist);
        std::vector<std::uint8_t> expected(data.begin() + chunk * 8192, data.begin() + (chunk + 1) * 8192);
        // The expected data goes through the same drift function as the imitation, so this test
        // checks the choice of chunk, port and latched deviation and not the drift arithmetic.
        CFTDIImitation::AddJitterDrift(expected.data(), int(chunk), deviation, m_setup.usADCRate);
        EXPECT_EQ(std::memcmp(m_out->bytes + 8188, expected.data(), 8192), 0) << n;
        const std::uint16_t port = W16(m_out->bytes, 18);
        if (n == 1)
            firstPort = port;
        // Either port may come first, but it must hold for eight chunks: ticks 9 to 16 use the
        // other one, and tick 17 returns to the first.
        EXPECT_EQ(port, n >= 9 && n <= 16 ? 1 - firstPort : firstPort) << n;
    }
    jc.uField[0] = 3;
    m_imit.OnJitterControl(jc);
    EXPECT_FALSE(m_imit.IsJitterOn());
}

TEST_F(ImitationTest, PulseSlicesRepeatOnPhaseFive) {
    // 10000 bytes hold two whole slices of 4096; the remaining 1808 bytes are not used.
    const std::vector<std::uint8_t> data = Numbered(10000);
    WriteFile("ImpulsSimul.Dat", data);
    m_setup.iReg = 11;
    m_imit.Open(Context());
    m_setup.adc.bytes[0] = 1;
    // The samples are loaded by the ADC control and not by Open, so the changed set-up has to be
    // reported here.
    m_imit.OnADCControl(Context());
    ASSERT_TRUE(m_imit.IsPulseLoaded());
    EXPECT_EQ(m_imit.GetSliceCount(), 2);

    for (std::uint32_t tick : {5u, 15u, 25u}) {
        TickTo(tick);
        EXPECT_EQ(W32(m_out->bytes, 8), 5u) << tick;
        EXPECT_EQ(W16(m_out->bytes, 12), 4096) << tick;
        const std::size_t slice = tick == 15 ? 1 : 0;  // the third block repeats the first slice
        EXPECT_EQ(std::memcmp(m_out->bytes + 188, data.data() + slice * 4096, 4096), 0) << tick;
        // The rest of the 8000-byte data area has to be cleared, or bytes of an earlier, longer
        // pattern would go out behind the slice.
        EXPECT_EQ(std::count(m_out->bytes + 188 + 4096, m_out->bytes + 8188, 0), 8000 - 4096) << tick;
    }
    // An ADC control of 0 drops the samples.
    m_setup.adc.bytes[0] = 0;
    m_imit.OnADCControl(Context());
    EXPECT_FALSE(m_imit.IsPulseLoaded());
    TickTo(35);
    EXPECT_EQ(W32(m_out->bytes, 8), 0u);
    EXPECT_EQ(W16(m_out->bytes, 12), 0);
}

TEST_F(ImitationTest, PulseFileOfTheRegistrationKindAndBadFiles) {
    // Slices are whole multiples of 4096, rounded down: 8191 bytes give 1 and 12288 give 3. A
    // session kind other than 0 takes the place of the registration kind: kind 11 with session 7
    // reads AnalogE.Dat, and with session 10 it finds nothing in ImpulsSimul.Dat.
    struct Case {
        int reg;
        const char* file;
        std::size_t size;
        int slices;  // 0: nothing loaded
        std::uint16_t session = 0;  // the session's own kind
    } cases[] = {
        {11, "ImpulsSimul.Dat", 0, 0},       // missing
        {11, "ImpulsSimul.Dat", 4095, 0},    // shorter than a slice
        {11, "ImpulsSimul.Dat", 4096, 1},
        {3, "ImpulsSimul.Dat", 12288, 3},
        {7, "AnalogE.Dat", 8191, 1},
        {7, "ImpulsSimul.Dat", 8192, 0},     // kind 7 reads its own cable file
        {10, "AnalogR.Dat", 4096, 1},
        // Imitating a cable session: the session's kind picks the file.
        {11, "AnalogE.Dat", 8192, 2, 7},
        {11, "ImpulsSimul.Dat", 4096, 0, 10},
        {11, "ImpulsSimul.Dat", 4096, 1, 3},
    };
    for (const Case& c : cases) {
        // All three names are removed, so a slice count can come only from the file of the current
        // case.
        for (const char* name : {"ImpulsSimul.Dat", "AnalogE.Dat", "AnalogR.Dat"})
            fs::remove(m_folder / name);
        if (c.size)
            WriteFile(c.file, Numbered(c.size));
        m_setup.iReg = c.reg;
        m_setup.usSessionReg = c.session;
        m_setup.adc.bytes[0] = 1;
        CFTDIImitation imit;
        imit.Open(Context());
        imit.OnADCControl(Context());
        EXPECT_EQ(imit.IsPulseLoaded(), c.slices > 0) << c.reg << " " << c.file << " " << c.size;
        EXPECT_EQ(imit.GetSliceCount(), c.slices) << c.reg << " " << c.file << " " << c.size;
    }
}

// ---- One-shot insertions ------------------------------------------------------------

TEST_F(ImitationTest, OneShotDefectLastsTenTicks) {
    m_setup.cd[0].ins.usDefect = E1_DEF_AIS;
    m_setup.cd[1].ins.usDefect = E1_DEF_RAI;
    m_imit.Open(Context());
    TickTo(3);
    // Called between ticks 3 and 4, so the ten ticks are 4 to 13 and the defect is gone at 14.
    m_imit.OnSendErrors(0x04, Context());
    for (std::uint32_t n = 4; n <= 15; ++n) {
        Tick();
        const bool on = n <= 13;
        // Only the inserted bit is tested, because channel A also shows its default LOS during
        // these seconds.
        EXPECT_EQ((FrameAt(*m_out, 0).usDefects1 & E1_DEF_AIS) != 0, on) << n;
        EXPECT_EQ((FrameAt(*m_out, 1).usDefects1 & E1_DEF_RAI) != 0, on) << n;
    }
    EXPECT_EQ(m_imit.GetOneShot(0).usDefect, 0);
}

TEST_F(ImitationTest, OneShotErrorsFollowChannelAsManualMode) {
    // Channel B's own mode is 0 in both cases, so only channel A's mode decides. The second case
    // must also wipe the bits that the first one left in the same object.
    struct Case {
        std::uint16_t modeA;
        std::uint16_t bitsA, bitsB;
        std::uint16_t expectA, expectB;
    } cases[] = {
        {2, 0x3F, 0x01, 0x3F, 0x01},  // B's bits count because A is manual
        {1, 0x3F, 0x01, 0, 0},
    };
    for (const Case& c : cases) {
        m_setup.cd[0].ins.usSendErrorsON = c.modeA;
        m_setup.cd[0].ins.usSendErrors = c.bitsA;
        m_setup.cd[1].ins.usSendErrorsON = 0;
        m_setup.cd[1].ins.usSendErrors = c.bitsB;
        m_imit.OnSendErrors(0x08, Context());
        EXPECT_EQ(m_imit.GetOneShot(0).usErrors, c.expectA);
        EXPECT_EQ(m_imit.GetOneShot(1).usErrors, c.expectB);
        EXPECT_EQ(m_imit.GetOneShot(0).iErrorTicks, 10);
    }

    // Each set bit adds one to its counter, ten frames long.
    tagImitationOneShot shot;
    shot.usErrors = 0x3F;
    shot.iErrorTicks = 10;
    tagCanalDataOut cd[2];
    CFTDIImitation::ConvertSetup(m_setup, cd);
    for (int i = 0; i < 11; ++i) {
        tagErrorsFrame f;
        // BuildFrame counts the one-shot down itself through the pointer, so each call uses up one
        // of the ten frames and the eleventh adds nothing. At second 20 the FAS count is 1 and the
        // MFAS count 20 without the insertion.
        CFTDIImitation::BuildFrame(cd[0], 0, 20, m_setup.dist, nullptr, &shot, f);
        const std::uint32_t add = i < 10 ? 1 : 0;
        EXPECT_EQ(f.uBitErrors, add) << i;
        EXPECT_EQ(f.uCodeErrors, add) << i;
        EXPECT_EQ(f.usFAS, 1 + add) << i;
        EXPECT_EQ(f.usMFAS, 20 + add) << i;
        EXPECT_EQ(f.usCRC4, add) << i;
        EXPECT_EQ(f.usEBit, add) << i;
    }
    EXPECT_EQ(shot.usErrors, 0);
}

// ---- Sound ----------------------------------------------------------------------------

TEST_F(ImitationTest, ImitatedSoundChannel) {
    // The result is the channel number when the sound thread runs, a test signal is chosen and the
    // channel's mask contains the listened slot; otherwise it is 0. In the first row slot 5 is bit
    // 5 of mask B, so channel 2 results.
    struct Case {
        bool thread;
        std::int8_t mode;
        std::int16_t slot, canal;
        int reg;
        std::uint32_t maskA, maskB;
        std::uint8_t expect;
    } cases[] = {
        {true, 3, 5, 2, 11, 0, 1u << 5, 2},
        {true, 3, 5, 1, 11, 1u << 5, 0, 1},
        {false, 3, 5, 2, 11, 0, 1u << 5, 0},   // no sound thread
        {true, 0, 5, 2, 11, 0, 1u << 5, 0},    // microphone
        {true, -1, 5, 2, 11, 0, 1u << 5, 0},   // off
        {true, 3, 32, 2, 11, ~0u, ~0u, 0},     // no listened slot
        {true, 3, 5, 2, 11, 1u << 5, 0, 0},    // the slot is not in B's mask
        {true, 3, 5, 1, 6, 1u << 5, 0, 0},     // channel A not in use in cable kind 6
        {true, 3, 5, 0, 11, ~0u, ~0u, 0},
    };
    for (const Case& c : cases) {
        m_soundThread = c.thread;
        m_setup.snd.cSignal = c.mode;
        m_setup.snd.sRcTS = c.slot;
        m_setup.snd.sRcCanal = c.canal;
        m_setup.iReg = c.reg;
        m_setup.snd.uTrTS[0] = c.maskA;
        m_setup.snd.uTrTS[1] = c.maskB;
        m_imit.OnCanalData(Context());
        EXPECT_EQ(m_imit.GetSoundChannel(), c.expect)
            << int(c.mode) << " slot " << c.slot << " canal " << c.canal << " reg " << c.reg;
    }
}

TEST_F(ImitationTest, TestSignalGoesOutOnPhaseZero) {
    m_soundThread = true;
    m_setup.snd.cSignal = 3;   // sine
    m_setup.snd.cLevel = 3;    // 0 dBm0
    m_setup.snd.usFreq1 = 1000;
    m_setup.snd.sRcCanal = 1;
    m_setup.snd.sRcTS = 1;
    // Bit 1 stands for slot 1, the listened slot; without it there would be no sound channel and
    // no test signal on phase 0.
    m_setup.snd.uTrTS[0] = 2;
    m_imit.Open(Context());
    ASSERT_EQ(m_imit.GetSoundChannel(), 1);
    ASSERT_TRUE(m_imit.GetTestSignal().HoldsSignal());
    // The generator's own second is the reference. Each phase-0 block has to repeat it from its
    // beginning, not go on from where the last one stopped.
    std::vector<std::uint8_t> second(8000);
    ASSERT_EQ(m_imit.GetTestSignal().CopyOut(8000, second.data()), 8000);

    for (std::uint32_t tick : {10u, 20u, 30u, 40u, 50u}) {
        TickTo(tick);
        EXPECT_EQ(W32(m_out->bytes, 8), 9u);
        EXPECT_EQ(W16(m_out->bytes, 12), 8000);
        EXPECT_EQ(std::memcmp(m_out->bytes + 188, second.data(), 8000), 0) << tick;
    }

    // The P.862 reference is put in by the receiving side.
    m_setup.snd.cSignal = 6;
    // Changing the set-up alone has no effect on a running signal; the imitation has to be told.
    m_imit.OnSoundSetup(Context());
    TickTo(60);
    EXPECT_EQ(W32(m_out->bytes, 8), 9u);
    EXPECT_EQ(W16(m_out->bytes, 12), 8000);
    // The block keeps its kind and length, but its data is zeros.
    EXPECT_EQ(std::count(m_out->bytes + 188, m_out->bytes + 8188, 0), 8000);

    // The microphone drops the test signal.
    m_setup.snd.cSignal = 0;
    m_imit.OnSoundSetup(Context());
    EXPECT_FALSE(m_imit.GetTestSignal().HoldsSignal());
    EXPECT_EQ(m_imit.GetSoundChannel(), 0);
}

TEST_F(ImitationTest, CapturedMicrophoneSecondsComeBackInTurn) {
    m_soundThread = true;
    m_setup.snd.cSignal = 0;
    m_setup.snd.sRcCanal = 1;
    m_imit.Open(Context());
    std::memset(m_slot[0], 0x11, 8000);
    std::memset(m_slot[1], 0x22, 8000);
    m_busy[0] = 1;
    m_lastCaptured = 0;

    // Tick 6 is the first one that is free: ticks 1 to 4 carry patterns and tick 5 is the pulse
    // phase, so the waiting second is not taken earlier.
    TickTo(6);
    EXPECT_EQ(W32(m_out->bytes, 8), 9u);
    EXPECT_EQ(W16(m_out->bytes, 12), 8000);
    EXPECT_EQ(m_out->bytes[188], 0x11);
    EXPECT_EQ(m_out->bytes[188 + 7999], 0x11);
    EXPECT_EQ(m_busy[0], 0);
    EXPECT_EQ(m_lastCaptured, -1);

    // Slot 0 again is not the turn; nothing waits in slot 1.
    m_busy[0] = 1;
    Tick();
    EXPECT_EQ(W32(m_out->bytes, 8), 0u);
    EXPECT_EQ(W16(m_out->bytes, 12), 0);
    // The second taken comes back as the received block of the next tick.
    EXPECT_EQ(W32(m_in->bytes, 8), 9u);
    EXPECT_EQ(m_in->bytes[188], 0x11);

    m_busy[1] = 1;
    // Both slots are full now, and only the one whose turn it is gets emptied.
    Tick();  // 8
    EXPECT_EQ(m_out->bytes[188], 0x22);
    EXPECT_EQ(m_busy[1], 0);
    EXPECT_EQ(m_busy[0], 1);
    Tick();  // 9: now slot 0's turn
    EXPECT_EQ(m_out->bytes[188], 0x11);
    EXPECT_EQ(m_busy[0], 0);

    m_busy[1] = 1;
    Tick();  // 10: phase 0 without a sound channel loops back as well
    EXPECT_EQ(W32(m_out->bytes, 8), 9u);
    EXPECT_EQ(m_out->bytes[188], 0x22);
    EXPECT_EQ(m_busy[1], 0);
}

// ---- The test-signal second -----------------------------------------------------------

TEST_F(ImitationTest, TestSignalSecondIsAlawWithEvenBitInversion) {
    std::vector<short> samples(8000);
    CSpectrC spectrum;
    const short length = spectrum.Gen_Signal(3, 3.0, 1000, 0, samples.data(), 8000);
    // Guards the modulo by length in the loop below.
    ASSERT_GT(length, 0);

    CTestSignalGen gen;
    gen.Generate(tagTestSignalSetup{3, 0, 0, 0, 1000, 0}, 8000, true);
    std::vector<std::uint8_t> second(8000);
    // More is asked for than the second holds, so the copy is cut to 8000.
    ASSERT_EQ(gen.CopyOut(9000, second.data()), 8000);
    // The generated samples may be fewer than 8000, so the index wraps at their length, and each
    // one is compared after A-law coding and inversion of the even bits.
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ(second[i], E1Data::alaw_compressB0(samples[i % length]) ^ 0x55) << i;

    CTestSignalGen plain;
    // With false the bytes come without the inversion, so applying 0x55 to them must give the
    // first signal again.
    plain.Generate(tagTestSignalSetup{3, 0, 0, 0, 1000, 0}, 8000, false);
    std::vector<std::uint8_t> plainSecond(8000);
    ASSERT_EQ(plain.CopyOut(100, plainSecond.data()), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(plainSecond[i] ^ 0x55, second[i]) << i;
}

TEST_F(ImitationTest, TestSignalSecondRepeatsShortBlocks) {
    CTestSignalGen gen;
    gen.Generate(tagTestSignalSetup{2, 0, 3, 0, 0, 0}, 8000, true);  // O.131
    // 8000 is not a multiple of 1280: six whole blocks make 7680, and the last 320 bytes are the
    // beginning of a seventh.
    ASSERT_EQ(gen.GetBlockLength(), 1280);
    std::vector<std::uint8_t> second(8000);
    ASSERT_EQ(gen.CopyOut(8000, second.data()), 8000);
    for (int i = 1280; i < 8000; ++i)
        ASSERT_EQ(second[i], second[i % 1280]) << i;
}

TEST_F(ImitationTest, TestSignalSecondKeepsItsStateOnAFailedSetup) {
    CTestSignalGen gen;
    std::uint8_t out[8000];
    // Kind 0 produces no signal, so an object that was empty stays empty.
    gen.Generate(tagTestSignalSetup{0, 0, 0, 0, 0, 0}, 8000, true);
    EXPECT_EQ(gen.CopyOut(8000, out), 0);
    EXPECT_FALSE(gen.HoldsSignal());

    const tagTestSignalSetup sine{3, 0, 0, 0, 1000, 0};
    gen.Generate(sine, 8000, true);
    // A set-up that gives nothing must leave the sine in place, both its samples and the stored
    // set-up that Differs compares with.
    gen.Generate(tagTestSignalSetup{0, 0, 0, 0, 0, 0}, 8000, true);
    EXPECT_FALSE(gen.Differs(sine));
    EXPECT_EQ(gen.CopyOut(8000, out), 8000);

    gen.Clear();
    EXPECT_EQ(gen.CopyOut(8000, out), 0);
    // After Clear the stored kind is -1, so no earlier set-up is kept.
    EXPECT_EQ(gen.GetSetup().cKind, -1);
}

// ---- The module's blocks and the period -----------------------------------------------

TEST_F(ImitationTest, ModuleBlocksPassTheLiveChecks) {
    m_setup.cd[1].usON = 0;
    std::vector<std::uint8_t> raw(16384);
    // A view of the same bytes, so each refill of raw is seen through it without a copy.
    auto& block = *reinterpret_cast<tagExchangeBlock*>(raw.data());
    // Stays outside the loop, because the sequence check has to compare each block number with the
    // one before.
    CExchangeInCheck check;
    // 600 blocks are 60 seconds, enough to see LOS end at second 50, which begins with block 501.
    // Numbering starts at 1 because the second is (e - 1) / 10.
    for (std::uint32_t e = 1; e <= 600; ++e) {
        CFTDIImitation::FillModuleBlock(e, m_setup, raw.data());
        ASSERT_TRUE(check.CheckSequence(W32(raw.data(), 0))) << e;
        ASSERT_TRUE(CExchangeInCheck::TrailerOk(block)) << e;
        ASSERT_EQ(CExchangeInCheck::FirstBlockWarnings(block), 0) << e;
        ASSERT_FALSE(CExchangeInCheck::HasJitterChunk(block)) << e;
        ASSERT_TRUE(CExchangeInCheck::FrameTaken(block, 0, true));
        ASSERT_FALSE(CExchangeInCheck::FrameTaken(block, 1, true));
        const std::uint32_t s = (e - 1) / 10;
        const tagErrorsFrame a = FrameAt(block, 0);
        // Here the frame carries s itself, whereas BuildFrame by itself gives s + 1.
        ASSERT_EQ(a.uTimeSec, s) << e;
        ASSERT_EQ(a.usDefects1 & E1_DEF_LOS, s % 300 < 50 ? E1_DEF_LOS : 0) << e;
        const std::uint32_t phase = e % 10;
        ASSERT_EQ(W32(raw.data(), 8), phase >= 1 && phase <= 4 ? (e % 3 == 0 ? 8u : e % 3 == 1 ? 7u : 6u) : 0u) << e;
    }
}

TEST_F(ImitationTest, PeriodCorrection) {
    // Ten ticks should take about 1000 ms, and each correction is 20 ms. A skipped correction
    // still moves the reference: 4900 is measured from 3990, giving 910 ms and a longer period,
    // where 1900 ms counted from 3000 would have shortened it.
    struct Step {
        std::uint32_t now;
        std::int32_t second;
        int period;
    } steps[] = {
        {0, 0, 930},       // first tenth tick: reference only
        {1000, 0, 930},
        {1970, 0, 950},    // ten ticks in 970 ms: lengthen
        {3000, 0, 930},    // 1030 ms: shorten
        {3990, -1, 930},   // no correction before the first second
        {4900, 0, 950},
        {5920, 0, 950},    // 1020 ms is still right
    };
    int period = 930;
    for (const Step& s : steps) {
        // The period is changed in place, so the old value is kept to check that the return value
        // reports a change exactly when there was one.
        const int before = period;
        const bool changed = m_imit.CorrectPeriod(s.now, s.second, period);
        EXPECT_EQ(period, s.period) << s.now;
        EXPECT_EQ(changed, before != period) << s.now;
    }
}

} // namespace
