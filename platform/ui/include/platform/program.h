// What every windowed program does with its command line and its end: --help,
// unknown options, a run without a display that nobody could use, and the
// exit code after a failed input script.
#pragma once

#include <string>

namespace q5::ui {

inline constexpr int kExitBadCommandLine = 2;
inline constexpr int kExitScreenshotTimeout = 3;  // Q5_SCREENSHOT never got its picture
inline constexpr int kExitInputScriptFailed = 5;  // a step of Q5_INPUT_SCRIPT could not be done
inline constexpr int kExitNoDisplay = 6;          // headless, with nothing to show or drive it

struct ProgramHelp {
    const char* name;        // as the user calls it
    const char* usage;       // "usage: ..." and what the program does, whole lines
    const char* environment; // the program's own variables, whole lines ("" none)
    const char* exitCodes;   // the program's own exit codes, whole lines ("" none)
};

// The help: the usage, the program's variables and the layer's, the program's
// exit codes and the layer's.
std::string ProgramHelpText(const ProgramHelp& help);
// The layer's variables and exit codes as ProgramHelpText lists them; with
// displayFromDesktop, Q5_DISPLAY as StartProgramDisplay reads it, else as
// StartDisplay does.
const char* LayerEnvironmentHelp(bool displayFromDesktop = false);
const char* LayerExitCodesHelp();

// "--help" or "-h": the help on standard output, 0. Any other argument that
// begins with "--" is an unknown option: said on standard error with the
// usage, kExitBadCommandLine. Otherwise -1: the program goes on.
int HandleProgramOptions(int argc, char** argv, const ProgramHelp& help);

// The display of a program started by its user: Q5_DISPLAY when set ("sdl",
// "headless"), else "sdl" when DISPLAY or WAYLAND_DISPLAY names a desktop
// and neither Q5_SCREENSHOT, Q5_INPUT_SCRIPT nor Q5_FIRST_FRAME_EXIT makes
// the run unattended, else "headless".
const char* ProgramDisplayChoice();

// How a program's windows show: on the instrument's one screen, or as
// windows of the user's desktop (StartDisplay's desktopWindows).
enum class ProgramScreen { Device, Desktop };

// Starts that display; when "sdl" cannot be opened it says so once, in the
// program's name, and the program stays headless. True when a display shows
// the screen. A Desktop program's screen is then the desktop's usable area;
// headless it keeps the size set before, unless Q5_SCREEN_SIZE=WIDTHxHEIGHT
// asks for another (pictures of another screen).
bool StartProgramDisplay(const char* program, ProgramScreen screen = ProgramScreen::Device);

// Headless with neither Q5_INPUT_SCRIPT nor Q5_SCREENSHOT, the program's
// windows could be neither seen nor used: says so on standard error, with how
// to give it a display, and returns true. Not so for a program that another
// program of ours started (CreateProcess): it serves that program headless. Otherwise, headless with a script
// and no Q5_SCREENSHOT, a program that only its user drives
// (endAfterScript) ends when its script has ended
// (EndProgramAfterInputScript).
bool SayNoDisplay(const char* program, bool endAfterScript = true);

// The exit code of a program whose own code is CODE: kExitInputScriptFailed
// when the script of Q5_INPUT_SCRIPT failed and CODE is 0.
int ProgramExitCode(int code);

} // namespace q5::ui
