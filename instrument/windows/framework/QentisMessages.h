// Window messages and command ids of the measurement windows, as the
// windows, the host and the acquisition side exchange them.
#pragma once

#include "EngineMessages.h"
#include "WidgetMessages.h"

#include <platform/winuser.h>

#ifndef WM_COLORS_CHANGED
#define WM_COLORS_CHANGED (WM_USER + 59)    // 1083: the host's colours changed
#endif
#ifndef WM_BITSWND_REFRESH
#define WM_BITSWND_REFRESH (WM_USER + 51)   // 1075
#endif
#ifndef WM_MEASWND_GOTOSTOP
#define WM_MEASWND_GOTOSTOP (WM_USER + 15)  // 1039
#endif
#ifndef WM_MEASWND_REFRESH
#define WM_MEASWND_REFRESH (WM_USER + 75)   // 1099: repaint the status areas
#endif
#ifndef WM_MEASWND_CHANGED
#define WM_MEASWND_CHANGED (WM_USER + 76)   // 1100: a window closed or took settings over
#endif
#ifndef WM_MEASWND_HANDBTN
#define WM_MEASWND_HANDBTN (WM_USER + 78)   // 1102: a hand button changed its state
#endif
#ifndef WM_MEASWND_RELAYOUT
#define WM_MEASWND_RELAYOUT (WM_USER + 87)  // 1111: desktop, the window base's re-layout after a resize
#endif

static_assert(WM_MEASWND_RELAYOUT == 1111);
static_assert(WM_COLORS_CHANGED == 1083 && WM_BITSWND_REFRESH == 1075 && WM_MEASWND_GOTOSTOP == 1039);
static_assert(WM_MEASWND_REFRESH == 1099 && WM_MEASWND_CHANGED == 1100 && WM_MEASWND_HANDBTN == 1102);
static_assert(WM_CHILD_HOVER == 1025 && WM_DATATHREAD_SECOND == 1031 && WM_FTDI_LINK_ERRORS == 1077);
static_assert(WM_FTDI_SEND_ERRORS == 1053 && WM_FTDI_INDICATORS == 1063 && WM_FTDI_HAND_STATE == 1067);

// Commands of the command bar, the "Меню" button and the popup menu.
constexpr UINT ID_IMPULS_WND = 264;
constexpr UINT ID_WND_116 = 116;
constexpr UINT ID_HELP_BUTTON = 1002;
constexpr UINT ID_DISTORTION_WND = 1196;
constexpr UINT ID_PHOTO = 1495;
constexpr UINT ID_JITTER_WND = 1503;
constexpr UINT ID_MENU_BUTTON = 32771;
constexpr UINT ID_PROCESS_WND = 32772;
constexpr UINT ID_VIEW_CYCLE_WND = 32773;
constexpr UINT ID_TABLES_WND = 32774;
constexpr UINT ID_RESET_INDICATORS = 32775;
constexpr UINT ID_HAND_DEFECT = 32781;
constexpr UINT ID_HAND_ERROR = 32782;
constexpr UINT ID_PAUSE = 32785;
constexpr UINT ID_GENERAL_SETUP = 32786;
constexpr UINT ID_WND_SIZE = 32787;
#ifndef Q5_DESKTOP
constexpr UINT ID_ROTATE_SCREEN = 32802;
constexpr UINT ID_TO_MAIN_MENU = 32803;
#else
// The commander's menus: "&Главное меню" is 32802; the orientation command
// 32801 is removed from every window menu.
constexpr UINT ID_ROTATE_SCREEN = 32801;
constexpr UINT ID_TO_MAIN_MENU = 32802;
#endif
constexpr UINT ID_SINMICDYN_WND = 32807;
constexpr UINT ID_SEND_ERRORS_WND = 32822;
constexpr UINT ID_TEST_ABCD_WND = 32844;
constexpr UINT ID_TEST_SISA_WND = 32846;
#ifndef ID_APP_ABOUT
constexpr UINT ID_APP_ABOUT = 57664;
#endif
#ifndef ID_APP_EXIT
constexpr UINT ID_APP_EXIT = 57665;
#endif

// The hand button states (TB_SETSTATE values): up and down.
constexpr WORD HAND_UP = 4;
constexpr WORD HAND_DOWN = 5;
