/*
 * Checks how Windows-style paths are turned into Linux paths and back, and how names match
 * wildcards. Most tests build a TempRoots first, so that the roots lie in a throw-away folder,
 * then create the folders a case needs and compare the mapped string exactly, letter case
 * included. What exists on disk at the moment of the call decides the answer, so the order of
 * creating and mapping matters. The last test checks TempRoots itself, on whose cleanup the others
 * rely.
 */
#include <platform/codepage.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// A component found on disk takes the disk's spelling, and one that is not found stays as written.
// Going up stops at the root: in \SD_CARD\..\..\..\etc the first .. returns to the root, the other
// two stay there, and etc is added to it.
TEST(Paths, MapsRootsDrivesAndExistingComponentsOfAnyCase) {
    q5::test::TempRoots roots;
    fs::create_directories(roots.Instrument() + "/SD_CARD/Korvane/E1");
    fs::create_directories(roots.Instrument() + "/Данные/Сессии");
    fs::create_directories(roots.Drive('D') + "/Q5Archive");
    const std::string I = roots.Instrument();
    struct Case {
        const char16_t* windows;
        std::string linux;
    } cases[] = {
        {u"\\", I},
        {u"\\SD_CARD\\Korvane\\E1\\new.dat", I + "/SD_CARD/Korvane/E1/new.dat"},
        {u"\\sd_card\\KORVANE\\e1", I + "/SD_CARD/Korvane/E1"},
        {u"/SD_CARD/Korvane/", I + "/SD_CARD/Korvane"},
        {u"\\ДАННЫЕ\\сессии\\x", I + "/Данные/Сессии/x"},
        {u"\\Missing\\korvane", I + "/Missing/korvane"},
        {u"\\SD_CARD\\..\\..\\..\\etc", I + "/etc"},
        {u"\\SD_CARD\\.\\Korvane\\..\\korvane", I + "/SD_CARD/Korvane"},
        {u"C:\\", roots.Drive('C')},
        {u"d:\\q5archive\\A.txt", roots.Drive('D') + "/Q5Archive/A.txt"},
        {u"D:/Q5ARCHIVE", roots.Drive('D') + "/Q5Archive"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q5::MapPath(c.windows), c.linux) << q5::ToUtf8(c.windows);
}

// Where the whole path does not exist as written, each component is still
// found on its own: a case-variant folder behind an exact one, a file that
// stands where a folder of another case is, a link kept by its name.
TEST(Paths, ComponentsOfAnyCaseBehindOthersThatExistExactly) {
    q5::test::TempRoots roots;
    const std::string I = roots.Instrument();
    fs::create_directories(I + "/archive/sub");
    fs::create_directories(I + "/report");
    std::ofstream(I + "/report/y.txt") << "y";
    // report and Report now stand side by side, which needs a case-sensitive file system. An exact
    // name wins even where it leads nowhere: \Report\y.txt stays under the plain file and does not
    // switch to the folder report that holds y.txt.
    std::ofstream(I + "/Report") << "a file";
    fs::create_directories(I + "/target");
    std::ofstream(I + "/target/File.txt") << "f";
    fs::create_directory_symlink(I + "/target", I + "/link");
    // The link's target does not exist, so a lookup that follows links would take the name for
    // missing and leave DANGLING as written.
    fs::create_symlink(I + "/nowhere", I + "/dangling");
    struct Case {
        const char16_t* windows;
        std::string linux;
    } cases[] = {
        {u"\\Archive\\Sub\\f.txt", I + "/archive/sub/f.txt"},
        {u"\\archive\\SUB", I + "/archive/sub"},
        {u"\\archive\\sub\\New\\Deeper\\f.dat", I + "/archive/sub/New/Deeper/f.dat"},
        {u"\\report\\Y.TXT", I + "/report/y.txt"},
        {u"\\Report", I + "/Report"},
        {u"\\Report\\y.txt", I + "/Report/y.txt"},
        {u"\\link\\file.TXT", I + "/link/File.txt"},
        {u"\\LINK\\File.txt", I + "/link/File.txt"},
        {u"\\dangling", I + "/dangling"},
        {u"\\DANGLING\\x", I + "/dangling/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q5::MapPath(c.windows), c.linux) << q5::ToUtf8(c.windows);
}

// A folder's name index answers as the listing would for the names the
// folder held when it began (another case finds them) and for the names
// looked up since (as written); it serves only its own folder and thread,
// and the listing serves again once it ends.
TEST(Paths, AFolderNameIndexAnswersAsTheListingForItsFolderAndThread) {
    q5::test::TempRoots roots;
    const std::string d = roots.Drive('D');
    fs::create_directories(d + "/Masks");
    fs::create_directories(d + "/Other");
    std::ofstream(d + "/Masks/Кабель.TXT") << "1";
    std::ofstream(d + "/Other/Late.txt") << "1";
    {
        // The index works through its lifetime alone: MapPath is not handed it, and the braces
        // decide where it ends.
        const q5::FolderNameIndex index(q5::MapPath(u"D:\\masks"));
        EXPECT_EQ(q5::MapPath(u"D:\\Masks\\кабель.txt"), d + "/Masks/Кабель.TXT");
        // This lookup of a name that is not there also records it, which the later query for
        // new.TXT depends on.
        EXPECT_EQ(q5::MapPath(u"D:\\Masks\\New.txt"), d + "/Masks/New.txt");
        // Made by someone else since it began: not seen, the name as written.
        std::ofstream(d + "/Masks/Late.txt") << "1";
        EXPECT_EQ(q5::MapPath(u"D:\\Masks\\LATE.TXT"), d + "/Masks/LATE.TXT");
        // Once looked up, a name keeps the case it was first asked with.
        EXPECT_EQ(q5::MapPath(u"D:\\Masks\\new.TXT"), d + "/Masks/New.txt");
        // Another folder, and another thread, list as before.
        EXPECT_EQ(q5::MapPath(u"D:\\Other\\LATE.TXT"), d + "/Other/Late.txt");
        std::string there;
        // The thread runs while the index is still alive, and join comes before the result is
        // read, so there is no race on the string.
        std::thread([&] { there = q5::MapPath(u"D:\\Masks\\LATE.TXT"); }).join();
        EXPECT_EQ(there, d + "/Masks/Late.txt");
    }
    // The index had answered LATE.TXT for this same path; with it gone, the file on disk gives the
    // spelling again.
    EXPECT_EQ(q5::MapPath(u"D:\\Masks\\LATE.TXT"), d + "/Masks/Late.txt");
}

TEST(Paths, RelativePathsFollowTheCurrentFolder) {
    q5::test::TempRoots roots;
    fs::create_directories(roots.Root() + "/work/Sub");
    // The current folder belongs to the whole process, so it is put back before TempRoots removes
    // the folder the test moved into.
    auto old = fs::current_path();
    fs::current_path(roots.Root() + "/work");
    EXPECT_EQ(q5::MapPath(u"sub\\File.txt"), "Sub/File.txt");
    // With no root to stop at, a leading .. is kept in the result.
    EXPECT_EQ(q5::MapPath(u"..\\x"), "../x");
    fs::current_path(old);
}

TEST(Paths, UnmapGivesTheWindowsPathUnderARoot) {
    q5::test::TempRoots roots;
    EXPECT_EQ(q5::UnmapPath(roots.Instrument() + "/SD_CARD/a.txt"), u"\\SD_CARD\\a.txt");
    EXPECT_EQ(q5::UnmapPath(roots.Instrument()), u"\\");
    EXPECT_EQ(q5::UnmapPath(roots.Drive('C') + "/Program Files/vn4"), u"C:\\Program Files\\vn4");
    // A path under none of the configured roots is given drive Z:, which stands for the Linux
    // root; the next check goes back the same way.
    EXPECT_EQ(q5::UnmapPath("/usr/bin/true"), u"Z:\\usr\\bin\\true");
    EXPECT_EQ(q5::MapPath(u"Z:\\usr\\BIN"), "/usr/bin");
}

TEST(Paths, StorageCardsAreTheConfiguredTopLevelFolders) {
    q5::test::TempRoots roots;
    const std::string I = roots.Instrument();
    // The test creates neither folder, so the answer comes from the name and its place directly
    // under the root.
    EXPECT_TRUE(q5::IsStorageCard(I + "/SD_CARD"));
    EXPECT_TRUE(q5::IsStorageCard(I + "/sd_card/"));
    EXPECT_FALSE(q5::IsStorageCard(I + "/SD_CARD/Korvane"));
    EXPECT_FALSE(q5::IsStorageCard(I + "/Storage Card"));
    ::setenv("Q5_CARDS", "Storage Card, USB Disk", 1);
    // The changed variable is taken up by this call. The new list replaces the default one, so
    // SD_CARD no longer counts afterwards.
    q5::ReloadRoots();
    EXPECT_TRUE(q5::IsStorageCard(I + "/Storage Card"));
    EXPECT_TRUE(q5::IsStorageCard(I + "/usb disk"));
    EXPECT_FALSE(q5::IsStorageCard(I + "/SD_CARD"));
}

// The pattern must cover the whole name, and a final .* also accepts a name without a dot: data.*
// matches data but not database. Each ? here takes one character: for S1.dat the two take 1 and
// the dot, leaving .dat to match against dat, which fails.
TEST(Paths, WildcardsMatchAsOnWindows) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*", u"anything.txt", true},     {u"*.*", u"noext", true},        {u"*.*", u"a.b.c", true},
        {u"*.dat", u"S001.DAT", true},     {u"*.dat", u"S001.dat.bak", false}, {u"S??.dat", u"S01.dat", true},
        {u"S??.dat", u"S1.dat", false},    {u"data.*", u"data", true},      {u"data.*", u"database", false},
        {u"*2012*", u"2012_03", true},     {u"Отчёт*.HTM", u"отчЁт 1.htm", true}, {u"a*b*c", u"aXbYbZc", true},
        {u"a*b*c", u"aXbYbZ", false},      {u"*.txt", u"txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q5::paths::MatchWildcard(c.pattern, c.name), c.match)
            << q5::ToUtf8(c.pattern) << " ~ " << q5::ToUtf8(c.name);
}

TEST(Paths, TempRootsRestoresTheEnvironmentAndRemovesItsFolder) {
    const char* before = std::getenv("Q5_INSTRUMENT_ROOT");
    // The text is copied now because the pointer from getenv may no longer hold it once the
    // environment changes.
    std::string saved = before ? before : "";
    std::string root;
    {
        q5::test::TempRoots roots;
        root = roots.Root();
        EXPECT_EQ(q5::InstrumentRoot(), roots.Instrument());
        EXPECT_EQ(q5::RegistryRoot(), roots.Registry());
        EXPECT_EQ(q5::RuntimeDir(), roots.Runtime());
        // A nested folder makes the cleanup remove a whole tree, not just an empty root.
        fs::create_directories(roots.Instrument() + "/deep/er");
    }
    EXPECT_FALSE(fs::exists(root));
    const char* after = std::getenv("Q5_INSTRUMENT_ROOT");
    // An unset variable and an empty one both leave saved empty, so presence is compared
    // separately.
    EXPECT_EQ(after != nullptr, before != nullptr);
    if (after) {
        EXPECT_EQ(saved, after);
    }
}
