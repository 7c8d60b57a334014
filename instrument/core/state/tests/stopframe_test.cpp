/*
 * Checks how a stop frame collects its parts: cycle blocks, signal, monitor frames and pulse.
 * Cycle, signal and monitor data are taken only while StartWrite has opened their bits in the
 * write mask, and StopWrite closes them again; pulse data needs no open mask. StartStopFrame
 * brings a new header and, depending on the mask, keeps or drops what was collected. The last two
 * tests go through the central state of GlobalsHost, which reaches the stop frame by its
 * m_pStopFrame pointer.
 */
#include "globals_host.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

tagSTOPFRAME_HeaderS Header(int second) {
    tagSTOPFRAME_HeaderS h{};
    h.iSec = second;
    h.bCycleCanal = 1;
    return h;
}

// A block filled with one value lets a test look at its last byte and know that the copy reached
// the end.
std::vector<BYTE> Block(BYTE fill) {
    return std::vector<BYTE>(SF_CYCLE_BYTES, fill);
}

TEST(StopFrame, EmptyAfterLoad) {
    CStopFrame sf;
    EXPECT_EQ(sf.GetCyclePtr(0), nullptr);
    EXPECT_EQ(sf.StopFrameSec(), 0);
    EXPECT_EQ(sf.StopViewCycleCanal(), 1);
    EXPECT_EQ(sf.GetCanalData(0), nullptr);
    EXPECT_EQ(sf.GetTwoCanalData(), nullptr);
    // 255 stands for a canal without data, to be told apart from the on value 1 met further down.
    EXPECT_EQ(sf.CanalIsOn(1), 255);
    EXPECT_EQ(sf.GetWriteMask(), 0u);
    EXPECT_FALSE(sf.PulseExists());
    bool exists = true;
    EXPECT_EQ(sf.GetMonitorFramePtr(0, &exists), nullptr);
    EXPECT_FALSE(exists);
    EXPECT_NE(sf.GetMonitorFramePtr(0), nullptr); // without the flag: the address all the same
}

TEST(StopFrame, CycleBlocksFollowTheirKindAndStatus) {
    struct Case {
        UINT kind;
        BYTE status;
        WORD view;
        UINT bit;
        bool visible;
    };
    // Kinds 8, 7 and 6 go to views 0, 1 and 2, whose content bits are 2 shifted left by the view:
    // 0x02, 0x04, 0x08. Kind 5 shares view 0 with kind 8. With status 3 the block is accepted and
    // its bit set, but GetCyclePtr hides it.
    const Case cases[] = {
        {8, 0, 0, 0x02, true},  {7, 0, 1, 0x04, true}, {6, 0, 2, 0x08, true},
        {7, 3, 1, 0x04, false}, {5, 0, 0, 0x02, true},
    };
    for (const Case& c : cases) {
        CStopFrame sf;
        const auto block = Block(BYTE(c.kind));
        EXPECT_FALSE(sf.AddCycleData(c.kind, block.data(), c.status)) << "mask 0 refuses";
        sf.StartWrite();
        ASSERT_TRUE(sf.AddCycleData(c.kind, block.data(), c.status));
        EXPECT_EQ(sf.GetContent(), c.bit);
        BYTE* p = sf.GetCyclePtr(c.view);
        EXPECT_EQ(p != nullptr, c.visible) << c.kind;
        if (p) {
            EXPECT_EQ(p[SF_CYCLE_BYTES - 1], BYTE(c.kind));
        }
        // There are views 0 to 2 only, so 3 gives null even after a block was stored.
        EXPECT_EQ(sf.GetCyclePtr(3), nullptr);
    }
}

TEST(StopFrame, LateMaskTakesOnlyTheLateParts) {
    CStopFrame sf;
    const tagSTOPFRAME_HeaderS h5 = Header(5);
    sf.StartStopFrame(&h5);
    sf.StartWrite();
    // IsWriting leaves out the late bits 0xA0, so it shows 0x5F here and falls to 0 after
    // StopWrite(false), although the mask is still 0xA0.
    EXPECT_EQ(sf.IsWriting(), 0x5Fu);
    sf.StopWrite(false);
    EXPECT_EQ(sf.GetWriteMask(), 0xA0u);
    EXPECT_EQ(sf.IsWriting(), 0u);
    const std::vector<short> signal(SF_SIGNAL_SAMPLES, 3);
    const BYTE monitor[48] = {};
    // The signal has content bit 0x40 and cycle kind 8 has 0x02; neither is in 0xA0, so both are
    // refused, as is the monitor frame.
    EXPECT_FALSE(sf.AddSignalData(signal.data()));
    EXPECT_FALSE(sf.AddMonitorFrame(monitor));
    EXPECT_FALSE(sf.AddCycleData(8, Block(1).data(), 0));
    // With true the late bits are closed too, and nothing is left open.
    sf.StopWrite(true);
    EXPECT_EQ(sf.GetWriteMask(), 0u);
}

TEST(StopFrame, RestartKeepsCollectedPartsOnlyWhileWriting) {
    CStopFrame sf;
    sf.StartWrite();
    const std::vector<short> signal(SF_SIGNAL_SAMPLES, 9);
    ASSERT_TRUE(sf.AddSignalData(signal.data()));
    const tagSTOPFRAME_HeaderS h10 = Header(10);
    // The mask is still open, so the new header is taken while the signal stays: content 0x40 with
    // second 10.
    sf.StartStopFrame(&h10);
    EXPECT_EQ(sf.GetContent(), 0x40u);
    EXPECT_EQ(sf.GetSignalHeaderPtr()->iSec, 10);
    ASSERT_NE(sf.GetSignalPtr(), nullptr);
    EXPECT_EQ(sf.GetSignalPtr()[7999], 9);
    sf.StopWrite(true);
    const tagSTOPFRAME_HeaderS h11 = Header(11);
    // With the mask closed first, the same call starts from nothing and the signal pointer becomes
    // null.
    sf.StartStopFrame(&h11);
    EXPECT_EQ(sf.GetContent(), 0u);
    EXPECT_EQ(sf.GetSignalPtr(), nullptr);
}

TEST(StopFrame, PulseIsStoredWithItsArray) {
    CStopFrame sf;
    // The record is the result part with the point values right behind it. The 32-bit word at byte
    // 132 is the place of a pointer: non-zero says that the array is there, and in the stored copy
    // it is the distance from the record's start to the array.
    std::vector<BYTE> record(SF_PULSE_RESULT_BYTES + SF_PULSE_POINTS_BYTES, 0);
    const std::uint32_t mark = SF_PULSE_RESULT_BYTES;
    std::memcpy(record.data() + 132, &mark, 4);
    record[0] = 0x11;
    record[SF_PULSE_RESULT_BYTES] = 0x22;
    const std::vector<WORD> samples(SF_PULSE_SAMPLES, 0x3333);
    const auto* result = reinterpret_cast<const tagADCResult*>(record.data());

    // A zero word means no array, and such a record is refused like a null one.
    std::vector<BYTE> noArray = record;
    std::memset(noArray.data() + 132, 0, 4);
    EXPECT_FALSE(sf.AddPulseData(reinterpret_cast<const tagADCResult*>(noArray.data()), samples.data()));
    EXPECT_FALSE(sf.AddPulseData(nullptr, samples.data()));

    ASSERT_TRUE(sf.AddPulseData(result, samples.data())); // no write-mask test
    EXPECT_TRUE(sf.PulseExists());
    const BYTE* stored = reinterpret_cast<const BYTE*>(sf.GetADCPtrPS());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored[0], 0x11);
    // Read as an offset, the stored word leads to the first array byte, 0x22.
    std::uint32_t placeholder = 0;
    std::memcpy(&placeholder, stored + 132, 4);
    EXPECT_EQ(stored + placeholder, stored + SF_PULSE_RESULT_BYTES);
    EXPECT_EQ(stored[placeholder], 0x22);
    EXPECT_EQ(sf.GetADCPtrSG()[2047], 0x3333);

    // A record read from a file may hold anything non-zero in its pointer
    // word: the values are still taken right behind it, and the stop frame's
    // copy gets the mark 140 again.
    for (std::uint32_t fileMark : {1u, 0x8000u, 0xFFFFFFFFu}) {
        std::vector<BYTE> fromFile = record;
        std::memcpy(fromFile.data() + 132, &fileMark, 4);
        // Marks the last byte of the array, to prove below that all of it was copied.
        fromFile[SF_PULSE_RESULT_BYTES + SF_PULSE_POINTS_BYTES - 1] = 0x44;
        ASSERT_TRUE(sf.AddPulseData(reinterpret_cast<const tagADCResult*>(fromFile.data()), samples.data()))
            << fileMark;
        const BYTE* copy = reinterpret_cast<const BYTE*>(sf.GetADCPtrPS());
        std::memcpy(&placeholder, copy + 132, 4);
        EXPECT_EQ(placeholder, 140u) << fileMark;
        EXPECT_EQ(copy[140], 0x22) << fileMark;
        EXPECT_EQ(copy[140 + SF_PULSE_POINTS_BYTES - 1], 0x44) << fileMark;
    }
}

TEST(StopFrame, MonitorFrameGivesTheCASValue) {
    struct Case {
        short canal, slot;
        std::int8_t signal;
        BYTE flagByte;
        short cas; // -1: none
    };
    // Frame A holds 0xAB at byte 1, frame B 0xCD at byte 1.
    const Case cases[] = {
        {1, 1, 0, 0, 0x0A},                     // slot 1: high half
        {1, 17, 0, 0, 0x0B},                    // slot 17: byte 1, low half
        {2, 17, 0, 0, 0x0D}, {1, 1, 0, 1, -1},  // the frame's flag bit: no value
        {3, 1, 0, 0, -1},                       // no such monitor frame
        {1, 1, 6, 0, 0x77},                     // P.862 signal: left as it was
    };
    for (const Case& c : cases) {
        CStopFrame sf;
        tagSTOPFRAME_HeaderS h = Header(1);
        h.tcd.snd.sRcCanal = c.canal;
        h.tcd.snd.sRcTS = c.slot;
        h.tcd.snd.cSignal = c.signal;
        sf.StartStopFrame(&h);
        // Set after StartStopFrame, which takes over the header, and before AddMonitorFrame: a row
        // that ends with 0x77 proves that the value was not touched, and -1 that it was cleared.
        sf.GetSignalHeaderPtr()->sCAS = 0x77;
        sf.StartWrite();
        BYTE frames[48] = {};
        frames[1] = 0xAB;
        frames[24 + 1] = 0xCD;
        frames[23] = c.flagByte;
        frames[24 + 23] = c.flagByte;
        ASSERT_TRUE(sf.AddMonitorFrame(frames));
        EXPECT_EQ(sf.GetSignalHeaderPtr()->sCAS, c.cas) << c.canal << "/" << c.slot;
        bool exists = false;
        // The frames count as present in every row, including those that yield no value.
        EXPECT_NE(sf.GetMonitorFramePtr(1, &exists), nullptr);
        EXPECT_TRUE(exists);
    }
}

TEST(StopFrame, HeldPictureFromTheCentralState) {
    q5::ScopedManualClock clock;
    GlobalsHost h;
    CStopFrame sf;
    h.g.m_pStopFrame = &sf;
    h.host.bCanals = 2;
    // Usage 2 is what makes A's set-up fill B's slot; B's own usCycleStr of 1 must not show up.
    h.host.usCycleCanal = 2;
    h.source.m_CanalData[0].usON = 1;
    h.source.m_CanalData[0].usCycleStr = 4;
    h.source.m_CanalData[1].usCycleStr = 1;
    h.g.m_DefectHand = 4;
    h.g.m_ErrorHand = 5;
    ::GetLocalTime(&h.measStart);
    // The start time was read just before, so 90000 ms later the stop frame must lie at second 90.
    clock.Advance(90 * 1000);

    h.g.StartStopFrame();
    EXPECT_EQ(sf.StopFrameSec(), 90);
    EXPECT_EQ(sf.GetCanalData(1)->usCycleStr, 4); // usage 2: A's set-up in B's slot
    EXPECT_EQ(sf.CanalIsOn(1), 1);
    EXPECT_EQ(sf.GetHandState()->usDefect, 4);
    EXPECT_EQ(sf.GetHandState()->usError, 5);
    EXPECT_EQ(sf.StopViewCycleCanal(), 2);
    EXPECT_EQ(sf.CanalsVersion(), 2);
    EXPECT_EQ(sf.ViewCycleTypeStruct(), 4);

    // Recording (not a cable kind): the recording's second and time.
    h.Kind(3);
    h.g.m_Recording = 2;
    // 125 seconds after 10:00:00 is 10:02:05, hence minute 2 and second 5 below; the 90 seconds of
    // the measurement no longer count.
    h.liveStart = SYSTEMTIME{2026, 5, 0, 1, 10, 0, 0, 0};
    h.g.m_LiveSec = 125;
    h.g.StartStopFrame();
    EXPECT_EQ(sf.StopFrameSec(), 125);
    EXPECT_EQ(sf.SysTimeStopFrame()->wMinute, 2);
    EXPECT_EQ(sf.SysTimeStopFrame()->wSecond, 5);
    EXPECT_EQ(sf.GetSignalHeaderPtr()->iSec, 125);
}

TEST(StopFrame, CASOfTheLatestSetUp) {
    GlobalsHost h;
    CStopFrame sf;
    h.g.m_pStopFrame = &sf;
    // Starts at 0 so that the -1 expected before any canal is set up must have been written by the
    // call.
    short value = 0;
    h.g.GetCASFromStopFr(value);
    EXPECT_EQ(value, -1);
    h.source.m_TwoCanalData.snd.sRcCanal = 2;
    h.source.m_TwoCanalData.snd.sRcTS = 3;
    // Canal 2 is frame index 1. The test writes into the frame in place, without any write mask;
    // slot 3 takes the high half of byte 3, so 0x90 gives 9.
    BYTE* frameB = reinterpret_cast<BYTE*>(sf.GetMonitorFramePtr0(1));
    frameB[3] = 0x90;
    h.g.GetCASFromStopFr(value);
    EXPECT_EQ(value, 9);
    // The flag bit in byte 23 makes the value invalid, and the 9 from before must be replaced.
    frameB[23] = 1;
    h.g.GetCASFromStopFr(value);
    EXPECT_EQ(value, -1);
}

} // namespace
