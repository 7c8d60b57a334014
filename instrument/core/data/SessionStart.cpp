/*
 * Takes the time from the path first and reads the file only when that fails.
 */
#include "SessionStart.h"

#include "CL.h"
#include "DataD.h"

bool ReadSessionStart(const CString& folder, SYSTEMTIME& start) {
    CString path = folder;
    if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\')
        path += u'\\';
    if (CL::PMReadSystemTimeFromPath(&path, start))
        return true;
    CString file;
    CDataD::GetSysTimeFileName0(path, file);
    if (CL::ReadIniFileFullFN(file, &start, sizeof start, false))
        return true;
    // Callers get zeros, not remains of a failed attempt.
    start = SYSTEMTIME{};
    return false;
}
