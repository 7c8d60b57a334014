// The device under test of the MTJ run: the virtual measuring module's
// answers on the instrument side, which read the jitter each outgoing block
// commands and give the port under test errored seconds above a threshold.
#include "../HostMTJDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The device under test on its own: outgoing blocks with the generator
// record of a commanded jitter, as the acquisition thread builds them.
TEST(MTJDevice, ErroredSecondsWhileTheCommandedAmplitudeIsAboveItsThreshold) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    tagExchangeSetup setup{};
    setup.cd[0].usON = 1;
    setup.cd[1].usON = 1;
    setup.iReg = 4;
    q5host::CMTJDevice dut(0, {{1000, 150}, {20000, 40}}, setup);
    struct Case {
        std::uint32_t amp, freq;  // commanded; 0 Hz: jitter off
        bool init;                // the block carries an initialisation part
        bool errored;
    };
    const Case cases[] = {
        {150, 1000, true, false}, {151, 1000, true, true},  {151, 1000, false, true}, {40, 20000, true, false},
        {41, 20000, true, true},  {41, 18000, true, true},  {150, 1100, true, false}, {0, 0, true, false},
        {500, 0, false, false},
    };
    std::uint32_t exchange = 0;
    for (const Case& c : cases) {
        auto block = std::make_unique<tagExchangeBlock>();
        std::memset(block->bytes, 0, sizeof block->bytes);
        if (c.init) {
            tagDistortionStructInn inn{};
            inn.usJitterON = c.freq != 0;
            inn.uJitterAmp = c.amp;
            inn.uJitterFreq = c.freq;
            fft.DistortionInnToOut0(&inn, &setup.dist, 0, 0.001168);
            CExchangeOutBuilder::BuildInit(setup, *block);
            block->out.usPayload = EXCHANGE_INIT_BYTES;
        }
        auto in = std::make_unique<tagExchangeBlock>();
        dut.Answer(block->bytes, ++exchange, in->bytes);
        const std::string where = std::to_string(c.amp) + " at " + std::to_string(c.freq);
        if (c.init) {
            EXPECT_EQ(dut.Amplitude(), c.freq ? c.amp : 0u) << where;
        }
        EXPECT_EQ(in->in.frame[0].uBitErrors != 0, c.errored) << where;
        for (const tagErrorsFrame& f : in->in.frame)
            EXPECT_EQ(f.usDefects1, 0) << where;
        EXPECT_EQ(in->in.frame[1].uBitErrors, 0u) << where;
        EXPECT_EQ(in->in.usFrame[0], 1);
    }
    // A loss of signal asked for: on the port under test only.
    dut.SetLoss(true);
    auto out = std::make_unique<tagExchangeBlock>();
    std::memset(out->bytes, 0, sizeof out->bytes);
    auto in = std::make_unique<tagExchangeBlock>();
    dut.Answer(out->bytes, ++exchange, in->bytes);
    EXPECT_EQ(in->in.frame[0].usDefects1, E1_DEF_LOS);
    EXPECT_EQ(in->in.frame[1].usDefects1, 0);
}

} // namespace
