// The help program Lumetra: shows the help parts and answers topic requests.
#include "HelpResources.h"
#include "HelpUtil.h"
#include "HelpWindowBase.h"
#include "LumetraDlg.h"

#include <platform/cfile.h>
#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/ui.h>
#include <platform/signals_ui.h>

#include <filesystem>

namespace {

CString ReadKey(bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault) {
    CString value;
    ReadFileString(bUpper, pszKey, strFile, strDefault, value);
    return value;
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
    q5::ui::CloseOnEndSignals();
    q5::SetScreenSize(1280, 1024);
    RegisterHelpResources(LinuxProgramFolder());
    // Message boxes become windows only when a display shows them.
    if (q5::ui::StartDisplay() && q5::ui::DisplayIsShown())
        q5::ui::UseWindowedMessageBoxes(true);
    CLumetraApp app;
    return q5::ui::RunApplication();
}
