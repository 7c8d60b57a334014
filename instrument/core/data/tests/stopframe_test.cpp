/*
 * Pins down what a CStopFrame answers straight after construction: null pointers, second 0, cycle
 * canal 1, an empty write mask, and 255 rather than 0 from CanalIsOn.
 */
#include "globals_host.h"

#include "ErrorsTank.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

tagSTOPFRAME_HeaderS Header(int second) {
    // The empty braces zero every field that is not set below.
    tagSTOPFRAME_HeaderS h{};
    h.iSec = second;
    h.bCycleCanal = 1;
    return h;
}

TEST(StopFrame, EmptyAfterLoad) {
    CStopFrame sf;
    EXPECT_EQ(sf.GetCyclePtr(0), nullptr);
    EXPECT_EQ(sf.StopFrameSec(), 0);
    EXPECT_EQ(sf.StopViewCycleCanal(), 1);
    EXPECT_EQ(sf.GetCanalData(0), nullptr);
    EXPECT_EQ(sf.GetTwoCanalData(), nullptr);
    EXPECT_EQ(sf.CanalIsOn(1), 255);
    EXPECT_EQ(sf.GetWriteMask(), 0u);
    EXPECT_FALSE(sf.PulseExists());
}

TEST(StopFrame, WriteMaskDecidesWhichPartsAreTaken) {
    CStopFrame sf;
    sf.StartStopFrame(&Tagged(7));
    (void)sf;
}

} // namespace
