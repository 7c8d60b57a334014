// The archive browser's work apart from its window: the recent list file,
// the selection texts, the path rules, the comment file and the run of
// daily sessions on a temporary archive.
#include "ViewDirArchive.h"

#include "Address.h"
#include "DataD.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/registry.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace viewdir;

namespace {

// A file that can't be opened comes back as an empty string, the same as an empty file, so tests
// that care about the difference ask fs::exists as well. Binary mode keeps line end bytes as
// stored.
std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folders are made first because ofstream creates only the file. The stream is a temporary, so
// it is flushed and closed when the statement ends and the code under test can open the file at
// once.
void Put(const std::string& file, const std::string& bytes) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Everything not set here stays zero, iSerial included. Minute and second are fixed, so two
// records name the same session when day and hour agree, and its time folder ends in _05_07.
tagSaveRepeatRecord Record(int day, int hour, int kind = 11) {
    tagSaveRepeatRecord r{};
    r.iReg = kind;
    r.st.wYear = 2026;
    r.st.wMonth = 3;
    r.st.wDay = WORD(day);
    r.st.wHour = WORD(hour);
    r.st.wMinute = 5;
    r.st.wSecond = 7;
    return r;
}

// The raw memory image of the record, which is also its form in the list file. A change in member
// order or padding therefore changes the file format.
std::string RecordBytes(const tagSaveRepeatRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The four-byte record count that opens a list file, in the machine's own byte order.
std::string Count(std::int32_t n) {
    return std::string(reinterpret_cast<const char*>(&n), 4);
}

} // namespace

// The 24 bytes are iSerial (4), iReg (4) and the SYSTEMTIME (16), low byte first: 0x01020304 is
// stored as 04 03 02 01, and the year 2026, 0x07EA, as EA 07.
TEST(ViewDirRecent, RecordLayoutAndFileNamePerCard) {
    tagSaveRepeatRecord r = Record(14, 9, 10);
    r.iSerial = 0x01020304;
    const std::string b = RecordBytes(r);
    ASSERT_EQ(b.size(), 24u);
    // The explicit length is needed because the literal holds zero bytes, at which a plain
    // conversion to std::string would stop.
    EXPECT_EQ(b.substr(0, 8), std::string("\x04\x03\x02\x01\x0A\x00\x00\x00", 8));
    EXPECT_EQ(b.substr(8, 4), std::string("\xEA\x07\x03\x00", 4)); // 2026, March
    q5::test::TempRoots roots;
    struct Case {
        const char16_t* card;
        bool templ;
        const char16_t* file;
    } cases[] = {
        {u"\\SD_CARD", false, u"\\SD_CARD\\Korvane\\E1\\_SD_CARDSaveRepeat.dat"},
        {u"\\USB Disk", true, u"\\SD_CARD\\Korvane\\E1\\_USB DiskSaveRepeatG.dat"},
        {u"C:\\Card\\2", false, u"\\SD_CARD\\Korvane\\E1\\C__Card_2SaveRepeat.dat"},
    };
    // The list stays on \SD_CARD whichever card it belongs to; the card's path only goes into the
    // file name, with backslash and colon turned into underscores. So C:\Card\2 gives C__Card_2.
    // The template list differs by the G before the extension.
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(RecentFileName(c.card, c.templ).GetString()), c.file);
}

TEST(ViewDirRecent, FilesSurviveARoundTripAndCountsAreBoundedByTheLength) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    const std::string dir = roots.Instrument() + "/SD_CARD/Korvane/E1/";
    std::string records;
    for (int i = 0; i < 3; ++i)
        records += RecordBytes(Record(10 + i, i));
    // The count in the file is only an upper bound; whole records present decide. After the count,
    // 60 bytes hold two records of 24 and 12 stray bytes, so a count of 3 reads 2. A negative
    // count, or a file too short to hold one, reads none.
    struct Case {
        const char* what;
        std::string file;
        size_t read;
        // Set only where count and length agree. The other files come back repaired, with the
        // count of the records really read.
        bool sameBack; // written back byte for byte
    } cases[] = {
        {"three records", Count(3) + records, 3, true},
        {"count beyond the length", Count(7) + records, 3, false},
        {"count beyond the length, a torn record", Count(3) + records.substr(0, 60), 2, false},
        {"negative count", Count(-5) + records, 0, false},
        {"count above twenty", Count(1000) + records, 3, false},
        {"shorter than a count", std::string("\x01\x00", 2), 0, false},
        {"empty", std::string(), 0, false},
    };
    for (const bool templ : {false, true}) {
        const CString file = RecentFileName(u"\\SD_CARD", templ);
        for (const Case& c : cases) {
            Put(q5::MapPath(file.GetString()), c.file);
            std::vector<tagSaveRepeatRecord> read;
            // Damaged content is still a successful read with fewer records. False is left for a
            // file that can't be opened, as the last check of this test shows.
            ASSERT_TRUE(ReadRecentFile(file, read, nullptr)) << c.what;
            EXPECT_EQ(read.size(), c.read) << c.what;
            ASSERT_TRUE(WriteRecentFile(file, read, nullptr));
            const std::string back = Bytes(q5::MapPath(file.GetString()));
            // An empty list is written too, as a count of zero, so even the empty file grows to 4
            // bytes.
            EXPECT_EQ(back.size(), 4 + 24 * c.read) << c.what;
            if (c.sameBack) {
                EXPECT_EQ(back, c.file) << c.what;
            }
        }
    }
    std::vector<tagSaveRepeatRecord> none;
    EXPECT_FALSE(ReadRecentFile(u"\\SD_CARD\\no such folder\\SaveRepeat.dat", none, nullptr));
}

TEST(ViewDirRecent, OneRecordPerSessionNewestFirstAtMostTwenty) {
    std::vector<tagSaveRepeatRecord> list;
    // Days 1 to 21 go in one by one; the 21st push drops day 1, which leaves day 21 in front and
    // day 2 at the back.
    for (int i = 0; i < 21; ++i)
        list = PushRecent(Record(1 + i, 0), list);
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().st.wDay, 21);
    EXPECT_EQ(list.back().st.wDay, 2); // the oldest went
    // The same session again moves to the top and stays once.
    list = PushRecent(Record(10, 0), list);
    // Still 20 and not 19 or 21: the old copy of day 10 leaves as the new one enters, so no other
    // session is pushed out.
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().st.wDay, 10);
    int tens = 0;
    for (const tagSaveRepeatRecord& r : list)
        tens += r.st.wDay == 10;
    EXPECT_EQ(tens, 1);
    // Another kind of the same time is another record.
    EXPECT_EQ(PushRecent(Record(10, 0, 3), list).size(), 20u);
    // The kind 3 record takes index 0 and the kind 11 record of the same time moves down to index
    // 1. Identity therefore needs iReg as well as the time.
    EXPECT_EQ(PushRecent(Record(10, 0, 3), list)[1].st.wDay, 10);
}

TEST(ViewDirRecent, ImpossibleTimesNameNoSession) {
    // Being a real calendar date is not enough: 1 January 1900 exists and is refused, as is the
    // year 65535. The other refused rows have a month or day outside its range.
    struct Case {
        WORD year, month, day;
        bool valid;
    } cases[] = {{2026, 3, 14, true}, {2026, 13, 1, false}, {2026, 1, 0, false},
                 {1900, 1, 1, false}, {2026, 0, 5, false},  {65535, 12, 31, false}};
    for (const Case& c : cases) {
        tagSaveRepeatRecord r = Record(1, 1);
        r.st.wYear = c.year;
        r.st.wMonth = c.month;
        r.st.wDay = c.day;
        EXPECT_EQ(RecentTimeValid(r.st), c.valid) << c.year << "-" << c.month << "-" << c.day;
    }
    // The line is the session's folder below the data folder, built from the time with zero
    // padding, then a space and the name of the kind.
    EXPECT_EQ(std::u16string(RecentLine(Record(14, 9, 11)).GetString()),
              u"2026_03\\2026_03_14\\09_05_07 " + std::u16string(CDataD::thAllRegBg(11)));
    // Kind 255 has no name to show, yet the separating space stays at the end of the line.
    EXPECT_EQ(std::u16string(RecentLine(Record(14, 9, 255)).GetString()), u"2026_03\\2026_03_14\\09_05_07 ");
}

TEST(ViewDirSelection, TextsOfTheSelectionPanel) {
    // Taken from the same table the parser's result is compared with, so the jitter row follows
    // the table if the name changes.
    const std::u16string jtf = CDataD::thAllRegBg(5);
    // The text reads bytes^sessions, a line feed, then description$kind|comment. Without the line
    // feed, or at level 0, all results stay empty. Without ^ the size falls to 0B and the session
    // line is left out, as it is for a count of 0.
    struct Case {
        const char* what;
        int level;
        std::u16string text;
        // Units change late and division drops the rest: 9437184 bytes are 9216 KB and still shown
        // so, while 9438208 are 9217 KB and become 9MB.
        const char16_t* size;
        // Level 2 puts one more space before the description, so "A" becomes " A"; level 1 leaves
        // it alone. A comment that isn't empty also gets a leading space.
        const char16_t* description;
        const char16_t* comment;
        const char16_t* kind;
        // In these rows seconds goes with "1с" in the description, minutes with "1м", and jitter
        // with the name of kind 5.
        bool seconds, minutes, jitter;
    } cases[] = {
        {"1023 B", 2, u"1023^1\n A: 00:10 1с$Имитация|проба", u"Сеансов 1\n1023B", u"  A: 00:10 1с", u" проба",
         u"Имитация", true, false, false},
        {"1024 B", 1, u"1024^3\nx", u"Сеансов 3\n1KB", u"x", u"", u"", false, false, false},
        {"9216 KB", 1, u"9437184^0\n1м", u"9216KB", u"1м", u"", u"", false, true, false},
        {"9217 KB", 1, u"9438208^2\n", u"Сеансов 2\n9MB", u"", u"", u"", false, false, false},
        {"without ^", 2, u"12345\n A$Имитация", u"0B", u"  A", u"", u"Имитация", false, false, false},
        {"$ without |", 2, u"10^1\nA$" + jtf, u"Сеансов 1\n10B", u" A", u"", jtf.c_str(), false, false, true},
        {"| with nothing after", 2, u"10^1\nA$Имитация|", u"Сеансов 1\n10B", u" A", u"", u"Имитация", false, false,
         false},
        {"no line feed", 2, u"100^1 A$Имитация", u"", u"", u"", u"", false, false, false},
        {"level 0", 0, u"100^1\nA$Имитация", u"", u"", u"", u"", false, false, false},
    };
    for (const Case& c : cases) {
        const SelectionInfo s = ParseSelection(c.level, CString(c.text.c_str()));
        EXPECT_EQ(std::u16string(s.sizeText.GetString()), c.size) << c.what;
        EXPECT_EQ(std::u16string(s.description.GetString()), c.description) << c.what;
        EXPECT_EQ(std::u16string(s.comment.GetString()), c.comment) << c.what;
        EXPECT_EQ(std::u16string(s.kindName.GetString()), c.kind) << c.what;
        EXPECT_EQ(s.seconds, c.seconds) << c.what;
        EXPECT_EQ(s.minutes, c.minutes) << c.what;
        EXPECT_EQ(s.jitter, c.jitter) << c.what;
    }
}

TEST(ViewDirPaths, ProtectionIgnoresCaseAndSlashesAndTheFieldRuleKeeps63) {
    // Whole folder names are compared, so 2026_011 is not inside 2026_01 although the text begins
    // alike. A folder counts as inside itself with or without the closing backslash; a parent is
    // not inside its child, and an empty path is inside nothing.
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        bool inside;
    } cases[] = {
        {u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\2026_01_01\\00_00_00\\", u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\",
         true},
        {u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\2026_01_01\\00_00_00\\", u"\\sd_card/korvane/e1/data/2026_01", true},
        {u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\2026_01_01\\00_00_00", u"\\SD_Card\\KORVANE\\E1\\DATA\\2026_01\\"
                                                                       u"2026_01_01\\00_00_00\\",
         true},
        {u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_011\\", u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_01", false},
        {u"\\SD_CARD\\Korvane\\", u"\\SD_CARD\\Korvane\\E1\\", false},
        {u"", u"\\SD_CARD\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathInside(c.path, c.folder), c.inside) << q5::ToUtf8(c.path) << " in " << q5::ToUtf8(c.folder);

    // Up to 63 characters fit whole. The last row, 71 long, is cut back to the backslash at index
    // 40, which goes too. In the third row the only backslash within reach is at index 0; cutting
    // there would leave nothing, so the text is cut at 63 characters.
    struct Field {
        std::u16string path;
        std::u16string field;
    } fields[] = {
        {std::u16string(62, u'a') + u"\\", std::u16string(62, u'a') + u"\\"},
        {std::u16string(63, u'a') + u"\\", std::u16string(63, u'a')},
        {u"\\" + std::u16string(70, u'a') + u"\\", std::u16string(u"\\") + std::u16string(62, u'a')},
        {std::u16string(40, u'a') + u"\\" + std::u16string(30, u'b'), std::u16string(40, u'a')},
    };
    for (const Field& f : fields) {
        char16_t field[kPathField];
        // Filled with a non-zero pattern so that a terminator CopyPathField fails to write can't
        // be there by chance.
        std::memset(field, 0x55, sizeof field);
        CopyPathField(field, CString(f.path.c_str()));
        EXPECT_EQ(std::u16string(field), f.field) << f.path.size();
        // Holds for the 40 character result as well, so the end of the field is written even when
        // the text stops long before it.
        EXPECT_EQ(field[kPathField - 1], 0);
    }
}

TEST(ViewDirComment, InfoFileIsBareUtf16) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    const CString folder = u"\\SD_CARD\\s\\";
    fs::create_directories(q5::MapPath(folder.GetString()));
    const std::string file = q5::MapPath(u"\\SD_CARD\\s\\Info.txt");
    ASSERT_TRUE(WriteInfoFile(folder, u"Жи", nullptr));
    // Low byte first, with no byte order mark, length or terminator: Ж is U+0416 and и is U+0438.
    EXPECT_EQ(Bytes(file), std::string("\x16\x04\x38\x04", 4));
    // An empty comment empties the file and doesn't delete it; the four bytes written before must
    // be gone.
    ASSERT_TRUE(WriteInfoFile(folder, u"", nullptr));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    CFileException error;
    // WriteInfoFile doesn't create the folder, which is why the test makes it beforehand.
    EXPECT_FALSE(WriteInfoFile(u"\\SD_CARD\\missing\\", u"x", &error));
}

// ---- The run of daily sessions ---------------------------------------------------------

class DailyRunTest : public ::testing::Test {
protected:
    void SetUp() override { roots.CreateCard(); }
    // A session at 10:00:00 of the day with the records count in A_FULL.dat.
    CString Day(int y, int m, int d, std::uint32_t count = 86400, const char* time = "10_00_00") {
        char rel[64];
        std::snprintf(rel, sizeof rel, "%d_%02d/%d_%02d_%02d/%s/", y, m, y, m, d, time);
        // The root is asked for at each call and not taken from the roots member, because some
        // tests put up a further TempRoots of their own.
        const std::string dir = q5::InstrumentRoot() + "/SD_CARD/Korvane/E1/DATA/" + rel;
        // The record is zero but for the count, a 32-bit number at offset 4, which is what the run
        // check compares between days.
        std::string record(300, '\0');
        std::memcpy(&record[4], &count, 4);
        Put(dir + "A_FULL.dat", record);
        Put(dir + "TwoCanalSetup.ini", std::string(88, '\0'));
        CString path = u"\\SD_CARD\\Korvane\\E1\\DATA\\";
        path += CString(q5::FromUtf8(rel).c_str());
        path.Replace(u'/', u'\\');
        return path;
    }
    // The two steps in their required order: FindDailyFolders lists candidates by folder name
    // alone, then CheckDailyRun shortens that list in place to the unbroken run.
    std::vector<CString> Run(const CString& first) {
        std::vector<CString> run = FindDailyFolders(first);
        CheckDailyRun(run);
        return run;
    }
    q5::test::TempRoots roots;
};

TEST_F(DailyRunTest, RunsAcrossTheYearAndEndsAtAGapOrAStrayCount) {
    // The chosen session also sets the time folder, 10_00_00, that is looked for in the other
    // days.
    const CString first = Day(2025, 12, 30);
    Day(2025, 12, 31);
    Day(2026, 1, 1);
    Day(2026, 1, 2, 86400 - 30); // a count 30 off is kept
    Day(2026, 1, 3, 86400 + 31); // 31 off ends the run
    Day(2026, 1, 4);
    Day(2025, 12, 29);           // before the first day: not searched
    Day(2025, 12, 31, 86400, "11_00_00"); // another time of day
    const std::vector<CString> run = Run(first);
    // 30 and 31 December, 1 and 2 January. 4 January has a fitting count again, but a run that has
    // ended is not resumed.
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(std::u16string(run[2].GetString()), u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\2026_01_01\\10_00_00\\");
}

TEST_F(DailyRunTest, GapsSingleDaysEmptyFirstDaysAndTheCap) {
    struct Case {
        const char* what;
        std::vector<int> days; // of March 2026, the first is the chosen one
        // Later days get 100, so a first count of 100 matches them. With 0 the result is 0 and not
        // 1: an empty first day drops the chosen session itself too.
        std::uint32_t firstCount;
        size_t kept;
    } cases[] = {
        {"a missing day ends the run", {1, 2, 4, 5}, 100, 2},
        {"a single day", {7}, 100, 1},
        {"a first day of count 0", {10, 11, 12}, 0, 0},
    };
    for (const Case& c : cases) {
        // A new card for each case, so days laid out by the case before can't join the run.
        q5::test::TempRoots fresh;
        fresh.CreateCard();
        CString first;
        for (size_t i = 0; i < c.days.size(); ++i) {
            const CString p = Day(2026, 3, c.days[i], i == 0 ? c.firstCount : 100);
            if (i == 0)
                first = p;
        }
        EXPECT_EQ(Run(first).size(), c.kept) << c.what;
    }
    // At most 45 days are listed, over three months.
    q5::test::TempRoots fresh;
    fresh.CreateCard();
    const CString start = Day(2026, 1, 1);
    for (int d = 2; d <= 31; ++d)
        Day(2026, 1, d);
    for (int d = 1; d <= 28; ++d)
        Day(2026, 2, d);
    const std::vector<CString> run = Run(start);
    // 59 days are laid out; the 31 of January and 14 of February make 45, so the last one kept is
    // 14 February.
    ASSERT_EQ(run.size(), 45u);
    EXPECT_EQ(std::u16string(run.back().GetString()), u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_02\\2026_02_14\\10_00_00\\");
}

TEST_F(DailyRunTest, ADaylightSavingChangeKeepsTheRun) {
    // From 10:00 to 10:00 local time it is 23 hours over the spring change and 25 over the autumn
    // one, so a neighbour check that asked for exactly 24 hours would end the run there.
    q5::test::ScopedTimeZone zone("Europe/Berlin");
    // Clocks went forward on 29 March 2026 and back on 25 October 2026.
    const CString spring = Day(2026, 3, 28, 86400);
    Day(2026, 3, 29, 86400 - 30);
    Day(2026, 3, 30, 86400);
    EXPECT_EQ(Run(spring).size(), 3u);
    const CString autumn = Day(2026, 10, 24);
    Day(2026, 10, 25);
    Day(2026, 10, 26);
    EXPECT_EQ(Run(autumn).size(), 3u);
}

TEST_F(DailyRunTest, FoldersThatOnlyLookLikeSessionsAreNotListed) {
    const CString first = Day(2026, 5, 1);
    Day(2026, 5, 2);
    // A day folder of a wrong name and a file named like the session.
    Put(roots.Instrument() + "/SD_CARD/Korvane/E1/DATA/2026_05/2026_05_3x/10_00_00/A_FULL.dat", std::string(300, 1));
    // Put makes the day folder 2026_05_04 with a valid name, so it is only the last part being a
    // file that keeps this day out.
    Put(roots.Instrument() + "/SD_CARD/Korvane/E1/DATA/2026_05/2026_05_04/10_00_00", "not a folder");
    // Called without CheckDailyRun to see the candidates before they are cut.
    const std::vector<CString> listed = FindDailyFolders(first);
    EXPECT_EQ(listed.size(), 3u); // the wrong name is found, the file is not
    EXPECT_EQ(Run(first).size(), 2u); // and the wrong name ends the run
    // A month folder that is not one gives nothing.
    EXPECT_TRUE(FindDailyFolders(u"\\SD_CARD\\Korvane\\E1\\DATA\\x\\y\\10_00_00\\").empty());
}

TEST(ViewDirDesktop, RecordsCarryTheSerialAndTheTD3SystemHoldsItsInstruments) {
    q5::test::TempRoots roots;
    const CString session = u"C:\\VN4\\Q5Archive\\Q5#0123456\\2026_03\\2026_03_14\\09_05_07\\";
    // The number after # is read as decimal, so its leading zero is lost. A path without such a
    // part gives 0.
    EXPECT_EQ(SerialOfPath(session), 123456);
    EXPECT_EQ(SerialOfPath(u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_03\\"), 0);
    tagSaveRepeatRecord r = Record(14, 9);
    r.iSerial = SerialOfPath(session);
    // The way back from record to folder: the serial 123456 must be padded to seven digits again,
    // and the time gives the three folder levels.
    EXPECT_EQ(std::u16string(DesktopRecentFolder(u"C:\\VN4\\Q5Archive\\", r).GetString()),
              std::u16string(session.GetString()));
    // The commander's registry marks the instrument as taken in by the TD-3 system.
    EXPECT_TRUE(TD3Refusal(session).IsEmpty());
    const CString key = CString(CAddress::_ZENTORQ5_REGISTRY_CMD()) + u"Numbers\\0123456";
    HKEY h = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The value must be non-zero to refuse; a key without the value and a value of 0 both leave
    // the session free. The key stays open over both writes, as a set value is visible to other
    // readers without closing it.
    DWORD value = 0;
    ASSERT_EQ(::RegSetValueExW(h, u"DeviceInCopy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    EXPECT_TRUE(TD3Refusal(session).IsEmpty());
    value = 1;
    ASSERT_EQ(::RegSetValueExW(h, u"DeviceInCopy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    ::RegCloseKey(h);
    EXPECT_EQ(std::u16string(TD3Refusal(session).GetString()), u"Система TD-3 производит ввод измерений Zentor Q-5 0123456");
    // The mark belongs to one instrument: another serial under the same archive is not held up by
    // it.
    EXPECT_TRUE(TD3Refusal(u"C:\\VN4\\Q5Archive\\Q5#0654321\\2026_03\\").IsEmpty());
}
