// CAddress and the file, mapping and registry names of CDataD.
#include "Address.h"

#include <algorithm>

#include "CL.h"
#include "DataD.h"

#include <platform/registry.h>
#ifdef Q5_DESKTOP
#include <platform/module.h>
#endif

namespace {

// Joined in front of kBaseFolder by the instrument build; the desktop build does not read it,
// hence the attribute.
[[maybe_unused]] const TCHAR kCard[] = u"\\SD_CARD";
const TCHAR kBaseFolder[] = u"\\Korvane\\E1";
// Carries a backslash at both ends: it follows a folder without a trailing one and takes a file
// name directly after it.
const TCHAR kDataFolder[] = u"\\DATA\\";

// Indexed by registration kind, so the order of the entries matters; each ends in a backslash
// because GetRegProcessIniFile appends the file name directly.
const TCHAR* const kIniFolders[] = {
    u"INI_SETTING\\", u"INI_DELAY\\", u"INI_IMIT_DELAY\\", u"INI_STAT\\", u"INI_MTJ\\", u"INI_JTF\\",
    u"INI_A_N\\",     u"INI_A_E\\",   u"INI_A_D\\",        u"INI_A_F\\",  u"INI_A_R\\", u"INI_IMIT\\",
};

// Indexed by level 0 to 5 and put right behind the channel letter: channel 0 at level 2 gives
// "A_MIN15.dat".
const TCHAR* const kLevelSuffix[] = {u"_SEC.dat", u"_MIN.dat", u"_MIN15.dat", u"_HOUR.dat", u"_DAY.dat", u"_FULL.dat"};

TCHAR ChannelLetter(int channel) {
    return channel == 0 ? u'A' : u'B';
}

CString WithBackslash(const CString& folder) {
    // The empty test comes first because an empty string would otherwise be read at index -1; an
    // empty folder comes back as a lone backslash.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        return folder + u'\\';
    return folder;
}

// The given folder (with a trailing backslash), or the live set-up folder.
CString SetupFolder(const CString* folder) {
    if (folder)
        return WithBackslash(*folder);
    return CAddress::_MAPPING_FOLDER_NAME();
}

#ifdef Q5_DESKTOP
// Windows accepts both separators, so the later one wins; the result is -1 only when the path has
// neither.
int LastSeparator(const CString& p) {
    return std::max(p.ReverseFind(u'\\'), p.ReverseFind(u'/'));
}

// Held in a function so that the string is built at its first use; SetModulePath writes it and
// ProgramFolder reads it through the same reference.
CString& ModulePathOverride() {
    static CString path;
    return path;
}

// The running program's folder, without the file name and trailing separator.
CString ProgramFolder() {
    if (!ModulePathOverride().IsEmpty())
        return CAddress::ProgramFolderOf(ModulePathOverride());
    TCHAR path[MAX_PATH + 1] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The returned length bounds the string; on failure it is 0 and the folder comes out empty.
    return CAddress::ProgramFolderOf(CString(path, int(n)));
}
#endif

} // namespace

// ---- CAddress --------------------------------------------------------------

LPCTSTR CAddress::_BASE_KORVANE_FOLDER() {
    return kBaseFolder;
}

CString CAddress::KORVANE_FOLDER() {
#ifdef Q5_DESKTOP
    return ProgramFolder();
#else
    return CString(kCard) + kBaseFolder;
#endif
}

#ifdef Q5_DESKTOP
CString CAddress::ProgramFolderOf(const CString& modulePath) {
    const int cut = LastSeparator(modulePath);
    // "C:\Q5\VN4.exe" gives "C:\Q5"; a bare file name gives an empty folder.
    return cut >= 0 ? modulePath.Left(cut) : CString();
}

CString CAddress::ArchiveFolderOf(const CString& programFolder) {
    const int cut = LastSeparator(programFolder);
    // A program folder at a drive's root ("C:" of "C:\VN4.exe") has no
    // parent: the archive lies in that root, never relative to the
    // current folder.
    if (cut < 0)
        return programFolder + _T("\\Q5Archive\\");
    // Keeps the separator at cut: "C:\Q5\Bin" gives "C:\Q5\Q5Archive\".
    return programFolder.Left(cut + 1) + _T("Q5Archive\\");
}

void CAddress::SetModulePath(const CString& path) {
    ModulePathOverride() = path;
}

CString CAddress::thARCHIVE_FOLDER() {
    return ArchiveFolderOf(ProgramFolder());
}
#endif

CString CAddress::COMMON_SAVING_FOLDER() {
#ifdef Q5_DESKTOP
    return thARCHIVE_FOLDER();
#else
    // No card name stands in front here, unlike in KORVANE_FOLDER: the result is
    // "\Korvane\E1\DATA\".
    return CString(kBaseFolder) + kDataFolder;
#endif
}

CString CAddress::_MAPPING_FOLDER_NAME() {
#ifdef Q5_DESKTOP
    // On the desktop the set-up files lie below the program folder, while COMMON_SAVING_FOLDER
    // points to the archive beside it; the instrument build gives one path for both.
    return ProgramFolder() + kDataFolder;
#else
    return CString(kBaseFolder) + kDataFolder;
#endif
}

CString CAddress::VIEW_SAVING_FOLDER() {
    return _MAPPING_FOLDER_NAME();
}

LPCTSTR CAddress::_ZENTORQ5_REGISTRY(int selector) {
    return selector == 0 ? u"SOFTWARE\\Apps\\Korvane\\ZentorQ5\\" : u"SOFTWARE\\Apps\\Korvane1\\ZentorQ5\\";
}

LPCTSTR CAddress::_ZENTORQ5_REGISTRY_CMD() {
    return u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd\\";
}

LPCTSTR CAddress::_ONDREL_LIB_() {
    return u"Ondrel.dll";
}

LPCTSTR CAddress::_HALBRIK_LIB_() {
    return u"Halbrik.dll";
}

// ---- CDataD: file names ----------------------------------------------------

CString CDataD::thDEF_INI_FILENAME(int index) {
    switch (index) {
    case 0:
        return CAddress::KORVANE_FOLDER() + _T("\\default.txt");
    case 1:
        return CAddress::KORVANE_FOLDER() + _T("\\default_CALIBR.txt");
    // Any other index gives the bare name, which Windows resolves against the current folder.
    default:
        return CString(_T("default.txt"));
    }
}

CString CDataD::thDSP_FILENAME(int kind) {
    switch (kind) {
    case 1:
        return CAddress::KORVANE_FOLDER() + _T("\\Firmware\\ZentorE1_Calibr.b00");
    case 2:
        return CAddress::KORVANE_FOLDER() + _T("\\Firmware\\ZentorE1_test.b00");
    default:
        return CAddress::KORVANE_FOLDER() + _T("\\Firmware\\ZentorE1.b00");
    }
}

CString CDataD::thDSP_FILENAME_CALIBR() {
    return thDSP_FILENAME(1);
}

CString CDataD::thDSP_FILENAME_TEST() {
    return thDSP_FILENAME(2);
}

CString CDataD::thFPGA_FILENAME() {
    return CAddress::KORVANE_FOLDER() + _T("\\Firmware\\ZentorE1.rbf");
}

LPCTSTR CDataD::thINI_FOLDERS(int kind) {
    // Callers pass a registration kind 0..11; anything else is a caller's
    // fault, answered with the first folder rather than a read out of range.
    if (kind < 0 || kind >= int(_countof(kIniFolders)))
        kind = 0;
    return kIniFolders[kind];
}

// The folder is put in front as it stands, so it must already end in a backslash; null gives the
// bare file name. A level outside 0 to 5 counts as seconds. Folder "D:\X\", channel 1 and level 3
// give "D:\X\B_HOUR.dat".
void CDataD::GetSavingFileName(const CString* folder, int channel, int level, CString& out) {
    if (level < 0 || level > 5)
        level = 0;
    out = folder ? *folder : CString();
    out += ChannelLetter(channel);
    out += kLevelSuffix[level];
}

void CDataD::GetSavingFileNameJ(const CString* folder, CString& out) {
    out = folder ? *folder : CString();
    out += _T("J_SEC.dat");
}

void CDataD::GetCanalSetupFileName(int channel, CString& out, const CString* folder) {
    out = SetupFolder(folder);
    out += ChannelLetter(channel);
    out += _T("CanalSetup.ini");
}

void CDataD::GetTwoCanalSetupFileName(CString& out, const CString* folder) {
    out = SetupFolder(folder) + _T("TwoCanalSetup.ini");
}

void CDataD::GetDefErrTimesFileName(CString& out, const CString* folder) {
    out = SetupFolder(folder) + _T("DefErr.dat");
}

void CDataD::GetSysTimeFileName(CString& out) {
    out = CAddress::_MAPPING_FOLDER_NAME() + _T("SysTime.ini");
}

void CDataD::GetSysTimeFileName0(LPCTSTR folder, CString& out) {
    // A null folder counts as empty, which WithBackslash turns into the root: the name is then
    // "\SysTime.ini".
    out = WithBackslash(CString(folder ? folder : u"")) + _T("SysTime.ini");
}

void CDataD::GetMappingProcessIniFile(CString& out) {
    out = CAddress::_MAPPING_FOLDER_NAME() + _T("Process.ini");
}

void CDataD::GetRegProcessIniFile(int kind, CString& out) {
    // KORVANE_FOLDER has no trailing backslash, so one is added here; the kind's folder brings its
    // own. Kind 1 ends in "\INI_DELAY\Process.ini".
    out = WithBackslash(CAddress::KORVANE_FOLDER()) + thINI_FOLDERS(kind) + _T("Process.ini");
}

void CDataD::GetSaveMappingName(int a, int b, CString& out) {
    out.Format(_T("SaveMapping_%d_%d"), a, b);
}

void CDataD::GetViewMappingNameST(int a, int b, CString& out) {
    out.Format(_T("VMapp_ST_%d_%d"), a, b);
}

// ---- CDataD: versions and registry -----------------------------------------

void CDataD::ReadProductFileVers0(LPCTSTR folder, int* vers1, int* vers2) {
    // Zeroed first, so that bytes the read leaves untouched yield version 0.
    BYTE record[32] = {};
    CString path;
    GetSysTimeFileName0(folder, path);
    CL::ReadIniFileFullFN(path, record, sizeof record, true);
    std::int32_t w1 = 0;
    std::int32_t w2 = 0;
    // The versions are the 32-bit words at bytes 16 and 20 of the record, copied out because a
    // byte buffer promises no alignment for them.
    memcpy(&w1, record + 16, 4);
    memcpy(&w2, record + 20, 4);
    if (vers1)
        *vers1 = w1;
    if (vers2)
        *vers2 = w2;
}

// Gives 0 for a missing key, a missing value or one of another size, so a caller cannot tell these
// from a stored 0.
__int64 CDataD::GetRegistryDataLONGLONG(LPCTSTR key, LPCTSTR valueName) {
    HKEY h = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 0;
    __int64 value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    LONG r = ::RegQueryValueEx(h, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    ::RegCloseKey(h);
    // The size is tested, not the type: a 4-byte value leaves size at 4 and is refused, and a
    // value longer than 8 bytes makes the query itself fail.
    if (r != ERROR_SUCCESS || size != sizeof value)
        return 0;
    return value;
}

bool CDataD::SetRegistryDataLONGLONG(LPCTSTR key, LPCTSTR valueName, __int64 value) {
    HKEY h = nullptr;
    DWORD disposition = 0;
    // With the volatile option a key created here is kept in memory and is gone after a system
    // restart; a key that already exists is just opened.
    if (::RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &h,
                         &disposition) != ERROR_SUCCESS)
        return false;
    LONG r = ::RegSetValueEx(h, valueName, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(h);
    return r == ERROR_SUCCESS;
}
