// The help program Lumetra: shows the help parts and answers topic requests.
#include "HelpResources.h"
#include "HelpWindowBase.h"
#include "LumetraDlg.h"

#include <keyvalue/KeyValue.h>

#include <platform/cfile.h>
#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/ui.h>

#include <filesystem>

namespace {

// One key of a key/value file ("Index.txt", "default.txt"), upper-cased over
// every letter of code page 1251 when asked.
CString ReadKey(bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault) {
    CFile file;
    if (!file.Open(strFile, CFile::modeRead | CFile::shareDenyNone))
        return strDefault;
    const auto length = file.GetLength();
    std::string text(size_t(std::min<ULONGLONG>(length, 1u << 20)), '\0');
    text.resize(file.Read(text.data(), UINT(text.size())));
    std::string value;
    if (!keyvalue::FindKeyValue(text, pszKey, value, bUpper ? keyvalue::UpperCase::Cp1251 : keyvalue::UpperCase::None))
        return strDefault;
    return CString(q5::FromCp1251(value).c_str());
}

std::string LinuxProgramFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

class CLumetraApp : public CWinApp {
public:
    BOOL InitInstance() override {
        SetRegistryKey(u"Local AppWizard-Generated Applications");
        CLumetraDlg dlg(GetProgramFolder(), m_lpCmdLine ? m_lpCmdLine : u"", &ReadKey);
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

} // namespace

int main() {
    q5::SetScreenSize(1280, 1024);
    RegisterHelpResources(LinuxProgramFolder());
    // Message boxes become windows only when a display shows them.
    if (q5::ui::StartDisplay() && q5::ui::DisplayIsShown())
        q5::ui::UseWindowedMessageBoxes(true);
    CLumetraApp app;
    return q5::ui::RunApplication();
}
