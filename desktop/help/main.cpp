// The help program Lumetra: shows the help parts and answers topic requests.
#include "HelpResources.h"
#include "HelpUtil.h"
#include "HelpWindowBase.h"
#include "LumetraDlg.h"

#include <platform/cfile.h>
#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/program.h>
#include <platform/ui.h>
#include <platform/signals_ui.h>

#include <filesystem>
#include <string>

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

const char kLumetraUsage[] =
    "usage: lumetra [TOPIC]\n"
    "The help program Lumetra: shows the help set of the folder \"Lumetra\" beside the\n"
    "program file at the part of TOPIC (e.g. WinMain), and the parts that the other\n"
    "programs ask for while it runs (F1). \"NewPart=YY\" in \"default.txt\" beside it\n"
    "turns on the editor. Started by another program it runs headless too, for that\n"
    "program's topics.\n";

// The empty index ends the process with 777, which a program of ours that
// started it reads whole; the shell sees its low 8 bits.
const char kLumetraExitCodes[] =
    "  8  memory problem\n"
    "  9  the help set's index names no part (777 to a program that started it)\n";

} // namespace

int main(int argc, char** argv) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    const q5::ui::ProgramHelp help{name.c_str(), kLumetraUsage, "", kLumetraExitCodes};
    if (const int code = q5::ui::HandleProgramOptions(argc, argv, help); code >= 0)
        return code;
    q5::ui::CloseOnEndSignals();
    // Headless the screen is the desktop program's fixed one, so that its
    // pictures compare; on a desktop it is the display's usable area.
    q5::SetScreenSize(1280, 1024);
    RegisterHelpResources(LinuxProgramFolder());
    // Message boxes become windows only when a display shows them. Headless,
    // started by another program it still shows that program's topics.
    if (q5::ui::StartProgramDisplay(name.c_str(), q5::ui::ProgramScreen::Desktop))
        q5::ui::UseWindowedMessageBoxes(true);
    else if (q5::ui::SayNoDisplay(name.c_str()))
        return q5::ui::kExitNoDisplay;
    CLumetraApp app;
    return q5::ui::ProgramExitCode(q5::ui::RunApplication());
}
