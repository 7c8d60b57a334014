// The installer: installs and removes the commander and updates the
// instrument's software.
#include "InstallApp.h"
#include "InstallResources.h"

#include <platform/program.h>
#include <platform/screen.h>
#include <platform/signals_ui.h>
#include <platform/ui.h>

#include <filesystem>
#include <string>

namespace {

const char kInstallerUsage[] =
    "usage: q5-install\n"
    "The installer, started from the delivery folder: \"Установить Q-5 Commander\"\n"
    "copies the commander's folder \"CMD\" beside this program to \"\\Korvane\\Q5Cmd\\\" of\n"
    "the drive chosen in \"Куда :\" (a drive is listed once its folder exists), records\n"
    "it in the registry and makes its menu and desktop shortcuts; \"Удалить Q-5\n"
    "Commander\" removes it again, with or without its local archive; \"Обновить\n"
    "встроенное ПО\" updates the instrument over the link from the descriptors\n"
    "\"UPDATE????.txt\" and the tree \"Zavovid\" beside this program.\n";

const char kInstallerEnvironment[] =
    "  Q5_RAPI_ROOT         the instrument that the update reaches over the link\n"
    "                       (default: the instrument root); the link is \"rapi.dll\" in\n"
    "                       C:\\Windows\\System32\n"
    "  XDG_DATA_HOME        the menu shortcut goes to its applications/Zentor Q-5\n"
    "                       (~/.local/share); the desktop one to xdg-user-dir DESKTOP\n";

const char kInstallerExitCodes[] =
    "  1  the last installation, removal or update was refused or did not complete\n"
    "     (a box said why); one declined at its question leaves the code as it was\n"
    "  8  memory problem\n";

} // namespace

int main(int argc, char** argv) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    const q5::ui::ProgramHelp help{name.c_str(), kInstallerUsage, kInstallerEnvironment, kInstallerExitCodes};
    if (const int code = q5::ui::HandleProgramOptions(argc, argv, help); code >= 0)
        return code;
    q5::ui::CloseOnEndSignals();
    // Headless the screen is the desktop program's fixed one, so that its
    // pictures compare; on a desktop it is the display's usable area.
    q5::SetScreenSize(1280, 1024);
    RegisterInstallResources();
    // Message boxes become windows only when a display shows them.
    if (q5::ui::StartProgramDisplay(name.c_str(), q5::ui::ProgramScreen::Desktop))
        q5::ui::UseWindowedMessageBoxes(true);
    else if (q5::ui::SayNoDisplay(name.c_str()))
        return q5::ui::kExitNoDisplay;
    CInstallApp app;
    return q5::ui::ProgramExitCode(q5::ui::RunApplication());
}
