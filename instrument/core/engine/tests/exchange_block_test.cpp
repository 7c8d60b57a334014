// The exchange blocks against golden offsets and the request rules.
#include "ExchangeBlock.h"
#include "engine_test_support.h"

#include <platform/ftdi_virtual.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using engine_test::Bytes;
using R = CExchangeRequests;

// memcpy reads the word at any offset without alignment or aliasing trouble. The value comes out
// in host order, so the checks rely on a little-endian host: bytes D8 01 at offset 12 read as
// 0x01D8 = 472.
std::uint16_t U16(const tagExchangeBlock& b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.bytes + at, 2);
    return v;
}
std::uint32_t U32(const tagExchangeBlock& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.bytes + at, 4);
    return v;
}
Bytes Range(const tagExchangeBlock& b, std::size_t at, std::size_t n) {
    return Bytes(b.bytes + at, b.bytes + at + n);
}
// Byte i gets seed + i modulo 256, so a field copied to a wrong offset shows up as a wrong number.
// It overwrites the whole record, padding included, so T must be a plain data record.
template <class T>
void Fill(T& record, std::uint8_t seed) {
    auto* p = reinterpret_cast<std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = std::uint8_t(seed + i);
}
// The range is half open: `to` itself is not looked at, so adjoining ranges can share a bound.
bool AllZero(const tagExchangeBlock& b, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (b.bytes[i] != 0)
            return false;
    return true;
}

// Each record starts from its own seed, so swapped records are noticed too. Fields set by hand
// must come after the Fill of their record, which would overwrite them.
tagExchangeSetup PatternSetup() {
    tagExchangeSetup s;
    Fill(s.cd[0], 1);
    Fill(s.cd[1], 101);
    s.cd[0].bTrSinc = 0;      // clock source taken from byte 15
    s.cd[0].bIntSinc = 4;
    s.cd[1].bTrSinc = 2;
    s.cd[1].bIntSinc = 4;
    Fill(s.snd, 0x40);
    Fill(s.dist, 0x60);
    s.usCyclePort = 2;
    Fill(s.ic, 0x90);
    s.jc = {{{0x11111111, 0x22222222, 0x33333333, 0x44444444}}};
    Fill(s.adc, 0xA0);
    // Only bit 0 of each word is expected in the block: 5 goes out as 1 at offset 596, and 4 as 0
    // at 598.
    s.hs = {0x0005, 0x0004};  // defect on, error off
    s.iReg = 3;
    s.usADCRate = 0x1234;
    Fill(s.eprom, 0xC0);
    return s;
}

// GoogleTest makes a new fixture for each test, so the requests start fresh and a test may change
// its setup freely. Within one test the block is reused, which also shows whether old content
// survives a build.
class ExchangeOut : public ::testing::Test {
protected:
    std::unique_ptr<tagExchangeBlock> block = std::make_unique<tagExchangeBlock>();
    tagExchangeSetup setup = PatternSetup();
    R requests;
};

// Tick 1 needs no raised request: flag 1 and the initialisation part go out by themselves. The
// part runs from 188 up to 660, which is the 472 in the count word at offset 12.
TEST_F(ExchangeOut, FirstBlockCarriesTheInitialisationPartAtItsGoldenOffsets) {
    std::memset(block->bytes, 0xEE, sizeof block->bytes);  // zero-filled before building
    CExchangeOutBuilder::Build(*block, 1, 0, nullptr, requests, setup);

    EXPECT_EQ(Range(*block, 0, 16), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xD8, 0x01, 0, 0}));
    EXPECT_EQ(Range(*block, 16380, 4), (Bytes{0x0A, 0xFA, 0x5F, 0x50}));
    EXPECT_TRUE(AllZero(*block, 16, 188));

    // Port A: byte 14 becomes byte 15 (byte 14 was 0); port B keeps byte 14.
    Bytes a(reinterpret_cast<const std::uint8_t*>(&setup.cd[0]), reinterpret_cast<const std::uint8_t*>(&setup.cd[0]) + 148);
    a[14] = 4;
    a[15] = 0;
    EXPECT_EQ(Range(*block, 188, 148), a);
    // Read as a word, this covers bytes 14 and 15 together: 2 means that byte 14 was kept and that
    // the 4 set in byte 15 went out as 0.
    EXPECT_EQ(U16(*block, 336 + 14), 2);
    EXPECT_EQ(U16(*block, 336 + 4), setup.cd[1].usON);  // B's port-on word unchanged
    EXPECT_EQ(U32(*block, 336 + 128), setup.cd[1].uMPPattern);

    Bytes snd(reinterpret_cast<const std::uint8_t*>(&setup.snd), reinterpret_cast<const std::uint8_t*>(&setup.snd) + 24);
    // These four bytes go out as 0 whatever the setup holds; the pattern had put 0x46, 0x47, 0x49
    // and 0x4B there.
    snd[6] = snd[7] = snd[9] = snd[11] = 0;
    EXPECT_EQ(Range(*block, 484, 24), snd);
    EXPECT_EQ(block->bytes[508], 0x60);
    EXPECT_EQ(block->bytes[547], 0x60 + 39);
    EXPECT_EQ(U16(*block, 548), 2);
    EXPECT_EQ(U16(*block, 550), 0);
    EXPECT_EQ(block->bytes[552], 0x90);
    EXPECT_EQ(block->bytes[563], 0x90 + 11);
    EXPECT_EQ(Range(*block, 564, 16), (Bytes{0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33,
                                             0x44, 0x44, 0x44, 0x44}));
    EXPECT_EQ(block->bytes[580], 0xA0);
    EXPECT_EQ(block->bytes[595], 0xA0 + 15);
    EXPECT_EQ(U16(*block, 596), 1);
    EXPECT_EQ(U16(*block, 598), 0);
    EXPECT_EQ(U16(*block, 600), 3);
    EXPECT_EQ(U16(*block, 602), 0x1234);
    EXPECT_EQ(U32(*block, 604), 0u);
    EXPECT_EQ(block->bytes[608], 0xC0);
    EXPECT_EQ(block->bytes[659], 0xC0 + 51);
    // The last record starts at 608 and has 52 bytes, so from 660 up to the trailer nothing may be
    // left of the 0xEE fill.
    EXPECT_TRUE(AllZero(*block, 660, 16380));
}

// Kinds 6, 8, 9 and 10 clear port A's on word although the setup asks for 1; port B keeps its own
// in each case.
TEST_F(ExchangeOut, PortAIsSwitchedOffOnlyInTheCableKindsWithoutIt) {
    setup.cd[0].usON = 1;
    setup.cd[1].usON = 1;
    const struct {
        std::int32_t reg;
        std::uint16_t portA;
    } cases[] = {{0, 1}, {3, 1}, {5, 1}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 0}, {11, 1}};
    for (const auto& c : cases) {
        setup.iReg = c.reg;
        // BuildInit is called directly, without header or requests. The block is not cleared
        // between cases, so the word must be written both ways: kind 7 has to bring back the 1
        // that kind 6 replaced by 0.
        CExchangeOutBuilder::BuildInit(setup, *block);
        EXPECT_EQ(U16(*block, 188 + 4), c.portA) << "kind " << c.reg;
        EXPECT_EQ(U16(*block, 336 + 4), 1) << "kind " << c.reg;
        EXPECT_EQ(U16(*block, 600), c.reg);
    }
}

// Flags of several requests are ORed: a restart gives 0x31 and jitter 0x100, together 0x131. An
// EEPROM size of 8192 or 16384 is its own flag bit, 0x2000 or 0x4000.
TEST_F(ExchangeOut, PendingRequestsBecomeFlagsOnceInTableOrder) {
    const struct {
        std::vector<R::Request> raised;
        std::uint32_t eprom;
        std::uint32_t flags;
    } cases[] = {
        {{R::GeneralRestart}, 0, 0x31},
        {{R::UpdateJitter, R::GeneralRestart}, 0, 0x131},
        {{R::ReInitSound, R::UpdateCycleControl, R::UpdateCycleData}, 0, 0x20A},
        {{R::PlugInData, R::TestSignalData, R::UpdateIndicators}, 0, 0x12C0},
        {{R::UpdateDistortion, R::UpdateViewImpuls}, 0, 0xC00},
        {{}, 8192, 0x2000},
        {{R::GeneralRestart}, 16384, 0x4031},
        {{}, 4096, 0},  // other sizes request nothing
        {{R::TransErrData}, 0, 0x04},
        {{R::TransErrData, R::HandDefect}, 0, 0x10},   // the one-shot withdraws TransErrData
        {{R::TransErrData, R::HandErrors}, 0, 0x20},
        {{R::HandErrors, R::TransErrData}, 0, 0x24},   // a later record goes out again
        {{}, 0, 0},
    };
    // Starts at 2 because tick 1 sends the initialisation flag and leaves requests pending.
    std::uint32_t tick = 2;
    for (const auto& c : cases) {
        // The order of raising matters: HandErrors after TransErrData gives 0x20, before it 0x24.
        for (R::Request r : c.raised)
            requests.Raise(r);
        if (c.eprom)
            requests.RaiseEPromData(c.eprom);
        CExchangeOutBuilder::Build(*block, tick, 7, nullptr, requests, setup);
        EXPECT_EQ(U32(*block, 8), c.flags) << "case at tick " << tick;
        // Without a flag the initialisation part is left out too: the count is 0 and offset 600
        // reads 0, although the setup holds 3 and the previous case may have written it there.
        EXPECT_EQ(U16(*block, 12), c.flags ? 472 : 0);
        EXPECT_EQ(U16(*block, 600), c.flags ? 3 : 0);
        EXPECT_EQ(U32(*block, 0), tick);
        EXPECT_EQ(U32(*block, 4), 7u);
        // Build takes the requests it sends. The object is shared by the cases, so one left over
        // would add its flag to the next case.
        EXPECT_FALSE(requests.AnyPending());
        ++tick;
    }
}

// Audio goes before requests, since both use the space from offset 188. The request raised before
// tick 1 waits through the first block and the audio block and goes out as 0x80 at tick 3.
TEST_F(ExchangeOut, FirstTickAndAudioLeaveRequestsPending) {
    requests.Raise(R::UpdateIndicators);
    CExchangeOutBuilder::Build(*block, 1, 0, nullptr, requests, setup);
    EXPECT_EQ(U32(*block, 8), 1u);
    EXPECT_TRUE(requests.IsPending(R::UpdateIndicators));

    std::vector<std::uint8_t> audio(8000);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a shift of a few
    // bytes is noticed.
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = std::uint8_t(i * 3 + 1);
    CExchangeOutBuilder::Build(*block, 2, 1, audio.data(), requests, setup);
    EXPECT_EQ(U32(*block, 8), 0x80000000u);
    EXPECT_EQ(U16(*block, 12), 8000);
    EXPECT_EQ(Range(*block, 188, 8000), audio);
    EXPECT_TRUE(AllZero(*block, 8188, 16380));
    EXPECT_TRUE(requests.IsPending(R::UpdateIndicators));

    CExchangeOutBuilder::Build(*block, 3, 1, nullptr, requests, setup);
    EXPECT_EQ(U32(*block, 8), 0x80u);
    EXPECT_EQ(U16(*block, 12), 472);
}

// One gap is reported once: in 1, 3, 5, 6 the 3 fails and disarms the check, so 5 passes although
// 4 is missing. A repeated number, as in 1, 2, 2, is an error as well.
TEST(ExchangeIn, SequenceCheckDisarmsAfterTheFirstError) {
    const struct {
        std::vector<std::uint32_t> numbers;
        std::vector<bool> ok;
    } cases[] = {
        {{1, 2, 3, 4}, {true, true, true, true}},
        {{1, 3, 5, 6}, {true, false, true, true}},
        {{7, 9}, {true, false}},  // the first block is never judged
        {{0, 5, 6}, {true, true, true}},  // a previous number of 0 is not judged
        {{1, 2, 2}, {true, true, false}},
    };
    for (const auto& c : cases) {
        // A new object for each case, because the armed state and the previous number carry over
        // between calls.
        CExchangeInCheck check;
        for (std::size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(check.CheckSequence(c.numbers[i]), c.ok[i]) << "block " << i;
    }
    CExchangeInCheck check;
    check.CheckSequence(1);
    EXPECT_FALSE(check.CheckSequence(3));
    EXPECT_FALSE(check.IsArmed());
    check.Arm();
    // Arm does not forget the previous number, so 9 is judged at once and not accepted as a first
    // block.
    EXPECT_FALSE(check.CheckSequence(9));
}

TEST(ExchangeIn, TrailerFramesPowerWarningsAndPayloadKinds) {
    auto block = std::make_unique<tagExchangeBlock>();
    q5::ftdi::VirtualModule::DefaultBlock(1, block->bytes);
    EXPECT_TRUE(CExchangeInCheck::TrailerOk(*block));
    const std::uint8_t outgoingOrder[] = {0x0A, 0xFA, 0x5F, 0x50};
    // The two directions carry different trailers: the bytes that end an outgoing block are
    // refused in an incoming one.
    std::memcpy(block->bytes + 16380, outgoingOrder, 4);
    EXPECT_FALSE(CExchangeInCheck::TrailerOk(*block));

    // Any nonzero word counts as present; 0x100 has a zero low byte and shows that the whole word
    // is tested. A channel not in use gives no frame even then.
    const struct {
        std::uint16_t present;
        bool inUse;
        bool taken;
    } frames[] = {{1, true, true}, {0x100, true, true}, {0, true, false}, {1, false, false}};
    for (const auto& f : frames)
        for (int ch = 0; ch < 2; ++ch) {
            std::memset(block->bytes + 20, 0, 4);
            // The words of channels 0 and 1 lie at 20 and 22. Both were cleared just before, so
            // the other channel must report no frame.
            std::memcpy(block->bytes + 20 + 2 * ch, &f.present, 2);
            EXPECT_EQ(CExchangeInCheck::FrameTaken(*block, ch, f.inUse), f.taken);
            EXPECT_FALSE(CExchangeInCheck::FrameTaken(*block, 1 - ch, true));
        }

    // The word at 152 warns when it is zero (8), the others when they are not: 168 gives 16, 170
    // gives 64 and 172 gives 32. All four add up to 120. Block 2 with the same words gives 0, as
    // only number 1 is judged.
    const struct {
        std::uint32_t seq;
        std::uint16_t w152, w168, w170, w172;
        int warnings;
    } power[] = {
        {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 8}, {1, 1, 1, 0, 0, 16}, {1, 1, 0, 1, 0, 64},
        {1, 1, 0, 0, 1, 32}, {1, 0, 2, 3, 4, 120}, {2, 0, 2, 3, 4, 0},
    };
    for (const auto& p : power) {
        std::memcpy(block->bytes, &p.seq, 4);
        std::memcpy(block->bytes + 152, &p.w152, 2);
        std::memcpy(block->bytes + 168, &p.w168, 2);
        std::memcpy(block->bytes + 170, &p.w170, 2);
        std::memcpy(block->bytes + 172, &p.w172, 2);
        EXPECT_EQ(CExchangeInCheck::FirstBlockWarnings(*block), p.warnings);
    }

    // Kinds 1, 3 and 10 are turned into 0 despite a filled count. A count of 0 also drops kinds 2
    // and 9, but kind 7 is still dispatched.
    const struct {
        std::uint32_t kind;
        std::uint16_t count;
        std::uint32_t dispatched;
    } payloads[] = {{2, 80, 2}, {5, 4096, 5}, {6, 8000, 6}, {7, 8000, 7}, {8, 8000, 8},
                    {9, 8000, 9}, {9, 0, 0}, {7, 0, 7}, {2, 0, 0}, {1, 80, 0}, {3, 8000, 0}, {10, 8000, 0}};
    for (const auto& p : payloads) {
        std::memcpy(block->bytes + 8, &p.kind, 4);
        std::memcpy(block->bytes + 12, &p.count, 2);
        EXPECT_EQ(CExchangeInCheck::PayloadKind(*block), p.dispatched) << "kind " << p.kind;
    }

    // 0xFFFF means no chunk; 0 is a valid position and must not be taken for an empty one.
    for (std::uint16_t pos : {0, 8192, 57344, 0xFFFF}) {
        std::memcpy(block->bytes + 16, &pos, 2);
        EXPECT_EQ(CExchangeInCheck::HasJitterChunk(*block), pos != 0xFFFF);
    }
}

} // namespace
