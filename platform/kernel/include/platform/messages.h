// Window message numbers, the message record, copy data and the message-box
// flags and answers, with the values of the Windows headers.
#pragma once

#include <platform/wintypes.h>

// Window messages.
#define WM_NULL                     0x0000
#define WM_CREATE                   0x0001
#define WM_DESTROY                  0x0002
#define WM_MOVE                     0x0003
#define WM_SIZE                     0x0005
#define WM_ACTIVATE                 0x0006
#define WM_SETFOCUS                 0x0007
#define WM_KILLFOCUS                0x0008
#define WM_ENABLE                   0x000A
#define WM_SETREDRAW                0x000B
#define WM_SETTEXT                  0x000C
#define WM_GETTEXT                  0x000D
#define WM_GETTEXTLENGTH            0x000E
// On Windows this is made up from the window's invalid region when the queue holds nothing more
// urgent. A handler that never validates the region keeps getting it.
#define WM_PAINT                    0x000F
#define WM_CLOSE                    0x0010
#define WM_QUERYENDSESSION          0x0011
// On Windows this ends the message loop: GetMessage answers 0 for it, so it belongs to the thread
// and reaches no window procedure.
#define WM_QUIT                     0x0012
#define WM_QUERYOPEN                0x0013
#define WM_ERASEBKGND               0x0014
#define WM_SYSCOLORCHANGE           0x0015
#define WM_ENDSESSION               0x0016
#define WM_SHOWWINDOW               0x0018
#define WM_WININICHANGE             0x001A
// Same number as WM_WININICHANGE, so one switch cannot have a case for both names.
#define WM_SETTINGCHANGE            0x001A
#define WM_DEVMODECHANGE            0x001B
#define WM_ACTIVATEAPP              0x001C
#define WM_FONTCHANGE               0x001D
#define WM_TIMECHANGE               0x001E
#define WM_CANCELMODE               0x001F
#define WM_SETCURSOR                0x0020
#define WM_MOUSEACTIVATE            0x0021
#define WM_CHILDACTIVATE            0x0022
#define WM_QUEUESYNC                0x0023
#define WM_GETMINMAXINFO            0x0024
#define WM_PAINTICON                0x0026
#define WM_ICONERASEBKGND           0x0027
#define WM_NEXTDLGCTL               0x0028
#define WM_SPOOLERSTATUS            0x002A
#define WM_DRAWITEM                 0x002B
#define WM_MEASUREITEM              0x002C
#define WM_DELETEITEM               0x002D
#define WM_VKEYTOITEM               0x002E
#define WM_CHARTOITEM               0x002F
#define WM_SETFONT                  0x0030
#define WM_GETFONT                  0x0031
#define WM_SETHOTKEY                0x0032
#define WM_GETHOTKEY                0x0033
#define WM_QUERYDRAGICON            0x0037
#define WM_COMPAREITEM              0x0039
#define WM_GETOBJECT                0x003D
#define WM_COMPACTING               0x0041
#define WM_COMMNOTIFY               0x0044
#define WM_WINDOWPOSCHANGING        0x0046
#define WM_WINDOWPOSCHANGED         0x0047
#define WM_POWER                    0x0048
// Has to be sent, not posted: the sender's buffer need only stay valid until the call returns.
#define WM_COPYDATA                 0x004A
#define WM_CANCELJOURNAL            0x004B
#define WM_NOTIFY                   0x004E
#define WM_INPUTLANGCHANGEREQUEST   0x0050
#define WM_INPUTLANGCHANGE          0x0051
#define WM_TCARD                    0x0052
#define WM_HELP                     0x0053
#define WM_USERCHANGED              0x0054
#define WM_NOTIFYFORMAT             0x0055
#define WM_CONTEXTMENU              0x007B
#define WM_STYLECHANGING            0x007C
#define WM_STYLECHANGED             0x007D
#define WM_DISPLAYCHANGE            0x007E
#define WM_GETICON                  0x007F
#define WM_SETICON                  0x0080
// The numbers do not give the order of arrival. On Windows a window gets WM_NCCREATE before
// WM_CREATE, and WM_NCDESTROY after WM_DESTROY, so per-window state is released in WM_NCDESTROY.
#define WM_NCCREATE                 0x0081
#define WM_NCDESTROY                0x0082
#define WM_NCCALCSIZE               0x0083
#define WM_NCHITTEST                0x0084
#define WM_NCPAINT                  0x0085
#define WM_NCACTIVATE               0x0086
#define WM_GETDLGCODE               0x0087
#define WM_SYNCPAINT                0x0088
// The non-client mouse numbers lie 0x0160 below their client counterparts: 0x00A1 + 0x0160 =
// 0x0201, WM_LBUTTONDOWN. The gap at 0x00AA falls where the client row has WM_MOUSEWHEEL (0x020A).
#define WM_NCMOUSEMOVE              0x00A0
#define WM_NCLBUTTONDOWN            0x00A1
#define WM_NCLBUTTONUP              0x00A2
#define WM_NCLBUTTONDBLCLK          0x00A3
#define WM_NCRBUTTONDOWN            0x00A4
#define WM_NCRBUTTONUP              0x00A5
#define WM_NCRBUTTONDBLCLK          0x00A6
#define WM_NCMBUTTONDOWN            0x00A7
#define WM_NCMBUTTONUP              0x00A8
#define WM_NCMBUTTONDBLCLK          0x00A9
#define WM_NCXBUTTONDOWN            0x00AB
#define WM_NCXBUTTONUP              0x00AC
#define WM_NCXBUTTONDBLCLK          0x00AD
#define WM_INPUT                    0x00FF
// A range bound, not a message of its own: it equals WM_KEYDOWN, so the two cannot both be cases
// of one switch.
#define WM_KEYFIRST                 0x0100
#define WM_KEYDOWN                  0x0100
#define WM_KEYUP                    0x0101
#define WM_CHAR                     0x0102
#define WM_DEADCHAR                 0x0103
#define WM_SYSKEYDOWN               0x0104
#define WM_SYSKEYUP                 0x0105
#define WM_SYSCHAR                  0x0106
#define WM_SYSDEADCHAR              0x0107
#define WM_UNICHAR                  0x0109
// Inclusive upper bound of the keyboard range. The IME composition messages (0x010D to 0x010F) lie
// above it, so a filter that wants them too must run to WM_IME_KEYLAST.
#define WM_KEYLAST                  0x0109
#define WM_IME_STARTCOMPOSITION     0x010D
#define WM_IME_ENDCOMPOSITION       0x010E
#define WM_IME_COMPOSITION          0x010F
#define WM_IME_KEYLAST              0x010F
#define WM_INITDIALOG               0x0110
#define WM_COMMAND                  0x0111
#define WM_SYSCOMMAND               0x0112
#define WM_TIMER                    0x0113
#define WM_HSCROLL                  0x0114
#define WM_VSCROLL                  0x0115
#define WM_INITMENU                 0x0116
#define WM_INITMENUPOPUP            0x0117
#define WM_MENUSELECT               0x011F
#define WM_MENUCHAR                 0x0120
#define WM_ENTERIDLE                0x0121
#define WM_MENURBUTTONUP            0x0122
#define WM_MENUDRAG                 0x0123
#define WM_MENUGETOBJECT            0x0124
#define WM_UNINITMENUPOPUP          0x0125
#define WM_MENUCOMMAND              0x0126
#define WM_CHANGEUISTATE            0x0127
#define WM_UPDATEUISTATE            0x0128
#define WM_QUERYUISTATE             0x0129
// The seven WM_CTLCOLOR numbers are consecutive, so the distance from this one gives the kind of
// control: WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX = 6. Keep them in step.
#define WM_CTLCOLORMSGBOX           0x0132
#define WM_CTLCOLOREDIT             0x0133
#define WM_CTLCOLORLISTBOX          0x0134
#define WM_CTLCOLORBTN              0x0135
#define WM_CTLCOLORDLG              0x0136
#define WM_CTLCOLORSCROLLBAR        0x0137
#define WM_CTLCOLORSTATIC           0x0138
#define WM_MOUSEFIRST               0x0200
#define WM_MOUSEMOVE                0x0200
#define WM_LBUTTONDOWN              0x0201
#define WM_LBUTTONUP                0x0202
#define WM_LBUTTONDBLCLK            0x0203
#define WM_RBUTTONDOWN              0x0204
#define WM_RBUTTONUP                0x0205
#define WM_RBUTTONDBLCLK            0x0206
#define WM_MBUTTONDOWN              0x0207
#define WM_MBUTTONUP                0x0208
#define WM_MBUTTONDBLCLK            0x0209
#define WM_MOUSEWHEEL               0x020A
#define WM_XBUTTONDOWN              0x020B
#define WM_XBUTTONUP                0x020C
#define WM_XBUTTONDBLCLK            0x020D
#define WM_MOUSEHWHEEL              0x020E
#define WM_MOUSELAST                0x020D
#define WM_PARENTNOTIFY             0x0210
#define WM_ENTERMENULOOP            0x0211
#define WM_EXITMENULOOP             0x0212
#define WM_NEXTMENU                 0x0213
#define WM_SIZING                   0x0214
#define WM_CAPTURECHANGED           0x0215
#define WM_MOVING                   0x0216
#define WM_POWERBROADCAST           0x0218
#define WM_DEVICECHANGE             0x0219
#define WM_MDICREATE                0x0220
#define WM_MDIDESTROY               0x0221
#define WM_MDIACTIVATE              0x0222
#define WM_MDIRESTORE               0x0223
#define WM_MDINEXT                  0x0224
#define WM_MDIMAXIMIZE              0x0225
#define WM_MDITILE                  0x0226
#define WM_MDICASCADE               0x0227
#define WM_MDIICONARRANGE           0x0228
#define WM_MDIGETACTIVE             0x0229
#define WM_MDISETMENU               0x0230
#define WM_ENTERSIZEMOVE            0x0231
#define WM_EXITSIZEMOVE             0x0232
#define WM_DROPFILES                0x0233
#define WM_MDIREFRESHMENU           0x0234
#define WM_IME_SETCONTEXT           0x0281
#define WM_IME_NOTIFY               0x0282
#define WM_IME_CONTROL              0x0283
#define WM_IME_COMPOSITIONFULL      0x0284
#define WM_IME_SELECT               0x0285
#define WM_IME_CHAR                 0x0286
#define WM_IME_REQUEST              0x0288
#define WM_IME_KEYDOWN              0x0290
#define WM_IME_KEYUP                0x0291
#define WM_NCMOUSEHOVER             0x02A0
#define WM_MOUSEHOVER               0x02A1
#define WM_NCMOUSELEAVE             0x02A2
#define WM_MOUSELEAVE               0x02A3
#define WM_WTSSESSION_CHANGE        0x02B1
#define WM_TABLET_FIRST             0x02C0
#define WM_TABLET_LAST              0x02DF
#define WM_CUT                      0x0300
#define WM_COPY                     0x0301
#define WM_PASTE                    0x0302
#define WM_CLEAR                    0x0303
#define WM_UNDO                     0x0304
#define WM_RENDERFORMAT             0x0305
#define WM_RENDERALLFORMATS         0x0306
#define WM_DESTROYCLIPBOARD         0x0307
#define WM_DRAWCLIPBOARD            0x0308
#define WM_PAINTCLIPBOARD           0x0309
#define WM_VSCROLLCLIPBOARD         0x030A
#define WM_SIZECLIPBOARD            0x030B
#define WM_ASKCBFORMATNAME          0x030C
#define WM_CHANGECBCHAIN            0x030D
#define WM_HSCROLLCLIPBOARD         0x030E
#define WM_QUERYNEWPALETTE          0x030F
#define WM_PALETTEISCHANGING        0x0310
#define WM_PALETTECHANGED           0x0311
#define WM_HOTKEY                   0x0312
#define WM_PRINT                    0x0317
#define WM_PRINTCLIENT              0x0318
#define WM_APPCOMMAND               0x0319
#define WM_THEMECHANGED             0x031A
// From here to WM_PENWINLAST come three adjoining blocks given by their inclusive ends: 8, 32 and
// 16 numbers. Test them with >= and <=.
#define WM_HANDHELDFIRST            0x0358
#define WM_HANDHELDLAST             0x035F
#define WM_AFXFIRST                 0x0360
#define WM_AFXLAST                  0x037F
#define WM_PENWINFIRST              0x0380
#define WM_PENWINLAST               0x038F
// Numbers from here up to WM_APP are private to a window class, so the same number can mean
// different things to different windows. Do not broadcast them.
#define WM_USER                     0x0400
#define WM_APP                      0x8000

// The message record of a queue.
struct MSG {
    // On Windows this is null for a message posted to a thread instead of a window. Such a message
    // has no window procedure to go to, which is why threads route theirs through
    // ON_THREAD_MESSAGE entries.
    HWND hwnd;
    UINT message;
    // What wParam and lParam hold depends on the message; the thunks of a message map unpack them
    // for the handler's signature. A pointer put in a posted message must stay valid until the
    // receiver has handled it, since the poster does not wait.
    WPARAM wParam;
    LPARAM lParam;
    // A millisecond tick count that wraps after about 49.7 days. Compare two times by unsigned
    // subtraction, not with <: 5 - 0xFFFFFFFB gives 10, the true distance across the wrap.
    DWORD time;
    // The cursor in screen coordinates when the message was posted. The lParam of client mouse
    // messages holds client coordinates instead, so the two must not be mixed.
    POINT pt;
};
using PMSG = MSG*;
using LPMSG = MSG*;

// WM_COPYDATA: lParam points at this record; the bytes travel with it, also
// to a window of another program.
struct COPYDATASTRUCT {
    // A plain number for the receiver, often used to tell kinds of data apart. A pointer stored
    // here means nothing in another program.
    ULONG_PTR dwData;
    // Counts bytes, not characters: the UTF-16 text "abc" with its terminator needs 8.
    DWORD cbData;
    // The receiver should treat the block as read-only and copy what it wants to keep before its
    // handler returns. Only the block itself travels, so pointers inside it are useless to another
    // program.
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// PeekMessage.
#define PM_NOREMOVE 0x0000
// Without this bit the message stays queued, and a loop that peeks again finds the same one.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Queue status bits (MsgWaitForMultipleObjects, GetQueueStatus).
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
// Lies outside QS_ALLINPUT (0x00FF), so a wait that wants this bit must add it explicitly.
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
// Comes to 0x00BF: everything in QS_ALLINPUT but QS_SENDMESSAGE (0x0040). A wait with this mask is
// not woken by a message sent from another thread.
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// SendMessageTimeout.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
// Gives up early on a receiver that the system already regards as hung, instead of waiting out the
// time limit.
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// A marker, not a window, so compare against it before using a handle as one. The reinterpret_cast
// keeps it out of constant expressions such as case labels.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFF)))

// Message boxes: button sets, icons, default buttons and modality.
#define MB_OK 0x00000000L
// The button sets are numbers in the low four bits, not flags: MB_OKCANCEL | MB_YESNO gives 5,
// which is MB_RETRYCANCEL.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// Shares its bits with two other icons (0x10 | 0x20 = 0x30). Testing type & MB_ICONHAND would
// therefore also match a warning; compare type & MB_ICONMASK with the whole value.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
// Steps of 0x100, so (type & MB_DEFMASK) >> 8 is the zero-based button. MB_YESNOCANCEL |
// MB_DEFBUTTON2 is 0x103: button 1 of the set, IDNO.
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
// This flag and the ones up to MB_SERVICE_NOTIFICATION are single bits above all five masks below,
// so test them directly.
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
// The masks take a style apart: MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 is 0x133, which
// splits into set 0x3, icon 0x30 and default button 0x100.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

// Dialog and message-box answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
// Compare answers by name: IDNO is nonzero too, so using the result of a Yes/No box as a truth
// value takes No for Yes.
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
// The answers of MB_CANCELTRYCONTINUE differ from IDRETRY (4) and IDIGNORE (5), so code that
// changes button sets must change its comparisons as well.
#define IDTRYAGAIN 10
#define IDCONTINUE 11
