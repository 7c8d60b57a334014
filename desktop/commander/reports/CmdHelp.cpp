/*
 * Opens the HTML help in an external browser at a topic's anchor, replacing the help window opened
 * before. InstallHtmlHelp hands ShowHtmlHelp to CL; each call builds the file path, reads the
 * window title from the help file, closes the window with that title, ends the browser process it
 * last started and starts a new one. The title and the process are kept between calls until
 * ResetHtmlHelp clears them. Programs and windows are reached through Launcher(), so another
 * launcher can stand in for the real one.
 */
#include "CmdHelp.h"
#include "FolderPath.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "VN4DlgV.h"

#include <platform/ipc.h>
#include <platform/process.h>
#include <platform/shlobj.h>

#include <string>

namespace {

CProgramLauncher s_realLauncher;
// Not owned; null selects s_realLauncher.
CProgramLauncher* s_launcher = nullptr;

// Kept without the suffix; empty means not found yet, so the next call reads the file again.
CString s_helpTitle;
// Holds the open handles of the last browser started; a null hProcess means there is none to end.
PROCESS_INFORMATION s_browser{};

} // namespace

bool CProgramLauncher::ProgramExists(LPCTSTR program) {
    return program && *program && !q5::FindProgram(std::u16string_view(program)).empty();
}

// CreateProcessW may write into the command line, so commandLine must be a writable buffer and not
// a literal.
BOOL CProgramLauncher::Start(LPCTSTR program, LPTSTR commandLine, PROCESS_INFORMATION* pi) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    return ::CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi);
}

void CProgramLauncher::Terminate(HANDLE process) { ::TerminateProcess(process, 0); }

// Nulling the handles makes a second call harmless, and a structure that was never filled is
// accepted too.
void CProgramLauncher::CloseHandles(PROCESS_INFORMATION& pi) {
    if (pi.hProcess)
        ::CloseHandle(pi.hProcess);
    if (pi.hThread)
        ::CloseHandle(pi.hThread);
    pi.hProcess = pi.hThread = nullptr;
}

HWND CProgramLauncher::FindTitled(LPCTSTR title) { return ::FindWindow(nullptr, title); }

// SendMessage returns only after the window has handled WM_CLOSE.
void CProgramLauncher::CloseWindow(HWND window) { ::SendMessage(window, WM_CLOSE, 0, 0); }

CProgramLauncher& Launcher() { return s_launcher ? *s_launcher : s_realLauncher; }
void SetLauncher(CProgramLauncher* launcher) { s_launcher = launcher; }

CString CmdHelpFilePath() {
    CString name = CMD_HELP_FILE;
    const CString defaults = CDataD::thDEF_INI_FILENAME(0);
    if (CL::FileExists(defaults) != 0) {
        // The configured name keeps its stem and gets a new extension: "Guide.exe" becomes
        // "Guide.html".
        const CString none;
        CString program;
        CL::ReadFileString("HelpProgramName", &defaults, &none, program, false);
        if (!program.IsEmpty())
            name = program.Left(program.ReverseFind(u'.') + 1) + u"html";
    }
    CString folder = CAddress::KORVANE_FOLDER();
    if (!folder.IsEmpty())
        folder.SetAt(0, char16_t(std::towupper(folder[0])));
    return FolderWithBackslash(folder) + name;
}

CString GetHelpWindowTitle() {
    if (s_helpTitle.IsEmpty()) {
        const CString path = CmdHelpFilePath();
        HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            CL::MyFormatMessage(::GetLastError(), u" HelpWindowName");
            return CString();
        }
        // Only the start of the file is read, so a title that ends beyond HELP_TITLE_BYTES is not
        // found.
        char bytes[HELP_TITLE_BYTES + 1] = {};
        DWORD read = 0;
        ::ReadFile(file, bytes, HELP_TITLE_BYTES, &read, nullptr);
        ::CloseHandle(file);
        const std::string text(bytes, read);
        const std::size_t open = text.find("<title>");
        if (open != std::string::npos) {
            // Skips the 7 characters of "<title>" and the blanks after it: "<title> Help</title>"
            // gives "Help".
            std::size_t from = open + 7;
            while (from < text.size() && text[from] == ' ')
                ++from;
            const std::size_t close = text.find("</title>", from);
            if (close != std::string::npos)
                s_helpTitle = CString(text.substr(from, close - from).c_str());
        }
    }
    // Without a title the browser's window cannot be told from any other.
    return s_helpTitle.IsEmpty() ? CString() : s_helpTitle + HELP_TITLE_SUFFIX;
}

bool ShowHtmlHelp(LPCTSTR topic) {
    CString anchor(topic ? topic : u"");
    anchor.MakeUpper();
    CString path = CmdHelpFilePath();
    if (CL::FileExists(path) == 0)
        return false;
    const CString title = GetHelpWindowTitle();
    // An anchor of one character or none is dropped, and the help opens at its start.
    if (anchor.GetLength() > 1)
        path += u"#" + anchor;
    TCHAR programFiles[MAX_PATH + 1] = {};
    ::SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE);
    const CString browser = CString(programFiles) + HELP_BROWSER_TAIL;
    CProgramLauncher& launcher = Launcher();
    // Tested before the old window is closed, so a missing browser leaves the help on screen.
    if (!launcher.ProgramExists(browser))
        return false;
    if (!title.IsEmpty())
        if (HWND window = launcher.FindTitled(title))
            launcher.CloseWindow(window);
    if (s_browser.hProcess) {
        launcher.Terminate(s_browser.hProcess);
        launcher.CloseHandles(s_browser);
    }
    path.Replace(u'\\', u'/');
    // The leading blank leaves the program-name argument empty under the usual Windows parsing, so
    // the address arrives as the first real argument.
    const CString line = u" file:///" + path;
    // A longer line would open another place than the one asked for.
    if (line.GetLength() > HELP_COMMAND_LINE_MAX)
        return false;
    // The extra zeroed element is the terminator, as copy() writes none.
    TCHAR buffer[HELP_COMMAND_LINE_MAX + 1] = {};
    std::u16string_view(LPCTSTR(line), std::size_t(line.GetLength())).copy(buffer, HELP_COMMAND_LINE_MAX);
    PROCESS_INFORMATION pi{};
    if (!launcher.Start(browser, buffer, &pi)) {
        launcher.CloseHandles(pi);
        return false;
    }
    // The handles pass to s_browser and are closed by the next call that replaces this browser.
    s_browser = pi;
    return true;
}

void ResetHtmlHelp() {
    s_helpTitle.Empty();
    s_browser = PROCESS_INFORMATION{};
}

void InstallHtmlHelp() { CL::SetHtmlHelp(&ShowHtmlHelp); }
