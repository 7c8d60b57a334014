// The commander VN4: views the sessions copied from the instrument.
#include "MainResources.h"
#include "VN4App.h"

#include <platform/program.h>
#include <platform/screen.h>
#include <platform/signals_ui.h>
#include <platform/ui.h>

#include <filesystem>
#include <string>

namespace {

const char kCommanderUsage[] =
    "usage: vn4 [ADDRESS]\n"
    "The commander VN4 (Zentor Q-5 Commander): imports the instrument's sessions over\n"
    "the link or from its card into its local archive (\"Q5Archive\" beside its program\n"
    "folder), shows them in its views, prints them and writes their reports. Its\n"
    "settings files lie beside the program file: run the copy that scripts/run.sh or\n"
    "the installer places (\"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe\"). ADDRESS, the instrument's\n"
    "address of at most 15 characters, starts the import over the link at once.\n";

const char kCommanderEnvironment[] =
    "  Q5_RAPI_ROOT         the instrument seen over the link (default: the instrument\n"
    "                       root); the link is \"rapi.dll\" in C:\\Windows\\System32\n"
    "  Q5_REMOVABLE_DRIVES  drive letters that are removable (a card in a drive: E)\n"
    "  Q5_WEB_BROWSER       the web browser that F1 opens the help page in (xdg-open)\n";

const char kCommanderExitCodes[] = "  8  memory problem\n"
                                   "  9  the link to the instrument was lost during an import\n";

} // namespace

int main(int argc, char** argv) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    const q5::ui::ProgramHelp help{name.c_str(), kCommanderUsage, kCommanderEnvironment, kCommanderExitCodes};
    if (const int code = q5::ui::HandleProgramOptions(argc, argv, help); code >= 0)
        return code;
    q5::ui::CloseOnEndSignals();
    // Headless the screen is the desktop program's fixed one, so that its
    // pictures compare; on a desktop it is the display's usable area.
    q5::SetScreenSize(1280, 1024);
    vn4::RegisterResources();
    // Message boxes become windows only when a display shows them.
    if (q5::ui::StartProgramDisplay(name.c_str(), q5::ui::ProgramScreen::Desktop))
        q5::ui::UseWindowedMessageBoxes(true);
    else if (q5::ui::SayNoDisplay(name.c_str()))
        return q5::ui::kExitNoDisplay;
    CVN4App app;
    return q5::ui::ProgramExitCode(q5::ui::RunApplication());
}
