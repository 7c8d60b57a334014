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

    // 0: the product key; otherwise its second form.
    static LPCTSTR _ZENTORQ5_REGISTRY(int selector);
    static LPCTSTR _ZENTORQ5_REGISTRY_CMD();
    static LPCTSTR _ONDREL_LIB_();
    static LPCTSTR _HALBRIK_LIB_();
};
