// The stand-in's imitation identity: the identity file written at start and
// the calibration report on request.
#include "../HostProgram.h"
#include "TestFiles.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks the imitated module identity first as a record in memory, then as the files a host run
// leaves on the card. ImitationIdentity() is the reference for both: the first test looks at its
// fields, and the second compares the written file with it byte for byte. The second test runs the
// host twice over the same temporary roots, first without and then with the calibration report, so
// the order of the runs matters.
class HostIdentity : public ::testing::Test {
protected:
    static q5host::HostOptions Options(bool report) {
        q5host::HostOptions o;
        o.seconds = 2;
        o.quiet = true;
        o.calibrationReport = report;
        o.startUtcMs = q5::ManualClock::kDefaultUtcMs; // 2026-01-01 00:00:00
        return o;
    }

    q5::test::ScopedTimeZone m_zone; // report names from UTC
    q5::test::TempRoots m_roots;
};

TEST_F(HostIdentity, ImitatedModuleHasSerialsTheCableOptionAndACalibration) {
    const tagQ5Data d = q5host::ImitationIdentity();
    std::uint32_t variant = 0;
    std::memcpy(&variant, reinterpret_cast<const BYTE*>(&d) + 8, 4);
    EXPECT_TRUE(variant & Q5_OPTION_CABLE);
    // Byte 9 is the second byte of the word copied above, so on a little-endian machine this tests
    // bit 8 of variant.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&d)[9] & 1, 1);
    for (std::uint16_t serial : {d.usSerial, d.usBaseSerial, d.usProtSerial, d.usPlatformSerial, d.usInterfaceSerial,
                                 d.usBatterySerial, d.usConnectionSerial, d.usPowerSerial})
        EXPECT_NE(serial, 0);
    EXPECT_TRUE(CalibrationDatePresent(d.coff));
    EXPECT_NE(d.coff.usDate, 0);
    tagEPromCoff standard{};
    SetPromCoffStandard(&standard);
    EXPECT_EQ(std::memcmp(&d.coff, &standard, 20), 0); // the five coefficients
}

TEST_F(HostIdentity, IdentityFileAtStartAndTheReportOnRequest) {
    m_roots.CreateCard();
    const std::string folder = m_roots.Instrument() + "/SD_CARD/Korvane/E1/";
    const std::string reports = folder + "REPORTS/0151201/";
    {
        q5host::CHostProgram host(Options(false));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << CStringA(r.error).GetString();
        EXPECT_EQ(r.messageBoxes, 0);
    }
    const std::string identity = q5test::ReadAllText(folder + "MetReg.ini");
    // Stops the test on a short file, since the memcmp below reads 80 bytes.
    ASSERT_EQ(identity.size(), 80u);
    const tagQ5Data d = q5host::ImitationIdentity();
    EXPECT_EQ(std::memcmp(identity.data(), &d, 80), 0);
    // With no folder after the first run, whatever is read from it later must come from the
    // second.
    EXPECT_FALSE(std::filesystem::exists(folder + "REPORTS"));

    q5::test::MessageBoxRecorder boxes;
    {
        q5host::CHostProgram host(Options(true));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << CStringA(r.error).GetString();
    }
    EXPECT_EQ(q5test::ReadAllText(reports + "MetReg.ini"), identity);
    // The name is the start time set in Options, 2026-01-01 00:00:00, which holds only while the
    // zone is UTC.
    const std::string report = q5test::ReadAllText(reports + "20260101_000000.txt");
    ASSERT_FALSE(report.empty());
    // The explicit length 4 keeps the zero bytes; without it the string would end after "\r".
    EXPECT_EQ(report.substr(0, 4), std::string("\r\0\n\0", 4)); // UTF-16, no byte-order mark
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix test and the rest of
    // the text stays unchecked.
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Сохраено в файле 20260101_000000.txt каталога ", 0), 0u);
    EXPECT_EQ(boxes.Boxes()[0].caption, u"Zentor Q-5"); // the main window's title

    std::vector<char*> argv{const_cast<char*>("zentor-q5"), const_cast<char*>("--calibration-report")};
    q5host::HostOptions o;
    std::string message;
    ASSERT_TRUE(q5host::ParseHostOptions(int(argv.size()), argv.data(), o, message));
    EXPECT_TRUE(o.calibrationReport);
    EXPECT_NE(std::string(q5host::HostUsage()).find("--calibration-report"), std::string::npos);
}

} // namespace
