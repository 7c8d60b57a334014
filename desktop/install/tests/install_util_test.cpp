// The installer's helpers on temporary drives and a fresh registry.
#include "InstallBench.h"
#include "InstallUtil.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using install_test::TreeCall;
using namespace install_test_support;

// Installs a tree hook for its lifetime.
struct ScopedTreeHook {
    explicit ScopedTreeHook(install_test::TreeHook hook) { install_test::SetTreeHook(std::move(hook)); }
    ~ScopedTreeHook() { install_test::SetTreeHook({}); }
};

class InstallUtil : public ::testing::Test {
protected:
    q5::test::TempRoots m_roots;
    // Nothing here may pause: a Sleep would block on this clock for ever.
    q5::ScopedManualClock m_clock;
    fs::path C() const { return m_roots.Drive('C'); }
};

TEST_F(InstallUtil, CopyFolderTreeSkipsDotNamesAndCopiesTheRest) {
    Write(C() / "src/Q5_Cmd.exe", "program");
    Write(C() / "src/Lumetra/Index.txt", "Part00=Main");
    Write(C() / "src/.svn/entries", "x");
    Write(C() / "src/.hidden", "x");
    Write(C() / "src/Lumetra/.keep", "x");
    Write(C() / "dst/old.txt", "kept");
    Write(C() / "dst/Q5_Cmd.exe", "older program");
    EXPECT_EQ(CopyFolderTree(u"C:\\src", u"C:\\dst\\"), COPY_TREE_DONE);
    const std::map<std::string, std::string> expected{{"old.txt", "kept"},
                                                      {"Q5_Cmd.exe", "program"},
                                                      {"Lumetra", "<dir>"},
                                                      {"Lumetra/Index.txt", "Part00=Main"}};
    EXPECT_EQ(Tree(C() / "dst"), expected);

    // A target that does not exist yet is made, with the folders above it.
    EXPECT_EQ(CopyFolderTree(u"C:\\src\\", u"C:\\a\\b\\c"), COPY_TREE_DONE);
    EXPECT_EQ(Read(C() / "a/b/c/Lumetra/Index.txt"), "Part00=Main");

    fs::create_directories(C() / "empty");
    EXPECT_EQ(CopyFolderTree(u"C:\\empty", u"C:\\e2"), COPY_TREE_DONE) << "an empty folder counts as copied";
    EXPECT_TRUE(fs::is_directory(C() / "e2"));
    EXPECT_EQ(CopyFolderTree(u"C:\\none", u"C:\\n2"), COPY_TREE_NO_SOURCE);
    EXPECT_FALSE(fs::exists(C() / "n2"));
}

TEST_F(InstallUtil, CopyFolderTreeReportsAnEntryNotCopied) {
    Write(C() / "src/a.txt", "a");
    Write(C() / "src/sub/b.txt", "b");
    Write(C() / "src/z.txt", "z");
    Write(C() / "dst/a.txt", "old a");
    // A file that cannot be copied, one level down: the whole copy is
    // reported unfinished, with its cause, and nothing replaces the old
    // tree (no temporary file stays either).
    ScopedTreeHook hook([](TreeCall call, const CString& path) -> DWORD {
        return call == TreeCall::CopyFile && path.Right(5) == u"b.txt" ? ERROR_ACCESS_DENIED : 0;
    });
    TreeFailure failure;
    EXPECT_EQ(CopyFolderTree(u"C:\\src", u"C:\\dst", &failure), COPY_TREE_INCOMPLETE);
    EXPECT_EQ(failure.error, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(failure.path, CString(u"C:\\dst\\sub\\b.txt"));
    const std::map<std::string, std::string> old{{"a.txt", "old a"}, {"sub", "<dir>"}};
    EXPECT_EQ(Tree(C() / "dst"), old);
}

// The new copies are written beside the files they replace, inside their
// own folder, never in the folder above (a fuller drive, another owner);
// none stays after the copy, finished or not.
TEST_F(InstallUtil, CopyFolderTreeWritesItsTemporaryCopiesBesideTheirFiles) {
    Write(C() / "src/a.txt", "new a");
    Write(C() / "src/sub/b.txt", "new b");
    Write(C() / "src/sub/c.txt", "new c");
    Write(C() / "src/z.txt", "new z");
    const std::set<std::string> allowed{"dst/.a.txt.new", "dst/sub/.b.txt.new", "dst/sub/.c.txt.new",
                                        "dst/.z.txt.new"};
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "finishing");
        fs::remove_all(C() / "dst");
        Write(C() / "dst/a.txt", "old a");
        Write(C() / "dst/sub/b.txt", "old b");
        const auto before = Tree(C());
        // What exists at each file copy that did not before.
        std::set<std::string> seen;
        ScopedTreeHook hook([&](TreeCall call, const CString& path) -> DWORD {
            if (call != TreeCall::CopyFile)
                return 0;
            for (const auto& [name, bytes] : Tree(C()))
                if (!before.contains(name))
                    seen.insert(name);
            return fail && path.Right(5) == u"z.txt" ? ERROR_DISK_FULL : 0;
        });
        EXPECT_EQ(CopyFolderTree(u"C:\\src", u"C:\\dst"), fail ? COPY_TREE_INCOMPLETE : COPY_TREE_DONE);
        // At the last copy the three others wait in their folders.
        EXPECT_GE(seen.size(), 3u);
        for (const std::string& name : seen)
            EXPECT_TRUE(allowed.contains(name)) << name;
        auto expected = before;
        if (!fail) {
            expected["dst/a.txt"] = "new a";
            expected["dst/sub/b.txt"] = "new b";
            expected["dst/sub/c.txt"] = "new c";
            expected["dst/z.txt"] = "new z";
        }
        EXPECT_EQ(Tree(C()), expected);
    }
}

TEST_F(InstallUtil, CopyFolderTreeRefusesPathsPastTheLimit) {
    // The source path fits; its copy under a long target does not, and is
    // neither cut nor written elsewhere.
    const std::string name(40, 'n');
    Write(C() / "src" / (name + ".txt"), "x");
    Write(C() / "src/short.txt", "s");
    std::u16string target = u"C:\\";
    std::string linux = C().string();
    while (target.size() < 230) {
        target += u"dddddddddd\\";
        linux += "/dddddddddd";
    }
    TreeFailure failure;
    EXPECT_EQ(CopyFolderTree(u"C:\\src", CString(target.c_str()), &failure), COPY_TREE_INCOMPLETE);
    EXPECT_EQ(failure.error, DWORD(ERROR_FILENAME_EXCED_RANGE));
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(C()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << "the two sources: an unfinished copy places nothing";
}

TEST_F(InstallUtil, RemoveTreeRemovesReadOnlyFilesAndFolders) {
    Write(C() / "Korvane/Q5Cmd/Q5_Cmd.exe", "p");
    Write(C() / "Korvane/Q5Cmd/ro.txt", "r");
    Write(C() / "Korvane/Q5Cmd/Lumetra/Text/a.txt", "a");
    Write(C() / "Korvane/keep.txt", "k");
    ASSERT_TRUE(SetFileAttributes(u"C:\\Korvane\\Q5Cmd\\ro.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributes(u"C:\\Korvane\\Q5Cmd\\Lumetra\\Text\\a.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RemoveTree(u"C:\\Korvane\\Q5Cmd\\"));
    EXPECT_FALSE(fs::exists(C() / "Korvane/Q5Cmd"));
    EXPECT_EQ(Read(C() / "Korvane/keep.txt"), "k");
    EXPECT_TRUE(RemoveTree(u"C:\\Korvane\\Q5Cmd")) << "a missing folder";
}

// The retries on "folder not empty" (145) and a sharing violation (32): each
// table row fails the first removals of one folder with these errors, then
// lets them through; the removals tried and the outcome are checked.
TEST_F(InstallUtil, RemovalRetries) {
    struct Case {
        const char* name;
        std::string folder;            // the folder whose removals fail
        std::vector<DWORD> errors;     // its first removals' errors
        bool always;                   // the last error stays
        int removals;                  // removals of that folder tried
        bool removed;                  // the tree gone and reported so
    } cases[] = {
        {"sub 145 once", "Tree\\sub", {145}, false, 2, true},
        {"sub 145 twice", "Tree\\sub", {145, 145}, false, 3, true},
        // The third pass of the whole tree empties it once more.
        {"sub 145 three times", "Tree\\sub", {145, 145, 145}, false, 4, true},
        {"sub 32", "Tree\\sub", {32}, false, 2, true},
        {"sub 145 then 32", "Tree\\sub", {145, 32}, false, 3, true},
        {"sub 5 once", "Tree\\sub", {5}, false, 2, true},
        // A folder that stays: every pass "succeeded", yet the tree is there.
        {"sub 5 always", "Tree\\sub", {5}, true, 2, false},
        {"top 145", "Tree", {145}, false, 2, true},
        {"top 145 then 32", "Tree", {145, 32}, false, 3, true},
        {"top 145, 145", "Tree", {145, 145}, false, 2, false},
        {"top 32", "Tree", {32}, false, 1, false},
    };
    for (const Case& c : cases) {
        Write(C() / "Tree/sub/deep/a.txt", "a");
        Write(C() / "Tree/b.txt", "b");
        const CString folder = CString(u"C:\\") + CString(q5::FromUtf8(c.folder).c_str());
        int removals = 0;
        ScopedTreeHook hook([&](TreeCall call, const CString& path) -> DWORD {
            if (call != TreeCall::RemoveFolder || path.CompareNoCase(folder) != 0)
                return 0;
            const int n = removals++;
            if (n < int(c.errors.size()))
                return c.errors[size_t(n)];
            return c.always ? c.errors.back() : 0;
        });
        EXPECT_EQ(RemoveTree(u"C:\\Tree"), c.removed) << c.name;
        EXPECT_EQ(fs::exists(C() / "Tree"), !c.removed) << c.name;
        EXPECT_EQ(removals, c.removals) << c.name;
        fs::remove_all(C() / "Tree");
    }
}

TEST_F(InstallUtil, DeleteTreeContentsGoesOnAfterAFailure) {
    Write(C() / "T/a.txt", "a");
    Write(C() / "T/b.txt", "b");
    Write(C() / "T/c.txt", "c");
    std::set<std::string> tried;
    ScopedTreeHook hook([&](TreeCall call, const CString& path) -> DWORD {
        if (call == TreeCall::DeleteFile)
            tried.insert(q5::ToUtf8(std::u16string(path.GetString())));
        return call == TreeCall::DeleteFile && path.Right(5) == u"b.txt" ? ERROR_SHARING_VIOLATION : 0;
    });
    EXPECT_FALSE(DeleteTreeContents(u"C:\\T"));
    EXPECT_EQ(tried.size(), 3u) << "every file is tried";
    EXPECT_TRUE(fs::exists(C() / "T/b.txt"));
    EXPECT_FALSE(fs::exists(C() / "T/a.txt"));
    EXPECT_FALSE(fs::exists(C() / "T/c.txt"));
    EXPECT_FALSE(RemoveTree(u"C:\\T"));
}

TEST_F(InstallUtil, ReadFileStringCases) {
    Write(C() / "UPDATE0510.txt",
          "XNewVersion=1\r\n"
          "  \tExcludeFolder00=AutoCopy\r\n"
          "ExcludeFile07 = \xEC\xE5\xF2\xF0\xE5\xE3.ini\r\n"  // "метрег.ini" in code page 1251
          "CopyFolder00\r\n"
          "CopyFolder00=A:B\r\n"
          "NewVersion \r\n"
          "NewVersion=5\r\n"
          "Last");
    struct Case {
        const char* key;
        const char16_t* value;
    } cases[] = {
        {"ExcludeFolder00", u"AUTOCOPY"},          // values come back upper-cased
        {"excludefolder00", u"AUTOCOPY"},          // keys compare ignoring case
        {"ExcludeFile07", u" МЕТРЕГ.INI"},         // the blank after "=" stays; Cyrillic folds
        {"CopyFolder00", u"A:B"},                  // a line holding only the key is passed over
        {"NewVersion", u"DEF"},                    // key, blank, line end: the search ends there
        {"XNewVersion", u"1"},
        {"Last", u"DEF"},                          // at the very end without "="
        {"ExcludeFolder01", u"DEF"},
    };
    q5::test::MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        CString out(u"x");
        ReadFileString(c.key, u"C:\\UPDATE0510.txt", u"DEF", out);
        EXPECT_EQ(out, CString(c.value)) << c.key;
    }
    Write(C() / "ok.txt", "newversion=5\r\n");
    CString out;
    ReadFileString("NewVersion", u"C:\\ok.txt", u"DEF", out);
    EXPECT_EQ(out, CString(u"5"));
    EXPECT_EQ(boxes.Count(), 0u);

    ReadFileString("NewVersion", u"C:\\none.txt", u"DEF", out);
    EXPECT_EQ(out, CString(u"DEF"));
    ASSERT_EQ(boxes.Count(), 1u) << "one box per unreadable file";
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
}

TEST_F(InstallUtil, SortIgnoresCaseAndListsCompareIgnoringCase) {
    install::CSortStringArray names;
    for (const char16_t* n : {u"update0600.txt", u"UPDATE0000.TXT", u"Update0510.txt", u"b", u"A", u"a0"})
        names.Add(n);
    names.Sort();
    const std::vector<CString> expected{u"A", u"a0", u"b", u"UPDATE0000.TXT", u"Update0510.txt", u"update0600.txt"};
    ASSERT_EQ(names.GetSize(), INT_PTR(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(names[INT_PTR(i)], expected[i]) << i;

    install::CSortStringArray one;
    one.Add(u"x");
    one.Sort();
    EXPECT_EQ(one[0], CString(u"x"));

    EXPECT_TRUE(IsInList(&names, u"update0510.TXT"));
    EXPECT_FALSE(IsInList(&names, u"UPDATE0510"));
    EXPECT_FALSE(IsInList(nullptr, u"A"));
}

TEST_F(InstallUtil, PathsAreTextsOfTheirOwn) {
    SetInstallerProgramPath(u"D:\\Delivery\\q5-install");
    const CString folder = GetInstallerFolder();
    const CString joined = JoinPath(u"\\CMD", folder);
    const CString card = JoinCardPath(u"\\Korvane\\E1");
    const CString other = JoinPath(u"\\Zavovid", u"D:\\Elsewhere");
    SetInstallerProgramPath(CString());
    EXPECT_EQ(folder, CString(u"D:\\Delivery"));
    EXPECT_EQ(joined, CString(u"D:\\Delivery\\CMD")) << "not overwritten by a later call";
    EXPECT_EQ(card, CString(u"\\SD_Card\\Korvane\\E1"));
    EXPECT_EQ(other, CString(u"D:\\Elsewhere\\Zavovid"));
    // Without a path given, the running program's folder.
    EXPECT_FALSE(GetInstallerFolder().IsEmpty());
    EXPECT_NE(GetInstallerFolder().Right(1), CString(u"\\"));
}

TEST_F(InstallUtil, FilesFoldersAndCreation) {
    q5::test::MessageBoxRecorder boxes;
    EXPECT_TRUE(MyCreateDirectory(u"C:\\Korvane\\Q5Cmd\\"));
    EXPECT_TRUE(fs::is_directory(C() / "Korvane/Q5Cmd"));
    EXPECT_TRUE(MyCreateDirectory(u"C:\\A\\B"));
    EXPECT_TRUE(fs::is_directory(C() / "A"));
    EXPECT_FALSE(fs::exists(C() / "A/B")) << "the last part only with a closing backslash";
    Write(C() / "file.txt", "");
    EXPECT_FALSE(MyCreateDirectory(u"C:\\file.txt\\sub\\"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(u" MyCreateDirectory Error C:\\file.txt\\sub"), std::u16string::npos);

    EXPECT_TRUE(FileExists(u"C:\\file.txt")) << "an empty file exists";
    EXPECT_FALSE(FileExists(u"C:\\A"));
    EXPECT_FALSE(FileExists(u"C:\\none"));
    EXPECT_TRUE(FolderExists(u"C:\\A\\"));
    EXPECT_FALSE(FolderExists(u"C:\\file.txt"));
}

TEST_F(InstallUtil, RegistryTexts) {
    const CString key = u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd\\";
    EXPECT_EQ(ReadRegString(key, u"FullPath"), CString()) << "a fresh registry";
    EXPECT_EQ(WriteRegString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe", key, u"FullPath"), 0);
    EXPECT_EQ(ReadRegString(key, u"FullPath"), CString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"));
    EXPECT_EQ(WriteRegString(u"", key, u"FullPath"), 0);
    EXPECT_EQ(ReadRegString(key, u"FullPath"), CString());
    // A value past the limit reads as empty, never cut.
    const CString tooLong = CString(u"C:\\") + CString(std::u16string(300, u'x').c_str());
    EXPECT_EQ(WriteRegString(tooLong, key, u"FullPath"), 0);
    EXPECT_EQ(ReadRegString(key, u"FullPath"), CString());
}

TEST_F(InstallUtil, MessagesCarryTheCodeAndContext) {
    q5::test::MessageBoxRecorder boxes;
    MyFormatMessage(0, u"nothing");
    EXPECT_EQ(boxes.Count(), 0u);
    MyFormatMessage(0x7A5A5, u"ctx");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Unknown Error 501157 ctx");
    MyFormatMessage(ERROR_FILE_NOT_FOUND, u"C:\\x");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_NE(boxes.Texts()[1].find(u" C:\\x"), std::u16string::npos);
    EXPECT_EQ(boxes.Texts()[1].find(u"Unknown Error"), std::u16string::npos);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONERROR));
    // With the installer's window up, its boxes carry that window's caption.
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), u"Установка Zentor Q-5", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr));
    q5::SetMainWindow(main.m_hWnd);
    MyFormatMessage(0x7A5A5, u"ctx");
    q5::SetMainWindow(nullptr);
    main.DestroyWindow();
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(q5::ToUtf8(boxes.Boxes()[2].caption), "Установка Zentor Q-5");
}

} // namespace
