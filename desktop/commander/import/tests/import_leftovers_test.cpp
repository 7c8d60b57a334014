// What an import cannot take is never dropped unseen: card files whose names
// the copy cannot carry make the copy incomplete and are named; a combined
// mask file too long to unpack is not fetched at all.
#include "ImportFixture.h"

#include "Globals.h"
#include "MainSource.h"
#include "ShotFiles.h"

#include <platform/codepage.h>
#include <platform/signals.h>
#include <platform/signals_ui.h>
#include <platform/testing_sums.h>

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

// What a re-import killed (kill -9) at each point leaves beside the earlier
// copy of a session, and what else stands at a part's name: the next import
// of that session, over the link and from a card, in full and reduced to 1
// minute, still goes through a part, removes what the killed ones left (and
// only that), never writes through a link, and brings the session whole.
TEST_F(ImportTest, WhatAKilledReimportLeftGoesWithTheNextImportAndNeverBlocksIt) {
    const std::string below = "2026_12/2026_12_15/10_00_00";
    Files files = StatsSession(0, 100);
    files["A_SEC.dat"] = Pattern(200000, 6); // a few link blocks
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
    // The entries below a folder, a link as "<name> ->" (never followed).
    auto entries = [](const std::string& root) {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_symlink())
                out.insert(e.path().lexically_relative(root).string() + " ->");
            else if (e.is_regular_file())
                out.insert(e.path().lexically_relative(root).string());
        return out;
    };
    struct KillPoint {
        const char* name;
        std::function<void()> leave;
        std::set<std::string> stays; // besides the session's files
        bool folderStays = false;    // the folder at "A_SEC.dat.part~1"
    };
    const std::vector<KillPoint> points = {
        {"during the first second: an empty part", [&] { WriteFile(part, ""); }, {}},
        {"mid-copy: half of the file", [&] { WriteFile(part, files["A_SEC.dat"].substr(0, 100000)); }, {}},
        {"at a block boundary of the file's growth",
         [&] { WriteFile(part, files["A_SEC.dat"].substr(0, 65536)); }, {}},
        {"whole, before its rename", [&] { WriteFile(part, files["A_SEC.dat"]); }, {}},
        {"150 kills in a row",
         [&] {
             for (int n = 0; n < 150; ++n)
                 WriteFile(part + (n ? std::to_string(n) : ""), Pattern(1000 + n, 7));
         },
         {}},
        {"a killed copy of another file too", [&] { WriteFile(copied + "B_SEC.dat.part~3", "x"); }, {}},
        {"a link to the user's file at the part's name",
         [&] { fs::create_symlink(elsewhere + "/mine.dat", part); }, {"A_SEC.dat.part~ ->"}},
        {"a link to nothing at the part's name and a folder at the next",
         [&] {
             fs::create_symlink(elsewhere + "/none.dat", part);
             fs::create_directories(part + "1");
         },
         {"A_SEC.dat.part~ ->"}, true},
        {"a link to nothing at the file itself", [&] { fs::remove(copied + "A_SEC.dat");
                                                        fs::create_symlink(elsewhere + "/none.dat",
                                                                           copied + "A_SEC.dat"); }, {}},
        // Names of the user's that only look like parts.
        {"the user's own names",
         [&] {
             WriteFile(copied + "notes.part~x", "u1");
             WriteFile(copied + "A_SEC.dat.part~01", "u2");
             WriteFile(copied + ".part~", "u3");
         },
         {"notes.part~x", "A_SEC.dat.part~01", ".part~"}},
    };
    for (const bool link : {true, false}) {
        for (const int mode : {IMPORT_FULL, IMPORT_TO_1M}) {
            for (const KillPoint& point : points) {
                SCOPED_TRACE(point.name);
                SCOPED_TRACE(link ? "over the link" : "from a card");
                SCOPED_TRACE(mode == IMPORT_FULL ? "in full" : "to 1 minute");
                fs::remove_all(archive);
                ImportCopyRequest r;
                r.path = CString(link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\") +
                         u"2026_12\\2026_12_15\\10_00_00";
                r.sourceRoot = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
                r.archiveFolder = ImportArchiveFolder(u"0000000");
                r.cardRoot = u"E:";
                ASSERT_TRUE(link ? RemoteImportCopy(r) : LocalImportCopy(r));
                point.leave();
                r.mode = mode;
                EXPECT_TRUE(link ? RemoteImportCopy(r) : LocalImportCopy(r));
                // Reduced to 1 minute, the seconds file is not copied: a
                // link to nothing at its name stays as it was.
                const bool linkStays = mode == IMPORT_TO_1M && fs::is_symlink(copied + "A_SEC.dat");
                std::set<std::string> want = point.stays;
                want.insert("FolderParam.ttt");
                for (const auto& [name, bytes] : files) {
                    if (linkStays && name == "A_SEC.dat") {
                        want.insert(name + " ->");
                        continue;
                    }
                    want.insert(name);
                    EXPECT_TRUE(ReadFile(copied + name) == bytes) << name;
                }
                EXPECT_EQ(entries(copied), want);
                EXPECT_EQ(fs::is_directory(part + "1"), point.folderStays);
                EXPECT_EQ(q5::test::TreeSums(elsewhere), elsewhereSums);
                EXPECT_FALSE(fs::exists(elsewhere + "/none.dat"));
                EXPECT_EQ(boxes.Count(), 0u);
                main->Take();
            }
        }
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
