// The remote API library, loaded by name over a temporary device folder.
#include <platform/codepage.h>
#include <platform/module.h>
#include <platform/rapi_protocol.h>
#include <platform/sync.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(RapiProtocol, SplitsRemotePaths) {
    struct Case {
        std::u16string path;
        bool ok;
        std::vector<std::u16string> parts;
    } cases[] = {
        {u"\\SD_Card\\Korvane\\E1\\x.ini", true, {u"SD_Card", u"Korvane", u"E1", u"x.ini"}},
        {u"\\", true, {}},
        {u"\\a\\\\b/.\\c\\", true, {u"a", u"b", u"c"}},
        {u"\\a\\..\\b", true, {u"b"}},
        {u"\\..\\etc", false, {}},
        {u"\\a\\..\\..\\b", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> parts;
        EXPECT_EQ(q5::rapi::SplitPath(c.path, parts), c.ok) << q5::ToUtf8(c.path);
        if (c.ok) {
            EXPECT_EQ(parts, c.parts) << q5::ToUtf8(c.path);
        }
    }
}

TEST(RapiProtocol, NamesCardsProcessorAndRecords) {
    EXPECT_FALSE(q5::rapi::IsDeviceName(u"a\\b"));
    EXPECT_FALSE(q5::rapi::IsDeviceName(u""));
    EXPECT_TRUE(q5::rapi::IsDeviceName(u"USB HD"));
    EXPECT_EQ(q5::rapi::CardNames(nullptr), std::vector<std::u16string>{u"SD_CARD"});
    EXPECT_EQ(q5::rapi::CardNames(" SD_Card , USB HD,"), (std::vector<std::u16string>{u"SD_Card", u"USB HD"}));
    EXPECT_TRUE(q5::rapi::IsCardName(q5::rapi::CardNames(nullptr), u"sd_card"));
    EXPECT_EQ(q5::rapi::ProcessorType(nullptr), 2336u);
    EXPECT_EQ(q5::rapi::ProcessorType("586"), 586u);
    EXPECT_EQ(q5::rapi::ProcessorType("arm"), 2336u);
    // 1970-01-01 is 116444736000000000 intervals after 1601-01-01.
    const FILETIME t = q5::rapi::FileTimeFromUnix(0, 0);
    EXPECT_EQ((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime, 116444736000000000ull);
    EXPECT_EQ(q5::rapi::EntryAttributes(true, true, true), 0x110u);
    EXPECT_EQ(q5::rapi::EntryAttributes(false, true, false), 0x21u);

    CE_FIND_DATA fd;
    ASSERT_TRUE(q5::rapi::MakeFindData(u"AB", 0x10, 0x100000002ull, FILETIME{3, 4}, fd));
    const auto* b = reinterpret_cast<const unsigned char*>(&fd);
    EXPECT_EQ(b[0], 0x10);
    EXPECT_EQ(b[20], 3); // write time
    EXPECT_EQ(b[28], 1); // size high
    EXPECT_EQ(b[32], 2); // size low
    EXPECT_EQ(b[40], 'A');
    EXPECT_EQ(b[42], 'B');
    EXPECT_EQ(b[44], 0);
    EXPECT_FALSE(q5::rapi::MakeFindData(std::u16string(260, u'x'), 0, 0, FILETIME{}, fd));
}

// The library as a program binds it: by name, call by call.
class RapiLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_roots.Root() + "/device";
        fs::create_directories(m_device);
        ::setenv("Q5_RAPI_ROOT", m_device.c_str(), 1);
        ::unsetenv("Q5_RAPI_PROCESSOR");
        ::unsetenv("Q5_CARDS");
        m_lib = ::LoadLibraryW(u"rapi.dll");
        ASSERT_NE(m_lib, nullptr);
        Bind(init, "CeRapiInitEx");
        Bind(uninit, "CeRapiUninit");
        Bind(rapiError, "CeRapiGetError");
        Bind(lastError, "CeGetLastError");
        Bind(findFirst, "CeFindFirstFile");
        Bind(findNext, "CeFindNextFile");
        Bind(findClose, "CeFindClose");
        Bind(create, "CeCreateFile");
        Bind(read, "CeReadFile");
        Bind(close, "CeCloseHandle");
        Bind(size, "CeGetFileSize");
        Bind(sysInfo, "CeGetSystemInfo");
        Bind(fault, "Q5RapiInjectFault");
        fault(RAPI_FAULT_NONE, 0, 0);
    }
    void TearDown() override {
        if (uninit)
            uninit();
        if (fault)
            fault(RAPI_FAULT_NONE, 0, 0);
        ::unsetenv("Q5_RAPI_ROOT");
        ::unsetenv("Q5_CARDS");
        ::unsetenv("Q5_RAPI_PROCESSOR");
        if (m_lib)
            ::FreeLibrary(m_lib);
    }
    template <class F> void Bind(F& f, const char* name) {
        f = reinterpret_cast<F>(::GetProcAddress(m_lib, name));
        ASSERT_NE(f, nullptr) << name;
    }
    // True when the connection's event was signalled.
    bool Connect() {
        RAPIINIT ri{sizeof(RAPIINIT), 0, -1};
        EXPECT_EQ(init(&ri), S_OK);
        EXPECT_EQ(ri.hrRapiInit, S_OK);
        return ::WaitForSingleObject(RapiInitEvent(ri), 0) == WAIT_OBJECT_0;
    }
    std::vector<std::pair<std::u16string, DWORD>> Find(const std::u16string& pattern) {
        std::vector<std::pair<std::u16string, DWORD>> out;
        CE_FIND_DATA fd{};
        HANDLE h = findFirst(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        do
            out.emplace_back(fd.cFileName, fd.dwFileAttributes);
        while (findNext(h, &fd));
        EXPECT_EQ(lastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(findClose(h));
        return out;
    }
    HANDLE Open(const std::u16string& path) {
        return create(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    }

    q5::test::TempRoots m_roots;
    std::string m_device;
    HMODULE m_lib = nullptr;
    PFN_CeRapiInitEx init = nullptr;
    PFN_CeRapiUninit uninit = nullptr;
    PFN_CeRapiGetError rapiError = nullptr;
    PFN_CeGetLastError lastError = nullptr;
    PFN_CeFindFirstFile findFirst = nullptr;
    PFN_CeFindNextFile findNext = nullptr;
    PFN_CeFindClose findClose = nullptr;
    PFN_CeCreateFile create = nullptr;
    PFN_CeReadFile read = nullptr;
    PFN_CeCloseHandle close = nullptr;
    PFN_CeGetFileSize size = nullptr;
    PFN_CeGetSystemInfo sysInfo = nullptr;
    PFN_Q5RapiInjectFault fault = nullptr;
};

TEST_F(RapiLibrary, SignalsOnlyWhenTheRootCanBeReached) {
    EXPECT_TRUE(Connect());
    uninit();
    ::setenv("Q5_RAPI_ROOT", (m_device + "/absent").c_str(), 1);
    EXPECT_FALSE(Connect());
    CE_FIND_DATA fd{};
    EXPECT_EQ(findFirst(u"\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_NE(rapiError(), S_OK);
    uninit();
    ::setenv("Q5_RAPI_ROOT", m_device.c_str(), 1);
    fault(RAPI_FAULT_NO_SIGNAL, 0, 0);
    EXPECT_FALSE(Connect());
}

TEST_F(RapiLibrary, ListsTheDeviceWithCardsAndWithoutBackslashNames) {
    ::setenv("Q5_CARDS", "SD_Card,USB HD", 1);
    for (const char* d : {"Network", "FlashDisk", "SD_Card", "USB HD", "SD_Card/USB HD"})
        fs::create_directories(m_device + "/" + d);
    WriteFile(m_device + "/SD_Card/Korvane/E1/MetReg.ini", std::string(80, 'm'));
    WriteFile(m_device + "/SD_Card/Korvane/E1/a\\b.ini", "x");
    ASSERT_TRUE(Connect());
    const std::vector<std::pair<std::u16string, DWORD>> top = {
        {u"FlashDisk", 0x10}, {u"Network", 0x10}, {u"SD_Card", 0x110}, {u"USB HD", 0x110}};
    EXPECT_EQ(Find(u"\\*.*"), top);
    // Below the top level a card's name is a plain folder.
    EXPECT_EQ(Find(u"\\sd_card\\usb hd"), (std::vector<std::pair<std::u16string, DWORD>>{{u"USB HD", 0x10}}));
    EXPECT_EQ(Find(u"\\SD_CARD\\KORVANE\\e1\\*.*"),
              (std::vector<std::pair<std::u16string, DWORD>>{{u"MetReg.ini", FILE_ATTRIBUTE_ARCHIVE}}));
    CE_FIND_DATA fd{};
    EXPECT_EQ(findFirst(u"\\SD_Card\\none\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(findFirst(u"\\..\\*.*", &fd), INVALID_HANDLE_VALUE);
}

TEST_F(RapiLibrary, ReadsFilesAndReportsTheSystem) {
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    WriteFile(m_device + "/SD_Card/f.bin", bytes);
    ASSERT_TRUE(Connect());
    HANDLE h = Open(u"\\sd_card\\F.BIN");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD high = 9;
    EXPECT_EQ(size(h, &high), 70000u);
    EXPECT_EQ(high, 0u);
    std::string got(70000, '\0');
    DWORD n = 0;
    ASSERT_TRUE(read(h, got.data(), 65536, &n, nullptr));
    EXPECT_EQ(n, 65536u);
    ASSERT_TRUE(read(h, got.data() + 65536, 65536, &n, nullptr));
    EXPECT_EQ(n, 70000u - 65536u);
    ASSERT_TRUE(read(h, got.data(), 65536, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(close(h));
    EXPECT_FALSE(close(h));

    EXPECT_EQ(Open(u"\\SD_Card\\missing.bin"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(create(u"\\SD_Card\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);

    SYSTEM_INFO si{};
    sysInfo(&si);
    EXPECT_EQ(si.dwProcessorType, 2336u);
    uninit();
    ::setenv("Q5_RAPI_PROCESSOR", "586", 1);
    ASSERT_TRUE(Connect());
    sysInfo(&si);
    EXPECT_EQ(si.dwProcessorType, 586u);
}

// A path is found as spelled or without regard to case, the exact spelling
// first; a folder never opens as a file, however it is spelled; a file
// without its write bit lists as read-only.
TEST_F(RapiLibrary, FindsPathsAsSpelledOrWithoutRegardToCase) {
    const std::string e1 = m_device + "/SD_Card/Korvane/E1";
    WriteFile(e1 + "/DATA/x.bin", "lower");
    WriteFile(e1 + "/DATA/X.bin", "upper!");
    fs::create_directories(e1 + "/DATA/Sub");
    // Read-only is the missing write bit, whoever runs the test.
    fs::permissions(e1 + "/DATA/X.bin", fs::perms::owner_write, fs::perm_options::remove);
    ASSERT_TRUE(Connect());
    struct Case {
        const char16_t* path;
        std::string content; // "" when it does not open
        DWORD error;
    } cases[] = {
        {u"\\SD_Card\\Korvane\\E1\\DATA\\x.bin", "lower", 0},
        {u"\\SD_Card\\Korvane\\E1\\DATA\\X.bin", "upper!", 0},
        {u"\\sd_card\\KORVANE\\e1\\data\\x.bin", "lower", 0},
        {u"/SD_Card/Korvane/E1/DATA/../DATA/./X.bin", "upper!", 0},
        {u"\\SD_Card\\Korvane\\E1\\DATA\\Sub", "", DWORD(ERROR_ACCESS_DENIED)},
        {u"\\sd_card\\korvane\\e1\\data\\SUB", "", DWORD(ERROR_ACCESS_DENIED)},
        {u"\\SD_Card\\Korvane\\E1\\DATA\\y.bin", "", DWORD(ERROR_FILE_NOT_FOUND)},
        {u"\\SD_Card\\Korvane\\E2\\DATA\\x.bin", "", DWORD(ERROR_PATH_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        const std::u16string path(c.path);
        HANDLE h = Open(path);
        if (c.content.empty()) {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << q5::ToUtf8(path);
            EXPECT_EQ(lastError(), c.error) << q5::ToUtf8(path);
            continue;
        }
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << q5::ToUtf8(path);
        char buf[16] = {};
        DWORD n = 0;
        EXPECT_TRUE(read(h, buf, sizeof buf, &n, nullptr));
        EXPECT_EQ(std::string(buf, n), c.content) << q5::ToUtf8(path);
        // The end of the file reads as 0 bytes.
        EXPECT_TRUE(read(h, buf, sizeof buf, &n, nullptr));
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(close(h));
    }
    const std::vector<std::pair<std::u16string, DWORD>> data = {
        {u"Sub", 0x10}, {u"X.bin", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY}, {u"x.bin", FILE_ATTRIBUTE_ARCHIVE}};
    EXPECT_EQ(Find(u"\\SD_Card\\Korvane\\E1\\DATA\\*.*"), data);
    EXPECT_EQ(Find(u"\\sd_card\\korvane\\E1\\Data\\*.*"), data);
}

TEST_F(RapiLibrary, InjectedFaults) {
    WriteFile(m_device + "/f.bin", std::string(100, 'x'));
    ASSERT_TRUE(Connect());
    char buf[100];
    DWORD n = 0;
    HANDLE h = Open(u"\\f.bin");
    fault(RAPI_FAULT_READ_FAILS, 2, ERROR_READ_FAULT);
    EXPECT_TRUE(read(h, buf, 10, &n, nullptr));
    EXPECT_FALSE(read(h, buf, 10, &n, nullptr));
    EXPECT_EQ(lastError(), DWORD(ERROR_READ_FAULT));
    fault(RAPI_FAULT_READ_FAILS, 1, 0);
    EXPECT_FALSE(read(h, buf, 10, &n, nullptr));
    EXPECT_EQ(lastError(), 0u);
    EXPECT_EQ(rapiError(), S_OK);
    fault(RAPI_FAULT_SHORT_READ, 1, 3);
    EXPECT_TRUE(read(h, buf, 50, &n, nullptr));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(read(h, buf, 50, &n, nullptr));
    EXPECT_EQ(n, 50u);

    fault(RAPI_FAULT_LOST_AT_SIZE, 2, 0);
    EXPECT_EQ(size(h, nullptr), 100u);
    EXPECT_EQ(size(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(rapiError(), RAPI_E_LINK_LOST);
    // Lost stays lost.
    EXPECT_EQ(Open(u"\\f.bin"), INVALID_HANDLE_VALUE);
    close(h);
}

} // namespace
