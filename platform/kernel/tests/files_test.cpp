/*
 * Checks the Win32 file functions against real Linux files under temporary roots. A test usually
 * prepares files directly through the standard library, acts through the layer, and then looks at
 * the returned value, the last error and the real files. Tables of cases cover error codes,
 * creation dispositions and share modes; other tests cover searches, links, attributes, drives and
 * sizes past 32 bits. One test starts this binary again to see share modes from a second process.
 * The create hook is global to the layer, so tests that set it clear it again.
 */
#include "child.h"

#include <platform/files.h>
#include <platform/handles.h>
#include <platform/codepage.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Goes past the layer, so neither share modes nor the create hook apply. Missing parent folders
// are made, and an existing file is replaced.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so a comparison with "" alone does not prove that the
// file exists.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves the last error as CreateFile set it, so a caller can check it right after the call.
HANDLE Open(const char16_t* name, DWORD access, DWORD share, DWORD disposition) {
    return CreateFile(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gives each test its own set of roots. "roots" must stay declared before "I", whose initializer
// reads it.
class Files : public ::testing::Test {
protected:
    q5::test::TempRoots roots;
    std::string I = roots.Instrument();
};

} // namespace

TEST_F(Files, FailuresGiveTheWindowsCodes) {
    WriteText(I + "/dir/file.txt", "x");
    fs::create_directories(I + "/full/sub");
    // Each call is reduced to "did it succeed", so handle and BOOL functions fit one table and
    // every row is expected to give FALSE.
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    } cases[] = {
        {"open missing file", [] { return Open(u"\\dir\\none.txt", GENERIC_READ, 0, OPEN_EXISTING) != INVALID_HANDLE_VALUE; },
         ERROR_FILE_NOT_FOUND},
        {"open in missing folder",
         [] { return Open(u"\\nodir\\f.txt", GENERIC_READ, 0, OPEN_ALWAYS) != INVALID_HANDLE_VALUE; }, ERROR_PATH_NOT_FOUND},
        {"create new over existing",
         [] { return Open(u"\\DIR\\FILE.TXT", GENERIC_WRITE, 0, CREATE_NEW) != INVALID_HANDLE_VALUE; }, ERROR_FILE_EXISTS},
        {"open a folder as a file", [] { return Open(u"\\dir", GENERIC_READ, 0, OPEN_EXISTING) != INVALID_HANDLE_VALUE; },
         ERROR_ACCESS_DENIED},
        {"remove non-empty folder", [] { return RemoveDirectory(u"\\full"); }, ERROR_DIR_NOT_EMPTY},
        {"remove missing folder", [] { return RemoveDirectory(u"\\gone"); }, ERROR_FILE_NOT_FOUND},
        {"remove a file as folder", [] { return RemoveDirectory(u"\\dir\\file.txt"); }, ERROR_DIRECTORY},
        {"create existing folder", [] { return CreateDirectory(u"\\FULL", nullptr); }, ERROR_ALREADY_EXISTS},
        {"create folder in missing parent", [] { return CreateDirectory(u"\\a\\b", nullptr); }, ERROR_PATH_NOT_FOUND},
        {"delete missing file", [] { return DeleteFile(u"\\dir\\none.txt"); }, ERROR_FILE_NOT_FOUND},
        {"delete a folder", [] { return DeleteFile(u"\\full"); }, ERROR_ACCESS_DENIED},
        {"copy missing", [] { return CopyFile(u"\\none", u"\\x", FALSE); }, ERROR_FILE_NOT_FOUND},
        {"copy over existing when refused", [] { return CopyFile(u"\\dir\\file.txt", u"\\Dir\\File.txt", TRUE); },
         ERROR_FILE_EXISTS},
        {"move onto existing", [] { return MoveFile(u"\\full\\sub", u"\\dir\\file.txt"); }, ERROR_ALREADY_EXISTS},
        {"attributes of missing", [] { return GetFileAttributes(u"\\dir\\none") != INVALID_FILE_ATTRIBUTES; },
         ERROR_FILE_NOT_FOUND},
        {"attributes in missing folder", [] { return GetFileAttributes(u"\\x\\y\\z") != INVALID_FILE_ATTRIBUTES; },
         ERROR_PATH_NOT_FOUND},
        {"bad handle", [] { return ReadFile(reinterpret_cast<HANDLE>(0x12345), nullptr, 0, nullptr, nullptr); },
         ERROR_INVALID_HANDLE},
    };
    for (auto& c : cases) {
        // Clears the code left by the row before, which could otherwise pass for the expected one.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // The refused calls must have changed nothing: the file that was a target of several of them
    // still has its content, and the full folder its subfolder.
    EXPECT_EQ(ReadText(I + "/dir/file.txt"), "x");
    EXPECT_TRUE(fs::exists(I + "/full/sub"));
}

TEST_F(Files, DispositionsCreateTruncateAndReportExistence) {
    // "error" is checked after successful opens too. CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS together with a valid handle, and 0 when they made the file.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* content; // after opening
    } cases[] = {
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_ALWAYS, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {TRUNCATE_EXISTING, true, true, 0, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const auto& c : cases) {
        // Each row starts without the file, so what the previous row left cannot decide the
        // result.
        fs::remove(I + "/f.bin");
        if (c.exists)
            WriteText(I + "/f.bin", "old");
        HANDLE h = Open(u"\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition;
        // Read before any other call of the layer, since CloseHandle below may change the code.
        EXPECT_EQ(GetLastError(), c.error) << c.disposition;
        if (h != INVALID_HANDLE_VALUE) {
            // Works although the handle shares nothing, because this read does not go through the
            // layer.
            EXPECT_EQ(ReadText(I + "/f.bin"), c.content) << c.disposition;
            EXPECT_TRUE(CloseHandle(h));
        }
    }
}

// A hook of the layer refuses the making of new files and folders as a card
// without a free inode does; what exists opens as before.
TEST_F(Files, ARefusedCreationFailsWithTheHooksError) {
    WriteText(I + "/old.bin", "old");
    std::vector<std::string> asked;
    // The hook holds a reference to the local "asked", so it must be cleared before the test ends.
    // The checks up to that point are EXPECTs, which do not leave the function early.
    q5::SetCreateHook([&](const std::string& path) -> DWORD {
        asked.push_back(fs::path(path).filename().string());
        return ERROR_DISK_FULL;
    });
    for (DWORD disposition : {DWORD(CREATE_NEW), DWORD(CREATE_ALWAYS), DWORD(OPEN_ALWAYS)}) {
        SetLastError(0);
        EXPECT_EQ(Open(u"\\new.bin", GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL)) << disposition;
    }
    EXPECT_FALSE(CreateDirectory(u"\\newdir", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_FALSE(CopyFile(u"\\old.bin", u"\\copy.bin", FALSE));
    // OPEN_ALWAYS on an existing file makes nothing, so it succeeds even while the hook refuses.
    HANDLE old = Open(u"\\old.bin", GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
    EXPECT_NE(old, INVALID_HANDLE_VALUE);
    CloseHandle(old);
    q5::SetCreateHook({});
    // One entry for each refused creation, in order. "old.bin" is missing from the list, so the
    // hook was not asked for the existing file.
    EXPECT_EQ(asked, (std::vector<std::string>{"new.bin", "new.bin", "new.bin", "newdir", "copy.bin"}));
    // The refusal comes before anything is made, so no empty file or folder may be left behind.
    EXPECT_FALSE(fs::exists(I + "/new.bin"));
    EXPECT_FALSE(fs::exists(I + "/newdir"));
    EXPECT_FALSE(fs::exists(I + "/copy.bin"));
    // With the hook cleared the same names can be made, so the refusals left no lasting state.
    HANDLE made = Open(u"\\new.bin", GENERIC_WRITE, 0, CREATE_NEW);
    EXPECT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    EXPECT_TRUE(CreateDirectory(u"\\newdir", nullptr));
}

TEST_F(Files, AFileMadeByAnotherMeanwhileIsOpenedOrRefusedAsExisting) {
    // The hook runs after the open found no file: another program makes it there.
    q5::SetCreateHook([](const std::string& path) -> DWORD {
        std::ofstream(path, std::ios::binary) << "theirs";
        return 0;
    });
    // The file was absent when looked for but exists when it is to be made. CREATE_NEW must then
    // fail as if it had been there from the start, and not overwrite it.
    EXPECT_EQ(Open(u"\\a.bin", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    // OPEN_ALWAYS accepts either outcome, so it opens the file the hook has just made and must
    // find its content.
    HANDLE h = Open(u"\\b.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS);
    q5::SetCreateHook({});
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "theirs");
    CloseHandle(h);
    EXPECT_EQ(ReadText(I + "/a.bin"), "theirs");

    // Another program makes the file and holds it open for writing: the
    // opening is refused, and their file stays where they made it.
    HANDLE theirs = INVALID_HANDLE_VALUE;
    // The hook itself calls back into the layer. It opens with OPEN_EXISTING, which makes nothing,
    // so the hook is not entered again.
    q5::SetCreateHook([&](const std::string& path) -> DWORD {
        std::ofstream(path, std::ios::binary) << "held";
        theirs = Open(u"\\c.bin", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
        return 0;
    });
    for (DWORD disposition : {DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS)}) {
        SCOPED_TRACE(disposition);
        // Without the file each round has to create it, which is what makes the hook run.
        fs::remove(I + "/c.bin");
        // Their handle writes and shares only reading, so a second writer conflicts. CREATE_ALWAYS
        // must find this out before it empties the file.
        EXPECT_EQ(Open(u"\\c.bin", GENERIC_WRITE, FILE_SHARE_READ, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        ASSERT_NE(theirs, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadText(I + "/c.bin"), "held");
        DWORD wrote = 0;
        EXPECT_TRUE(WriteFile(theirs, "new", 3, &wrote, nullptr));
        CloseHandle(theirs);
        // Three bytes written at the start of "held" leave its "d". This shows that their handle
        // still belongs to the file at that path, and that it was neither emptied nor replaced.
        EXPECT_EQ(ReadText(I + "/c.bin"), "newd");
    }
    q5::SetCreateHook({});
}

TEST_F(Files, ANameOfAnotherCaseInAnExistingFolderIsTheExistingFile) {
    WriteText(I + "/a/Data.bin", "data");
    HANDLE h = Open(u"\\a\\DATA.BIN", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Under another spelling CREATE_ALWAYS must empty Data.bin, not make a second file beside it,
    // as a plain Linux open would.
    h = Open(u"\\a\\data.BIN", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(h);
    EXPECT_EQ(ReadText(I + "/a/Data.bin"), "");
    // Counts the entries in the folder: one means no twin that differs only in case.
    EXPECT_EQ(std::distance(fs::directory_iterator(I + "/a"), fs::directory_iterator()), 1);
    ASSERT_TRUE(SetFileAttributes(u"\\a\\DATA.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(u"\\a\\Data.bin"), DWORD(FILE_ATTRIBUTE_READONLY));
}

TEST_F(Files, ReadWriteSeekAndCut) {
    HANDLE h = Open(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "234");
    // The read of 3 bytes from 2 left the position at 5, and two back is 3.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 3u);
    // Four back from the end at 10 is 6, and SetEndOfFile cuts at the current position, so 6 bytes
    // remain.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 6u);
    // Reading at the end succeeds with nothing read.
    SetFilePointer(h, 0, nullptr, FILE_END);
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // Before the start: refused, position kept.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // The high part moves beyond 4 GiB and back.
    LONG high = 1;
    // High 1 and low 5 mean offset 4294967301. The result carries only the low half; the high half
    // comes back through the pointer.
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    // The low half may itself equal INVALID_SET_FILE_POINTER, so callers tell success by the last
    // error. It must therefore be reset from the failed seek before.
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    high = 0;
    EXPECT_EQ(SetFilePointer(h, 1, &high, FILE_BEGIN), 1u);
    ASSERT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    // Moving past the end did not lengthen the file, as nothing was written there.
    EXPECT_EQ(ReadText(I + "/data.bin"), "012345");
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // A read-only handle does not write.
    h = Open(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

// The second open succeeds only if each side's access is covered by the other's share mode. With
// W/SR and then R/SRW, the reader is allowed by SR and the writer by SRW. With R/SRW and then
// R/SW, the second shares no reading while the first reads, so it is refused.
TEST_F(Files, ShareModesRefuseConflictingOpens) {
    WriteText(I + "/s.txt", "abc");
    const DWORD RW = GENERIC_READ | GENERIC_WRITE, R = GENERIC_READ, W = GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second;
    } cases[] = {
        {RW, SRW, RW, SRW, true}, {R, SR, R, SR, true},   {R, SR, RW, SRW, false}, {RW, SR, R, SR, false},
        {RW, SRW, R, SR, false},  {R, 0, R, SRW, false},  {W, SR, R, SRW, true},   {W, SR, W, SRW, false},
        {R, SRW, W, SRW, true},   {RW, 0, R, SRW, false},
        // Bytes held by the first open between those the second must find free.
        {R, SW, W, SR, true},     {R, SW, R, SRW, false}, {R, SRW, R, SW, false},  {W, SR, W, SR, false},
    };
    for (const auto& c : cases) {
        HANDLE a = Open(u"\\s.txt", c.access1, c.share1, OPEN_EXISTING);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        // The other spelling names the same file, so the conflict must be found on the file and
        // not on the text of its name.
        HANDLE b = Open(u"\\S.TXT", c.access2, c.share2, OPEN_EXISTING);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second) << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        if (b != INVALID_HANDLE_VALUE)
            CloseHandle(b);
        else
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        // The first handle must be gone before the next row, or it would conflict there too.
        CloseHandle(a);
    }
    // A refused CREATE_ALWAYS leaves the content; deleting an open file is refused until it closes.
    HANDLE a = Open(u"\\s.txt", R, SR, OPEN_EXISTING);
    // The share check has to come before the truncation, or a refused caller would still have
    // destroyed the content.
    EXPECT_EQ(Open(u"\\s.txt", W, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadText(I + "/s.txt"), "abc");
    EXPECT_FALSE(DeleteFile(u"\\s.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(a);
    EXPECT_TRUE(DeleteFile(u"\\s.txt"));
}

// The second program's half of ShareModesHoldAcrossPrograms. In an ordinary run it is skipped,
// since nothing holds the file then.
TEST(KernelChild, FindsTheFileLockedByTheParent) {
    Q5_CHILD_ONLY();
    EXPECT_EQ(Open(u"\\locked.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFile(u"\\locked.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
}

TEST_F(Files, ShareModesHoldAcrossPrograms) {
    WriteText(I + "/locked.txt", "x");
    HANDLE h = Open(u"\\locked.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A status of 0 means that the child's test did not fail. The handle stays open until the
    // child has ended, so the lock holds during all its checks.
    EXPECT_EQ(q5::test::RunChildTest("KernelChild.FindsTheFileLockedByTheParent"), 0);
    CloseHandle(h);
}

TEST_F(Files, AttributesReadOnlyHiddenCardsAndNormal) {
    WriteText(I + "/f.txt", "x");
    WriteText(I + "/.hidden", "x");
    fs::create_directories(I + "/Folder");
    roots.CreateCard();
    // A file whose attributes were not set reports ARCHIVE, and a leading dot adds HIDDEN. A card
    // differs from a plain folder by TEMPORARY.
    EXPECT_EQ(GetFileAttributes(u"\\f.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributes(u"\\.hidden"), DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributes(u"\\folder"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributes(u"\\sd_card"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));

    ASSERT_TRUE(SetFileAttributes(u"\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // The given set replaces the earlier one, so ARCHIVE is gone.
    EXPECT_EQ(GetFileAttributes(u"\\f.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // A read-only file refuses writing and deleting with an access error, not a sharing violation,
    // as nobody holds it open.
    EXPECT_EQ(Open(u"\\f.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFile(u"\\f.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributes(u"\\f.txt", FILE_ATTRIBUTE_NORMAL));
    // After an explicit NORMAL the file reports NORMAL, not the ARCHIVE it had at first. The file
    // can be deleted again because READONLY went with the old set.
    EXPECT_EQ(GetFileAttributes(u"\\f.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile(u"\\f.txt"));
}

TEST_F(Files, CopyMoveAndTimes) {
    WriteText(I + "/a/src.txt", "payload");
    // TRUE refuses an existing target; there is none yet, so the copy goes through. The later copy
    // passes FALSE to replace it.
    ASSERT_TRUE(CopyFile(u"\\A\\SRC.TXT", u"\\a\\copy.txt", TRUE));
    EXPECT_EQ(ReadText(I + "/a/copy.txt"), "payload");
    WriteText(I + "/a/src.txt", "new");
    ASSERT_TRUE(CopyFile(u"\\a\\src.txt", u"\\a\\copy.txt", FALSE));
    EXPECT_EQ(ReadText(I + "/a/copy.txt"), "new");
    // A copy takes over the time of its source, not the time of copying.
    EXPECT_EQ(fs::last_write_time(I + "/a/copy.txt"), fs::last_write_time(I + "/a/src.txt"));

    // The instrument root and drive C: are separate folders on the Linux side, so the file has to
    // leave one and appear in the other.
    ASSERT_TRUE(MoveFile(u"\\a\\copy.txt", u"C:\\moved.txt"));
    EXPECT_FALSE(fs::exists(I + "/a/copy.txt"));
    EXPECT_EQ(ReadText(roots.Drive('C') + "/moved.txt"), "new");
    // Without regard to case the target already exists, but it is the source itself, so the move
    // must not be refused.
    ASSERT_TRUE(MoveFile(u"C:\\moved.txt", u"C:\\MOVED.TXT")); // a new case of the same name
    EXPECT_TRUE(fs::exists(roots.Drive('C') + "/MOVED.TXT"));
    ASSERT_TRUE(MoveFile(u"\\a", u"\\b"));
    EXPECT_TRUE(fs::exists(I + "/b/src.txt"));

    // Replacing moves onto an existing file in one step; without the flag it is refused.
    WriteText(I + "/b/next.txt", "next");
    EXPECT_FALSE(MoveFileEx(u"\\b\\next.txt", u"\\b\\src.txt", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(MoveFileEx(u"\\b\\next.txt", u"\\b\\src.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(I + "/b/next.txt"));
    EXPECT_EQ(ReadText(I + "/b/src.txt"), "next");

    HANDLE h = Open(u"\\b\\src.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    FILETIME set{0x12345600u, 0x01D5A000u}, got{};
    // The null pointers stand for the creation and access times; only the write time is set and
    // read. All 64 bits must survive the round trip.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
    EXPECT_EQ(got.dwLowDateTime, set.dwLowDateTime);
    EXPECT_EQ(got.dwHighDateTime, set.dwHighDateTime);
    CloseHandle(h);
    // 1970-01-01 is 116444736000000000 in FILETIME units.
    FILETIME epoch = q5::FileTimeFromUnixNs(0);
    EXPECT_EQ(((ULONGLONG)epoch.dwHighDateTime << 32) | epoch.dwLowDateTime, 116444736000000000ULL);
}

TEST_F(Files, CopiesManyBlocksWhole) {
    // The extra 77 bytes leave a partly filled last block for any block size that is a multiple of
    // 1 KiB.
    std::string big(200 * 1024 + 77, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    WriteText(I + "/big.dat", big);
    ASSERT_TRUE(CopyFile(u"\\big.dat", u"\\copy.dat", TRUE));
    EXPECT_EQ(ReadText(I + "/copy.dat"), big);
    EXPECT_EQ(ReadText(I + "/big.dat"), big);
    // Over an existing longer file the copy ends where the source does.
    WriteText(I + "/small.dat", "tiny");
    // Four bytes over 204877: without cutting the target, the old tail would remain behind "tiny".
    ASSERT_TRUE(CopyFile(u"\\small.dat", u"\\copy.dat", FALSE));
    EXPECT_EQ(ReadText(I + "/copy.dat"), "tiny");

    // From another file system (the kernel refuses to copy across it by itself).
    struct stat shm, here;
    // If the temporary roots lie on the same file system as /dev/shm, there is nothing to cross
    // and the rest is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(I.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system";
    // The process id keeps test runs going on at the same time from using one file.
    const std::string name = "q5-copy-" + std::to_string(::getpid());
    WriteText("/dev/shm/" + name, big);
    const std::u16string from = u"Z:\\dev\\shm\\" + q5::FromUtf8(name);
    // The result is kept for later, so the file in /dev/shm is removed before a failed ASSERT can
    // leave the test.
    const bool copied = CopyFile(from.c_str(), u"\\far.dat", TRUE);
    fs::remove("/dev/shm/" + name);
    ASSERT_TRUE(copied);
    EXPECT_EQ(ReadText(I + "/far.dat"), big);
}

TEST_F(Files, FindListsMatchesWithoutDotsInOrder) {
    for (const char* name : {"S002.DAT", "s001.dat", "s003.dat.bak", "noext", "Отчёт.htm"})
        WriteText(I + "/data/" + name, "12345");
    fs::create_directories(I + "/data/Sub");
    roots.CreateCard();
    // Collects all matches of a pattern. A failed search gives an empty list, so such a result
    // does not tell why; the checks further down look at the codes.
    auto list = [](const char16_t* pattern) {
        std::vector<std::u16string> names;
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFile has already filled in the first match, so the name is taken before the
        // first FindNextFile.
        do
            names.push_back(fd.cFileName);
        while (FindNextFile(h, &fd));
        // Checked before FindClose, which could replace the code. It tells the normal end of a
        // search from an error.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    using V = std::vector<std::u16string>;
    // Names are sorted without regard to case, so s001 comes before S002. "s003.dat.bak" only
    // contains ".dat" and does not match.
    EXPECT_EQ(list(u"\\data\\*.dat"), (V{u"s001.dat", u"S002.DAT"}));
    // As in Windows, "*.*" also matches names without a dot, such as "noext".
    EXPECT_EQ(list(u"\\DATA\\*.*"), (V{u"noext", u"s001.dat", u"S002.DAT", u"s003.dat.bak", u"Sub", u"Отчёт.htm"}));
    EXPECT_EQ(list(u"\\data\\s00?.*"), (V{u"s001.dat", u"S002.DAT", u"s003.dat.bak"}));
    // Ignoring case must work for Cyrillic too, including the letter Ё.
    EXPECT_EQ(list(u"\\data\\ОТЧЁТ.HTM"), (V{u"Отчёт.htm"}));

    WIN32_FIND_DATA fd;
    EXPECT_EQ(FindFirstFile(u"\\data\\*.xyz", &fd), INVALID_HANDLE_VALUE);
    // A folder without a match and a missing folder give different codes.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(u"\\nodir\\*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    HANDLE h = FindFirstFile(u"\\*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::set<std::u16string> cards;
    // Both bits must be set: "data" in the same root is a folder without the temporary mark and
    // must stay out.
    do
        if ((fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY)) ==
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY))
            cards.insert(fd.cFileName);
    while (FindNextFile(h, &fd));
    FindClose(h);
    EXPECT_EQ(cards, (std::set<std::u16string>{u"SD_CARD"}));

    h = FindFirstFile(u"\\data\\s001.dat", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 5u);
    EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
    FindClose(h);
}

// Links are listed with their target's attributes and the link mark; a
// dangling one is left out. Limited to folders, the search still gives every
// folder (links to folders too) with the same attributes.
TEST_F(Files, FindSeesLinksAndLimitsToFoldersOnRequest) {
    WriteText(I + "/links/a.txt", "abc");
    fs::create_directories(I + "/links/Dir");
    // The links are made directly on disk: one to a folder, one to a file and one to a name that
    // does not exist.
    fs::create_directory_symlink(I + "/links/Dir", I + "/links/ToDir");
    fs::create_symlink(I + "/links/a.txt", I + "/links/ToFile");
    fs::create_symlink(I + "/links/nowhere", I + "/links/Gone");
    using Found = std::vector<std::pair<std::u16string, DWORD>>;
    auto list = [](const char16_t* pattern, FINDEX_SEARCH_OPS op) {
        Found found;
        WIN32_FIND_DATAW fd{};
        HANDLE h = FindFirstFileEx(pattern, FindExInfoBasic, &fd, op, nullptr, 0);
        if (h == INVALID_HANDLE_VALUE)
            return found;
        do
            found.push_back({fd.cFileName, fd.dwFileAttributes});
        while (FindNextFile(h, &fd));
        FindClose(h);
        return found;
    };
    const DWORD dir = FILE_ATTRIBUTE_DIRECTORY, file = FILE_ATTRIBUTE_ARCHIVE, link = FILE_ATTRIBUTE_REPARSE_POINT;
    const Found all{{u"a.txt", file}, {u"Dir", dir}, {u"ToDir", dir | link}, {u"ToFile", file | link}};
    // "Gone" is absent, as it has no target to take attributes from. The others carry the
    // attributes of their target plus the link bit.
    EXPECT_EQ(list(u"\\links\\*", FindExSearchNameMatch), all);
    Found folders;
    // The limit is only a request, so plain files may still be returned. The loop accepts them if
    // the full search gave the same entry, and then compares the folders exactly.
    for (const auto& f : list(u"\\LINKS\\*.*", FindExSearchLimitToDirectories)) {
        EXPECT_NE(std::find(all.begin(), all.end(), f), all.end()) << q5::ToUtf8(f.first);
        if (f.second & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(f);
    }
    EXPECT_EQ(folders, (Found{{u"Dir", dir}, {u"ToDir", dir | link}}));
    // A link named exactly, in another case, is reported as itself and keeps its link mark.
    EXPECT_EQ(list(u"\\links\\todir", FindExSearchNameMatch), (Found{{u"ToDir", dir | link}}));

    WIN32_FIND_DATAW fd{};
    // A dangling link looks the same as a missing name.
    EXPECT_EQ(FindFirstFile(u"\\links\\Gone", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(u"\\links\\missing.txt", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(u"\\nodir\\a.txt", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // A file stands where a folder is needed, so the path is wrong and not just its last name.
    EXPECT_EQ(FindFirstFile(u"\\links\\a.txt\\x", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // "DIR\.." is resolved before the search, and each part is matched without regard to case.
    EXPECT_EQ(list(u"\\LINKS\\DIR\\..\\A.TXT", FindExSearchNameMatch), (Found{{u"a.txt", file}}));
    int filter = 0;
    // A name search takes no filter, so a pointer that is not null is refused. A search limited to
    // devices is refused with the same code.
    EXPECT_EQ(FindFirstFileEx(u"\\links\\*", FindExInfoStandard, &fd, FindExSearchNameMatch, &filter, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(FindFirstFileEx(u"\\links\\*", FindExInfoStandard, &fd, FindExSearchLimitToDevices, nullptr, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Files, DrivesAndTheCurrentFolder) {
    fs::create_directories(roots.Drive('E'));
    // Bit 0 is A:, so bits 2 and 4 are C: and E:, together 20. Z: has no bit, although paths on it
    // can be used.
    EXPECT_EQ(GetLogicalDrives(), DWORD((1 << 2) | (1 << 4))); // C: and E:
    ::setenv("Q5_REMOVABLE_DRIVES", "e", 1);
    struct Case {
        const char16_t* root;
        UINT type;
    } cases[] = {{u"C:\\", DRIVE_FIXED}, {u"e:\\", DRIVE_REMOVABLE}, {u"D:\\", DRIVE_NO_ROOT_DIR}, {u"Z:\\", DRIVE_NO_ROOT_DIR}};
    // The drive letter is compared without regard to case, both in the variable and in the root.
    // D: has no folder, so it has no root.
    for (const auto& c : cases)
        EXPECT_EQ(GetDriveType(c.root), c.type) << q5::ToUtf8(c.root);
    ::unsetenv("Q5_REMOVABLE_DRIVES");

    // The current folder belongs to the whole process. It is put back at the end, or later tests
    // would start in a temporary folder.
    auto old = fs::current_path();
    fs::create_directories(roots.Drive('C') + "/Work");
    ASSERT_TRUE(SetCurrentDirectory(u"c:\\work"));
    WCHAR buf[MAX_PATH];
    DWORD n = GetCurrentDirectory(MAX_PATH, buf);
    // The result has the spelling found on disk and a capital drive letter, not the text given to
    // SetCurrentDirectory.
    EXPECT_EQ(std::u16string(buf, n), u"C:\\Work");
    // On success the length leaves out the terminator, while the size needed includes it: 7
    // characters for "C:\Work", but 8 for a buffer that is too small.
    EXPECT_EQ(GetCurrentDirectory(2, buf), n + 1); // the size needed
    EXPECT_FALSE(SetCurrentDirectory(u"C:\\none"));
    fs::current_path(old);
}

TEST_F(Files, DiskFreeSpaceIsReported) {
    ULARGE_INTEGER avail{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\", &avail, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // The space open to the caller may be less than the total because of use, quotas or reserved
    // blocks, so only an upper limit is checked.
    EXPECT_LE(avail.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceEx(u"\\no\\such", &avail, &total, &free));
}

TEST(Errors, ErrnoCodesAndTheirMessages) {
    // One errno gives one code here. FailuresGiveTheWindowsCodes expects more: a missing folder
    // differs from a missing file, and CREATE_NEW reports ERROR_FILE_EXISTS. The file functions
    // therefore have to settle such cases themselves.
    struct Case {
        int err;
        DWORD code;
    } cases[] = {
        {0, ERROR_SUCCESS},         {ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED}, {EEXIST, ERROR_ALREADY_EXISTS}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENOSPC, ERROR_DISK_FULL},  {EBADF, ERROR_INVALID_HANDLE}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EINVAL, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q5::ErrorFromErrno(c.err), c.code) << c.err;

    // The last error belongs to the calling thread.
    SetLastError(ERROR_SHARING_VIOLATION);
    // Starts at 1, so the 0 expected below can only come from the new thread, whose last error
    // begins clear.
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));

    LPWSTR text = nullptr;
    // With ALLOCATE_BUFFER the buffer parameter takes the address of a pointer, hence the cast.
    // The caller owns the text and frees it with LocalFree. The returned length leaves out the
    // terminator.
    DWORD n = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                            nullptr, ERROR_DIR_NOT_EMPTY, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                            reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, n), u"The directory is not empty.\r\n");
    LocalFree(text);
    WCHAR small[8];
    // A text that does not fit gives 0 and an error code, not a shortened message.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    WCHAR buf[128];
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 987654, 0, buf, 128, nullptr), 0u);
    // Every message ends in "\r\n", so a length above 2 means that there is real text before it.
    for (DWORD code : {2u, 3u, 5u, 32u, 80u, 112u, 145u, 183u})
        EXPECT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buf, 128, nullptr), 2u) << code;
}

// A FIFO, a device, a folder or a link loop in place of a file is refused at
// once, with a Windows error, for every kind of opening; nothing blocks.
TEST_F(Files, OnlyRegularFilesOpenAndNothingBlocks) {
    fs::create_directories(I);
    // A plain open of a FIFO for reading waits until a writer comes; here that would hang the
    // test.
    ASSERT_EQ(::mkfifo((I + "/fifo.dat").c_str(), 0600), 0);
    // Brings a device into the instrument root, where it can be named by an ordinary path.
    fs::create_directory_symlink("/dev", I + "/dev");
    fs::create_directory(I + "/folder.dat");
    // Each link points to the other, so following them never reaches a file.
    fs::create_symlink(I + "/loop1", I + "/loop2");
    fs::create_symlink(I + "/loop2", I + "/loop1");
    struct Case {
        const char16_t* name;
        DWORD error;
    };
    const Case cases[] = {
        {u"\\fifo.dat", ERROR_CANT_ACCESS_FILE},
        {u"\\dev\\null", ERROR_CANT_ACCESS_FILE},
        {u"\\folder.dat", ERROR_ACCESS_DENIED},
        {u"\\loop1", ERROR_CANT_ACCESS_FILE},
    };
    for (const Case& c : cases) {
        for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_READ | GENERIC_WRITE)}) {
            // OPEN_ALWAYS must not take such a name for a missing file and try to make one there.
            for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS)}) {
                SCOPED_TRACE(q5::ToUtf8(c.name) + " access " + std::to_string(access) + " disposition " +
                             std::to_string(disposition));
                HANDLE h = Open(c.name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition);
                EXPECT_EQ(h, INVALID_HANDLE_VALUE);
                // The folder gives ERROR_ACCESS_DENIED, the code for opening any folder as a file;
                // the other kinds share ERROR_CANT_ACCESS_FILE.
                EXPECT_EQ(GetLastError(), c.error);
                if (h != INVALID_HANDLE_VALUE)
                    CloseHandle(h);
            }
        }
    }
    EXPECT_FALSE(q5::ErrorMessageText(ERROR_CANT_ACCESS_FILE).empty());
    // Regular files keep opening as before, also through a link.
    WriteText(I + "/real.dat", "data");
    // The refusal depends on what the link leads to, so a link to a regular file has to open.
    fs::create_symlink(I + "/real.dat", I + "/link.dat");
    HANDLE h = Open(u"\\link.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[4];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "data");
    CloseHandle(h);
}

// Sizes beyond 4 GiB are whole in GetFileSizeEx and split in GetFileSize.
TEST_F(Files, SizesPastFourGiBAreWhole) {
    WriteText(I + "/big.dat", "");
    fs::resize_file(I + "/big.dat", (5ull << 30) + 7);  // sparse: no blocks are used
    HANDLE h = Open(u"\\big.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, (5ll << 30) + 7);
    DWORD high = 0;
    // 5 GiB + 7 is 0x140000007: the low half is 0x40000007 and the high half 1. A caller that
    // passes no pointer for the high half would see only about 1 GiB.
    EXPECT_EQ(GetFileSize(h, &high), 0x40000007u);
    EXPECT_EQ(high, 1u);
    CloseHandle(h);
}
