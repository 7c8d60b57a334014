/*
 * Settles at start-up whether a program shows its screen in a window or runs headless, and
 * supplies the help text and exit code that go with it. Environment variables are the shared
 * input: ProgramDisplayChoice turns them into a word, StartProgramDisplay hands that to
 * StartDisplay, and SayNoDisplay then asks DisplayIsShown, so it belongs after the start. Options
 * are handled without touching the display, so help can be answered before one is opened.
 * ProgramExitCode comes last, when it is known whether the input script failed.
 */
#include <platform/program.h>

#include "display.h"

#include <platform/input_script.h>
#include <platform/process.h>
#include <platform/screen.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace q5::ui {
namespace {

// A variable set to the empty string counts as unset, while "0" counts as set; FirstFrameExitSet
// differs in that.
bool ProgramVariableSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Q5_FIRST_FRAME_EXIT=1 (the start-up benchmark) ends the program at its
// first painted frame, as a screenshot would.
bool FirstFrameExitSet() {
    const char* value = std::getenv("Q5_FIRST_FRAME_EXIT");
    // Only the first character decides: "1" and "yes" turn it on, "0" and "01" leave it off.
    return value && *value && *value != '0';
}

// A desktop is there when the window system's variables name one.
bool DesktopThere() { return ProgramVariableSet("DISPLAY") || ProgramVariableSet("WAYLAND_DISPLAY"); }

// The layer's variables after Q5_DISPLAY.
#define Q5_LAYER_VARIABLES_AFTER_DISPLAY                                                         \
    "  Q5_SCREENSHOT=FILE   headless: write the screen as PNG once the program has\n"            \
    "                       a window and nothing left to do, then end it\n"                      \
    "                       (Q5_SCREENSHOT_AFTER=MS: after MS of the program's clock;\n"         \
    "                       Q5_SCREENSHOT_TIMEOUT=S: give up after S s, default 60)\n"           \
    "  Q5_INPUT_SCRIPT=FILE click and type as the steps of FILE say (platform/README.md)\n"      \
    "  Q5_INSTRUMENT_ROOT   the instrument's \"\\\" (~/.local/share/zentor-q5/instrument)\n"      \
    "  Q5_DRIVE_C, _D, ...  the desktop drives (~/.local/share/zentor-q5/drives/c, ...)\n"       \
    "  Q5_CARDS             top-level folders of the instrument that are cards (SD_CARD)\n"      \
    "  Q5_REGISTRY_ROOT     the registry (~/.local/share/zentor-q5/registry)\n"                  \
    "  Q5_RUNTIME_DIR       sockets between programs ($XDG_RUNTIME_DIR/zentor-q5)\n"

} // namespace

// Both texts are joined from literals while compiling, which is why the common tail is a macro;
// the result has static lifetime and is not freed.
const char* LayerEnvironmentHelp(bool displayFromDesktop) {
    if (displayFromDesktop)
        return "  Q5_DISPLAY           unset: the program's window (SDL2) on the desktop that\n"
               "                       DISPLAY or WAYLAND_DISPLAY names; headless without one or\n"
               "                       with Q5_SCREENSHOT or Q5_INPUT_SCRIPT; sdl: the window\n"
               "                       always; headless: no window, even on a desktop\n"
               "  Q5_SCREEN_SIZE=WxH   headless: a screen of W x H pixels (e.g. 1366x768) instead\n"
               "                       of the program's own; on a desktop the screen is the\n"
               "                       display's usable area\n"
            Q5_LAYER_VARIABLES_AFTER_DISPLAY;
    return "  Q5_DISPLAY=sdl       show the screen in an SDL2 window (default: headless)\n"
        Q5_LAYER_VARIABLES_AFTER_DISPLAY;
}

#undef Q5_LAYER_VARIABLES_AFTER_DISPLAY

const char* LayerExitCodesHelp() {
    return "  2  bad command line\n"
           "  3  Q5_SCREENSHOT: no picture within Q5_SCREENSHOT_TIMEOUT\n"
           "  5  Q5_INPUT_SCRIPT: a step could not be done (its line and why are printed)\n"
           "  6  no display: headless with neither Q5_INPUT_SCRIPT nor Q5_SCREENSHOT\n";
}

// The parts are joined with nothing between them, so usage, environment and exitCodes must each be
// non-null and bring their own final newline.
std::string ProgramHelpText(const ProgramHelp& help) {
    std::string text = help.usage;
    text += "Environment:\n";
    text += help.environment;
    text += LayerEnvironmentHelp(true);
    text += "Exit codes:\n  0  ended normally\n";
    text += help.exitCodes;
    text += LayerExitCodesHelp();
    return text;
}

// Returns the exit code to end with, or -1 when the program should go on. Help gets a pass of its
// own first, so "--bad --help" prints the help and returns 0 instead of complaining.
int HandleProgramOptions(int argc, char** argv, const ProgramHelp& help) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(ProgramHelpText(help).c_str(), stdout);
            return 0;
        }
    }
    // Only a leading "--" is refused; "-x" and plain file names are left to the program. A long
    // option of the program's own would be refused here too.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "%s: unknown option %s\n%s(--help says more)\n", help.name, argv[i], help.usage);
            return kExitBadCommandLine;
        }
    return -1;
}

const char* ProgramDisplayChoice() {
    const char* wanted = std::getenv("Q5_DISPLAY");
    // An explicit choice is returned unchecked and beats both the desktop and the unattended rule.
    // The pointer may lead into the environment, so it holds only until that variable is changed.
    if (wanted && *wanted) return wanted;
    // A run that a script drives or a picture ends is nobody's to watch.
    const bool unattended =
        ProgramVariableSet("Q5_SCREENSHOT") || ProgramVariableSet("Q5_INPUT_SCRIPT") || FirstFrameExitSet();
    // With DISPLAY=:0 alone this gives "sdl"; with Q5_INPUT_SCRIPT set as well it gives
    // "headless".
    return DesktopThere() && !unattended ? "sdl" : "headless";
}

namespace {

// Q5_SCREEN_SIZE=WIDTHxHEIGHT for a headless run; a value that is no size is
// said and left.
void UseAskedScreenSize(const char* program) {
    const char* asked = std::getenv("Q5_SCREEN_SIZE");
    if (!asked || !*asked) return;
    int width = 0, height = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "1366x768" converts exactly two fields, "1366x768p" three
    // and "1366" one, so only the first passes. The count is tested before the ranges.
    if (std::sscanf(asked, "%dx%d%c", &width, &height, &rest) != 2 || width < 64 || height < 64 || width > 16384 ||
        height > 16384) {
        std::fprintf(stderr, "%s: Q5_SCREEN_SIZE=%s is no screen size (WIDTHxHEIGHT, 64 to 16384 each); the "
                             "screen stays %dx%d\n",
                     program, asked, int(q5::GetScreenSize().cx), int(q5::GetScreenSize().cy));
        return;
    }
    q5::SetScreenSize(width, height);
}

} // namespace

bool StartProgramDisplay(const char* program, ProgramScreen screen) {
    const char* choice = ProgramDisplayChoice();
    SetDisplayProgramName(program);
    // DisplayIsShown is asked only after a successful start, because a start that succeeds
    // headless must still report false.
    const bool shown = StartDisplay(choice, screen == ProgramScreen::Desktop) && DisplayIsShown();
    static bool s_displayFailureSaid = false;
    // Headless by choice is no failure and stays silent. The static flag keeps a repeated start
    // from printing the message again.
    if (!shown && std::strcmp(choice, "sdl") == 0 && !s_displayFailureSaid) {
        s_displayFailureSaid = true;
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr,
                     "%s: the display cannot be opened (DISPLAY=%s, WAYLAND_DISPLAY=%s, SDL2 needed); running "
                     "headless\n",
                     program, x ? x : "", wayland ? wayland : "");
    }
    // Comes after the start attempt, since an asked size counts only once it is known that no
    // window is shown; a program with its own screen keeps that size.
    if (!shown && screen == ProgramScreen::Desktop) UseAskedScreenSize(program);
    return shown;
}

// True means the message was printed and the run would be of no use, so the caller should end;
// false means go on.
bool SayNoDisplay(const char* program, bool endAfterScript) {
    // Started by another program, it runs headless for that program's requests.
    if (DisplayIsShown() || StartedByProgram()) return false;
    const bool shot = ProgramVariableSet("Q5_SCREENSHOT") || FirstFrameExitSet();
    if (ProgramVariableSet("Q5_INPUT_SCRIPT") || shot) {
        // With a picture or first-frame exit pending, the screenshot code ends the program after
        // the script; ending it at the script's end as well could come before the picture.
        if (endAfterScript && !shot) EndProgramAfterInputScript();
        return false;
    }
    std::fprintf(stderr,
                 "%s: no display: its windows can be neither seen nor used. Start it on a desktop (DISPLAY or "
                 "WAYLAND_DISPLAY set, Q5_DISPLAY not \"headless\"), or run it headless with "
                 "Q5_SCREENSHOT=FILE.png (its screen as PNG) or Q5_INPUT_SCRIPT=FILE (steps that click and "
                 "type); --help says more\n",
                 program);
    return true;
}

int ProgramExitCode(int code) {
    // Only a code of 0 is replaced, so a program's own error, such as 2, survives a failed script.
    return code == 0 && EnvironmentScriptFailed() ? kExitInputScriptFailed : code;
}

} // namespace q5::ui
