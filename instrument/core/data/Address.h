// CAddress: the one place where the instrument's folders, registry keys and
// loaded library names are spelled. Joined paths come back as string objects,
// so that threads never share a result buffer.
#pragma once

#include <platform/base.h>

class CAddress {
public:
    CAddress& operator=(const CAddress&) { return *this; }

    // "\Korvane\E1": the instrument folder below a card's root.
    static LPCTSTR _BASE_KORVANE_FOLDER();
    // The instrument folder, without a trailing backslash.
    static CString KORVANE_FOLDER();
    // The archive below a card (the desktop: the local archive).
    static CString COMMON_SAVING_FOLDER();
    // The folder of the running measurement's set-up files.
    static CString _MAPPING_FOLDER_NAME();
    static CString VIEW_SAVING_FOLDER();
#ifdef Q5_DESKTOP
    // The desktop archive: the parent of the program folder + "Q5Archive\";
    // for a program at a drive's root (no parent) that root + "\Q5Archive\".
    static CString thARCHIVE_FOLDER();
    // The rules on a given module path (Windows form), for the tests: the
    // program folder without a trailing backslash, and the archive of a
    // program folder.
    static CString ProgramFolderOf(const CString& modulePath);
    static CString ArchiveFolderOf(const CString& programFolder);
    // Takes this path (Windows form) for the running program's file; empty
    // goes back to the real one. Tests place the program in a drive.
    static void SetModulePath(const CString& path);
#endif

    // 0: the product key; otherwise its second form.
    static LPCTSTR _ZENTORQ5_REGISTRY(int selector);
    static LPCTSTR _ZENTORQ5_REGISTRY_CMD();
    static LPCTSTR _ONDREL_LIB_();
    static LPCTSTR _HALBRIK_LIB_();
};
