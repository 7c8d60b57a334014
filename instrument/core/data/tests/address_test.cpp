// Folders, file names, mapping names, registry keys and values of CAddress
// and CDataD.
#include "Address.h"
#include "CL.h"
#include "DataD.h"

#include <platform/registry.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>
#include <vector>

namespace {

TEST(Address, ConstantTextsAndFolders) {
    // The registry key is checked for index 0, 1 and 7: the last two share one text, so 7 gets no
    // key of its own.
    const std::pair<CString, const TCHAR*> cases[] = {
        {CAddress::_BASE_KORVANE_FOLDER(), u"\\Korvane\\E1"},
        {CAddress::KORVANE_FOLDER(), u"\\SD_CARD\\Korvane\\E1"},
        {CAddress::COMMON_SAVING_FOLDER(), u"\\Korvane\\E1\\DATA\\"},
        {CAddress::_MAPPING_FOLDER_NAME(), u"\\Korvane\\E1\\DATA\\"},
        {CAddress::VIEW_SAVING_FOLDER(), u"\\Korvane\\E1\\DATA\\"},
        {CAddress::_ZENTORQ5_REGISTRY(0), u"SOFTWARE\\Apps\\Korvane\\ZentorQ5\\"},
        {CAddress::_ZENTORQ5_REGISTRY(1), u"SOFTWARE\\Apps\\Korvane1\\ZentorQ5\\"},
        {CAddress::_ZENTORQ5_REGISTRY(7), u"SOFTWARE\\Apps\\Korvane1\\ZentorQ5\\"},
        {CAddress::_ZENTORQ5_REGISTRY_CMD(), u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd\\"},
        {CAddress::_ONDREL_LIB_(), u"Ondrel.dll"},
        {CAddress::_HALBRIK_LIB_(), u"Halbrik.dll"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, CString(expected));
}

TEST(DataDNames, InstrumentFiles) {
    // Indexes outside the known ones are part of the contract. The settings file falls back to a
    // bare "default.txt" without a folder for -1 and 2, while DSP file 3 falls back to the full
    // path of file 0.
    const std::pair<CString, const TCHAR*> cases[] = {
        {CDataD::thDEF_INI_FILENAME(0), u"\\SD_CARD\\Korvane\\E1\\default.txt"},
        {CDataD::thDEF_INI_FILENAME(1), u"\\SD_CARD\\Korvane\\E1\\default_CALIBR.txt"},
        {CDataD::thDEF_INI_FILENAME(-1), u"default.txt"},
        {CDataD::thDEF_INI_FILENAME(2), u"default.txt"},
        {CDataD::thDSP_FILENAME(0), u"\\SD_CARD\\Korvane\\E1\\Firmware\\ZentorE1.b00"},
        {CDataD::thDSP_FILENAME(1), u"\\SD_CARD\\Korvane\\E1\\Firmware\\ZentorE1_Calibr.b00"},
        {CDataD::thDSP_FILENAME(2), u"\\SD_CARD\\Korvane\\E1\\Firmware\\ZentorE1_test.b00"},
        {CDataD::thDSP_FILENAME(3), u"\\SD_CARD\\Korvane\\E1\\Firmware\\ZentorE1.b00"},
        {CDataD::thDSP_FILENAME_CALIBR(), u"\\SD_CARD\\Korvane\\E1\\Firmware\\ZentorE1_Calibr.b00"},
        {CDataD::thDSP_FILENAME_TEST(), u"\\SD_CARD\\Korvane\\E1\\Firmware\\ZentorE1_test.b00"},
        {CDataD::thFPGA_FILENAME(), u"\\SD_CARD\\Korvane\\E1\\Firmware\\ZentorE1.rbf"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, CString(expected));
}

TEST(DataDNames, RegimeFolders) {
    // The position in this array is the kind passed to thINI_FOLDERS, so the order matters. Each
    // text ends in a backslash.
    const TCHAR* expected[] = {u"INI_SETTING\\", u"INI_DELAY\\", u"INI_IMIT_DELAY\\", u"INI_STAT\\",
                               u"INI_MTJ\\",     u"INI_JTF\\",   u"INI_A_N\\",        u"INI_A_E\\",
                               u"INI_A_D\\",     u"INI_A_F\\",   u"INI_A_R\\",        u"INI_IMIT\\"};
    for (int kind = 0; kind < 12; ++kind)
        EXPECT_EQ(CString(CDataD::thINI_FOLDERS(kind)), CString(expected[kind])) << kind;
    CString out;
    // Kind 6 is the folder INI_A_N of the table above, here joined between the instrument folder
    // and the file name.
    CDataD::GetRegProcessIniFile(6, out);
    EXPECT_EQ(out, CString(u"\\SD_CARD\\Korvane\\E1\\INI_A_N\\Process.ini"));
}

TEST(DataDNames, SessionAndSetupFiles) {
    // Ends in a backslash, so the expected paths below are this text with the file name put
    // straight after it.
    CString session(_T("\\SD_CARD\\Korvane\\E1\\DATA\\2012_03\\2012_03_05\\14_07_09\\"));
    // Indexed by level. Levels 0 to 4 run from seconds to days, and level 5 is the A_FULL.dat
    // file.
    const TCHAR* levels[] = {u"A_SEC.dat", u"A_MIN.dat", u"A_MIN15.dat", u"A_HOUR.dat", u"A_DAY.dat", u"A_FULL.dat"};
    CString out;
    for (int level = 0; level < 6; ++level) {
        CDataD::GetSavingFileName(&session, 0, level, out);
        EXPECT_EQ(out, session + levels[level]);
    }
    // Port 1 changes only the leading letter: the same level 5 gives B_FULL.dat.
    CDataD::GetSavingFileName(&session, 1, 5, out);
    EXPECT_EQ(out, session + _T("B_FULL.dat"));
    CDataD::GetSavingFileNameJ(&session, out);
    EXPECT_EQ(out, session + _T("J_SEC.dat"));

    // Has no closing backslash, and the expected set-up paths show that the builders must add it.
    CString noSlash(_T("\\S\\14_07_09"));
    // The builders take different arguments, so each is wrapped in a function that only receives
    // the output string. Those given no folder are expected to fall back to the common data
    // folder. The lambdas that use noSlash hold a reference to it, which is valid because they run
    // within this test.
    const std::pair<std::function<void(CString&)>, const TCHAR*> cases[] = {
        {[](CString& o) { CDataD::GetCanalSetupFileName(1, o); }, u"\\Korvane\\E1\\DATA\\BCanalSetup.ini"},
        {[&](CString& o) { CDataD::GetCanalSetupFileName(0, o, &noSlash); }, u"\\S\\14_07_09\\ACanalSetup.ini"},
        {[](CString& o) { CDataD::GetTwoCanalSetupFileName(o); }, u"\\Korvane\\E1\\DATA\\TwoCanalSetup.ini"},
        {[&](CString& o) { CDataD::GetTwoCanalSetupFileName(o, &noSlash); }, u"\\S\\14_07_09\\TwoCanalSetup.ini"},
        {[](CString& o) { CDataD::GetDefErrTimesFileName(o); }, u"\\Korvane\\E1\\DATA\\DefErr.dat"},
        {[](CString& o) { CDataD::GetSysTimeFileName(o); }, u"\\Korvane\\E1\\DATA\\SysTime.ini"},
        {[](CString& o) { CDataD::GetSysTimeFileName0(u"\\S", o); }, u"\\S\\SysTime.ini"},
        {[](CString& o) { CDataD::GetMappingProcessIniFile(o); }, u"\\Korvane\\E1\\DATA\\Process.ini"},
        {[](CString& o) { CDataD::GetSaveMappingName(3, 1, o); }, u"SaveMapping_3_1"},
        {[](CString& o) { CDataD::GetViewMappingNameST(7, 0, o); }, u"VMapp_ST_7_0"},
    };
    // One output string serves all the cases, so a builder must replace the text left by the case
    // before it, not append to it.
    for (const auto& [build, expected] : cases) {
        build(out);
        EXPECT_EQ(out, CString(expected));
    }
}

TEST(DataDNames, ThreadsGetTheirOwnPaths) {
    // Each thread builds its own session's names; none may see another's.
    std::vector<std::thread> threads;
    // Atomic because four threads may count a mismatch at the same time. They only count, and the
    // one expectation is checked on the main thread.
    std::atomic<int> wrong{0};
    // The thread number t is captured by value because the loop goes on changing it while the
    // threads run. wrong is shared by reference.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            CString folder;
            folder.Format(_T("\\F%d\\"), t);
            for (int i = 0; i < 2000; ++i) {
                CString out;
                // Even threads ask for port 0 and odd ones for port 1, and i % 6 runs through the
                // six levels again and again.
                CDataD::GetSavingFileName(&folder, t & 1, i % 6, out);
                if (out.Left(folder.GetLength()) != folder || CAddress::KORVANE_FOLDER() != u"\\SD_CARD\\Korvane\\E1")
                    ++wrong;
            }
        });
    // The joins must come before wrong is read, and before the vector is destroyed, since
    // destroying a joinable std::thread ends the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, 0);
}

TEST(DataDVersions, ReadProductFileVers0) {
    // Redirects the instrument's file system to temporary folders, so that the path \S in the
    // calls below is the folder S created under roots.Instrument().
    q5::test::TempRoots roots;
    std::filesystem::create_directories(roots.Instrument() + "/S");
    // Eight 32-bit words make the 32 bytes written below. The versions sit in words 4 and 5, at
    // byte offsets 16 and 20, and the rest stay zero.
    std::vector<std::int32_t> words(8, 0);
    words[4] = 1000000105;
    words[5] = 1000000205;
    std::ofstream(roots.Instrument() + "/S/SysTime.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), 32);
    int v1 = -1, v2 = -1;
    CDataD::ReadProductFileVers0(_T("\\S"), &v1, &v2);
    EXPECT_EQ(v1, 1000000105);
    EXPECT_EQ(v2, 1000000205);
    // The folder may also end in a backslash, and a version that is not wanted may be passed as
    // null.
    CDataD::ReadProductFileVers0(_T("\\S\\"), &v1, nullptr);
    EXPECT_EQ(v1, 1000000105);

    // Opening the stream again empties the file, leaving 5 bytes, too few to reach the versions.
    // Both results still hold the earlier versions, so the zeros expected next prove that they
    // were overwritten.
    std::ofstream(roots.Instrument() + "/S/SysTime.ini", std::ios::binary).write("short", 5);
    CDataD::ReadProductFileVers0(_T("\\S"), &v1, &v2);
    EXPECT_EQ(v1, 0);
    EXPECT_EQ(v2, 0);
    // Set away from zero again, because the short file has just left zeros that would hide a call
    // which writes nothing.
    v1 = v2 = -1;
    CDataD::ReadProductFileVers0(_T("\\Missing"), &v1, &v2);
    EXPECT_EQ(v1, 0);
    EXPECT_EQ(v2, 0);
}

TEST(DataDRegistry, QwordValues) {
    // Fresh roots for this test, so the value read first is expected to be absent and to give 0.
    q5::test::TempRoots roots;
    LPCTSTR key = CAddress::_ZENTORQ5_REGISTRY(0);
    EXPECT_EQ(CDataD::GetRegistryDataLONGLONG(key, _T("Missing")), 0);
    // The two halves differ (1 above, 2 below), so a value cut to 32 bits or with its halves
    // swapped would not compare equal.
    ASSERT_TRUE(CDataD::SetRegistryDataLONGLONG(key, _T("Vers"), 0x0000000100000002LL));
    EXPECT_EQ(CDataD::GetRegistryDataLONGLONG(key, _T("Vers")), 0x0000000100000002LL);
    // A value of another size is not taken for a 64-bit one.
    HKEY h = nullptr;
    // RegOpenKeyExW opens existing keys only, so this relies on the write above having created the
    // key.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_WRITE, &h), ERROR_SUCCESS);
    DWORD small = 5;
    ::RegSetValueExW(h, _T("Small"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&small), sizeof small);
    ::RegCloseKey(h);
    // A 4-byte value reads as 0, just as a missing one does, so a caller cannot tell these two
    // cases from a stored zero.
    EXPECT_EQ(CDataD::GetRegistryDataLONGLONG(key, _T("Small")), 0);
}

} // namespace
