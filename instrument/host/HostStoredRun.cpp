#include "HostStoredRun.h"

#include "BDialog.h"
#include "CL.h"

namespace q5host {

CString StoredRunFolder(const CString& sessionFolder, BYTE& version) {
    CString folder = sessionFolder;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
        folder += u'\\';
    BYTE kind = 255;
    version = 0;
    CL::GetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", kind, &version);
    return folder;
}

SYSTEMTIME StoredRunEnd(const CString& folder, int seconds) {
    SYSTEMTIME stored{};
    SYSTEMTIME start{};
    if (CBDialog::ReadSysTimeOnly(folder + u"SysTime.ini", start) && start.wYear >= 1970) {
        const CTime end = CTime(start) + CTimeSpan(seconds);
        end.GetAsSystemTime(stored);
    }
    return stored;
}

} // namespace q5host
