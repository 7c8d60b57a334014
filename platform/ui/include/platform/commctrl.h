// Common controls: the trackbar ("msctls_trackbar32"), the progress bar
// ("msctls_progress32") and the tab control ("SysTabControl32"), registered
// when the layer loads, with their messages, notifications and structures at
// the Windows values. The class-library wrappers are in commctrl_wrappers.h.
#pragma once

#include <platform/wnd.h>

// ---- shared notifications --------------------------------------------------
constexpr UINT NM_FIRST = 0;
// Notification codes count down from zero in unsigned arithmetic, so they wrap: NM_CLICK is
// 0xFFFFFFFE with a 32-bit UINT. Compare them as UINT, since widening a signed -2 to 64 bits gives
// a different value.
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;

// Custom drawing: the stages a control reports, and the parent's answers.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
// The low stage values are numbers, not bits. CDDS_PREERASE is 3, which equals CDDS_PREPAINT |
// CDDS_POSTPAINT, so a stage must be compared with == and not tested with &.
constexpr DWORD CDDS_PREERASE = 0x00000003;
constexpr DWORD CDDS_POSTERASE = 0x00000004;
constexpr DWORD CDDS_ITEM = 0x00010000;
// CDDS_ITEM is a real flag added to a stage number: this is 0x00010001, so a handler switching on
// whole values tells an item's prepaint from the control's own.
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
// Apart from CDRF_DODEFAULT, which is zero and means no request, the answers are separate bits and
// can be joined with |.
constexpr LRESULT CDRF_NEWFONT = 0x00000002;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
constexpr LRESULT CDRF_NOTIFYPOSTERASE = 0x00000040;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;
constexpr UINT CDIS_DEFAULT = 0x0020;
constexpr UINT CDIS_HOT = 0x0040;

// The header comes first so that a handler given an NMHDR pointer can cast it to this structure
// once it has seen NM_CUSTOMDRAW in the code.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    // For a trackbar this holds one of the TBCD_ values, and it is meaningful only when
    // dwDrawStage includes CDDS_ITEM.
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

// ---- trackbar --------------------------------------------------------------
#define TRACKBAR_CLASS u"msctls_trackbar32"
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
// Zero styles such as this, TBS_BOTTOM and TBS_RIGHT are defaults and cannot be tested with &; a
// trackbar is horizontal when TBS_VERT is absent.
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
// Shares bit 0x0004 with TBS_TOP; whether the bit means top or left depends on TBS_VERT.
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;

constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;

// Codes of the WM_HSCROLL / WM_VSCROLL a trackbar sends its parent.
constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_LINEDOWN = 1;
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_TOP = 6;
constexpr UINT TB_BOTTOM = 7;
// TB_LINEUP to TB_ENDTRACK run from 0 to 8 with the same numbers as the scroll bar's SB_ codes, so
// a parent's scroll handler has to tell the sender by lParam, not by the code.
constexpr UINT TB_ENDTRACK = 8;

// The parts named in dwItemSpec of the item stages of custom drawing.
constexpr DWORD_PTR TBCD_TICS = 0x0001;
constexpr DWORD_PTR TBCD_THUMB = 0x0002;
// The parts are numbers and not flags: 3 is the channel, not ticks plus thumb, so compare with ==.
constexpr DWORD_PTR TBCD_CHANNEL = 0x0003;

// ---- progress bar ----------------------------------------------------------
#define PROGRESS_CLASS u"msctls_progress32"
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;
// Messages based on WM_USER have meaning only within one window class. WM_USER + 1 is PBM_SETRANGE
// here but TBM_GETRANGEMIN for a trackbar, so sending one to the wrong control asks for something
// else without any error.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// Carries both ends as full ints, which a single message result could not return together.
struct PBRANGE {
    int iLow;
    int iHigh;
};
using PPBRANGE = PBRANGE*;

// ---- tab control -----------------------------------------------------------
#define WC_TABCONTROL u"SysTabControl32"
constexpr DWORD TCS_TABS = 0x0000;
constexpr DWORD TCS_BUTTONS = 0x0100;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

// Tab messages have a base of their own above WM_USER, so TCM_SETCURSEL is 0x130C and stays clear
// of the WM_USER + n values used by the two controls above.
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
// Texts are UTF-16: the wide forms are the only ones.
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
constexpr UINT TCM_GETITEM = TCM_GETITEMW;
constexpr UINT TCM_SETITEM = TCM_SETITEMW;
constexpr UINT TCM_INSERTITEM = TCM_INSERTITEMW;

// These bits go into TCITEMW::mask and say which fields of the structure take part in a call.
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;

constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
// Covers two bits (0x0006), so flags & TCHT_ONITEM is nonzero for a hit on either the icon or the
// label.
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

// UINT(0) makes the subtraction unsigned, giving 0xFFFFFDDA for a 32-bit UINT; TCN_SELCHANGE is
// then 0xFFFFFDD9, clear of the NM_ codes near the top of the range.
constexpr UINT TCN_FIRST = UINT(0) - 550;
constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// The field order matters beyond the message layout: CTabCtrl::InsertItem fills this structure by
// position, so moving a field would put values in the wrong place.
struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    // Size of the pszText buffer in characters when an item's text is being read; it is not needed
    // when text is being set.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using TCITEM = TCITEMW;
using LPTCITEMW = TCITEMW*;
using LPTCITEM = TCITEMW*;

struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};
using LPTCHITTESTINFO = TCHITTESTINFO*;

#include <platform/commctrl_wrappers.h>
#include <platform/imagelist.h>
#include <platform/toolbar.h>
#include <platform/treectrl.h>
#include <platform/datetime.h>
#include <platform/ipaddress.h>
#include <platform/commdlg.h>
#include <platform/tooltip.h>
