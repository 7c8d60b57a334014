// The commander's application object and its process-wide pieces: the
// program title, the registry values, the folder rules of the desktop build
// and the header and footer buffer of the reports.
#pragma once

#include "GeneralReg.h"

#include <platform/ui.h>

#include <cstdint>

namespace vn4 {

inline constexpr const TCHAR* kProgramTitle = u"Zentor Q-5 Commander";
// The commander's registry key (HKEY_LOCAL_MACHINE) and its version sub-key.
inline constexpr const TCHAR* kRegistryKey = u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd\\";
inline constexpr const TCHAR* kVersionKey = u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd\\Version";
inline constexpr std::size_t kHeadFootBytes = 2412;

// The version values of the program file, points removed ("0.0.0.9" gives
// 9), written as double words under the version key; failures are ignored.
void WriteVersionValues(std::int32_t fileVersion, std::int32_t productVersion);
// The value "DeviceInWork" directly under the commander's key.
void SetDeviceInWork(LPCTSTR text);
CString GetDeviceInWork();

// The process-wide header and footer buffer (zeroed, made once).
BYTE* HeadFootBuffer();
void FreeHeadFootBuffer();

// "GenReg.ini" of the program folder, mended; the defaults when it is
// missing or of another size.
GeneralReg ReadGeneralReg();

} // namespace vn4

class CVN4App : public CWinApp {
public:
    CVN4App();
    BOOL InitInstance() override;

    CString m_strTitle;
};
