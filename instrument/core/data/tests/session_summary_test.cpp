// The archive list's questions to a stored session folder: what it holds,
// its one-line description, and the consistency check with the repair of
// old sessions' first interval records.
#include "E1Data.h"
#include "E1FandS.h"
#include "source_fixture.h"

#include <platform/msgbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

using fixture::Bytes;
using fixture::Folder;

namespace {

void WriteKind(const Folder& f, int kind, int mark = 0x50) {
    Bytes tcd(88, 0);
    tcd[4] = std::uint8_t(kind);
    tcd[6] = std::uint8_t(mark);
    f.Write("TwoCanalSetup.ini", tcd);
}

void WritePortSetup(const Folder& f, int port) {
    Bytes cd(148, 0);
    cd[4] = 1;
    f.Write(port == 0 ? "ACanalSetup.ini" : "BCanalSetup.ini", cd);
}

// An E1 session of the given seconds recorded on the ports.
Folder E1Session(const q5::test::TempRoots& roots, const std::string& name, std::uint32_t seconds, bool a = true,
                 bool b = false, int kind = 0) {
    Folder f = fixture::MakeFolder(roots, name);
    fixture::Record(f, seconds, a, b);
    WriteKind(f, kind);
    if (a)
        WritePortSetup(f, 0);
    if (b)
        WritePortSetup(f, 1);
    return f;
}

struct Summary {
    int main;
    int ports;
    int comment;
    std::u16string text;
};

Summary Ask(const Folder& f) {
    Summary s{};
    s.main = E1Data::GetMainData(f.ce, &s.ports);
    TCHAR text[92];
    std::fill(std::begin(text), std::end(text), u'#');
    s.comment = E1Data::GetCommentTXT(f.ce, text);
    s.text = text;
    return s;
}

// Cable records of the size, numbered from 1 in their first word as the
// recording numbers them, followed by zeroRecords records of the zero-filled
// room a file grows by.
Bytes CableRecords(std::size_t size, std::size_t records, std::size_t zeroRecords = 0) {
    Bytes b((records + zeroRecords) * size, 0);
    for (std::size_t i = 0; i < records; ++i)
        fixture::Put32(b, i * size, std::uint32_t(i + 1));
    return b;
}

void Truncate(const Folder& f, const std::string& file, std::uintmax_t size) {
    std::filesystem::resize_file(f.Path(file), size);
}

} // namespace

TEST(SessionSummary, E1SessionsByTheirFinestLevel) {
    q5::test::TempRoots roots;
    const std::u16string reg = u"$Измерение ошибок\n|";

    Summary s = Ask(E1Session(roots, "10_00_00", 120));
    EXPECT_EQ(s.main, 0);
    EXPECT_EQ(s.ports, 1);
    EXPECT_EQ(s.comment, 0);
    EXPECT_EQ(s.text, u"A: 02:00   \n Интервал 1с" + reg);

    s = Ask(E1Session(roots, "10_00_01", 3700, true, true));
    EXPECT_EQ(s.main, 0);
    EXPECT_EQ(s.ports, 3);
    EXPECT_EQ(s.text, u"A,B: 01:01:40   \n Интервал 1с" + reg);

    // 59 seconds: too short, no port counted, no duration shown.
    s = Ask(E1Session(roots, "10_00_02", 59));
    EXPECT_EQ(s.main, -2);
    EXPECT_EQ(s.ports, 0);
    EXPECT_EQ(s.comment, -2);
    EXPECT_EQ(s.text, reg);

    // Second files dropped by an import: the minutes decide.
    Folder imported = E1Session(roots, "10_00_03", 180);
    std::filesystem::remove(imported.LevelFile(0, 0));
    s = Ask(imported);
    EXPECT_EQ(s.main, 1);
    EXPECT_EQ(s.ports, 1);
    EXPECT_EQ(s.text, u"A: 03:00   \n Интервал 1м" + reg);

    // A second file cut by a power loss is marked after the registration name.
    Folder cut = E1Session(roots, "10_00_04", 120);
    Truncate(cut, "A_SEC.dat", 100 * 28);
    s = Ask(cut);
    EXPECT_EQ(s.main, 0);
    EXPECT_EQ(s.text, u"A: 01:40   \n Интервал 1с$Измерение ошибок\nНЕКОРРЕКТНО\n|");

    // "Сжать до 1м" leaves the minutes. A session cut off by a power loss
    // (81 s) keeps its interval files grown in zero-filled blocks (2,048
    // bytes of minutes): two minutes were measured, not 18. Stopped after
    // 179 s, its minutes are three.
    for (const auto& [name, seconds, text] : {std::tuple{"10_00_06", 81u, u"A,B: 02:00   \n Интервал 1м"},
                                              {"10_00_07", 179u, u"A,B: 03:00   \n Интервал 1м"}}) {
        SCOPED_TRACE(seconds);
        Folder compressed = E1Session(roots, name, seconds, true, true);
        for (int port = 0; port < 2; ++port) {
            std::filesystem::remove(compressed.LevelFile(port, 0));
            if (seconds == 81)
                for (int level = 1; level <= 4; ++level)
                    std::filesystem::resize_file(compressed.LevelFile(port, level), level == 1 ? 2048 : 1024);
        }
        s = Ask(compressed);
        EXPECT_EQ(s.main, 1);
        EXPECT_EQ(s.ports, 3);
        EXPECT_EQ(s.text, text + reg);
        __int64 shortest = -7;
        EXPECT_EQ(E1Data::ShortSessionSeconds(compressed.ce, &shortest), -1);
    }
    // A power loss that left the third minute's page as zeros, though the
    // session record counts 179 s: the minutes numbered as their place.
    Folder lostPage = E1Session(roots, "10_00_09", 179);
    std::filesystem::remove(lostPage.LevelFile(0, 0));
    Bytes minutes = lostPage.Read("A_MIN.dat");
    ASSERT_EQ(minutes.size(), 3u * 108);
    std::fill(minutes.begin() + 2 * 108, minutes.end(), std::uint8_t(0));
    lostPage.Write("A_MIN.dat", minutes);
    EXPECT_EQ(Ask(lostPage).text, u"A: 02:00   \n Интервал 1м" + reg);

    // Room behind one minute: the session is too short for the list, and
    // says its one minute, not the 18 of its room.
    Folder oneMinute = E1Session(roots, "10_00_08", 59);
    std::filesystem::remove(oneMinute.LevelFile(0, 0));
    std::filesystem::resize_file(oneMinute.LevelFile(0, 1), 2048);
    __int64 shortest = -7;
    EXPECT_EQ(E1Data::ShortSessionSeconds(oneMinute.ce, &shortest), 60);
    EXPECT_EQ(shortest, 120);
    EXPECT_EQ(E1Data::GetMainData(oneMinute.ce, nullptr), -2);

    // Contents marks.
    Folder marked = E1Session(roots, "10_00_05", 120);
    marked.Write("PULSE.dat", Bytes(17, 1));
    marked.Write("JITTER.dat", Bytes(17, 1));
    marked.Write("P862.dat", Bytes(17, 1));
    EXPECT_EQ(Ask(marked).text, u"A: 02:00   \n Интервал 1с$Измерение ошибок\n|Им Дж ТЧ");
}

// Why a session is not opened for its length: what its finest level holds
// and what that level needs; -1 for every session refused for another cause
// or not refused at all.
TEST(SessionSummary, TheLengthThatKeepsAShortSessionClosed) {
    q5::test::TempRoots roots;
    Folder minutes = E1Session(roots, "13_00_04", 60);
    std::filesystem::remove(minutes.LevelFile(0, 0));
    Folder noSetup = fixture::MakeFolder(roots, "13_00_05");
    fixture::Record(noSetup, 30, true, false);
    Folder noPoint = fixture::MakeFolder(roots, "13_00_06");
    WriteKind(noPoint, 5);
    noPoint.Write("AJTF.dat", Bytes(16 + 39 * 16, 0));
    struct Case {
        const char* name;
        Folder folder;
        __int64 seconds, shortest;
    } cases[] = {
        {"59 seconds", E1Session(roots, "13_00_00", 59), 59, 60},
        // Cut before its first second: every file of the port empty.
        {"no second", E1Session(roots, "13_00_07", 0), 0, 60},
        {"one second", E1Session(roots, "13_00_01", 1, true, true), 1, 60},
        {"a minute", E1Session(roots, "13_00_02", 60), -1, 0},
        {"two ports", E1Session(roots, "13_00_03", 75, true, true), -1, 0},
        // Minutes alone: one minute is below the two the list needs.
        {"one minute of minutes", minutes, 60, 120},
        // No readable kind (taken as seconds data), and a JTF run that has
        // no point: not a matter of length.
        {"no set-up", noSetup, -1, 0},
        {"a JTF run without a point", noPoint, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        __int64 shortest = -7;
        EXPECT_EQ(E1Data::ShortSessionSeconds(c.folder.ce, &shortest), c.seconds);
        if (c.seconds >= 0) {
            EXPECT_EQ(shortest, c.shortest);
            // Refused by the browsers: no data level, or no port that has one.
            int ports = 0;
            const int code = E1Data::GetMainData(c.folder.ce, &ports);
            EXPECT_TRUE(code < 0 || ports == 0) << code << " " << ports;
        }
    }
}

TEST(SessionSummary, JitterSessionsCountTheirPoints) {
    q5::test::TempRoots roots;
    struct Case {
        const char* name;
        int kind, mark;
        const char* file;
        std::size_t length;
        std::uint32_t counted; // the first header word
        int main, ports;
        const char16_t* text;
    } cases[] = {
        // Mark 0x46: a 16-byte header and one point.
        {"11_00_00", 5, 0x46, "AJTF.dat", 32, 1, 0xFE, 1, u"A:  точек 1   $Измерение JTF\n|"},
        // Older mark: a 12-byte header, the points by the length.
        {"11_00_01", 5, 0x45, "AJTF.dat", 44, 0, 0xFE, 1, u"A:  точек 2   $Измерение JTF\n|"},
        {"11_00_02", 4, 0x46, "BMTJ.dat", 20 + 48, 3, 0xFF, 2, u"B:  точек 3   $Измерение MTJ\n|"},
        // Shorter than its header: no points, no crash.
        {"11_00_03", 4, 0x46, "AMTJ.dat", 7, 0, -2, 0, u"A:  точек 0   $Измерение MTJ\n|"},
        // Runs cut off by a power loss: room for 39 points, the measured
        // ones counted; none measured yet is no run to open.
        {"11_00_04", 5, 0x50, "AJTF.dat", 16 + 39 * 16, 19, 0xFE, 1, u"A:  точек 19   $Измерение JTF\n|"},
        {"11_00_05", 4, 0x50, "AMTJ.dat", 20 + 9 * 16, 2, 0xFF, 1, u"A:  точек 2   $Измерение MTJ\n|"},
        {"11_00_06", 5, 0x50, "AJTF.dat", 16 + 39 * 16, 0, -2, 0, u"A:  точек 0   $Измерение JTF\n|"},
        // A count above the records held: the whole records only.
        {"11_00_07", 5, 0x50, "AJTF.dat", 16 + 2 * 16 + 5, 7, 0xFE, 1, u"A:  точек 2   $Измерение JTF\n|"},
    };
    for (const Case& c : cases) {
        Folder f = fixture::MakeFolder(roots, c.name);
        WriteKind(f, c.kind, c.mark);
        Bytes file(c.length, 0);
        if (c.length >= 4)
            fixture::Put32(file, 0, c.counted);
        f.Write(c.file, file);
        Summary s = Ask(f);
        EXPECT_EQ(s.main, c.main) << c.name;
        EXPECT_EQ(s.ports, c.ports) << c.name;
        EXPECT_EQ(s.comment, c.kind == 5 ? 0xFE : 0xFF) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
    }
}

TEST(SessionSummary, CableSessionsGiveTheirKindBelow255) {
    q5::test::TempRoots roots;
    struct Case {
        const char* name;
        int kind;
        std::size_t secondBytes;
        std::size_t minuteBytes;
        bool spectrum;
        int main, ports, comment;
        const char16_t* text;
        // Zero-filled records behind the written ones: the room of a
        // recording cut off by a power loss.
        std::size_t secondZeros = 0, minuteZeros = 0;
    } cases[] = {
        // Ten seconds: too short for the summary, enough for the description.
        {"12_00_00", 8, 16 * 10, 0, false, -2, 0, 247, u"A: 10   \n Интервал 1с$Анализ кабеля: Затухание\n|"},
        {"12_00_01", 6, 8 * 70, 0, false, 249, 1, 249, u"A: 01:10   \n Интервал 1с$Анализ кабеля: Уровень шума\n|"},
        // Minutes only (12-byte records): two of them.
        {"12_00_02", 7, 0, 24, false, 0xFF - 7, 1, 0xFF - 7,
         u"A: 02:00   \n Интервал 1м$Анализ кабеля: Уровень E1\n|"},
        // Too few seconds.
        {"12_00_03", 7, 12 * 4, 0, false, -2, 0, -2, u"$Анализ кабеля: Уровень E1\n|"},
        // A spectrum file decides at once; kind 9 shows no duration.
        {"12_00_04", 9, 0, 0, true, 0xFF - 9, 1, 0xFF - 9, u"$Анализ кабеля: АЧХ\n|Спектр,АЧХ"},
        {"12_00_05", 10, 0, 0, true, 0xFF - 10, 1, 0xFF - 10, u"$Анализ кабеля: Рефлектометр\n|Рефлектограмма"},
        // Cut off: 70 seconds written in a file grown to 1024 records; one
        // second in a file grown to 1365; minutes behind the zero room.
        {"12_00_06", 6, 8 * 70, 0, false, 249, 1, 249, u"A: 01:10   \n Интервал 1с$Анализ кабеля: Уровень шума\n|",
         1024 - 70},
        {"12_00_07", 7, 12 * 1, 0, false, -2, 0, -2, u"$Анализ кабеля: Уровень E1\n|", 1364},
        {"12_00_08", 8, 0, 28 * 3, false, 0xFF - 8, 1, 0xFF - 8,
         u"A: 03:00   \n Интервал 1м$Анализ кабеля: Затухание\n|", 0, 13},
    };
    for (const Case& c : cases) {
        Folder f = fixture::MakeFolder(roots, c.name);
        WriteKind(f, c.kind);
        WritePortSetup(f, 0);
        Bytes setup(48, 0);
        setup[0] = std::uint8_t(c.kind);
        f.Write("Analog.ini", setup);
        const std::size_t secondSize = c.kind == 6 ? 8 : c.kind == 8 ? 16 : 12;
        const std::size_t minuteSize = c.kind == 8 ? 28 : 12;
        if (c.secondBytes)
            f.Write("A_SEC.dat", CableRecords(secondSize, c.secondBytes / secondSize, c.secondZeros));
        if (c.minuteBytes)
            f.Write("A_MIN.dat", CableRecords(minuteSize, c.minuteBytes / minuteSize, c.minuteZeros));
        if (c.spectrum)
            f.Write("SpectrSgn.dat", Bytes(21, 0));
        Summary s = Ask(f);
        EXPECT_EQ(s.main, c.main) << c.name;
        EXPECT_EQ(s.ports, c.ports) << c.name;
        EXPECT_EQ(s.comment, c.comment) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
    }
}

TEST(SessionSummary, FoldersThatAreNoSessions) {
    q5::test::TempRoots roots;
    // No set-up file: 0 and an empty text.
    Folder bare = fixture::MakeFolder(roots, "13_00_00");
    Summary s = Ask(bare);
    EXPECT_EQ(s.main, 0);
    EXPECT_EQ(s.comment, 0);
    EXPECT_EQ(s.text, u"");
    // A folder name that is no session time.
    Folder other = E1Session(roots, "notatime", 120);
    EXPECT_EQ(E1Data::GetCommentTXT(other.ce, nullptr), -1);
    EXPECT_EQ(E1Data::GetMainData(other.ce, nullptr), 0);
    // A cable kind without its cable set-up: nothing more than the name.
    Folder cable = E1Session(roots, "13_00_01", 120, true, false, 8);
    s = Ask(cable);
    EXPECT_EQ(s.text, u"$Анализ кабеля: Затухание\n|");
    EXPECT_EQ(s.comment, 0);
    // A short session file gives no seconds count.
    Folder shortFull = E1Session(roots, "13_00_02", 120);
    Truncate(shortFull, "A_FULL.dat", 3);
    EXPECT_EQ(E1Data::GetMainData(shortFull.ce, nullptr), -2);
    // Unknown kind: the registration text says so.
    Folder unknown = E1Session(roots, "13_00_03", 120, true, false, 200);
    EXPECT_EQ(Ask(unknown).text, u"A: 02:00   \n Интервал 1с$НЕКОРРЕКТНО\n|");
}

TEST(SessionCheck, RecordedSessionsAreConsistent) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    Folder f = E1Session(roots, "14_00_00", 3700, true, true);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 3, true), 0);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 4, 2, true), 0);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 4, true), -1);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 0, true), -1);
    EXPECT_EQ(boxes.Count(), 0u);

    // A cut second file is compared up to its last whole record.
    Truncate(f, "A_SEC.dat", 1000 * 28 + 5);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 1, true), 0);
    // A wrong number in the last record, then in the first one too.
    Bytes sec = f.Read("A_SEC.dat");
    fixture::Put32(sec, 999 * 28 + 16, 7u << 10);
    fixture::Put32(sec, 16, 5u << 10);
    f.Write("A_SEC.dat", sec);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 1, false), 2);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 1, true), 2);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[0].substr(0, 24), u"\nBad First SecTime = 5 i");
    EXPECT_EQ(boxes.Boxes()[1].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    // From level 1 on the seconds are not looked at.
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 1, 1, false), 0);
    // A wrong number in the last minute, and a day file without its record.
    Bytes mnt = f.Read("B_MIN.dat");
    mnt.at(61 * 108) = 99;
    f.Write("B_MIN.dat", mnt);
    std::filesystem::remove(f.Path("B_DAY.dat"));
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 1, 2, false), 1 + 1);
}

TEST(SessionCheck, SessionFileFaults) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    struct Case {
        const char* name;
        std::uint32_t seconds;
        int damage;  // 0 none, 1 missing, 2 empty, 3 cut to 5 bytes
        int ports;
        int expected;
        std::size_t boxes;
    } cases[] = {
        {"15_00_00", 59, 0, 1, -2, 0},
        {"15_00_01", 59, 0, 3, -4, 0},  // both ports too short
        {"15_00_02", 120, 1, 1, int(0xFE000001u), 1},
        {"15_00_03", 120, 2, 1, int(0xFE000001u), 1},
        {"15_00_04", 120, 3, 1, -2, 0},
    };
    for (const Case& c : cases) {
        Folder f = E1Session(roots, c.name, c.seconds, true, true);
        const std::string full = "A_FULL.dat";
        if (c.damage == 1)
            std::filesystem::remove(f.Path(full));
        else if (c.damage == 2)
            Truncate(f, full, 0);
        else if (c.damage == 3)
            Truncate(f, full, 5);
        const std::size_t before = boxes.Count();
        EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, c.ports, false), c.expected) << c.name;
        EXPECT_EQ(boxes.Count() - before, c.boxes) << c.name;
    }
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    // With show set the summary box follows.
    Folder f = E1Session(roots, "15_00_05", 59);
    const std::size_t before = boxes.Count();
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 1, true), -2);
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(boxes.Texts().back(), u"Файл итоговых данных некорректен");
}

TEST(SessionCheck, OldSessionsGetTheirFirstIntervalRecordsRebuilt) {
    q5::test::TempRoots roots;
    struct Case {
        const char* name;
        int mark;
        int kind;
        bool readOnly;
        bool repaired;
    } cases[] = {
        {"16_00_00", 0x48, 0, false, true},
        {"16_00_01", 0x49, 0, false, false},
        {"16_00_02", 0x48, 1, false, false},  // delay registration keeps its records
        {"16_00_03", 0x48, 0, true, false},   // read-only files: skipped, never a failure
    };
    for (const Case& c : cases) {
        Folder f = E1Session(roots, c.name, 5000, true, false, c.kind);
        WriteKind(f, c.kind, c.mark);
        const std::string files[] = {"A_MIN15.dat", "A_HOUR.dat", "A_DAY.dat"};
        Bytes good[3];
        for (int i = 0; i < 3; ++i) {
            good[i] = f.Read(files[i]);
            Bytes bad = good[i];
            bad[6] ^= 0x5A;  // a counter of the first record
            f.Write(files[i], bad);
            if (c.readOnly)
                std::filesystem::permissions(f.Path(files[i]), std::filesystem::perms::owner_read |
                                                                    std::filesystem::perms::group_read);
        }
        EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 0, 1, false), 0) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.Read(files[i]) == good[i], c.repaired) << c.name << " " << files[i];
    }
    // The mark comes from the versions of "SysTime.ini" when the set-up has none.
    Folder f = E1Session(roots, "16_00_04", 2000);
    WriteKind(f, 0, 0);
    Bytes sys(32, 0);
    fixture::Put32(sys, 16, 4);  // 4 x 16 + 8 = 0x48
    fixture::Put32(sys, 20, 8);
    f.Write("SysTime.ini", sys);
    const Bytes good = f.Read("A_MIN15.dat");
    Bytes bad = good;
    bad[2] ^= 1;
    f.Write("A_MIN15.dat", bad);
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(f.ce, 1, 1, false), 0);
    EXPECT_EQ(f.Read("A_MIN15.dat"), good);
}
