// The central state's share of the cable analysis: the live tank, the gauge,
// the signal measurement's set-up, the storage estimate and the stop frame.
#include "globals_host.h"

#include "AnalogData.h"
#include "FFT.h"
#include "ImitationInputs.h"
#include "SpAnalog.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Wires a cable store, its set-up and the FFT into the host. Kind 8 is used for the host, the
// set-up and the input block of Measure alike, so a change of kind has to touch all three.
struct CableHost : GlobalsHost {
    CSpAnalog store;
    tagASetupStruct setup{};
    CableHost() {
        Kind(8);
        setup.sRegKind = 8;
        g.m_pASetup = &setup;
        g.m_pSpAnalog = &store;
        g.m_ADCRate = q5imit::kCableRateCode;
        store.SetFFT(g.m_pFFT);
    }
    // One attenuation block through the real DSP library.
    void Measure() {
        std::vector<std::int16_t> block(q5imit::kBlockSamples);
        ASSERT_TRUE(q5imit::MakeInputBlock(8, 0, 0.0, block.data()));
        ASSERT_EQ(store.CalcAnalogSpectr(block.data(), 0), 1);
    }
};

TEST(CableState, TankGaugeAndSetUpOfTheMeasurement) {
    CableHost h;
    ASSERT_NE(h.g.m_pAnalogTank, nullptr);
    tagAnalogResults r{};
    r.fAtten = 12.0f;
    h.g.m_pAnalogTank->NewDataD(&r);
    h.g.ClearAnalogTank();
    float mn = 0;
    h.g.m_pAnalogTank->GetA_D_MinMax(nullptr, nullptr, &mn, nullptr, nullptr, nullptr);
    // The 12.0 fed in above must be gone: an emptied tank reports A_EMPTY_MIN as its minimum.
    EXPECT_EQ(mn, A_EMPTY_MIN);

    h.g.m_GaugeFolder = u"\\SD_CARD\\G";
    h.g.ClearGauge();
    EXPECT_TRUE(h.g.m_GaugeFolder.IsEmpty());
    EXPECT_EQ(h.store.GetRecordsCountG(), 0);

    // With the link closed the signal measurement is still set up anew.
    h.g.InitAnalogADCControl();
    // Argument 1 starts a new measurement and drops the blocks counted so far, while 0 leaves
    // them: the count goes 1, 1, 0 over the calls below.
    h.g.InitAnalogADC(1);
    h.Measure();
    EXPECT_EQ(h.store.GetBlockCount(), 1);
    h.g.InitAnalogADC(0);
    EXPECT_EQ(h.store.GetBlockCount(), 1);
    h.g.InitAnalogADC(1);
    EXPECT_EQ(h.store.GetBlockCount(), 0);
    EXPECT_EQ(h.boxes.Count(), 0u);
}

TEST(CableState, StorageEstimateUsesTheCableRecords) {
    CableHost h;
    h.PortsOn(true, false);
    h.host.iPlannedMinutes = 600;
    // 600 planned minutes give the factor 10. For kind 8 that is 59449 / 1024 * 10 = 580.5, cut to
    // 580, plus 1000, so 1580; kind 6 gives 288 + 1000 = 1288.
    EXPECT_EQ(h.g.StorageNeededKB(), int(59449.0 / 1024.0 * 10.0) + 1000);
    h.Kind(6);
    EXPECT_EQ(h.g.StorageNeededKB(), int(29593.0 / 1024.0 * 10.0) + 1000);
}

TEST(CableState, StopFrameTakesTheCableResultOnceWithinTwoSeconds) {
    q5::ScopedManualClock clock;
    CableHost h;
    h.g.InitAnalogADCControl();
    h.g.InitAnalogADC(1);
    h.Measure();
    CStopFrame sf;
    tagSTOPFRAME_HeaderS header{};
    header.iSec = 7;
    sf.StartStopFrame(&header);
    // Leaves SF_LATE_PARTS (0xA0) in the mask. SF_ANALOG (0x20) is part of it, so the cable result
    // may still come after the E1 parts are closed.
    sf.StopWrite(false);
    clock.Advance(2001);
    EXPECT_FALSE(sf.AddAnalogData(&h.store));
    // A fresh start renews the time limit: 2001 ms was too late, exactly 2000 ms is still
    // accepted.
    sf.StartStopFrame(&header);
    clock.Advance(2000);
    // A refused null store must not use up the single addition; the real store is still taken on
    // the next line.
    EXPECT_FALSE(sf.AddAnalogData(nullptr));
    ASSERT_TRUE(sf.AddAnalogData(&h.store));
    EXPECT_FALSE(sf.AddAnalogData(&h.store));
    tagAnalogResults live{}, held{};
    float *c1 = nullptr, *f1 = nullptr;
    h.store.GetAnalogResult(live, &c1, nullptr, nullptr);
    ASSERT_TRUE(sf.GetAnalogResult(held, &f1, nullptr, nullptr));
    EXPECT_EQ(std::memcmp(&live, &held, sizeof live), 0);
    // Without points the comparison below would cover zero bytes and pass for nothing.
    ASSERT_GT(live.sPoints1, 0);
    EXPECT_EQ(std::memcmp(c1, f1, std::size_t(live.sPoints1) * 4), 0);
    short* signal = nullptr;
    ASSERT_TRUE(sf.GetAnalogSignal(&signal));
    EXPECT_EQ(std::memcmp(signal, h.store.GetSignal(), SPA_SAMPLES * 2), 0);
    // The tank's six values.
    h.g.m_pAnalogTank->NewDataD(&live);
    sf.SaveAnalogTank(h.g.m_pAnalogTank);
    float a = 0, b = 0;
    sf.GetA_E_MinMax(&a, &b);
    // The tank has seen one result, so minimum and maximum are the same value.
    EXPECT_FLOAT_EQ(a, live.fAtten);
    EXPECT_FLOAT_EQ(b, live.fAtten);
}

} // namespace
