// Tobrix: the instrument's event-log viewer.
#include "LOGApp.h"

#include <platform/program.h>
#include <platform/screen.h>
#include <platform/signals_ui.h>
#include <platform/winapp.h>

#include <filesystem>
#include <string>

namespace {

CLOGApp theApp;

const char kTobrixUsage[] =
    "usage: tobrix\n"
    "The event-log viewer Tobrix: lists the instrument's binary event log (\"error.log\"\n"
    "and \"error.dat\" in \\SD_CARD\\Korvane\\E1\\ of the instrument root, written by\n"
    "zentor-q5 --log) through its filter with \"Вкл.\", follows it as it grows with\n"
    "\"Upd.\" and deletes days with \"DEl.\".\n";

} // namespace

int main(int argc, char** argv) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    const q5::ui::ProgramHelp help{name.c_str(), kTobrixUsage, "", ""};
    if (const int code = q5::ui::HandleProgramOptions(argc, argv, help); code >= 0)
        return code;
    q5::ui::CloseOnEndSignals();
    // On a desktop its window is one of the desktop's, on a screen of the
    // display's usable area; headless the instrument's screen.
    if (!q5::ui::StartProgramDisplay(name.c_str(), q5::ui::ProgramScreen::Desktop) &&
        q5::ui::SayNoDisplay(name.c_str()))
        return q5::ui::kExitNoDisplay;
    return q5::ui::ProgramExitCode(q5::ui::RunApplication());
}
