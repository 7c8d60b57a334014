// Helpers around the wave-audio services: the two formats the sound thread
// knows, the error text of a wave result code, and logging of failures.
#pragma once

#include <platform/base.h>
#include <platform/mmsystem.h>

// 16-bit linear PCM, one channel, rate samples per second.
void S_WAVEFORMATEX_PCM(WAVEFORMATEX& format, int rate);
// G.711 A-law, one channel, one byte per sample.
void S_WAVEFORMATEX_ALAW(WAVEFORMATEX& format, int rate);

// "ERROR : <function> returned <reason>." for a wave result code.
CString GetMMErrorText(unsigned code, LPCTSTR function);

// True for code 0; otherwise logs the error text as event 1280 + code from
// the log source named like the function (with the argument words) and
// returns false.
bool TrapMMError(unsigned code, LPCTSTR function, unsigned char argCount = 0, int* args = nullptr);

// Log event of a wave error code.
inline constexpr short kMMErrorEventBase = 1280;
