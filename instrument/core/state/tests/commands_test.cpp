/*
 * Drives the commands CGlobals sends to the acquisition thread and checks the messages and the
 * bytes they carry. The fixture registers a thread object bearing the test thread's own id, so
 * what is posted lands in a queue that Take can read back. Open has to run before a command can
 * get through; Body then reads a message's heap copy, which stays valid until Drain frees it. The
 * last two tests need no thread and check the ADC, jitter and indicator blocks directly.
 */
#include "globals_host.h"

#include "CommonFTDI.h"
#include "ModuleIdentity.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// lParam is usually the address of a heap copy, but some messages carry a plain value in it; Drain
// has to tell the two apart.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The acquisition thread's queue is the test thread's own: the commands
// are read back from it.
class AcquisitionFixture : public ::testing::Test {
protected:
    // Static so that the create operation, a lambda without captures, can return it.
    static inline CWinThread* s_thread = nullptr;

    void SetUp() override {
        CommonFTDI::ResetRegistry();
        s_thread = new CWinThread;
        // Thread messages are addressed by this id, so the commands arrive in the queue of the
        // running test.
        s_thread->m_nThreadID = ::GetCurrentThreadId();
        CommonFTDI::ThreadOps ops;
        ops.create = [](tagOpenFTDIStruct&) { return s_thread; };
        // The thread object is created but not started, so nothing else would signal the event;
        // setting it at once lets a wait on it end.
        ops.setCloseEvent = [](CWinThread*, HANDLE event) { ::SetEvent(event); };
        CommonFTDI::SetThreadOps(ops);
        // Source and host must name the same channel usage; the table test below changes both
        // together too.
        h.source.m_bCanals = h.host.bCanals = 3;
        for (int p = 0; p < 2; ++p) {
            // A and B get different marks (10 and 11, 0x50 and 0x51), so a body built from the
            // wrong channel shows up in the comparison.
            tagCanalData& cd = h.source.m_CanalData[p];
            cd.usON = 1;
            cd.usCycleStr = WORD(10 + p);  // marks the set-up
            cd.cc.usFill = WORD(0x50 + p); // marks the cycle-control part
        }
        h.source.m_TwoCanalData.snd.sRcCanal = 2;
        h.source.m_TwoCanalData.snd.usFreq1 = 1020;
    }
    // Copies are freed first, and the registry is reset before the thread object it was given is
    // deleted.
    void TearDown() override {
        Drain();
        CommonFTDI::ResetRegistry();
        CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
        delete s_thread;
        s_thread = nullptr;
    }

    // Sets the open flag by hand after the thread is registered, as the commands test both. The
    // final Drain drops what opening has queued, so a test counts only its own messages.
    void Open() {
        tagOpenFTDIStruct open{};
        open.bOk = 1;
        ASSERT_TRUE(h.g.OpenFTDIThread(&open));
        h.g.m_FTDIOpen = 1;
        Drain();
    }
    // Thread messages now queued; the copies are kept for Body and freed by Drain.
    std::vector<Posted> Take() {
        std::vector<Posted> out;
        MSG msg;
        // A window handle of -1 makes PeekMessage return thread messages only and leave window
        // messages alone.
        while (::PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
            out.push_back({msg.message, msg.wParam, msg.lParam});
        for (const Posted& p : out)
            m_copies.push_back(p);
        return out;
    }
    // The caller must ask for no more bytes than the command copied, and must do so before Drain.
    static Bytes Body(const Posted& p, std::size_t size) {
        const BYTE* b = reinterpret_cast<const BYTE*>(p.lParam);
        return Bytes(b, b + size);
    }
    void Drain() {
        Take();
        // The three messages left out do not carry a malloc block in lParam; WM_FTDI_UPDATE_CYCLE,
        // for one, holds the channel number 2 there. WM_FTDI_HAND_STATE needs no exception, since
        // its lParam is 0 and freeing null does nothing.
        for (const Posted& p : m_copies)
            if (p.message != WM_FTDI_UPDATE_CYCLE && p.message != WM_BASE_DESTROY &&
                p.message != WM_FTDI_STATE)
                std::free(reinterpret_cast<void*>(p.lParam));
        m_copies.clear();
    }
    static Bytes Of(const void* p, std::size_t size) {
        const BYTE* b = static_cast<const BYTE*>(p);
        return Bytes(b, b + size);
    }
    static Bytes Cat(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    GlobalsHost h;

private:
    std::vector<Posted> m_copies;
};

// Open is deliberately not called. Both forms are refused, the record with a size and the plain
// value with size 0.
TEST_F(AcquisitionFixture, WithoutAThreadNothingIsSentAndTheCopyIsFreed) {
    const BYTE record[16] = {1, 2, 3};
    EXPECT_FALSE(
        h.g.SendToFTDIThread(WM_FTDI_ADC_CONTROL, 0, reinterpret_cast<LPARAM>(record), sizeof record));
    EXPECT_FALSE(h.g.SendToFTDIThread(WM_FTDI_HAND_STATE, 0x50004, 0, 0));
    EXPECT_TRUE(Take().empty());
}

TEST_F(AcquisitionFixture, HeapCopyTravelsToTheThread) {
    Open();
    BYTE record[16] = {1, 2, 3};
    EXPECT_TRUE(
        h.g.SendToFTDIThread(WM_FTDI_ADC_CONTROL, 7, reinterpret_cast<LPARAM>(record), sizeof record));
    EXPECT_TRUE(h.g.SendToFTDIThread(WM_FTDI_HAND_STATE, 0x50004, 0, 0));
    record[0] = 99; // the sender's record is not the copy
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_ADC_CONTROL));
    EXPECT_EQ(posted[0].wParam, 7u);
    EXPECT_NE(posted[0].lParam, reinterpret_cast<LPARAM>(record));
    EXPECT_EQ(Body(posted[0], 3), (Bytes{1, 2, 3}));
    // With size 0 no copy is made: lParam stays 0 and the value travels in wParam.
    EXPECT_EQ(posted[1].lParam, 0);
    EXPECT_EQ(posted[1].wParam, 0x50004u);
    h.g.CloseFTDI_Thread();
    h.g.m_FTDIOpen = 0;
    EXPECT_FALSE(
        h.g.SendToFTDIThread(WM_FTDI_ADC_CONTROL, 7, reinterpret_cast<LPARAM>(record), sizeof record));
}

TEST_F(AcquisitionFixture, SetUpBlocksFollowTheChannelUsage) {
    Open();
    // 148 bytes is one whole channel set-up, 64 its cycle-control part and 24 the sound part of
    // the two-channel data.
    const Bytes a = Of(&h.source.m_CanalData[0], 148), b = Of(&h.source.m_CanalData[1], 148);
    const Bytes ccA = Of(&h.source.m_CanalData[0].cc, 64), ccB = Of(&h.source.m_CanalData[1].cc, 64);
    const Bytes snd = Of(&h.source.m_TwoCanalData.snd, 24);
    struct Case {
        const char* name;
        BYTE usage;
        int op; // 0 plug-in, 1 test signal, 2 cycle control, 3 sound reset
        BYTE bits;
        UINT message;
        WPARAM wParam;
        Bytes body;
    };
    // Bits 0x01 and 0x02 select the channels, 0x10 the sound. Under usage 2, B equals A, so 0x01
    // is sent as 0x03 with A twice, while 0x02 still sends B alone. UpdateCycleControl drops the
    // sound bit (0x13 becomes 0x03). ResetSound keeps it and puts the sound first: 0x12 gives 24 +
    // 64 = 88 bytes.
    const Case cases[] = {
        {"usage 2, A", 2, 0, 0x01, WM_FTDI_PLUGIN_DATA, 0x03, Cat(a, a)},
        {"usage 2, B alone", 2, 0, 0x02, WM_FTDI_PLUGIN_DATA, 0x02, b},
        {"test signal A,B", 3, 1, 0x03, WM_FTDI_TEST_SIGNAL, 0x03, Cat(a, b)},
        {"cycle control 0x13", 3, 2, 0x13, WM_FTDI_CYCLE_CONTROL, 0x03, Cat(ccA, ccB)},
        {"cycle control usage 2", 2, 2, 0x01, WM_FTDI_CYCLE_CONTROL, 0x03, Cat(ccA, ccA)},
        {"sound only", 3, 3, 0x10, WM_FTDI_CYCLE_CONTROL, 0x10, snd},
        {"sound and B", 2, 3, 0x12, WM_FTDI_CYCLE_CONTROL, 0x12, Cat(snd, ccB)},
    };
    for (const Case& c : cases) {
        h.host.bCanals = h.source.m_bCanals = c.usage;
        switch (c.op) {
        case 0:
            // The second argument picks the message: 1 for plug-in data, 0 for the test signal,
            // with the same body layout.
            h.g.UpdatePlugInOrTestSignalData(c.bits, 1);
            break;
        case 1:
            h.g.UpdatePlugInOrTestSignalData(c.bits, 0);
            break;
        case 2:
            h.g.UpdateCycleControl(c.bits);
            break;
        default:
            h.g.ResetSound(c.bits);
            break;
        }
        const auto posted = Take();
        // Two channels still travel in one message. The assertion stops the test before posted[0]
        // is read from an empty list.
        ASSERT_EQ(posted.size(), 1u) << c.name;
        EXPECT_EQ(posted[0].message, c.message) << c.name;
        EXPECT_EQ(posted[0].wParam, c.wParam) << c.name;
        EXPECT_EQ(Body(posted[0], c.body.size()), c.body) << c.name;
    }
    // Nothing selected, or the thread flag clear: nothing is sent.
    h.g.UpdatePlugInOrTestSignalData(0x10, 1);
    // 0x10 names no channel, and this command ignores the sound bit, so nothing is left to send.
    h.g.UpdateCycleControl(0x10);
    h.g.ResetSound(0);
    h.g.m_FTDIOpen = 0;
    h.g.UpdatePlugInOrTestSignalData(0x03, 1);
    h.g.ResetSound(0x13);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AcquisitionFixture, SmallCommands) {
    q5::ScopedManualClock clock(5000);
    Open();
    h.host.usCycleCanal = 2;
    h.g.UpdateCycle();
    h.g.P862send();
    EXPECT_EQ(h.g.m_P862SendTick, 5000u);
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_UPDATE_CYCLE));
    // The channel number itself is in lParam, not an address.
    EXPECT_EQ(posted[0].lParam, 2);
    EXPECT_EQ(posted[1].message, UINT(WM_FTDI_P862_SEND));
    EXPECT_EQ(Body(posted[1], 24), Of(&h.source.m_TwoCanalData.snd, 24));

    // The sound set-up stored while measuring: sound part, then cycle control.
    h.g.AfterSaveSinMicDyn(0x11);
    const auto after = Take();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].wParam, 0x10u);
    EXPECT_EQ(after[1].wParam, 0x01u);
}

TEST_F(AcquisitionFixture, AnalogueCaptureSendsImpairmentsThenADCControl) {
    q5::ScopedManualClock clock;
    Open();
    tagDistortionStructOut dist{};
    dist.bytes[0] = 0x5A;
    h.g.m_pDistortionOut = &dist;
    h.g.m_ADCRate = 3;
    // Fills the control block that InitAnalogADC sends later; the rate code 3 set above ends up in
    // its last word.
    h.g.InitADCControl0(h.g.m_ADCControl, 0, 0, 0, nullptr, 0, 0, false);
    // The call sleeps on the manual clock, so it needs a thread of its own while this one moves
    // the time. The clock may advance only once the call is waiting, or the 200 ms would pass
    // before the pause begins. Joining before Take makes sure both messages are queued.
    std::thread ui([&] { h.g.InitAnalogADC(0); });
    clock.WaitForWaiters(1); // the 200 ms pause after the commands
    clock.Advance(200);
    ui.join();
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_DISTORTION));
    EXPECT_EQ(Body(posted[0], 1), Bytes{0x5A});
    EXPECT_EQ(posted[1].message, UINT(WM_FTDI_ADC_CONTROL));
    EXPECT_EQ(posted[1].wParam, 3u);
    const Bytes adc = Body(posted[1], 16);
    EXPECT_EQ(adc[0], 0); // capture off
    // Byte 14 is the low byte of the eighth word, the rate code.
    EXPECT_EQ(adc[14], 3);
}

TEST(GlobalsCommands, ADCControlWords) {
    GlobalsHost h;
    h.g.m_ADCRate = 2;
    struct Case {
        short attenuation;
        WORD p3, scale;
        bool cable;
        std::int16_t wantAtt, wantP3;
        double wantScale;
    };
    // 0x7FFF means "not given": the attenuation then becomes 0 and p3 becomes 1, while other
    // values, including -3, pass through unchanged. The scale differs by path: the cable rows
    // depend on the scale argument (1 gives 0.00305, 0 gives 0.003), the others on the attenuation
    // (10 gives 0.003056, 0 gives 0.00047).
    const Case cases[] = {
        {10, 5, 0, false, 10, 5, 0.003056},
        {0x7FFF, 0, 0, false, 0, 0, 0.00047},
        {-3, 0x7FFF, 1, true, -3, 1, 0.00305},
        {1, 1, 0, true, 1, 1, 0.003},
    };
    for (const Case& c : cases) {
        tagADCControl out{};
        h.g.InitADCControl0(out, c.attenuation, c.p3, c.scale, nullptr, 11, 12, c.cable);
        std::int16_t w[8];
        std::memcpy(w, out.bytes, sizeof w);
        EXPECT_EQ(w[0], 0);
        EXPECT_EQ(w[1], c.wantAtt);
        EXPECT_EQ(w[2], 120);
        EXPECT_EQ(w[3], c.wantP3);
        EXPECT_EQ(w[4], 0);
        EXPECT_EQ(w[5], 11);
        EXPECT_EQ(w[6], 12);
        EXPECT_EQ(w[7], 2);
        // The scale is not part of the sixteen bytes; the call leaves it in m_ADCScale.
        EXPECT_NEAR(h.g.m_ADCScale, c.wantScale, 1e-7);
    }
    // The module's own coefficients replace the standard set.
    tagEPromCoff own{};
    SetPromCoffStandard(&own);
    // Two values far from the standard set show which coefficient each path reads: the cable path
    // with scale 1 takes the 0.4, the other path at attenuation 0 takes the 0.1.
    own.fADCLevelHigh = 0.4f;
    own.fADCAttMatched = 0.1f;
    tagADCControl out{};
    h.g.InitADCControl0(out, 0, 0, 1, &own, 0, 0, true);
    EXPECT_NEAR(h.g.m_ADCScale, 0.4, 1e-7);
    h.g.InitADCControl0(out, 0, 0, 1, &own, 0, 0, false);
    EXPECT_NEAR(h.g.m_ADCScale, 0.1, 1e-7);
}

TEST(GlobalsCommands, JitterAndIndicatorBlocks) {
    GlobalsHost h;
    tagJitterControl jc{};
    tagIndicatorsControl ic{};
    h.g.m_pJitterControl = &jc;
    h.g.m_pIndicators = &ic;
    h.source.m_TwoCanalData.dist.usWorkCanal = 2;
    // The set-up's work channel is copied into the low word of the first field. The result says
    // whether anything had to change, so a second call answers false.
    EXPECT_TRUE(h.g.CheckJC());
    EXPECT_EQ(jc.uField[0] & 0xFFFF, 2u);
    EXPECT_FALSE(h.g.CheckJC());

    tagJitterControl next{};
    next.uField[0] = 1;
    next.uField[3] = 77;
    // The opposite direction to CheckJC: the new block is taken over and its channel 1 is written
    // back into the set-up.
    h.g.AfterChangingJC(next);
    EXPECT_EQ(jc.uField[3], 77u);
    EXPECT_EQ(h.source.m_TwoCanalData.dist.usWorkCanal, 1);

    ic.bytes[0] = 1;
    // Byte 0 is brought back to 0 and bytes 4 and 5 to 0xFF; once they are in place the check
    // reports no change.
    EXPECT_TRUE(h.g.CheckIndicators());
    EXPECT_EQ(ic.bytes[0], 0);
    EXPECT_EQ(ic.bytes[4], 0xFF);
    EXPECT_EQ(ic.bytes[5], 0xFF);
    EXPECT_FALSE(h.g.CheckIndicators());
}

} // namespace
