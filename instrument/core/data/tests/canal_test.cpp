// Channel set-up records and the rules of the live set-up.
#include "CanalsSource.h"
#include "MainSource.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Zeroes the whole record before setting three fields, so every field a test leaves alone is 0.
// The tests lean on that: pattern masks, insertion and clock settings start as 0, and whole
// records can be compared byte by byte.
tagCanalData Port(std::uint16_t on, std::uint16_t mode, std::uint16_t frame) {
    tagCanalData cd{};
    cd.usON = on;
    cd.usMode = mode;
    cd.usCycleStr = frame;
    return cd;
}

// A source whose history answers with fixed records.
class HistorySource : public CCanalsSource {
public:
    // Tests edit these between calls. The readers compare `cur` with `prev`, so each difference
    // put between the two should come back as a change mark.
    tagCanalData cur{}, prev{};
    // The readers called with false as their last argument come here. The channel argument is
    // ignored, so every port gets the same pair of records.
    void GetCanalDataSaved(int, tagCanalData* out, tagCanalData* cmp, int& second) override {
        // Either output may be null, because a caller may want the record without its predecessor.
        if (out)
            *out = cur;
        if (cmp)
            *cmp = prev;
        second = 42;
    }
};

} // namespace

TEST(CanalRecords, RecordCheck) {
    struct Case {
        const char* name;
        void (*change)(tagCanalData&);
        bool valid;
    };
    // Each row changes one field of a valid record, so a refusal can only come from that field.
    // Defect 9 passes and 10 fails, which fixes the upper bound. Clock variant 2 fails while 4
    // passes, so that check is not a plain upper limit.
    const Case cases[] = {
        {"default", [](tagCanalData&) {}, true},
        {"mode 3", [](tagCanalData& c) { c.usMode = 3; }, false},
        {"frame 5", [](tagCanalData& c) { c.usCycleStr = 5; }, false},
        {"line code 2", [](tagCanalData& c) { c.usLineCode = 2; }, false},
        {"defect 10", [](tagCanalData& c) { c.ins.usDefect = 10; }, false},
        {"defect 9", [](tagCanalData& c) { c.ins.usDefect = 9; }, true},
        {"sensitivity 2", [](tagCanalData& c) { c.usSens = 2; }, false},
        {"gain 4", [](tagCanalData& c) { c.usAmp = 4; }, false},
        {"clock source 4", [](tagCanalData& c) { c.bTrSinc = 4; }, false},
        {"clock variant 2", [](tagCanalData& c) { c.bIntSinc = 2; }, false},
        {"clock variant 4", [](tagCanalData& c) { c.bIntSinc = 4; }, true},
        {"pattern kind 8", [](tagCanalData& c) { c.usMPType = 8; }, false},
    };
    for (const Case& c : cases) {
        // A fresh record per row keeps one row's change from leaking into the next.
        tagCanalData cd = Port(1, 0, 2);
        c.change(cd);
        EXPECT_EQ(IsValidCanalData(cd), c.valid) << c.name;
    }
    tagTwoCanalData t{};
    t.snd.cSignal = -1;
    t.snd.cLevel = -100;
    EXPECT_TRUE(IsValidTwoCanalData(t));
    // The level stays at the accepted -100 while the signal goes to 8, so the signal alone causes
    // this refusal.
    t.snd.cSignal = 8;
    EXPECT_FALSE(IsValidTwoCanalData(t));
    t.snd.cSignal = 7;
    t.snd.cLevel = 64;
    EXPECT_FALSE(IsValidTwoCanalData(t));
}

TEST(CanalRecords, LiveCopyFollowsTheChannelUsage) {
    CCanalsSource src;
    src.m_CanalData[0] = Port(1, 0, 2);
    src.m_CanalData[0].usLineCode = 1;
    src.m_CanalData[1] = Port(1, 2, 4);
    src.m_CanalData[1].ins.usDefect = 6;
    src.m_CanalData[1].ins.usSendErrors = 0x21;
    struct Case {
        BYTE usage;
        int port;
        std::uint16_t on, frame, lineCode, defect;
    };
    // Columns are usage, port, then the expected on flag, framing, line code and defect. Usage 0
    // leaves only port 0 on, usage 1 only port 1. Under usage 2, port 1 takes framing 2 and line
    // code 1 from record 0 but keeps its own defect 6. Under usage 3 it shows its own framing 4
    // and line code 0.
    const Case cases[] = {
        {0, 0, 1, 2, 1, 0}, {0, 1, 0, 4, 0, 6}, {1, 0, 0, 2, 1, 0},
        {1, 1, 1, 4, 0, 6}, {2, 1, 1, 2, 1, 6}, {3, 1, 1, 4, 0, 6},
    };
    for (const Case& c : cases) {
        src.m_bCanals = c.usage;
        tagCanalData out{}, cmp{};
        // A start value that cannot pass for the expected 0: a live read has to write the second
        // itself.
        int second = 77;
        src.GetCanalData(c.port, true, &out, &cmp, second);
        SCOPED_TRACE(testing::Message() << "usage " << int(c.usage) << " port " << c.port);
        EXPECT_EQ(out.usON, c.on);
        EXPECT_EQ(out.usCycleStr, c.frame);
        EXPECT_EQ(out.usLineCode, c.lineCode);
        EXPECT_EQ(out.ins.usDefect, c.defect);
        // A live read has no earlier set-up to compare with, so both outputs must be identical and
        // no field can look changed.
        EXPECT_EQ(0, std::memcmp(&out, &cmp, sizeof out));
        EXPECT_EQ(second, 0);
    }
    EXPECT_EQ(src.m_CanalData[1].usON, 1); // the live record itself is unchanged
    // Usage 2 again, now with no comparison record. The error kinds 0x21 must come from port 1's
    // own record, like the defect, although the framing is taken from port 0.
    src.m_bCanals = 2;
    tagCanalData out{};
    int second = 0;
    src.GetCanalData(1, true, &out, nullptr, second);
    EXPECT_EQ(out.ins.usSendErrors, 0x21);
}

TEST(CanalRecords, SiSaAbcdAndPatternMasks) {
    HistorySource src;
    src.cur = Port(1, 2, 3);
    src.cur.cc.usSiSa[0] = 0x1F;
    src.cur.cc.usSiSa[3] = 0x7;
    src.cur.cc.bABCD[5] = 0x9;
    src.cur.cc.bABCD[16] = 0x3;
    src.cur.cc.uThroughMask = 0x00030003;
    src.cur.uMPTrTS = 0x10;
    src.prev = src.cur;
    // Only word 3 differs from the earlier record. It is therefore the one expected with the top
    // bit set: 0x7 becomes 0x8007, while the equal word 0 stays 0x1F.
    src.prev.cc.usSiSa[3] = 0x6;
    src.prev.cc.bABCD[5] = 0x1;
    src.prev.cc.bABCD[16] = 0x1;
    // Against 0x00030003 this differs in bits 0, 1, 16 and 17. Bits 0 and 16 are dropped, so bit 0
    // of the expected result comes from byte 16 and not from this mask.
    src.prev.cc.uThroughMask = 0x00000000;

    USHORT words[7] = {};
    EXPECT_EQ(src.GetSiSa(0, words, 100, false), 3);
    EXPECT_EQ(words[0], 0x1F);
    EXPECT_EQ(words[3], 0x8007);

    UINT mask = 0, changed = 0;
    int through = -1;
    BYTE abcd[32] = {};
    ASSERT_TRUE(src.GetABCD_34(0, mask, through, abcd, changed, 100, false));
    EXPECT_EQ(through, 1);
    EXPECT_EQ(mask, 0x00030003u);
    EXPECT_EQ(abcd[5], 0x9);
    // Bytes 5 and 16 (as bit 0), through-mode bits 1 and 17 (0 and 16 are no channels).
    EXPECT_EQ(changed, (1u << 5) | 1u | (1u << 1) | (1u << 17));
    // With equal records the result must be 0. `changed` still holds the bits of the previous
    // call, so the method has to reset it rather than add to it.
    src.prev = src.cur;
    ASSERT_TRUE(src.GetABCD_34(0, mask, through, abcd, changed, 100, false));
    EXPECT_EQ(changed, 0u);

    // Distinct fill values show which output is written. Only the transmit mask is set in the
    // record, so the result is 1 and `rc` keeps its 0xBBBB.
    UINT tr = 0xAAAA, rc = 0xBBBB;
    EXPECT_EQ(src.GetMP(0, tr, rc, 100, false), 1);
    EXPECT_EQ(tr, 0x10u);
    EXPECT_EQ(rc, 0xBBBBu);

    src.cur.usMode = 1; // receive only
    // The fill pattern must survive the call: on -1 the caller's words are left untouched.
    std::memset(words, 0xEE, sizeof words);
    EXPECT_EQ(src.GetSiSa(0, words, 100, false), -1);
    EXPECT_EQ(words[0], 0xEEEE);
    EXPECT_FALSE(src.GetABCD_34(0, mask, through, abcd, changed, 100, false));
    // The transmit mask 0x10 is still in the record, but a receive-only port does not count it.
    // The result is 2 for receive alone, not 3.
    src.cur.uMPRcTS = 0x4;
    EXPECT_EQ(src.GetMP(0, tr, rc, 100, false), 2);
    src.cur = Port(1, 0, 0); // unframed
    EXPECT_EQ(src.GetSiSa(0, words, 100, false), -1);
    // The port is framed now, yet the ABCD read still fails: framing 2 does not offer what framing
    // 3 did above.
    src.cur.usCycleStr = 2;
    EXPECT_FALSE(src.GetABCD_34(0, mask, through, abcd, changed, 100, false));

    // The base class with nothing overridden. The transmit words can be read live, while the print
    // texts give result 0 and no lines.
    CCanalsSource plain;
    UINT* ts = nullptr;
    plain.m_TwoCanalData.snd.uTrTS[1] = 5;
    EXPECT_EQ(plain.GetTwoTS_TR(&ts, 0, true), 0);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts[1], 5u);
    CStringArray lines;
    int second = 3;
    EXPECT_EQ(plain.GetCanalTextsPrint(0, 40, &lines, second), 0);
    EXPECT_EQ(lines.GetSize(), 0);
}

TEST(SetupRules, TimeSlotsReservedByTheFrameStructure) {
    struct Case {
        const char* name;
        std::uint16_t frame;
        std::int16_t rcCanal, rcTS;
        std::int8_t signal;
        bool reset;
        std::int16_t expRcCanal, expRcTS;
        std::uint32_t expTr, expMPTr, expMPRc;
    };
    // `some` has bits 0, 1 and 16 set, which are the two slots a frame may reserve plus one
    // ordinary slot. Framings 3 and 4 clear bits 0 and 16 and leave 0x2. Framings 1 and 2 clear
    // only bit 0 and leave 0x00010002.
    const std::uint32_t all = 0xFFFFFFFFu, some = 0x00010003u;
    const Case cases[] = {
        {"unframed", 0, 1, 5, 2, false, 0, 255, 0, all, all},
        {"unframed other port", 0, 2, 5, -1, false, 2, 5, some, all, all},
        {"CAS on slot 16", 3, 1, 16, 2, false, 0, 255, 0x00000002u, 0x2u, 0x2u},
        {"CAS on slot 5", 4, 1, 5, 2, false, 1, 5, 0x00000002u, 0x2u, 0x2u},
        {"31 channels on slot 0", 1, 1, 0, 2, false, 0, 255, 0x00010002u, 0x00010002u, 0x00010002u},
        {"31 channels, signal off", 2, 1, 16, -1, false, 1, 16, some, 0x00010002u, 0x00010002u},
        {"pattern reset", 2, 1, 9, 2, true, 1, 9, 0x00010002u, 0x00010002u, 0x00010002u},
    };
    for (const Case& c : cases) {
        CMainSource ms;
        ms.m_CanalData[0] = Port(1, 0, c.frame);
        ms.m_CanalData[0].uMPTrTS = some;
        // In the reset row the receive mask starts as 0x7. Clearing bit 0 would give 0x6, but
        // 0x00010002 is expected, so a reset replaces the receive mask with the transmit one.
        ms.m_CanalData[0].uMPRcTS = c.reset ? 0x7u : some;
        ms.m_CanalData[0].usMPType = 1;
        ms.m_CanalData[0].sMPTrInv = 1;
        // The receive channel counts from 1, so 1 means port 0 and 2 leaves the tap to the other
        // port. A tap on a reserved slot is dropped to channel 0, slot 255, and so is one on an
        // unframed port.
        ms.m_TwoCanalData.snd.sRcCanal = c.rcCanal;
        ms.m_TwoCanalData.snd.sRcTS = c.rcTS;
        // With the signal at -1 the voice transmit word is not touched, even where it holds
        // reserved slots. The pattern masks are corrected all the same.
        ms.m_TwoCanalData.snd.cSignal = c.signal;
        ms.m_TwoCanalData.snd.uTrTS[0] = some;
        ms.CheckTimeSlots(0, c.reset);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ms.m_TwoCanalData.snd.sRcCanal, c.expRcCanal);
        EXPECT_EQ(ms.m_TwoCanalData.snd.sRcTS, c.expRcTS);
        EXPECT_EQ(ms.m_TwoCanalData.snd.uTrTS[0], c.expTr);
        EXPECT_EQ(ms.m_CanalData[0].uMPTrTS, c.expMPTr);
        EXPECT_EQ(ms.m_CanalData[0].uMPRcTS, c.expMPRc);
        if (c.reset) {
            EXPECT_EQ(ms.m_CanalData[0].usMPType, 3);
            EXPECT_EQ(ms.m_CanalData[0].sMPTrInv, 0);
        }
    }
    CMainSource off;
    // A port that is off is skipped altogether: neither the missing framing nor the requested
    // reset alters its mask.
    off.m_CanalData[0] = Port(0, 0, 0);
    off.m_CanalData[0].uMPTrTS = 5;
    off.CheckTimeSlots(0, true);
    EXPECT_EQ(off.m_CanalData[0].uMPTrTS, 5u);
}

TEST(SetupRules, VoiceTransmitFollowsThePortsThatCanSend) {
    struct Case {
        BYTE usage;
        std::uint16_t aOn, aMode, bOn, bMode;
        std::uint32_t a, b;
        bool result;
        std::uint32_t expA, expB;
        std::int8_t expSignal;
    };
    // Columns are usage, on and mode of A and B, the two transmit words, then the result and the
    // expected words and signal. If both ports can send and both words are set, A's word wins. The
    // result is true when a word had to be dropped while some port can send. It is false when none
    // can, although both words are then cleared and the signal goes to -1.
    const Case cases[] = {
        {3, 0, 0, 0, 0, 1, 1, false, 0, 0, -1},  // nobody can send
        {3, 1, 1, 1, 1, 1, 1, false, 0, 0, -1},  // both receive only
        {3, 1, 0, 1, 0, 1, 1, true, 1, 0, 2},    // both can, both words
        {3, 1, 0, 1, 0, 1, 0, false, 1, 0, 2},
        {3, 1, 0, 0, 0, 0, 1, true, 0, 0, 2},    // only A can, B's word goes
        {3, 0, 0, 1, 0, 1, 1, true, 0, 1, 2},    // only B can, A's word goes
        {3, 0, 0, 1, 0, 0, 1, false, 0, 1, 2},
        {2, 1, 0, 0, 0, 1, 1, true, 1, 0, 2},    // A=B: B can exactly when A can
    };
    for (const Case& c : cases) {
        CMainSource ms;
        ms.m_bCanals = c.usage;
        ms.m_CanalData[0] = Port(c.aOn, c.aMode, 2);
        ms.m_CanalData[1] = Port(c.bOn, c.bMode, 2);
        ms.m_TwoCanalData.snd.cSignal = 2;
        ms.m_TwoCanalData.snd.uTrTS[0] = c.a;
        ms.m_TwoCanalData.snd.uTrTS[1] = c.b;
        EXPECT_EQ(ms.CheckSinMicTr(), c.result);
        EXPECT_EQ(ms.m_TwoCanalData.snd.uTrTS[0], c.expA);
        EXPECT_EQ(ms.m_TwoCanalData.snd.uTrTS[1], c.expB);
        EXPECT_EQ(ms.m_TwoCanalData.snd.cSignal, c.expSignal);
    }
}

TEST(SetupRules, ImpairmentBlockIsNormalised) {
    CMainSource ms;
    ms.m_bCanals = 0;
    ms.m_CanalData[0] = Port(1, 0, 2);
    ms.m_CanalData[0].bIntSinc = 4;
    ms.m_TwoCanalData.dist.usJitterON = 1;
    ms.m_TwoCanalData.dist.uDACType = 3;
    // False means the block had to be corrected. The work channel goes from 0 to 1, the slip
    // reference from 0 to 65536 and the DAC type from 3 to 0.
    EXPECT_FALSE(ms.CheckDS());
    EXPECT_EQ(ms.m_TwoCanalData.dist.usCanals, 1);
    EXPECT_EQ(ms.m_TwoCanalData.dist.usJitterON, 1);
    EXPECT_EQ(ms.m_TwoCanalData.dist.usWorkCanal, 1);
    EXPECT_EQ(ms.m_TwoCanalData.dist.uSlipRef, 65536u);
    EXPECT_EQ(ms.m_TwoCanalData.dist.uDACType, 0u);
    EXPECT_TRUE(ms.CheckDS()); // a second pass changes nothing

    ms.m_CanalData[0].bIntSinc = 0; // no port qualifies: jitter off
    EXPECT_FALSE(ms.CheckDS());
    EXPECT_EQ(ms.m_TwoCanalData.dist.usJitterON, 0);
    EXPECT_EQ(ms.m_TwoCanalData.dist.usCanals, 0);

    CMainSource both;
    both.m_bCanals = 2;
    both.m_CanalData[0] = Port(1, 1, 2); // A receive only: B reads A, nobody qualifies
    both.m_CanalData[1] = Port(1, 0, 2);
    // B's own record would qualify by mode and clock variant, but usage 2 makes A's record decide,
    // so the channel mask stays 0.
    both.m_CanalData[1].bIntSinc = 4;
    both.m_TwoCanalData.dist.uDACType = 2;
    both.m_TwoCanalData.dist.usWorkCanal = 0;
    both.CheckDS();
    EXPECT_EQ(both.m_TwoCanalData.dist.usCanals, 0);
    EXPECT_EQ(both.m_TwoCanalData.dist.usWorkCanal, 1);
    EXPECT_EQ(both.m_TwoCanalData.dist.uDACType, 2u); // kept: A is receive only
    EXPECT_TRUE(both.JamIsPossible());
}

TEST(SetupRules, InsertionFollowsFramingAndPattern) {
    CMainSource ms;
    ms.m_bCanals = 3;
    ms.m_CanalData[0] = Port(1, 1, 2); // receive only: skipped
    ms.m_CanalData[0].ins.usDefect = 3;
    ms.m_CanalData[0].ins.usSendErrorsON = 1;
    ms.m_CanalData[1] = Port(1, 1, 2);
    ms.m_CanalData[1].ins.usSendErrorsON = 2;
    // Taken before the call. The byte comparison below then proves that the error switch is the
    // only thing changed in a receive-only port, with defect 3 still stored.
    const tagCanalData a = ms.m_CanalData[0];
    ms.CheckDefErr();
    EXPECT_EQ(ms.m_CanalData[0].ins.usDefect, 3);
    EXPECT_EQ(ms.m_CanalData[0].ins.usSendErrorsON, 0);
    EXPECT_EQ(ms.m_CanalData[1].ins.usSendErrorsON, 0);
    tagCanalData expected = a;
    expected.ins.usSendErrorsON = 0;
    EXPECT_EQ(0, std::memcmp(&expected, &ms.m_CanalData[0], sizeof expected));

    CMainSource unframed;
    unframed.m_bCanals = 0;
    unframed.m_CanalData[0] = Port(1, 0, 0);
    unframed.m_CanalData[0].ins.usDefect = 8; // PL without a transmitted pattern
    unframed.m_CanalData[0].ins.usSendErrors = 0x3F;
    unframed.m_CanalData[0].ins.usSendErrorsON = 1;
    // The pair 5 and 6 is put back to 1 and 3. The error switch stays on, because one error kind
    // is left to insert.
    unframed.m_CanalData[0].ins.bErrRate[4][0] = 5;
    unframed.m_CanalData[0].ins.bErrRate[4][1] = 6;
    unframed.CheckDefErr();
    EXPECT_EQ(unframed.m_CanalData[0].ins.usDefect, 0);
    // Unframed without a pattern keeps only code errors.
    EXPECT_EQ(unframed.m_CanalData[0].ins.usSendErrors, 0x02);
    EXPECT_EQ(unframed.m_CanalData[0].ins.bErrRate[4][0], 1);
    EXPECT_EQ(unframed.m_CanalData[0].ins.bErrRate[4][1], 3);
    EXPECT_EQ(unframed.m_CanalData[0].ins.usSendErrorsON, 1);
}

TEST(SetupRules, GatesOfTheBitTestsAndFrameView) {
    CMainSource ms;
    BYTE mode = 1;
    // The source reads the mode through this pointer, so assigning `mode` below takes effect
    // without another call.
    ms.m_pMode = &mode;
    ms.m_bCanals = 3;
    ms.m_CanalData[0] = Port(1, 0, 3);
    ms.m_CanalData[1] = Port(1, 1, 2);
    EXPECT_EQ(ms.fTestABCDCanals(false, true, -9), 1);
    // B is receive only, so it counts only when the first argument is true: 1 here, 3 in the next
    // call.
    EXPECT_EQ(ms.fTestSISACanals(false, true, -9), 1);
    EXPECT_EQ(ms.fTestSISACanals(true, true, -9), 3);
    EXPECT_EQ(ms.fViewCycleIsPossible(true, 0), 3);
    ms.m_bCanals = 2; // B mirrors A, counted only with the any-mode flag
    EXPECT_EQ(ms.fTestABCDCanals(false, true, -9), 1);
    // B's own framing is 2, yet it counts here because usage 2 judges it by A's framing 3.
    EXPECT_EQ(ms.fTestABCDCanals(true, true, -9), 3);
    EXPECT_TRUE(ms.bTestABCDIsPossible(false, false, 0));
    ms.SetCanalsON();
    EXPECT_EQ(ms.m_CanalData[1].usON, 1);
    ms.m_bCanals = 1;
    // Unlike the live copy, this writes the on flags into the records themselves. Usage 1 turns A
    // off.
    ms.SetCanalsON();
    EXPECT_EQ(ms.m_CanalData[0].usON, 0);
    mode = 4; // a stored session: no live bit tests
    EXPECT_EQ(ms.fTestABCDCanals(true, true, -9), 0);
    EXPECT_FALSE(ms.bViewCycleIsPossible(0));
    EXPECT_TRUE(ms.CheckBothCanalData());
    // A variant the record check refuses. One bad port is enough to fail the check of both.
    ms.m_CanalData[1].bIntSinc = 2;
    EXPECT_FALSE(ms.CheckBothCanalData());

    ms.m_CanalData[0] = Port(1, 1, 2);
    ms.m_CanalData[0].uMPTrTS = 9;
    ms.m_CanalData[0].sMPTrInv = 1;
    // A receive-only port has nothing to transmit, so its pattern slots and the inversion are
    // cleared.
    ms.CheckTransmit(0);
    EXPECT_EQ(ms.m_CanalData[0].uMPTrTS, 0u);
    EXPECT_EQ(ms.m_CanalData[0].sMPTrInv, 0);
}
