// Window messages of the shared widgets (WM_USER based), as the measurement
// windows, the host and the widgets exchange them.
#pragma once

#include <platform/winuser.h>

#ifndef WM_CHILD_HOVER
#define WM_CHILD_HOVER (WM_USER + 1)        // 1025
#endif
#define WM_COLORS_PREVIEW (WM_USER + 6)     // 1030
#define WM_DIRTREE_SELECT (WM_USER + 8)     // 1032
#define WM_GRAPH_STEP (WM_USER + 13)        // 1037
#define WM_CURSOR_STATE (WM_USER + 14)      // 1038
#define WM_SAVE_PAGE (WM_USER + 24)         // 1048
#define WM_TAB_SELECTED (WM_USER + 44)      // 1068
#define WM_GRAPH_HOLD (WM_USER + 46)        // 1070
#define WM_EDITFLOAT_KEYPAD (WM_USER + 62)  // 1086
#define WM_GRAPH_NOTIFY (WM_USER + 68)      // 1092
#define WM_SLIDERBTN_POS (WM_USER + 79)     // 1103
#define WM_DIRTREE_PROGRESS (WM_USER + 81)  // 1105
#define WM_LIST_REPAINT (WM_USER + 86)      // 1110

static_assert(WM_GRAPH_STEP == 1037 && WM_CURSOR_STATE == 1038 && WM_GRAPH_HOLD == 1070);
static_assert(WM_GRAPH_NOTIFY == 1092 && WM_SLIDERBTN_POS == 1103 && WM_LIST_REPAINT == 1110);
