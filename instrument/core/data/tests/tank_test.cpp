// The live error tank of one port and its ten-second window.
#include "ErrorsTank.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

tagErrorsFrame Sec(std::uint32_t n)
{
    tagErrorsFrame f{};
    f.uTimeSec = n;
    f.uBits = 2048000;
    f.usLevel = 50;
    f.usAvail = 0;  // the live totals count as if available
    return f;
}

TEST(ErrorsTank, FirstFrameAfterStartAndEleventhSecond)
{
    CErrorsTank tank;
    tank.StartTank(false, true);
    EXPECT_TRUE(tank.DataNotExists());
    EXPECT_EQ(tank.Jitter20G(), -2147483648.0);
    EXPECT_TRUE(tank.PrepareData(1));   // the window is not touched
    EXPECT_FALSE(tank.PrepareData(2));  // nothing held yet

    for (std::uint32_t n = 500; n < 511; ++n) {
        tagErrorsFrame f = Sec(n);
        if (n == 510)
            f.uBitErrors = 100;  // only the last second has errors
        tank.AddErrorsFrame(&f);
        if (n == 500) {
            EXPECT_EQ(tank.CurrentSec(), 1);
        }
    }
    EXPECT_TRUE(tank.DataExists());
    EXPECT_EQ(tank.CurrentSec(), 11);
    // The totals count every second as available (G.821 available seconds).
    EXPECT_EQ(+tank.GetStampMax()->uCnt[0], 11u);
    EXPECT_EQ(+tank.GetStampMax()->uCnt[0x11 - 2], 11u);
    // The window holds seconds 2..11 of the tank (the copies count from 2).
    ASSERT_TRUE(tank.PrepareData(2));
    EXPECT_EQ(tank.GetErrorsData(2, 1), 100.0);
    EXPECT_EQ(tank.GetErrorsData(0, 0), 11.0 * 2048000);
    // Ratio against the bits checked at levels 1 and 3.
    EXPECT_DOUBLE_EQ(tank.GetErrorsData(1, 1), 100.0 / (11.0 * 2048000));
    EXPECT_DOUBLE_EQ(tank.GetErrorsData(3, 1), 100.0 / (10.0 * 2048000));
}

TEST(ErrorsTank, FrequencyExtremeAndLevelMaximum)
{
    CErrorsTank tank;
    struct {
        int freq;
        std::uint16_t level;
        int extreme;
        std::uint16_t levelMax;
    } steps[] = {{5, 10, 5, 10}, {-7, 30, -7, 30}, {7, 20, -7, 30}, {-2, 5, -7, 30}};
    std::uint32_t n = 1;
    for (const auto& s : steps) {
        tagErrorsFrame f = Sec(n++);
        f.iFreqDev = s.freq;
        f.usLevel = s.level;
        tank.AddErrorsFrame(&f);
        EXPECT_EQ(tank.Freq(), s.freq);
        EXPECT_EQ(tank.FreqMax(), s.extreme) << s.freq;
        EXPECT_EQ(tank.Level(), s.level);
        EXPECT_EQ(tank.LevelMax(), s.levelMax);
    }
}

TEST(ErrorsTank, DelayModeFollowsOnlyValidValues)
{
    CErrorsTank tank;
    tank.StartTank(true, false);
    struct {
        std::uint32_t ui, us;
    } seconds[] = {{E1_NO_DELAY, 1200}, {300, E1_NO_DELAY}, {200, 1500}};
    for (const auto& s : seconds) {
        tagErrorsFrame f = Sec(1);
        f.uBits = s.ui;
        f.uBitErrors = s.us;
        tank.AddErrorsFrame(&f);
    }
    EXPECT_EQ(tank.DelayE(), 200u);
    EXPECT_EQ(tank.DelayEMin(), 200u);
    EXPECT_EQ(tank.DelayEMax(), 300u);
    EXPECT_EQ(tank.DelayMks(), 1500u);
    EXPECT_EQ(tank.DelayMksMin(), 1200u);
    EXPECT_EQ(tank.DelayMksMax(), 1500u);
    // Nothing entered the totals or the window.
    EXPECT_EQ(+tank.GetStampMax()->uCnt[0], 0u);
    EXPECT_FALSE(tank.PrepareData(2));

    CErrorsTank first;
    tagErrorsFrame f = Sec(1);
    first.StartTank(true, false);
    f.uBits = E1_NO_DELAY;
    f.uBitErrors = 1200;
    first.AddErrorsFrame(&f);
    EXPECT_EQ(first.DelayE(), E1_NO_DELAY);
    EXPECT_EQ(first.DelayEMin(), E1_NO_DELAY);
    EXPECT_EQ(first.DelayEMax(), 0u);
    EXPECT_EQ(first.DelayMksMin(), 1200u);
}

TEST(ErrorsTank, JitterAlarmsAndMtj)
{
    CErrorsTank tank;
    tank.StartTank(false, false);
    tank.SetJitterData(1.5, 0.2, 9.0);
    EXPECT_EQ(tank.Jitter20G(), -2147483648.0);
    tank.SetJitterON(true);
    tank.SetJitterData(1.5, 0.2, 9.0);
    tank.SetJitterData(1.0, 0.3, 9.0);
    EXPECT_EQ(tank.Jitter20G(), 1.0);
    EXPECT_EQ(tank.Jitter20GMax(), 1.5);
    EXPECT_EQ(tank.Jitter18KMax(), 0.3);

    tagErrorsFrame f = Sec(1);
    f.uBitErrors = 1;
    tank.AddErrorsFrame(&f);
    tank.AddErrorsFrame(&f);
    EXPECT_EQ(tank.GetMTJData(), 2);
    f.usDefects1 = E1_DEF_LOS | E1_DEF_RAI;
    f.usDefects2 = E1_DEF_AIS;
    tank.AddErrorsFrame(&f);
    EXPECT_EQ(tank.GetMTJData(), -1);
    unsigned short a1 = 0, a2 = 0;
    tank.GetAlarms(a1, a2);
    EXPECT_EQ(a1, E1_DEF_LOS | E1_DEF_RAI);
    EXPECT_EQ(a2, E1_DEF_AIS);
    EXPECT_TRUE(tank.LOS());
    // Defect values: seconds with LOS (graph 1) over all seconds at level 1.
    EXPECT_EQ(tank.GetDefectData(0, 1), 1.0);
    EXPECT_DOUBLE_EQ(tank.GetDefectData(1, 1), 1.0 / 3);
    // Slip graphs always read the totals since the start.
    EXPECT_EQ(tank.GetErrorsData(3, 7), 0.0);
}

TEST(ErrorsTank, TenSecondWindowKeepsTheNewestTen)
{
    CFrameErrorTank window;
    EXPECT_FALSE(window.IsReady());
    EXPECT_FALSE(window.PrepareSummData());
    for (std::uint32_t n = 1; n <= 12; ++n) {
        tagErrorsFrame f = Sec(n);
        f.usAvail = 0x7F;
        f.uBitErrors = n;  // identifies the second
        window.AddData(&f);
    }
    EXPECT_EQ(window.GetSecCount(), 10);
    ASSERT_TRUE(window.PrepareSummData());
    EXPECT_EQ(+window.GetSummData()->uCnt[0], 10u);
    EXPECT_EQ(+window.GetSummData()->u64BitErrors, 3u + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12);
    window.Start();
    EXPECT_EQ(window.GetSecCount(), 0);
}

} // namespace
