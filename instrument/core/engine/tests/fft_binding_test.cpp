/*
 * Checks how CFFT binds the DSP library and turns a distortion request into generator words. The
 * constructor binds the library; DistortionInnToOut0 then fills the output bytes and writes the
 * jitter it can really make back into the request, so callers must read the request again
 * afterwards. CommandedJitter goes the other way, from the words to amplitude and frequency, and
 * is held against those written-back values. An object without a library must leave both
 * structures alone.
 */
#include "FFT.h"

#include "CanalData.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Makes the load and unload steps callable, so that a test can drop the library bound by the
// constructor and name another.
struct BindingProbe : CFFT {
    using CFFT::LoadFFTLib;
    using CFFT::UnLoadFFTLib;
};

// T sets the width and sign of the field, and the offset is not checked against the structure's
// size.
template <class T> T Field(const tagDistortionStructOut& out, std::size_t offset) {
    T v{};
    std::memcpy(&v, out.bytes + offset, sizeof v);
    return v;
}

// The fixed values are chosen to be told apart in the output: word 0 shows whether the frequency
// offset (1234) or the delay (77) was taken, and 0x12345 does not fit 16 bits, so its cut to
// 0x2345 is visible.
tagDistortionStructInn JitterRequest(std::uint32_t ampHundredths, std::uint32_t freqHz) {
    tagDistortionStructInn inn{};
    inn.usJitterON = 1;
    inn.uJitterAmp = ampHundredths;
    inn.uJitterFreq = freqHz;
    inn.iFreqOffset = 1234;
    inn.uDelay = 77;
    inn.uSlipRef = 0x12345;
    return inn;
}

TEST(FFTBinding, BindsTheDspLibraryWithoutAnyBox) {
    // Must exist before the CFFT object, as binding happens in the constructor and its boxes would
    // otherwise be missed.
    q5::test::MessageBoxRecorder boxes;
    CFFT fft;
    EXPECT_TRUE(fft.IsLoadedFFT());
    EXPECT_EQ(boxes.Count(), 0u);
    {
        CFFT copy(fft);
        EXPECT_TRUE(copy.IsLoadedFFT());
    }
    // The copy's end leaves the original bound.
    tagDistortionStructInn inn = JitterRequest(100, 10);
    tagDistortionStructOut out{};
    fft.DistortionInnToOut0(&inn, &out, 0, 0.001168);
    // The change from 10 to 16 proves that the conversion ran; an unbound object would have left
    // 10.
    EXPECT_EQ(inn.uJitterFreq, 16u);
}

TEST(FFTBinding, FailuresShowOneBoxAndLeaveTheObjectUnloaded) {
    struct Case {
        const char16_t* library;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"NoSuchDsp.dll", u"Cannot LOAD FFT LIBRARY NoSuchDsp.dll"},
        // A loadable library without the exports: the first missing is named.
        {u"Yselin.dll", u"Cannot get _E1m_Sgn_Set"},
    };
    for (const Case& c : cases) {
        BindingProbe fft;
        // The constructor has already bound the normal library; without this unload the object
        // could still count as loaded after the failed attempt.
        fft.UnLoadFFTLib();
        q5::test::MessageBoxRecorder boxes;
        fft.LoadFFTLib(c.library);
        EXPECT_FALSE(fft.IsLoadedFFT()) << std::string(c.library, c.library + 6);
        // Exactly one box: the search for exports ends at the first missing name instead of
        // reporting each.
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], c.text);
        EXPECT_NE(boxes.Boxes()[0].type & MB_ICONERROR, 0u);
    }
}

TEST(FFTBinding, UnloadedConversionLeavesTheOutputAlone) {
    BindingProbe fft;
    fft.UnLoadFFTLib();
    tagDistortionStructInn inn = JitterRequest(100, 10);
    tagDistortionStructOut out;
    // A fill other than zero, so that even a mere clearing of the output would be noticed.
    std::memset(&out, 0xAB, sizeof out);
    fft.DistortionInnToOut0(&inn, &out, 0, 0.001168);
    for (BYTE b : out.bytes)
        ASSERT_EQ(b, 0xAB);
    EXPECT_EQ(inn.uJitterFreq, 10u);
}

TEST(FFTBinding, PhaseJitterIsCorrectedToWhatTheGeneratorMakes) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    struct Case {
        std::uint32_t amp, freq;
        std::uint32_t wantFreq; // 0: unchanged
        std::uint32_t ampLimit;
    };
    const Case cases[] = {
        {100, 10, 16, 100},        // below 16 Hz comes back as 16
        {10000, 1000, 1000, 6400}, // never above 6400 hundredths
        {50, 500, 500, 50},
    };
    for (const Case& c : cases) {
        tagDistortionStructInn inn = JitterRequest(c.amp, c.freq);
        tagDistortionStructOut out{};
        fft.DistortionInnToOut0(&inn, &out, 0, 0.001168);
        EXPECT_EQ(inn.uJitterFreq, c.wantFreq) << c.freq;
        // Only an upper bound, because the generator's ceiling may lower the amplitude: a request
        // of 10000 must come back as 6400 or less.
        EXPECT_LE(inn.uJitterAmp, c.ampLimit) << c.amp;
        EXPECT_EQ(Field<std::int32_t>(out, 0), 1234);
        EXPECT_NE(Field<std::uint32_t>(out, 4), 0u);
        EXPECT_EQ(Field<std::int16_t>(out, 12), 2048);
        EXPECT_EQ(Field<std::int16_t>(out, 14), 4095);
        EXPECT_GT(Field<std::int16_t>(out, 16), 0);
        EXPECT_EQ(Field<std::int16_t>(out, 18), 1);
        EXPECT_EQ(Field<std::int16_t>(out, 20), std::int16_t(0x2345));
    }
}

// Either condition alone must keep the jitter words, bytes 4 to 17, at zero.
TEST(FFTBinding, NoPhaseJitterWithTheSwitchOffOrSelectorTwo) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    for (int variant = 0; variant < 2; ++variant) {
        tagDistortionStructInn inn = JitterRequest(100, 10);
        if (variant == 0)
            inn.usJitterON = 0;
        else
            inn.usReg = 2;
        tagDistortionStructOut out{};
        fft.DistortionInnToOut0(&inn, &out, 0, 0.001168);
        for (std::size_t i = 4; i < 18; ++i)
            EXPECT_EQ(out.bytes[i], 0) << "variant " << variant << " byte " << i;
        // Selector 2 also changes the source of word 0: the delay, 77, takes the place of the
        // frequency offset.
        EXPECT_EQ(Field<std::int32_t>(out, 0), variant == 0 ? 1234 : 77);
        // The raise to 16 Hz belongs to the jitter path, so a skipped jitter leaves the request at
        // 10.
        EXPECT_EQ(inn.uJitterFreq, 10u);
    }
}

// The commanded amplitude and frequency read back from the generator words
// are the ones the set-up wrote back, over the jitter lists' range: from
// 16 Hz to 100 kHz, from 0.10 UI to the generator's ceiling.
TEST(FFTBinding, CommandedJitterInvertsTheSetUp) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    const std::uint32_t freqs[] = {10, 16, 20, 40, 100, 400, 1000, 2400, 10000, 18000, 20000, 47000, 100000};
    const std::uint32_t amps[] = {0, 1, 10, 11, 37, 150, 999, 1000, 2000, 6400};
    int checked = 0;
    for (std::uint32_t freq : freqs) {
        for (std::uint32_t amp : amps) {
            tagDistortionStructInn inn = JitterRequest(amp, freq);
            tagDistortionStructOut out{};
            fft.DistortionInnToOut0(&inn, &out, 0, 0.001168);
            // Start values that no case uses, so an output left unwritten fails the comparison.
            std::uint32_t a = 99999, f = 99999;
            ASSERT_TRUE(CFFT::CommandedJitter(out, a, f));
            // Compared with the written-back frequency, not the asked one: 10 Hz was sent as 16
            // and must be read as 16.
            EXPECT_EQ(f, inn.uJitterFreq) << freq;
            // At the generator's ceiling the amplitude is not a whole
            // hundredth; elsewhere it comes back exactly.
            if (inn.uJitterAmp == amp) {
                EXPECT_EQ(a, amp) << freq << " Hz";
                ++checked;
            } else {
                // The larger value comes first in the subtraction, since an unsigned difference
                // below zero would wrap to a huge number.
                EXPECT_LE(a > inn.uJitterAmp ? a - inn.uJitterAmp : inn.uJitterAmp - a, 1u) << freq << " " << amp;
            }
        }
    }
    // Of the 13 x 10 = 130 pairs more than 100 must match exactly, so the looser comparison cannot
    // hide a general loss of precision.
    EXPECT_GT(checked, 100);
    tagDistortionStructOut off{};
    std::uint32_t a = 1, f = 1;
    EXPECT_FALSE(CFFT::CommandedJitter(off, a, f));
    // Zeroed words mean no jitter: besides returning false, the call must replace both start
    // values of 1 by 0.
    EXPECT_EQ(a + f, 0u);
}

// The kind is copied to offset 22 and decides which words are filled: 34 and 36 for the sine, 24
// and 28 for the pulse. Only their presence is checked, not their exact values.
TEST(FFTBinding, SignalKindsFillTheirGeneratorWords) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    tagDistortionStructInn inn{};
    inn.uDACType = 2;
    inn.iSinLevel = -100; // -10 dBm
    inn.uSinFreq = 10;    // 1 kHz
    tagDistortionStructOut out{};
    fft.DistortionInnToOut0(&inn, &out, 0, 0.001168);
    EXPECT_EQ(Field<std::int16_t>(out, 22), 2);
    EXPECT_NE(Field<std::uint32_t>(out, 36), 0u);
    EXPECT_GT(Field<std::int16_t>(out, 34), 0);

    tagDistortionStructInn pulse{};
    pulse.uDACType = 1;
    pulse.uPulseAmp = 100;
    pulse.uPulseFreq = 1000;
    pulse.uPulseDur = 50;
    tagDistortionStructOut pulseOut{};
    fft.DistortionInnToOut0(&pulse, &pulseOut, 0, 0.001168);
    EXPECT_EQ(Field<std::int16_t>(pulseOut, 22), 1);
    EXPECT_NE(Field<std::uint32_t>(pulseOut, 24), 0u);
    EXPECT_GT(Field<std::int16_t>(pulseOut, 28), 0);
}

} // namespace
