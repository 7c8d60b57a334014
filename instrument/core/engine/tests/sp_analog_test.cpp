// The cable-analysis spectrum store against a stand-in DSP library that
// records its calls, and against the real one on the imitation's inputs.
#include "SpAnalog.h"

#include "Address.h"
#include "CL.h"
#include "FFT.h"
#include "ImitationInputs.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These tests run CSpAnalog in three settings: with scripted library answers, with session files
// in temporary folders, and with the real library on generated blocks. Binding makes a CFFT use a
// named library, and StandIn reaches into that same library to script results and read back what
// it was given. A calculation needs SetFFT and InitSpSg first; CalcAnalogSpectr then returns a
// signal code or -1, and GetAnalogResult hands out the figures and curves. The file tests write
// through InitSavingA, SaveSpectrA and CloseDynamic, then read the same folder with fresh stores.
struct Binding : CFFT {
    explicit Binding(LPCTSTR name) {
        // A plain CFFT already has a library once constructed, as the last test asserts, so that
        // one is dropped before the named one is bound.
        UnLoadFFTLib();
        LoadFFTLib(name);
    }
    using CFFT::UnLoadFFTLib;
};

// The stand-in's controls, bound by name.
struct StandIn {
    // The tests depend on this being the same loaded module that Binding uses: answers set here
    // must be the ones the store receives.
    HMODULE lib = ::LoadLibrary(_T("RecordingDsp.dll"));
    // The cast is unchecked, so F has to match the export's real signature, and a misspelt name
    // gives a null pointer that crashes when called.
    template <class F> F Fn(const char* name) { return reinterpret_cast<F>(::GetProcAddress(lib, name)); }
    const double* Setup() { return Fn<const double* (*)()>("StandInSetup")(); }
    void Answers(short setup, short code, short res, short overload) {
        Fn<void (*)(short, short, short, short)>("StandInAnswers")(setup, code, res, overload);
    }
    // Fills a result key with n values rising by one from first: 256 points from -100 end at 155.
    void Result(int key, int n, double first) { Fn<void (*)(int, int, double)>("StandInResult")(key, n, first); }
    // Reads the library's own table, not the store's copy, which lets a test see what the store
    // did to a key after taking it.
    double Value(int key, int i) { return Fn<double (*)(int, int)>("StandInValue")(key, i); }
    int Calls() { return Fn<int (*)()>("StandInCalls")(); }
    double LastTime() { return Fn<double (*)()>("StandInLastTime")(); }
    void Reset() { Fn<void (*)()>("StandInReset")(); }
    ~StandIn() { ::FreeLibrary(lib); }
};

// The store is declared after the binding it is given a pointer to, so it is destroyed first.
// Expected figures come from the scripted keys, not from the constant samples.
class SpAnalogStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fft.IsLoadedFFT());
        // Clears what an earlier test scripted and counted; the call count checked below relies on
        // starting from zero.
        dsp.Reset();
        sp.SetFFT(&fft);
        samples.assign(SPA_SAMPLES, 2048);
    }
    q5::test::MessageBoxRecorder boxes;
    StandIn dsp;
    Binding fft{_T("RecordingDsp.dll")};
    CSpAnalog sp;
    std::vector<short> samples;
};

TEST_F(SpAnalogStandIn, SetUpPassesTheTenArgumentsInOrder) {
    // The arguments arrive in another order: 15, given last, lands second, -6 third, 0.003 sixth,
    // 120 seventh and 77 last. The values 2048, 12, 10 and 4096 are not among the arguments; the
    // store adds them.
    sp.InitSpSg(3, -6, 120, 0.003, 77.0, 15);
    const double expected[10] = {10240, 15, -6, 2048, 12, 0.003, 120, 10, 4096, 77};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(dsp.Setup()[i], expected[i]) << i;
    EXPECT_EQ(boxes.Count(), 0u);
    // A set-up answer of 0 means failure. The recorder's count is cumulative, so exactly one box
    // also shows that the first set-up stayed quiet.
    dsp.Answers(0, 0, 34, 0);
    sp.InitSpSg(3, 0, 120, 0.003, 100.0, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Ошибка настройки обработчика сигнала АЦП");
}

TEST_F(SpAnalogStandIn, ACurveOf2001PointsIsRefusedAndTheNextBlockComputed) {
    sp.InitSpSg(3, 0, 120, 0.003, 100.0, 0);
    dsp.Answers(1, 1, 34, 1);
    // The library itself reports success here with code 1; the point count alone makes the store
    // return -1. No new InitSpSg follows, so a refusal must leave the set-up usable.
    dsp.Result(kS_dBm_kHz, 2001, 0.0);
    EXPECT_EQ(sp.CalcAnalogSpectr(samples.data(), 0), -1);
    dsp.Result(kS_dBm_kHz, 256, -100.0);
    dsp.Result(kSign_dBm, 1, -12.5);
    dsp.Result(kFreq_kHz, 1, 1000.0);
    dsp.Result(kAttn_dB, 1, 22.5);
    dsp.Result(kSNR_dB, 1, 40.0);
    dsp.Result(kNois_dBm, 1, -70.0);
    EXPECT_EQ(sp.CalcAnalogSpectr(samples.data(), 0), 1);
    // Both blocks reached the library, so the refusal happens after the calculation, when the
    // results are fetched.
    EXPECT_EQ(dsp.Calls(), 2);
    EXPECT_DOUBLE_EQ(dsp.LastTime(), 1.0); // the block counter
    tagAnalogResults r{};
    float *c1 = nullptr, *c2 = nullptr, *c3 = nullptr;
    ASSERT_TRUE(sp.GetAnalogResult(r, &c1, &c2, &c3));
    EXPECT_EQ(r.sCode, 1);
    EXPECT_EQ(r.sPoints1, 256);
    // No second curve was scripted for this single tone, so its count is zero.
    EXPECT_EQ(r.sPoints2, 0);
    EXPECT_FLOAT_EQ(r.fLevel, -12.5f);
    EXPECT_FLOAT_EQ(r.fFreq, 1000.0f);
    EXPECT_FLOAT_EQ(r.fAtten, 22.5f);
    EXPECT_FLOAT_EQ(r.fProtect, 40.0f);
    EXPECT_EQ(r.uOverload, 1u);
    ASSERT_NE(c1, nullptr);
    // The last point is -100 + 255 = 155, which proves the whole curve was copied and not just its
    // start.
    EXPECT_FLOAT_EQ(c1[255], 155.0f);
    EXPECT_DOUBLE_EQ(sp.Get_dBm(), -12.5);
}

TEST_F(SpAnalogStandIn, MultiToneCurvesAreTakenAndClearedNoiseLevelWithoutATone) {
    sp.InitSpSg(3, 0, 120, 0.003, 100.0, 0);
    dsp.Answers(1, 2, 34, 0);
    dsp.Result(kS_dBm_kHz, 256, 0.0);
    dsp.Result(kAFC_dB_kHz, 102, 5.0);
    dsp.Result(kIFC_dB_kHz, 102, 7.0);
    ASSERT_EQ(sp.CalcAnalogSpectr(samples.data(), 2), 2);
    tagAnalogResults r{};
    float *c1 = nullptr, *c2 = nullptr, *c3 = nullptr;
    sp.GetAnalogResult(r, &c1, &c2, &c3);
    EXPECT_EQ(r.sPoints2, 102);
    EXPECT_EQ(r.sPoints3, 102);
    // The scripted curve starts at 5, so point 101 is 5 + 101 = 106.
    EXPECT_FLOAT_EQ(c2[101], 106.0f);
    EXPECT_FLOAT_EQ(c3[0], 7.0f);
    // This point held 106 before the calculation; zero now shows that the store wiped the
    // library's key after copying the curve.
    EXPECT_DOUBLE_EQ(dsp.Value(kAFC_dB_kHz, 101), 0.0);
    // Noise only: the level comes from the noise key, no protection.
    dsp.Answers(1, 0, 34, 0);
    dsp.Result(kNois_dBm, 1, -71.0);
    // A protection figure is scripted on purpose: the zero expected below then proves that code 0
    // ignores this key.
    dsp.Result(kSNR_dB, 1, 99.0);
    ASSERT_EQ(sp.CalcAnalogSpectr(samples.data(), 0), 0);
    // Curves that are not wanted may be passed as null. c2 and c3 keep their values from the
    // earlier call, and c2 is read again below.
    sp.GetAnalogResult(r, &c1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(r.fLevel, -71.0f);
    EXPECT_FLOAT_EQ(r.fProtect, 0.0f);
    // A failed result table: -1, and the previous curves stay.
    dsp.Answers(1, 1, 0, 0);
    EXPECT_EQ(sp.CalcAnalogSpectr(samples.data(), 0), -1);
    // c2 was fetched two calculations ago; neither the noise-only block nor the failed one
    // disturbed the curve behind it.
    EXPECT_FLOAT_EQ(c2[101], 106.0f);
}

TEST(SpAnalog, WithoutBindingEverythingIsRefused) {
    // SetFFT is never called on this store, so the queries below show its answers before any
    // measurement.
    CSpAnalog sp;
    std::vector<short> s(SPA_SAMPLES, 0);
    EXPECT_EQ(sp.CalcAnalogSpectr(s.data(), 0), -1);
    EXPECT_DOUBLE_EQ(sp.Get_dBm(), 1.0);
    tagAnalogResults r{};
    // Starts as a non-null pointer so that the null checked below can only come from the store.
    float* c1 = reinterpret_cast<float*>(&r);
    EXPECT_FALSE(sp.GetAnalogResult(r, &c1, nullptr, nullptr));
    EXPECT_EQ(c1, nullptr);
    EXPECT_EQ(CSpAnalog::thFREQ(2), CString(u" 50"));
    EXPECT_EQ(CSpAnalog::thAnalogHelp(9), CString(u"WinA_F"));
}

// A stored cable session written by the store, read back as records and as
// a gauge.
class SpAnalogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = CAddress::KORVANE_FOLDER() + _T("\\S1\\");
        CL::MyCreateDirectory(folder);
        tagASetupStruct setup{};
        setup.sRegKind = 8;
        // The set-up file has to exist before a store opens the folder; the gauge test reads kind
        // 8 back from it.
        ASSERT_TRUE(CL::SaveIniFileFullFN(folder + _T("Analog.ini"), &setup, sizeof setup));
        mode = 1;
        // The store gets the address, not the value, so a later assignment to mode changes how it
        // behaves.
        sp.m_pMode = &mode;
    }
    // Body of a record: results with count1 points, then the points.
    std::vector<BYTE> Body(int size, short count1, float level) {
        // A stored record has 28 bytes in front of the body, which SaveSpectrA is not given. For
        // 1084 bytes the body is 1056: 32 of results and 1024 for 256 points.
        std::vector<BYTE> b(size - 28, 0);
        tagAnalogResults r{};
        r.sKind = 0;
        r.sCode = 1;
        r.sPoints1 = count1;
        r.fLevel = level;
        std::memcpy(b.data(), &r, sizeof r);
        // Stops at the end of the body even when count1 is larger. With 300 points in a 1084-byte
        // record 256 are written, while sPoints1 still claims 300.
        for (int i = 0; i < count1 && 32 + 4 * (i + 1) <= int(b.size()); ++i) {
            const float v = level + i;
            std::memcpy(b.data() + 32 + 4 * i, &v, 4);
        }
        return b;
    }
    // Writes raw bytes in place of any earlier record file, so a test can give the file a head
    // that contradicts its length.
    void WriteRecordFile(const std::vector<std::uint8_t>& bytes) {
        CFile f;
        ASSERT_TRUE(f.Open(folder + _T("SpectrSgn.dat"), CFile::modeCreate | CFile::modeWrite));
        f.Write(bytes.data(), UINT(bytes.size()));
        f.Close();
    }
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    CString folder;
    BYTE mode = 1;
    CSpAnalog sp;
};

TEST_F(SpAnalogFiles, RecordsWrittenLiveReadBackStoredAndAsGauge) {
    sp.InitSavingA(folder, 8);
    EXPECT_EQ(sp.GetRecordLengthDn(), 1084);
    // The third field is the day of the week, so the hour checked later is the fifth, 9.
    SYSTEMTIME st{2026, 12, 1, 14, 9, 5, 7, 0};
    for (int i = 0; i < 3; ++i)
        sp.SaveSpectrA(Body(1084, 100, -10.0f - i).data(), 60 * i, &st);
    // Live: record 0 is the live one, the gauge of the session itself skips it.
    tagAnalogResults r{};
    float* c1 = nullptr;
    sp.LoadSavedG(_T(""));
    ASSERT_TRUE(sp.IsSelfGauge());
    ASSERT_TRUE(sp.GetResultG(0, r, &c1));
    EXPECT_FLOAT_EQ(r.fLevel, -10.0f);
    ASSERT_TRUE(sp.GetResultG(2, r, &c1));
    EXPECT_FLOAT_EQ(r.fLevel, -12.0f);
    EXPECT_FALSE(sp.GetResultG(3, r, &c1));
    // Repeating the call switches the self-gauge off again.
    sp.LoadSavedG(_T(""));
    EXPECT_FALSE(sp.IsSelfGauge());
    // The recording is closed before other stores open the same folder.
    sp.CloseDynamic();

    mode = 4;
    CSpAnalog stored;
    stored.m_pMode = &mode;
    stored.LoadSavedA(folder);
    ASSERT_EQ(stored.GetRecordsCount(), 3);
    EXPECT_EQ(stored.GetTimeSec(2), 120);
    EXPECT_EQ(stored.GetSysTime(1).wHour, 9);
    EXPECT_EQ(stored.GetStruct(2)->iIndex, 2);
    float *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_TRUE(stored.GetResultSS(1, r, &a, &b, &c));
    EXPECT_FLOAT_EQ(r.fLevel, -11.0f);
    ASSERT_NE(a, nullptr);
    // Record 1 was saved with level -11, so point 99 is -11 + 99 = 88.
    EXPECT_FLOAT_EQ(a[99], 88.0f);
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(stored.GetResultSS(3, r, &a, &b, &c));
    // r still held code 1 from the record before; an index past the end must clear it as well as
    // return false.
    EXPECT_EQ(r.sCode, 0);

    CSpAnalog gauge;
    gauge.m_pMode = &mode;
    gauge.LoadSavedG(folder);
    EXPECT_EQ(gauge.GetRecordsCountG(), 3);
    ASSERT_NE(gauge.GetSysTimeG(2), nullptr);
    EXPECT_EQ(gauge.GetStructG(3), nullptr);
    ASSERT_TRUE(gauge.GetResultG(2, r, &a));
    EXPECT_FLOAT_EQ(a[0], -12.0f);
    tagASetupStruct g{};
    gauge.GetAnalogSetupG(g);
    EXPECT_EQ(g.sRegKind, 8);
}

TEST_F(SpAnalogFiles, HeadsThatLieGiveNoRecordAndCurvesThatDoNotFitNoCurve) {
    // The expected count is the smaller of the stored count and the whole records behind the
    // 8-byte head. For 158 bytes of 60-byte records, 150 / 60 gives 2 although the head says 3;
    // for 188 bytes three fit, but a head of 1 gives 1. A size below 60 gives 0 whatever fits.
    struct Case {
        std::uint32_t count, size;
        std::size_t bytes;
        int records;
    };
    // Record size below the 60-byte head; zero; a count above the records
    // held (the whole ones are read); room behind the count (a recording
    // cut off by a power loss); a file cut inside its last record (its whole
    // records are read) or inside its first.
    const Case cases[] = {{2, 40, 88, 0},  {2, 0, 8, 0},    {3, 60, 128, 2}, {2, 60, 128, 2}, {1, 60, 188, 1},
                          {0, 60, 188, 0}, {3, 60, 158, 2}, {3, 60, 187, 2}, {2, 60, 67, 0}};
    for (const Case& c : cases) {
        {
            std::vector<std::uint8_t> file(c.bytes, 0);
            std::memcpy(file.data(), &c.count, 4);
            std::memcpy(file.data() + 4, &c.size, 4);
            WriteRecordFile(file);
        }
        mode = 4;
        CSpAnalog stored;
        stored.m_pMode = &mode;
        stored.LoadSavedA(folder);
        EXPECT_EQ(stored.GetStruct(0) != nullptr, c.records > 0) << c.size;
        // This gauge has no mode pointer, so loading has to work without one.
        CSpAnalog gauge;
        gauge.LoadSavedG(folder);
        EXPECT_EQ(gauge.GetRecordsCountG(), c.records) << c.size;
    }
    // A record of 1084 bytes whose curve claims 300 points (1200 bytes).
    sp.InitSavingA(folder, 8);
    SYSTEMTIME st{};
    sp.SaveSpectrA(Body(1084, 300, -5.0f).data(), 0, &st);
    sp.CloseDynamic();
    mode = 4;
    CSpAnalog stored;
    stored.m_pMode = &mode;
    stored.LoadSavedA(folder);
    tagAnalogResults r{};
    float* a = reinterpret_cast<float*>(&r);
    // The call succeeds because the results are intact; only the curve is withheld, since 1200
    // bytes do not fit the 1024 behind them.
    ASSERT_TRUE(stored.GetResultSS(0, r, &a, nullptr, nullptr));
    EXPECT_EQ(a, nullptr);
    EXPECT_FLOAT_EQ(r.fLevel, -5.0f);
}

// The real DSP library on the imitation's inputs, as the cable analysis
// sets it up at 10,240 kHz.
TEST(SpAnalogOndrel, TenDecibelsWeakerReadsLowerAndTheStoredRecordReadsBack) {
    q5::test::TempRoots roots;
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    struct Case {
        int kind;
        bool attenuation;
    };
    for (const Case c : {Case{6, false}, Case{7, false}, Case{8, false}, Case{8, true}}) {
        SCOPED_TRACE(c.kind);
        CSpAnalog sp;
        sp.SetFFT(&fft);
        sp.InitSpSg(q5imit::kCableRateCode, 0, 120, 0.003, 100.0, 0);
        std::vector<std::int16_t> block(q5imit::kBlockSamples);
        tagAnalogResults strong{}, weak{};
        ASSERT_TRUE(q5imit::MakeInputBlock(c.kind, 0, 0.0, block.data()));
        ASSERT_GE(sp.CalcAnalogSpectr(block.data(), 0), 0);
        sp.GetAnalogResult(strong, nullptr, nullptr, nullptr);
        // Set up again with the same arguments, so the weak block is measured from the same start
        // as the strong one.
        sp.InitSpSg(q5imit::kCableRateCode, 0, 120, 0.003, 100.0, 0);
        ASSERT_TRUE(q5imit::MakeInputBlock(c.kind, 0, -10.0, block.data()));
        ASSERT_GE(sp.CalcAnalogSpectr(block.data(), 0), 0);
        sp.GetAnalogResult(weak, nullptr, nullptr, nullptr);
        // A signal 10 dB weaker lowers the level but raises the attenuation, hence the opposite
        // order of subtraction.
        if (c.attenuation)
            EXPECT_NEAR(weak.fAtten - strong.fAtten, 10.0, 0.3);
        else
            EXPECT_NEAR(strong.fLevel - weak.fLevel, 10.0, 0.3);
    }
    // A multi-tone block stored and read back.
    CSpAnalog sp;
    sp.SetFFT(&fft);
    sp.InitSpSg(q5imit::kCableRateCode, 0, 120, 0.003, 100.0, 0);
    std::vector<std::int16_t> block(q5imit::kBlockSamples);
    ASSERT_TRUE(q5imit::MakeInputBlock(9, 0, 0.0, block.data()));
    ASSERT_EQ(sp.CalcAnalogSpectr(block.data(), 0), 2);
    tagAnalogResults live{};
    float *c1 = nullptr, *c2 = nullptr, *c3 = nullptr;
    sp.GetAnalogResult(live, &c1, &c2, &c3);
    const CString folder = CAddress::KORVANE_FOLDER() + _T("\\F\\");
    CL::MyCreateDirectory(folder);
    tagASetupStruct setup{};
    setup.sRegKind = 9;
    CL::SaveIniFileFullFN(folder + _T("Analog.ini"), &setup, sizeof setup);
    sp.InitSavingA(folder, 9);
    // 1900 bytes are 28 in front, 32 of results and 1840 for 460 points: curves of 256, 102 and
    // 102.
    std::vector<BYTE> body(1900 - 28, 0);
    std::memcpy(body.data(), &live, 32);
    // The curves lie end to end with no gaps, so each offset depends on the counts before it. With
    // 256, 102 and 102 points they start at 32, 1056 and 1464 and end at 1872, exactly the body's
    // size.
    std::memcpy(body.data() + 32, c1, 4 * live.sPoints1);
    std::memcpy(body.data() + 32 + 4 * live.sPoints1, c2, 4 * live.sPoints2);
    std::memcpy(body.data() + 32 + 4 * (live.sPoints1 + live.sPoints2), c3, 4 * live.sPoints3);
    sp.SaveSpectrA(body.data(), 5, nullptr);
    sp.CloseDynamic();
    BYTE mode = 4;
    CSpAnalog stored;
    stored.m_pMode = &mode;
    stored.LoadSavedA(folder);
    tagAnalogResults back{};
    float *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
    ASSERT_TRUE(stored.GetResultSS(0, back, &b1, &b2, &b3));
    EXPECT_EQ(std::memcmp(&back, &live, 32), 0);
    ASSERT_NE(b3, nullptr);
    EXPECT_EQ(std::memcmp(b2, c2, 4 * 102), 0);
    EXPECT_EQ(std::memcmp(b3, c3, 4 * 102), 0);
    // The response follows the known filter: the last tone about 9.8 dB down.
    EXPECT_NEAR(b2[101] - b2[0], -20 * std::log10(std::cos(M_PI * 816 / 2048)), 0.5);
}

} // namespace
