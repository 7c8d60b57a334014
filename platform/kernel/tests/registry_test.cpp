#include "child.h"

#include <platform/registry.h>
#include <platform/registry_holders.h>
#include <platform/signals.h>
#include <platform/testing.h>
#include <platform/testing_locks.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char16_t kKey[] = u"SOFTWARE\\Apps\\Korvane1\\ZentorQ5\\FTDIProg";

HKEY Create(HKEY parent, const char16_t* sub, DWORD options = REG_OPTION_NON_VOLATILE, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(parent, sub, 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
}

std::vector<std::u16string> SubKeys(HKEY key) {
    std::vector<std::u16string> names;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
        DWORD n = 64;
        LONG rc = RegEnumKeyEx(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            break;
        }
        names.emplace_back(name, n);
    }
    return names;
}

} // namespace

TEST(Registry, ValuesOfEveryTypeRoundTripThroughTheFile) {
    q5::test::TempRoots roots;
    DWORD disposition = 0;
    HKEY key = Create(HKEY_LOCAL_MACHINE, kKey, REG_OPTION_NON_VOLATILE, &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    const char16_t sz[] = u"LUMETRA.EXE \"quoted\"\\\nЖ";
    const char16_t multi[] = u"one\0two\0";
    const DWORD dw = 0xDEADBEEF;
    const ULONGLONG qw = 0x0123456789ABCDEFull;
    const BYTE bin[] = {0, 1, 0xFF};
    const char16_t unterminated[] = u"ab";
    struct Case {
        const char16_t* name;
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {u"HelpProgramName", REG_SZ, sz, sizeof sz},
        {u"List", REG_MULTI_SZ, multi, sizeof multi},
        {u"Count", REG_DWORD, &dw, 4},
        {u"WND", REG_QWORD, &qw, 8},
        {u"Blob", REG_BINARY, bin, 3},
        {u"Raw", REG_SZ, unterminated, 4},
        {u"", REG_SZ, u"default", 16},
    };
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size), ERROR_SUCCESS);
    RegCloseKey(key);
    // Replace the hive by a copy of itself, as another program's write does: it is read anew.
    const std::string hive = roots.Registry() + "/HKEY_LOCAL_MACHINE.reg";
    fs::copy_file(hive, hive + ".copy");
    fs::rename(hive + ".copy", hive);

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"software\\APPS\\korvane1\\zentorq5\\ftdiprog", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (const auto& c : cases) {
        BYTE buf[128] = {};
        DWORD type = 0, size = sizeof buf;
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.size);
        EXPECT_EQ(std::memcmp(buf, c.data, size), 0);
    }
    // Size queries, short buffers, missing values, case of value names.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"helpprogramname", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof sz);
    BYTE small[4];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, u"HelpProgramName", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof sz);
    EXPECT_EQ(RegQueryValueEx(key, u"Nope", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, u"count"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"count"), ERROR_FILE_NOT_FOUND);

    WCHAR name[32];
    DWORD n = 32, type = 0;
    ASSERT_EQ(RegEnumValue(key, 0, name, &n, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, n), u"HelpProgramName");
    EXPECT_EQ(type, DWORD(REG_SZ));
    n = 32;
    EXPECT_EQ(RegEnumValue(key, 6, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// Writing a value as it already is (a program's version at every start)
// leaves the hive's file alone; any other type, size or byte rewrites it.
TEST(Registry, TheSameValueAgainLeavesTheFileAndAnyChangeRewritesIt) {
    q5::test::TempRoots roots;
    HKEY key = Create(HKEY_LOCAL_MACHINE, kKey);
    const std::string hive = roots.Registry() + "/HKEY_LOCAL_MACHINE.reg";
    const BYTE first[] = {1, 2, 3, 4};
    ASSERT_EQ(RegSetValueEx(key, u"Version", 0, REG_BINARY, first, 4), ERROR_SUCCESS);
    // Each save replaces the file by a new one (a new inode).
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(hive.c_str(), &st), 0);
        return st.st_ino;
    };
    const BYTE changedByte[] = {1, 2, 3, 5};
    struct Case {
        DWORD type;
        const BYTE* data;
        DWORD size;
        bool rewritten;
    } cases[] = {
        {REG_BINARY, first, 4, false},      {REG_DWORD, first, 4, true},
        {REG_DWORD, first, 4, false},       {REG_DWORD, changedByte, 4, true},
        {REG_BINARY, changedByte, 4, true}, {REG_BINARY, changedByte, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.size << " " << int(c.data[3]));
        const auto before = inode();
        ASSERT_EQ(RegSetValueEx(key, u"version", 0, c.type, c.data, c.size), ERROR_SUCCESS);
        EXPECT_EQ(inode() != before, c.rewritten);
        BYTE read[8] = {};
        DWORD type = 0, size = sizeof read;
        ASSERT_EQ(RegQueryValueEx(key, u"Version", nullptr, &type, read, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.size);
        EXPECT_EQ(std::memcmp(read, c.data, c.size), 0);
    }
    RegCloseKey(key);
}

TEST(Registry, KeysAreEnumeratedDeletedWithSubkeysAndVolatileKeysStayInTheRuntimeFolder) {
    q5::test::TempRoots roots;
    HKEY drivers = Create(HKEY_LOCAL_MACHINE, u"Drivers");
    RegCloseKey(Create(drivers, u"Active\\02"));
    RegCloseKey(Create(drivers, u"active\\01"));
    RegCloseKey(Create(drivers, u"BuiltIn"));
    HKEY active = nullptr;
    ASSERT_EQ(RegOpenKeyEx(drivers, u"ACTIVE", 0, KEY_READ, &active), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(active), (std::vector<std::u16string>{u"01", u"02"}));
    EXPECT_EQ(SubKeys(drivers), (std::vector<std::u16string>{u"Active", u"BuiltIn"}));
    WCHAR tiny[2];
    DWORD n = 2;
    EXPECT_EQ(RegEnumKeyEx(drivers, 0, tiny, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD disposition = 0;
    HKEY vol = Create(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\Volatile", REG_OPTION_VOLATILE, &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(vol, u"Hnd", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyEx(vol, u"Lasting", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    EXPECT_EQ(SubKeys(active), (std::vector<std::u16string>{u"01", u"02", u"Volatile"}));
    // A restart empties the runtime folder: the volatile key is gone, the rest stays.
    fs::remove_all(roots.Runtime());
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\Volatile", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubKeys(active), (std::vector<std::u16string>{u"01", u"02"}));

    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"drivers\\active"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\01", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubKeys(drivers), (std::vector<std::u16string>{u"BuiltIn"}));
    EXPECT_EQ(RegSetValueEx(active, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Drivers\\Active"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(vol);
    RegCloseKey(active);
    RegCloseKey(drivers);
}

TEST(KernelChild, RegistryWriter) {
    Q5_CHILD_ONLY();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Q5", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD v = 0, size = 4;
    ASSERT_EQ(RegQueryValueEx(key, u"FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    v = 9;
    ASSERT_EQ(RegSetValueEx(key, u"FromChild", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(Registry, TwoProgramsSeeEachOthersChanges) {
    q5::test::TempRoots roots;
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Q5");
    DWORD v = 7;
    ASSERT_EQ(RegSetValueEx(key, u"FromParent", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    ASSERT_EQ(q5::test::RunChildTest("KernelChild.RegistryWriter"), 0);
    DWORD size = 4;
    ASSERT_EQ(RegQueryValueEx(key, u"FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 9u);
    RegCloseKey(key);
}

TEST(KernelChild, VolatileWriter) {
    Q5_CHILD_ONLY();
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, kKey, REG_OPTION_VOLATILE));
}

// Volatile keys live as long as a program that wrote them runs: once the
// writer has ended they are gone, and a lasting key can be made where they
// stood; a running writer is named.
TEST(Registry, VolatileKeysGoWithTheProgramsThatWroteThem) {
    q5::test::TempRoots roots;
    ASSERT_EQ(q5::test::RunChildTest("KernelChild.VolatileWriter"), 0);
    ASSERT_TRUE(fs::exists(roots.Runtime() + "/registry/HKEY_LOCAL_MACHINE.reg"));
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(q5::VolatileKeyHolders(HKEY_LOCAL_MACHINE).empty());
    HKEY lasting = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &lasting, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(lasting);

    // This program's own volatile keys stay while it runs, and name it.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Korvane1", REG_OPTION_VOLATILE));
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    EXPECT_EQ(q5::VolatileKeyHolders(HKEY_LOCAL_MACHINE), std::vector<std::string>{name});
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Korvane1", 0, KEY_READ, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
}

namespace {

// Runs a registry call on a thread of its own and waits for it with a bound;
// one that does not return within it is let go by ending the holder, so that
// the test ends and fails rather than hang.
template <class Call>
LONG BoundedCall(q5::test::OutsideLockHolder& holder, Call call, bool& returned) {
    LONG rc = -1;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        rc = call();
        done = true;
    });
    returned = q5::test::WaitUntil([&] { return done.load(); });
    if (!returned)
        holder.Release();
    worker.join();
    return rc;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Another program that holds a hive's lock and does not let it go (stopped
// by Ctrl-Z or a debugger) neither holds this one for good nor has its
// settings overwritten: reads go on from the file, a write is refused and
// leaves the file as it was, the holder is named once on standard error, and
// once it lets go writes are saved again.
TEST(Registry, AHiveLockThatAnotherProgramHoldsIsWaitedForWithABoundAndItsHolderNamed) {
    q5::test::TempRoots roots;
    HKEY key = Create(HKEY_LOCAL_MACHINE, kKey);
    const DWORD kept = 7, changed = 8;
    ASSERT_EQ(RegSetValueEx(key, u"Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kept), 4), ERROR_SUCCESS);
    const std::string hive = roots.Registry() + "/HKEY_LOCAL_MACHINE.reg";
    const std::string before = FileBytes(hive);

    q5::test::OutsideLockHolder holder(roots.Registry() + "/HKEY_LOCAL_MACHINE.lock");
    ASSERT_TRUE(holder.Held());
    const std::string named = "flock (process " + std::to_string(holder.Pid()) + ")";

    testing::internal::CaptureStderr();
    bool returned = false;
    DWORD read = 0, size = 4;
    const LONG readRc = BoundedCall(
        holder,
        [&] { return RegQueryValueEx(key, u"Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size); },
        returned);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(returned) << "the read waited for the holder";
    EXPECT_EQ(readRc, ERROR_SUCCESS);
    EXPECT_EQ(read, kept);
    EXPECT_NE(said.find("HKEY_LOCAL_MACHINE"), std::string::npos) << said;
    EXPECT_NE(said.find(named), std::string::npos) << said;
    EXPECT_EQ(q5::HiveLockHolder(HKEY_LOCAL_MACHINE).pid, holder.Pid());
    EXPECT_EQ(q5::HiveLockHolder(HKEY_LOCAL_MACHINE).name, "flock");

    // Writes: refused while it holds the lock, the file untouched; the same
    // value again needs no write and is no error. Said once, not per call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(BoundedCall(
                  holder,
                  [&] { return RegSetValueEx(key, u"Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&changed), 4); },
                  returned),
              ERROR_LOCK_VIOLATION);
    ASSERT_TRUE(returned);
    EXPECT_EQ(BoundedCall(
                  holder, [&] { return RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps"); }, returned),
              ERROR_LOCK_VIOLATION);
    HKEY fresh = nullptr;
    EXPECT_EQ(BoundedCall(
                  holder,
                  [&] {
                      return RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &fresh, nullptr);
                  },
                  returned),
              ERROR_LOCK_VIOLATION);
    EXPECT_EQ(RegSetValueEx(key, u"Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kept), 4), ERROR_SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FileBytes(hive), before);
    size = 4;
    EXPECT_EQ(RegQueryValueEx(key, u"Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(read, kept);

    holder.Release();
    EXPECT_EQ(RegSetValueEx(key, u"Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&changed), 4), ERROR_SUCCESS);
    EXPECT_EQ(q5::HiveLockHolder(HKEY_LOCAL_MACHINE).pid, 0);
    size = 4;
    EXPECT_EQ(RegQueryValueEx(key, u"Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(read, changed);
    EXPECT_NE(FileBytes(hive), before);
    RegCloseKey(key);
}

// A program asked to close by an end signal does not wait for a hive's lock
// that another program holds: the wait is left at once, not at its bound
// (which would name the holder).
TEST(KernelChild, LeavesTheHiveWaitWhenAskedToClose) {
    Q5_CHILD_ONLY();
    ASSERT_TRUE(q5::CloseOnEndSignals([](int) {}));
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(q5::test::WaitUntil([] { return q5::CloseWasAsked(); }));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    testing::internal::CaptureStderr();
    const DWORD value = 9;
    EXPECT_EQ(RegSetValueEx(key, u"Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_LOCK_VIOLATION);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(q5::HiveLockHolder(HKEY_LOCAL_MACHINE).pid, 0);
    RegCloseKey(key);
}

TEST(Registry, AProgramAskedToCloseDoesNotWaitForAHiveLockAnotherHolds) {
    q5::test::TempRoots roots;
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, kKey));
    q5::test::OutsideLockHolder holder(roots.Registry() + "/HKEY_LOCAL_MACHINE.lock");
    ASSERT_TRUE(holder.Held());
    bool returned = false;
    EXPECT_EQ(BoundedCall(
                  holder, [] { return LONG(q5::test::RunChildTest("KernelChild.LeavesTheHiveWaitWhenAskedToClose")); },
                  returned),
              0);
    EXPECT_TRUE(returned) << "the program waited for the holder";
}

// A FIFO in place of a hive's file (an unkind user's) is read as an empty
// hive: the read neither blocks the program nor, under the lock, every other.
TEST(Registry, AFifoInPlaceOfTheHiveIsReadAsEmptyWithoutWaiting) {
    q5::test::TempRoots roots;
    fs::create_directories(roots.Registry());
    const std::string hive = roots.Registry() + "/HKEY_CURRENT_USER.reg";
    ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    LONG rc = -1;
    std::thread reader([&] {
        HKEY key = nullptr;
        rc = RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Q5", 0, KEY_READ, &key);
        done = true;
    });
    const bool returned = q5::test::WaitUntil([&] { return done.load(); });
    if (!returned) {
        // Lets a reader that waits for a writer go: it sees the end at once.
        const int fd = ::open(hive.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    reader.join();
    EXPECT_TRUE(returned) << "the read waited for a writer of the FIFO";
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
}
