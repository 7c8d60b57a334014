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
#include <functional>
#include <iterator>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks the remote API at two levels. The RapiProtocol tests call the path, record, open-mode and
// registry-text functions directly. The RapiLibrary tests load the library by name over a
// temporary device folder, named to it through Q5_RAPI_ROOT, and must connect before a call can
// reach that folder. They prepare and inspect the folder with plain Linux and filesystem calls,
// then compare what the library returned with the two error channels: CeGetLastError for the
// device and CeRapiGetError for the link. Q5RapiInjectFault arms failures that a healthy folder
// would not produce.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the library looks. An existing file is replaced.
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as empty text here; Slurp tells the two apart.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a file, or "<none>" when it cannot be opened.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joins both halves, so that times compare as one number of 100-ns steps.
std::uint64_t Ticks(FILETIME t) {
    return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Covers mixed and doubled separators, "." and a trailing backslash, and the two ways of climbing
// above the root: at once, and after taking back the only part.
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
        // The parts are compared only for paths that split; a refused path promises nothing about
        // them.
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
    // The blank inside "USB HD" stays, the outer ones go, and the trailing comma adds no card.
    EXPECT_EQ(q5::rapi::CardNames(" SD_Card , USB HD,"), (std::vector<std::u16string>{u"SD_Card", u"USB HD"}));
    EXPECT_TRUE(q5::rapi::IsCardName(q5::rapi::CardNames(nullptr), u"sd_card"));
    // 2336 is the fallback, RAPI_PROCESSOR_ARM920, given for a missing setting and for one that is
    // no number.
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
    // Reading by byte offset pins the record's layout, not just its field names. Four bytes of
    // attributes and two 8-byte times put the write time at 20, and the sizes follow at 28 and 32.
    // The size 0x100000002 must split into high 1 and low 2.
    const auto* b = reinterpret_cast<const unsigned char*>(&fd);
    EXPECT_EQ(b[0], 0x10);
    EXPECT_EQ(b[20], 3); // write time
    EXPECT_EQ(b[28], 1); // size high
    EXPECT_EQ(b[32], 2); // size low
    EXPECT_EQ(b[40], 'A');
    EXPECT_EQ(b[42], 'B');
    EXPECT_EQ(b[44], 0);
    // 260 characters would leave no room for the terminator.
    EXPECT_FALSE(q5::rapi::MakeFindData(std::u16string(260, u'x'), 0, 0, FILETIME{}, fd));
}

// The library as a program binds it: by name, call by call.
class RapiLibrary : public ::testing::Test {
protected:
    // Sets up an empty device and binds the calls, but does not connect: a test fills the folder
    // or changes the variables first and then calls Connect. The card and processor variables are
    // removed so that the defaults apply whatever the caller's environment holds.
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
        Bind(write, "CeWriteFile");
        Bind(setTime, "CeSetFileTime");
        Bind(setAttributes, "CeSetFileAttributes");
        Bind(deleteFile, "CeDeleteFile");
        Bind(createDir, "CeCreateDirectory");
        Bind(removeDir, "CeRemoveDirectory");
        Bind(moveFile, "CeMoveFile");
        Bind(regOpen, "CeRegOpenKeyEx");
        Bind(regQuery, "CeRegQueryValueEx");
        Bind(regClose, "CeRegCloseKey");
        Bind(readTo, "Q5RapiReadFileTo");
        Bind(attributes, "CeGetFileAttributes");
        // Starts the test with no fault armed and the call count at zero.
        fault(RAPI_FAULT_NONE, 0, 0);
    }
    // Runs even when SetUp stopped at a failed assertion, so the pointers and the module are
    // tested first. The library is freed last, because uninit and fault point into it.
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
    // The pointer type comes from the member passed in, so its PFN_ declaration alone decides the
    // signature. A failed ASSERT leaves only Bind, and SetUp goes on to the next name.
    template <class F> void Bind(F& f, const char* name) {
        f = reinterpret_cast<F>(::GetProcAddress(m_lib, name));
        ASSERT_NE(f, nullptr) << name;
    }
    // True when the connection's event was signalled.
    bool Connect() {
        // The result field starts at -1, so the S_OK expected below must have been written by the
        // library.
        RAPIINIT ri{sizeof(RAPIINIT), 0, -1};
        EXPECT_EQ(init(&ri), S_OK);
        EXPECT_EQ(ri.hrRapiInit, S_OK);
        // A wait of 0 does not block: the event must already be signalled when init returns.
        return ::WaitForSingleObject(RapiInitEvent(ri), 0) == WAIT_OBJECT_0;
    }
    // Lists names and attributes in the order the library gives them. A search that does not start
    // returns an empty list, so tests that care about the reason call findFirst themselves.
    std::vector<std::pair<std::u16string, DWORD>> Find(const std::u16string& pattern) {
        std::vector<std::pair<std::u16string, DWORD>> out;
        CE_FIND_DATA fd{};
        HANDLE h = findFirst(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        // The first entry arrives with findFirst, so it is stored before findNext is asked. The
        // search must end with ERROR_NO_MORE_FILES, and not with some other failure that would cut
        // the list short.
        do
            out.emplace_back(fd.cFileName, fd.dwFileAttributes);
        while (findNext(h, &fd));
        EXPECT_EQ(lastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(findClose(h));
        return out;
    }
    // Shares reading only, so while this handle is open a writer is refused; some tests depend on
    // that.
    HANDLE Open(const std::u16string& path) {
        return create(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    }

    // The device is a subfolder of this root, which lets tests place files beside the device and
    // yet outside it.
    q5::test::TempRoots m_roots;
    std::string m_device;
    HMODULE m_lib = nullptr;
    // The pointers start null so that TearDown can tell which were bound.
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
    PFN_CeWriteFile write = nullptr;
    PFN_CeSetFileTime setTime = nullptr;
    PFN_CeSetFileAttributes setAttributes = nullptr;
    PFN_CeDeleteFile deleteFile = nullptr;
    PFN_CeCreateDirectory createDir = nullptr;
    PFN_CeRemoveDirectory removeDir = nullptr;
    PFN_CeMoveFile moveFile = nullptr;
    PFN_CeRegOpenKeyEx regOpen = nullptr;
    PFN_CeRegQueryValueEx regQuery = nullptr;
    PFN_CeRegCloseKey regClose = nullptr;
    PFN_Q5RapiReadFileTo readTo = nullptr;
    PFN_CeGetFileAttributes attributes = nullptr;
};

TEST_F(RapiLibrary, SignalsOnlyWhenTheRootCanBeReached) {
    EXPECT_TRUE(Connect());
    uninit();
    ::setenv("Q5_RAPI_ROOT", (m_device + "/absent").c_str(), 1);
    // Connect still expects S_OK from init here: an unreachable root shows only in the event that
    // stays unsignalled, and then in the link error of the next call.
    EXPECT_FALSE(Connect());
    CE_FIND_DATA fd{};
    EXPECT_EQ(findFirst(u"\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_NE(rapiError(), S_OK);
    uninit();
    ::setenv("Q5_RAPI_ROOT", m_device.c_str(), 1);
    // The root is reachable again, so only the armed fault can hold back the signal.
    fault(RAPI_FAULT_NO_SIGNAL, 0, 0);
    EXPECT_FALSE(Connect());
}

// A name the device cannot serve as it is (a backslash in it) is listed
// marked with U+FFFD, so that a copy can name it; it opens nothing.
TEST_F(RapiLibrary, ListsTheDeviceWithCardsAndMarksBackslashNames) {
    ::setenv("Q5_CARDS", "SD_Card,USB HD", 1);
    for (const char* d : {"Network", "FlashDisk", "SD_Card", "USB HD", "SD_Card/USB HD"})
        fs::create_directories(m_device + "/" + d);
    WriteFile(m_device + "/SD_Card/Korvane/E1/MetReg.ini", std::string(80, 'm'));
    // On Linux this is one file whose name contains a backslash, not a folder "a".
    WriteFile(m_device + "/SD_Card/Korvane/E1/a\\b.ini", "x");
    ASSERT_TRUE(Connect());
    // The order is by name, not by creation, since Network was made first. The two names in
    // Q5_CARDS carry the card bit 0x100.
    const std::vector<std::pair<std::u16string, DWORD>> top = {
        {u"FlashDisk", 0x10}, {u"Network", 0x10}, {u"SD_Card", 0x110}, {u"USB HD", 0x110}};
    EXPECT_EQ(Find(u"\\*.*"), top);
    // Below the top level a card's name is a plain folder.
    EXPECT_EQ(Find(u"\\sd_card\\usb hd"), (std::vector<std::pair<std::u16string, DWORD>>{{u"USB HD", 0x10}}));
    // Found in any case, listed as stored. The literal is split after \xFFFD because a hex escape
    // takes in every hex digit that follows, and the "b" is one.
    EXPECT_EQ(Find(u"\\SD_CARD\\KORVANE\\e1\\*.*"),
              (std::vector<std::pair<std::u16string, DWORD>>{{u"MetReg.ini", FILE_ATTRIBUTE_ARCHIVE},
                                                            {u"a\xFFFD" u"b.ini", FILE_ATTRIBUTE_ARCHIVE}}));
    EXPECT_EQ(Open(u"\\SD_Card\\Korvane\\E1\\a\xFFFD" u"b.ini"), INVALID_HANDLE_VALUE);
    CE_FIND_DATA fd{};
    // A missing folder on the way gives ERROR_PATH_NOT_FOUND, unlike a missing last name.
    EXPECT_EQ(findFirst(u"\\SD_Card\\none\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(findFirst(u"\\..\\*.*", &fd), INVALID_HANDLE_VALUE);
}

TEST_F(RapiLibrary, ReadsFilesAndReportsTheSystem) {
    // 70000 bytes need more than one 65536-byte read: the second returns 4464 and the third 0,
    // which marks the end.
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    WriteFile(m_device + "/SD_Card/f.bin", bytes);
    ASSERT_TRUE(Connect());
    HANDLE h = Open(u"\\sd_card\\F.BIN");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Preset to a wrong value, so that the 0 expected below must come from the call.
    DWORD high = 9;
    EXPECT_EQ(size(h, &high), 70000u);
    EXPECT_EQ(high, 0u);
    std::string got(70000, '\0');
    DWORD n = 0;
    ASSERT_TRUE(read(h, got.data(), 65536, &n, nullptr));
    EXPECT_EQ(n, 65536u);
    ASSERT_TRUE(read(h, got.data() + 65536, 65536, &n, nullptr));
    EXPECT_EQ(n, 70000u - 65536u);
    // Reads at the start of the buffer on purpose: a read at the end of the file must leave the
    // bytes already there alone, as the comparison below shows.
    ASSERT_TRUE(read(h, got.data(), 65536, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(close(h));
    // A closed handle is refused when closed again.
    EXPECT_FALSE(close(h));

    EXPECT_EQ(Open(u"\\SD_Card\\missing.bin"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A reader that does not share writing keeps writers out.
    HANDLE reader = Open(u"\\SD_Card\\f.bin");
    EXPECT_EQ(create(u"\\SD_Card\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(close(reader));

    SYSTEM_INFO si{};
    sysInfo(&si);
    EXPECT_EQ(si.dwProcessorType, 2336u);
    // The new processor value is checked only after a fresh connection.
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
    // Two files that differ in case only, so the test needs a folder on a case-sensitive file
    // system. Their contents differ to show which one was opened.
    WriteFile(e1 + "/DATA/x.bin", "lower");
    WriteFile(e1 + "/DATA/X.bin", "upper!");
    fs::create_directories(e1 + "/DATA/Sub");
    // Read-only is the missing write bit, whoever runs the test.
    fs::permissions(e1 + "/DATA/X.bin", fs::perms::owner_write, fs::perm_options::remove);
    ASSERT_TRUE(Connect());
    // The exact spelling of the last name wins even when the folders above are spelled in another
    // case, as in the "sd_card" row that reads "lower". A missing last name and a missing folder
    // give different errors.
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
    // The same list is expected for both spellings of the folder: ordered by name, upper case
    // before lower, with the read-only bit on the file that lost its write bit.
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
    // The second argument says which matching call fails, counted from the arming: the first read
    // passes and the second fails with the code given third.
    fault(RAPI_FAULT_READ_FAILS, 2, ERROR_READ_FAULT);
    EXPECT_TRUE(read(h, buf, 10, &n, nullptr));
    EXPECT_FALSE(read(h, buf, 10, &n, nullptr));
    EXPECT_EQ(lastError(), DWORD(ERROR_READ_FAULT));
    // With code 0 the read fails while both channels report no error, so a caller must go by the
    // result and not by the codes.
    fault(RAPI_FAULT_READ_FAILS, 1, 0);
    EXPECT_FALSE(read(h, buf, 10, &n, nullptr));
    EXPECT_EQ(lastError(), 0u);
    EXPECT_EQ(rapiError(), S_OK);
    // The short read strikes once: 3 bytes of 50, then a full 50. The 100-byte file is long
    // enough, as the successful reads take 10 + 3 + 50 = 63.
    fault(RAPI_FAULT_SHORT_READ, 1, 3);
    EXPECT_TRUE(read(h, buf, 50, &n, nullptr));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(read(h, buf, 50, &n, nullptr));
    EXPECT_EQ(n, 50u);

    // The first size call passes and the second loses the link, which shows on the link channel
    // and not as a device error.
    fault(RAPI_FAULT_LOST_AT_SIZE, 2, 0);
    EXPECT_EQ(size(h, nullptr), 100u);
    EXPECT_EQ(size(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(rapiError(), RAPI_E_LINK_LOST);
    // Lost stays lost.
    EXPECT_EQ(Open(u"\\f.bin"), INVALID_HANDLE_VALUE);
    close(h);
}

// The read into a local file moves what CeReadFile reads, at the local
// file's position, through a file, a pipe (no kernel copy into it) and a
// descriptor that cannot be written; the injected read faults apply.
TEST_F(RapiLibrary, ReadsBlocksIntoALocalFile) {
    std::string bytes(150000, '\0');
    // i * 13 alone repeats every 256 bytes, which would make the 65536-byte blocks alike. The i /
    // 251 term shifts the pattern, so a swapped or repeated block would show.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 + i / 251);
    WriteFile(m_device + "/SD_Card/f.bin", bytes);
    ASSERT_TRUE(Connect());
    const std::string local = m_roots.Root() + "/local.bin";
    const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Moves the descriptor to position 4. The blocks must follow there, and writing from the start
    // would destroy "head".
    ASSERT_EQ(::write(fd, "head", 4), 4);
    HANDLE h = Open(u"\\SD_Card\\F.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << lastError();
    DWORD n = 9;
    std::vector<DWORD> blocks;
    do {
        ASSERT_TRUE(readTo(h, fd, 65536, &n)) << lastError();
        blocks.push_back(n);
    } while (n != 0);
    // 150000 bytes come as two full blocks and 18928 more. The closing 0 is the end of the file,
    // reported as a success.
    EXPECT_EQ(blocks, (std::vector<DWORD>{65536, 65536, 150000 - 131072, 0}));
    ::close(fd);
    EXPECT_EQ(ReadAll(local), "head" + bytes);

    // A pipe takes the block too; injected faults as CeReadFile's.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    close(h);
    // Opened anew to read from the start again, since the first handle stands at the end of the
    // file.
    h = Open(u"\\SD_Card\\f.bin");
    fault(RAPI_FAULT_SHORT_READ, 1, 3);
    ASSERT_TRUE(readTo(h, pipe[1], 100, &n));
    EXPECT_EQ(n, 3u);
    char got[3] = {};
    ASSERT_EQ(::read(pipe[0], got, 3), 3);
    EXPECT_EQ(std::string(got, 3), bytes.substr(0, 3));
    fault(RAPI_FAULT_READ_FAILS, 1, ERROR_READ_FAULT);
    EXPECT_FALSE(readTo(h, pipe[1], 100, &n));
    // n held 3 from the read before, so the 0 must have been set by the failing call.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(lastError(), DWORD(ERROR_READ_FAULT));
    ::close(pipe[0]);
    ::close(pipe[1]);

    // The local side's failure is told apart from the device's.
    const int readOnly = ::open(local.c_str(), O_RDONLY);
    // The device side could deliver the bytes; the descriptor is open for reading only, and that
    // gives ERROR_WRITE_FAULT.
    EXPECT_FALSE(readTo(h, readOnly, 100, &n));
    EXPECT_EQ(lastError(), DWORD(ERROR_WRITE_FAULT));
    ::close(readOnly);
    EXPECT_FALSE(readTo(h, -1, 100, &n));
    EXPECT_EQ(lastError(), DWORD(ERROR_INVALID_HANDLE));
    close(h);
    // The descriptor is now the standard output, so the refusal concerns the device handle, which
    // was closed just before.
    EXPECT_FALSE(readTo(h, 1, 100, &n));
    EXPECT_EQ(lastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(RapiProtocol, PlansOpeningsByCreationMode) {
    // The column error refuses the opening, while found is the code left by one that succeeds. So
    // 80 stands in the first for CREATE_NEW and 183 in the second for CREATE_ALWAYS and
    // OPEN_ALWAYS. Modes 0 and 6 lie outside the valid range and give 87.
    struct Case {
        DWORD mode;
        bool exists;
        DWORD error;
        bool create, truncate;
        DWORD found;
    } cases[] = {
        {CREATE_NEW, false, 0, true, false, 0},
        {CREATE_NEW, true, 80, false, false, 0},
        {CREATE_ALWAYS, false, 0, true, false, 0},
        {CREATE_ALWAYS, true, 0, false, true, 183},
        {OPEN_EXISTING, false, 2, false, false, 0},
        {OPEN_EXISTING, true, 0, false, false, 0},
        {OPEN_ALWAYS, false, 0, true, false, 0},
        {OPEN_ALWAYS, true, 0, false, false, 183},
        {TRUNCATE_EXISTING, false, 2, false, false, 0},
        {TRUNCATE_EXISTING, true, 0, false, true, 0},
        {0, true, 87, false, false, 0},
        {6, false, 87, false, false, 0},
    };
    for (const Case& c : cases) {
        const q5::rapi::OpenPlan p = q5::rapi::PlanOpen(c.mode, c.exists);
        const std::string at = std::to_string(c.mode) + (c.exists ? " exists" : " missing");
        EXPECT_EQ(p.error, c.error) << at;
        EXPECT_EQ(p.create, c.create) << at;
        EXPECT_EQ(p.truncate, c.truncate) << at;
        EXPECT_EQ(p.foundError, c.found) << at;
    }
}

TEST(RapiProtocol, ParsesTheRegistryHiveAndConvertsTimes) {
    // Mixes both line ends with faulty lines. "Bad" has nine digits where a dword takes eight. The
    // name opened at "Broken" closes only before x, so no "=" follows it. "[Unclosed" is no
    // header, and "Lost" below it belongs to no key.
    const std::string text = "; registry hive\r\n"
                             "[Software\\Zentor\\Q5]\r\n"
                             "\"Version\"=dword:0000020a\n"
                             "\"Name\"=sz:\"E1 \\\"Q\\\\5\\\"\"\n"
                             "\"Raw\"=hex(3):01,ff,10\n"
                             "\"Big\"=qword:0102030405060708\n"
                             "\"Bad\"=dword:123456789\n"
                             "\"Broken=sz:\"x\"\n"
                             "[Software\\Zentor Tools]\n"
                             "\"\"=sz:\"default\"\n"
                             "[Unclosed\n"
                             "\"Lost\"=dword:00000001\n";
    const q5::rapi::Hive hive = q5::rapi::ParseHive(text);
    const auto& key = hive.at(q5::rapi::FoldKeyPath(u"\\software\\ZENTOR\\q5\\"));
    // Version, Name, Raw and Big remain; the two faulty lines add nothing.
    ASSERT_EQ(key.size(), 4u);
    EXPECT_EQ(key.at(q5::rapi::FoldKeyPath(u"big")).data, (std::vector<BYTE>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(key.at(q5::rapi::FoldKeyPath(u"VERSION")).type, DWORD(REG_DWORD));
    EXPECT_EQ(key.at(q5::rapi::FoldKeyPath(u"VERSION")).data, (std::vector<BYTE>{0x0a, 0x02, 0, 0}));
    const std::u16string name = u"E1 \"Q\\5\"";
    // Room for the two zero bytes of the terminator, which the stored value includes.
    std::vector<BYTE> sz((name.size() + 1) * 2, 0);
    std::memcpy(sz.data(), name.data(), name.size() * 2);
    EXPECT_EQ(key.at(q5::rapi::FoldKeyPath(u"name")).data, sz);
    EXPECT_EQ(key.at(q5::rapi::FoldKeyPath(u"raw")).type, 3u);
    EXPECT_EQ(key.at(q5::rapi::FoldKeyPath(u"raw")).data, (std::vector<BYTE>{1, 0xff, 0x10}));
    EXPECT_EQ(hive.count(q5::rapi::FoldKeyPath(u"unclosed")), 0u);
    // A key above a stored key exists, even where a sibling such as
    // "Zentor Tools" sorts between them.
    EXPECT_TRUE(q5::rapi::HiveHasKey(hive, q5::rapi::FoldKeyPath(u"Software\\Zentor")));
    EXPECT_TRUE(q5::rapi::HiveHasKey(hive, q5::rapi::FoldKeyPath(u"")));
    // "Zent" is only the beginning of a name and not a whole part, so it is no key. The next line
    // asks below a stored key, where nothing is stored.
    EXPECT_FALSE(q5::rapi::HiveHasKey(hive, q5::rapi::FoldKeyPath(u"Software\\Zent")));
    EXPECT_FALSE(q5::rapi::HiveHasKey(hive, q5::rapi::FoldKeyPath(u"Software\\Zentor\\Q5\\x")));

    // The time before 1970 tests the rounding: -1 s and 123456700 ns is 8765433 steps before 1970,
    // and must come back as -1 and not as 0 with a negative rest. The nanoseconds are a multiple
    // of 100, so nothing is lost on the way.
    for (std::int64_t sec : {std::int64_t(0), std::int64_t(1700000000), std::int64_t(-1)}) {
        std::int64_t back = 0;
        std::uint32_t ns = 0;
        q5::rapi::UnixFromFileTime(q5::rapi::FileTimeFromUnix(sec, 123456700), back, ns);
        EXPECT_EQ(back, sec);
        EXPECT_EQ(ns, 123456700u);
    }
}

// Every creation mode against a file that exists and one that does not:
// whether it opens, the device error it leaves, and the file afterwards.
TEST_F(RapiLibrary, CreationModesAsATable) {
    ASSERT_TRUE(Connect());
    struct Case {
        DWORD mode;
        bool exists;
        // Separate from error because CREATE_ALWAYS and OPEN_ALWAYS on an existing file open it
        // and still leave 183.
        bool opens;
        DWORD error;
        std::string after; // the file's bytes after "new" was written on success
    } cases[] = {
        {CREATE_NEW, false, true, 0, "new"},
        {CREATE_NEW, true, false, 80, "old file"},
        {CREATE_ALWAYS, false, true, 0, "new"},
        {CREATE_ALWAYS, true, true, 183, "new"},
        {OPEN_EXISTING, false, false, 2, "<none>"},
        {OPEN_EXISTING, true, true, 0, "new file"},
        {OPEN_ALWAYS, false, true, 0, "new"},
        {OPEN_ALWAYS, true, true, 183, "new file"},
        {TRUNCATE_EXISTING, false, false, 2, "<none>"},
        {TRUNCATE_EXISTING, true, true, 0, "new"},
    };
    const std::string file = m_device + "/SD_Card/Mode.bin";
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.mode) + (c.exists ? " exists" : " missing");
        // Both spellings are removed, because a row that creates the file leaves it as MODE.BIN,
        // and the next row would find it.
        fs::remove(file);
        fs::remove(m_device + "/SD_Card/MODE.BIN");
        if (c.exists)
            WriteFile(file, "old file");
        else
            fs::create_directories(fs::path(file).parent_path());
        // The name is found without regard to case, as the device does.
        HANDLE h = create(u"\\sd_card\\MODE.BIN", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, c.mode,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << at;
        EXPECT_EQ(lastError(), c.error) << at;
        EXPECT_EQ(rapiError(), S_OK) << at;
        if (h != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            // Writing starts at position 0: over "old file" it gives "new file" where the mode
            // keeps the content, and "new" where it truncates.
            EXPECT_TRUE(write(h, "new", 3, &n, nullptr)) << at;
            EXPECT_EQ(n, 3u);
            EXPECT_TRUE(close(h));
        }
        EXPECT_EQ(Slurp(c.exists || !c.opens ? file : m_device + "/SD_Card/MODE.BIN"), c.after) << at;
    }
    // Only one spelling was ever made.
    EXPECT_EQ(Find(u"\\SD_Card\\*.*").size(), 1u);
}

// A second opening of a held file, as a table of both sides' access and
// sharing; a held file can be neither deleted nor moved.
TEST_F(RapiLibrary, ShareModesAsATable) {
    WriteFile(m_device + "/SD_Card/held.bin", "held");
    ASSERT_TRUE(Connect());
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    // Sharing is judged in both directions. In the third row the holder reads and shares both, and
    // the newcomer writes and shares reading, so it opens. In the last row the newcomer does not
    // share the writing that the holder already has, so it fails.
    struct Case {
        DWORD heldAccess, heldShare, access, share;
        bool opens;
    } cases[] = {
        {R, SR, R, SR, true},       {R, SR, W, SR | SW, false}, {R, SR | SW, W, SR, true},
        {R, SR | SW, W, SR | SW, true}, {W, SW, W, SW, true},   {W, SW, R, SR | SW, false},
        {W, 0, R, SR | SW, false},  {R, 0, R, SR, false},       {W, SR, R, SR | SW, true},
        {R | W, SR | SW, R | W, SR | SW, true}, {R | W, SR | SW, R | W, SR, false},
    };
    for (const Case& c : cases) {
        // Shifting by 30 leaves the two top access bits for the message: 2 is read, 1 is write, 3
        // is both.
        const std::string at = std::to_string(c.heldAccess >> 30) + "/" + std::to_string(c.heldShare) + " then " +
                               std::to_string(c.access >> 30) + "/" + std::to_string(c.share);
        HANDLE held = create(u"\\SD_Card\\held.bin", c.heldAccess, c.heldShare, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << at;
        // The other spelling must lead to the same held file, or the sharing check would see a
        // file nobody holds.
        HANDLE h = create(u"\\SD_Card\\HELD.bin", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << at;
        EXPECT_EQ(lastError(), c.opens ? 0u : DWORD(ERROR_SHARING_VIOLATION)) << at;
        if (h != INVALID_HANDLE_VALUE)
            close(h);
        // The second handle is closed by now, so the first one alone must block deleting and
        // moving, whatever sharing it granted.
        EXPECT_FALSE(deleteFile(u"\\SD_Card\\held.bin")) << at;
        EXPECT_EQ(lastError(), DWORD(ERROR_SHARING_VIOLATION)) << at;
        EXPECT_FALSE(moveFile(u"\\SD_Card\\held.bin", u"\\SD_Card\\moved.bin")) << at;
        EXPECT_EQ(lastError(), DWORD(ERROR_SHARING_VIOLATION)) << at;
        EXPECT_TRUE(close(held));
    }
    // The refused calls left the file as it was, and closing the last handle released it, so it
    // can be deleted.
    EXPECT_EQ(Slurp(m_device + "/SD_Card/held.bin"), "held");
    EXPECT_TRUE(deleteFile(u"\\SD_Card\\held.bin"));
}

TEST_F(RapiLibrary, WritesFilesWithTheirSizeAndTimes) {
    fs::create_directories(m_device + "/SD_Card");
    ASSERT_TRUE(Connect());
    HANDLE h = create(u"\\SD_Card\\big.bin", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string block(4194304, '\0');
    // The i / 4096 term changes the pattern from one 4096-byte piece to the next, so a piece lost
    // or misplaced within the large write would show in the comparison at the end.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 13 + i / 4096);
    DWORD n = 0;
    ASSERT_TRUE(write(h, block.data(), DWORD(block.size()), &n, nullptr));
    EXPECT_EQ(n, block.size());
    ASSERT_TRUE(write(h, block.data(), 1000, &n, nullptr));
    EXPECT_EQ(n, 1000u);
    DWORD high = 7;
    EXPECT_EQ(size(h, &high), 4194304u + 1000u);
    EXPECT_EQ(high, 0u);
    // Times in 100-ns steps since 1601, each different.
    const FILETIME created{0x11111100, 0x01d00000}, accessed{0x22222200, 0x01d10000}, written{0x33333300, 0x01d20000};
    // Set after the last write, because a later write would move the file's write time. Closing
    // the handle must leave the times as set.
    EXPECT_TRUE(setTime(h, &created, &accessed, &written));
    EXPECT_TRUE(close(h));

    CE_FIND_DATA fd{};
    HANDLE f = findFirst(u"\\SD_Card\\big.bin", &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    findClose(f);
    // Linux offers no call to set a file's creation time, yet the value given must come back here,
    // distinct from the other two.
    EXPECT_EQ(Ticks(fd.ftCreationTime), Ticks(created));
    EXPECT_EQ(Ticks(fd.ftLastAccessTime), Ticks(accessed));
    EXPECT_EQ(Ticks(fd.ftLastWriteTime), Ticks(written));
    EXPECT_EQ(fd.nFileSizeLow, 4194304u + 1000u);
    // The write time is the file's own, as Linux sees it:
    // 0x01d2000033333300 intervals since 1601.
    struct stat st{};
    ASSERT_EQ(::stat((m_device + "/SD_Card/big.bin").c_str(), &st), 0);
    // Subtracting the steps from 1601 to 1970 and dividing by 10000000 gives Unix seconds.
    EXPECT_EQ(std::int64_t(st.st_mtim.tv_sec), std::int64_t((0x01d2000033333300ull - 116444736000000000ull) / 10000000));
    EXPECT_EQ(Slurp(m_device + "/SD_Card/big.bin"), block + block.substr(0, 1000));

    // A handle opened for reading neither writes nor sets times.
    HANDLE r = Open(u"\\SD_Card\\big.bin");
    EXPECT_FALSE(write(r, "x", 1, &n, nullptr));
    EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(setTime(r, &created, &accessed, &written));
    EXPECT_TRUE(close(r));
    // The same write fails for another reason once the handle is closed: first access denied, now
    // an invalid handle.
    EXPECT_FALSE(write(r, "x", 1, &n, nullptr));
    EXPECT_EQ(lastError(), DWORD(ERROR_INVALID_HANDLE));
}

// The room of the storage: what the file system has, or what a test left;
// writes past it fail as on a full card, and deleting gives room back.
TEST_F(RapiLibrary, ReportsAndKeepsTheRoomOfTheStorage) {
    auto room = reinterpret_cast<PFN_CeGetDiskFreeSpaceEx>(::GetProcAddress(m_lib, "CeGetDiskFreeSpaceEx"));
    ASSERT_NE(room, nullptr);
    fs::create_directories(m_device + "/SD_Card");
    ASSERT_TRUE(Connect());
    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(room(u"\\SD_Card", &available, &total, &free));
    EXPECT_GT(available.QuadPart, 0u);
    EXPECT_GE(total.QuadPart, available.QuadPart);
    EXPECT_FALSE(room(u"\\Missing\\x", &available, &total, &free));

    // Sets the room left to 1000 bytes in place of what the file system reports, so the sums below
    // are exact.
    fault(RAPI_FAULT_ROOM, 0, 1000);
    ASSERT_TRUE(room(u"\\SD_Card", &available, nullptr, &free));
    EXPECT_EQ(available.QuadPart, 1000u);
    DWORD error = 0;
    // Creates or empties a file and writes one block. The error is saved before the close, as a
    // later call may replace it.
    const auto put = [&](const char16_t* path, DWORD bytes, DWORD& done) {
        HANDLE h = create(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        const std::string block(bytes, 'b');
        const BOOL ok = write(h, block.data(), bytes, &done, nullptr);
        error = lastError();
        close(h);
        return ok;
    };
    DWORD done = 0;
    EXPECT_TRUE(put(u"\\SD_Card\\a.bin", 600, done));
    // 400 of the 1000 bytes are left after a.bin, so the write stores 400 of 600, reports that
    // count and fails.
    EXPECT_FALSE(put(u"\\SD_Card\\b.bin", 600, done));
    EXPECT_EQ(error, DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(done, 400u);
    ASSERT_TRUE(room(u"\\SD_Card", &available, nullptr, nullptr));
    EXPECT_EQ(available.QuadPart, 0u);
    // Deleting and rewriting give the old bytes back.
    EXPECT_TRUE(deleteFile(u"\\SD_Card\\a.bin"));
    // Deleting a.bin returns 600 bytes and emptying b.bin returns its 400, which together is just
    // enough for 1000.
    EXPECT_TRUE(put(u"\\SD_Card\\b.bin", 1000, done));
    ASSERT_TRUE(room(u"\\SD_Card", &available, nullptr, nullptr));
    EXPECT_EQ(available.QuadPart, 0u);
    fault(RAPI_FAULT_NONE, 0, 0);
    ASSERT_TRUE(room(u"\\SD_Card", &available, nullptr, nullptr));
    EXPECT_GT(available.QuadPart, 1000u);
}

TEST_F(RapiLibrary, MakesMovesAndRemovesFoldersAndFiles) {
    WriteFile(m_device + "/SD_Card/Korvane/E1/prog.exe", "prog");
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(createDir(u"\\SD_Card\\Korvane\\New", nullptr));
    EXPECT_TRUE(fs::is_directory(m_device + "/SD_Card/Korvane/New"));
    // The move takes the whole tree; its target's parent must exist.
    EXPECT_TRUE(moveFile(u"\\sd_card\\korvane\\e1", u"\\SD_Card\\Korvane\\New\\E1old"));
    EXPECT_EQ(Slurp(m_device + "/SD_Card/Korvane/New/E1old/prog.exe"), "prog");
    EXPECT_FALSE(fs::exists(m_device + "/SD_Card/Korvane/E1"));
    // A folder cannot move into its own tree: the target lies inside E1old, which is inside New.
    EXPECT_FALSE(moveFile(u"\\SD_Card\\Korvane\\New", u"\\SD_Card\\Korvane\\New\\E1old\\inner"));
    EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::is_directory(m_device + "/SD_Card/Korvane/New/E1old"));
    // A file renamed.
    EXPECT_TRUE(moveFile(u"\\SD_Card\\Korvane\\New\\E1old\\prog.exe", u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe"));
    EXPECT_EQ(Slurp(m_device + "/SD_Card/Korvane/New/E1old/p2.exe"), "prog");

    // Read-only: the write bits go and come back; a read-only file is not deleted.
    EXPECT_TRUE(setAttributes(u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe", FILE_ATTRIBUTE_READONLY));
    // A search for a plain name lists that one entry, which gives its attributes.
    EXPECT_EQ(Find(u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe").at(0).second,
              DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(deleteFile(u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe"));
    EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
    // The read-only state also keeps the file from being opened for writing, not only from being
    // deleted.
    EXPECT_EQ(create(u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_TRUE(setAttributes(u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(Find(u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe").at(0).second, DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(deleteFile(u"\\SD_Card\\Korvane\\New\\E1old\\p2.exe"));
    EXPECT_FALSE(fs::exists(m_device + "/SD_Card/Korvane/New/E1old/p2.exe"));

    // New still holds E1old and cannot go yet. The folders are then removed from the inside out,
    // one with a trailing backslash and one in another case.
    EXPECT_FALSE(removeDir(u"\\SD_Card\\Korvane\\New"));
    EXPECT_EQ(lastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(removeDir(u"\\SD_Card\\Korvane\\New\\E1old\\"));
    EXPECT_TRUE(removeDir(u"\\SD_Card\\Korvane\\NEW"));
    EXPECT_FALSE(fs::exists(m_device + "/SD_Card/Korvane/New"));
}

// A folder found inside the device once is looked at again on the next
// call: replaced meanwhile by a link (itself, or a folder above it), the
// call is refused and nothing behind the link is read or written.
TEST_F(RapiLibrary, AFolderReplacedByALinkBetweenTwoCallsIsRefused) {
    const std::string outside = m_roots.Root() + "/outside";
    // The first round replaces a folder above the one that holds the file, the second that folder
    // itself.
    for (const std::string moved : {"SD_Card/Korvane", "SD_Card/Korvane/E1/DATA"}) {
        SCOPED_TRACE(moved);
        // The second round needs real folders again, since the first one left a link inside the
        // device. WriteFile then makes the device folder anew.
        fs::remove_all(m_device);
        fs::remove_all(outside);
        WriteFile(m_device + "/SD_Card/Korvane/E1/DATA/x.txt", "x");
        ASSERT_TRUE(Connect());
        // This first opening succeeds, so the library has already met the folder as a real one
        // before it is replaced.
        HANDLE h = Open(u"\\SD_Card\\Korvane\\E1\\DATA\\x.txt");
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        close(h);
        // The folder moves out of the device and a link takes its place.
        fs::create_directories(outside);
        fs::rename(m_device + "/" + moved, outside + "/moved");
        fs::create_directory_symlink(outside + "/moved", m_device + "/" + moved);
        // Where x.txt now lies: the first round moved the tree from Korvane down, the second only
        // DATA.
        const std::string behind = outside + (moved == "SD_Card/Korvane" ? "/moved/E1/DATA" : "/moved");
        ASSERT_EQ(Slurp(m_device + "/SD_Card/Korvane/E1/DATA/x.txt"), "x"); // the link does lead there
        EXPECT_EQ(Open(u"\\SD_Card\\Korvane\\E1\\DATA\\x.txt"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
        // CREATE_ALWAYS would empty the file if it followed the link, and the deletion below would
        // remove it. The "x" still behind the link shows that neither happened.
        EXPECT_EQ(create(u"\\SD_Card\\Korvane\\E1\\DATA\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_FALSE(deleteFile(u"\\SD_Card\\Korvane\\E1\\DATA\\x.txt"));
        EXPECT_EQ(Slurp(behind + "/x.txt"), "x");
        // Ends the connection, because the next round connects again to a rebuilt device.
        uninit();
    }
}

// A folder moved beside a sibling whose name begins with its own ("\A" into
// "\AB") does not move into its own tree.
TEST_F(RapiLibrary, AFolderMovesIntoASiblingWhoseNameBeginsWithItsOwn) {
    WriteFile(m_device + "/SD_Card/A/a.txt", "a");
    fs::create_directories(m_device + "/SD_Card/AB");
    ASSERT_TRUE(Connect());
    // As text the target "\SD_Card\AB\A" begins with the source "\SD_Card\A", so the check has to
    // compare whole parts. The second move does aim into its own tree and is refused.
    EXPECT_TRUE(moveFile(u"\\SD_Card\\A", u"\\SD_Card\\AB\\A"));
    EXPECT_EQ(Slurp(m_device + "/SD_Card/AB/A/a.txt"), "a");
    EXPECT_FALSE(moveFile(u"\\SD_Card\\AB", u"\\SD_Card\\AB\\A\\AB"));
    EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
}

// The device errors each call leaves, on CeGetLastError with no link error.
TEST_F(RapiLibrary, DeviceErrorsAsATable) {
    WriteFile(m_device + "/SD_Card/Korvane/E1/file.txt", "f");
    WriteFile(m_device + "/SD_Card/Korvane/Full/x", "x");
    ASSERT_TRUE(Connect());
    // Opened with no sharing, so the "held" rows meet a conflict whatever access they ask for.
    HANDLE held = create(u"\\SD_Card\\Korvane\\E1\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CE_FIND_DATA fd{};
    // E1 holds one file, which this call already returns, so the "search ends" row gets 18 from
    // its first findNext.
    HANDLE search = findFirst(u"\\SD_Card\\Korvane\\E1\\*.*", &fd);
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        BOOL result;
        DWORD error;
    } cases[] = {
        {"made", [&] { return createDir(u"\\SD_Card\\Korvane\\E2", nullptr); }, TRUE, 0},
        {"delete missing", [&] { return deleteFile(u"\\SD_Card\\Korvane\\E1\\none.txt"); }, FALSE, 2},
        {"remove missing", [&] { return removeDir(u"\\SD_Card\\Korvane\\none"); }, FALSE, 2},
        {"move missing", [&] { return moveFile(u"\\SD_Card\\none", u"\\SD_Card\\other"); }, FALSE, 2},
        {"attributes missing", [&] { return setAttributes(u"\\SD_Card\\none", FILE_ATTRIBUTE_NORMAL); }, FALSE, 2},
        {"search ends", [&] { return findNext(search, &fd); }, FALSE, 18},
        {"delete held", [&] { return deleteFile(u"\\SD_Card\\Korvane\\E1\\file.txt"); }, FALSE, 32},
        {"open held", [&] { return BOOL(create(u"\\SD_Card\\Korvane\\E1\\file.txt", GENERIC_WRITE, 0, nullptr,
                                               OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE); }, FALSE, 32},
        {"create new over a file", [&] { return BOOL(create(u"\\SD_Card\\Korvane\\Full\\X", GENERIC_WRITE, 0,
                                                            nullptr, CREATE_NEW, 0, nullptr) != INVALID_HANDLE_VALUE); },
         FALSE, 80},
        {"remove full", [&] { return removeDir(u"\\SD_Card\\Korvane\\Full"); }, FALSE, 145},
        {"make present", [&] { return createDir(u"\\sd_card\\KORVANE\\full", nullptr); }, FALSE, 183},
        {"move onto present", [&] { return moveFile(u"\\SD_Card\\Korvane\\E2", u"\\SD_Card\\Korvane\\Full"); }, FALSE,
         183},
        {"make below missing", [&] { return createDir(u"\\SD_Card\\none\\x", nullptr); }, FALSE, 3},
        {"remove a file", [&] { return removeDir(u"\\SD_Card\\Korvane\\Full\\x"); }, FALSE, 267},
    };
    for (const Case& c : cases) {
        // The link channel must stay clean even for a refused call: the device did answer, and its
        // answer was an error.
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(lastError(), c.error) << c.what;
        EXPECT_EQ(rapiError(), S_OK) << c.what;
    }
    findClose(search);
    close(held);
}

// Faults armed for the n-th call of any kind put a code on either channel,
// or lose the link for good; a short write reports fewer bytes.
TEST_F(RapiLibrary, LinkFaultsOnBothChannels) {
    fs::create_directories(m_device + "/SD_Card");
    ASSERT_TRUE(Connect());
    for (DWORD code : {0u, 2u, 18u, 32u, 80u, 145u, 183u}) {
        // Making the folder is the first call and passes, removing it is the second and fails. The
        // code appears on the link channel while the device channel stays 0, so a device code such
        // as 2 here says nothing about a missing file.
        fault(RAPI_FAULT_LINK_ERROR, 2, code);
        EXPECT_TRUE(createDir(u"\\SD_Card\\a", nullptr));
        EXPECT_FALSE(removeDir(u"\\SD_Card\\a")) << code;
        EXPECT_EQ(lastError(), 0u) << code;
        EXPECT_EQ(rapiError(), HRESULT(code)) << code;
        // The same code now arrives on the device channel with the link clean.
        fault(RAPI_FAULT_CALL_FAILS, 1, code);
        EXPECT_FALSE(removeDir(u"\\SD_Card\\a")) << code;
        EXPECT_EQ(lastError(), code) << code;
        EXPECT_EQ(rapiError(), S_OK) << code;
        // This removal succeeds, so neither failed call had touched the folder, and the next round
        // can create it again.
        EXPECT_TRUE(removeDir(u"\\SD_Card\\a")) << code;
    }
    HANDLE h = create(u"\\SD_Card\\w.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // The write succeeds and yet stores only 2 of 6 bytes, so a caller has to look at the count.
    fault(RAPI_FAULT_SHORT_WRITE, 1, 2);
    DWORD n = 0;
    EXPECT_TRUE(write(h, "abcdef", 6, &n, nullptr));
    EXPECT_EQ(n, 2u);
    fault(RAPI_FAULT_LOST_AT_CALL, 3, 0);
    EXPECT_TRUE(write(h, "xy", 2, &n, nullptr));
    // "ab" and "xy" make 4 bytes: after a short write the next one goes on from the bytes really
    // stored. This is the second call, and the third one loses the link.
    EXPECT_EQ(size(h, nullptr), 4u);
    EXPECT_FALSE(write(h, "z", 1, &n, nullptr));
    EXPECT_EQ(rapiError(), RAPI_E_LINK_LOST);
    EXPECT_FALSE(deleteFile(u"\\SD_Card\\w.bin"));
    EXPECT_EQ(rapiError(), RAPI_E_LINK_LOST);
    close(h);
    // The "z" of the lost call never arrived, and neither did the deletion after it.
    EXPECT_EQ(Slurp(m_device + "/SD_Card/w.bin"), "abxy");
}

// The calls that reach the device are counted from each arming, so that a
// test can lose the link at every one of them in turn; a lost link counts
// nothing more.
TEST_F(RapiLibrary, CountsTheCallsThatReachTheDevice) {
    auto calls = reinterpret_cast<PFN_Q5RapiCalls>(::GetProcAddress(m_lib, "Q5RapiCalls"));
    ASSERT_NE(calls, nullptr);
    fs::create_directories(m_device + "/SD_Card");
    EXPECT_EQ(calls(), 0u);
    EXPECT_FALSE(createDir(u"\\SD_Card", nullptr)); // before the connection: not counted
    EXPECT_EQ(calls(), 0u);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(createDir(u"\\SD_Card\\a", nullptr));
    EXPECT_FALSE(createDir(u"\\SD_Card\\a", nullptr)); // a refused call reached the device too
    EXPECT_EQ(lastError(), DWORD(ERROR_ALREADY_EXISTS)); // the error channels are no calls
    // The made and the refused folder count, but not connecting or asking for the last error.
    EXPECT_EQ(calls(), 2u);
    fault(RAPI_FAULT_LOST_AT_CALL, 2, 0);
    EXPECT_EQ(calls(), 0u);
    EXPECT_TRUE(removeDir(u"\\SD_Card\\a"));
    // The second call since the arming is the one that loses the link and is itself counted. The
    // call after it is not, so the count stays 2.
    EXPECT_FALSE(createDir(u"\\SD_Card\\b", nullptr));
    EXPECT_EQ(rapiError(), RAPI_E_LINK_LOST);
    EXPECT_FALSE(createDir(u"\\SD_Card\\c", nullptr));
    EXPECT_EQ(calls(), 2u);
    EXPECT_FALSE(fs::exists(m_device + "/SD_Card/b"));
}

// No call reaches past the device folder, by ".." or through a link, and
// the registry's folder is no file of the device.
TEST_F(RapiLibrary, StaysInsideTheDevice) {
    const std::string outside = m_roots.Root() + "/outside";
    WriteFile(outside + "/secret.txt", "secret");
    fs::create_directories(m_device + "/SD_Card");
    fs::create_directory_symlink(outside, m_device + "/SD_Card/out");
    // Its target does not exist, so creating a file through the link would make new.txt outside
    // the device.
    fs::create_symlink(outside + "/new.txt", m_device + "/SD_Card/dangling.txt");
    WriteFile(m_device + "/.registry/HKEY_LOCAL_MACHINE.reg", "[A]\n");
    ASSERT_TRUE(Connect());
    EXPECT_EQ(create(u"\\..\\outside\\secret.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(create(u"\\SD_Card\\out\\secret.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(create(u"\\SD_Card\\dangling.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(deleteFile(u"\\SD_Card\\out\\secret.txt"));
    EXPECT_FALSE(createDir(u"\\SD_Card\\out\\made", nullptr));
    EXPECT_FALSE(moveFile(u"\\SD_Card\\out\\secret.txt", u"\\SD_Card\\got.txt"));
    // The target climbs above the root, which is refused just as a source there would be. The root
    // itself cannot be removed either, as the next line shows.
    EXPECT_FALSE(moveFile(u"\\SD_Card", u"\\..\\card"));
    EXPECT_FALSE(removeDir(u"\\"));
    EXPECT_FALSE(deleteFile(u"\\.registry\\HKEY_LOCAL_MACHINE.reg"));
    CE_FIND_DATA fd{};
    EXPECT_EQ(findFirst(u"\\.REGISTRY\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Slurp(outside + "/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));
    EXPECT_FALSE(fs::exists(outside + "/made"));
    EXPECT_TRUE(fs::exists(m_device + "/.registry/HKEY_LOCAL_MACHINE.reg"));
    // The registry's folder does not appear in the listing. SD_Card has the card bit without
    // Q5_CARDS, because it matches the default name without regard to case.
    EXPECT_EQ(Find(u"\\*.*"), (std::vector<std::pair<std::u16string, DWORD>>{{u"SD_Card", 0x110}}));
}

// Every entry point answers only for what lies inside the device: a link
// out of it, or to a sibling folder whose name begins with the device
// folder's, is neither listed, nor listed through, nor probed, opened,
// made, changed or deleted through.
TEST_F(RapiLibrary, AnswersOnlyForWhatLiesInsideTheDevice) {
    // The sibling is named "devicex", so a comparison of path texts without a separator would take
    // it for a part of "device".
    const std::string outside = m_roots.Root() + "/outside", sibling = m_device + "x";
    fs::create_directories(m_device + "/SD_Card");
    for (const std::string& folder : {outside, sibling}) {
        WriteFile(folder + "/secret.txt", "secret");
        // A fixed mode, so that the check after the loop can see a change made through the link.
        fs::permissions(folder + "/secret.txt", fs::perms(0644));
    }
    fs::create_directory_symlink(outside, m_device + "/SD_Card/out");
    // Relative to SD_Card, two levels up is the temporary root, where devicex lies.
    fs::create_directory_symlink("../../devicex", m_device + "/SD_Card/sib");
    ASSERT_EQ(Slurp(m_device + "/SD_Card/sib/secret.txt"), "secret"); // the fixture's link does lead there
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Find(u"\\SD_Card\\*.*"), (std::vector<std::pair<std::u16string, DWORD>>{}));
    for (const std::u16string link : {u"\\SD_Card\\out", u"\\SD_Card\\sib"}) {
        SCOPED_TRACE(q5::ToUtf8(link));
        CE_FIND_DATA fd{};
        EXPECT_EQ(findFirst((link + u"\\*.*").c_str(), &fd), INVALID_HANDLE_VALUE);
        EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(findFirst((link + u"\\secret.txt").c_str(), &fd), INVALID_HANDLE_VALUE);
        // Naming the link itself lists nothing, and the attributes call that follows reports it as
        // not found.
        EXPECT_EQ(Find(link), (std::vector<std::pair<std::u16string, DWORD>>{}));
        // The link itself is no entry of the device; what lies behind it is out of reach.
        EXPECT_EQ(attributes(link.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(lastError(), DWORD(ERROR_FILE_NOT_FOUND));
        // The file that exists behind the link and the one that does not give the same error, so
        // the answer tells nothing about what lies outside.
        for (const std::u16string& probe : {link + u"\\secret.txt", link + u"\\none.txt"}) {
            EXPECT_EQ(attributes(probe.c_str()), INVALID_FILE_ATTRIBUTES) << q5::ToUtf8(probe);
            EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED)) << q5::ToUtf8(probe);
        }
        EXPECT_EQ(Open(link + u"\\secret.txt"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(create((link + u"\\new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_FALSE(setAttributes((link + u"\\secret.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(setAttributes(link.c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(deleteFile((link + u"\\secret.txt").c_str()));
        EXPECT_FALSE(createDir((link + u"\\made").c_str(), nullptr));
    }
    for (const std::string& folder : {outside, sibling}) {
        EXPECT_EQ(Slurp(folder + "/secret.txt"), "secret");
        EXPECT_EQ(fs::status(folder + "/secret.txt").permissions(), fs::perms(0644));
        // secret.txt is still the only entry, so neither new.txt nor a "made" folder was created
        // there.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    // Setting read-only on the link must not have taken the write bit from the folder it leads to.
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::owner_write, fs::perms::owner_write);
    // A folder behind the link, reached through it, is out of reach too.
    WriteFile(outside + "/deeper/secret.txt", "secret");
    CE_FIND_DATA behind{};
    EXPECT_EQ(findFirst(u"\\SD_Card\\out\\deeper\\*.*", &behind), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(attributes(u"\\SD_Card\\out\\deeper\\secret.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Open(u"\\SD_Card\\out\\deeper\\secret.txt"), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(deleteFile(u"\\SD_Card\\out\\deeper\\secret.txt"));
    EXPECT_EQ(Slurp(outside + "/deeper/secret.txt"), "secret");
    // The device's own entries still answer.
    WriteFile(m_device + "/SD_Card/in.txt", "in");
    EXPECT_EQ(attributes(u"\\SD_Card\\in.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(attributes(u"\\SD_Card"), 0x110u); // a card
    EXPECT_EQ(attributes(u"\\"), 0x10u);
    EXPECT_EQ(attributes(u"\\SD_Card\\none.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(lastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// Only regular files and real folders cross the link. A FIFO in place of a
// file would never end a read, a device node would be read without end, a
// link to "." or ".." would be walked round until the path is too long: none
// of them is listed, probed as a file, or opened in any mode.
TEST_F(RapiLibrary, ServesOnlyRegularFilesAndFolders) {
    const std::string session = m_device + "/SD_Card/S";
    WriteFile(session + "/A_MIN.dat", "minutes");
    WriteFile(m_device + "/SD_Card/inside.txt", "inside");
    ASSERT_EQ(::mkfifo((session + "/FolderParam.ttt").c_str(), 0644), 0);
    // Making a device node needs root rights, so this part runs only then, and the name joins the
    // refused list only then.
    const bool root = ::geteuid() == 0;
    if (root) { // a character device: the kernel's endless zero source
        ASSERT_EQ(::mknod((session + "/A_SEC.dat").c_str(), S_IFCHR | 0644, ::makedev(1, 5)), 0);
    }
    fs::create_directory_symlink(".", session + "/here");
    fs::create_directory_symlink("..", session + "/up");
    // This link stays inside the device and leads to a regular file, and is refused all the same:
    // a link is not served wherever it points.
    fs::create_symlink("../inside.txt", session + "/alias.txt");
    ASSERT_TRUE(Connect());
    // Asserted first: a listing that shows them leads the opens below into a hang.
    ASSERT_EQ(Find(u"\\SD_Card\\S\\*.*"),
              (std::vector<std::pair<std::u16string, DWORD>>{{u"A_MIN.dat", FILE_ATTRIBUTE_ARCHIVE}}));
    std::vector<std::u16string> refused = {u"FolderParam.ttt", u"here", u"up", u"alias.txt"};
    if (root)
        refused.push_back(u"A_SEC.dat");
    for (const std::u16string& name : refused) {
        const std::u16string path = u"\\SD_Card\\S\\" + name;
        SCOPED_TRACE(q5::ToUtf8(path));
        EXPECT_EQ(attributes(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(lastError(), DWORD(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE);
        EXPECT_EQ(lastError(), DWORD(ERROR_FILE_NOT_FOUND)); // as the listing has it
        // The modes that may create or empty a file are tried too, since they could otherwise
        // replace the FIFO or cut the file behind the alias.
        for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(TRUNCATE_EXISTING),
                                  DWORD(CREATE_ALWAYS)}) {
            for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_READ | GENERIC_WRITE)}) {
                // These two modes are tried with write access alone. The change affects only the
                // loop's own copy.
                if (disposition == TRUNCATE_EXISTING || disposition == CREATE_ALWAYS)
                    access = GENERIC_WRITE;
                HANDLE h = create(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, 0, nullptr);
                EXPECT_EQ(h, INVALID_HANDLE_VALUE) << disposition << " " << access;
                if (h != INVALID_HANDLE_VALUE)
                    close(h);
            }
        }
        CE_FIND_DATA fd{};
        EXPECT_EQ(findFirst((path + u"\\*.*").c_str(), &fd), INVALID_HANDLE_VALUE);
    }
    struct stat st{};
    // lstat looks at the entry itself without opening it, and shows that the FIFO was not replaced
    // by a regular file.
    ASSERT_EQ(::lstat((session + "/FolderParam.ttt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Slurp(m_device + "/SD_Card/inside.txt"), "inside");
    EXPECT_TRUE(fs::is_symlink(session + "/alias.txt"));
    // A regular file still opens, reads and ends.
    HANDLE h = Open(u"\\SD_Card\\S\\A_MIN.dat");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD n = 0;
    EXPECT_TRUE(read(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "minutes");
    close(h);
}

TEST_F(RapiLibrary, ReadsTheDeviceRegistry) {
    // Only the key Q5 is stored; Software and Zentor exist merely as the path to it.
    WriteFile(m_device + "/.registry/HKEY_LOCAL_MACHINE.reg",
              "; registry hive\n[Software\\Zentor\\Q5]\n\"Version\"=dword:00000512\n\"Name\"=sz:\"Q-5\"\n");
    ASSERT_TRUE(Connect());
    HKEY key = nullptr;
    ASSERT_EQ(regOpen(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zentor\\q5", 0, KEY_READ, &key), LONG(ERROR_SUCCESS));
    BYTE buf[260] = {};
    DWORD type = 0, cb = sizeof buf;
    EXPECT_EQ(regQuery(key, u"version", nullptr, &type, buf, &cb), LONG(ERROR_SUCCESS));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(cb, 4u);
    // The value is stored low byte first: 0x512 arrives as 12 05 00 00.
    EXPECT_EQ(buf[0] | (buf[1] << 8), 0x512);
    // cb passes the room in and the needed size out. "Q-5" with its terminator needs (3 + 1) * 2 =
    // 8 bytes, so 4 is refused, and the 8 left in cb serves the retry.
    cb = 4;
    EXPECT_EQ(regQuery(key, u"Name", nullptr, &type, buf, &cb), LONG(ERROR_MORE_DATA));
    EXPECT_EQ(cb, 8u);
    EXPECT_EQ(regQuery(key, u"Name", nullptr, &type, buf, &cb), LONG(ERROR_SUCCESS));
    // Building the text from a bare pointer works only because the stored value includes its
    // terminator.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"Q-5");
    EXPECT_EQ(regQuery(key, u"Other", nullptr, &type, buf, &cb), LONG(ERROR_FILE_NOT_FOUND));
    // Registry calls return their code directly and leave it on the device channel as well.
    EXPECT_EQ(lastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(regClose(key), LONG(ERROR_SUCCESS));
    EXPECT_EQ(regClose(key), LONG(ERROR_INVALID_HANDLE));

    // A key above a stored one opens, and opens its sub-keys.
    HKEY parent = nullptr, child = nullptr;
    // Opens although it has no entry of its own, and with outer backslashes. The child is then
    // named relative to this handle.
    ASSERT_EQ(regOpen(HKEY_LOCAL_MACHINE, u"\\Software\\Zentor\\", 0, KEY_READ, &parent), LONG(ERROR_SUCCESS));
    ASSERT_EQ(regOpen(parent, u"Q5", 0, KEY_READ, &child), LONG(ERROR_SUCCESS));
    cb = sizeof buf;
    EXPECT_EQ(regQuery(child, u"Version", nullptr, nullptr, buf, &cb), LONG(ERROR_SUCCESS));
    regClose(child);
    regClose(parent);
    EXPECT_EQ(regOpen(HKEY_LOCAL_MACHINE, u"Software\\Zent", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
    // key still held the closed handle from above, so the failed open must have reset it.
    EXPECT_EQ(key, nullptr);
    // A device without a hive has no keys.
    fs::remove_all(m_device + "/.registry");
    // The connection is the same one that has already read this key, so the missing hive must be
    // noticed and not answered from an earlier read.
    EXPECT_EQ(regOpen(HKEY_LOCAL_MACHINE, u"Software\\Zentor\\Q5", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
}

} // namespace
