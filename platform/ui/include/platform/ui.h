// Everything of the window layer.
#pragma once

#include <platform/gdi.h>
#include <platform/winuser.h>
#include <platform/screen.h>
#include <platform/wnd.h>
#include <platform/winapp.h>
#include <platform/dialog.h>
#include <platform/controls.h>
#include <platform/commctrl.h>
#include <platform/commctrl_wrappers.h>
#include <platform/menu.h>
#include <platform/msgbox_ui.h>
