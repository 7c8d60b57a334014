// The file finder with its look-ahead, and the sorted string array.
#include "FileFind.h"
#include "SortStringArray.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Gives each test its own temporary instrument root. Files are created through host paths below
// it, while the finder is asked with backslash paths such as \d\*.txt.
class FileFindTest : public ::testing::Test {
protected:
    // rel must begin with a slash, because it is appended directly to the root. The parent folders
    // are made first, since ofstream creates none, and size sets the length that GetLength should
    // later report.
    void Touch(const std::string& rel, std::size_t size = 0) {
        std::filesystem::create_directories(std::filesystem::path(roots.Instrument() + rel).parent_path());
        std::ofstream(roots.Instrument() + rel, std::ios::binary) << std::string(size, 'x');
    }
    q5::test::TempRoots roots;
};

TEST_F(FileFindTest, WalksEveryMatchWithTheLastOneFromTheFalseAnswer) {
    Touch("/d/a.txt", 3);
    Touch("/d/b.txt", 5);
    Touch("/d/c.dat", 7);
    // A folder whose name fits the mask: the walk must return it too, told apart only by
    // IsDirectory.
    std::filesystem::create_directories(roots.Instrument() + "/d/sub.txt");
    CPMFileFind find;
    ASSERT_TRUE(find.FindFile(_T("\\d\\*.txt")));
    EXPECT_EQ(find.GetRoot(), CString(_T("\\d")));
    // A successful FindFile only opens the search. No entry is current until the first
    // FindNextFile, so name and length are still empty.
    EXPECT_EQ(find.GetFileName(), CString());
    EXPECT_EQ(find.GetLength(), 0u);
    std::set<std::u16string> files, folders;
    bool more = true;
    while (more) {
        // The answer tells whether another entry follows, not whether this one is valid. Three
        // matches answer true, true, false, so the body must still run after false or the last
        // entry is lost.
        more = find.FindNextFile();
        EXPECT_EQ(find.GetFilePath(), CString(_T("\\d\\")) + find.GetFileName());
        if (find.IsDirectory()) {
            folders.insert(find.GetFileName().Str());
            EXPECT_FALSE(find.IsFile());
        } else {
            files.insert(find.GetFileName().Str());
            EXPECT_TRUE(find.IsFile());
            EXPECT_EQ(find.GetLength(), find.GetFileName() == u"a.txt" ? 3u : 5u);
        }
        EXPECT_FALSE(find.IsDots());
    }
    // Sets are compared because the order of the walk is not part of the contract.
    EXPECT_EQ(files, (std::set<std::u16string>{u"a.txt", u"b.txt"}));
    EXPECT_EQ(folders, (std::set<std::u16string>{u"sub.txt"}));
}

TEST_F(FileFindTest, OneEntryAndPatternsWithoutSeparator) {
    Touch("/one/only.bin", 1);
    CPMFileFind find;
    ASSERT_TRUE(find.FindFile(_T("\\one\\*.*")));
    // With a single match the very first answer is false, yet the entry is loaded.
    EXPECT_FALSE(find.FindNextFile());
    EXPECT_EQ(find.GetFileName(), CString(_T("only.bin")));
    EXPECT_TRUE(find.MatchesMask(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(find.IsHidden());

    CPMFileFind plain;
    plain.FindFile(_T("*.*"));
    // Without a separator the whole pattern comes back as the root.
    EXPECT_EQ(plain.GetRoot(), CString(_T("*.*")));
}

TEST_F(FileFindTest, FailedSearchLeavesItClosedWithTheError) {
    CPMFileFind find;
    ::SetLastError(0);
    EXPECT_FALSE(find.FindFile(_T("\\nothere\\*.*")));
    DWORD error = ::GetLastError();
    EXPECT_TRUE(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) << error;
    // After a failed search a loop like the one above would run its body once on an empty entry,
    // so callers must check FindFile first.
    EXPECT_FALSE(find.FindNextFile());
    EXPECT_EQ(find.GetFileName(), CString());
}

TEST(BaseFileFind, BaseAnswersNothingAndRuntimeClasses) {
    CBaseFileFind base;
    EXPECT_FALSE(base.FindFile(_T("*.*")));
    EXPECT_FALSE(base.FindNextFile());
    EXPECT_FALSE(base.MatchesMask(0xFFFFFFFF));
    EXPECT_EQ(base.GetLength(), 0u);
    EXPECT_EQ(base.GetFilePath(), CString());
    // The base reports CObject's runtime class, having none of its own, while CPMFileFind has one.
    EXPECT_EQ(base.GetRuntimeClass(), RUNTIME_CLASS(CObject));
    CPMFileFind find;
    EXPECT_EQ(find.GetRuntimeClass(), RUNTIME_CLASS(CPMFileFind));
    EXPECT_TRUE(find.IsKindOf(RUNTIME_CLASS(CObject)));
}

TEST(SortStringArray, SortsByCharacterCode) {
    struct Case {
        std::vector<const TCHAR*> in, out;
    };
    // Order follows the UTF-16 code: B (0x42) precedes a (0x61), and Cyrillic follows Latin, with
    // Б (0x0411) before а (0x0430). Duplicates are kept.
    const Case cases[] = {
        {{u"b", u"B", u"a"}, {u"B", u"a", u"b"}},
        {{}, {}},
        {{u"x"}, {u"x"}},
        {{u"14_07_09", u"09_00_00", u"14_07_08", u"09_00_00"}, {u"09_00_00", u"09_00_00", u"14_07_08", u"14_07_09"}},
        {{u"Б", u"а", u"Z"}, {u"Z", u"Б", u"а"}},
    };
    for (const auto& c : cases) {
        CSortStringArray a;
        for (auto s : c.in)
            a.Add(CString(s));
        a.Sort();
        ASSERT_EQ(a.GetSize(), INT_PTR(c.out.size()));
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(a[INT_PTR(i)], CString(c.out[i]));
    }
}

} // namespace
