// Messages the voice-channel and cable windows take besides the framework's.
#pragma once

#include "QentisMessages.h"

#ifndef WM_RECORD_CHANGED
#define WM_RECORD_CHANGED (WM_USER + 37)  // 1061: the record list of the session changed
#endif
#ifndef WM_VIEW_RECALC
#define WM_VIEW_RECALC (WM_USER + 83)     // 1107: a window recomputes itself after a re-layout
#endif
#ifndef WM_ANALOG_BLOCK
#define WM_ANALOG_BLOCK (WM_USER + 67)    // 1091: a new cable result is in the cable analysis
#endif
#ifndef WM_TEMPLATE_SET
#define WM_TEMPLATE_SET (WM_USER + 17)    // 1041: the reflectogram's template was chosen anew
#endif
static_assert(WM_ANALOG_BLOCK == 1091 && WM_TEMPLATE_SET == 1041);
static_assert(WM_RECORD_CHANGED == 1061 && WM_VIEW_RECALC == 1107);
static_assert(WM_FTDI_SOUND_BLOCK == 1035 && WM_GRAPH_NOTIFY == 1092);
