// The stand-in records a cable-analysis session of each kind on the stepped
// clock; the session loads through the cable readers with the second records
// it was asked for and the extremes the imitation's inputs give, and a copy
// without its second and minute files still loads from the quarter hours.
#include "../HostProgram.h"
#include "TestFiles.h"

#include "FFT.h"
#include "ModuleIdentity.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kSeconds = 70; // past the first minute, so that a second minute record exists

// The extremes of kSeconds blocks of the imitation's input, measured as the
// stand-in sets the measurement up (standard coefficients, 10,240 kHz).
void ReferenceMinMax(int kind, float& min, float& max) {
    tagEPromCoff coff;
    SetPromCoffStandard(&coff);
    float c[4];
    std::memcpy(c, &coff, sizeof c);
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    CSpAnalog sp;
    sp.SetFFT(&fft);
    sp.InitSpSg(q5imit::kCableRateCode, 0, 120, double(kind == 7 ? c[2] : c[0]), 100.0, 15);
    CAnalogTank tank;
    tank.Clear();
    std::vector<std::int16_t> block(q5imit::kBlockSamples);
    for (int s = 0; s < kSeconds; ++s) {
        ASSERT_TRUE(q5imit::MakeInputBlock(kind, s % q5imit::kSlicesPerFile, 0.0, block.data()));
        ASSERT_GE(sp.CalcAnalogSpectr(block.data(), 0), 0);
        tagAnalogResults r{};
        sp.GetAnalogResult(r, nullptr, nullptr, nullptr);
        if (kind == 8)
            tank.NewDataD(&r);
        else
            tank.NewDataNE(&r);
    }
    if (kind == 8)
        tank.GetA_D_MinMax(nullptr, nullptr, &min, &max, nullptr, nullptr);
    else
        tank.GetA_N_MinMax(&min, &max);
}

TEST(HostCable, OptionAndUsage) {
    struct Case {
        const char* value;
        int kind;
    };
    for (const Case c : {Case{"A_N", 6}, Case{"A_E", 7}, Case{"A_D", 8}, Case{"A_F", 9}, Case{"A_R", 10},
                         Case{"A_X", 0}, Case{"a_f", 0}, Case{"", 0}}) {
        q5host::HostOptions o;
        std::string message;
        char prog[] = "zentor-q5";
        char opt[] = "--cable";
        std::string value = c.value;
        char* argv[] = {prog, opt, value.data()};
        EXPECT_EQ(q5host::ParseHostOptions(3, argv, o, message), c.kind != 0) << c.value;
        EXPECT_EQ(o.cable, c.kind) << c.value;
        if (c.kind) {
            EXPECT_STREQ(q5host::CableKindName(c.kind), c.value);
        }
    }
    EXPECT_NE(std::string(q5host::HostUsage()).find("--cable A_N|A_E|A_D|A_F|A_R"), std::string::npos);
}

TEST(HostCable, EachKindRecordsASessionThatLoadsThroughTheReaders) {
    for (const int kind : {6, 7, 8}) {
        SCOPED_TRACE(kind);
        q5::test::TempRoots roots;
        roots.CreateCard();
        q5host::CHostProgram host(q5host::SteppedOptions(kSeconds, kind));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << CStringA(r.error).GetString();
        EXPECT_EQ(r.cableKind, kind);
        EXPECT_EQ(r.secondsStored, kSeconds);
        EXPECT_EQ(r.inputsWritten, 6); // all six inputs were missing in the new root
        EXPECT_EQ(r.blocksRefused, 0);
        EXPECT_EQ(r.messageBoxes, 0);
        EXPECT_FALSE(r.portOn[0] || r.portOn[1]);

        // The session's files: a cable session of this kind, channel A only.
        const std::string dir = q5::MapPath(std::u16string_view(r.folder)) + "/";
        const auto tcd = q5test::ReadAllBytes(dir + "TwoCanalSetup.ini");
        ASSERT_GE(tcd.size(), 5u);
        EXPECT_EQ(tcd[4], kind);
        const auto setup = q5test::ReadAllBytes(dir + "Analog.ini");
        ASSERT_EQ(setup.size(), 48u);
        EXPECT_EQ(setup[0], kind);
        EXPECT_EQ(q5test::ReadAllBytes(dir + "A_SEC.dat").size(), std::size_t(kSeconds * CDataA::ARecordSize0(kind)));
        EXPECT_EQ(q5test::ReadAllBytes(dir + "A_MIN.dat").size(), std::size_t(2 * CDataA::ARecordSizeN(kind)));
        EXPECT_FALSE(std::filesystem::exists(dir + "B_SEC.dat"));
        EXPECT_TRUE(std::filesystem::exists(dir + "SpectrSgn.dat"));

        // Loaded back: every second, and the extremes of the live tank and
        // of the imitation's input measured on its own.
        const q5host::CableSummary s = q5host::LoadCableSession(r.folder, kind);
        ASSERT_TRUE(s.loaded);
        EXPECT_EQ(s.records, unsigned(kSeconds));
        EXPECT_EQ(s.seconds, unsigned(kSeconds));
        EXPECT_EQ(s.firstInterval, 0);
        ASSERT_TRUE(std::isfinite(s.min) && std::isfinite(s.max));
        EXPECT_LE(s.min, s.max);
        EXPECT_FLOAT_EQ(s.min, r.cableTankMin);
        EXPECT_FLOAT_EQ(s.max, r.cableTankMax);
        float refMin = 0, refMax = 0;
        ReferenceMinMax(kind, refMin, refMax);
        EXPECT_NEAR(s.min, refMin, 0.2);
        EXPECT_NEAR(s.max, refMax, 0.2);

        // A_E: the alarm words follow channel A's defects, the imitated loss
        // of signal in seconds 0..49 of the pattern.
        if (kind == 7) {
            const auto sec = q5test::ReadAllBytes(dir + "A_SEC.dat");
            for (int i : {5, 30, 45}) {
                tagASecE e{};
                std::memcpy(&e, sec.data() + i * sizeof e, sizeof e);
                EXPECT_EQ(e.uSec, std::uint32_t(i + 1));
                EXPECT_EQ(e.usAlarm1 & E1_DEF_LOS, E1_DEF_LOS) << i;
                EXPECT_EQ(e.usAlarm1 & ~7u, 0u);
            }
            for (int i : {55, 69}) {
                tagASecE e{};
                std::memcpy(&e, sec.data() + i * sizeof e, sizeof e);
                EXPECT_EQ(e.usAlarm1 & E1_DEF_LOS, 0) << i;
            }
        }

        // A copy without its second and minute files loads from the
        // quarter-hour records: missing = 2.
        const std::string copy = roots.Instrument() + "/SD_CARD/Copy";
        std::filesystem::copy(dir, copy);
        std::filesystem::remove(copy + "/A_SEC.dat");
        std::filesystem::remove(copy + "/A_MIN.dat");
        const q5host::CableSummary c = q5host::LoadCableSession(CString(u"\\SD_CARD\\Copy\\"), kind);
        ASSERT_TRUE(c.loaded);
        EXPECT_EQ(c.records, 0u);
        EXPECT_EQ(c.firstInterval, CDataA::TimeIntervalToAnalog(2));
        EXPECT_EQ(c.seconds, 900u);
        EXPECT_FLOAT_EQ(c.min, s.min);
        EXPECT_FLOAT_EQ(c.max, s.max);
    }
}

} // namespace
