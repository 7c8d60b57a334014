// Processes: start, wait (through the wait functions), exit codes, and
// opening documents and addresses with the desktop's programs.
//
// CreateProcess finds the program as Windows names it ("lumetra.exe",
// "\Windows\lumetra.exe", "C:\Program Files\Q5\vn4.exe"): a mapped path that
// is an executable file is run as it is; otherwise the name without folders
// and ".exe", in lower case, is looked for beside the running program, then
// in the build's program folder. The child gets the command line unchanged
// (GetCommandLine) and, as argv, the program and the rest of the line split
// as Windows programs split theirs. A Linux program named by its path on
// drive Z: ("Z:\usr\bin\xdg-open") gets each argument that is a Windows
// path ("C:\...") as the Linux path it maps to. A process handle is signalled when the
// process has ended; the thread handle of PROCESS_INFORMATION stands for
// the same process. A child of ours hands its whole 32-bit exit code
// (ExitProcess, exit, the return of main) to GetExitCodeProcess over a pipe
// the layer opens for it; a child that never reports (killed, or not one of
// ours) gives the 8 bits of its exit status.
#pragma once

#include <platform/errors.h>
#include <platform/files.h>
#include <platform/wintypes.h>

#include <string>
#include <vector>

#define CREATE_SUSPENDED 0x00000004
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define NORMAL_PRIORITY_CLASS 0x00000020

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// ShellExecute's failures (values up to 32).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using STARTUPINFO = STARTUPINFOW;
using LPSTARTUPINFOW = STARTUPINFOW*;
using LPSTARTUPINFO = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// This program's command line: as its parent passed it to CreateProcess, or,
// started from a shell, the arguments joined by blanks.
LPWSTR GetCommandLineW();
// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Kills the process; its exit code becomes uExitCode.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
// Ends this program at once with the code (open files are closed by the system).
[[noreturn]] void ExitProcess(UINT uExitCode);
// The pseudo-handle of this process ((HANDLE)-1).
HANDLE GetCurrentProcess();
DWORD GetProcessId(HANDLE hProcess);

// Opens a document or an address with the desktop's program (xdg-open, or
// the program named in Q5_SHELL_OPEN), or runs a program found as
// CreateProcess finds it. Returns a value above 32 on success, else an
// SE_ERR_ code. The file is passed as one argument: never through a shell.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd);

#define CreateProcess CreateProcessW
#define GetCommandLine GetCommandLineW
#define ShellExecute ShellExecuteW

namespace q5 {
// True when a program of ours started this one through CreateProcess.
bool StartedByProgram();
// Splits a command line into arguments by the Windows rules (quotes group,
// "" inside quotes is a quote, backslashes escape only before a quote).
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);
// The line without its first token (the program's name, quoted or up to the
// first blank; empty when the line starts with a blank) and the blanks after
// it: what a Windows program gets as its arguments' text.
std::u16string_view SkipProgramName(std::u16string_view commandLine);
// The Linux path of a program named as Windows names it; "" if none. The
// Windows web browser ("IExplore.exe" in any folder) is the Linux one of
// WebBrowserProgram, and its "file:///X:/..." arguments are given the mapped
// path (an anchor after "#" kept).
std::string FindProgram(std::u16string_view name);
// The program of Q5_WEB_BROWSER (a path, or a name looked up on PATH;
// default "xdg-open"); "" when there is none.
std::string WebBrowserProgram();
} // namespace q5
