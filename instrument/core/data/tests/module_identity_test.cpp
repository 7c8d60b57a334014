// Module identity: codecs, the information lines, the identity file and the
// calibration report.
#include "ModuleIdentity.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"

#include <platform/clock.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Converts to a standard string by length, so a failed comparison covers the whole text and not
// just the part before a null character.
std::u16string Text(const CString& s) {
    return std::u16string(s.GetString(), s.GetLength());
}

TEST(ModuleIdentityCodecs, PairsDatesAndVersions) {
    struct PairCase {
        const char16_t* text;
        std::uint16_t value;
    };
    // Each byte holds two decimal digits as a binary number: 1234 splits into 12 (0x0C) and 34
    // (0x22). Short text is filled from the left, so 105 reads as 01 and 05, and only the first
    // four characters of longer text count.
    const PairCase pairs[] = {{u"1234", 0x0C22}, {u"7", 7}, {u"", 0}, {u"105", 0x0105}, {u"12345", 0x0C22},
                              {u"0099", 0x0063}};
    for (const PairCase& c : pairs)
        EXPECT_EQ(StringToUSHORT_D(c.text), c.value) << CStringA(c.text).GetString();
    CString text;
    USHORTToString_D(0x0C22, text);
    EXPECT_EQ(Text(text), u"1234");
    // Printing always gives four digits, so text entered as 105 comes back as 0105.
    USHORTToString_D(0x0105, text);
    EXPECT_EQ(Text(text), u"0105");

    SYSTEMTIME st{};
    st.wYear = 2013;
    st.wMonth = 3;
    st.wDay = 13;
    // The year counts from 2000 in the bits above 9, the month starts at bit 5 and the day fills
    // the low five bits: 13 March 2013 is 6656 + 96 + 13 = 6765, or 0x1A6D.
    EXPECT_EQ(DateToUSHORT(st), (13 << 9) | (3 << 5) | 13);
    USHORTDateToString(DateToUSHORT(st), text);
    EXPECT_EQ(Text(text), u" 13/03/2013");
    // Zero is formatted like any other value, without a validity check; whether a date exists is
    // decided by its complement.
    USHORTDateToString(0, text);
    EXPECT_EQ(Text(text), u" 00/00/2000");

    tagEPromCoff coff{};
    SetPromCoffStandard(&coff);
    EXPECT_EQ(coff.fADCAttMatched, 0.00047f);
    EXPECT_EQ(coff.fADCAttHigh, 0.003056f);
    EXPECT_EQ(coff.fADCLevelMatched, 0.003f);
    EXPECT_EQ(coff.fADCLevelHigh, 0.00305f);
    EXPECT_EQ(coff.fDACAttMatched, 0.0011f);
    EXPECT_EQ(coff.usDate, 0);
    EXPECT_EQ(coff.usNotDate, 0xFFFF);
    EXPECT_TRUE(CalibrationDatePresent(coff)); // date 0 with its complement counts
    // With both words 0 the complement no longer fits, so a zeroed record counts as uncalibrated.
    coff.usNotDate = 0;
    EXPECT_FALSE(CalibrationDatePresent(coff));
}

// A filled record: every field distinct.
tagQ5Data Sample() {
    // Zero initialisation also clears the two words that must be zero, without which the report
    // would be refused.
    tagQ5Data d{};
    d.usLayout = 0x0102;
    d.usSerial = 0x0C22;      // 1234
    d.usHardware = 0x0105;    // 1.05
    // The two variants print differently: this one loses its leading zero (203), the second keeps
    // four digits (0100).
    d.usVariant1 = 0x0203;    // "0203"
    d.usVariant2 = 0x0100;    // "0100": cable analysis
    d.usBaseSerial = 0x0B0C;  // 1112
    d.usBaseHardware = 0x0201;
    d.usProtSerial = 0x0D0E;  // 1314
    d.usProtHardware = 0x0300;
    // This must come before the date is set, because it resets the date to 0 and its complement to
    // 0xFFFF.
    SetPromCoffStandard(&d.coff);
    SYSTEMTIME st{};
    st.wYear = 2013;
    st.wMonth = 3;
    st.wDay = 13;
    d.coff.usDate = DateToUSHORT(st);
    // The cast cuts the int that ~ yields back to 16 bits: 0x1A6D gives 0xE592.
    d.coff.usNotDate = std::uint16_t(~d.coff.usDate);
    // The high byte 0x1A has no single digit to print and appears as a question mark in the
    // expected DSP line.
    d.usDSPVersion = 0x1A05;
    st.wYear = 2012;
    st.wMonth = 11;
    st.wDay = 2;
    d.usDSPDate = DateToUSHORT(st);
    // Versions print their hexadecimal digits, so 0x0210 is 2.10 and not 2.16 as the pair coding
    // of serials would give.
    d.usFPGAVersion = 0x0210;
    d.usMCUVersion = 0x0301;
    // This serial and the later ones are plain numbers, not digit pairs; 42 prints as 0042.
    d.usPlatformSerial = 42;
    d.usPlatformHardware = 0x0102;
    d.usInterfaceSerial = 7;
    d.usInterfaceHardware = 0x0103;
    d.usBatterySerial = 1234;
    d.usBatteryHardware = 0x0104;
    d.usConnectionSerial = 9;
    d.usConnectionHardware = 0x0105;
    // The largest value shows that four digits are a minimum width: all five are printed.
    d.usPowerSerial = 65535;
    d.usPowerHardware = 0x0106;
    return d;
}

// Expected output for Sample, shared by the line test and the report test. The first 14 entries,
// up to the calibration date, are the short form; all 22 are the full form.
const char16_t* const kLines[] = {
    u"Анализатор     № 015.1234 H1.05",
    u"Вариант исполнения 203/0100",
    u"Модуль базовый № 015.010.1112 H2.01",
    u"Модуль защиты  № 015.020.1314 H3.00",
    u"EEPPROM  V1.02",
    u"ПО DSP   V?.05  02/11/2012",
    u"FPGA DSP V2.10",
    u"ПО MCU   V3.01",
    u"Платформа R8   № 019.0042 H1.02",
    u"Модуль сопряж. № 019.010.0007 H1.03",
    u"Батарея акк.   № 019.070.1234 H1.04",
    u"Модуль соед.   № 019.030.0009 H1.05",
    u"Модуль питания № 019.090.65535 H1.06",
    u"Калибровка  13/03/2013",
    u"Коэффициенты калибровки, В/емр :",
    u" По внешнему сигналу 1024кГц +10дБм",
    u"  АЦП Затухание, согласованно:  0.000470",
    u"  АЦП Затухание, высокоомно:    0.003056",
    u"  АЦП Уровень E1, согласованно: 0.003000",
    u"  АЦП Уровень E1, высокоомно:   0.003050",
    u" По собственному сигналу 1024кГц +10дБм",
    u"  ЦАП Затухание, согласованно:  0.001100",
};

TEST(ModuleIdentityLines, ShortAndFullForms) {
    const tagQ5Data d = Sample();
    for (bool full : {false, true}) {
        CStringArray lines;
        lines.Add(u"before"); // appended to
        GetStringsEEPROM(d, lines, full);
        // The extra one is the entry already in the array: 1 + 22 in full, 1 + 14 in short. The
        // same entry shifts the index into kLines by one below.
        ASSERT_EQ(lines.GetSize(), full ? 23 : 15);
        EXPECT_EQ(Text(lines[0]), u"before");
        for (int i = 1; i < lines.GetSize(); ++i)
            EXPECT_EQ(Text(lines[i]), kLines[i - 1]) << "line " << i;
    }
    tagQ5Data none = d;
    none.coff.usNotDate = 0;
    CStringArray lines;
    GetStringsEEPROM(none, lines, false);
    // Index 13 is the date line here, because this array starts empty. A complement that does not
    // fit replaces the date with a notice.
    EXPECT_EQ(Text(lines[13]), u"Калибровка отсутствует");
}

// Pins all that the report's name and place depend on: a temporary card, a manual clock and the
// UTC zone. Message boxes are recorded, and their answers can be scripted.
class CalibrationReport : public ::testing::Test {
protected:
    void SetUp() override {
        roots.CreateCard();
        // 14 March 2012, 09:05:07 UTC.
        clock.SetUtcMs(1331715907000);
    }
    fs::path Mapped(const CString& windowsPath) { return q5::MapPath(std::u16string_view(windowsPath)); }
    // A file that cannot be opened yields an empty string, so compare sizes or contents rather
    // than assuming the file was there.
    static std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes the low byte of each unit first, whatever the host's byte order: U+0434 becomes 34
    // 04.
    static std::string Utf16(const std::u16string& s) {
        std::string out;
        for (char16_t c : s) {
            out += char(c & 0xFF);
            out += char(c >> 8);
        }
        return out;
    }

    q5::test::ScopedTimeZone zone; // report names from UTC
    q5::test::TempRoots roots;
    q5::ScopedManualClock clock;
    q5::test::MessageBoxRecorder boxes;
};

TEST_F(CalibrationReport, WritesTheIdentityAndTheReportBytes) {
    const tagQ5Data d = Sample();
    ToFileReportCalibr(&d);
    CString folder;
    GetPathToCalibrReports(d.usSerial, folder);
    // The folder name is 015 followed by the four serial digits, here 1234 from 0x0C22.
    EXPECT_EQ(Text(folder), u"\\SD_CARD\\Korvane\\E1\\REPORTS\\0151234");
    const fs::path dir = Mapped(folder);

    const std::string identity = Bytes(dir / "MetReg.ini");
    ASSERT_EQ(identity.size(), 80u);
    // The identity file is the raw record, so changing the layout of tagQ5Data changes the stored
    // format.
    EXPECT_EQ(std::memcmp(identity.data(), &d, 80), 0);

    // UTF-16LE without a byte-order mark, every line framed by CR LF.
    std::u16string want = u"\r\n   Данные анализатора:\r\n";
    // Every line brings its own CR LF before and after, which leaves a blank line between
    // neighbours.
    for (const char16_t* line : kLines)
        want += std::u16string(u"\r\n ") + line + u"\r\n";
    want += u"\r\n";
    const std::string report = Bytes(dir / "20120314_090507.txt");
    EXPECT_EQ(report, Utf16(want));
    // The length is passed explicitly because the literal contains null bytes and would otherwise
    // end after the first character.
    EXPECT_EQ(report.substr(0, 4), std::string("\r\0\n\0", 4));

    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], u"Сохраено в файле 20120314_090507.txt каталога \\SD_CARD\\Korvane\\E1\\REPORTS\\0151234");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
}

TEST_F(CalibrationReport, AnExistingReportIsReplacedOnlyOnYes) {
    tagQ5Data d = Sample();
    ToFileReportCalibr(&d);
    CString folder;
    GetPathToCalibrReports(d.usSerial, folder);
    const fs::path report = Mapped(folder) / "20120314_090507.txt";
    const std::string first = Bytes(report);

    // Changes one printed coefficient, so that a replaced report differs from the kept one.
    d.coff.fDACAttMatched = 0.5f; // a changed record, the same second
    boxes.Script({IDNO});
    ToFileReportCalibr(&d);
    auto all = boxes.Boxes();
    // Refusing adds only the question to the first report's notice; no saved message follows.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].text, u"Файл 20120314_090507.txt уже существует. Перезаписать ? ");
    EXPECT_EQ(all[1].type & MB_TYPEMASK, UINT(MB_YESNO));
    EXPECT_EQ(Bytes(report), first);

    boxes.Script({IDYES});
    ToFileReportCalibr(&d);
    EXPECT_NE(Bytes(report), first);
    EXPECT_NE(Bytes(report).find(Utf16(u"0.500000")), std::string::npos);
    EXPECT_EQ(boxes.Count(), 4u); // saved; question; question, saved
}

TEST_F(CalibrationReport, SerialZeroAndRecordsNotReady) {
    tagQ5Data d = Sample();
    // Without a serial there is no subfolder: both files go directly into REPORTS.
    d.usSerial = 0;
    ToFileReportCalibr(&d);
    CString folder;
    GetPathToCalibrReports(0, folder);
    EXPECT_EQ(Text(folder), u"\\SD_CARD\\Korvane\\E1\\REPORTS");
    EXPECT_TRUE(fs::exists(Mapped(folder) / "20120314_090507.txt"));
    EXPECT_TRUE(fs::exists(Mapped(folder) / "MetReg.ini"));

    // Not ready: no date, or a non-zero word at byte 22 or 50.
    for (int which = 0; which < 3; ++which) {
        tagQ5Data bad = Sample();
        // Uses a serial not reported before, so the missing folder proves that a refused record
        // creates nothing, not even its directory.
        bad.usSerial = 0x0101;
        // A date equal to its supposed complement can never match, so the record counts as
        // undated.
        if (which == 0) bad.coff.usNotDate = bad.coff.usDate;
        if (which == 1) bad.usMustBeZero = 1;
        if (which == 2) bad.coff.usMustBeZero = 1;
        const std::size_t before = boxes.Count();
        ToFileReportCalibr(&bad);
        // The recorder accumulates over the loop, hence the comparison with the count taken just
        // before the call.
        ASSERT_EQ(boxes.Count(), before + 1) << which;
        EXPECT_EQ(boxes.Texts().back(), u"Данные не готовы") << which;
        EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, UINT(MB_ICONSTOP)) << which;
        GetPathToCalibrReports(0x0101, folder);
        EXPECT_FALSE(fs::exists(Mapped(folder))) << which;
    }
}

TEST_F(CalibrationReport, ReportFolderFromTheCalibrationSettings) {
    const fs::path settings = Mapped(CDataD::thDEF_INI_FILENAME(1));
    fs::create_directories(settings.parent_path());
    {
        // The inner block closes the stream, so the setting is on disk before
        // GetPathToCalibrReports reads it.
        std::ofstream out(settings);
        out << "PathToReports=\\SD_CARD\\Elsewhere\n";
    }
    CString folder;
    // The configured path replaces only the base folder; REPORTS and the serial folder are still
    // appended.
    GetPathToCalibrReports(0x0C22, folder);
    // The settings reader gives the value upper-cased; paths ignore case.
    EXPECT_EQ(Text(folder), u"\\SD_CARD\\ELSEWHERE\\REPORTS\\0151234");

    // A null folder selects the default location, while a given one is used as it stands.
    EXPECT_EQ(Text(thEPROM_INI_FILENAME(nullptr)), u"\\SD_CARD\\Korvane\\E1\\MetReg.ini");
    const CString a = thEPROM_INI_FILENAME(u"\\A");
    const CString b = thEPROM_INI_FILENAME(u"\\B");
    EXPECT_EQ(Text(a), u"\\A\\MetReg.ini"); // its own text, not a shared buffer
    EXPECT_EQ(Text(b), u"\\B\\MetReg.ini");
}

} // namespace
