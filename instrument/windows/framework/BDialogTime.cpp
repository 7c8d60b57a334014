// "SysTime.ini": the start time of a session with the versions of the
// software and of the module that recorded it.
#include "BDialog.h"

#include "CL.h"
#include "Globals.h"

#include <cstring>

void CBDialog::GetTimeVers0(CGlobals* g, const SYSTEMTIME& start, tagTIME_VERS& out) {
    std::memset(&out, 0, sizeof out);
    out.st = start;
    out.iProductVers = g->m_ProductVersion;
    out.iFileVers = g->m_FileVersion;
#ifndef Q5_DESKTOP
    out.usFirmware[0] = g->m_PowerTank.US_DSPVers();
    out.usFirmware[1] = g->m_PowerTank.US_MCUVers();
    out.usFirmware[2] = g->m_PowerTank.US_FPGAVers();
#endif
    out.usMark = TIME_VERS_MARK;
}

bool CBDialog::SaveSysTimeAndVers(CGlobals* g, LPCTSTR path, const SYSTEMTIME& start) {
    tagTIME_VERS tv;
    GetTimeVers0(g, start, tv);
    return CL::SaveIniFileFullFN(path, &tv, sizeof tv);
}

bool CBDialog::ReadSysTimeOnly(LPCTSTR path, SYSTEMTIME& start) {
    // Any file of at least the time's 16 bytes gives its time; a shorter or
    // missing one zeroes it.
    return CL::ReadIniFileFullFN(path, &start, sizeof start, false);
}

bool CBDialog::ReadSysTimeAndVers(LPCTSTR path, SYSTEMTIME& start, std::int32_t* productVers,
                                  std::int32_t* fileVers, WORD* vers1, WORD* vers2, WORD* vers3) {
    tagTIME_VERS tv{};
    // Only a file of exactly the record's size is read; any other gives zeros.
    const bool ok = CL::ReadIniFileFullFN(path, &tv, sizeof tv, true);
    if (!ok)
        tv = tagTIME_VERS{};
    start = tv.st;
    if (productVers)
        *productVers = tv.iProductVers;
    if (fileVers)
        *fileVers = tv.iFileVers;
    if (vers1)
        *vers1 = tv.usFirmware[0];
    if (vers2)
        *vers2 = tv.usFirmware[1];
    if (vers3)
        *vers3 = tv.usFirmware[2];
    return ok;
}
