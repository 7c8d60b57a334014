// Message numbers of the measurement engine: thread messages of the data,
// acquisition and sound threads, and the results posted to windows.
// Macros guarded like the ones in CL.h and LF.h, so either header may come first.
#pragma once

#include <platform/messages.h>

#ifndef WM_BASE_DESTROY
// The guards silently keep an earlier definition, so a number changed here must also change in
// each other header that defines the macro; otherwise its value depends on the include order.
#define WM_BASE_DESTROY (WM_USER + 2)
#endif
#ifndef WM_DATATHREAD_DESTROY
#define WM_DATATHREAD_DESTROY (WM_USER + 3)
#endif
#ifndef WM_DATATHREAD_FRAME
// The receiver reads the sender's memory after the post has returned, so the 80 bytes must stay
// valid and unchanged until then.
#define WM_DATATHREAD_FRAME (WM_USER + 4)
#endif
#ifndef WM_DATATHREAD_SECOND
// The second in wParam counts from 0 when CDataThreadA posts it, while the stored record carries
// wParam + 1.
#define WM_DATATHREAD_SECOND (WM_USER + 7)
#endif
#ifndef WM_FTDI_CANAL_DATA
#define WM_FTDI_CANAL_DATA (WM_USER + 10)
#endif
#ifndef WM_FTDI_SOUND_BLOCK
#define WM_FTDI_SOUND_BLOCK (WM_USER + 11)
#endif
#ifndef WM_FTDI_P862_SPECTRUM
#define WM_FTDI_P862_SPECTRUM (WM_USER + 12)
#endif
#ifndef WM_FTDI_CYCLE_DATA
#define WM_FTDI_CYCLE_DATA (WM_USER + 16)
#endif
#ifndef WM_FTDI_UPDATE_CYCLE
#define WM_FTDI_UPDATE_CYCLE (WM_USER + 18)
#endif
#ifndef WM_FTDI_P862_STATE
#define WM_FTDI_P862_STATE (WM_USER + 19)
#endif
#ifndef WM_FTDI_P862_SEND
#define WM_FTDI_P862_SEND (WM_USER + 20)
#endif
#ifndef WM_FTDI_P862_PROGRESS
#define WM_FTDI_P862_PROGRESS (WM_USER + 21)
#endif
#ifndef WM_MESSAGE_BOX
#define WM_MESSAGE_BOX (WM_USER + 25)
#endif
#ifndef WM_SOUND_CAPTURE
#define WM_SOUND_CAPTURE (WM_USER + 26)
#endif
#ifndef WM_SOUND_PLAYBACK
#define WM_SOUND_PLAYBACK (WM_USER + 27)
#endif
#ifndef WM_FTDI_CYCLE_CONTROL
#define WM_FTDI_CYCLE_CONTROL (WM_USER + 28)
#endif
#ifndef WM_FTDI_SEND_ERRORS
#define WM_FTDI_SEND_ERRORS (WM_USER + 29)
#endif
#ifndef WM_FTDI_DEBUG_DATA
#define WM_FTDI_DEBUG_DATA (WM_USER + 30)
#endif
#ifndef WM_FTDI_WARNING
// Sent from the data thread, so that thread stands still until the handler returns. A handler that
// waits for the data thread would deadlock.
#define WM_FTDI_WARNING (WM_USER + 31)
#endif
#ifndef WM_FTDI_BLOCK_ERROR
#define WM_FTDI_BLOCK_ERROR (WM_USER + 33)
#endif
#ifndef WM_FTDI_STOPPED
#define WM_FTDI_STOPPED (WM_USER + 34)
#endif
#ifndef WM_FTDI_PLUGIN_DATA
// Offset 35, skipped here, belongs to WM_DATATHREAD_STORAGE further down, so the gap is not free
// for a new message.
#define WM_FTDI_PLUGIN_DATA (WM_USER + 36)
#endif
#ifndef WM_LOG_LINE
#define WM_LOG_LINE (WM_USER + 38)
#endif
#ifndef WM_FTDI_INDICATORS
#define WM_FTDI_INDICATORS (WM_USER + 39)
#endif
#ifndef WM_FTDI_JITTER_CONTROL
#define WM_FTDI_JITTER_CONTROL (WM_USER + 40)
#endif
#ifndef WM_DATATHREAD_EXIT
#define WM_DATATHREAD_EXIT (WM_USER + 41)
#endif
#ifndef WM_FTDI_POWER
#define WM_FTDI_POWER (WM_USER + 42)
#endif
#ifndef WM_FTDI_HAND_STATE
#define WM_FTDI_HAND_STATE (WM_USER + 43)
#endif
#ifndef WM_FTDI_MONITOR_FRAME
#define WM_FTDI_MONITOR_FRAME (WM_USER + 45)
#endif
#ifndef WM_DATATHREAD_MEASURES
// The 96-byte block follows the same lifetime rule as WM_DATATHREAD_FRAME: the sender keeps it
// intact until it has been read.
#define WM_DATATHREAD_MEASURES (WM_USER + 47)
#endif
// To the data thread: another writer of the session found the card refusing
// it (wParam: the layer's error, 0 when none was given).
#ifndef WM_DATATHREAD_STORAGE
#define WM_DATATHREAD_STORAGE (WM_USER + 35)
#endif
#ifndef WM_FTDI_DISTORTION
#define WM_FTDI_DISTORTION (WM_USER + 48)
#endif
#ifndef WM_FTDI_JITTER_SHOT
#define WM_FTDI_JITTER_SHOT (WM_USER + 49)
#endif
#ifndef WM_FTDI_CHARGE
#define WM_FTDI_CHARGE (WM_USER + 52)
#endif
#ifndef WM_FTDI_POWER_FRAME
// WM_FTDI_LINK_ERRORS expands to this macro, so a new number moves both, and one switch cannot
// hold a case for each.
#define WM_FTDI_POWER_FRAME (WM_USER + 53)
#endif
// The same message as the windows see it: the link error counters are new.
#ifndef WM_FTDI_LINK_ERRORS
#define WM_FTDI_LINK_ERRORS WM_FTDI_POWER_FRAME
#endif
#ifndef WM_FATAL_ERROR
#define WM_FATAL_ERROR (WM_USER + 54)
#endif
#ifndef WM_FTDI_TEST_SIGNAL
#define WM_FTDI_TEST_SIGNAL (WM_USER + 56)
#endif
#ifndef WM_P862_START
#define WM_P862_START (WM_USER + 57)
#endif
#ifndef WM_FTDI_SET_DATATHREAD
// Belongs after InitSaving, since the acquisition thread can post seconds as soon as it knows the
// data thread.
#define WM_FTDI_SET_DATATHREAD (WM_USER + 58)
#endif
#ifndef WM_JITTER_FREQUENCY
#define WM_JITTER_FREQUENCY (WM_USER + 61)
#endif
#ifndef WM_DATATHREAD_ANALOG
// Ownership passes with a successful post: the block must come from new BYTE[], as NewAnalogBlock
// makes it, because the receiver uses delete[]. If PostThreadMessage fails, the block is still the
// sender's to free.
#define WM_DATATHREAD_ANALOG (WM_USER + 63)
#endif
#ifndef WM_FTDI_DATA80
#define WM_FTDI_DATA80 (WM_USER + 64)
#endif
#ifndef WM_FTDI_PULSE_DATA
#define WM_FTDI_PULSE_DATA (WM_USER + 65)
#endif
#ifndef WM_FTDI_ADC_CONTROL
#define WM_FTDI_ADC_CONTROL (WM_USER + 66)
#endif
#ifndef WM_FTDI_STATE
#define WM_FTDI_STATE (WM_USER + 73)
#endif
#ifndef WM_FTDI_MODULE_EVENTS
#define WM_FTDI_MODULE_EVENTS (WM_USER + 74)
#endif
#ifndef WM_FTDI_PARENT_RECORD
#define WM_FTDI_PARENT_RECORD (WM_USER + 82)
#endif

#ifndef WM_SOUND_NEXT_OUT
// From here on the base is WM_APP (32768) and not WM_USER (1024), so equal offsets do not clash:
// WM_SOUND_PLAY is 32771, WM_DATATHREAD_DESTROY 1027.
#define WM_SOUND_NEXT_OUT (WM_APP + 2)
#endif
#ifndef WM_SOUND_PLAY
#define WM_SOUND_PLAY (WM_APP + 3)
#endif
#ifndef WM_SOUND_STOP_PLAY
#define WM_SOUND_STOP_PLAY (WM_APP + 4)
#endif
#ifndef WM_SOUND_DESTROY
#define WM_SOUND_DESTROY (WM_APP + 5)
#endif
#ifndef WM_SOUND_NEXT_IN
#define WM_SOUND_NEXT_IN (WM_APP + 7)
#endif
#ifndef WM_START_GET
#define WM_START_GET (WM_APP + 8)
#endif
#ifndef WM_SOUND_STOP_GET
#define WM_SOUND_STOP_GET (WM_APP + 9)
#endif
#ifndef WM_FTDI_SOUND_IN
#define WM_FTDI_SOUND_IN (WM_APP + 10)
#endif
#ifndef WM_FTDI_SOUND_OUT
#define WM_FTDI_SOUND_OUT (WM_APP + 11)
#endif

// Stops the build if an earlier header gave one of these another value: 1024 + 42 = 1066, 1024 +
// 73 = 1097, 1024 + 82 = 1106. The other numbers based on WM_USER are not checked.
static_assert(WM_FTDI_POWER == 1066 && WM_FTDI_STATE == 1097 && WM_FTDI_PARENT_RECORD == 1106);
static_assert(WM_FTDI_SOUND_IN == 32778);
