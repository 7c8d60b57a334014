// Threads: the Win32 thread functions and the class library's CWinThread.
//
// Threads are std::threads with a kernel object (a HANDLE signalled when the
// thread has ended) and a message queue that exists from creation, so a
// message posted right after AfxBeginThread is never lost. Threads the layer
// did not start (the main thread, test threads) get an id and a queue when
// they first call a message or thread function.
//
// Ending a thread from inside (ExitThread, AfxEndThread) unwinds its stack
// with an exception of the layer that the thread's start routine catches, so
// destructors run; code must not swallow it with catch (...).
// TerminateThread is cooperative: the thread ends at its next message, wait
// or sleep call of the layer.
#pragma once

#include <platform/errors.h>
#include <platform/files.h>
#include <platform/msgmap.h>

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define THREAD_ALL_ACCESS 0x001FFFFF
#define SYNCHRONIZE 0x00100000L

#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif
#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816L
#endif
#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259L
#endif

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;
using AFX_THREADPROC = UINT (*)(LPVOID);

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
// A new handle to a thread of this process by id (null, ERROR_INVALID_PARAMETER, when unknown).
HANDLE OpenThread(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwThreadId);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// The pseudo-handle of the calling thread ((HANDLE)-2), accepted by the
// priority functions and GetThreadId.
HANDLE GetCurrentThread();
DWORD GetThreadId(HANDLE hThread);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
[[noreturn]] void ExitThread(DWORD dwExitCode);
// Asks the thread to end at its next message, wait or sleep call of the layer.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
// Resumes a thread created suspended; returns the previous suspend count
// ((DWORD)-1 for a bad handle).
DWORD ResumeThread(HANDLE hThread);
// Only a thread that has not started yet can be suspended (its count grows);
// a running thread answers (DWORD)-1 with ERROR_NOT_SUPPORTED.
DWORD SuspendThread(HANDLE hThread);
// Priorities are kept and reported; scheduling is left to the system.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);

class CWnd; // the window layer's class

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override; // closes m_hThread

    // Starts the thread (with CREATE_SUSPENDED it waits for ResumeThread).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    operator HANDLE() const { return m_hThread; }

    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    DWORD SuspendThread();
    DWORD ResumeThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // m_pActiveWnd, else m_pMainWnd, else the application's main window
    // (from the window layer's provider).
    virtual CWnd* GetMainWnd();
    virtual BOOL InitInstance();
    // The message loop: until WM_QUIT, then ExitInstance's result.
    virtual int Run();
    // Thread messages go through the message map; a TRUE answer means the
    // message was handled and is not dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Returns the exit code: wParam of the WM_QUIT that ended Run.
    virtual int ExitInstance();
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();
    // Looks the message up in the thread's message map.
    BOOL DispatchThreadMessageEx(MSG* pMsg);

    MSG m_msgCur{};
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

    DECLARE_MESSAGE_MAP()
};

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread (deleting its CWinThread when bDelete and
// m_bAutoDelete are set). ExitInstance is not run: callers run it first.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// The CWinThread of the calling thread, or null.
CWinThread* AfxGetThread();

namespace q5 {
// Makes obj the calling thread's CWinThread (the application object of the
// main thread does this).
void SetCurrentWinThread(CWinThread* obj);
// The window layer's extra translation for a message that no thread message
// handler took (walking the windows' PreTranslateMessage); may be null.
using PreTranslateHook = BOOL (*)(MSG* pMsg);
void SetPreTranslateHook(PreTranslateHook hook);
// The window layer's application main window, for CWinThread::GetMainWnd of
// threads that have none of their own; may be null.
using MainWndProvider = CWnd* (*)();
void SetMainWndProvider(MainWndProvider provider);
} // namespace q5
