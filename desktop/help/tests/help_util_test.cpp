// The help program's helpers: files, folders, numbers and one key of a
// key/value file.
#include "HelpUtil.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Looks keys up in a small file with and without the upper flag, then in a file that is not there.
TEST(HelpUtil, ReadFileStringCases) {
    // A path that starts with one backslash and has no drive ends up under Instrument(), so the
    // file written here is the one ReadFileString opens as \default.txt.
    q5::test::TempRoots roots;
    // "Справка=Окно" in code page 1251 among Latin keys.
    std::ofstream(roots.Instrument() + "/default.txt", std::ios::binary)
        << "NewPart=yy\r\n  \tHelp = Lumetra.exe\r\nhelp=lower\r\n\xD1\xEF\xF0\xE0\xE2\xEA\xE0=\xCE\xEA\xED\xEE\r\nLast";
    struct Case {
        bool upper;
        const char* key;
        const char16_t* value;
    } cases[] = {
        {false, "NewPart", u"yy"},
        {true, "newpart", u"YY"},                 // the value comes back upper-cased
        {false, "Help", u" Lumetra.exe"},         // after blanks and a tab; blanks after "=" belong to the value
        {false, "help", u"lower"},                // case counts without the flag
        {true, "help", u" LUMETRA.EXE"},          // the first of "Help" and "help"
        {true, "\xF1\xEF\xF0\xE0\xE2\xEA\xE0", u"ОКНО"},  // Cyrillic folds too
        {false, "Last", u"DEF"},                  // a key at the end without "="
        {false, "Missing", u"DEF"},
    };
    for (const Case& c : cases) {
        // The output starts as "x", which no row expects, so a call that leaves it untouched fails
        // even where the default is wanted.
        CString out(u"x");
        ReadFileString(c.upper, c.key, u"\\default.txt", u"DEF", out);
        EXPECT_EQ(out, CString(c.value)) << c.key << (c.upper ? " upper" : "");
    }
    // The recorder starts after the table, so the single box counted below belongs to the missing
    // file: the caller still gets the default, and the user is told.
    q5::test::MessageBoxRecorder boxes;
    CString out;
    ReadFileString(false, "Help", u"\\none.txt", u"DEF", out);
    EXPECT_EQ(out, CString(u"DEF"));
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind with position 0 can match at the start alone, so this asks whether the text begins
    // with "Error:".
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Error:", 0), 0u);
    EXPECT_NE(boxes.Texts()[0].find(u" ReadFileString"), std::u16string::npos);
}

TEST(HelpUtil, FoldersWalkedOnDriveAndNetworkPaths) {
    using V = std::vector<CString>;
    // A folder is listed where a backslash closes it, which is why C:\A\B yields C:\A alone. The
    // first component is left out, be it a drive, a server name or \SD_CARD, as it is nothing to
    // create.
    struct Case {
        const char16_t* path;
        V folders;
    } cases[] = {
        {u"C:\\Lumetra\\Text\\", V{u"C:\\Lumetra", u"C:\\Lumetra\\Text"}},
        {u"C:\\A\\B", V{u"C:\\A"}},
        {u"\\\\srv\\share\\dir\\", V{u"\\\\srv\\share", u"\\\\srv\\share\\dir"}},
        {u"\\\\s", V{}},
        {u"\\\\srv", V{}},
        {u"\\SD_CARD\\Lumetra\\Image\\", V{u"\\SD_CARD\\Lumetra", u"\\SD_CARD\\Lumetra\\Image"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DirectoryPrefixes(c.path), c.folders) << q5::ToUtf8(c.path);

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    // The host folder that stands for C:, so std::filesystem can check what the helpers did.
    const fs::path c = roots.Drive('C');
    EXPECT_TRUE(MyCreateDirectory(u"C:\\Lumetra\\Text\\"));
    EXPECT_TRUE(fs::is_directory(c / "Lumetra" / "Text"));
    EXPECT_TRUE(MyCreateDirectory(u"C:\\A\\B"));
    EXPECT_TRUE(fs::is_directory(c / "A"));
    EXPECT_FALSE(fs::exists(c / "A" / "B")) << "the last part only with a closing backslash";
    // A plain file stands where a folder is needed, so creating "sub" below it must fail with a
    // box. Its five bytes also serve the size checks further down.
    std::ofstream(c / "file.txt") << "12345";
    EXPECT_FALSE(MyCreateDirectory(u"C:\\file.txt\\sub\\"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(u"MyCreateDirectory Error C:\\file.txt\\sub"), std::u16string::npos);

    EXPECT_EQ(FileExists(u"C:\\file.txt"), 5u);
    // FileExists answers with the size, so a folder and a missing file both give 0. GetFileLength
    // tells a missing file apart by INVALID_FILE_SIZE.
    EXPECT_EQ(FileExists(u"C:\\Lumetra"), 0u);
    EXPECT_EQ(FileExists(u"C:\\none.txt"), 0u);
    EXPECT_TRUE(FolderExists(u"C:\\Lumetra\\"));
    EXPECT_FALSE(FolderExists(u"C:\\file.txt"));
    EXPECT_FALSE(FolderExists(u""));
    EXPECT_EQ(GetFileLength(u"C:\\file.txt"), 5u);
    EXPECT_EQ(GetFileLength(u"C:\\none.txt"), DWORD(INVALID_FILE_SIZE));
}

TEST(HelpUtil, NumbersInDecimal) {
    struct Case {
        int64_t value;
        const char16_t* text;
    } cases[] = {{-5, u"-5"}, {0, u"0"}, {1234567890123, u"1234567890123"}, {INT64_MIN, u"-9223372036854775808"}};
    for (const Case& c : cases) {
        // The longest text, that of INT64_MIN, takes 20 characters and a terminator, 21 of the 24.
        // That value has no positive counterpart in int64_t, so it catches a conversion that
        // negates first.
        TCHAR out[24] = {};
        EXPECT_EQ(SWprintf_i(out, c.value), int(std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(std::u16string(out), c.text);
    }
}

} // namespace
