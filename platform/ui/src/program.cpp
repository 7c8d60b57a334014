#include <platform/program.h>

#include <platform/input_script.h>
#include <platform/process.h>
#include <platform/screen.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace q5::ui {
namespace {

bool ProgramVariableSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Q5_FIRST_FRAME_EXIT=1 (the start-up benchmark) ends the program at its
// first painted frame, as a screenshot would.
bool FirstFrameExitSet() {
    const char* value = std::getenv("Q5_FIRST_FRAME_EXIT");
    return value && *value && *value != '0';
}

} // namespace

const char* LayerEnvironmentHelp() {
    return "  Q5_DISPLAY=sdl       show the screen in an SDL2 window (default: headless)\n"
           "  Q5_SCREENSHOT=FILE   headless: write the screen as PNG once the program has\n"
           "                       a window and nothing left to do, then end it\n"
           "                       (Q5_SCREENSHOT_AFTER=MS: after MS of the program's clock;\n"
           "                       Q5_SCREENSHOT_TIMEOUT=S: give up after S s, default 60)\n"
           "  Q5_INPUT_SCRIPT=FILE click and type as the steps of FILE say (platform/README.md)\n"
           "  Q5_INSTRUMENT_ROOT   the instrument's \"\\\" (~/.local/share/zentor-q5/instrument)\n"
           "  Q5_DRIVE_C, _D, ...  the desktop drives (~/.local/share/zentor-q5/drives/c, ...)\n"
           "  Q5_CARDS             top-level folders of the instrument that are cards (SD_CARD)\n"
           "  Q5_REGISTRY_ROOT     the registry (~/.local/share/zentor-q5/registry)\n"
           "  Q5_RUNTIME_DIR       sockets between programs ($XDG_RUNTIME_DIR/zentor-q5)\n";
}

const char* LayerExitCodesHelp() {
    return "  2  bad command line\n"
           "  3  Q5_SCREENSHOT: no picture within Q5_SCREENSHOT_TIMEOUT\n"
           "  5  Q5_INPUT_SCRIPT: a step could not be done (its line and why are printed)\n"
           "  6  no display: headless with neither Q5_INPUT_SCRIPT nor Q5_SCREENSHOT\n";
}

std::string ProgramHelpText(const ProgramHelp& help) {
    std::string text = help.usage;
    text += "Environment:\n";
    text += help.environment;
    text += LayerEnvironmentHelp();
    text += "Exit codes:\n  0  ended normally\n";
    text += help.exitCodes;
    text += LayerExitCodesHelp();
    return text;
}

int HandleProgramOptions(int argc, char** argv, const ProgramHelp& help) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(ProgramHelpText(help).c_str(), stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "%s: unknown option %s\n%s(--help says more)\n", help.name, argv[i], help.usage);
            return kExitBadCommandLine;
        }
    return -1;
}

bool StartProgramDisplay(const char* program) {
    const bool shown = StartDisplay() && DisplayIsShown();
    static bool s_displayFailureSaid = false;
    const char* wanted = std::getenv("Q5_DISPLAY");
    if (!shown && wanted && std::strcmp(wanted, "sdl") == 0 && !s_displayFailureSaid) {
        s_displayFailureSaid = true;
        std::fprintf(stderr, "%s: Q5_DISPLAY=sdl: the display cannot be opened (is DISPLAY or WAYLAND_DISPLAY set?); "
                             "running headless\n", program);
    }
    return shown;
}

bool SayNoDisplay(const char* program, bool endAfterScript) {
    // Started by another program, it runs headless for that program's requests.
    if (DisplayIsShown() || StartedByProgram()) return false;
    const bool shot = ProgramVariableSet("Q5_SCREENSHOT") || FirstFrameExitSet();
    if (ProgramVariableSet("Q5_INPUT_SCRIPT") || shot) {
        if (endAfterScript && !shot) EndProgramAfterInputScript();
        return false;
    }
    std::fprintf(stderr,
                 "%s: no display: its windows can be neither seen nor used. Give it one with Q5_DISPLAY=sdl "
                 "(on a desktop), or run it headless with Q5_SCREENSHOT=FILE.png (its screen as PNG) or "
                 "Q5_INPUT_SCRIPT=FILE (steps that click and type); --help says more\n",
                 program);
    return true;
}

int ProgramExitCode(int code) {
    return code == 0 && EnvironmentScriptFailed() ? kExitInputScriptFailed : code;
}

} // namespace q5::ui
