/*
 * Checks file mappings: growth of the file behind them, error codes, sharing by name within and
 * between processes, pointer checks against views, and the claiming of disk blocks. The tests act
 * through the Windows calls and often confirm the result from another side, such as a plain file
 * stream, stat, a second view or a child program. Two tests are bodies for a child program and are
 * started by name through RunChildTest: one shares a named block with its parent, the other sets a
 * file-size limit that must not outlast its own process.
 */
#include "child.h"

#include <platform/files.h>
#include <platform/mapping.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Sharing for reading and writing lets a test open the same file again while this handle is open.
// Failure gives INVALID_HANDLE_VALUE, not null, so callers compare with that.
HANDLE OpenRW(const char16_t* name, DWORD disposition) {
    return CreateFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(Mapping, FileMappingGrowsTheFileAndViewsOutliveHandles) {
    q5::test::TempRoots roots;
    HANDLE file = OpenRW(u"\\grow.bin", CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(file, "head", 4, &n, nullptr);
    // The size comes as a high and a low half. It is larger than the 4 bytes written, so the file
    // grows here, before a view exists.
    HANDLE map = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 100000, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 100000u);
    // A length of 0 maps everything from the offset to the end of the mapping.
    auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::memcmp(view, "head", 4), 0);
    // A view at an offset that is not a page multiple sees the same bytes.
    auto* tail = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 99990, 10));
    // With pages of 4096 bytes, 99990 lies 1686 bytes into the page that starts at 98304. Windows
    // itself would refuse such an offset, as it wants a multiple of its allocation granularity.
    ASSERT_NE(tail, nullptr);
    std::memcpy(tail, "0123456789", 10);
    EXPECT_EQ(std::memcmp(view + 99990, "0123456789", 10), 0);
    EXPECT_TRUE(CloseHandle(map));
    EXPECT_TRUE(CloseHandle(file));
    // Both handles are closed by now, so the view alone keeps the mapping alive. Byte 4 follows
    // "head", which gives the "head!" read back below.
    view[4] = '!';
    ASSERT_TRUE(FlushViewOfFile(view, 0));
    EXPECT_TRUE(UnmapViewOfFile(tail));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The first call ended the view, so its address no longer names one.
    EXPECT_FALSE(UnmapViewOfFile(view));

    std::ifstream in(roots.Instrument() + "/grow.bin", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(all.size(), 100000u);
    EXPECT_EQ(all.substr(0, 5), "head!");
    EXPECT_EQ(all.substr(99990), "0123456789");
}

TEST(Mapping, ErrorsOfCreateAndMap) {
    q5::test::TempRoots roots;
    HANDLE empty = OpenRW(u"\\empty.bin", CREATE_ALWAYS);
    HANDLE ro = CreateFile(u"\\empty.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    // INVALID_HANDLE_VALUE as the file asks for page-file memory. A size of 0 means the file's
    // current size, which is nothing for an empty file and does not exist for the page file.
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protect, size;
        DWORD error;
    } cases[] = {
        {"whole of an empty file", empty, PAGE_READWRITE, 0, ERROR_FILE_INVALID},
        {"writable over a read-only handle", ro, PAGE_READWRITE, 10, ERROR_ACCESS_DENIED},
        {"page file without size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"not a file", reinterpret_cast<HANDLE>(0x4444), PAGE_READWRITE, 10, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreateFileMapping(c.file, nullptr, c.protect, 0, c.size, nullptr), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    HANDLE map = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, nullptr);
    ASSERT_NE(map, nullptr);
    // A view may not ask for more access than the mapping was created with.
    EXPECT_EQ(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // 4000 + 200 = 4200 runs past the 4096 bytes of the mapping.
    EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 4000, 200), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(map);
    CloseHandle(ro);
    CloseHandle(empty);
}

TEST(Mapping, SameNameGivesTheSameObject) {
    q5::test::TempRoots roots;
    HANDLE a = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 128, u"PowerControlMap");
    ASSERT_NE(a, nullptr);
    // Creating and opening by name both return a valid handle; only the last error tells them
    // apart, so it is read before another call can change it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE b = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 128, u"PowerControlMap");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    HANDLE other = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 128, u"ST1");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    auto* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* vo = static_cast<char*>(MapViewOfFile(other, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    std::strcpy(va, "shared");
    EXPECT_STREQ(vb, "shared");
    EXPECT_STREQ(vo, "");
    // The name lives while a view does, and goes with the last reference.
    CloseHandle(a);
    CloseHandle(b);
    HANDLE again = OpenFileMapping(FILE_MAP_READ, FALSE, u"PowerControlMap");
    ASSERT_NE(again, nullptr);
    // This handle is a reference as well; left open, it would keep the name alive after the views
    // are gone.
    CloseHandle(again);
    UnmapViewOfFile(va);
    UnmapViewOfFile(vb);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, u"PowerControlMap"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Unnamed page-file mappings are private blocks that all their views share.
    HANDLE anon = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
    auto* x = static_cast<char*>(MapViewOfFile(anon, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* y = static_cast<char*>(MapViewOfFile(anon, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    x[0] = 'q';
    EXPECT_EQ(y[0], 'q');
    UnmapViewOfFile(x);
    UnmapViewOfFile(y);
    UnmapViewOfFile(vo);
    CloseHandle(anon);
    CloseHandle(other);
}

TEST(KernelChild, WritesTheSharedBlock) {
    Q5_CHILD_ONLY();
    HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 128, u"PowerControlMap");
    ASSERT_NE(m, nullptr);
    // ERROR_ALREADY_EXISTS proves that the parent's block was found. A program that made a block
    // of its own would see success here.
    ASSERT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "from parent");
    std::strcpy(v, "from child");
    UnmapViewOfFile(v);
    CloseHandle(m);
}

TEST(Mapping, NamedPageFileBlockIsSharedBetweenPrograms) {
    q5::test::TempRoots roots;
    HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 128, u"PowerControlMap");
    ASSERT_NE(m, nullptr);
    auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    std::strcpy(v, "from parent");
    // The parent keeps its handle and view open while the child runs, so the block exists when the
    // child asks for it by name.
    EXPECT_EQ(q5::test::RunChildTest("KernelChild.WritesTheSharedBlock"), 0);
    EXPECT_STREQ(v, "from child");
    UnmapViewOfFile(v);
    CloseHandle(m);
    // The last user removed the block.
    EXPECT_TRUE(fs::is_empty(roots.Runtime() + "/shm"));
}

TEST(Mapping, BadPointerChecksKnowTheViews) {
    q5::test::TempRoots roots;
    HANDLE map = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 100, nullptr);
    auto* v = static_cast<char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 100));
    ASSERT_NE(v, nullptr);
    int local = 0;
    EXPECT_FALSE(IsBadReadPtr(v, 100));
    // Bytes 50 to 100 end one past the 100-byte view. The check follows the size of the view, not
    // that of the larger page under it.
    EXPECT_TRUE(IsBadReadPtr(v + 50, 51));
    // The view was mapped for reading only, so even one byte counts as bad for writing.
    EXPECT_TRUE(IsBadWritePtr(v, 1));
    EXPECT_FALSE(IsBadReadPtr(&local, sizeof local));
    EXPECT_FALSE(IsBadWritePtr(&local, sizeof local));
    EXPECT_TRUE(IsBadReadPtr(nullptr, 4));
    UnmapViewOfFile(v);
    EXPECT_TRUE(IsBadReadPtr(v, 100)); // the pages are gone
    CloseHandle(map);
}

namespace {

// Blocks the file uses on its file system, in bytes.
unsigned long long Allocated(const std::string& path) {
    // st_blocks counts units of 512 bytes and leaves out holes, unlike st_size. A file that stat
    // cannot reach counts as 0.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (unsigned long long)st.st_blocks * 512 : 0;
}

} // namespace

// A writable mapping that grows its file claims the blocks first: the file
// holds no hole that a write through the view could fault on.
TEST(Mapping, GrowingAFileClaimsItsBlocks) {
    q5::test::TempRoots roots;
    const std::string path = roots.Instrument() + "/claim.bin";
    HANDLE file = OpenRW(u"\\claim.bin", CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The second size, 1048576, grows the file that the first pass left at 100000 bytes, so growth
    // from empty and from a filled file are both covered. For 100000 bytes at least 196 units of
    // 512 are needed.
    for (DWORD size : {100000u, 1u << 20}) {
        HANDLE map = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
        ASSERT_NE(map, nullptr);
        EXPECT_GE(Allocated(path), size);
        CloseHandle(map);
    }
    CloseHandle(file);
}

// A claim the file system refuses (here a file-size limit, as on a full card)
// fails the mapping with a Windows error and leaves the file as it was; a
// hook of the layer makes a claim fail the same way.
TEST(Mapping, ARefusedClaimFailsTheMappingAndKeepsTheFile) {
    EXPECT_EQ(q5::test::RunChildTest("MappingChild.ClaimPastTheFileSizeLimit"), 0);
    q5::test::TempRoots roots;
    HANDLE file = OpenRW(u"\\hook.bin", CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string seen;
    // The hook receives the path, the present size and the wanted size. A result other than 0
    // refuses the claim and becomes the last error: growing to 4096 passes, growing to 8192 gives
    // ERROR_WRITE_PROTECT.
    q5::SetSpaceClaimHook([&](const std::string& path, unsigned long long from, unsigned long long to) -> DWORD {
        seen = fs::path(path).filename().string() + " " + std::to_string(from) + " " + std::to_string(to);
        return to > 4096 ? ERROR_WRITE_PROTECT : 0;
    });
    HANDLE small = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    EXPECT_NE(small, nullptr);
    EXPECT_EQ(seen, "hook.bin 0 4096");
    EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 8192, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_PROTECT));
    EXPECT_EQ(GetFileSize(file, nullptr), 4096u);
    // The hook refers to the local string, so it is taken out before the test ends. The same
    // request then succeeds, which shows that the refusal came from the hook alone.
    q5::SetSpaceClaimHook({});
    HANDLE grown = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
    EXPECT_NE(grown, nullptr);
    CloseHandle(small);
    CloseHandle(grown);
    CloseHandle(file);
}

TEST(MappingChild, ClaimPastTheFileSizeLimit) {
    Q5_CHILD_ONLY();
    q5::test::TempRoots roots;
    // By default this signal ends the process when a file would pass its limit; ignored, it lets
    // the system call fail with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    // 64 KiB lies between the two requests below: 32 KiB fits and 1 MiB does not.
    lim.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    HANDLE file = OpenRW(u"\\full.bin", CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE fits = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 32 * 1024, nullptr);
    ASSERT_NE(fits, nullptr);
    // Clears the last error, so the code checked below can only come from the refused call.
    SetLastError(0);
    EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 1 << 20, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(GetFileSize(file, nullptr), 32u * 1024);
    // What was written before stays.
    auto* view = static_cast<char*>(MapViewOfFile(fits, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // Writes bytes 32764 to 32767, the last four of the first mapping, which must stay usable
    // after the refused one.
    std::memcpy(view + 32 * 1024 - 4, "tail", 4);
    UnmapViewOfFile(view);
    CloseHandle(fits);
    CloseHandle(file);
}
