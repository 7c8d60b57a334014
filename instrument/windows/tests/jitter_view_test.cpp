// The jitter window's arithmetic: the shot record's layout, the spectrum
// resampling, the envelopes, the amplitude step, the pixels, the labels and
// the readouts.
#include "JitterView.h"

#include "ExchangeBlockRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace q5jitter;

namespace {

std::unique_ptr<tagJitterResult> Shot() {
    auto r = std::make_unique<tagJitterResult>();
    std::memset(r.get(), 0, sizeof *r);
    r->iSamples = JITTER_SAMPLES;
    r->iPoints = JITTER_POINTS;
    return r;
}

} // namespace

TEST(JitterRecords, ShotSizeAndArrayOffsetsFollowTheCounts) {
    // 2 x (N + 8P + 48): the instrument's own counts give the whole record.
    EXPECT_EQ(2 * (JITTER_SAMPLES + 8 * JITTER_POINTS + 48), int(sizeof(tagJitterResult)));
    EXPECT_EQ(offsetof(tagJitterResult, dValues), 96u);
    EXPECT_EQ(offsetof(tagJitterResult, dFreqs), 96u + 8 * JITTER_POINTS);
    EXPECT_EQ(offsetof(tagJitterResult, sSamples), 96u + 16 * JITTER_POINTS);
    EXPECT_EQ(sizeof(tagJitterControl), 16u);
    EXPECT_EQ(offsetof(tagJitterControl, dwFrequency), 4u);
    EXPECT_EQ(sizeof(tagADCControl), 16u);
    EXPECT_EQ(offsetof(tagADCControl, sRateCode), 14u);
    // The named fields and the words the acquisition side copies are the same bytes.
    tagJitterControl jc{};
    jc.wPort = 2;
    jc.dwFrequency = 1000;
    EXPECT_EQ(jc.uField[0] & 0xFFFF, 2u);
    EXPECT_EQ(jc.uField[1], 1000u);
    tagADCControl adc{};
    adc.sOn = 1;
    adc.usParam = 120;
    EXPECT_EQ(adc.bytes[0], 1);
    EXPECT_EQ(adc.bytes[4], 120);
}

TEST(JitterRecords, OnlyShotsWhoseCountsFitTheLayoutAreShown) {
    auto r = Shot();
    struct Case {
        int points, samples;
        std::size_t size;
        bool shown;
    } cases[] = {
        {364, 32768, sizeof(tagJitterResult), true},
        {200, 1000, 5920 + 2000, true},          // fewer points and samples within the record
        {365, 32768, sizeof(tagJitterResult), false}, // more points than the fixed arrays
        {0, 32768, sizeof(tagJitterResult), false},   // an empty shot
        {364, 32769, sizeof(tagJitterResult), false},
        {364, -1, sizeof(tagJitterResult), false},
        {364, 32768, sizeof(tagJitterResult) - 2, false}, // the samples run past the record
        {364, 0, 95, false},                               // not even the head
    };
    for (const Case& c : cases) {
        r->iPoints = c.points;
        r->iSamples = c.samples;
        ShotView v;
        EXPECT_EQ(CheckShot(r.get(), c.size, v), c.shown) << c.points << " " << c.samples << " " << c.size;
        EXPECT_EQ(v.rec != nullptr, c.shown);
    }
}

TEST(JitterSpectrum, PeakHoldWhereManyFallTogetherAndLinesAcrossGaps) {
    // Ten points on 0..9, shown on 4 display points: three record points per
    // display point keep the largest.
    std::vector<double> x(10), y(10);
    for (int i = 0; i < 10; ++i) {
        x[std::size_t(i)] = 1.0 + i;
        y[std::size_t(i)] = i == 4 ? 9.0 : 1.0;
    }
    std::vector<int> index(10);
    std::vector<double> d(4);
    double start = 0, step = 0;
    ASSERT_TRUE(PrepareSpectr(x.data(), y.data(), 10, 4, index.data(), d.data(), start, step));
    EXPECT_DOUBLE_EQ(start, 1.0);
    EXPECT_DOUBLE_EQ(step, 3.0);
    EXPECT_EQ(index[4], 1);
    EXPECT_DOUBLE_EQ(d[1], 9.0);
    EXPECT_DOUBLE_EQ(d[0], 1.0);

    // Three points on 21 display points: straight lines between them.
    const double x3[3] = {0.0, 1.0, 2.0}, y3[3] = {0.0, 10.0, 0.0};
    int index3[3];
    std::vector<double> d3(21);
    ASSERT_TRUE(PrepareSpectr(x3, y3, 3, 21, index3, d3.data(), start, step));
    for (int j = 0; j <= 10; ++j)
        EXPECT_NEAR(d3[std::size_t(j)], j, 1e-9) << j;
    for (int j = 10; j <= 20; ++j)
        EXPECT_NEAR(d3[std::size_t(j)], 20 - j, 1e-9) << j;
}

TEST(JitterSpectrum, NothingIsResampledFromBadInput) {
    const double rising[3] = {1.0, 2.0, 3.0}, y[3] = {1, 2, 3};
    const double flat[3] = {1.0, 1.0, 3.0}, nan[3] = {1.0, NAN, 3.0};
    int index[3];
    std::vector<double> d(8, 5.0);
    double start = 7, step = 7;
    // A display of one point (the painter's width before the layout) divides by zero.
    EXPECT_FALSE(PrepareSpectr(rising, y, 3, 1, index, d.data(), start, step));
    EXPECT_FALSE(PrepareSpectr(rising, y, 1, 8, index, d.data(), start, step));
    EXPECT_FALSE(PrepareSpectr(flat, y, 3, 8, index, d.data(), start, step));
    EXPECT_FALSE(PrepareSpectr(nan, y, 3, 8, index, d.data(), start, step));
    EXPECT_EQ(start, 7);
    for (double v : d)
        EXPECT_EQ(v, 0.0);
    // Non-finite amplitudes count as 0 and never reach a pixel.
    const double bad[3] = {INFINITY, NAN, 1.0};
    ASSERT_TRUE(PrepareSpectr(rising, bad, 3, 8, index, d.data(), start, step));
    for (double v : d)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(SpectrumPixel(NAN, 100, 3), 0);
    EXPECT_EQ(SpectrumPixel(1.0, 100, 3), 50);  // S[3] = 2
}

TEST(JitterEnvelopes, ColumnsKeepTheirSmallestAndLargestSample) {
    const float s[10] = {0, 5, -1, 2, 3, -4, 7, 1, 1, 9};
    Envelopes e;
    e.Build(s, 10, 1.0, 10);
    EXPECT_FALSE(e.Ready());  // one sample per column: no envelopes
    e.Build(s, 10, 3.0, 3);
    ASSERT_TRUE(e.Ready());
    EXPECT_EQ(e.lower, (std::vector<float>{-1, -4, 1}));
    EXPECT_EQ(e.upper, (std::vector<float>{5, 3, 7}));  // the last column ends at W - 1
    e.Build(s, 10, 2.5, 4);  // a new s drops the old ones
    EXPECT_EQ(e.lower.size(), 4u);
    EXPECT_EQ(e.lower[0], -1);  // samples 0, 1, 2 (k < 2.5)
    EXPECT_EQ(e.upper[0], 5);
    EXPECT_EQ(e.lower[1], 2);   // samples 3, 4
    EXPECT_EQ(e.upper[1], 3);
}

TEST(JitterAmpStep, HysteresisAndFloorAsATable) {
    struct Case {
        const char* what;
        int floor, step, counter;
        double e;
        int steps; // redraws
        int wantStep, wantCounter;
    } cases[] = {
        {"at the step: up at once", 3, 4, 0, 2.0, 1, 5, 0},
        {"three steps away: at once", 3, 8, 0, 1.5, 1, 4, 0},
        {"below 0.7 x T[g-2]: down at the next redraw", 3, 6, 0, 1.3, 1, 5, 0},
        {"just below 0.7 x T[g-1]: two redraws keep it", 3, 6, 0, 2.7, 2, 6, 2},
        {"just below 0.7 x T[g-1]: the third lowers", 3, 6, 0, 2.7, 3, 5, 0},
        {"not below 0.7 x T[g-1]: the counter returns", 3, 6, 2, 3.0, 1, 6, 0},
        {"the floor of 3 outside the full view", 3, 3, 0, 0.01, 5, 3, 0},
        {"an e jump far down never goes below the floor", 3, 9, 0, 0.01, 1, 3, 0},
        {"the full view reaches step 0", 0, 3, 0, 0.01, 1, 0, 0},
        {"above 180 UI the step stays within the tables", 3, 9, 0, 500.0, 1, 10, 0},
        {"no value changes nothing", 3, 6, 1, 0.0, 1, 6, 1},
        {"a value that is not a number changes nothing", 3, 6, 1, NAN, 1, 6, 1},
    };
    for (const Case& c : cases) {
        AmpStep a;
        a.floor = c.floor;
        a.step = c.step;
        a.counter = c.counter;
        for (int i = 0; i < c.steps; ++i)
            a.Update(c.e);
        EXPECT_EQ(a.step, c.wantStep) << c.what;
        EXPECT_EQ(a.counter, c.wantCounter) << c.what;
    }
    EXPECT_EQ(StepOf(1000.0), kTopStep);
    EXPECT_EQ(StepOf(0.05), 0);
}

TEST(JitterPixels, SamplesAndEnvelopesMapInSinglePrecision) {
    // s <= 1: (x / A + 1) x H x 0.5 at step 3 (A = 1).
    EXPECT_EQ(SamplePixel(0.0f, 3, 100), 50);
    EXPECT_EQ(SamplePixel(1.0f, 3, 100), 100);
    EXPECT_EQ(SamplePixel(-1.0f, 3, 100), 0);
    EXPECT_EQ(SamplePixel(0.5f, 4, 101), 63);  // A = 2: 1.25 x 101 x 0.5 = 63.125
    // s > 1: H/2 - whole part of (-0.5 x e x H / A).
    EXPECT_EQ(EnvelopePixel(1.0f, 3, 100), 100);
    EXPECT_EQ(EnvelopePixel(-1.0f, 3, 100), 0);
    EXPECT_EQ(EnvelopePixel(NAN, 3, 100), 50);
    EXPECT_EQ(EnvelopePixel(INFINITY, 3, 100), 50);
}

TEST(JitterLabels, FormatsOfBothAxes) {
    CString s[6];
    SpectrumLabels(3, s);  // S = 2: 0.4002 .. 2.001
    EXPECT_TRUE(s[0].IsEmpty());
    EXPECT_EQ(s[1], CString(u"0.40"));
    EXPECT_EQ(s[5], CString(u"2.00"));
    SpectrumLabels(7, s);  // S = 40: 8.004 .. 40.02
    EXPECT_EQ(s[1], CString(u"8.00"));
    EXPECT_EQ(s[2], CString(u"16.0"));
    SpectrumLabels(10, s);  // S = 400
    EXPECT_EQ(s[5], CString(u" 400"));
    CString t[5] = {u" -1", u"-0.5", u" 0 ", u"+0.5", u" +1"};
    SignalLabels(0, t);  // A = 0.1
    EXPECT_EQ(t[0], CString(u"-0.1"));
    EXPECT_EQ(t[1], CString(u"-0.05"));
    EXPECT_EQ(t[2], CString(u" 0 "));
    SignalLabels(6, t);  // A = 10
    EXPECT_EQ(t[4], CString(u"+ 10"));
    EXPECT_EQ(t[3], CString(u"+5.0"));
}

TEST(JitterReadouts, WithoutARecordAndWithOne) {
    JtfAverage avg;
    Readouts r = MakeReadouts(nullptr, false, 0, false, avg);
    EXPECT_EQ(r.jitter, CString(u"Джиттер,ЕИ=XXXX"));
    EXPECT_EQ(r.band1, CString(u"ДжиттерПФ1,ЕИ"));
    EXPECT_EQ(r.band2, CString(u"ДжиттерПФ2,ЕИ"));
    EXPECT_EQ(r.frequency, CString(u"ДжЧастМакс,Гц"));

    auto shot = Shot();
    shot->dJitter = 0.125;
    shot->dJitterBand1 = 2147483647.0;
    shot->dJitterBand2 = NAN;
    shot->dMaxHz = 12345.6;
    r = MakeReadouts(shot.get(), false, 0, true, avg);
    EXPECT_EQ(r.jitter, CString(u"Джиттер,ЕИ=0.125"));
    EXPECT_EQ(r.band1, CString(u"ДжиттерПФ1,ЕИ=XXXX"));
    EXPECT_EQ(r.band2, CString(u"ДжиттерПФ2,ЕИ=XXXX"));
    EXPECT_EQ(r.frequency, CString(u"ДжЧастМакс,Гц=12346"));
    EXPECT_TRUE(r.average.IsEmpty());
    shot->dMaxHz = 99.04;
    EXPECT_EQ(MakeReadouts(shot.get(), false, 0, false, avg).frequency, CString(u"ДжЧастМакс,Гц=99.0"));
}

TEST(JitterReadouts, LiveJtfAveragesPerWholeHertzWithGainAndSwing) {
    JtfAverage avg;
    auto shot = Shot();
    shot->dMaxHz = 1000.2;
    shot->dJitter = 0.5;
    // Generator 100 hundredths = 1 UI: 20 log10(0.5 x 100 / 100) = -6.02 dB.
    Readouts r = MakeReadouts(shot.get(), true, 100, true, avg);
    EXPECT_EQ(r.jitter, CString(u"ДжСелект,ЕИ=0.500"));
    EXPECT_EQ(r.band1, CString(u"JTF,дБ=-6.02"));
    EXPECT_EQ(r.band2, CString(u"Размах,ЕИ=1.00"));
    EXPECT_EQ(r.frequency, CString(u"Частота,Гц=1000"));
    EXPECT_EQ(r.average, CString(u"=0.500 | 1"));
    shot->dJitter = 1.0;
    shot->dMaxHz = 1000.9;  // the same whole hertz: averaged
    r = MakeReadouts(shot.get(), true, 100, true, avg);
    EXPECT_EQ(r.jitter, CString(u"ДжСелект,ЕИ=0.750"));
    EXPECT_EQ(r.average, CString(u"=1.000 | 2"));
    // A held photo in live JTF: the JTF lines with its own jitter, the average untouched.
    shot->dJitter = 0.25;
    r = MakeReadouts(shot.get(), true, 100, false, avg, false);
    EXPECT_EQ(r.jitter, CString(u"ДжСелект,ЕИ=0.250"));
    EXPECT_EQ(r.band1, CString(u"JTF,дБ=-12.04"));
    EXPECT_EQ(r.band2, CString(u"Размах,ЕИ=1.00"));
    EXPECT_EQ(avg.count, 2);
    shot->dJitter = 1.0;
    shot->dMaxHz = 2000.0;  // a new frequency restarts
    r = MakeReadouts(shot.get(), true, 100, false, avg);
    EXPECT_EQ(r.jitter, CString(u"ДжСелект,ЕИ=1.000"));
    EXPECT_EQ(avg.count, 1);
    EXPECT_TRUE(r.average.IsEmpty());
    // Without a generator value, or a value of 0, no gain is computed.
    EXPECT_EQ(MakeReadouts(shot.get(), true, 0, false, avg).band1, CString(u"JTF,дБ=XXXX"));
    shot->dJitter = 0.0;
    avg.Clear();
    EXPECT_EQ(MakeReadouts(shot.get(), true, 100, false, avg).band1, CString(u"JTF,дБ=XXXX"));
    shot->dMaxHz = NAN;
    EXPECT_EQ(MakeReadouts(shot.get(), true, 100, false, avg).frequency, CString(u"Частота,Гц=0"));
}
