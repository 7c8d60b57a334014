// Pulse capture evaluation and its result record.
#include "ADCHandling.h"

#include "FFT.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

static_assert(std::is_copy_constructible_v<CADCHandling>);

struct Binding : CFFT {
    using CFFT::LoadFFTLib;
    using CFFT::UnLoadFFTLib;
};

// The recording stand-in of the DSP library (built for the cable-analysis
// spectrum tests), bound for one test.
struct StandIn {
    Binding fft;
    HMODULE lib = nullptr;
    StandIn() {
        fft.UnLoadFFTLib();
        fft.LoadFFTLib(u"RecordingDsp.dll");
        lib = ::LoadLibrary(u"RecordingDsp.dll");
        Get<void (*)()>("StandInReset")();
    }
    ~StandIn() { ::FreeLibrary(lib); }
    template <class F> F Get(const char* name) { return reinterpret_cast<F>(::GetProcAddress(lib, name)); }
    const double* Setup() { return Get<const double* (*)()>("StandInSetup")(); }
    int Measured() { return Get<int (*)()>("StandInCalls")(); }
    // The set-up's answer, the overload flag and the length of the result table.
    void Answer(short setup, short overload, short tableLength = kOndrelResultCount) {
        Get<void (*)(short, short, short, short)>("StandInAnswers")(setup, 5, tableLength, overload);
    }
    // Every key k holds points values base + k + j.
    void Results(double base, int points) {
        for (int k = 0; k < kOndrelResultCount; ++k)
            Get<void (*)(int, int, double)>("StandInResult")(k, points, base + k);
    }
    void NoValues(int key) { Get<void (*)(int, int, double)>("StandInResult")(key, 0, 0.0); }
    Val* Table() {
        Val* v = nullptr;
        Nam* n = nullptr;
        fft.__E1m_Res_Get(&v, &n);
        return v;
    }
};

// A record with every byte set, so that untouched bytes show.
tagADCResult Filled() {
    tagADCResult r;
    std::memset(&r, 0xAB, sizeof r);
    return r;
}

bool UntouchedBytesKept(const tagADCResult& r) {
    const BYTE* b = reinterpret_cast<const BYTE*>(&r);
    for (int i : {4, 12, 23, 136, 139})
        if (b[i] != 0xAB) return false;
    return true;
}

TEST(ADCResultRecord, LayoutAndAlignedAccess) {
    // The doubles sit at 28, 4 bytes off an 8-byte boundary: written through
    // the packed members and read back by offset.
    std::vector<BYTE> bytes(sizeof(tagADCResult) + 4);
    auto* r = reinterpret_cast<tagADCResult*>(bytes.data() + 4);
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k)
        r->dParam[k] = 1.5 + k;
    r->iPoints = 80;
    r->uPointsMark = ADC_POINTS_MARK;
    double eighth = 0;
    std::memcpy(&eighth, bytes.data() + 4 + 28 + 8 * 7, 8);
    EXPECT_EQ(eighth, 8.5);
    EXPECT_EQ(ADCPointsMark(bytes.data() + 4), 140u);
    SetADCPointsMark(bytes.data() + 4, 0);
    EXPECT_EQ(r->uPointsMark, 0u);
}

// The evaluation bound to the stand-in, over a block and a filled record.
class ADCHandling : public ::testing::Test {
protected:
    ADCHandling() {
        h.m_pFFT = &dsp.fft;
        h.SetParamADC(samples.data(), &result, 0, 120);
    }
    StandIn dsp;
    std::vector<unsigned short> samples = std::vector<unsigned short>(2048, 2048);
    tagADCResult result = Filled();
    CADCHandling h;
};

TEST_F(ADCHandling, SetUpArgumentsAndRefusal) {
    q5::test::MessageBoxRecorder boxes;
    h.SetParamADC(samples.data(), &result, -6, 120);
    dsp.Answer(1, 0);
    EXPECT_TRUE(h.InitADC(10240, 0.003));
    const double want[10] = {10240.0, 0.0, -6.0, 2048.0, 12.0, 0.003, 120.0, 10.0, 4096.0, 100.0};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(dsp.Setup()[i], want[i]) << "argument " << i;
    EXPECT_EQ(boxes.Count(), 0u);
    // Integer division of the rate: 81,920 kHz gives 80.
    EXPECT_TRUE(h.InitADC(81920, 0.002));
    EXPECT_DOUBLE_EQ(dsp.Setup()[7], 80.0);

    dsp.Answer(0, 0);
    EXPECT_FALSE(h.InitADC(10240, 0.003));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Ошибка настройки обработчика сигнала АЦП");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
}

TEST_F(ADCHandling, EvaluationFillsTheRecordAndASecondOneOverwritesIt) {

    dsp.Answer(1, 1);
    dsp.Results(100.0, 80);
    ASSERT_TRUE(h.fDoneADC());
    EXPECT_EQ(result.iPoints, 80);
    EXPECT_EQ(result.iOverload, 1);
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k)
        EXPECT_EQ(ADCParam(result, k), 100.0 + 20 + k) << k; // the first value of key 20 + k
    EXPECT_EQ(result.uPointsMark, ADC_POINTS_MARK);
    EXPECT_EQ(h.m_pShape, dsp.Table()[kPls_V_ns].y);
    EXPECT_EQ(h.m_pShape[79], 100.0 + 33 + 79);
    EXPECT_TRUE(UntouchedBytesKept(result));

    dsp.Answer(1, 0);
    dsp.Results(500.0, 40);
    ASSERT_TRUE(h.fDoneADC());
    EXPECT_EQ(dsp.Measured(), 2);
    EXPECT_EQ(result.iPoints, 40);
    EXPECT_EQ(result.iOverload, 0);
    EXPECT_EQ(ADCParam(result, 0), 520.0);
    EXPECT_EQ(ADCParam(result, 12), 532.0);
    EXPECT_EQ(h.m_pShape[0], 533.0);

    // A copy evaluates into the same record.
    CADCHandling copy(h);
    dsp.Results(900.0, 80);
    ASSERT_TRUE(copy.fDoneADC());
    EXPECT_EQ(ADCParam(result, 0), 920.0);
    EXPECT_TRUE(UntouchedBytesKept(result));
}

TEST_F(ADCHandling, TableWithoutAKeyOrWithoutPulseValues) {
    struct Case {
        const char* what;
        short tableLength;
        int emptyKey; // a key without values, -1 none
        int points;
        double amplitude; // key 20
        std::uint32_t mark;
        bool shape;
    };
    const Case cases[] = {
        {"table ends before key 20", kPls_AmpPP_V, -1, 80, 0.0, 0, false},
        {"table ends before key 33", kPls_V_ns, -1, 80, 20.0, 0, false},
        {"no pulse values", kOndrelResultCount, kPls_V_ns, 80, 20.0, 0, false},
        {"no amplitude", kOndrelResultCount, kPls_AmpPP_V, 80, 0.0, ADC_POINTS_MARK, true},
        {"nothing measured", kOndrelResultCount, -1, 0, 0.0, 0, false},
    };
    for (const Case& c : cases) {
        dsp.Answer(1, 0, c.tableLength);
        dsp.Results(0.0, c.points);
        if (c.emptyKey >= 0) dsp.NoValues(c.emptyKey);
        ASSERT_TRUE(h.fDoneADC());
        EXPECT_EQ(ADCParam(result, 0), c.amplitude) << c.what;
        EXPECT_EQ(ADCParam(result, 1), c.tableLength > kPls_AmpNP_V && c.points ? 21.0 : 0.0) << c.what;
        EXPECT_EQ(result.uPointsMark, c.mark) << c.what;
        EXPECT_EQ(h.m_pShape != nullptr, c.shape) << c.what;
        EXPECT_EQ(result.iPoints, c.shape ? c.points : 0) << c.what;
    }
    // Without a record or samples nothing is evaluated.
    const int before = dsp.Measured();
    h.m_pResult = nullptr;
    EXPECT_FALSE(h.fDoneADC());
    EXPECT_EQ(dsp.Measured(), before);
}

// ---- With the real DSP library -------------------------------------------------

// An E1 line capture at 81,920 kHz (40 samples a bit, 12-bit offset binary):
// alternating marks of the given amplitude and width, one each second bit.
std::vector<unsigned short> LinePulses(double volts, double voltsPerCode, int widthSamples) {
    std::vector<unsigned short> b(2048, 2048);
    const int code = int(std::lround(volts / voltsPerCode));
    int sign = 1;
    for (int bit = 1; (bit + 1) * 40 <= 2048; bit += 2, sign = -sign) {
        const int centre = bit * 40 + 20;
        for (int i = centre - widthSamples / 2; i < centre + widthSamples / 2; ++i)
            b[i] = static_cast<unsigned short>(2048 + sign * code);
    }
    return b;
}

TEST(ADCHandlingOndrel, GeneratedPulsesGiveAmplitudeAndWidth) {
    q5::test::MessageBoxRecorder boxes;
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    constexpr double kVoltsPerCode = 0.003;
    constexpr double kSampleNs = 1e6 / 81920.0; // 12.2 ns
    tagADCResult result{};
    CADCHandling h;
    h.m_pFFT = &fft;
    struct Case {
        double volts;
        int width; // samples
    };
    // The nominal E1 pulse (2.37 V, 244 ns), then a weaker and narrower one
    // into the same samples: the second evaluation replaces the first.
    const Case cases[] = {{2.37, 20}, {1.2, 16}};
    std::vector<unsigned short> samples(2048);
    h.SetParamADC(samples.data(), &result, 0, 120);
    ASSERT_TRUE(h.InitADC(81920, kVoltsPerCode));
    for (const Case& c : cases) {
        samples = LinePulses(c.volts, kVoltsPerCode, c.width);
        h.m_pSamples = reinterpret_cast<short*>(samples.data());
        ASSERT_TRUE(h.fDoneADC());
        EXPECT_NEAR(ADCParam(result, 0), c.volts, 0.02 * c.volts) << c.volts; // positive amplitude
        EXPECT_NEAR(ADCParam(result, 1), c.volts, 0.02 * c.volts) << c.volts; // negative amplitude
        EXPECT_NEAR(ADCParam(result, 2), 20 * std::log10(3.0 / c.volts), 0.2) << c.volts;
        EXPECT_NEAR(ADCParam(result, 4), c.width * kSampleNs, kSampleNs) << c.volts; // positive width
        EXPECT_NEAR(ADCParam(result, 5), c.width * kSampleNs, kSampleNs) << c.volts; // negative width
        EXPECT_NEAR(ADCParam(result, 11), 1.0, 0.02) << c.volts;                    // amplitude balance
        EXPECT_EQ(result.iOverload, 0);
        EXPECT_EQ(result.iPoints, 80);
        EXPECT_EQ(result.uPointsMark, ADC_POINTS_MARK);
        ASSERT_NE(h.m_pShape, nullptr);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
