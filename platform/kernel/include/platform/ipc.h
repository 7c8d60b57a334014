// Messages between programs: FindWindow by title across programs and
// WM_COPYDATA to a window of another program.
//
// A program with top-level windows listens on a Unix domain socket
// "q5-<pid>.sock" in q5::RuntimeDir() (owner-only, peers of another user are
// refused). FindWindow looks at the program's own windows first, then asks
// the other programs' sockets; a window found there is a proxy handle.
// SendMessage(proxy, WM_COPYDATA, wParam, &cds) carries dwData and the bytes;
// the receiving program runs it as a message sent to the window's thread and
// its answer travels back. Other messages travel as plain numbers.
#pragma once

#include <platform/hwnd.h>

// Either may be null; the title and the class name compare without regard
// to case (Cyrillic too), as on Windows.
HWND FindWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName);
#define FindWindowW FindWindow

namespace q5 {
// Real milliseconds a message to another program may take (default 5000).
void SetRemoteTimeout(DWORD ms);
// The socket this program listens on ("" before its first top-level window).
std::string PublishedSocketPath();
} // namespace q5
