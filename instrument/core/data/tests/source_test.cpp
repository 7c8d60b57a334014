// The data source over stored sessions: loading, record counts at every
// level, the coarsest useful level, damaged sessions, and cursor arithmetic.
#include "MainSource.h"
#include "source_fixture.h"

#include <gtest/gtest.h>

using fixture::Folder;

namespace {

// Owns the data source together with the mode byte it reads through a pointer. The pointer refers
// to this object's own member, so a copied Source would still point at the first one's mode. The
// destructor body unloads both ports and the jitter file while the two members still exist.
struct Source {
    CMainSource ms;
    BYTE mode = 4;
    Source() { ms.m_pMode = &mode; }
    ~Source() {
        ms.UnloadSavedFile(0);
        ms.UnloadSavedFile(1);
        ms.UnloadSavedFileJ();
    }
};

// Every record the loader offers carries its own number: nothing is read
// from the wrong place, at any level.
void ExpectNumbered(const CMainSource& ms, int port) {
    for (int level = 0; level < 5; ++level) {
        const UINT count = ms.GetRecCount(port, level);
        const BYTE* view = ms.GetSavedView(port, level);
        if (count == 0)
            continue;
        // A fatal assertion leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_NE(view, nullptr) << "level " << level;
        // Reads about fifty records spread over the file: 3610 seconds give a step of 72, so the
        // last one read here is index 3600.
        for (UINT i = 0; i < count; i += std::max<UINT>(1, count / 50))
            EXPECT_EQ(fixture::RecordNumber(view, level, i), i + 1) << "level " << level << " record " << i;
        // The step can pass over the end, so the last record is read by itself; it is the one a
        // wrong count would miss.
        EXPECT_EQ(fixture::RecordNumber(view, level, count - 1), count) << "level " << level;
    }
}

} // namespace

TEST(StoredSession, RecordedSessionLoadsAtEveryLevel) {
    q5::test::TempRoots roots;
    struct Case {
        std::uint32_t seconds;
        int startLevel;
        // Records per level, rounded up: 1801 s make 31 minutes, 3 quarter hours, 1 hour and 1
        // day. Levels finer than the start level stay at 0. The last entry is the session file
        // with its six records.
        UINT counts[6];
        // One above the coarsest level that holds more than one record, at most 4: with 61 s the
        // two minute records give 2. If no loaded level has more than one record, the start level
        // comes back unchanged, even 7.
        int level;
    };
    const Case cases[] = {
        {59, 0, {59, 1, 1, 1, 1, 6}, 1},
        {61, 0, {61, 2, 1, 1, 1, 6}, 2},
        {61, 1, {0, 2, 1, 1, 1, 6}, 2},
        {61, 2, {0, 0, 1, 1, 1, 6}, 2},
        {1801, 0, {1801, 31, 3, 1, 1, 6}, 3},
        {1801, 3, {0, 0, 0, 1, 1, 6}, 3},
        {1801, 7, {0, 0, 0, 0, 1, 6}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s from level " << c.startLevel);
        const Folder f = fixture::MakeFolder(roots, "s" + std::to_string(c.seconds));
        // Cases of equal length use the same folder name, so a recording already there is not made
        // again.
        if (!f.Exists("A_FULL.dat"))
            fixture::Record(f, c.seconds, true, true);
        Source src;
        int level = -1;
        // The full length is expected from every start level, also where the second file is left
        // out, so it cannot depend on the seconds being loaded.
        EXPECT_EQ(src.ms.LoadSavedFile(f.ce, 0, c.startLevel, level), c.seconds);
        EXPECT_EQ(level, c.level);
        for (int lv = 0; lv < 6; ++lv)
            EXPECT_EQ(src.ms.GetRecCount(0, lv), c.counts[lv]) << "level " << lv;
        ExpectNumbered(src.ms, 0);
        EXPECT_EQ(src.ms.GetSecFromFull(0, 0), c.seconds);
    }
}

TEST(StoredSession, CoarsestLevelFollowsTheFilesWithMoreThanOneRecord) {
    q5::test::TempRoots roots;
    // Day file with two records, hour file with two: both offer days.
    const Folder days = fixture::MakeFolder(roots, "days");
    // The second file gets only its size, so its records are zeros without numbers. Loading from
    // level 1 keeps them out of ExpectNumbered, which would fail on them.
    fixture::WriteLayout(days, 0, 86400 + 10, {}, true);
    const Folder hours = fixture::MakeFolder(roots, "hours");
    fixture::WriteLayout(hours, 1, 3600 + 10);
    Source src;
    int level = 0;
    EXPECT_EQ(src.ms.LoadSavedFile(days.ce, 0, 1, level), 86410u);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(src.ms.GetRecCount(0, 4), 2u);
    // The second load goes to the other port of the same source; the checks at the end show that
    // port 0 kept its views.
    EXPECT_EQ(src.ms.LoadSavedFile(hours.ce, 1, 0, level), 3610u);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(src.ms.GetRecCount(1, 3), 2u);
    ExpectNumbered(src.ms, 0);
    ExpectNumbered(src.ms, 1);
}

// Damaged sessions: a level file missing, empty, cut or longer than the
// session; the session file cut or claiming more seconds than the files hold.
TEST(StoredSession, DamagedFilesGiveNoDataAtThatLevelAndCreateNothing) {
    q5::test::TempRoots roots;
    struct Case {
        const char* name;
        // Applied to a fresh 61-second recording of port 0, each case in its own folder.
        std::function<void(const Folder&)> damage;
        UINT seconds;
        UINT counts[6];
        int level;
    };
    // A level offers no more records than its file holds whole and the session length implies.
    // Cutting the second file to 285 bytes leaves 10 whole records, the length becomes 10 s, and
    // the two stored minutes count as one. A session file below 300 bytes, one record, refuses the
    // whole session although the level files are intact.
    const Case cases[] = {
        {"sec missing", [](const Folder& f) { std::filesystem::remove(f.LevelFile(0, 0)); }, 61, {0, 2, 1, 1, 1, 6}, 2},
        {"min empty", [](const Folder& f) { f.Write("A_MIN.dat", {}); }, 61, {61, 0, 1, 1, 1, 6}, 1},
        {"all but full missing",
         [](const Folder& f) {
             for (int lv = 0; lv < 5; ++lv)
                 std::filesystem::remove(f.LevelFile(0, lv));
         },
         61, {0, 0, 0, 0, 0, 6}, 0},
        // The kept second file proves the session's length.
        {"sec cut inside a record",
         [](const Folder& f) { std::filesystem::resize_file(f.LevelFile(0, 0), 10 * 28 + 5); }, 10,
         {10, 1, 1, 1, 1, 6}, 1},
        {"sec longer than the session",
         [](const Folder& f) { std::filesystem::resize_file(f.LevelFile(0, 0), 200 * 28); }, 61,
         {61, 2, 1, 1, 1, 6}, 2},
        {"session claims more seconds",
         [](const Folder& f) {
             fixture::Bytes full = f.Read("A_FULL.dat");
             // Offset 4 of the first record is the seconds count. The huge value must not reach
             // the result: the 61 records of the second file limit it.
             fixture::Put32(full, 4, 0xFFFFFFF0u);
             f.Write("A_FULL.dat", full);
         },
         61, {61, 2, 1, 1, 1, 6}, 2},
        {"session file cut", [](const Folder& f) { std::filesystem::resize_file(f.LevelFile(0, 5), 299); }, 0,
         {0, 0, 0, 0, 0, 0}, 0},
        // Only the whole-session record: the in-service periods are not there.
        {"session file of one record",
         [](const Folder& f) { std::filesystem::resize_file(f.LevelFile(0, 5), 300); }, 61, {61, 2, 1, 1, 1, 1}, 2},
        {"session file missing", [](const Folder& f) { std::filesystem::remove(f.LevelFile(0, 5)); }, 0,
         {0, 0, 0, 0, 0, 0}, 0},
        {"session ended before its first second",
         [](const Folder& f) {
             // Six records of 300 bytes, all zero: the session file still offers its records while
             // the length is 0.
             fixture::Bytes full(1800, 0);
             f.Write("A_FULL.dat", full);
             for (int lv = 0; lv < 5; ++lv)
                 f.Write(fixture::Narrow(CArchiveFiles::GetFileName(0, lv)), {});
         },
         0, {0, 0, 0, 0, 0, 6}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder f = fixture::MakeFolder(roots, "d" + std::to_string(n++));
        fixture::Record(f, 61, true, false);
        c.damage(f);
        // Taken after the damage and compared after both ports were loaded, so a loader that
        // creates a missing file on opening it would show up here.
        const auto before = f.List();
        Source src;
        int level = -1;
        EXPECT_EQ(src.ms.LoadSavedFile(f.ce, 0, 0, level), c.seconds);
        EXPECT_EQ(level, c.level);
        for (int lv = 0; lv < 6; ++lv) {
            EXPECT_EQ(src.ms.GetRecCount(0, lv), c.counts[lv]) << "level " << lv;
            EXPECT_EQ(src.ms.GetSavedView(0, lv) != nullptr, c.counts[lv] != 0) << "level " << lv;
        }
        ExpectNumbered(src.ms, 0);
        // The other port was never recorded: it loads as nothing at all.
        EXPECT_EQ(src.ms.LoadSavedFile(f.ce, 1, 0, level), 0u);
        EXPECT_EQ(f.List(), before);
    }
}

TEST(StoredSession, ReloadReplacesTheEarlierSessionsViews) {
    q5::test::TempRoots roots;
    const Folder a = fixture::MakeFolder(roots, "a");
    const Folder b = fixture::MakeFolder(roots, "b");
    fixture::Record(a, 61, true, false);
    fixture::Record(b, 59, true, false);
    Source src;
    int level = 0;
    src.ms.LoadSavedFile(a.ce, 0, 0, level);
    // The second session is the shorter one, so a count left from the first would show as 61.
    EXPECT_EQ(src.ms.LoadSavedFile(b.ce, 0, 0, level), 59u);
    EXPECT_EQ(src.ms.GetRecCount(0, 0), 59u);
    ExpectNumbered(src.ms, 0);
    src.ms.UnloadSavedFile(0);
    for (int lv = 0; lv < 6; ++lv)
        EXPECT_EQ(src.ms.GetSavedView(0, lv), nullptr);
    // The counts have their own reset; after the unload only the views are checked.
    src.ms.ZeroRecCounts(0);
    EXPECT_EQ(src.ms.GetRecCount(0, 0), 0u);
}

TEST(StoredSession, JitterSecondsAreMappedOnlyWhenPresent) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "j");
    fixture::Record(f, 61, true, false);
    Source src;
    // With 1 as the second argument nothing is mapped although the file exists; 0 maps it, one
    // record per second.
    src.ms.LoadSavedFileJ(f.ce, 1);
    EXPECT_EQ(src.ms.GetSavedViewJ(), nullptr);
    src.ms.LoadSavedFileJ(f.ce, 0);
    ASSERT_NE(src.ms.GetSavedViewJ(), nullptr);
    EXPECT_EQ(src.ms.GetSavedCountJ(), 61u);
    src.ms.UnloadSavedFileJ();
    EXPECT_EQ(src.ms.GetSavedViewJ(), nullptr);

    // The earlier view is already unloaded, so a null pointer here means that the empty file was
    // not mapped.
    f.Write("J_SEC.dat", {});
    src.ms.LoadSavedFileJ(f.ce, 0);
    EXPECT_EQ(src.ms.GetSavedViewJ(), nullptr);
    std::filesystem::remove(f.Path("J_SEC.dat"));
    src.ms.LoadSavedFileJ(f.ce, 0);
    EXPECT_EQ(src.ms.GetSavedViewJ(), nullptr);
    EXPECT_FALSE(f.Exists("J_SEC.dat"));
}

TEST(StoredSession, MultipleSessionsGiveTheirSessionRecords) {
    q5::test::TempRoots roots;
    const Folder a = fixture::MakeFolder(roots, "m1");
    const Folder b = fixture::MakeFolder(roots, "m2");
    fixture::WriteLayout(a, 1, 100);
    fixture::WriteLayout(b, 1, 5000);
    CStringArray folders;
    folders.Add(a.ce);
    // The loader has to accept a folder with or without its trailing backslash.
    CString noSeparator = b.ce.Left(b.ce.GetLength() - 1);
    folders.Add(noSeparator);
    Source src;
    src.mode = 12;
    EXPECT_EQ(src.ms.LoadMultyFiles(folders, 1), 5100u);
    // Each session adds one record, its whole-session one, not all six of its file.
    EXPECT_EQ(src.ms.GetFullViewRecords(1), 2u);
    EXPECT_EQ(src.ms.GetFullViewRecords(), 2u);
    EXPECT_EQ(src.ms.GetSecFromFull(1, 0), 100u);
    EXPECT_EQ(src.ms.GetSecFromFull(1, 1), 5000u);
    EXPECT_EQ(src.ms.GetSecFromFull(1, 2), 0u);
    // In this mode level 5 gives the index of the last loaded session, whatever the second is.
    EXPECT_EQ(src.ms.GetCursorMax(0, 5), 1);

    // A folder without the file is a session the loader refuses: left out.
    folders.InsertAt(1, CString(u"\\SD_CARD\\nowhere\\"));
    // The refused folder leaves no gap: the session at folder index 2 is record 1, so record
    // indexes need not match the folder list. The total also shows that a reload replaces the
    // earlier records.
    EXPECT_EQ(src.ms.LoadMultyFiles(folders, 1), 5100u);
    EXPECT_EQ(src.ms.GetFullViewRecords(1), 2u);
    EXPECT_EQ(src.ms.GetSecFromFull(1, 1), 5000u);
}

TEST(Cursor, RecordOfASecondPerLevel) {
    CMainSource ms;
    struct Case {
        int second, level, expected;
    };
    // Seconds count from 0, so 899 is still in the first quarter hour and 900 opens the second. A
    // negative second gives -1, where plain integer division of -5 by 900 would give 0.
    const Case cases[] = {
        {899, 2, 0}, {900, 2, 1}, {-5, 2, -1}, {0, 1, 0}, {59, 1, 0}, {60, 1, 1},
        {7, 0, 7},   {3599, 3, 0}, {3600, 3, 1}, {86400, 4, 1}, {123, 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ms.GetCursorMax(c.second, c.level), c.expected) << c.second << " at level " << c.level;
}

TEST(Cursor, PointsOfAWindow) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "p");
    fixture::WriteLayout(f, 0, 100, {100, 2, 1, 1, 1});
    Source src;
    int level = 0;
    src.ms.LoadSavedFile(f.ce, 0, 0, level);
    struct Case {
        int anchor, cursor, width;
        UINT points;
        int first;
    };
    // Anchor 1 ends the window at the cursor: 50 with width 11 starts at 40, and near the start
    // the window stays full from 0. Anchor 2 centres it and cuts it at the ends: cursor 97 gives
    // records 92 to 99, 8 points. An even width of 12 works as 11. A cursor outside records 0 to
    // 99 gives no points.
    const Case cases[] = {
        {1, 3, 11, 11, 0},  {1, 50, 11, 11, 40}, {1, 99, 11, 11, 89}, {2, 50, 11, 11, 45}, {2, 2, 11, 8, 0},
        {2, 97, 11, 8, 92}, {1, 100, 11, 0, 0},  {0, 50, 11, 1, 0},   {1, -1, 11, 0, 0},   {1, 5, 0, 0, 0},
        {1, 3, 12, 11, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so the test also proves that the first index is written when
        // there are no points.
        int first = -7;
        EXPECT_EQ(src.ms.GetPoints(0, 0, c.anchor, c.cursor, c.width, first), c.points)
            << "anchor " << c.anchor << " cursor " << c.cursor << " width " << c.width;
        EXPECT_EQ(first, c.first) << "anchor " << c.anchor << " cursor " << c.cursor;
    }
    // Live: the records follow the current second.
    src.mode = 1;
    // Second 119 lies in minute index 1, so two minute records exist and a cursor at 2 is already
    // past the end.
    src.ms.SetMSCurrentSec(119);
    int first = 0;
    EXPECT_EQ(src.ms.GetPoints(0, 1, 1, 1, 11, first), 2u);
    EXPECT_EQ(src.ms.GetPoints(0, 1, 1, 2, 11, first), 0u);
}
