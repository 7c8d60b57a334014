// Window handles and message queues.
//
// Every thread has a queue of sent messages, posted messages, a quit flag and
// timers. GetMessage and PeekMessage first run the messages other threads
// sent (calling the window directly), then return posted messages in order,
// then WM_QUIT, then WM_PAINT (from the window layer) and last WM_TIMER.
//
// A window here is a handle owned by a thread, with a window procedure or a
// handler object, a title, a class name and a parent; the window layer's
// CWnd builds on it. SendMessage to a window of the calling thread calls it
// directly; to another thread's window it queues the message and waits,
// running meanwhile the messages sent to its own thread, so two threads that
// send to each other do not deadlock. A window of another program, found by
// FindWindow (see ipc.h), is a proxy handle: SendMessage carries WM_COPYDATA
// (or plain numbers) to it.
#pragma once

#include <platform/errors.h>
#include <platform/messages.h>

#include <functional>
#include <string>
#include <vector>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// uTimeout counts on the layer's clock (real time for a window of another
// program). A message the receiver has already begun is always waited for,
// so pointers it was given stay valid. 0 on time-out (ERROR_TIMEOUT).
LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                           DWORD_PTR* lpdwResult);
// hWnd NULL: every message of the thread; (HWND)-1: thread messages only.
// Returns 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
LRESULT DispatchMessage(const MSG* lpMsg);
// No keyboard translation is needed: answers FALSE.
BOOL TranslateMessage(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);
// Blocks until the queue holds a message.
BOOL WaitMessage();
// QS_ bits of what the queue holds (high word) and of what arrived (low word).
DWORD GetQueueStatus(UINT flags);
DWORD GetMessageTime();

// Windows.
BOOL IsWindow(HWND hWnd);
BOOL DestroyWindow(HWND hWnd);
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// The title: SetWindowText sends WM_SETTEXT (DefWindowProc stores it).
// GetWindowText sends WM_GETTEXT on the owning thread and reads the stored
// title from any other thread, so it never blocks on a busy owner.
BOOL SetWindowText(HWND hWnd, LPCTSTR lpString);
int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount);
int GetWindowTextLength(HWND hWnd);
HWND GetParent(HWND hWnd);

namespace q5 {

// What a window does with its messages (the window layer's CWnd is one).
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual LRESULT HandleWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// A new window handle owned by the calling thread. A top-level window
// (no parent) is published to other programs for FindWindow.
HWND CreateWindowHandle(WNDPROC proc, LPCTSTR title = nullptr, LPCTSTR className = nullptr, HWND parent = nullptr);
HWND CreateWindowHandle(WindowHandler* handler, LPCTSTR title = nullptr, LPCTSTR className = nullptr,
                        HWND parent = nullptr);
void SetWindowHandler(HWND hWnd, WindowHandler* handler);
// The window layer's handling of the messages DefWindowProc does not know
// (painting, erasing, fonts ...); called by DefWindowProc for those.
using DefWindowProcHook = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
void SetDefWindowProcHook(DefWindowProcHook hook);
// Moves a window under another parent (the window layer's SetParent).
void SetWindowParentHandle(HWND hWnd, HWND parent);
WindowHandler* GetWindowHandler(HWND hWnd);
WNDPROC GetWindowProc(HWND hWnd);
WNDPROC SetWindowProc(HWND hWnd, WNDPROC proc);
std::u16string GetWindowTitle(HWND hWnd);
std::u16string GetWindowClassName(HWND hWnd);
// Windows of this process, in creation order (top-level only when asked).
std::vector<HWND> GetWindows(bool topLevelOnly = false);
// True for a proxy of another program's window.
bool IsRemoteWindow(HWND hWnd);

// Carries a call to the thread that owns hWnd without waiting for it: run at
// once on that thread, otherwise queued and run there, in order, the next
// time it looks at its messages (as sent messages are). A call whose window
// is gone by then is dropped. FALSE when hWnd is no window of this process.
BOOL PostWindowCall(HWND hWnd, std::function<void()> call);
// Posts input as PostMessage does, with the screen point where it happened
// in the message's `pt` (what GetMessagePos gives on Windows).
BOOL PostInputMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, POINT pt);

// The application's main window (the window layer's AfxGetMainWnd reads it).
void SetMainWindow(HWND hWnd);
HWND GetMainWindow();
// The main window's caption when it became the main window: the program's
// own title.
std::u16string GetMainWindowFirstTitle();

// The window layer supplies WM_PAINT: called without locks by GetMessage and
// PeekMessage after posted messages and WM_QUIT, before timers; returns true
// and fills msg (removing the request when remove is set) when a window of
// the thread needs painting.
using PaintSource = bool (*)(DWORD threadId, HWND filter, MSG* msg, bool remove);
void SetPaintSource(PaintSource source);
// Called without locks on the thread of a GetMessage or WaitMessage that
// finds nothing to take, once before each wait; the queue is looked at again
// after it (the window layer's screenshot, Q5_SCREENSHOT).
using IdleHook = void (*)();
void SetIdleHook(IdleHook hook);
// Wakes a thread blocked in GetMessage or WaitMessage so that it asks the
// paint source again.
void WakeThread(DWORD threadId);
// Called without locks after a window's title changed through WM_SETTEXT's
// default handling (the window layer's display shows the new title).
using TitleHook = void (*)(HWND hWnd);
void SetTitleHook(TitleHook hook);

} // namespace q5
