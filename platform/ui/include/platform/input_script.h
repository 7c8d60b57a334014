// Input scripts: a text file of steps that drive a program's windows as a
// user would, run one step at a time while the program's main thread idles
// (between messages, in every message loop, modal ones included). With
// Q5_INPUT_SCRIPT=<file> set, the layer runs that file from the program's
// start; no program knows of it. The syntax is in platform/README.md.
//
// A step that cannot be done is reported on standard error with the file and
// line and the rest of the script is skipped. The script of Q5_INPUT_SCRIPT
// (or one that cannot be read, or a malformed line after the steps before it
// ran) then ends the program: its main window is closed, and the program's
// exit code becomes kExitInputScriptFailed (ProgramExitCode,
// <platform/program.h>). Q5_SCREENSHOT, when set too, waits for the
// script's end and closes the program after its picture. A message box whose
// armed answer it has no button for is not answered: it never returns to
// its caller, and the program ends from inside it with that exit code.
// An answer that no box took by the script's end fails the script there.
#pragma once

#include <platform/msgbox.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace q5::ui {

// Receives each error message (one line, no newline); empty: standard error.
using InputScriptReport = std::function<void(const std::string& message)>;

// Reads the script and runs it on the calling thread from its next idle
// turn, replacing a script that runs. False (reported) when the file cannot
// be read; a malformed line is reported at once and the script ends before it.
bool StartInputScript(const std::string& linuxPath, InputScriptReport report = {});
// True while the script has steps left, or its last step's input is not yet
// handled.
bool InputScriptRunning();
// Ends the script at once (tests).
void StopInputScript();
// True once the script of Q5_INPUT_SCRIPT failed (see above).
bool EnvironmentScriptFailed();
// The program ends (code 0) when the script of Q5_INPUT_SCRIPT has ended
// without Q5_SCREENSHOT: for a program that only its user drives, run
// headless, nothing can give it input after the script.
void EndProgramAfterInputScript();
// A program's own message box (a dialog of its own, not MessageBox) asks
// before it shows: the script's armed answer, taken, when the box has that
// button (buttons: the ids of the box's buttons); nullopt when none is
// armed, and the box shows. A box without the armed button is not answered:
// this does not return, the program ends as for MessageBox.
std::optional<int> AnswerMessageBoxFromScript(const MessageBoxRequest& box, const std::vector<int>& buttons);

} // namespace q5::ui
