// Files, folders, binary settings files, mappings and storage cards of CL.
#include "Address.h"
#include "CL.h"
#include "TreeWalk.h"

#include <platform/mapping.h>
#include <platform/testing.h>
#include <platform/testing_sums.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sys/statvfs.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets a new fixture, and with it its own folder tree and its own record of message
// boxes. The helpers reach the files through plain Linux paths, so what CL did is checked without
// using CL.
class ClFilesTest : public ::testing::Test {
protected:
    // The Linux path of an instrument path written with slashes.
    std::string Host(const std::string& rel) const { return roots.Instrument() + rel; }
    // Creates the folders on the way and replaces an existing file. The stream is a temporary that
    // closes at the end of the statement, so the bytes are written before CL opens the file.
    void WriteBytes(const std::string& rel, const std::vector<BYTE>& bytes) const {
        fs::create_directories(fs::path(Host(rel)).parent_path());
        std::ofstream(Host(rel), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
    }
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::vector<BYTE> ReadBytes(const std::string& rel) const {
        std::ifstream in(Host(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
};

TEST_F(ClFilesTest, FileExistsAndLengthTellMissingEmptyAndFolders) {
    WriteBytes("/a/five.bin", {1, 2, 3, 4, 5});
    WriteBytes("/a/empty.bin", {});
    EXPECT_EQ(CL::FileExists(_T("\\a\\five.bin")), 5u);
    // FileExists returns the length, so an empty file, a missing one and a folder all look alike
    // with 0. GetFileLength tells a missing file apart by returning 0xFFFFFFFF.
    EXPECT_EQ(CL::FileExists(_T("\\a\\empty.bin")), 0u);
    EXPECT_EQ(CL::FileExists(_T("\\a\\missing.bin")), 0u);
    EXPECT_EQ(CL::FileExists(_T("\\a")), 0u);
    EXPECT_EQ(CL::GetFileLength(_T("\\a\\five.bin")), 5u);
    EXPECT_EQ(CL::GetFileLength(_T("\\a\\missing.bin")), 0xFFFFFFFFu);
    EXPECT_TRUE(CL::FolderExists(_T("\\a")));
    // A trailing backslash makes no difference for a folder, while a file of that name is not
    // taken for one.
    EXPECT_TRUE(CL::FolderExists(_T("\\a\\")));
    EXPECT_FALSE(CL::FolderExists(_T("\\a\\five.bin")));
    EXPECT_FALSE(CL::FolderExists(_T("")));
}

TEST_F(ClFilesTest, GetFileUINTReadsLittleEndianWords) {
    WriteBytes("/w.bin", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    EXPECT_EQ(CL::GetFileUINT(_T("\\w.bin"), 0), 0x44332211u);
    // The position counts bytes, not words: from byte 2 on the file holds 33 44 55 66, which reads
    // as 0x66554433.
    EXPECT_EQ(CL::GetFileUINT(_T("\\w.bin"), 2), 0x66554433u);
    // A missing file gives 0, which a caller cannot tell from a stored zero.
    EXPECT_EQ(CL::GetFileUINT(_T("\\missing.bin"), 0), 0u);
}

TEST_F(ClFilesTest, SettingsFileRulesForReading) {
    struct Case {
        const char* name;
        std::vector<BYTE> file;  // empty: no file at all
        bool create;
        bool sizeCheck;
        bool ok;
    };
    // Serves as the content of the exact file and as the result expected from every successful
    // read, since a longer file yields just its first four bytes.
    const std::vector<BYTE> four = {1, 2, 3, 4};
    const Case cases[] = {
        {"missing", {}, false, true, false},
        {"empty", {}, true, true, false},
        {"exact size", four, true, true, true},
        {"longer, size check on", {1, 2, 3, 4, 9}, true, true, false},
        {"longer, size check off", {1, 2, 3, 4, 9}, true, false, true},
        {"shorter, size check off", {1, 2, 3}, true, false, false},
    };
    for (const auto& c : cases) {
        // Removes the file of the previous case, which the cases with create set to false rely on.
        // Removing a file that is not there is no error.
        fs::remove(Host("/set.ini"));
        if (c.create)
            WriteBytes("/set.ini", c.file);
        // Filled with a value found in none of the files, so a record left untouched by a failed
        // read is noticed.
        BYTE record[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(CL::ReadIniFileFullFN(_T("\\set.ini"), record, 4, c.sizeCheck), c.ok) << c.name;
        std::vector<BYTE> got(record, record + 4);
        // A failed read leaves the record all zero, also when the file was too short and three of
        // its bytes could have been delivered.
        EXPECT_EQ(got, c.ok ? four : std::vector<BYTE>(4, 0)) << c.name;
    }
}

TEST_F(ClFilesTest, SavingOverALongerFileCutsItSoItReadsBack) {
    // The old file is 20 bytes longer than the record. If the save only wrote over its start,
    // those bytes would remain and the size check would refuse the file on the next read.
    std::vector<BYTE> old(60, 0xAA);
    WriteBytes("/s/rec.ini", old);
    std::vector<BYTE> record(40, 0x11);
    ASSERT_TRUE(CL::SaveIniFileFullFN(_T("\\s\\rec.ini"), record.data(), 40));
    EXPECT_EQ(ReadBytes("/s/rec.ini"), record);
    std::vector<BYTE> back(40);
    EXPECT_TRUE(CL::ReadIniFileFullFN(_T("\\s\\rec.ini"), back.data(), 40, true));
    EXPECT_EQ(back, record);
}

TEST_F(ClFilesTest, SavingCreatesTheFoldersOnThePath) {
    // Only the card itself exists beforehand; the two folders below it must come from the save.
    roots.CreateCard();
    BYTE record[3] = {7, 8, 9};
    ASSERT_TRUE(CL::SaveIniFileFullFN(_T("\\SD_CARD\\x\\y\\rec.ini"), record, 3));
    EXPECT_EQ(ReadBytes("/SD_CARD/x/y/rec.ini"), (std::vector<BYTE>{7, 8, 9}));
}

TEST_F(ClFilesTest, IniFilesBelowTheInstrumentFolder) {
    roots.CreateCard();
    BYTE record[2] = {5, 6};
    // The name is relative and ends up below the instrument's own folder on the card. Reading
    // resolves it the same way, so a record is found again under the name it was saved with.
    ASSERT_TRUE(CL::SaveIniFile(_T("INI_SETTING\\Tables.ini"), record, 2));
    EXPECT_EQ(ReadBytes("/SD_CARD/Korvane/E1/INI_SETTING/Tables.ini"), (std::vector<BYTE>{5, 6}));
    BYTE back[2] = {};
    EXPECT_TRUE(CL::ReadIniFile(_T("INI_SETTING\\Tables.ini"), back, 2));
    EXPECT_EQ(back[1], 6);
}

TEST_F(ClFilesTest, RegistrationKindFromTwoCanalSetup) {
    // The kind is the byte at offset 4, here 5, and the second value is the byte at offset 6, here
    // 9. The other bytes differ from both, so a wrong offset shows.
    WriteBytes("/s/TwoCanalSetup.ini", {0, 1, 2, 3, 5, 0, 9, 0, 0});
    BYTE kind = 0xFF, second = 0xFF;
    EXPECT_TRUE(CL::GetRegFromTwoCanalData(_T("\\s\\TwoCanalSetup.ini"), kind, &second));
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(second, 9);
    WriteBytes("/s/short.ini", {0, 1, 2, 3, 4, 5});
    // The first call set the kind to 5, so it is reset to show that a file of six bytes, too short
    // to hold offset 6, leaves the output alone.
    kind = 0xFF;
    EXPECT_FALSE(CL::GetRegFromTwoCanalData(_T("\\s\\short.ini"), kind, nullptr));
    EXPECT_EQ(kind, 0xFF);
}

TEST_F(ClFilesTest, CreateDirectoryNeedsTheTrailingBackslashForTheLastLevel) {
    roots.CreateCard();
    // Without a trailing backslash the last part is taken for a file name: its parent folders are
    // created, it is not, and the call still succeeds. This lets a caller pass the full path of a
    // file it is about to write.
    EXPECT_TRUE(CL::MyCreateDirectory(_T("\\SD_CARD\\one\\two\\three")));
    EXPECT_TRUE(fs::is_directory(Host("/SD_CARD/one/two")));
    EXPECT_FALSE(fs::exists(Host("/SD_CARD/one/two/three")));
    EXPECT_TRUE(CL::MyCreateDirectory(_T("\\SD_CARD\\one\\two\\three\\")));
    EXPECT_TRUE(fs::is_directory(Host("/SD_CARD/one/two/three")));
}

TEST_F(ClFilesTest, CreateDirectoryReportsAFileInTheWay) {
    // A plain file holds the name that would have to be a folder, so nothing can be created below
    // it and the call must say so.
    WriteBytes("/blocked", {1});
    EXPECT_FALSE(CL::MyCreateDirectory(_T("\\blocked\\sub\\")));
}

TEST_F(ClFilesTest, FilesLengthSumsTheTreeAndSkipsDotNames) {
    // The sizes are chosen so that a wrong sum tells which file was counted: 10 + 7 = 17 is right,
    // and the two entries with a dot would add 100 or 1000.
    WriteBytes("/t/a.bin", std::vector<BYTE>(10));
    WriteBytes("/t/sub/b.bin", std::vector<BYTE>(7));
    WriteBytes("/t/.hidden/c.bin", std::vector<BYTE>(100));
    WriteBytes("/t/.d", std::vector<BYTE>(1000));
    EXPECT_EQ(CL::GetFilesLengthSimple(_T("\\t")), 17u);
    EXPECT_EQ(CL::GetFilesLengthSimple(_T("\\t\\")), 17u);
}

TEST_F(ClFilesTest, SetEndOfFileCutsOnlyLongerFiles) {
    WriteBytes("/f.bin", std::vector<BYTE>(10, 1));
    CString path(_T("\\f.bin"));
    CL::SetEndOfFileByName(&path, 4, 255, 0);
    EXPECT_EQ(fs::file_size(Host("/f.bin")), 4u);
    // A length beyond the end does not stretch the file; it stays at the 4 bytes left by the first
    // call.
    CL::SetEndOfFileByName(&path, 8, 255, 0);
    EXPECT_EQ(fs::file_size(Host("/f.bin")), 4u);
}

TEST_F(ClFilesTest, RemoveWithoutSavingAndReadInfoFile) {
    CString missing(_T("\\nothing.bin"));
    // A file that is already gone counts as removed.
    EXPECT_TRUE(CL::RemoveWithoutSaving(&missing));
    // Text is read as 16-bit characters with the low byte first, so the first four bytes give two
    // characters.
    WriteBytes("/info.txt", {'H', 0, 'i', 0, '!'});  // an odd last byte is no character
    CString text(_T("old"));
    CL::ReadInfoFile(_T("\\info.txt"), text);
    EXPECT_EQ(text, CString(_T("Hi")));
    CString path(_T("\\info.txt"));
    EXPECT_TRUE(CL::RemoveWithoutSaving(&path));
    EXPECT_FALSE(fs::exists(Host("/info.txt")));
    // Given a new value first, to show that a missing file leaves the caller's text as it was
    // rather than clearing it.
    text = _T("kept");
    CL::ReadInfoFile(_T("\\info.txt"), text);
    EXPECT_EQ(text, CString(_T("kept")));
}

// A comment file longer than any window shows is read only that far: a
// sparse file of 3 GiB costs what a short one does.
TEST_F(ClFilesTest, ReadInfoFileReadsOnlyWhatCanBeShown) {
    // At most 30,000 characters: the note of the import dialog.
    const std::uintmax_t kSizes[] = {60002, 1u << 20, 3ull << 30};
    for (const std::uintmax_t size : kSizes) {
        SCOPED_TRACE(size);
        // Writing the file anew cuts it to four bytes; the resize then extends it with zeros that
        // need no real disk space.
        WriteBytes("/big/Info.txt", {'N', 0, 'o', 0});
        fs::resize_file(Host("/big/Info.txt"), size);
        CString text;
        CL::ReadInfoFile(_T("\\big\\Info.txt"), text);
        // The zeros count as characters, so the length is the full limit although the visible text
        // is just two letters.
        ASSERT_EQ(text.GetLength(), 30000);
        EXPECT_EQ(text.Left(2), CString(_T("No")));
        EXPECT_EQ(text[29999], u'\0');
    }
    // One exactly as long as can be shown is read whole.
    WriteBytes("/big/Info.txt", std::vector<BYTE>(60000, 'a'));
    CString text;
    CL::ReadInfoFile(_T("\\big\\Info.txt"), text);
    EXPECT_EQ(text.GetLength(), 30000);
    // Two bytes of 0x61 make one character 0x6161.
    EXPECT_EQ(text[29999], u'\x6161');
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ClFilesTest, RemoveFilesByPatternAndWholeTrees) {
    WriteBytes("/r/a.dat", {1});
    WriteBytes("/r/b.txt", {1});
    // A folder whose name fits the pattern is removed with its content, even though the file
    // inside does not match. Folders that do not match are left in place.
    WriteBytes("/r/sub.dat/c.bin", {1});
    WriteBytes("/r/keep/d.txt", {1});
    EXPECT_TRUE(CL::RemoveFiles(_T("\\r"), _T("*.dat")));
    EXPECT_FALSE(fs::exists(Host("/r/a.dat")));
    EXPECT_FALSE(fs::exists(Host("/r/sub.dat")));
    EXPECT_TRUE(fs::exists(Host("/r/b.txt")));
    EXPECT_TRUE(fs::exists(Host("/r/keep/d.txt")));
    // RemoveDir takes the folder itself away too, together with what the pattern had spared.
    EXPECT_TRUE(CL::RemoveDir(_T("\\r\\")));
    EXPECT_FALSE(fs::exists(Host("/r")));
}

TEST_F(ClFilesTest, RemoveFilesInTreeByNameWithoutCase) {
    // The two spellings are different names on the Linux disk, so both go only if the comparison
    // ignores case. They lie at different depths to cover the top folder and one below it.
    WriteBytes("/t/MASK.ini", {1});
    WriteBytes("/t/x/mask.INI", {1});
    WriteBytes("/t/x/other.ini", {1});
    EXPECT_TRUE(CL::MyRemoveFilesInTree(_T("\\t"), _T("Mask.ini")));
    EXPECT_FALSE(fs::exists(Host("/t/MASK.ini")));
    EXPECT_FALSE(fs::exists(Host("/t/x/mask.INI")));
    EXPECT_TRUE(fs::exists(Host("/t/x/other.ini")));
}

TEST_F(ClFilesTest, RemoveDirectoryClimbsWhileParentsAreEmptyAndKeepsTheCard) {
    roots.CreateCard();
    WriteBytes("/SD_CARD/keep.txt", {1});
    fs::create_directories(Host("/SD_CARD/a/b/c"));
    WriteBytes("/SD_CARD/a/other.txt", {1});
    // After c is removed, b is empty and goes as well. The climb ends at a, which still holds a
    // file.
    EXPECT_TRUE(CL::MyRemoveDirectory(_T("\\SD_CARD\\a\\b\\c\\")));
    EXPECT_FALSE(fs::exists(Host("/SD_CARD/a/b")));
    EXPECT_TRUE(fs::exists(Host("/SD_CARD/a")));
    fs::remove(Host("/SD_CARD/a/other.txt"));
    // With this file gone the card is empty too, so nothing but the rule for the card itself can
    // stop the climb there.
    fs::remove(Host("/SD_CARD/keep.txt"));
    EXPECT_TRUE(CL::MyRemoveDirectory(_T("\\SD_CARD\\a")));
    EXPECT_FALSE(fs::exists(Host("/SD_CARD/a")));
    EXPECT_TRUE(fs::is_directory(Host("/SD_CARD")));
}

TEST_F(ClFilesTest, DeleteFilesAlongThePath) {
    roots.CreateCard();
    for (const char* p : {"/SD_CARD/x.txt", "/SD_CARD/Korvane/x.txt", "/SD_CARD/Korvane/E1/x.txt",
                          "/SD_CARD/Korvane/E1/DATA/x.txt"})
        WriteBytes(p, {1});
    // Deletes the named file in each folder along the path, from the card down to the last folder
    // given. The copy one level deeper is not on the path and stays.
    CL::MyDeleteFiles(_T("\\SD_CARD\\Korvane\\E1\\"), _T("x.txt"));
    EXPECT_FALSE(fs::exists(Host("/SD_CARD/x.txt")));
    EXPECT_FALSE(fs::exists(Host("/SD_CARD/Korvane/x.txt")));
    EXPECT_FALSE(fs::exists(Host("/SD_CARD/Korvane/E1/x.txt")));
    EXPECT_TRUE(fs::exists(Host("/SD_CARD/Korvane/E1/DATA/x.txt")));
}

TEST_F(ClFilesTest, MappingsOfAFileShareOneImageAndGrowIt) {
    WriteBytes("/m.bin", {1, 2, 3, 4});
    CString file(_T("\\m.bin"));
    DWORD size = 0;
    // The file has 4 bytes and the mapping asks for 16. The size handed back is the length the
    // file had before, not the length mapped.
    auto* w = static_cast<BYTE*>(CL::GetFileMappingForWrite(&file, 16, _T("ClTestMap"), CL::NO_MEM_CHECK, &size));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(w[3], 4);
    // This byte lies behind the old end of the file, so writing it works only if the mapping
    // really is larger.
    w[10] = 0x5A;
    // The view opened under the same name sees the byte while the first mapping is still open,
    // without any flush in between.
    auto* r = static_cast<const BYTE*>(CL::GetFileMappingForView(&file, 0, _T("ClTestMap"), CL::NO_MEM_CHECK, &size));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[10], 0x5A);
    ::UnmapViewOfFile(r);
    ::UnmapViewOfFile(w);
    // The growth outlives the mappings. Only a lower bound is checked, so a length rounded up is
    // accepted.
    EXPECT_GE(fs::file_size(Host("/m.bin")), 16u);
}

TEST_F(ClFilesTest, MappingOfNothingIsNull) {
    // Preset to a value that must be overwritten: a mapping with neither a file nor a size gives
    // null and reports 0.
    DWORD size = 77;
    EXPECT_EQ(CL::GetFileMappingForView(nullptr, 0, _T("ClEmpty"), CL::NO_MEM_CHECK, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // Memory without a file, shared by name.
    auto* a = static_cast<BYTE*>(CL::GetFileMappingForWrite(nullptr, 300, _T("ClMemory"), CL::NO_MEM_CHECK, &size));
    ASSERT_NE(a, nullptr);
    // The last of the 300 bytes is used, so a block that is too small would show.
    a[299] = 0x42;
    auto* b = static_cast<const BYTE*>(CL::GetFileMappingForView(nullptr, 300, _T("ClMemory"), CL::NO_MEM_CHECK));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[299], 0x42);
    ::UnmapViewOfFile(b);
    ::UnmapViewOfFile(a);
}

TEST_F(ClFilesTest, StorageCardsAreListedAndChecked) {
    roots.CreateCard();
    // An ordinary folder next to the card must not be listed as one.
    fs::create_directories(Host("/NotACard"));
    CArray<CString, CString> cards;
    CL::GetStorageCardS(&cards);
    ASSERT_EQ(cards.GetSize(), 1);
    EXPECT_EQ(cards[0], CString(_T("\\SD_CARD")));
    // Starts at a value that no successful call leaves behind.
    int kb = -1;
    EXPECT_TRUE(CL::GetFreeSpaceOnDrive(&cards[0], kb));
    EXPECT_GT(kb, 0);
    // The card is found although its name is given in other case. A result of 0 means the check
    // passed, and then no message box appears.
    EXPECT_EQ(CL::CheckStorageCard(_T("\\sd_card"), 1, 0), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ClFilesTest, FreeSpaceIsWhatTheCallerMayFill) {
    // Compared with statvfs directly: on a volume that keeps blocks for the
    // superuser the total free space is clearly larger than this.
    const std::string card = roots.CreateCard();
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(card.c_str(), &vfs), 0);
    // Blocks open to ordinary users times the fragment size, turned into KiB. Using f_bfree
    // instead would also count the reserved blocks.
    const double want = double(vfs.f_bavail) * double(vfs.f_frsize) / 1024.0;
    const CString name = _T("\\SD_CARD");
    int kb = -1;
    ASSERT_TRUE(CL::GetFreeSpaceOnDrive(&name, kb));
    // The result is an int in KiB, so from about 2 TiB upwards it is held at the largest int.
    // Below that a tolerance of 1 percent plus 1 MiB allows for other programs writing to the disk
    // between the two readings.
    if (want < double(INT32_MAX))
        EXPECT_NEAR(double(kb), want, want * 0.01 + 1024.0);
    else
        EXPECT_EQ(kb, INT32_MAX);
    const CString missing = _T("\\NoSuchCard");
    EXPECT_FALSE(CL::GetFreeSpaceOnDrive(&missing, kb));
}

TEST_F(ClFilesTest, StorageCardCheckFailsWithItsMessage) {
    roots.CreateCard();
    // The three failures are an empty path, a demand for more space than there is, and a card that
    // does not exist. Each returns 1 and shows one message.
    EXPECT_EQ(CL::CheckStorageCard(_T(""), 1, 0), 1);
    EXPECT_EQ(CL::CheckStorageCard(_T("\\SD_CARD"), 0x7FFFFFFF, 0), 1);
    EXPECT_EQ(CL::CheckStorageCard(_T("\\Other"), 1, 0), 1);
    auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 3u);
    // The message starts with the path as given, so the empty path leaves a leading space.
    EXPECT_EQ(texts[0], u" отсутствует или недостаточно памяти.\nЗапуск невозможен.");
    EXPECT_EQ(texts[2], u"\\Other отсутствует или недостаточно памяти.\nЗапуск невозможен.");
}

} // namespace

namespace {

// Every walk that deletes or counts a tree shares one rule: a link (to a
// folder, to a read-only file, or a folder that is itself a link) is
// deleted as a link or left, never entered, so the user's files it names
// stay byte for byte, attributes too.
TEST_F(ClFilesTest, TreeWalksNeverFollowLinks) {
    // The user's files lie beside the instrument's tree and not inside it, so the links are the
    // only way from one to the other.
    const std::string user = roots.Root() + "/user";
    // Builds the files anew for each case, so damage done by one walk cannot hide or cause a
    // failure in the next.
    auto userFiles = [&] {
        fs::remove_all(user);
        fs::create_directories(user + "/Docs/deep");
        std::ofstream(user + "/Docs/a.txt") << "the user's own";
        std::ofstream(user + "/Docs/deep/b.txt") << "deeper";
        std::ofstream(user + "/Docs/Mask.ini") << "a name the walks look for";
        std::ofstream(user + "/ro.txt") << "read-only";
        // A walk that clears the read-only state before deleting would change the target if it
        // acted through the link.
        fs::permissions(user + "/ro.txt", fs::perms::owner_read | fs::perms::group_read);
    };
    // One link leads to a folder and sits a level down; the other leads to a file and has a name
    // that fits *.dat. The folder behind the first also holds a Mask.ini, which a walk that enters
    // it would find.
    auto tree = [&] {
        WriteBytes("/r/file.dat", {1, 2, 3});
        WriteBytes("/r/sub/Mask.ini", {1});
        fs::create_directory_symlink(user + "/Docs", Host("/r/sub/ToDocs"));
        fs::create_symlink(user + "/ro.txt", Host("/r/ToFile.dat"));
    };
    struct Case {
        const char* name;
        // Returns true when the walk reported what it should. The count must be 3 + 1 = 4: the two
        // real files, with nothing added for the links.
        std::function<bool()> walk;
        bool treeGone;
    } cases[] = {
        {"RemoveDir", [] { return CL::RemoveDir(_T("\\r\\")); }, true},
        {"RemoveFiles *.*", [] { return CL::RemoveFiles(_T("\\r"), _T("*.*")); }, false},
        {"RemoveFiles *.dat",
         [this] { return CL::RemoveFiles(_T("\\r"), _T("*.dat")) && !fs::is_symlink(Host("/r/ToFile.dat")); },
         false},
        {"MyRemoveFilesInTree", [] { return CL::MyRemoveFilesInTree(_T("\\r"), _T("mask.ini")); }, false},
        {"GetFilesLength", [] { return CL::GetFilesLengthSimple(_T("\\r")) == 3 + 1; }, false},
    };
    for (const Case& c : cases) {
        userFiles();
        // The standard library removes links without following them, so this clean-up does not
        // touch the user's files.
        fs::remove_all(Host("/r"));
        tree();
        // Taken after the links are made and just before the walk, so any difference afterwards
        // comes from the walk.
        const auto before = q5::test::TreeSums(user);
        EXPECT_TRUE(c.walk()) << c.name;
        EXPECT_EQ(q5::test::TreeSums(user), before) << c.name;
        // Only RemoveDir takes the top folder away; the other walks work on its content and must
        // leave it standing.
        EXPECT_EQ(!fs::exists(Host("/r")), c.treeGone) << c.name;
    }

    // A folder that is itself a link goes as a link; its target stays whole.
    userFiles();
    fs::create_directory_symlink(user + "/Docs", Host("/asLink"));
    const auto before = q5::test::TreeSums(user);
    EXPECT_TRUE(CL::RemoveDir(_T("\\asLink")));
    EXPECT_FALSE(fs::is_symlink(Host("/asLink")));
    EXPECT_EQ(q5::test::TreeSums(user), before);
}

// A name that begins with a dot is a name like any other to the listing:
// only "." and ".." are not entries. The removals delete files so named; the
// removals and the count pass over folders so named, and the count files so
// named too.
TEST_F(ClFilesTest, NamesBeginningWithADot) {
    // The sizes grow by powers of ten, so a wrong total shows which entry slipped into the count.
    // The function starts from an empty place and can be called again after each destructive step.
    auto tree = [&] {
        fs::remove_all(Host("/d"));
        WriteBytes("/d/a.bin", {1, 2});
        WriteBytes("/d/.x", std::vector<BYTE>(10));
        WriteBytes("/d/..x", std::vector<BYTE>(100));
        WriteBytes("/d/...", std::vector<BYTE>(1000));
        WriteBytes("/d/sub/..y", {1});
        WriteBytes("/d/sub/k", std::vector<BYTE>(5));
        WriteBytes("/d/.f/k", std::vector<BYTE>(10000));
        WriteBytes("/d/..f/k", std::vector<BYTE>(20000));
    };
    tree();
    std::vector<WIN32_FIND_DATAW> entries;
    ASSERT_TRUE(treewalk::List(_T("\\d"), nullptr, entries));
    std::set<std::u16string> names;
    for (const auto& e : entries)
        names.insert(e.cFileName);
    // Compared as a set because the order of a listing is not fixed. Only the top level is listed:
    // the content of sub does not appear.
    EXPECT_EQ(names, (std::set<std::u16string>{u"a.bin", u".x", u"..x", u"...", u"sub", u".f", u"..f"}));

    // Just a.bin with 2 bytes and sub/k with 5 count; the files and folders whose names begin with
    // a dot add nothing.
    EXPECT_EQ(CL::GetFilesLengthSimple(_T("\\d")), 2u + 5u);

    EXPECT_TRUE(CL::RemoveFiles(_T("\\d"), _T("*.*")));
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(Host("/d")))
        left.insert(fs::relative(e.path(), Host("/d")).generic_string());
    // The files with a dot are gone, and so is sub with its own one. The two folders with a dot
    // remain with their content.
    EXPECT_EQ(left, (std::set<std::string>{".f", ".f/k", "..f", "..f/k"}));

    tree();
    // The capital letter matches k, as the comparison ignores case. Of the three files with that
    // name, just the one in sub is reached.
    EXPECT_TRUE(CL::MyRemoveFilesInTree(_T("\\d"), _T("K")));
    EXPECT_FALSE(fs::exists(Host("/d/sub/k")));
    EXPECT_TRUE(fs::exists(Host("/d/.f/k")));
    EXPECT_TRUE(fs::exists(Host("/d/..f/k")));

    // Deleting the whole folder (a session's delete) leaves the folders the
    // emptying passes over, and says so rather than reporting success.
    tree();
    // The result is false although part of the work was done: a.bin is gone while the folders with
    // a dot still hold their files.
    EXPECT_FALSE(CL::RemoveDir(_T("\\d")));
    EXPECT_TRUE(fs::exists(Host("/d/.f/k")));
    EXPECT_FALSE(fs::exists(Host("/d/a.bin")));
    // Once the folders that were passed over are out of the way, a second call finishes the job
    // and reports success.
    fs::remove_all(Host("/d/.f"));
    fs::remove_all(Host("/d/..f"));
    EXPECT_TRUE(CL::RemoveDir(_T("\\d")));
    EXPECT_FALSE(fs::exists(Host("/d")));
}

} // namespace
