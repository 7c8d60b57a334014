// The installer's remote write operations against the folder-backed device.
#include "RemoteFixture.h"

#include "RemoteOps.h"

#include <platform/files.h>

#include <functional>
#include <sys/xattr.h>

namespace {

using namespace remote_test;

class RemoteOps : public RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        ASSERT_TRUE(OpenConnection());
    }
    // Calls that reach the device while the operation runs.
    DWORD CallsOf(const std::function<void()>& op) {
        Arm(RAPI_FAULT_NONE, 0, 0);
        op();
        return Calls();
    }
};

TEST_F(RemoteOps, FindsFoldersAndTheCardWithoutRegardToCase) {
    fs::rename(Card(), device + "/SD_CARD"); // as the stand-in names it
    EXPECT_TRUE(RemoteDirExists(u"\\SD_Card"));
    EXPECT_TRUE(RemoteDirExists(u"\\sd_card\\KORVANE\\e1\\"));
    EXPECT_FALSE(RemoteDirExists(u"\\SD_Card\\Korvane\\E2"));
    WriteFile(device + "/SD_CARD/file", "x");
    EXPECT_FALSE(RemoteDirExists(u"\\SD_Card\\file"));
    CloseConnection();
    EXPECT_FALSE(RemoteDirExists(u"\\SD_Card"));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RemoteOps, ReadsRegistryWords) {
    WriteFile(device + "/.registry/HKEY_LOCAL_MACHINE.reg",
              "[SOFTWARE\\Apps\\Korvane\\ZentorQ5\\Version]\n\"FileVersion\"=dword:0000000c\n"
              "\"ProductVersion\"=hex(3):05,01,00,00,ff\n");
    const TCHAR* key = u"SOFTWARE\\Apps\\Korvane\\ZentorQ5\\Version";
    EXPECT_EQ(RemoteReadDword(key, u"FileVersion"), 12u);
    EXPECT_EQ(RemoteReadDword(key, u"ProductVersion"), 0x105u); // the first four bytes
    EXPECT_EQ(RemoteReadDword(key, u"Other"), 0xFFFFFFFFu);
    EXPECT_EQ(RemoteReadDword(u"SOFTWARE\\Nothing", u"FileVersion"), 0xFFFFFFFFu);
    CloseConnection();
    EXPECT_EQ(RemoteReadDword(key, u"FileVersion"), 0u);
}

TEST_F(RemoteOps, CreatesTheFoldersOfAPath) {
    EXPECT_EQ(CreateRemoteDirectory(u"\\SD_Card\\A\\B\\"), 1);
    EXPECT_TRUE(fs::is_directory(Card() + "/A/B"));
    EXPECT_EQ(CreateRemoteDirectory(u"\\SD_Card\\C\\last"), 1);
    EXPECT_TRUE(fs::is_directory(Card() + "/C"));
    EXPECT_FALSE(fs::exists(Card() + "/C/last"));
    // A file where a folder should be.
    WriteFile(Card() + "/F", "x");
    EXPECT_EQ(CreateRemoteDirectory(u"\\SD_Card\\F\\G\\"), REMOTE_FAILED);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(RemoteOps, AnEmptyLocalFileCountsOneAndCreatesNothing) {
    WriteFile(local + "/empty.bin", "");
    EXPECT_EQ(LocalFileToRemote(u"C:\\Local\\empty.bin", u"\\SD_Card\\New\\empty.bin", CREATE_ALWAYS), 1);
    EXPECT_FALSE(fs::exists(Card() + "/New"));
    EXPECT_EQ(LocalFileToRemote(u"C:\\Local\\missing.bin", u"\\SD_Card\\m.bin", CREATE_ALWAYS), REMOTE_FAILED);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].ends_with(u" C:\\Local\\missing.bin"));
}

TEST_F(RemoteOps, ALargeFileGoesInFourMegabyteBlocksWithItsThreeTimes) {
    const std::string bytes = Pattern(9 * 1024 * 1024 + 17);
    const std::string from = local + "/big.bin";
    WriteFile(from, bytes);
    // Three distinct times on the local file: creation is kept by the layer
    // only where it can set it; access and write through the file system.
    HANDLE h = ::CreateFileW(u"C:\\Local\\big.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME created{0x11111100, 0x01D00000}, accessed{0x22222200, 0x01D80000}, written{0x33333300, 0x01DA0000};
    ::SetFileTime(h, &created, &accessed, &written);
    FILETIME c{}, a{}, w{};
    ::GetFileTime(h, &c, &a, &w);
    ::CloseHandle(h);

    EXPECT_EQ(LocalFileToRemote(u"C:\\Local\\big.bin", u"\\SD_Card\\Soft\\big.bin", CREATE_ALWAYS),
              std::int64_t(bytes.size()));
    auto search = reinterpret_cast<PFN_CeFindFirstFile>(::GetProcAddress(library, "CeFindFirstFile"));
    CE_FIND_DATA fd{};
    HANDLE s = search(u"\\SD_Card\\Soft\\big.bin", &fd);
    ASSERT_NE(s, INVALID_HANDLE_VALUE);
    reinterpret_cast<PFN_CeFindClose>(::GetProcAddress(library, "CeFindClose"))(s);
    EXPECT_EQ(fd.ftLastWriteTime.dwLowDateTime, w.dwLowDateTime);
    EXPECT_EQ(fd.ftLastWriteTime.dwHighDateTime, w.dwHighDateTime);
    EXPECT_EQ(fd.ftLastAccessTime.dwHighDateTime, a.dwHighDateTime);
    EXPECT_EQ(fd.ftLastAccessTime.dwLowDateTime, a.dwLowDateTime);
    EXPECT_EQ(fd.ftCreationTime.dwHighDateTime, c.dwHighDateTime);
    EXPECT_EQ(fd.ftCreationTime.dwLowDateTime, c.dwLowDateTime);
    EXPECT_EQ(ReadFile(Card() + "/Soft/big.bin"), bytes);

    // The second write carries the second 4 MB block; cut to nothing it is told.
    Arm(RAPI_FAULT_SHORT_WRITE, 2, 0);
    EXPECT_EQ(LocalFileToRemote(u"C:\\Local\\big.bin", u"\\SD_Card\\Soft\\big2.bin", CREATE_ALWAYS), REMOTE_FAILED);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"nBytesRead!=nBytesWrite: 4194304!=0");
    EXPECT_EQ(fs::file_size(Card() + "/Soft/big2.bin"), 4194304u);
    // The same size already there: nothing is written.
    Arm(RAPI_FAULT_NONE, 0, 0);
    EXPECT_EQ(LocalFileToRemote(u"C:\\Local\\big.bin", u"\\SD_Card\\Soft\\big.bin", OPEN_ALWAYS),
              std::int64_t(bytes.size()));
}

TEST_F(RemoteOps, AFileHeldOpenKeepsItsWholeFolder) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"})
        Remote(std::string("Korvane/E1/Old/") + name, name);
    const auto before = Tree(Card() + "/Korvane/E1/Old");
    for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
        HANDLE held = Hold(u"\\SD_Card\\Korvane\\E1\\Old\\b.txt", GENERIC_READ, share);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(RemoveRemoteFiles(u"\\SD_Card\\Korvane\\E1\\Old", RemoteKeep{}, nullptr));
        EXPECT_FALSE(RemoteFilesFree(u"\\SD_Card\\Korvane\\E1", RemoteKeep{}));
        EXPECT_EQ(Tree(Card() + "/Korvane/E1/Old"), before);
        Release(held);
    }
    // Only the in-use check told the user (one box each time).
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(RemoteFilesFree(u"\\SD_Card\\Korvane\\E1", RemoteKeep{}));
    EXPECT_TRUE(RemoveRemoteFiles(u"\\SD_Card\\Korvane\\E1\\Old", RemoteKeep{}, nullptr));
    EXPECT_TRUE(fs::is_empty(Card() + "/Korvane/E1/Old"));
}

TEST_F(RemoteOps, KeepListsNeverRemoveTheTopFolder) {
    CStringArray none, names;
    names.Add(u"KEEP.TXT");
    auto fill = [&] {
        Remote("Top/x.txt", "x");
        Remote("Top/Sub/y.txt", "y");
    };
    fill();
    // Names kept (though none is there): the top folder stays, empty.
    EXPECT_TRUE(RemoveRemoteDir(u"\\SD_Card\\Top\\", RemoteKeep{&none, &names}, nullptr));
    EXPECT_TRUE(fs::is_directory(Card() + "/Top"));
    EXPECT_TRUE(fs::is_empty(Card() + "/Top"));
    // Empty lists: the folder goes too.
    fill();
    EXPECT_TRUE(RemoveRemoteDir(u"\\SD_Card\\Top\\", RemoteKeep{&none, &none}, nullptr));
    EXPECT_FALSE(fs::exists(Card() + "/Top"));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RemoteOps, KeptEntriesLeaveTheirFoldersInPlace) {
    Remote("E1/Lib/keep.txt", "k");
    Remote("E1/Lib/gone.txt", "g");
    Remote("E1/DATA/2026_01/s.dat", "session");
    Remote("E1/Other/DATA/t.dat", "t");
    Remote("E1/MetReg.ini", "id");
    Remote("E1/RO.txt", "ro");
    fs::permissions(Card() + "/E1/RO.txt", fs::perms::owner_write, fs::perm_options::remove);
    CStringArray folders, files, paths;
    files.Add(u"KEEP.TXT");
    paths.Add(u"\\SD_Card\\E1\\DATA");
    paths.Add(u"\\SD_Card\\E1\\MetReg.ini");
    CStringArray none;
    TextWnd window(u"");
    EXPECT_TRUE(RemoveRemoteDir(u"\\SD_Card\\E1", RemoteKeep{&folders, &files, &paths}, &window));
    EXPECT_EQ(FilesBelow(Card() + "/E1"), (std::set<std::string>{"Lib/keep.txt", "DATA/2026_01/s.dat", "MetReg.ini"}));
    // A folder named DATA elsewhere is not kept for its name.
    EXPECT_FALSE(fs::exists(Card() + "/E1/Other"));
    // Kept paths alone: the folder stays and that is no failure.
    EXPECT_TRUE(RemoveRemoteDir(u"\\SD_Card\\E1", RemoteKeep{&none, &none, &paths}, nullptr));
    EXPECT_EQ(FilesBelow(Card() + "/E1"), (std::set<std::string>{"DATA/2026_01/s.dat", "MetReg.ini"}));
    EXPECT_NE(std::find(window.texts.begin(), window.texts.end(), CString(u"Удаление gone.txt")), window.texts.end());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RemoteOps, AMoveOntoAnExistingFolderDoesNothing) {
    Remote("E1/Src/a.txt", "a");
    Remote("E1/Dst/b.txt", "b");
    EXPECT_EQ(CopyRemoteDirectory(u"\\SD_Card\\E1\\Src", u"\\SD_Card\\E1\\Dst"), 0);
    EXPECT_EQ(CopyRemoteDirectory(u"\\SD_Card\\E1\\Missing", u"\\SD_Card\\E1\\New"), 0);
    EXPECT_EQ(FilesBelow(Card() + "/E1"), (std::set<std::string>{"Src/a.txt", "Dst/b.txt"}));
    EXPECT_EQ(CopyRemoteDirectory(u"\\SD_Card\\E1\\Src", u"\\SD_Card\\E1\\Deep\\Moved"), 1);
    EXPECT_EQ(FilesBelow(Card() + "/E1"), (std::set<std::string>{"Deep/Moved/a.txt", "Dst/b.txt"}));
    EXPECT_EQ(boxes.Count(), 0u);
}

// Each error code on each channel of a failed call, and what the operation
// makes of it: its result and whether (and with which context) it tells.
TEST_F(RemoteOps, EachErrorCodeOnEachChannelGivesItsResult) {
    enum Op { Delete, MakeFolders, Move, Copy, CopyWrite, CopyTimes };
    struct Case {
        Op op;
        int fault;
        DWORD code;
        std::int64_t result;
        const char16_t* context; // null: no box
    };
    const int L = RAPI_FAULT_CALL_FAILS, R = RAPI_FAULT_LINK_ERROR;
    const Case cases[] = {
        {Delete, L, 0, 0, nullptr},
        {Delete, L, 2, 0, nullptr},
        {Delete, L, 183, 0, nullptr},
        {Delete, L, 18, 10, nullptr},
        {Delete, L, 5, 0, u" \\SD_Card\\d.txt"},
        {Delete, R, 2, 0, nullptr},
        {Delete, R, 18, 10, nullptr},
        {Delete, R, 183, 0, nullptr},
        {Delete, R, 5, 0, u" Remote Error \\SD_Card\\d.txt"},
        {MakeFolders, L, 0, 1, nullptr},
        {MakeFolders, L, 80, 1, nullptr},
        {MakeFolders, L, 183, 1, nullptr},
        {MakeFolders, L, 145, REMOTE_FAILED, u" \\SD_Card\\N"},
        {MakeFolders, R, 183, 1, nullptr},
        {MakeFolders, R, 80, REMOTE_FAILED, u" Remote Error \\SD_Card\\N"},
        {Move, L, 80, 1, nullptr},
        {Move, L, 183, 1, nullptr},
        {Move, L, 32, REMOTE_FAILED, u" \\SD_Card\\S"},
        {Move, R, 183, 1, nullptr},
        {Move, R, 80, REMOTE_FAILED, u" Remote Error \\SD_Card\\S"},
        // The file's opening: no handle is always a failure.
        {Copy, L, 0, REMOTE_FAILED, u" \\SD_Card\\c.bin"},
        {Copy, L, 183, REMOTE_FAILED, u" \\SD_Card\\c.bin"},
        {Copy, R, 145, REMOTE_FAILED, u" Remote Error \\SD_Card\\c.bin"},
        // A write: "already exists" passes with a new file, and then the
        // count written tells.
        {CopyWrite, L, 183, REMOTE_FAILED, u"nBytesRead!=nBytesWrite: 7!=0"},
        {CopyWrite, R, 183, REMOTE_FAILED, u"nBytesRead!=nBytesWrite: 7!=0"},
        {CopyWrite, L, 5, REMOTE_FAILED, u" \\SD_Card\\c.bin"},
        // The times not set: the copy is not whole.
        {CopyTimes, L, 5, REMOTE_FAILED, u" \\SD_Card\\c.bin"},
        {CopyTimes, R, 5, REMOTE_FAILED, u" Remote Error \\SD_Card\\c.bin"},
    };
    WriteFile(local + "/c.bin", "content");
    auto layout = [&] {
        fs::remove_all(Card());
        Remote("d.txt", "d");
        Remote("S/s.txt", "s");
    };
    auto run = [&](Op op) -> std::int64_t {
        switch (op) {
        case Delete: return RemoteDeleteFile(u"\\SD_Card\\d.txt");
        case MakeFolders: return CreateRemoteDirectory(u"\\SD_Card\\N\\");
        case Move: return CopyRemoteDirectory(u"\\SD_Card\\S", u"\\SD_Card\\T");
        case Copy:
        case CopyWrite:
        case CopyTimes: return LocalFileToRemote(u"C:\\Local\\c.bin", u"\\SD_Card\\c.bin", CREATE_ALWAYS);
        }
        return 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " fault " << c.fault << " code " << c.code);
        // The failing call is the operation's last one (the copy's opening
        // comes after its folder check).
        layout();
        const DWORD calls = CallsOf([&] { run(c.op); });
        const DWORD at = c.op == Copy ? calls - 3 : c.op == CopyWrite ? calls - 1 : calls; // opening, size, write, times
        layout();
        const std::size_t before = boxes.Count();
        Arm(c.fault, at, c.code);
        EXPECT_EQ(run(c.op), c.result);
        const auto texts = boxes.Texts();
        if (!c.context)
            EXPECT_EQ(texts.size(), before);
        else {
            ASSERT_EQ(texts.size(), before + 1);
            EXPECT_TRUE(texts.back().ends_with(c.context)) << q5::ToUtf8(texts.back());
        }
        Arm(RAPI_FAULT_NONE, 0, 0);
    }
}

TEST_F(RemoteOps, CopiesALocalTreeWithProgressAndPausesOnTheClock) {
    SleepRecordingClock clock;
    WriteFile(local + "/Tree/a.bin", Pattern(10));
    WriteFile(local + "/Tree/Sub/b.bin", Pattern(20));
    WriteFile(local + "/Tree/Sub/empty.bin", "");
    WriteFile(local + "/Tree/.svn/entries", "skip");
    fs::create_directories(local + "/Tree/EmptyFolder");
    TextWnd window(u"");
    // The folders count 1 each, files their bytes (the empty one 1).
    EXPECT_EQ(LocalToRemoteDir(u"C:\\Local\\Tree", u"\\SD_Card\\Copy", CREATE_ALWAYS, &window), 1 + 10 + 1 + 20 + 1 + 1);
    EXPECT_EQ(FilesBelow(Card() + "/Copy"), (std::set<std::string>{"a.bin", "Sub/b.bin"}));
    EXPECT_TRUE(fs::is_directory(Card() + "/Copy/EmptyFolder"));
    // One 2 ms pause and one text per entry copied.
    EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>(5, 2));
    std::vector<CString> shown(window.texts.begin(), window.texts.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<CString>{u"Копируется EmptyFolder", u"Копируется Sub", u"Копируется a.bin",
                                           u"Копируется b.bin", u"Копируется empty.bin"}));
    // Without a window there is no pause.
    EXPECT_GT(LocalToRemoteDir(u"C:\\Local\\Tree", u"\\SD_Card\\Copy2", CREATE_ALWAYS, nullptr), 0);
    EXPECT_EQ(clock.sleeps.size(), 5u);
    // A missing folder lists nothing.
    EXPECT_EQ(LocalToRemoteDir(u"C:\\Local\\Missing", u"\\SD_Card\\Copy3", CREATE_ALWAYS, nullptr), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RemoteOps, AFileThatVanishesAfterTheListingFailsTheCopyWithAMessage) {
    WriteFile(local + "/Tree/a.bin", Pattern(10));
    WriteFile(local + "/Tree/b.bin", Pattern(20));
    // The window hears the entry's text just before its copy: the file goes then.
    class Vanishing : public TextWnd {
    public:
        using TextWnd::TextWnd;
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_SETTEXT && l && CString(reinterpret_cast<LPCTSTR>(l)) == u"Копируется b.bin")
                fs::remove(path);
            return TextWnd::WindowProc(msg, w, l);
        }
        std::string path;
    } window(u"");
    window.path = local + "/Tree/b.bin";
    EXPECT_EQ(LocalToRemoteDir(u"C:\\Local\\Tree", u"\\SD_Card\\Copy", CREATE_ALWAYS, &window), REMOTE_FAILED);
    EXPECT_FALSE(fs::exists(Card() + "/Copy/b.bin"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].ends_with(u"b.bin")) << q5::ToUtf8(boxes.Texts()[0]);
}

TEST_F(RemoteOps, PathsTooLongAreRefusedAndNeverCut) {
    // The local path fits; the instrument's would not.
    const std::string name(240, 'n');
    WriteFile(local + "/Long/" + name, "x");
    const std::size_t before = FilesBelow(device).size();
    EXPECT_EQ(LocalToRemoteDir(u"C:\\Local\\Long", u"\\SD_Card\\Korvane\\E1", CREATE_ALWAYS, nullptr), REMOTE_FAILED);
    EXPECT_EQ(FilesBelow(device).size(), before);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].ends_with(q5::FromUtf8("\\SD_Card\\Korvane\\E1\\" + name)));
}

// Paths compared as the device resolves names.
TEST(RemotePaths, AreWithinAFolderAsTheDeviceResolvesThem) {
    const std::tuple<const char16_t*, const char16_t*, bool> cases[] = {
        {u"\\SD_Card\\E1\\DATA", u"\\SD_Card\\E1\\DATA", true},
        {u"\\sd_card\\e1\\data\\", u"\\SD_Card\\E1\\DATA", true},
        {u"\\SD_Card\\E1\\DATA. \\2026_01", u"\\SD_Card\\E1\\DATA", true},
        {u"\\SD_Card/E1//.\\DATA\\x", u"\\SD_Card\\E1\\DATA", true},
        {u"\\SD_Card\\E1\\DATA2", u"\\SD_Card\\E1\\DATA", false},
        {u"\\SD_Card\\E1\\DAT", u"\\SD_Card\\E1\\DATA", false},
        {u"\\SD_Card\\E1", u"\\SD_Card\\E1\\DATA", false},
        {u"\\SD_Card\\E1\\X\\..\\DATA", u"\\SD_Card\\E1\\DATA", false},
    };
    for (const auto& [path, folder, within] : cases)
        EXPECT_EQ(RemotePathWithin(path, folder), within) << q5::ToUtf8(path);
}

// A deletion never starts at or inside a kept path, kept paths match in
// any spelling, and a copy never writes a kept target.
TEST_F(RemoteOps, KeptPathsAreNeverDeletedNorWritten) {
    Remote("E1/DATA/2026_01/s.dat", "session");
    Remote("E1/MetReg.ini", "id");
    Remote("E1/Prog/p.bin", "p");
    CStringArray none, paths, folders, files;
    paths.Add(u"\\sd_card\\e1\\data\\");
    paths.Add(u"\\SD_Card\\E1\\MetReg.ini");
    folders.Add(u"_MASK");
    files.Add(u"KEEP.TXT");
    const RemoteKeep keep{&none, &none, &paths};
    const auto before = Tree(Card());
    for (const char16_t* folder : {u"\\SD_Card\\E1\\DATA", u"\\SD_Card\\E1\\Data.\\2026_01", u"\\SD_Card\\E1\\DATA\\"}) {
        EXPECT_FALSE(RemoveRemoteDir(folder, keep, nullptr)) << q5::ToUtf8(folder);
        EXPECT_FALSE(RemoveRemoteFiles(folder, keep, nullptr)) << q5::ToUtf8(folder);
    }
    EXPECT_EQ(Tree(Card()), before);
    EXPECT_EQ(boxes.Count(), 6u);
    EXPECT_TRUE(RemoveRemoteDir(u"\\SD_Card\\E1", keep, nullptr));
    EXPECT_EQ(FilesBelow(Card() + "/E1"), (std::set<std::string>{"DATA/2026_01/s.dat", "MetReg.ini"}));

    // What a copy may not write (kept paths as whole paths from the card,
    // in any spelling), and where it only adds (below a kept name: a help
    // folder "DATA" is not the archive).
    folders.Add(u"DATA");
    const RemoteKeep names{&folders, &files, &paths};
    const std::pair<const char16_t*, RemoteWrite> targets[] = {
        {u"\\SD_Card\\E1\\DATA\\2026_01\\s.dat", RemoteWrite::Never},
        {u"\\SD_Card\\E1\\metreg.ini", RemoteWrite::Never},
        {u"/sd_card/e1/Data. /2099_01/new.ini", RemoteWrite::Never},
        {u"\\SD_Card\\E1\\_mask\\VF\\m.txt", RemoteWrite::AddOnly},
        {u"\\SD_Card\\E1\\Sub\\keep.txt", RemoteWrite::AddOnly},
        {u"\\SD_Card\\E1\\Lumetra\\DATA\\p.jpg", RemoteWrite::AddOnly},
        {u"\\SD_Card\\DATA\\x", RemoteWrite::AddOnly},
        {u"\\SD_Card\\E1\\Sub\\keep.txt\\x", RemoteWrite::Free},
        {u"\\SD_Card\\E1\\Prog\\p.bin", RemoteWrite::Free},
        {u"\\SD_Card\\E1\\DATA2\\x", RemoteWrite::Free},
    };
    for (const auto& [target, rule] : targets) {
        EXPECT_EQ(RemoteWriteRule(names, target, false), rule) << q5::ToUtf8(target);
        EXPECT_EQ(RemoteKeptTarget(names, target, false), rule != RemoteWrite::Free) << q5::ToUtf8(target);
    }
    EXPECT_TRUE(RemoteKeptTarget(names, u"\\SD_Card\\E1\\Sub\\_Mask", true));
    EXPECT_FALSE(RemoteKeptTarget(names, u"\\SD_Card\\E1\\Sub\\keep.txt", true));

    WriteFile(local + "/Tree/Prog/p.bin", "new program");
    WriteFile(local + "/Tree/DATA/2026_01/s.dat", "overwritten");
    const auto kept = Tree(Card() + "/E1/DATA");
    const std::size_t boxesBefore = boxes.Count();
    EXPECT_EQ(LocalToRemoteDir(u"C:\\Local\\Tree", u"\\SD_Card\\E1", CREATE_ALWAYS, nullptr, &names), REMOTE_FAILED);
    EXPECT_EQ(Tree(Card() + "/E1/DATA"), kept);
    ASSERT_EQ(boxes.Count(), boxesBefore + 1);
    EXPECT_TRUE(boxes.Texts().back().ends_with(u"\\SD_Card\\E1\\DATA")) << q5::ToUtf8(boxes.Texts().back());
}

// Below a kept name a copy adds what the device does not hold and leaves
// what it holds: a file, a file where the copy has a folder, and what the
// device will not open (a link to a file, to nothing, to a folder).
TEST_F(RemoteOps, BelowAKeptNameACopyOnlyAdds) {
    const std::string outside = roots.Root() + "/outside";
    WriteFile(outside + "/secret.txt", "secret");
    WriteFile(outside + "/folder/a.txt", "a");
    Remote("E1/_MASK/mine.txt", "user");
    Remote("E1/_MASK/report", "user report");
    fs::create_symlink(outside + "/secret.txt", Card() + "/E1/_MASK/link.txt");
    fs::create_symlink(outside + "/none.txt", Card() + "/E1/_MASK/dangling.txt");
    fs::create_symlink(outside + "/folder", Card() + "/E1/_MASK/linked");
    for (const char* name : {"_MASK/mine.txt", "_MASK/new.txt", "_MASK/report/x.txt", "_MASK/link.txt",
                             "_MASK/dangling.txt", "_MASK/linked/a.txt", "_MASK/linked/b.txt", "_MASK/Sub/new.txt",
                             "Prog/p.bin"})
        WriteFile(local + "/Tree/" + name, std::string("new ") + name);
    CStringArray folders, none;
    folders.Add(u"_MASK");
    const RemoteKeep keep{&folders, &none, &none};
    const auto beyond = Tree(outside);
    EXPECT_GT(LocalToRemoteDir(u"C:\\Local\\Tree", u"\\SD_Card\\E1", CREATE_ALWAYS, nullptr, &keep), 0);
    const std::map<std::string, std::string> expected{
        {"_MASK/mine.txt", "user"},
        {"_MASK/report", "user report"},
        {"_MASK/new.txt", "new _MASK/new.txt"},
        {"_MASK/Sub/new.txt", "new _MASK/Sub/new.txt"},
        {"Prog/p.bin", "new Prog/p.bin"},
    };
    auto copied = Tree(Card() + "/E1");
    std::erase_if(copied, [](const auto& entry) { return entry.first.starts_with("../"); }); // the file link, resolved
    EXPECT_EQ(copied, expected);
    for (const char* link : {"link.txt", "dangling.txt", "linked"})
        EXPECT_TRUE(fs::is_symlink(Card() + "/E1/_MASK/" + link)) << link;
    EXPECT_EQ(Tree(outside), beyond);
    EXPECT_FALSE(fs::exists(outside + "/none.txt"));
    EXPECT_EQ(boxes.Count(), 0u);
}

// A folder that holds a kept path, or an entry of a kept name, at any depth.
TEST_F(RemoteOps, FindsWhatAFolderHoldsThatIsKept) {
    Remote("E1/DATA/s.dat", "s");
    Remote("E1/Deep/A/B/_MASK/m.txt", "m");
    Remote("E1/Deep/A/B/keep.txt", "k");
    Remote("E1/Plain/A/x.txt", "x");
    CStringArray paths, folders, files;
    paths.Add(u"\\SD_Card\\E1\\DATA");
    folders.Add(u"_MASK");
    files.Add(u"KEEP.TXT");
    const RemoteKeep byFolder{&folders, nullptr, &paths}, byFile{nullptr, &files, nullptr};
    const std::tuple<const char16_t*, const RemoteKeep*, bool> cases[] = {
        {u"\\SD_Card\\E1", &byFolder, true},         {u"\\SD_Card\\E1\\Deep", &byFolder, true},
        {u"\\SD_Card\\E1\\Deep", &byFile, true},     {u"\\SD_Card\\E1\\Plain", &byFolder, false},
        {u"\\SD_Card\\E1\\Missing", &byFolder, false}, {u"\\SD_Card\\E1\\Plain", &byFile, false},
    };
    for (const auto& [folder, keep, expected] : cases) {
        bool holds = !expected;
        EXPECT_TRUE(RemoteHoldsKept(folder, *keep, holds));
        EXPECT_EQ(holds, expected) << q5::ToUtf8(folder);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// A file written over a longer one on the instrument keeps none of its old tail.
TEST_F(RemoteOps, AFileWrittenOverALongerOneKeepsNoOldTail) {
    Remote("E1/f.bin", Pattern(9000, 5));
    WriteFile(local + "/f.bin", Pattern(100, 6));
    EXPECT_EQ(LocalFileToRemote(u"C:\\Local\\f.bin", u"\\SD_Card\\E1\\f.bin", CREATE_ALWAYS), 100);
    EXPECT_EQ(ReadFile(Card() + "/E1/f.bin"), Pattern(100, 6));
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
