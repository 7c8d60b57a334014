// What an import cannot take is never dropped unseen: card files whose names
// the copy cannot carry make the copy incomplete and are named; a combined
// mask file too long to unpack is not fetched at all.
#include "ImportFixture.h"

#include "Globals.h"
#include "MainSource.h"
#include "ShotFiles.h"
#include "CopyRules.h"
#include "../../reports/tests/FileSizeLimit.h"

#include <platform/codepage.h>
#include <platform/signals.h>
#include <platform/signals_ui.h>
#include <platform/testing_sums.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using namespace import_test;

TEST_F(ImportTest, CardFilesWhoseNamesCannotBeCopiedAreNamedAndTheCopyIsIncomplete) {
    const std::string session = card + "2026_12/2026_12_15/10_00_00";
    Place(session, StatsSession(0, 100));
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    // A name holding a backslash, and one that is not UTF-8.
    WriteFile(session + "/note\\1.txt", "kept on the card");
    WriteFile(session + "/\xFF\xFE.bin", "kept too");
    BuildCaches(card);
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:"};
    CString result;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        Click(h, CRemoteDir::IDC_COPY_FULL);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_EQ(Utf8(result), "Не удалось скопировать 10_00_00");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_EQ(q5::ToUtf8(boxes.Texts()[0]), "Не скопированы файлы:\nnote\\1.txt\n\xEF\xBF\xBD\xEF\xBF\xBD.bin");
    // Everything else arrived.
    const std::string target = archive + "Q5#0151201/2026_12/2026_12_15/10_00_00/";
    for (const auto& [name, bytes] : StatsSession(0, 100))
        EXPECT_EQ(ReadFile(target + name), bytes) << name;
    EXPECT_EQ(ReadFile(session + "/note\\1.txt"), "kept on the card");
}

// From either source, what the copy cannot carry as it is stays where it
// is and is named, and the copy is incomplete: two sessions whose names
// differ only in bytes that are not UTF-8 (which would become one folder), a
// file whose name holds a backslash, a session folder of the local archive
// that is a link (never written through), and over the link a session still
// being recorded (not filed yet: no cache of its own, a seconds file at its
// preallocated size, minute records behind), whose earlier copy in the
// archive, when there is one, stays as it was. On a card nothing is being
// recorded: the same session, cut short, is copied as it is.
TEST_F(ImportTest, WhatTheCopyCannotCarryIsNamedFromEitherSource) {
    Files recording = StatsSession(0, 3600);
    recording["A_MIN.dat"] = Pattern(108 * 2, 3);
    for (const std::string& data : {remoteData, card}) {
        Place(data + "2026_12/2026_12_15/10_00_0\xFF", StatsSession(0, 100));
        Place(data + "2026_12/2026_12_15/10_00_0\xFE", StatsSession(0, 200));
        Place(data + "2026_12/2026_12_15/11_00_00", StatsSession(0, 100));
        Place(data + "2026_12/2026_12_15/12_00_00", StatsSession(0, 100));
        WriteFile(data + "2026_12/2026_12_15/11_00_00/note\\1.txt", "kept");
        BuildCaches(data);
        Place(data + "2026_12/2026_12_15/13_00_00", recording);
    }
    Connect();
    const std::string elsewhere = roots.Drive('C') + "/Elsewhere";
    WriteFile(elsewhere + "/A_SEC.dat", "the user's");
    const auto elsewhereSums = q5::test::TreeSums(elsewhere);
    for (const auto& [link, earlier] : {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
        SCOPED_TRACE(link ? "over the link" : "from a card");
        SCOPED_TRACE(earlier ? "over an earlier copy" : "a first copy");
        fs::remove_all(archive);
        const std::string day = archive + "Q5#0000000/2026_12/2026_12_15/";
        fs::create_directories(day);
        fs::create_directory_symlink(elsewhere, day + "12_00_00");
        // A copy of the session taken earlier, with the caches its import wrote.
        if (earlier) {
            Place(day + "13_00_00", StatsSession(0, 1800));
            CString copied = CString(q5::UnmapPath(day).c_str());
            CDataD::RefreshAfterChanging(copied, false, 0, nullptr);
        }
        const auto earlierSums = q5::test::TreeSums(day + "13_00_00");
        // The card's caches are the commander's to write; its files are the user's.
        auto sums = [](const std::string& root) {
            auto all = q5::test::TreeSums(root);
            std::erase_if(all, [](const auto& e) { return e.first.ends_with("FolderParam.ttt"); });
            return all;
        };
        const auto sourceSums = sums(link ? device : card);
        ImportCopyRequest r;
        r.path = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\2026_12_15"
                      : u"E:\\Korvane\\E1\\DATA\\2026_12\\2026_12_15";
        r.sourceRoot = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0000000");
        r.cardRoot = u"E:";
        const std::size_t shown = boxes.Count();
        EXPECT_FALSE(link ? RemoteImportCopy(r) : LocalImportCopy(r));
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_EQ(boxes.Boxes()[shown].type & MB_ICONMASK, UINT(MB_ICONERROR));
        // One line per thing left, each once; the card spells the backslash,
        // the link marks it as it marks bytes that are not UTF-8.
        std::multiset<std::string> lines;
        std::string text = q5::ToUtf8(boxes.Texts()[shown]);
        for (std::size_t at = 0, next; at <= text.size(); at = next + 1) {
            next = std::min(text.find('\n', at), text.size());
            lines.insert(text.substr(at, next - at));
        }
        const std::string bad = "10_00_0\xEF\xBF\xBD\\";
        std::multiset<std::string> named{"Не скопированы файлы:", bad, bad,
                                         link ? "11_00_00\\note\xEF\xBF\xBD" "1.txt" : "11_00_00\\note\\1.txt",
                                         "12_00_00\\"};
        if (link)
            named.insert("13_00_00\\ (запись не завершена)");
        EXPECT_EQ(lines, named);
        for (const auto& [name, bytes] : StatsSession(0, 100))
            EXPECT_EQ(ReadFile(day + "11_00_00/" + name), bytes) << name;
        std::set<std::string> below = {"11_00_00/A_SEC.dat",        "11_00_00/A_FULL.dat",
                                       "11_00_00/A_MIN.dat",        "11_00_00/A_MIN15.dat",
                                       "11_00_00/ACanalSetup.ini",  "11_00_00/TwoCanalSetup.ini",
                                       "11_00_00/FolderParam.ttt",  "FolderParam.ttt"};
        if (earlier || !link) {
            for (const auto& [name, bytes] : link ? StatsSession(0, 1800) : recording)
                below.insert("13_00_00/" + name);
            below.insert("13_00_00/FolderParam.ttt");
        }
        EXPECT_EQ(FilesBelow(day), below);
        EXPECT_EQ(fs::exists(day + "13_00_00"), earlier || !link);
        if (link)
            EXPECT_EQ(q5::test::TreeSums(day + "13_00_00"), earlierSums);
        else
            for (const auto& [name, bytes] : recording)
                EXPECT_EQ(ReadFile(day + "13_00_00/" + name), bytes) << name;
        EXPECT_EQ(q5::test::TreeSums(elsewhere), elsewhereSums);
        EXPECT_EQ(sums(link ? device : card), sourceSums);
        main->Take();
    }
}

// What a copy killed (kill -9) while it made its part of a file leaves:
// the part as the copies make it, with the bytes written so far.
std::string LeaveKilledPart(const std::string& target, const std::string& bytes) {
    CString part;
    HANDLE h = CreateCopyPart(CString(q5::UnmapPath(target).c_str()), part);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << target;
    DWORD written = 0;
    if (!bytes.empty())
        ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    return q5::MapPath(std::u16string_view(part.GetString(), std::size_t(part.GetLength())));
}

// The clean-up before a copy removes only what a killed copy of ours
// provably left beside the very files this import writes again. A re-import
// over the link and from a card, of a session (in full and reduced to 1
// minute), of its day and of the whole data folder: the user's files of every
// shape a leftover has (in the session, in a sub-folder of the user's, in
// another session, at the day, at the archive's top, behind a link, a link
// named by its target's number) stay byte-equal; parts of files not copied
// again, and a live copy's part, stay; the session arrives whole.
TEST_F(ImportTest, TheCleanUpRemovesOnlyOurPartsOfTheFilesItWritesAgain) {
    Files files = StatsSession(0, 100, true);
    files["A_SEC.dat"] = Pattern(200000, 6); // a few link blocks
    const Files other = StatsSession(0, 50);
    for (const std::string& data : {remoteData, card}) {
        Place(data + "2026_12/2026_12_15/10_00_00", files);
        Place(data + "2026_12/2026_12_15/11_00_00", other);
        BuildCaches(data);
    }
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    WriteFile(device + "/SD_Card/Korvane/E1/MetReg.ini", Identity(0x0C01, false));
    q5shots::tagMaskFile mask;
    mask.name = u"m";
    mask.bytes = {'1', ' ', '1'};
    const std::vector<BYTE> ini = q5shots::BuildMaskIni(u"m", {mask});
    WriteFile(device + "/SD_Card/Korvane/E1/_MASK/VF/AFC/Dn/MASK.ini", std::string(ini.begin(), ini.end()));
    Connect();
    const std::string elsewhere = roots.Drive('C') + "/Elsewhere/";
    const std::string top = archive + "Q5#0000000/";
    const std::string day = top + "2026_12/2026_12_15/";
    const std::string session = day + "10_00_00/";
    const std::string masks = top + "_MASK/VF/AFC/Dn/";
    struct Case {
        const char* what;
        bool link;
        std::string select; // below the data folder
        int mode;
        bool copiesSession, copiesSeconds, copiesOther;
    };
    const Case cases[] = {
        {"a session over the link", true, "2026_12\\2026_12_15\\10_00_00", IMPORT_FULL, true, true, false},
        {"a session to 1 minute over the link", true, "2026_12\\2026_12_15\\10_00_00", IMPORT_TO_1M, true, false,
         false},
        {"a day over the link", true, "2026_12\\2026_12_15", IMPORT_FULL, true, true, true},
        {"the archive over the link", true, "", IMPORT_FULL, true, true, true},
        {"a session from a card", false, "2026_12\\2026_12_15\\10_00_00", IMPORT_FULL, true, true, false},
        {"a session to 1 minute from a card", false, "2026_12\\2026_12_15\\10_00_00", IMPORT_TO_1M, true, false,
         false},
        {"a day from a card", false, "2026_12\\2026_12_15", IMPORT_FULL, true, true, true},
        {"the archive from a card", false, "", IMPORT_FULL, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(archive);
        fs::remove_all(elsewhere);
        const CString data = c.link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
        ImportCopyRequest r;
        r.path = data + CString(q5::FromUtf8(c.select).c_str());
        if (r.path.Right(1) == u"\\")
            r.path.Truncate(r.path.GetLength() - 1);
        r.sourceRoot = data;
        r.archiveFolder = ImportArchiveFolder(u"0000000");
        r.cardRoot = u"E:";
        // An earlier whole import of the whole data folder.
        ImportCopyRequest all = r;
        all.path = data.Left(data.GetLength() - 1);
        all.mode = IMPORT_FULL;
        ASSERT_TRUE(c.link ? RemoteImportCopy(all) : LocalImportCopy(all));
        // The user's files of every shape a leftover has.
        const std::vector<std::string> users = {
            session + "x.part~",
            session + "x.part~3",
            session + "A_SEC.dat.part~",
            session + "A_SEC.dat.part~3",
            session + "A_SEC.dat.part~18446744073709551615",
            session + "mine/A_SEC.dat.part~",
            session + "mine/A_SEC.dat.part~1",
            day + "11_00_00/A_SEC.dat.part~",
            day + "11_00_00/x.part~3",
            day + "x.part~",
            day + "A_SEC.dat.part~3",
            top + "MetReg.ini.part~",
            top + "x.part~3",
            archive + "x.part~",
            masks + "m.txt.part~",
            elsewhere + "A_SEC.dat.part~",
            elsewhere + "mine.dat",
        };
        for (std::size_t i = 0; i < users.size(); ++i)
            WriteFile(users[i], "the user's " + std::to_string(i));
        // A copy of one of ours the user made (its number is not its own),
        // and a link in the session named by its target's number.
        const std::string ours = LeaveKilledPart(session + "A_MIN.dat", "cut");
        fs::copy_file(ours, session + "B_SEC.dat.part~" + ours.substr(ours.rfind('~') + 1));
        fs::remove(ours);
        struct stat st {};
        ASSERT_EQ(::lstat((elsewhere + "mine.dat").c_str(), &st), 0);
        fs::create_symlink(elsewhere + "mine.dat", session + "A_SEC.dat.part~" + std::to_string(st.st_ino));
        fs::create_directory_symlink(elsewhere, session + "linked");
        // Ours: parts that killed copies left, of files this import writes
        // again or not, one behind the link, and a live copy's part.
        const std::string secondsPart = LeaveKilledPart(session + "A_SEC.dat", files["A_SEC.dat"].substr(0, 100000));
        const std::string setupPart = LeaveKilledPart(session + "TwoCanalSetup.ini", "");
        const std::string otherPart = LeaveKilledPart(day + "11_00_00/A_MIN.dat", "cut");
        const std::string identityPart = LeaveKilledPart(top + "MetReg.ini", "cut");
        const std::string maskPart = LeaveKilledPart(masks + "m.txt", "1 ");
        const std::string strayMaskPart = LeaveKilledPart(masks + "other.txt", "1 ");
        const std::string linkedPart = LeaveKilledPart(elsewhere + "A_SEC.dat", "cut");
        CString livePart;
        HANDLE live = CreateCopyPart(CString(q5::UnmapPath(session + "A_MIN15.dat").c_str()), livePart);
        ASSERT_NE(live, INVALID_HANDLE_VALUE);
        const auto archiveSums = q5::test::TreeSums(archive);
        const auto elsewhereSums = q5::test::TreeSums(elsewhere);
        const std::size_t shown = boxes.Count();
        r.mode = c.mode;
        EXPECT_TRUE(c.link ? RemoteImportCopy(r) : LocalImportCopy(r));
        ::CloseHandle(live);
        EXPECT_EQ(boxes.Count(), shown);
        // What goes: our parts of the files written again, and only those.
        std::map<std::string, bool> goes = {{secondsPart, c.copiesSeconds},
                                            {setupPart, c.copiesSession},
                                            {otherPart, c.copiesOther},
                                            {identityPart, true},
                                            {maskPart, c.link},
                                            {strayMaskPart, false},
                                            {linkedPart, false}};
        auto sums = q5::test::TreeSums(archive);
        for (const auto& [path, gone] : goes) {
            const std::string below = fs::path(path).lexically_relative(archive).generic_string();
            EXPECT_NE(fs::exists(fs::symlink_status(path)), gone) << path;
            if (!gone && below.rfind("..", 0) != 0) {
                EXPECT_EQ(sums[below], archiveSums.at(below)) << below;
            }
        }
        // Everything else of the archive that is not the session's own or
        // a cache stays byte-equal: the user's files, links, the live part.
        for (const auto& [below, sum] : archiveSums) {
            const std::string name = fs::path(below).filename().string();
            const fs::path relative(below);
            const bool copiedAgain = below.rfind("Q5#0000000/2026_12/2026_12_15/1", 0) == 0 &&
                                     std::distance(relative.begin(), relative.end()) == 5 &&
                                     files.count(name) + other.count(name);
            if (copiedAgain || name == "FolderParam.ttt" || name == "MetReg.ini" || name == "m.txt" ||
                goes.count(archive + below))
                continue;
            EXPECT_EQ(sums[below], sum) << below;
        }
        EXPECT_EQ(q5::test::TreeSums(elsewhere), elsewhereSums);
        for (const std::string& user : users)
            EXPECT_TRUE(fs::exists(user)) << user;
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(ReadFile(session + name) == bytes) << name;
        main->Take();
    }
}

// A folder of the local archive on the way to what is imported (the
// selected session's own, or its day) that is a link: from either source
// nothing is written through it, nothing behind it is cleaned (ours
// included), it is named and the import is not called done.
TEST_F(ImportTest, AnArchiveFolderThatIsALinkIsNeverWrittenThrough) {
    const std::string below = "2026_12/2026_12_15/10_00_00";
    const Files files = StatsSession(0, 100);
    for (const std::string& data : {remoteData, card}) {
        Place(data + below, files);
        BuildCaches(data);
    }
    Connect();
    const std::string elsewhere = roots.Drive('C') + "/Elsewhere/";
    for (const bool link : {true, false}) {
        for (const std::string at : {"2026_12/2026_12_15/10_00_00", "2026_12/2026_12_15"}) {
            SCOPED_TRACE(link ? "over the link" : "from a card");
            SCOPED_TRACE(at);
            fs::remove_all(archive);
            fs::remove_all(elsewhere);
            const std::string top = archive + "Q5#0000000/";
            Place(elsewhere + (at.size() > 18 ? "" : "10_00_00/"), StatsSession(0, 50));
            const std::string session = elsewhere + (at.size() > 18 ? "" : "10_00_00/");
            LeaveKilledPart(session + "A_SEC.dat", "cut");
            fs::create_directories(fs::path(top + at).parent_path());
            fs::create_directory_symlink(elsewhere, top + at);
            const auto sums = q5::test::TreeSums(elsewhere);
            ImportCopyRequest r;
            r.path = CString(link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\") +
                     u"2026_12\\2026_12_15\\10_00_00";
            r.sourceRoot = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
            r.archiveFolder = ImportArchiveFolder(u"0000000");
            r.cardRoot = u"E:";
            const std::size_t shown = boxes.Count();
            EXPECT_FALSE(link ? RemoteImportCopy(r) : LocalImportCopy(r));
            EXPECT_EQ(q5::test::TreeSums(elsewhere), sums);
            ASSERT_EQ(boxes.Count(), shown + 1);
            std::string named = at + "/";
            std::replace(named.begin(), named.end(), '/', '\\');
            EXPECT_EQ(q5::ToUtf8(boxes.Texts()[shown]), "Не скопированы файлы:\n" + named);
            main->Take();
        }
    }
}

// What stands at a part's name never blocks a copy over an earlier file nor
// is written through: the user's files of a part's shape, a link (to the
// user's file, or to nothing), a folder; the copy still goes through a part,
// from either source, and brings the session whole.
TEST_F(ImportTest, WhatStandsAtAPartsNameNeverBlocksTheNextImport) {
    const std::string below = "2026_12/2026_12_15/10_00_00";
    Files files = StatsSession(0, 100);
    files["A_SEC.dat"] = Pattern(200000, 6);
    for (const std::string& data : {remoteData, card}) {
        Place(data + below, files);
        BuildCaches(data);
    }
    Connect();
    const std::string elsewhere = roots.Drive('C') + "/Elsewhere";
    WriteFile(elsewhere + "/mine.dat", "the user's");
    const auto elsewhereSums = q5::test::TreeSums(elsewhere);
    const std::string copied = archive + "Q5#0000000/" + below + "/";
    const std::string part = copied + "A_SEC.dat.part~";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "over the link" : "from a card");
        fs::remove_all(archive);
        ImportCopyRequest r;
        r.path = CString(link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\") +
                 u"2026_12\\2026_12_15\\10_00_00";
        r.sourceRoot = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0000000");
        r.cardRoot = u"E:";
        ASSERT_TRUE(link ? RemoteImportCopy(r) : LocalImportCopy(r));
        for (int n = 0; n < 150; ++n)
            WriteFile(part + (n ? std::to_string(n) : ""), Pattern(1000 + n, 7));
        fs::remove(part + "7");
        fs::create_symlink(elsewhere + "/mine.dat", part + "7");
        fs::remove(part + "8");
        fs::create_symlink(elsewhere + "/none.dat", part + "8");
        fs::remove(part + "9");
        fs::create_directories(part + "9");
        fs::remove(copied + "A_MIN.dat");
        fs::create_symlink(elsewhere + "/none.dat", copied + "A_MIN.dat");
        auto sums = q5::test::TreeSums(copied);
        for (const auto& [name, bytes] : files)
            sums.erase(name);
        EXPECT_TRUE(link ? RemoteImportCopy(r) : LocalImportCopy(r));
        auto after = q5::test::TreeSums(copied);
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(ReadFile(copied + name) == bytes) << name;
            EXPECT_FALSE(fs::is_symlink(copied + name)) << name;
            after.erase(name);
        }
        after.erase("FolderParam.ttt");
        sums.erase("FolderParam.ttt");
        EXPECT_EQ(after, sums);
        EXPECT_EQ(q5::test::TreeSums(elsewhere), elsewhereSums);
        EXPECT_FALSE(fs::exists(elsewhere + "/none.dat"));
        EXPECT_EQ(boxes.Count(), 0u);
        main->Take();
    }
}

// A selected session, day or month whose own name (or a folder above it) is
// not UTF-8 is listed with U+FFFD, as its namesakes are: from either source
// it stays where it is and is named, the copy says it failed, and nothing
// is made, merged or replaced in the archive under the replacement name (an
// earlier copy there stays byte-equal). A file whose name begins with "."
// and holds a backslash is named from a card as over the link.
TEST_F(ImportTest, AFolderWhoseOwnNameIsNotUtf8IsLeftAndNamedFromEitherSource) {
    const std::string bad = "\xEF\xBF\xBD"; // U+FFFD as the tree shows it
    struct Case {
        const char* what;
        std::vector<std::string> sessions; // below the data folder, as on the disk
        std::string select;                // as the tree shows it
        std::string named;                 // the box's line
        std::string status;
        bool fileRow = false;              // a session with a file "..\A_SEC.dat"
    };
    const Case cases[] = {
        {"two sessions", {"2026_12/2026_12_15/14_01_3\xFF", "2026_12/2026_12_15/14_01_3\xFE"},
         "2026_12\\2026_12_15\\14_01_3" + bad, "2026_12\\2026_12_15\\14_01_3" + bad + "\\", "14_01_3" + bad},
        {"two days", {"2026_12/2026_12_1\xFF/10_00_00", "2026_12/2026_12_1\xFE/10_00_00"},
         "2026_12\\2026_12_1" + bad, "2026_12\\2026_12_1" + bad + "\\", "2026_12_1" + bad},
        {"two months", {"2026_1\xFF/2026_12_15/10_00_00", "2026_1\xFE/2026_12_15/10_00_00"}, "2026_1" + bad,
         "2026_1" + bad + "\\", "2026_1" + bad},
        {"a session of such a day", {"2026_12/2026_12_1\xFF/10_00_00", "2026_12/2026_12_1\xFE/10_00_00"},
         "2026_12\\2026_12_1" + bad + "\\10_00_00", "2026_12\\2026_12_1" + bad + "\\10_00_00\\", "10_00_00"},
        {"a file \"..\\A_SEC.dat\"", {"2026_12/2026_12_15/10_00_00"}, "2026_12\\2026_12_15\\10_00_00", "", "10_00_00",
         true},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool link : {true, false}) {
            SCOPED_TRACE(link ? "over the link" : "from a card");
            fs::remove_all(remoteData);
            fs::remove_all(card);
            fs::remove_all(archive);
            const std::string data = link ? remoteData : card;
            // Laid out under plain names (the first odd byte a digit) with
            // their caches, then given their own names.
            std::vector<std::pair<std::string, std::string>> renames;
            for (std::size_t i = 0; i < c.sessions.size(); ++i) {
                std::string plain = c.sessions[i];
                const std::size_t at = plain.find_first_of("\xFF\xFE");
                if (at != std::string::npos) {
                    plain[at] = char('0' + i);
                    renames.emplace_back(plain.substr(0, at + 1), c.sessions[i].substr(0, at + 1));
                }
                Place(data + plain, StatsSession(0, 100 + 100 * i));
            }
            BuildCaches(data);
            for (const auto& [from, to] : renames)
                fs::rename(data + from, data + to);
            if (c.fileRow)
                WriteFile(data + c.sessions[0] + "/..\\A_SEC.dat", "kept where it is");
            // An earlier import under the replacement name, the user's.
            const std::string earlier = archive + "Q5#0151201/2026_12/2026_12_15/14_01_3" + bad;
            Place(earlier, StatsSession(0, 50));
            WriteFile(archive + "Q5#0151201/MetReg.ini", Identity(0x0C01, false));
            WriteFile(link ? device + "/SD_Card/Korvane/E1/MetReg.ini" : card + "MetReg.ini", Identity(0x0C01, false));
            const auto sourceSums = q5::test::TreeSums(link ? device : roots.Drive('E'));
            const auto archiveSums = q5::test::TreeSums(archive);
            // Its caches are the commander's to write.
            auto userSums = [](const std::string& root) {
                auto all = q5::test::TreeSums(root);
                std::erase_if(all, [](const auto& e) { return e.first.ends_with("FolderParam.ttt"); });
                return all;
            };
            const auto earlierSums = userSums(earlier);
            CRemoteDir dlg(nullptr);
            dlg.m_bConnection = link ? 1 : 0;
            dlg.m_sSerial = u"0151201";
            if (!link)
                dlg.m_LocalRoots = {u"E:"};
            const std::size_t shown = boxes.Count();
            CString status;
            Run(dlg, [&](CRemoteDir& d, HWND h) {
                ASSERT_TRUE(Select(d, CString(q5::FromUtf8(c.select).c_str())));
                Click(h, CRemoteDir::IDC_COPY_FULL);
                status = Text(h, CRemoteDir::IDC_PROGRESS);
            });
            EXPECT_EQ(Utf8(status), "Не удалось скопировать " + c.status);
            const std::string named = !c.fileRow ? c.named : link ? ".." + bad + "A_SEC.dat" : "..\\A_SEC.dat";
            EXPECT_EQ(boxes.Count(), shown + 1);
            if (boxes.Count() == shown + 1) {
                EXPECT_EQ(boxes.Boxes()[shown].type & MB_ICONMASK, UINT(MB_ICONERROR));
                EXPECT_EQ(q5::ToUtf8(boxes.Texts()[shown]), "Не скопированы файлы:\n" + named);
            }
            EXPECT_EQ(q5::test::TreeSums(link ? device : roots.Drive('E')), sourceSums);
            EXPECT_EQ(userSums(earlier), earlierSums);
            if (!c.fileRow) {
                EXPECT_EQ(q5::test::TreeSums(archive), archiveSums);
            } else {
                for (const auto& [name, bytes] : StatsSession(0, 100))
                    EXPECT_EQ(ReadFile(archive + "Q5#0151201/2026_12/2026_12_15/10_00_00/" + name), bytes) << name;
            }
            main->Take();
        }
    }
}

// A card import over an earlier one, where one file's copy fails partway
// inside the folder copy (the disk refuses writes past a size, as a full one
// does): the earlier file stays byte-equal, no part of it is left, the file
// is named and the import is not called done; the files before and after it
// arrive.
TEST_F(ImportTest, AFileCopyThatFailsPartwayInACardImportKeepsTheEarlierFile) {
    const std::string below = "2026_12/2026_12_15/10_00_00";
    Files earlier = StatsSession(0, 100, true);
    earlier["A_SEC.dat"] = Pattern(50000, 6);
    Files now = earlier;
    now["A_SEC.dat"] = Pattern(300000, 7);
    now["B_SEC.dat"] = Pattern(28 * 100, 8);
    now["A_MIN.dat"] = Pattern(108 * 4, 9);
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    Place(card + below, earlier);
    BuildCaches(card);
    ImportCopyRequest r;
    r.path = u"E:\\Korvane\\E1\\DATA\\2026_12\\2026_12_15\\10_00_00";
    r.sourceRoot = u"E:\\Korvane\\E1\\DATA\\";
    r.archiveFolder = ImportArchiveFolder(u"0151201");
    r.cardRoot = u"E:";
    ASSERT_TRUE(LocalImportCopy(r));
    const std::string copied = archive + "Q5#0151201/" + below + "/";
    const std::string earlierSeconds = ReadFile(copied + "A_SEC.dat");
    ASSERT_TRUE(earlierSeconds == earlier["A_SEC.dat"]);
    // The card's session recorded again, longer.
    fs::remove_all(card + "2026_12");
    Place(card + below, now);
    BuildCaches(card);
    const std::size_t shown = boxes.Count();
    {
        ScopedFileSizeLimit full(200000);
        ASSERT_TRUE(full.IsSet());
        EXPECT_FALSE(LocalImportCopy(r));
    }
    EXPECT_TRUE(ReadFile(copied + "A_SEC.dat") == earlierSeconds);
    for (const auto& [name, bytes] : now) {
        if (name != "A_SEC.dat") {
            EXPECT_TRUE(ReadFile(copied + name) == bytes) << name;
        }
    }
    for (const auto& e : fs::directory_iterator(copied))
        EXPECT_EQ(e.path().filename().string().find(".part~"), std::string::npos) << e.path();
    ASSERT_EQ(boxes.Count(), shown + 1);
    EXPECT_EQ(q5::ToUtf8(boxes.Texts()[shown]), "Не скопированы файлы:\nA_SEC.dat");
}

// A stop asked before the masks are fetched (as one during the set-up pass
// leaves it, queued for the program's loops): nothing is fetched, the
// instrument is not asked for anything, nothing is made in the archive.
TEST_F(ImportTest, AStopBeforeTheMasksFetchesNothing) {
    q5shots::tagMaskFile mask;
    mask.name = u"m";
    mask.bytes = {'1', ' ', '1'};
    const std::vector<BYTE> ini = q5shots::BuildMaskIni(u"m", {mask});
    WriteFile(device + "/SD_Card/Korvane/E1/_MASK/Cable/AFC/Up/MASK.ini", std::string(ini.begin(), ini.end()));
    Connect();
    ASSERT_TRUE(q5::ui::CloseOnEndSignals());
    ASSERT_TRUE(q5::RequestClose());
    InjectFault(RAPI_FAULT_NONE, 0, 0); // counts the calls from here
    CStringArray refused;
    FetchImportMasks(ImportArchiveFolder(u"0000000"), true, nullptr, &refused);
    EXPECT_EQ(Calls(), 0u);
    EXPECT_EQ(refused.GetSize(), 0);
    EXPECT_FALSE(fs::exists(archive));
    main->Take();
    MSG m{};
    while (::PeekMessage(&m, nullptr, WM_CLOSE, WM_QUIT, PM_REMOVE))
        ;
}

TEST(ImportLeftovers, TheBoxNamesTheFirstTwentyAndCountsTheRest) {
    CStringArray names;
    for (int i = 0; i < 22; ++i) {
        CString n;
        n.Format(u"f%d", i);
        names.Add(n);
    }
    const CString text = ImportFailedFilesText(names);
    EXPECT_EQ(text.Left(28), CString(u"Не скопированы файлы:\nf0\nf1\n"));
    EXPECT_NE(text.Find(u"\nf19\n... (22)"), -1);
    EXPECT_EQ(text.Find(u"f20"), -1);
}

// Every mask of the instrument's folder travels, however many: 150 masks
// packed by the instrument's own "MASK.ini" writer arrive as 150 files equal
// to the instrument's. A mask whose name cannot be a file of its folder, or
// that is longer than a mask file may be, is left out and named with why.
TEST_F(ImportTest, EveryMaskTravelsAndWhatIsLeftOutIsTold) {
    CMainSource source;
    CGlobals globals(&source);
    source.m_pMode = &globals.m_Mode;
    const CString instrumentFolder = globals.AFPGaugeFolder(0);
    const std::string instrument = q5::MapPath(std::u16string_view(LPCTSTR(instrumentFolder)));
    std::map<std::string, std::string> masks;
    for (int i = 0; i < 150; ++i) {
        // The editor's names, renamed ones, and one of the longest length.
        std::string name = i < 100 ? q5::ToUtf8(u"Новая_маска_") + (i < 10 ? "0" : "") + std::to_string(i)
                                   : "Кабель " + std::to_string(i);
        if (i == 149)
            name = q5::ToUtf8(std::u16string(40, u'Ж'));
        masks[name] = std::to_string(100 + i) + " -0.300\r\n3800 -" + std::to_string(i % 7) + ".250\r\n";
        WriteFile(instrument + "/" + name + ".txt", masks[name]);
    }
    CString chosen = u"Кабель 120";
    globals.SaveAFPGaugeIniFile(0, chosen);
    const std::string packed = ReadFile(instrument + "/MASK.ini");
    ASSERT_FALSE(packed.empty());
    const std::string e1 = device + "/SD_Card/Korvane/E1/_MASK/VF/AFC/";
    WriteFile(e1 + "Dn/MASK.ini", packed);
    // The other side: a name that leads out of the folder, one too long, and
    // a mask longer than a mask file may be, beside a plain one.
    std::vector<q5shots::tagMaskFile> hostile(4);
    hostile[0].name = u"..\\evil";
    hostile[1].name = CString(std::u16string(41, u'Ж').c_str());
    hostile[2].name = u"big";
    hostile[2].bytes.assign(1048577, '1'); // one byte past the largest mask file
    hostile[3].name = u"plain";
    hostile[3].bytes = {'1', ' ', '1'};
    for (auto& m : hostile)
        if (m.bytes.empty())
            m.bytes = {'2', ' ', '2'};
    const std::vector<BYTE> up = q5shots::BuildMaskIni(u"plain", hostile);
    WriteFile(e1 + "Up/MASK.ini", std::string(up.begin(), up.end()));
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    BuildCaches(remoteData);
    const auto deviceSums = q5::test::TreeSums(device);
    Connect();
    ImportCopyRequest r;
    r.path = u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\2026_12_15\\10_00_00";
    r.sourceRoot = u"\\SD_Card\\Korvane\\E1\\DATA\\";
    r.archiveFolder = ImportArchiveFolder(u"0151201");
    const std::size_t shown = boxes.Count();
    EXPECT_TRUE(RemoteImportCopy(r)); // the session is whole
    const std::string dn = archive + "Q5#0151201/_MASK/VF/AFC/Dn/";
    std::set<std::string> want;
    for (const auto& [name, text] : masks) {
        want.insert(name + ".txt");
        EXPECT_EQ(ReadFile(dn + name + ".txt"), ReadFile(instrument + "/" + name + ".txt")) << name;
    }
    EXPECT_EQ(FilesBelow(dn), want);
    EXPECT_EQ(FilesBelow(archive + "Q5#0151201/_MASK/VF/AFC/Up/"), std::set<std::string>{"plain.txt"});
    ASSERT_EQ(boxes.Count(), shown + 1);
    EXPECT_EQ(boxes.Boxes()[shown].type & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_EQ(q5::ToUtf8(boxes.Texts()[shown]),
              "Не распакованы маски:\n_MASK\\VF\\AFC\\Up\\..\\evil: недопустимое имя\n_MASK\\VF\\AFC\\Up\\" +
                  q5::ToUtf8(std::u16string(41, u'Ж')) +
                  ": недопустимое имя\n_MASK\\VF\\AFC\\Up\\big: слишком большой файл");
    EXPECT_EQ(q5::test::TreeSums(device), deviceSums);
}

// The longest "MASK.ini" fetched is 64 MiB: one of exactly that length is
// fetched and unpacked whole; one byte more, or gigabytes, is not fetched at
// all and its masks are told as not unpacked.
TEST_F(ImportTest, AMaskFileLongerThanTheUnpackerReadsIsNotFetched) {
    const std::string masks = device + "/SD_Card/Korvane/E1/_MASK/";
    q5shots::tagMaskFile m;
    m.name = u"small";
    m.bytes = {'1', ' ', '1'};
    const std::vector<BYTE> small = q5shots::BuildMaskIni(u"small", {m});
    WriteFile(masks + "VF/AFC/Dn/MASK.ini", std::string(small.begin(), small.end()));
    // 64 masks "m00" to "m63" of 1,048,558 bytes (the last 1,048,556), each
    // with 18 bytes of markers and name, behind the chosen name "m": 64 MiB.
    std::vector<q5shots::tagMaskFile> big(64);
    for (int i = 0; i < 64; ++i) {
        big[std::size_t(i)].name.Format(u"m%02d", i);
        big[std::size_t(i)].bytes.assign(i < 63 ? 1048558 : 1048556, BYTE('0' + i % 10));
    }
    const std::vector<BYTE> whole = q5shots::BuildMaskIni(u"m", big);
    ASSERT_EQ(whole.size(), 67108864u);
    const std::string up = masks + "VF/AFC/Up/MASK.ini";
    struct Case {
        unsigned long long bytes;
        bool fetched;
    };
    for (const Case c : {Case{67108864ull, true}, Case{67108865ull, false}, Case{3ull << 30, false}}) {
        SCOPED_TRACE(c.bytes);
        fs::remove_all(archive);
        if (c.fetched)
            WriteFile(up, std::string(whole.begin(), whole.end()));
        else
            WriteFile(up, std::string(small.begin(), small.end()));
        std::filesystem::resize_file(up, c.bytes); // sparse past the masks
        // (Gigabytes are not read for their sums.)
        const bool summed = c.bytes < (1ull << 30);
        const auto deviceSums = summed ? q5::test::TreeSums(device) : std::map<std::string, std::string>{};
        Connect();
        TextWnd progress(u"");
        const CString folder = ImportArchiveFolder(u"0151201");
        CStringArray refused;
        FetchImportMasks(folder, false, &progress, &refused);
        std::set<std::string> want = {"VF/AFC/Dn/small.txt"};
        std::vector<std::string> texts = {"small 100%"};
        if (c.fetched) {
            for (int i = 0; i < 64; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "VF/AFC/Up/m%02d.txt", i);
                want.insert(name);
            }
            EXPECT_EQ(ReadFile(archive + "Q5#0151201/_MASK/VF/AFC/Up/m63.txt"), std::string(1048556, '3'));
        }
        EXPECT_EQ(FilesBelow(archive + "Q5#0151201/_MASK/"), want);
        if (c.fetched) {
            EXPECT_EQ(refused.GetSize(), 0);
        } else {
            // Its masks are told as not unpacked.
            ASSERT_EQ(refused.GetSize(), 1);
            EXPECT_EQ(Utf8(refused[0]), "_MASK\\VF\\AFC\\Up\\MASK.ini: слишком большой файл");
            // The long one was never read: no percentage of it was shown, only
            // the small one's mask as it was unpacked.
            std::vector<std::string> shown;
            for (const CString& t : progress.texts)
                shown.push_back(Utf8(t));
            EXPECT_EQ(shown, texts);
        }
        EXPECT_EQ(boxes.Count(), 0u);
        if (summed) {
            EXPECT_EQ(q5::test::TreeSums(device), deviceSums);
        }
        CloseConnection();
    }
}

// A flood of masks in one "MASK.ini" is stopped as a copy is: the window's
// close or SIGTERM to the program, asked while the masks are unpacked, is
// answered at the next mask. The masks written stay whole, a user's earlier
// mask that the stop came before stays byte-equal, nothing is left half
// made, no box holds the end up and the import is not called done.
TEST_F(ImportTest, AStopDuringAFloodOfMasksIsAnsweredAtTheNextMask) {
    constexpr int kMasks = 20000;
    std::vector<q5shots::tagMaskFile> masks(kMasks);
    for (int i = 0; i < kMasks; ++i) {
        masks[std::size_t(i)].name.Format(u"m%05d", i);
        masks[std::size_t(i)].bytes = {'1', ' ', BYTE('0' + i % 10)};
    }
    const std::vector<BYTE> ini = q5shots::BuildMaskIni(u"m00000", masks);
    WriteFile(device + "/SD_Card/Korvane/E1/_MASK/VF/AFC/Dn/MASK.ini", std::string(ini.begin(), ini.end()));
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    BuildCaches(remoteData);
    const auto deviceSums = q5::test::TreeSums(device);
    Connect();
    // Asks for the stop when the unpacker shows its tenth percent (while it
    // writes "m01999"); a signal is carried to this thread by the layer's
    // own thread, which the test waits for, with a generous bound.
    class StoppingWnd : public TextWnd {
    public:
        explicit StoppingWnd(bool signal) : TextWnd(u""), m_signal(signal) {}
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            const LRESULT r = TextWnd::WindowProc(msg, w, l);
            if (msg == WM_SETTEXT && l && !asked && CString(reinterpret_cast<LPCTSTR>(l)) == CString(u"m01999 10%")) {
                asked = true;
                if (!m_signal) {
                    EXPECT_TRUE(q5::RequestClose()); // carried at once
                    return r;
                }
                EXPECT_EQ(std::raise(SIGTERM), 0);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!q5::CloseWasAsked() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                EXPECT_TRUE(q5::CloseWasAsked());
            }
            return r;
        }
        bool asked = false;

    private:
        bool m_signal;
    };
    const std::string dn = archive + "Q5#0000000/_MASK/VF/AFC/Dn/";
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "the window's close");
        fs::remove_all(archive);
        WriteFile(dn + "m19999.txt", "the user's earlier mask");
        ASSERT_TRUE(q5::ui::CloseOnEndSignals());
        StoppingWnd progress(signal);
        ImportCopyRequest r;
        r.path = u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\2026_12_15\\10_00_00";
        r.sourceRoot = u"\\SD_Card\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0000000");
        r.progress = &progress;
        EXPECT_FALSE(RemoteImportCopy(r));
        EXPECT_TRUE(progress.asked);
        // m00000 to m01999, and the earlier one: no mask after the stop.
        std::set<std::string> want = {"m19999.txt"};
        for (int i = 0; i < 2000; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "m%05d.txt", i);
            want.insert(name);
        }
        EXPECT_EQ(FilesBelow(dn), want);
        EXPECT_EQ(ReadFile(dn + "m01999.txt"), "1 9");
        EXPECT_EQ(ReadFile(dn + "m19999.txt"), "the user's earlier mask");
        EXPECT_EQ(boxes.Count(), 0u);
        main->Take();
        MSG m{};
        while (::PeekMessage(&m, nullptr, WM_CLOSE, WM_QUIT, PM_REMOVE))
            ;
    }
    EXPECT_EQ(q5::test::TreeSums(device), deviceSums);
}

} // namespace

namespace {

using namespace import_test;

// Over the link, as the instrument leaves its card while it records: the
// finished sessions have their caches, the session being recorded none, and
// neither has the day, the month or the data folder above it (they get
// theirs when the recording ends). A copy of the day and of the month takes
// every finished session byte for byte and leaves only the recording,
// named; the month and the day count the finished sessions. The card is
// only read.
TEST_F(ImportTest, OverTheLinkTheFoldersAboveARecordingOfferAndCopyTheirFinishedSessions) {
    Files recording = StatsSession(0, 3600);
    recording["A_MIN.dat"] = Pattern(108 * 2, 3);
    const std::string day = remoteData + "2026_12/2026_12_15/";
    Place(day + "10_00_00", StatsSession(0, 100));
    Place(day + "11_00_00", StatsSession(0, 200));
    BuildCaches(remoteData);
    for (const char* above : {"", "2026_12/", "2026_12/2026_12_15/"})
        fs::remove(remoteData + above + "FolderParam.ttt");
    Place(day + "12_00_00", recording);
    ASSERT_FALSE(fs::exists(day + "FolderParam.ttt"));
    ASSERT_TRUE(fs::exists(day + "10_00_00/FolderParam.ttt"));
    Connect();
    struct Case {
        const char* what;
        CString path;        // the folder copied
        std::string named;   // the recording as the box names it
    } cases[] = {
        {"the day", u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\2026_12_15", "12_00_00\\ (запись не завершена)"},
        {"the month", u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12", "2026_12_15\\12_00_00\\ (запись не завершена)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(archive);
        int sessions = 0;
        EXPECT_GT(RemoteGetFilesLength(c.path, &sessions, 0xFFFFFFFF), 0u);
        EXPECT_EQ(sessions, 2) << "the finished sessions are offered";
        const auto deviceSums = q5::test::TreeSums(device);
        ImportCopyRequest r;
        r.path = c.path;
        r.sourceRoot = u"\\SD_Card\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0000000");
        r.cardRoot = u"E:";
        const std::size_t shown = boxes.Count();
        EXPECT_FALSE(RemoteImportCopy(r)) << "the recording stayed: the copy is incomplete";
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_EQ(q5::ToUtf8(boxes.Texts()[shown]), "Не скопированы файлы:\n" + c.named);
        const std::string copied = archive + "Q5#0000000/2026_12/2026_12_15/";
        for (const auto& [session, files] : {std::pair{"10_00_00", StatsSession(0, 100)},
                                             std::pair{"11_00_00", StatsSession(0, 200)}})
            for (const auto& [name, bytes] : files)
                EXPECT_EQ(ReadFile(copied + session + "/" + name), bytes) << session << "/" << name;
        EXPECT_FALSE(fs::exists(copied + "12_00_00")) << "the recording stays on the instrument";
        EXPECT_EQ(q5::test::TreeSums(device), deviceSums);
    }
}

} // namespace
