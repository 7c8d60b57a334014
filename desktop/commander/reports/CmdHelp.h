// The commander's help in the web browser, and the outside programs the
// commander starts (the help browser, the reports' editor) with the windows
// it looks for, behind one interface that the tests replace.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

// Starts programs and finds windows for the help and the reports browser.
class CProgramLauncher {
public:
    virtual ~CProgramLauncher() = default;
    // True when the program can be started (its file, or the program the
    // layer runs for that name).
    virtual bool ProgramExists(LPCTSTR program);
    // CreateProcess with no inherited handles, no creation flags and default
    // start-up information.
    virtual BOOL Start(LPCTSTR program, LPTSTR commandLine, PROCESS_INFORMATION* pi);
    virtual void Terminate(HANDLE process);
    virtual void CloseHandles(PROCESS_INFORMATION& pi);
    virtual HWND FindTitled(LPCTSTR title);
    // Sends WM_CLOSE.
    virtual void CloseWindow(HWND window);
};
// The launcher in use: the real one unless a test set another (null: the real).
CProgramLauncher& Launcher();
void SetLauncher(CProgramLauncher* launcher);

constexpr const char16_t* CMD_HELP_FILE = u"Q5CmdHelp.html";
constexpr const char16_t* HELP_BROWSER_TAIL = u"\\Internet Explorer\\IExplore.exe";
constexpr const char16_t* HELP_TITLE_SUFFIX = u"- Microsoft Internet Explorer";
// Characters of the browser's command line.
constexpr int HELP_COMMAND_LINE_MAX = 300;
// Bytes of the help file searched for its title.
constexpr int HELP_TITLE_BYTES = 1000;

// The help file's path: the program folder (drive letter in upper case) and
// "Q5CmdHelp.html", or the "HelpProgramName" of "default.txt" with the
// extension "html".
CString CmdHelpFilePath();
// The window title the browser shows for the help file: the file's title
// (read once per run from its first 1,000 bytes) and the browser's suffix;
// empty when the file has no title there.
CString GetHelpWindowTitle();
// Opens the help file at the topic's anchor in the browser, replacing the
// browser a previous request started. True when the browser was started.
bool ShowHtmlHelp(LPCTSTR topic);
// Forgets the cached title and the recorded browser (tests).
void ResetHtmlHelp();
// Makes the core's help request try the HTML help before the help program.
void InstallHtmlHelp();
