// Vocabulary of the E1 channel set-up: the words that dialogs, windows,
// tables and reports show for each setting, and the module's form of a
// channel set-up.
#pragma once

#include <platform/wintypes.h>

struct tagCanalData;

// The channel set-up as the acquisition thread sends it to the module: the
// same 148 bytes, with the clock source resolved (see CanalDataToOut).
#pragma pack(push, 1)
struct tagCanalDataOut {
    BYTE bytes[148];
};
#pragma pack(pop)
static_assert(sizeof(tagCanalDataOut) == 148);

class CCommonD {
public:
    CCommonD& operator=(const CCommonD&) { return *this; }

    // Tables chosen by index; the index must lie in the table's range.
    // Where noted, -1 gives nullptr.
    static const WCHAR* thTYPE_REG(int i);           // 0..2
    static const WCHAR* thTYPE_REGS(int i);          // 0..2, -1
    static const WCHAR* thTR_REG(int i);             // 0..2, -1
    static const WCHAR* thTYPY_CYCLE_STR(int i);     // 0..4
    static const WCHAR* thTYPE_LCODE(int i);         // 0..1
    static const WCHAR* thPLUGS(int i);              // 0..1
    static const WCHAR* thPLUG(int i);               // 0..1
    static const WCHAR* thPLUGB(int i);              // 0..1
    static const WCHAR* thSEND_ERRORS(int i);        // 0..5
    static const WCHAR* thSEND_ERRORS_TEXT(int i);   // 0..5, -1
    static const WCHAR* thSTR_TIME_DEFERR(int i);    // 0..7
    static const WCHAR* thE1_strDEFFECTS(int i);     // 0..9
    static const WCHAR* thSE_strSendErrorsON(int i); // 0..2
    static const WCHAR* thAllSiglalType(int i);      // 0..7
    static const WCHAR* thJAM_TYPE(int i);           // 0..5
    static const WCHAR* thSLIP_TYPE(int i);          // 0..1
    static const WCHAR* thE1strVIEWCICLE_(int i);    // 0..2

    // Milliseconds of the insertion duration of thSTR_TIME_DEFERR (0..7).
    static WORD usTIME_DEFERR(int i);
    // Bit mask of the inserted error kind of thSEND_ERRORS (0..5).
    static WORD SE_usSendErrorsAll(int i);

    // Copies the set-up and resolves the clock source: the word at byte 14
    // becomes byte 14, or byte 15 when byte 14 is 0. With clear set, the
    // word at byte 4 (port on) becomes 0.
    static void CanalDataToOut(const tagCanalData* in, tagCanalDataOut* out, bool clear);
};
