// The stand-in records an imitation session on the stepped clock; the session
// folder and its files are checked byte by byte against their layouts, and the
// stored session is loaded back and compared with the live tanks.
#include "../HostProgram.h"
#include "HostFixture.h"
#include "TestFiles.h"

#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace {

constexpr int kStoredSessionSeconds = 310; // past one 300-second cycle of the imitation pattern

template <class T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T v{};
    if (offset + sizeof v <= bytes.size())
        std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

std::uint32_t Ceil(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

class HostSession : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_hadTZ = tz != nullptr;
        if (tz)
            m_oldTZ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTZ)
            setenv("TZ", m_oldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static q5host::HostOptions Options(int seconds) {
        q5host::HostOptions o;
        o.seconds = seconds;
        o.fast = true;
        o.quiet = true;
        o.startUtcMs = q5::ManualClock::kDefaultUtcMs; // 2026-01-01 00:00:00
        return o;
    }

    q5::test::TempRoots m_roots;

private:
    bool m_hadTZ = false;
    std::string m_oldTZ;
};

TEST_F(HostSession, RecordsAnImitationSessionThatLoadsBackWithTheLiveTotals) {
    m_roots.CreateCard();
    q5host::CHostProgram host(Options(kStoredSessionSeconds));
    const q5host::HostResult r = host.Run();
    ASSERT_TRUE(r.ok) << CStringA(r.error).GetString();
    EXPECT_EQ(r.secondsStored, kStoredSessionSeconds);
    EXPECT_EQ(r.framesToTank, kStoredSessionSeconds);
    EXPECT_EQ(r.messageBoxes, 0);
    EXPECT_EQ(r.warnings, 0);

    // The folder is named after the session's start.
    EXPECT_EQ(std::u16string(r.folder.GetString()),
              u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\2026_01_01\\00_00_00\\");
    const std::string dir = q5::MapPath(std::u16string_view(r.folder)) + "/";
    EXPECT_EQ(dir, m_roots.Instrument() + "/SD_CARD/Korvane/E1/DATA/2026_01/2026_01_01/00_00_00/");

    // Start time and versions.
    const auto sys = q5test::ReadAllBytes(dir + "SysTime.ini");
    ASSERT_EQ(sys.size(), 32u);
    const auto st = At<SYSTEMTIME>(sys, 0);
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wHour + st.wMinute + st.wSecond, 0);
    EXPECT_EQ(At<std::int32_t>(sys, 16), 1000000005); // product version: version text "05"
    // The same start in the mapping folder, where the archive browser's last
    // session and the commander's import over the link look for it.
    EXPECT_EQ(q5test::ReadAllBytes(m_roots.Instrument() + "/Korvane/E1/DATA/SysTime.ini"), sys);
    EXPECT_EQ(At<std::int32_t>(sys, 20), 1000000005); // file version
    EXPECT_EQ(At<std::uint16_t>(sys, 30), 0xA0A0);

    // Set-up files: each port's first record at second 0, the two-channel record with the kind.
    for (const char* name : {"ACanalSetup.ini", "BCanalSetup.ini"}) {
        const auto cd = q5test::ReadAllBytes(dir + name);
        ASSERT_EQ(cd.size(), 148u) << name;
        EXPECT_EQ(At<std::int32_t>(cd, 0), 0) << name;
        EXPECT_EQ(At<std::uint16_t>(cd, 4), 1) << name; // port on
        EXPECT_EQ(At<std::uint16_t>(cd, 10), 2) << name; // frame structure
    }
    const auto tcd = q5test::ReadAllBytes(dir + "TwoCanalSetup.ini");
    ASSERT_EQ(tcd.size(), 88u);
    EXPECT_EQ(At<std::int32_t>(tcd, 0), 0);
    EXPECT_EQ(tcd[4], q5host::kRegImitation);

    // Every level file is cut to the periods the session touched.
    const std::uint32_t n = kStoredSessionSeconds;
    struct Level {
        const char* ending;
        std::uint32_t size;
    } levels[] = {{"_SEC.dat", n * 28},
                  {"_MIN.dat", Ceil(n, 60) * 108},
                  {"_MIN15.dat", Ceil(n, 900) * 184},
                  {"_HOUR.dat", Ceil(n, 3600) * 184},
                  {"_DAY.dat", Ceil(n, 86400) * 300},
                  {"_FULL.dat", 6 * 300}};
    for (const char* port : {"A", "B"})
        for (const Level& l : levels)
            EXPECT_EQ(q5test::ReadAllBytes(dir + port + l.ending).size(), l.size) << port << l.ending;
    EXPECT_EQ(q5test::ReadAllBytes(dir + "J_SEC.dat").size(), n * 8);

    for (int port = 0; port < 2; ++port) {
        const std::string letter = port == 0 ? "A" : "B";
        // Second records: numbered, with the imitated loss of signal.
        const auto sec = q5test::ReadAllBytes(dir + letter + "_SEC.dat");
        int los = 0;
        for (int s = 0; s < kStoredSessionSeconds; ++s) {
            const auto w0 = At<std::uint32_t>(sec, std::size_t(s) * 28);
            const auto w4 = At<std::uint32_t>(sec, std::size_t(s) * 28 + 16);
            ASSERT_EQ(w4 >> 10, std::uint32_t(s + 1)) << letter << " second " << s;
            const bool hasLOS = ((w0 >> 23) & 1) != 0;
            ASSERT_EQ(hasLOS, q5test::ImitatedLOS(port, s)) << letter << " second " << s;
            los += hasLOS;
        }
        // Minute records: numbered, seconds and loss-of-signal seconds per minute.
        const auto mnt = q5test::ReadAllBytes(dir + letter + "_MIN.dat");
        for (std::uint32_t m = 0; m < Ceil(n, 60); ++m) {
            const std::size_t at = m * 108;
            const int first = int(m) * 60, last = std::min(first + 60, kStoredSessionSeconds);
            int expectLOS = 0;
            for (int s = first; s < last; ++s)
                expectLOS += q5test::ImitatedLOS(port, s);
            EXPECT_EQ(At<std::uint16_t>(mnt, at), m + 1) << letter << " minute " << m;
            EXPECT_EQ(mnt[at + 2], last - first) << letter << " minute " << m;
            EXPECT_EQ(mnt[at + 3], expectLOS) << letter << " minute " << m;
        }
        // Session file: all six durations still run, so all six records are the whole session.
        const auto full = q5test::ReadAllBytes(dir + letter + "_FULL.dat");
        const auto whole = At<tagErrorsStampMax>(full, 0);
        EXPECT_EQ(std::uint32_t(whole.uCnt[0]), n);
        EXPECT_EQ(std::uint32_t(whole.uCnt[1]), std::uint32_t(los));
        for (int k = 1; k < 6; ++k)
            EXPECT_EQ(std::memcmp(full.data(), full.data() + k * 300, 300), 0) << letter << " record " << k;

        // Loaded back, the session's totals are the live tank's wherever both
        // count the same way: the tank counts every second as available.
        tagErrorsStampMax loaded{};
        UINT length = 0;
        ASSERT_TRUE(q5host::LoadSessionTotals(r.folder, port, loaded, &length));
        EXPECT_EQ(length, n);
        EXPECT_EQ(std::memcmp(&loaded, &whole, sizeof whole), 0);
        const tagErrorsStampMax& tank = r.tank[port];
        for (int c = 0; c <= 14; ++c) // seconds, defect seconds, seconds with each error kind
            EXPECT_EQ(std::uint32_t(loaded.uCnt[c]), std::uint32_t(tank.uCnt[c])) << letter << " counter " << c;
        EXPECT_EQ(std::uint32_t(loaded.uMFAS), std::uint32_t(tank.uMFAS));
        EXPECT_EQ(std::uint32_t(loaded.uCRC4), std::uint32_t(tank.uCRC4));
        EXPECT_EQ(std::uint32_t(loaded.uEBit), std::uint32_t(tank.uEBit));
        EXPECT_EQ(std::uint64_t(loaded.u64FAS), std::uint64_t(tank.u64FAS));
        EXPECT_EQ(std::uint64_t(loaded.u64Bits), std::uint64_t(tank.u64Bits));
        EXPECT_EQ(std::uint64_t(loaded.u64BitErrors), std::uint64_t(tank.u64BitErrors));
        EXPECT_EQ(std::uint64_t(loaded.u64CodeErrors), std::uint64_t(tank.u64CodeErrors));
        EXPECT_EQ(std::uint32_t(loaded.uSlipMinus), std::uint32_t(tank.uSlipMinus));
        EXPECT_EQ(std::uint32_t(loaded.uSlipPlus), std::uint32_t(tank.uSlipPlus));
        EXPECT_EQ(std::uint32_t(tank.uCnt[q5host::kCntG821Available]), n);

        // Each run of loss of signal makes the line unavailable (ten severely
        // errored seconds start it), and nothing else is errored.
        const q5host::PortTotals t = q5host::TotalsOf(loaded, true);
        EXPECT_EQ(t.unavailable, std::uint32_t(los)) << letter;
        EXPECT_EQ(t.errored, 0u) << letter;
        EXPECT_EQ(t.severe, 0u) << letter;
    }
}

TEST_F(HostSession, WithoutAStorageCardNothingIsRecordedAndTheUserIsTold) {
    // "\SD_CARD" is then an ordinary folder, not a card.
    setenv("Q5_CARDS", "CF_CARD", 1);
    q5::ReloadRoots();
    q5::test::MessageBoxRecorder boxes;
    q5host::CHostProgram host(Options(70));
    const q5host::HostResult r = host.Run();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.folder.IsEmpty());
    bool told = false;
    for (const std::u16string& text : boxes.Texts())
        told = told || text.find(u"отсутствует или недостаточно памяти") != std::u16string::npos;
    EXPECT_TRUE(told);
    EXPECT_FALSE(CL::FileExists(u"\\SD_CARD\\Korvane\\E1\\DATA"));
}

TEST(HostOptions, CommandLine) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        int seconds;
        bool fast;
        int mtjPort = -1;
        int structure = q5host::kImitationStructure;
        bool windows = false; // the main screen, also without --mtj
    } cases[] = {
        {{}, true, 70, true},
        // Only the main screen starts an idle recording.
        {{"--idle"}, true, 70, true, -1, q5host::kImitationStructure, true},
        // An MTJ session runs until its search ends (a day at most), with the main screen.
        {{"--mtj", "A"}, true, q5host::kMTJMaxSeconds, true, 0},
        {{"--mtj=B", "--seconds", "600", "--open", "mtj"}, true, 600, true, 1},
        // A window to open first comes with the main screen.
        {{"--open", "tables"}, true, 70, true, -1, q5host::kImitationStructure, true},
        {{"--mtj", "C"}, false, 70, true},
        {{"--mtj"}, false, 70, true},
        {{"--mtj", "A", "--cable", "A_N"}, false, 70, true},
        {{"--voice", "--mtj", "B"}, false, 70, true},
        {{"--seconds", "86400"}, true, 86400, true},
        {{"--seconds=5", "--clock=real"}, true, 5, false},
        {{"--clock", "fast", "--quiet"}, true, 70, true},
        {{"--seconds", "0"}, false, 70, true},
        {{"--seconds", "12x"}, false, 70, true},
        {{"--seconds"}, false, 70, true},
        {{"--clock", "slow"}, false, 70, true},
        {{"--bogus"}, false, 70, true},
        // The line's frame structure, by either name; an E1 line only.
        {{"--structure", "PCM30"}, true, 70, true, -1, 3},
        {{"--structure=ИКМ30С"}, true, 70, true, -1, 4},
        {{"--structure", "NONE", "--quiet"}, true, 70, true, -1, 0},
        {{"--structure", "PCM32"}, false, 70, true},
        {{"--structure", "PCM30", "--cable", "A_N"}, false, 70, true},
        {{"--voice", "--structure", "PCM30"}, false, 70, true},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("zentor-q5")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        q5host::HostOptions o;
        std::string message;
        const bool ok = q5host::ParseHostOptions(int(argv.size()), argv.data(), o, message);
        const std::string name = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(ok, c.ok) << name;
        EXPECT_EQ(ok, message.empty()) << name;
        if (ok) {
            EXPECT_EQ(o.seconds, c.seconds) << name;
            EXPECT_EQ(o.fast, c.fast) << name;
            EXPECT_EQ(o.mtjPort, c.mtjPort) << name;
            EXPECT_EQ(o.frameStructure, c.structure) << name;
            EXPECT_EQ(o.windows, c.windows || c.mtjPort >= 0) << name;
        }
    }
}

} // namespace

namespace {

// The set-up's CAS: the idle 1101 in every channel's time slot of the
// structures with CAS multiframes, nothing elsewhere; the imitation's monitor
// byte of multiframe frame i (time slot i high, 16 + i low) reads it back.
TEST(HostSetup, TransmitsIdleCasOnlyWithCasMultiframes) {
    for (int structure = 0; structure < 5; ++structure) {
        SCOPED_TRACE(structure);
        std::uint8_t abcd[32];
        std::memset(abcd, 0xAA, sizeof abcd);
        q5host::SetTransmittedCAS(structure, abcd);
        const bool cas = structure == 3 || structure == 4;
        for (int ts = 0; ts < 32; ++ts)
            EXPECT_EQ(abcd[ts], cas && ts != 0 && ts != 16 ? 0x0D : 0) << ts;
        if (cas) {
            EXPECT_EQ((abcd[16] & 0x0F) | (abcd[0] << 4), 0x00);
            EXPECT_EQ((abcd[16 + 5] & 0x0F) | (abcd[5] << 4), 0xDD);
        }
    }
}

} // namespace
