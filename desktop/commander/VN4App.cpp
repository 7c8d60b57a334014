/*
 * Starts the commander and keeps what belongs to the process rather than to a window. InitInstance
 * reads the general settings, records the version numbers, hands the settings to the main dialog
 * and runs it modally, so the program's life is that dialog's life. The registry functions each
 * open and close their own key and quietly give up when it cannot be opened. The header and footer
 * buffer is made on first request and stays until it is freed.
 */
#include "VN4App.h"

#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "MainResources.h"
#include "VN4DlgV.h"

#include <platform/registry.h>

#include <cstring>
#include <memory>

namespace vn4 {

namespace {
std::unique_ptr<BYTE[]>& HeadFoot() {
    static std::unique_ptr<BYTE[]> buffer;
    return buffer;
}

void SetDword(HKEY key, LPCTSTR name, std::int32_t value) {
    const DWORD v = DWORD(value);
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}
} // namespace

void WriteVersionValues(std::int32_t fileVersion, std::int32_t productVersion) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          &disposition) != ERROR_SUCCESS)
        return;
    SetDword(key, u"ProductVersion", productVersion);
    SetDword(key, u"FileVersion", fileVersion);
    ::RegFlushKey(key);
    ::RegCloseKey(key);
}

namespace {
// The key constant ends in a backslash, so it is cut off here before the key is opened.
CString CmdKeyTrimmed() {
    CString key = kRegistryKey;
    key.TrimRight(u'\\');
    return key;
}
} // namespace

void SetDeviceInWork(LPCTSTR text) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, CmdKeyTrimmed(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          &disposition) != ERROR_SUCCESS)
        return;
    // The size counts bytes and includes the terminator: "AB" gives (2 + 1) * 2 = 6. The text must
    // not be null; an empty one stores just the terminator.
    const DWORD bytes = DWORD((std::char_traits<TCHAR>::length(text) + 1) * sizeof(TCHAR));
    ::RegSetValueExW(key, u"DeviceInWork", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
    ::RegCloseKey(key);
}

CString GetDeviceInWork() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, CmdKeyTrimmed(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    TCHAR value[260] = {};
    // One character less than the buffer is offered, so the last one stays zero and a value stored
    // without a terminator still ends. A value too long for it fails the query and gives an empty
    // string.
    DWORD type = 0, bytes = sizeof value - sizeof(TCHAR);
    CString out;
    if (::RegQueryValueExW(key, u"DeviceInWork", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        out = value;
    ::RegCloseKey(key);
    return out;
}

BYTE* HeadFootBuffer() {
    auto& b = HeadFoot();
    // Only the first call allocates and clears; later calls return the same bytes with their
    // contents. After FreeHeadFootBuffer older pointers are dead and the next call starts a new
    // zeroed buffer.
    if (!b) {
        b.reset(new (std::nothrow) BYTE[kHeadFootBytes]);
        CL::_CHECK_MEM(b.get(), CVN4DlgV::kMemBase + 30);
        std::memset(b.get(), 0, kHeadFootBytes);
    }
    return b.get();
}

void FreeHeadFootBuffer() {
    HeadFoot().reset();
}

GeneralReg ReadGeneralReg() {
    GeneralReg reg{};
    if (!CL::ReadIniFile(u"GenReg.ini", &reg, sizeof reg)) {
        // Wipes whatever a failed read may have left before the defaults go in.
        std::memset(&reg, 0, sizeof reg);
        CDataD::SetDefGeneralReg(reg);
        return reg;
    }
    return MendGeneralReg(reg);
}

} // namespace vn4

// m_pszAppName points into m_strTitle's own buffer, so changing that string later would leave the
// base class with a stale pointer.
CVN4App::CVN4App() : CWinApp(nullptr), m_strTitle(vn4::kProgramTitle) {
    // The program title is the application's title: the caption of its message boxes.
    m_pszAppName = m_strTitle.GetString();
}

BOOL CVN4App::InitInstance() {
    // The layer's common controls need no initialisation.
    CWinApp::InitInstance();
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    const GeneralReg reg = vn4::ReadGeneralReg();
    CVN4DlgV dlg(nullptr, CVN4DlgV::IDD, CVN4DlgV::kMenu, CVN4DlgV::kToolbar, m_lpCmdLine);
    dlg.Globals()->GetCurrentVersion();
    vn4::WriteVersionValues(vn4::VersionValue(vn4::ReadVersionText(u"FileVersion")),
                            vn4::VersionValue(vn4::ReadVersionText(u"ProductVersion")));
    // Must come before DoModal: the dialog's initialisation picks its settings folder by the kind
    // in this record.
    dlg.GenReg() = reg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // dlg is a local object, so the application must not keep its address.
    m_pMainWnd = nullptr;
    // FALSE tells the framework not to start a message loop: the dialog has already ended.
    return FALSE;
}
