/*
 * Checks library loading, program resources, version data, system information and debug output
 * against Windows behaviour on a Unix host. The resource tests register a block of bytes under a
 * type and name together with an address inside the program, then read it back through the Windows
 * lookup functions. The debug output tests switch on a target, write wide and code page 1251 text,
 * switch it off and write once more to show that output stops.
 */
#include <platform/module.h>
#include <platform/paths.h>
#include <platform/sysinfo.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// Loads one library under two spellings and expects the same handle, then checks function lookup
// and the error codes of failed lookups.
TEST(Module, LoadLibraryFindsTheLibraryByItsWindowsName) {
    HMODULE a = LoadLibrary(u"Q5KernelTestLib.dll");
    ASSERT_NE(a, nullptr) << GetLastError();
    HMODULE b = LoadLibrary(u"\\Windows\\q5kerneltestlib.DLL"); // folders and case do not matter
    ASSERT_EQ(a, b);
    // Nothing checks the cast, so the pointer type must match the exported function's real
    // signature.
    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(a, "Q5TestAdd"));
    auto calls = reinterpret_cast<int (*)()>(GetProcAddressW(b, u"Q5TestCalls"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(calls, nullptr);
    // Compared relative to this value, because the library's counter may already have moved, for
    // instance in a repeated run.
    int before = calls();
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(calls(), before + 1); // one state for both loads
    EXPECT_EQ(GetModuleHandle(u"Q5KernelTestLib.dll"), a);
    EXPECT_EQ(GetProcAddress(a, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // Two successful loads need two frees, one for each.
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(FreeLibrary(a));

    for (const char16_t* missing : {u"Coredll.dll", u"NoSuch.dll"}) {
        EXPECT_EQ(LoadLibrary(missing), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }
}

// Compares the Windows-style program path, mapped back by MapPath, with what the system reports
// for the running executable.
TEST(Module, ModuleFileNameMapsBackToTheProgram) {
    q5::test::TempRoots roots;
    WCHAR name[MAX_PATH];
    DWORD n = GetModuleFileName(nullptr, name, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::u16string path(name, n);
    char self[4096];
    // readlink adds no terminator, so the string below is built from the returned length.
    ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    EXPECT_EQ(q5::MapPath(path), std::string(self, std::size_t(len)));
    auto folder = path.substr(0, path.find_last_of(u'\\'));
    EXPECT_FALSE(folder.empty());
    EXPECT_EQ(path.substr(0, 3), u"Z:\\");
    // A short buffer is filled and the size returned.
    WCHAR tiny[4];
    // Three characters, "Z:\", and the terminator fit. The result is the buffer size 4, not the 3
    // characters copied, which is how a caller can tell that the name was cut.
    EXPECT_EQ(GetModuleFileName(nullptr, tiny, 4), 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tiny[3], 0);
}

TEST(Module, ResourcesRegisteredByTheProgramAreFound) {
    // Static, so both the address passed as the program marker and the bytes stay valid after the
    // test returns.
    static const BYTE version[] = {0x34, 0x00, 0x56, 0x00};
    q5::RegisterResource(reinterpret_cast<const void*>(&version), RT_RCDATA, MAKEINTRESOURCE(1), version,
                         sizeof version);
    // The size 3 leaves out the literal's terminator, and SizeofResource must give back exactly
    // that.
    q5::RegisterResource(reinterpret_cast<const void*>(&version), u"Data", u"Table", "abc", 3);
    HRSRC res = FindResource(nullptr, MAKEINTRESOURCE(1), RT_RCDATA);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, res), sizeof version);
    auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, res)));
    EXPECT_EQ(std::memcmp(bytes, version, sizeof version), 0);
    // FindResource takes the name before the type, the reverse of RegisterResource. Both are
    // matched without regard to case.
    res = FindResource(nullptr, u"TABLE", u"data");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, res), 3u);
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(2), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// First reads the built block by byte offset, then registers it and reads the same values through
// the version functions.
TEST(Module, VersionResourceHoldsItsTextsInTheWindowsLayout) {
    auto bytes = q5::BuildVersionResource({{u"FileVersion", u"1.0.0.5"}, {u"ProductVersion", u"1.2.3.4"}});
    // Reads two bytes, low byte first; dword joins two such words with the second one on top.
    auto word = [&](std::size_t at) { return WORD(bytes[at] | (bytes[at + 1] << 8)); };
    auto dword = [&](std::size_t at) { return DWORD(word(at) | (DWORD(word(at + 2)) << 16)); };
    // The fixed information starts at byte 40 and is 52 bytes long, so the reads below need at
    // least 92.
    ASSERT_GE(bytes.size(), 92u);
    EXPECT_EQ(word(0), bytes.size()); // wLength of the whole resource
    EXPECT_EQ(word(2), 52u);          // the fixed file information
    EXPECT_EQ(dword(40), 0xFEEF04BDu); // its signature, after the key and padding
    // Each pair of version parts shares a DWORD, first part in the high half: 1.0 gives 0x00010000
    // and 0.5 gives 0x00000005.
    EXPECT_EQ(dword(48), 0x00010000u); // file version 1.0
    EXPECT_EQ(dword(52), 0x00000005u); // .0.5
    EXPECT_EQ(dword(56), 0x00010002u); // product version 1.2
    EXPECT_EQ(dword(60), 0x00030004u); // .3.4
    // Each text follows its key after the padding, terminated, as readers walk it.
    std::u16string all(bytes.size() / 2, u'\0');
    std::memcpy(all.data(), bytes.data(), all.size() * 2);
    auto key = all.find(u"FileVersion");
    ASSERT_NE(key, std::u16string::npos);
    // The key has 11 characters and a terminator, so the search for the value starts 12 units on
    // and skips the zero padding.
    std::size_t value = key + 12;
    while (all[value] == 0)
        ++value;
    // The length 8 is given so that the terminator takes part in the comparison; without it the
    // literal would end at the zero.
    EXPECT_EQ(all.substr(value, 8), std::u16string(u"1.0.0.5\0", 8));
    // value counts 16-bit units, so it is doubled to check that the text starts on a 4-byte
    // boundary.
    EXPECT_EQ((value * 2) % 4, 0u);

    // The program registers it and reads it back through the version functions.
    static const int inThisProgram = 0;
    q5::RegisterResource(&inThisProgram, RT_VERSION, MAKEINTRESOURCE(1), bytes.data(), bytes.size());
    WCHAR self[MAX_PATH];
    // The program's own path is what leads the version functions to the resource registered above.
    GetModuleFileName(nullptr, self, MAX_PATH);
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSize(self, &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfo(self, handle, size, block.data()));
    void* p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\StringFileInfo\\041904b0\\ProductVersion", &p, &len));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(p)), u"1.2.3.4");
    // For a text the length counts characters with the terminator, 7 + 1. For the two binary
    // values below it counts bytes.
    EXPECT_EQ(len, 8u);
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\", &p, &len));
    EXPECT_EQ(len, 52u);
    EXPECT_EQ(static_cast<const DWORD*>(p)[0], 0xFEEF04BDu);
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &p, &len));
    EXPECT_EQ(len, 4u);
    // The language word matches the first four digits of the 041904b0 block name used above.
    EXPECT_EQ(static_cast<const WORD*>(p)[0], 0x0419);
    EXPECT_FALSE(VerQueryValue(block.data(), u"\\StringFileInfo\\041904B0\\Comments", &p, &len));
}

TEST(SystemInfo, MemoryStatusSaturatesAndDebugOutputReachesTheSink) {
    MEMORYSTATUSEX ex{};
    // The caller fills in dwLength before this call, whereas GlobalMemoryStatus below sets it
    // itself.
    ex.dwLength = sizeof ex;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    EXPECT_GT(ex.ullTotalPhys, 0u);
    EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
    MEMORYSTATUS ms{};
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(ms.dwLength, sizeof ms);
    // The older structure has 32-bit fields, so larger sizes stick at the maximum: 0x200000000
    // becomes 0xFFFFFFFF instead of wrapping to 0.
    auto saturated = [](ULONGLONG v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(v); };
    EXPECT_EQ(ms.dwTotalPhys, saturated(ex.ullTotalPhys));
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_EQ(si.dwPageSize, DWORD(::sysconf(_SC_PAGESIZE)));

    std::vector<std::u16string> lines;
    q5::SetDebugOutputSink([&](const std::u16string& s) { lines.push_back(s); });
    OutputDebugString(u"Ошибка 1\n");
    OutputDebugStringA("\xCE\xEA"); // "Ок" in code page 1251
    // The sink holds a reference to lines, so it must be removed before the test ends.
    q5::SetDebugOutputSink(nullptr);
    OutputDebugString(u"not seen");
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"Ошибка 1\n", u"Ок"}));
}

TEST(SystemInfo, DebugOutputAppendsToTheFileTheVariableNames) {
    q5::test::TempRoots roots;
    const std::string file = roots.Instrument() + "/debug.txt";
    // The temporary stream closes at the end of this statement, so "before" is in the file before
    // anything is appended.
    std::ofstream(file) << "before\n";
    ::setenv("Q5_DEBUG_OUTPUT", file.c_str(), 1);
    OutputDebugString(u"Раздел WinMain\n");
    OutputDebugStringA("\xCE\xEA\n");
    ::unsetenv("Q5_DEBUG_OUTPUT");
    // The variable is gone by now, so this line must not reach the file.
    OutputDebugString(u"not seen\n");
    std::ifstream in(file);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first line survives, which shows appending, and the wide and the code page 1251 text
    // both arrive as UTF-8.
    EXPECT_EQ(got, "before\nРаздел WinMain\nОк\n");
}
