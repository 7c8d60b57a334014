// The remote finder, the instrument's storage roots, the folder statistics
// from the caches, the remote folder copy and the desktop folder tree.
#include "LinkFixture.h"

#include "DesktopDirTree.h"
#include "RemoteFileFind.h"
#include "RemoteFolders.h"

#include <platform/signals.h>
#include <platform/signals_ui.h>
#include <platform/testing_sums.h>

#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <tuple>
#include <set>

namespace {

using namespace link_test;

const std::u16string kData = u"\\SD_Card\\Korvane\\E1\\DATA";

class FoldersTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        data = device + "/SD_Card/Korvane/E1/DATA/";
    }
    // A cache of `size` bytes with the given (kind -> sessions, bytes).
    void Cache(const std::string& folder, const std::map<int, std::pair<int, int>>& kinds, std::size_t size = 108) {
        std::string bytes(std::max<std::size_t>(size, 108), '\0');
        bytes[0] = 12;
        for (const auto& [kind, v] : kinds) {
            const std::uint32_t count = std::uint32_t(v.first), sum = std::uint32_t(v.second);
            std::memcpy(&bytes[4 + 8 * kind], &count, 4);
            std::memcpy(&bytes[8 + 8 * kind], &sum, 4);
        }
        bytes.resize(size);
        WriteFile(data + folder + "/FolderParam.ttt", bytes);
    }
    // A session folder of the kind with a data file of `bytes` bytes.
    void Session(const std::string& folder, int kind, std::size_t bytes) {
        std::string setup(88, '\0');
        setup[4] = char(kind);
        WriteFile(data + folder + "/TwoCanalSetup.ini", setup);
        WriteFile(data + folder + "/A_SEC.dat", Pattern(bytes));
        WriteFile(data + folder + "/Info.txt", "note");
    }
    std::string data;
};

TEST_F(FoldersTest, TheFinderMakesTheFirstEntryCurrentOnTheFirstStep) {
    Session("2026_12/2026_12_15/10_00_00", 3, 10);
    ASSERT_TRUE(OpenConnection());
    CRemoteFileFind finder;
    ASSERT_TRUE(finder.FindFile((kData + u"\\2026_12\\2026_12_15\\10_00_00\\*.*").c_str()));
    EXPECT_EQ(finder.GetFileName(), CString()); // nothing current yet
    EXPECT_EQ(finder.GetRoot(), CString((kData + u"\\2026_12\\2026_12_15\\10_00_00").c_str()));
    std::vector<std::pair<CString, DWORD>> seen;
    BOOL more = TRUE;
    while (more) {
        more = finder.FindNextFile();
        seen.emplace_back(finder.GetFilePath(), finder.GetLength());
    }
    const CString base = CString((kData + u"\\2026_12\\2026_12_15\\10_00_00\\").c_str());
    EXPECT_EQ(seen, (std::vector<std::pair<CString, DWORD>>{
                        {base + u"A_SEC.dat", 10}, {base + u"Info.txt", 4}, {base + u"TwoCanalSetup.ini", 88}}));
    EXPECT_TRUE(finder.IsFile());
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_FALSE(finder.FindFile((kData + u"\\none\\*.*").c_str()));
    EXPECT_EQ(finder.GetFileName(), CString());
    // A single match: the first step makes it current and says no more follow.
    ASSERT_TRUE(finder.FindFile((kData + u"\\2026_12").c_str()));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), CString(u"2026_12"));
    EXPECT_TRUE(finder.IsDirectory());
}

TEST_F(FoldersTest, StorageRootsAreTheMountedFoldersButNetworkAndFlashDisk) {
    ::setenv("Q5_CARDS", "SD_Card,USB HD,Network,FlashDisk", 1);
    for (const char* d : {"Network", "FlashDisk", "USB HD", "Windows"})
        fs::create_directories(device + "/" + d);
    CStringArray roots;
    GetRemoteStorageCards(roots); // the link is down: nothing
    EXPECT_EQ(roots.GetSize(), 0);
    ASSERT_TRUE(OpenConnection());
    GetRemoteStorageCards(roots);
    ASSERT_EQ(roots.GetSize(), 2);
    EXPECT_EQ(roots[0], CString(u"\\SD_Card"));
    EXPECT_EQ(roots[1], CString(u"\\USB HD"));
}

TEST_F(FoldersTest, StatisticsComeFromTheCaches) {
    Cache("2026_12", {{0, {1, 700}}, {3, {2, 5000}}});
    Cache("2026_11", {{5, {7, 7000}}}, 107);         // not a cache: its subfolders count
    Cache("2026_11/2026_11_02", {{5, {1, 900}}}, 109); // a cache: its first 108 bytes
    Session("2026_10/2026_10_01/08_00_00", 3, 5000);  // no cache anywhere: nothing
    ASSERT_TRUE(OpenConnection());
    struct Case {
        DWORD mask;
        DWORD bytes;
        int sessions;
    } cases[] = {{0xFFFFFFFF, 6600, 4}, {0x8, 5000, 2}, {0x20, 900, 1}, {0x1, 700, 1}, {0x4, 0, 0}};
    for (const Case& c : cases) {
        int sessions = -1;
        EXPECT_EQ(RemoteGetFilesLength(kData.c_str(), &sessions, c.mask), c.bytes) << c.mask;
        EXPECT_EQ(sessions, c.sessions) << c.mask;
    }
    int sessions = -1;
    EXPECT_EQ(RemoteGetFilesLength((kData + u"\\2026_10").c_str(), &sessions, 0xFFFFFFFF), 0u);
    tagFolderParam totals{};
    EXPECT_EQ(GetFolderParam((kData + u"\\2026_12\\").c_str(), totals), 5700u);
    EXPECT_EQ(GetFolderParam((kData + u"\\2026_12").c_str(), totals), 5700u); // adds up
    EXPECT_EQ(totals.kind[3].uCount, 4u);
    EXPECT_EQ(totals.kind[0].uBytes, 1400u);

    // The desktop tree over the link hides what has no cache (80-byte minimum).
    MainWnd parent;
    CDesktopDirTreeCtrl tree(1, u"C:\\");
    tree.SetViewReg(0xFFFFFFFF, 80);
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 300, 400), &parent, 1201);
    ASSERT_TRUE(tree.DisplayTree(kData.c_str(), 0, CString()));
    HTREEITEM top = tree.GetRootItem();
    ASSERT_NE(top, nullptr);
    std::vector<CString> shown;
    for (HTREEITEM c = tree.GetChildItem(top); c; c = tree.GetNextSiblingItem(c))
        shown.push_back(tree.GetItemText(c));
    EXPECT_EQ(shown, (std::vector<CString>{u"2026_11", u"2026_12"}));
    tree.DestroyWindow();

    // Every kind of a cache counts, the last (12, unknown kind) too: kind k
    // holds k + 1 sessions of 100 (k + 1) bytes.
    std::map<int, std::pair<int, int>> every;
    for (int k = 0; k < FOLDER_PARAM_KINDS; ++k)
        every[k] = {k + 1, 100 * (k + 1)};
    Cache("2025_01", every);
    const std::u16string year = kData + u"\\2025_01";
    for (int k = 0; k < FOLDER_PARAM_KINDS; ++k) {
        int n = -1;
        EXPECT_EQ(RemoteGetFilesLength(year.c_str(), &n, 1u << k), DWORD(100 * (k + 1))) << k;
        EXPECT_EQ(n, k + 1) << k;
    }
    int n = -1;
    EXPECT_EQ(RemoteGetFilesLength(year.c_str(), &n, 0xFFFFFFFF), 9100u);
    EXPECT_EQ(n, 91);
}

// A month and a day folder without caches of their own (the instrument has
// not summed them yet) are still listed with their finished sessions, each
// counted by its own cache; a session still being recorded (no cache) adds
// nothing and is not listed.
TEST_F(FoldersTest, ADayOrMonthWithoutItsCacheListsItsFinishedSessions) {
    Session("2026_12/2026_12_15/10_00_00", 3, 1000);
    Cache("2026_12/2026_12_15/10_00_00", {{3, {1, 1200}}});
    Session("2026_12/2026_12_15/11_00_00", 0, 2000);
    Cache("2026_12/2026_12_15/11_00_00", {{0, {1, 2200}}});
    Session("2026_12/2026_12_15/12_00_00", 0, 3000); // being recorded
    Cache("2026_12/2026_12_16", {{5, {2, 900}}});
    ASSERT_TRUE(OpenConnection());
    const struct {
        std::u16string folder;
        DWORD mask;
        DWORD bytes;
        int sessions;
    } cases[] = {
        {u"", 0xFFFFFFFF, 4300, 4}, // the data folder, as the import of its root item asks
        {u"\\2026_12", 0xFFFFFFFF, 4300, 4},
        {u"\\2026_12", 0x8, 1200, 1},
        {u"\\2026_12\\2026_12_15", 0xFFFFFFFF, 3400, 2},
        {u"\\2026_12\\2026_12_15", 0x1, 2200, 1},
        {u"\\2026_12\\2026_12_15\\12_00_00", 0xFFFFFFFF, 0, 0},
    };
    for (const auto& c : cases) {
        int sessions = -1;
        EXPECT_EQ(RemoteGetFilesLength((kData + c.folder).c_str(), &sessions, c.mask), c.bytes)
            << q5::ToUtf8(c.folder) << " " << c.mask;
        EXPECT_EQ(sessions, c.bytes ? c.sessions : -1) << q5::ToUtf8(c.folder) << " " << c.mask;
    }

    // The tree over the link, opened as the user opens it.
    MainWnd parent;
    CDesktopDirTreeCtrl tree(1, u"C:\\");
    tree.SetViewReg(0xFFFFFFFF, 80);
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 300, 400), &parent, 1201);
    ASSERT_TRUE(tree.DisplayTree(kData.c_str(), 0, CString()));
    auto children = [&](HTREEITEM item) {
        tree.Expand(item, TVE_EXPAND);
        std::vector<std::pair<CString, HTREEITEM>> shown;
        for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
            shown.emplace_back(tree.GetItemText(c), c);
        return shown;
    };
    const auto months = children(tree.GetRootItem());
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].first, CString(u"2026_12"));
    const auto days = children(months[0].second);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].first, CString(u"2026_12_15"));
    EXPECT_EQ(days[1].first, CString(u"2026_12_16"));
    std::vector<CString> sessions;
    for (const auto& [name, item] : children(days[0].second))
        sessions.push_back(name);
    EXPECT_EQ(sessions, (std::vector<CString>{u"10_00_00", u"11_00_00"}));
    tree.DestroyWindow();
}

TEST_F(FoldersTest, CopiesFolderTreesByPatternAndKind) {
    Session("2026_12/2026_12_15/10_00_00", 3, 1000);
    Session("2026_12/2026_12_15/11_00_00", 0, 70000);
    WriteFile(data + "2026_12/FolderParam.ttt", std::string(108, '\0'));
    const std::string s1 = "2026_12_15/10_00_00/", s2 = "2026_12_15/11_00_00/";
    struct Case {
        int count;
        const char16_t* pattern;
        DWORD mask;
        std::set<std::string> files;
        int bytes;
    } cases[] = {
        {1, u"TWOCANALSETUP.INI", 0xFFFFFFFF,
         {"FolderParam.ttt", s1 + "A_SEC.dat", s1 + "Info.txt", s2 + "A_SEC.dat", s2 + "Info.txt"},
         108 + 1000 + 4 + 70000 + 4},
        {-1, u"TwoCanalSetup.ini", 0xFFFFFFFF, {s1 + "TwoCanalSetup.ini", s2 + "TwoCanalSetup.ini"}, 176},
        {0, u"", 0x8, {"FolderParam.ttt", s1 + "A_SEC.dat", s1 + "Info.txt", s1 + "TwoCanalSetup.ini"}, 108 + 1092},
        {-1, u"NOTHING", 0xFFFFFFFF, {}, 0},
    };
    ASSERT_TRUE(OpenConnection());
    int n = 0;
    for (const Case& c : cases) {
        const std::string target = local + "/copy" + std::to_string(++n);
        CStringArray patterns;
        patterns.Add(c.pattern);
        const CString to = CString(u"C:\\Local\\copy") + CString(q5::FromUtf8(std::to_string(n)).c_str());
        EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12").c_str(), to, CREATE_ALWAYS, c.count, patterns, c.mask),
                  c.bytes)
            << n;
        EXPECT_EQ(FilesBelow(target), c.files) << n;
        // Folders whose files were all left out are not left behind.
        EXPECT_EQ(fs::exists(target), !c.files.empty()) << n;
    }
    EXPECT_EQ(ReadFile(local + "/copy1/" + s2 + "A_SEC.dat"), Pattern(70000));
    EXPECT_TRUE(main->Take().empty());

    // A local folder that cannot be made ends the copy with -2.
    WriteFile(local + "/file", "x");
    CStringArray none;
    EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12").c_str(), u"C:\\Local\\file\\sub", CREATE_ALWAYS, 0, none,
                               0xFFFFFFFF),
              -2);
    CloseConnection();
    EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12").c_str(), u"C:\\Local\\late", CREATE_ALWAYS, 0, none, 0xFFFFFFFF),
              0);
}

// Only regular files and real folders cross the link: a FIFO in place of a
// session file or of the day's cache, a device node in place of a data file
// and links to the session's own folder and to its day are neither listed,
// counted nor copied, and the copy ends with the session's own files.
TEST_F(FoldersTest, CopiesOnlyRegularFilesAndRealFolders) {
    Session("2026_12/2026_12_15/10_00_00", 3, 70000);
    const std::string day = data + "2026_12/2026_12_15", session = day + "/10_00_00";
    fs::remove(session + "/A_SEC.dat");
    WriteFile(session + "/A_MIN.dat", Pattern(70000, 2));
    ASSERT_EQ(::mkfifo((day + "/FolderParam.ttt").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((session + "/A_MIN15.dat").c_str(), 0644), 0);
    const bool root = ::geteuid() == 0;
    if (root) { // /dev/zero's numbers: read without end
        ASSERT_EQ(::mknod((session + "/A_SEC.dat").c_str(), S_IFCHR | 0644, ::makedev(1, 5)), 0);
    }
    fs::create_directory_symlink(".", session + "/here");
    fs::create_directory_symlink("..", session + "/up");
    ASSERT_TRUE(OpenConnection());
    // Asserted first: a listing that shows them leads the calls below into a hang.
    CRemoteFileFind finder;
    std::set<CString> listed;
    for (BOOL more = finder.FindFile((kData + u"\\2026_12\\2026_12_15\\10_00_00\\*.*").c_str()); more;) {
        more = finder.FindNextFile();
        listed.insert(finder.GetFileName());
    }
    finder.Close();
    ASSERT_EQ(listed, (std::set<CString>{u"A_MIN.dat", u"Info.txt", u"TwoCanalSetup.ini"}));
    const std::set<std::string> regular = {"A_MIN.dat", "Info.txt", "TwoCanalSetup.ini"};
    EXPECT_EQ(RemoteGetFilesLength((kData + u"\\2026_12\\2026_12_15").c_str(), nullptr, 0xFFFFFFFF), 0u);
    CStringArray none;
    EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12\\2026_12_15").c_str(), u"C:\\Local\\day", CREATE_ALWAYS, 0, none,
                               0xFFFFFFFF),
              70000 + 4 + 88);
    std::set<std::string> copied;
    for (const std::string& name : regular)
        copied.insert("10_00_00/" + name);
    EXPECT_EQ(FilesBelow(local + "/day"), copied);
    std::uintmax_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(local + "/day"); it != fs::recursive_directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 4u); // the session's folder and its three files
    for (const std::string& name : regular)
        EXPECT_EQ(ReadFile(local + "/day/10_00_00/" + name), ReadFile(session + "/" + name)) << name;
    EXPECT_EQ(ReadFile(session + "/A_MIN.dat"), Pattern(70000, 2));
    EXPECT_TRUE(fs::is_fifo(day + "/FolderParam.ttt"));
    for (const CString& e : main->Take())
        ADD_FAILURE() << q5::ToUtf8(std::u16string(LPCTSTR(e)));
}

// Files of 2 GiB and more are copied whole and counted in 64 bits: sparse
// files on the device, whose holes the library moves as holes (the copy
// writes only their data), beside a small file.
TEST_F(FoldersTest, CopiesFilesOfTwoAndFourGigabytes) {
    const std::uint64_t two = 1ull << 31, four = 1ull << 32;
    const std::string session = data + "2026_12/2026_12_15/10_00_00";
    struct Part {
        std::uint64_t at;
        std::string bytes;
    };
    // name, size, data written at offsets (the rest is a hole)
    const std::vector<std::tuple<std::string, std::uint64_t, std::vector<Part>>> files = {
        {"A_SEC.dat", two + 70000, {{two, Pattern(70000, 3)}}},
        {"B_SEC.dat", four + 1000, {{0, Pattern(1000, 4)}, {four, Pattern(1000, 5)}}},
    };
    for (const auto& [name, size, parts] : files) {
        WriteFile(session + "/" + name, "");
        fs::resize_file(session + "/" + name, size);
        std::fstream f(session + "/" + name, std::ios::binary | std::ios::in | std::ios::out);
        for (const Part& p : parts) {
            f.seekp(std::streamoff(p.at));
            f.write(p.bytes.data(), std::streamsize(p.bytes.size()));
        }
    }
    WriteFile(session + "/Info.txt", "note");
    ASSERT_TRUE(OpenConnection());
    InjectFault(RAPI_FAULT_HOLES_AS_HOLES, 1, 0);
    TextWnd progress(u"");
    CStringArray none;
    EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12").c_str(), u"C:\\Local\\big", CREATE_ALWAYS, 0, none, 0xFFFFFFFF,
                               &progress),
              LONGLONG(two + 70000 + four + 1000 + 4));
    const std::string copied = local + "/big/2026_12_15/10_00_00/";
    EXPECT_EQ(ReadFile(copied + "Info.txt"), "note");
    for (const auto& [name, size, parts] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::file_size(copied + name), size);
        std::ifstream in(copied + name, std::ios::binary);
        for (const Part& p : parts) {
            std::string got(p.bytes.size(), '\0');
            in.seekg(std::streamoff(p.at));
            in.read(got.data(), std::streamsize(got.size()));
            EXPECT_EQ(got, p.bytes) << p.at;
        }
        std::string zeros(4096, '\x7f');
        in.seekg(std::streamoff(two - 4096));
        in.read(zeros.data(), 4096);
        EXPECT_EQ(zeros, std::string(4096, '\0'));
        struct stat st{};
        ASSERT_EQ(::stat((copied + name).c_str(), &st), 0);
        EXPECT_LT(std::uint64_t(st.st_blocks) * 512, 1u << 20); // the test wrote only the data
    }
    // Each file's percentages run to 100 on its 64-bit size.
    std::vector<CString> last;
    for (std::size_t i = 0; i < progress.texts.size(); ++i)
        if (i + 1 == progress.texts.size() || progress.texts[i + 1].Find(u'%') < 0)
            last.push_back(progress.texts[i]);
    EXPECT_EQ(last, (std::vector<CString>{u"A_SEC.dat 100%", u"B_SEC.dat 100%", u"Info.txt"}));
    EXPECT_TRUE(main->Take().empty());
}

// A stop asked while a copy runs (an end signal, carried to this thread as
// the commander's close) ends the copy at the next block: nothing further
// is copied, no message is shown, and the session is left without its
// set-up file, the mark of an incomplete copy. Into a fresh folder, the file
// it was making is removed; over a whole earlier copy, the earlier copy
// stays exactly as it was (the file being replaced included). The close
// stays queued for the loops that end the program.
TEST_F(FoldersTest, AStopEndsTheCopyAtTheNextBlock) {
    const std::uint64_t two = 1ull << 31;
    const std::string day = data + "2026_12/2026_12_15";
    Session("2026_12/2026_12_15/10_00_00", 3, 10);
    fs::resize_file(day + "/10_00_00/A_SEC.dat", two + 10);
    Session("2026_12/2026_12_15/11_00_00", 3, 1000);
    const auto deviceSums = q5::test::TreeSums(device);
    ASSERT_TRUE(q5::ui::CloseOnEndSignals());
    ASSERT_TRUE(OpenConnection());
    InjectFault(RAPI_FAULT_HOLES_AS_HOLES, 1, 0);
    CStringArray setup;
    setup.Add(u"TWOCANALSETUP.INI");
    const CString to = u"C:\\Local\\day";
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over a whole earlier copy" : "into a fresh folder");
        fs::remove_all(local + "/day");
        if (earlier) // the earlier import of both sessions, whole
            for (const char* session : {"10_00_00", "11_00_00"}) {
                WriteFile(local + "/day/" + session + "/TwoCanalSetup.ini", std::string(88, '\3'));
                WriteFile(local + "/day/" + session + "/A_SEC.dat", Pattern(300000, 9));
                WriteFile(local + "/day/" + session + "/Info.txt", "note");
            }
        const auto before = q5::test::TreeSums(local);
        // The stop comes while the third block's percentage is shown.
        class StoppingWnd : public TextWnd {
        public:
            StoppingWnd() : TextWnd(u"") {}
            LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
                const LRESULT r = TextWnd::WindowProc(msg, w, l);
                if (msg == WM_SETTEXT && l && CString(reinterpret_cast<LPCTSTR>(l)).Find(u'%') >= 0 &&
                    ++percentages == 3) {
                    EXPECT_TRUE(q5::RequestClose());
                }
                return r;
            }
            int percentages = 0;
        } progress;
        EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12\\2026_12_15").c_str(), to, CREATE_ALWAYS, 1, setup,
                                   0xFFFFFFFF, &progress),
                  REMOTE_COPY_STOPPED);
        EXPECT_EQ(progress.percentages, 3); // no block after the stop
        if (earlier) {
            EXPECT_EQ(q5::test::TreeSums(local), before);
        } else {
            EXPECT_EQ(FilesBelow(local + "/day"), std::set<std::string>{});
            EXPECT_FALSE(fs::exists(local + "/day"));
        }
        // The set-up pass that would follow copies nothing either.
        EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12\\2026_12_15").c_str(), to, CREATE_ALWAYS, -1, setup,
                                   0xFFFFFFFF),
                  REMOTE_COPY_STOPPED);
        EXPECT_EQ(RemoteFileToLocal((kData + u"\\2026_12\\2026_12_15\\11_00_00\\Info.txt").c_str(),
                                    u"C:\\Local\\Info.txt", CREATE_ALWAYS, true),
                  0u);
        EXPECT_FALSE(fs::exists(local + "/Info.txt"));
        EXPECT_EQ(q5::test::TreeSums(local), before);
        EXPECT_TRUE(main->Take().empty()); // dispatches the queued close to the main window
        EXPECT_EQ(boxes.Count(), 0u);
        // The close was queued for this thread; taken, the copies go on again.
        MSG m{};
        while (::PeekMessage(&m, nullptr, WM_CLOSE, WM_QUIT, PM_REMOVE))
            ;
    }
    EXPECT_EQ(RemoteFileToLocal((kData + u"\\2026_12\\2026_12_15\\11_00_00\\Info.txt").c_str(),
                                u"C:\\Local\\Info.txt", CREATE_ALWAYS, true),
              4u);
    EXPECT_EQ(q5::test::TreeSums(device), deviceSums); // the device's files are untouched
}

// What the copy cannot carry as it is stays where it is and is named: two
// sessions whose names differ only in bytes that are not UTF-8 (which would
// become one folder), a file whose name holds a backslash, and a session
// folder of the destination that is a link (never written through).
TEST_F(FoldersTest, NamesThatCannotBeCarriedAndLinkedFoldersAreLeftAndNamed) {
    Session("2026_12/2026_12_15/10_00_0\xFF", 3, 100);
    Session("2026_12/2026_12_15/10_00_0\xFE", 3, 200);
    Session("2026_12/2026_12_15/11_00_00", 3, 300);
    Session("2026_12/2026_12_15/12_00_00", 3, 400);
    WriteFile(data + "2026_12/2026_12_15/11_00_00/note\\1.txt", "on the device");
    // The destination's session folder 12_00_00 is a link to the user's folder elsewhere.
    const std::string elsewhere = roots.Drive('C') + "/Elsewhere";
    WriteFile(elsewhere + "/A_SEC.dat", "the user's");
    fs::create_directories(local + "/day");
    fs::create_directory_symlink(elsewhere, local + "/day/12_00_00");
    const auto deviceSums = q5::test::TreeSums(device);
    const auto elsewhereSums = q5::test::TreeSums(elsewhere);
    ASSERT_TRUE(OpenConnection());
    CStringArray none, failed;
    EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12\\2026_12_15").c_str(), u"C:\\Local\\day", CREATE_ALWAYS, 0,
                               none, 0xFFFFFFFF, nullptr, &failed),
              300 + 4 + 88);
    std::vector<std::string> named;
    for (INT_PTR i = 0; i < failed.GetSize(); ++i)
        named.push_back(q5::ToUtf8(std::u16string(LPCTSTR(failed[i]))));
    EXPECT_EQ(named, (std::vector<std::string>{"10_00_0\xEF\xBF\xBD\\", "10_00_0\xEF\xBF\xBD\\",
                                               "11_00_00\\note\xEF\xBF\xBD" "1.txt", "12_00_00\\"}));
    EXPECT_EQ(FilesBelow(local + "/day"),
              (std::set<std::string>{"11_00_00/A_SEC.dat", "11_00_00/Info.txt", "11_00_00/TwoCanalSetup.ini"}));
    EXPECT_EQ(q5::test::TreeSums(elsewhere), elsewhereSums);
    EXPECT_EQ(q5::test::TreeSums(device), deviceSums);
    EXPECT_TRUE(main->Take().empty());
}

// The import's two passes into one folder: the data first, then each
// session's set-up file, into the folders the first pass made or left out.
TEST_F(FoldersTest, TwoPassesFillOneFolder) {
    Session("2026_12/2026_12_15/10_00_00", 3, 1000);
    Session("2026_12/2026_12_15/11_00_00", 0, 70000);
    WriteFile(data + "2026_12/2026_12_16/08_00_00/TwoCanalSetup.ini", std::string(88, '\0'));
    WriteFile(data + "2026_12/2026_12_17/07_00_00/Empty.dat", "");
    CStringArray setup;
    setup.Add(u"TWOCANALSETUP.INI");
    ASSERT_TRUE(OpenConnection());
    const CString to = u"C:\\Local\\import\\2026_12";
    const std::string target = local + "/import/2026_12";
    EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12").c_str(), to, CREATE_ALWAYS, 1, setup, 0xFFFFFFFF),
              1000 + 4 + 70000 + 4);
    const std::string s1 = "2026_12_15/10_00_00/", s2 = "2026_12_15/11_00_00/";
    const std::set<std::string> copied = {s1 + "A_SEC.dat", s1 + "Info.txt", s2 + "A_SEC.dat", s2 + "Info.txt",
                                        "2026_12_17/07_00_00/Empty.dat"};
    EXPECT_EQ(FilesBelow(target), copied);
    // The day that held only a set-up file is not made yet; the one with an
    // empty file stays, as it is not empty.
    EXPECT_FALSE(fs::exists(target + "/2026_12_16"));
    EXPECT_EQ(RemoteCopyFolder((kData + u"\\2026_12").c_str(), to, CREATE_ALWAYS, -1, setup, 0xFFFFFFFF), 3 * 88);
    std::set<std::string> all = copied;
    all.insert({s1 + "TwoCanalSetup.ini", s2 + "TwoCanalSetup.ini", "2026_12_16/08_00_00/TwoCanalSetup.ini"});
    EXPECT_EQ(FilesBelow(target), all);
    EXPECT_EQ(ReadFile(target + "/" + s2 + "A_SEC.dat"), Pattern(70000));
    EXPECT_TRUE(main->Take().empty());
}

} // namespace
