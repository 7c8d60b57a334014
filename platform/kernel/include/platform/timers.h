// Timers and the time of day, all on the layer's clock (q5::GetClock()), so
// that tests drive them with a manual clock.
//
// A timer belongs to the queue of the thread that owns its window (of the
// calling thread without a window). When it is due and the queue holds
// nothing else, GetMessage returns WM_TIMER (wParam the timer id, lParam the
// TIMERPROC or 0); the next one comes a full period after it was taken, so
// missed periods are not queued up, as on Windows.
#pragma once

#include <platform/errors.h>
#include <platform/messages.h>

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Without a window, nIDEvent replaces the thread's timer of that id when one
// exists; otherwise a new id is made and returned. With a window the id is
// nIDEvent and a timer of the same window and id is replaced. 0 on failure.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Milliseconds of the clock, wrapping at 2^32 as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD dwMilliseconds);
// Local time of the process time zone (TZ) and UTC.
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// Setting the clock of the computer is refused (ERROR_PRIVILEGE_NOT_HELD), as
// for a user without that right.
BOOL SetLocalTime(const SYSTEMTIME* lpSystemTime);
BOOL SetSystemTime(const SYSTEMTIME* lpSystemTime);

#ifndef ERROR_PRIVILEGE_NOT_HELD
#define ERROR_PRIVILEGE_NOT_HELD 1314L
#endif
