// The link through the real library: loading, connecting, the remote file
// operations and the block copy, with the library's injected faults.
#include "LinkFixture.h"

#include <platform/clock.h>
#include <platform/files.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace link_test;

const std::u16string kNoRapi = u"Не найдена rapi.dll.\nУстановите на Вашем PC ActiveSync";
const std::u16string kNoLink = u" Не удалось установить связь с Zentor Q-5 ";

TEST_F(LinkTest, LoadsFromTheSystemOrWindowsFolderOnce) {
    fs::remove(roots.Drive('C') + "/Windows/System32/rapi.dll");
    EXPECT_FALSE(LoadRapi());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, kNoRapi);
    EXPECT_EQ(boxes.Boxes()[0].owner, nullptr);
    EXPECT_EQ(boxes.Boxes()[0].caption, u"VN4");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));

    PlaceRapi(roots.Drive('C') + "/Windows");
    ASSERT_TRUE(LoadRapi());
    EXPECT_NE(RapiEntryPoint(RAPI_CeRapiInitEx), nullptr);
    EXPECT_NE(RapiEntryPoint(RAPI_CeGetFileSize), nullptr);
    EXPECT_NE(RapiEntryPoint(RAPI_CeGetSystemInfo), nullptr);
    EXPECT_EQ(RapiEntryPoint(RAPI_CeRapiInvoke), nullptr); // not served: stays null
    // A second call does not look for the file again.
    fs::remove(roots.Drive('C') + "/Windows/rapi.dll");
    EXPECT_TRUE(LoadRapi());
    EXPECT_EQ(boxes.Count(), 1u);
    // Connecting and closing unloads it; then the file is missing again.
    ASSERT_TRUE(OpenConnection());
    CloseConnection();
    EXPECT_FALSE(RapiLoaded());
    EXPECT_FALSE(LoadRapi());
}

TEST_F(LinkTest, ConnectsOnceAndKeepsTheLibraryAfterAFailure) {
    ASSERT_TRUE(OpenConnection());
    // Connected: the device is not asked again (it could not answer now).
    ::setenv("Q5_RAPI_ROOT", (device + "/gone").c_str(), 1);
    EXPECT_TRUE(OpenConnection());
    EXPECT_EQ(boxes.Count(), 0u);
    CloseConnection();
    EXPECT_FALSE(RapiConnected());
}

TEST_F(LinkTest, AConnectionNeverSignalledGivesUpAfterFiveSeconds) {
    q5::ManualClock clock;
    q5::SetClock(&clock);
    ::setenv("Q5_RAPI_ROOT", (device + "/gone").c_str(), 1);
    std::atomic<bool> advanced{false};
    std::thread advancer([&] {
        while (clock.Waiters() == 0)
            std::this_thread::yield();
        clock.Advance(4999);
        // Still waiting one millisecond before the limit.
        for (int i = 0; i < 100; ++i)
            std::this_thread::yield();
        EXPECT_EQ(clock.Waiters(), 1u);
        advanced = true;
        clock.Advance(1);
    });
    EXPECT_FALSE(OpenConnection());
    advancer.join();
    q5::SetClock(nullptr);
    EXPECT_TRUE(advanced);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, kNoLink);
    // The library stays loaded and bound; the next attempt connects.
    EXPECT_TRUE(RapiLoaded());
    ::setenv("Q5_RAPI_ROOT", device.c_str(), 1);
    EXPECT_TRUE(OpenConnection());
}

TEST_F(LinkTest, SystemInformationAndTheInstrumentFolder) {
    ASSERT_TRUE(OpenConnection());
    CString text;
    EXPECT_EQ(RemoteGetSystemInfo(text), 2336u);
    EXPECT_EQ(text, CString(u"ProcType 2336, ProcLevel 4, ProcArchitecture 5, ProcRevision 0 "));
    CloseConnection();
    ::setenv("Q5_RAPI_PROCESSOR", "586", 1);
    ASSERT_TRUE(OpenConnection());
    EXPECT_EQ(RemoteGetSystemInfo(text), 586u);
    EXPECT_EQ(RemoteInstrumentFolder(), nullptr);
    SetRemoteStorageCard();
    ASSERT_NE(RemoteInstrumentFolder(), nullptr);
    EXPECT_EQ(CString(RemoteInstrumentFolder()), CString(u"\\SD_Card\\Korvane\\E1"));
}

TEST_F(LinkTest, RemoteFiles) {
    Remote("empty.ini", "");
    Remote("Korvane/E1/MetReg.ini", Pattern(80));
    Remote("Info.txt", Pattern(5000, 3));
    Remote("TwoCanalSetup.ini", std::string("\x01\x02\x03\x04\x07\x05\x09\x08", 8));
    EXPECT_EQ(RemoteFileExists(u"\\SD_Card\\Korvane\\E1\\MetReg.ini"), 80u); // connects itself
    ASSERT_TRUE(RapiConnected());
    EXPECT_EQ(RemoteFileExists(u"\\SD_Card\\empty.ini"), 0u);
    EXPECT_EQ(RemoteGetFileLength(u"\\SD_Card\\empty.ini"), 0u);
    EXPECT_EQ(RemoteGetFileLength(u"\\sd_card\\korvane\\e1\\metreg.INI"), 80u);
    EXPECT_EQ(RemoteGetFileLength(u"\\SD_Card\\missing.ini"), 0xFFFFFFFFu);
    char probe[10];
    EXPECT_EQ(ReadRemoteFile(u"\\SD_Card\\missing.ini", probe, 10), 0u); // absent: an answer, no error
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(main->Take().empty());

    // Reads: the whole request, however long.
    std::string buf(6000, '?');
    EXPECT_EQ(ReadRemoteFile(u"\\SD_Card\\Info.txt", buf.data(), 6000), 5000u);
    EXPECT_EQ(buf.substr(0, 5000), Pattern(5000, 3));
    EXPECT_EQ(buf[5000], '?');
    struct Case {
        DWORD count;
        bool exact, result;
        std::string expected; // the first count bytes after the call
    } cases[] = {
        {100, true, false, std::string(100, '\0')},               // shorter file: zeroed
        {40, true, true, Pattern(80).substr(0, 40)},             // longer file: the first bytes
        {100, false, true, Pattern(80) + std::string(20, '?')},  // not exact: what came
        {80, true, true, Pattern(80)},
    };
    for (const Case& c : cases) {
        std::string b(c.count, '?');
        EXPECT_EQ(ReadRemoteIniFile(u"\\SD_Card\\Korvane\\E1\\MetReg.ini", b.data(), c.count, c.exact), c.result)
            << c.count << c.exact;
        EXPECT_EQ(b, c.expected) << c.count << c.exact;
    }
    BYTE kind = 0, second = 0;
    EXPECT_TRUE(RemoteGetRegFromTwoCanalData(u"\\SD_Card\\TwoCanalSetup.ini", kind, &second));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(second, 9);
    Remote("Short.ini", "123456");
    EXPECT_FALSE(RemoteGetRegFromTwoCanalData(u"\\SD_Card\\Short.ini", kind));

    // Not connected: nothing is asked.
    CloseConnection();
    EXPECT_EQ(RemoteGetFileLength(u"\\SD_Card\\Korvane\\E1\\MetReg.ini"), 0u);
    EXPECT_EQ(ReadRemoteFile(u"\\SD_Card\\Info.txt", buf.data(), 10), 0u);
    EXPECT_EQ(RemoteFileToLocal(u"\\SD_Card\\Info.txt", u"C:\\Local\\x", CREATE_ALWAYS, true), 0u);
}

TEST_F(LinkTest, CopiesInBlocksWithPercentagesAboveOneMegabyte) {
    struct Case {
        std::size_t size;
        std::vector<CString> texts; // the progress window's texts, in order
    } cases[] = {
        {0, {}},
        {1048576, {}},
        {1048577,
         {u"base 6%", u"base 12%", u"base 18%", u"base 25%", u"base 31%", u"base 37%", u"base 43%", u"base 50%",
          u"base 56%", u"base 62%", u"base 68%", u"base 75%", u"base 81%", u"base 87%", u"base 93%", u"base 100%",
          u"base 106%"}},
    };
    ASSERT_TRUE(OpenConnection());
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(c.size) + ".bin";
        Remote(name, Pattern(c.size));
        TextWnd progress(u"base");
        progress.texts.clear();
        const CString remote = CString(u"\\SD_Card\\") + CString(q5::FromUtf8(name).c_str());
        const CString target = CString(u"C:\\Local\\deep\\") + CString(q5::FromUtf8(name).c_str());
        EXPECT_EQ(RemoteFileToLocal(remote, target, CREATE_ALWAYS, true, &progress), DWORD(c.size));
        EXPECT_EQ(ReadFile(local + "/deep/" + name), Pattern(c.size)) << c.size;
        EXPECT_EQ(progress.texts, c.texts) << c.size;
        // Exactly the normal attribute, whatever the file system gave.
        EXPECT_EQ(::GetFileAttributesW(target), DWORD(FILE_ATTRIBUTE_NORMAL)) << c.size;
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// Without a window the library moves a file in blocks of RAPI_KERNEL_BLOCK:
// a file of two blocks and a byte takes the opening, three reads and the
// read that finds its end, and no size query; any of them that fails ends it.
TEST_F(LinkTest, AFailedReadEndsTheCopyWithNothing) {
    const std::size_t size = 2 * std::size_t(RAPI_KERNEL_BLOCK) + 1;
    const std::string bytes = Pattern(size);
    Remote("big.bin", bytes);
    ASSERT_TRUE(OpenConnection());
    InjectFault(RAPI_FAULT_NONE, 0, 0);
    EXPECT_EQ(RemoteFileToLocal(u"\\SD_Card\\big.bin", u"C:\\Local\\big.bin", CREATE_ALWAYS, true), size);
    EXPECT_EQ(Calls(), 5u);
    EXPECT_TRUE(ReadFile(local + "/big.bin") == bytes);
    struct Case {
        int fault;
        DWORD nth, code;
        DWORD result;
        std::size_t errors;
    } cases[] = {
        {RAPI_FAULT_READ_FAILS, 2, ERROR_READ_FAULT, 0, 1},
        {RAPI_FAULT_READ_FAILS, 3, 0, 0, 1}, // no code: ends all the same, and says so
        {RAPI_FAULT_READ_FAILS, 4, ERROR_READ_FAULT, 0, 1}, // at the end
        {RAPI_FAULT_SHORT_READ, 2, 100, DWORD(size), 0},
    };
    for (const Case& c : cases) {
        InjectFault(c.fault, c.nth, c.code);
        EXPECT_EQ(RemoteFileToLocal(u"\\SD_Card\\big.bin", u"C:\\Local\\big.bin", CREATE_ALWAYS, true), c.result)
            << c.fault << " " << c.nth;
        const auto errors = main->Take();
        EXPECT_EQ(errors.size(), c.errors) << c.fault << " " << c.nth;
        if (!errors.empty()) {
            EXPECT_NE(errors[0].Find(u"\\SD_Card\\big.bin"), -1);
        }
        // A copy that fails leaves the whole earlier copy as it was, and
        // nothing beside it.
        EXPECT_TRUE(ReadFile(local + "/big.bin") == bytes) << c.fault << " " << c.nth;
        EXPECT_EQ(FilesBelow(local), std::set<std::string>{"big.bin"}) << c.fault << " " << c.nth;
    }
    // A missing remote file makes no local file.
    EXPECT_EQ(RemoteFileToLocal(u"\\SD_Card\\none.bin", u"C:\\Local\\none.bin", CREATE_ALWAYS, true), 0u);
    EXPECT_FALSE(fs::exists(local + "/none.bin"));
    EXPECT_EQ(main->Take().size(), 1u);
    // A local file that cannot be created (a folder stands there) ends it.
    fs::create_directories(local + "/blocked.bin");
    EXPECT_EQ(RemoteFileToLocal(u"\\SD_Card\\big.bin", u"C:\\Local\\blocked.bin", CREATE_ALWAYS, true), 0u);
    const auto errors = main->Take();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find(u"C:\\Local\\blocked.bin"), -1);
    // Without reporting, nothing is said.
    EXPECT_EQ(RemoteFileToLocal(u"\\SD_Card\\none.bin", u"C:\\Local\\none.bin", CREATE_ALWAYS, false), 0u);
    EXPECT_TRUE(main->Take().empty());
}

using LinkDeathTest = LinkTest;

TEST_F(LinkDeathTest, ALinkLostDuringASizeQueryEndsTheProcessWithCode9) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Remote("f.bin", "x");
    EXPECT_EXIT(
        {
            if (!OpenConnection())
                std::_Exit(1);
            InjectFault(RAPI_FAULT_LOST_AT_SIZE, 2, 0);
            if (RemoteGetFileLength(u"\\SD_Card\\f.bin") != 1)
                std::_Exit(2);
            RemoteGetFileLength(u"\\SD_Card\\f.bin");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(9), "");
}

} // namespace
