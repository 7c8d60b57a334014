// Windows: styles, show and position flags, geometry, painting, focus,
// capture, system metrics and colours, with their Windows values.
#pragma once

#include <platform/gdi.h>
#include <platform/kernel.h>

#include <cstddef>

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// The caption style is WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000), so a test for
// a caption must compare both bits: (style & WS_CAPTION) == WS_CAPTION. A plain non-zero test is
// also true for a window with just a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The kind of window decides
// the meaning: caption buttons on a framed window, keyboard grouping on a dialog's controls.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Holds WS_BORDER but not WS_DLGFRAME, so it gives no caption by itself; WS_CAPTION has to be
// added for one.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// Windows CE: an OK button in the caption that sends IDOK.
constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;

// The most negative int, a mark no real coordinate would use. The cast is needed because
// 0x80000000 does not fit a signed int as a literal.
constexpr int CW_USEDEFAULT = int(0x80000000);

// ShowWindow's SW_ values come with the kernel (process.h).

// SetWindowPos.
#define HWND_TOP (reinterpret_cast<HWND>(0))
// These small numbers stand in for a window in the insertAfter argument and are not handles of
// windows, so nothing else may be asked of them.
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
// Several of these flags switch a part of the call off, so flags of 0 move, size, restack and
// activate all at once. To change the size alone, pass SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE,
// which is 0x0016.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Needed after a frame style is changed with SetWindowLong, since the frame's measurements are
// otherwise kept from before the change.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// GetWindow.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// GetWindowLong.
constexpr int GWL_WNDPROC = -4;
// The indices are negative because offsets from 0 upwards address the extra bytes a window class
// reserves with cbWndExtra.
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// An offset into a dialog's extra bytes, hence not negative like the indices above. A dialog
// procedure stores a message's result here, as its own return value just says whether it handled
// the message.
constexpr int DWL_MSGRESULT = 0;

// RedrawWindow.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
// Flags of ScrollWindowEx, despite the prefix shared with ShowWindow's commands. The numbers
// overlap, so a mix-up compiles without complaint.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// Mouse and keys.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of the wheel. Finer wheels may report less at a time, so a handler that divides by
// this should keep the remainder for the next message.
constexpr int WHEEL_DELTA = 120;
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
// Key codes and characters are different sets: 0x25 is the left arrow in WM_KEYDOWN but the
// percent sign in WM_CHAR.
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F10 = 0x79;
// The cast to short restores the sign. A high word of 0xFF88 becomes -120, one notch towards the
// user, where the bare word would read 65416.
#define GET_WHEEL_DELTA_WPARAM(w) (static_cast<short>(HIWORD(w)))

// Hit tests and dialog codes.
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS. The codes combine, so a control wanting arrows and characters
// answers 0x0081.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Without this class style a quick second press arrives as another WM_LBUTTONDOWN, and a
// double-click handler is not reached.
constexpr UINT CS_DBLCLKS = 0x0008;

#pragma pack(push, 8)
// The fields run in the reverse order of CreateWindowEx's parameters, so cy comes before cx and y
// before x. Set them by name; a positional list written in the usual order would swap them.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, unlike the WS_ constants: with WS_POPUP set the value is negative, so convert to
    // DWORD before comparing or shifting.
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
#pragma pack(pop)
using CREATESTRUCT = CREATESTRUCTW;
using LPCREATESTRUCT = CREATESTRUCT*;

// BeginPaint fills this record and EndPaint needs the same one back. The hdc is good just between
// the two calls, and rcPaint bounds the area that needs drawing, in client coordinates.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// x and y mean nothing when flags holds SWP_NOMOVE, nor cx and cy with SWP_NOSIZE, so look at
// flags before using them.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using WNDCLASS = WNDCLASSW;

// Returns 0 on failure. A class has to be registered before a window of that name can be created.
ATOM RegisterClass(const WNDCLASSW* wc);
BOOL GetClassInfo(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);
// The menuOrId argument has two meanings: with WS_CHILD it is the child's number cast to HMENU,
// the one GetDlgItem looks up; otherwise it is a menu handle.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);

// The result tells whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND hWnd, int cmd);
// WM_SIZE's types.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
BOOL IsWindowVisible(HWND hWnd);
// Returns non-zero if the window was disabled before the call, so the result is no sign of
// success.
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL IsWindowEnabled(HWND hWnd);
// ShowWindow's SW_MAXIMIZE fills the parent's client area (the screen for a
// top-level window), SW_MINIMIZE keeps the window's place and sends a size
// of 0 by 0, SW_RESTORE and SW_SHOWNORMAL give back the rectangle from
// before; WM_SIZE carries SIZE_MAXIMIZED, SIZE_MINIMIZED or SIZE_RESTORED by
// the window's state. These answer from the WS_MINIMIZE and WS_MAXIMIZE
// styles.
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
// The window's system menu, made on first use; right-clicking the caption
// shows it and the chosen item arrives as WM_SYSCOMMAND. revert drops the
// program's changes.
HMENU GetSystemMenu(HWND hWnd, BOOL revert);
// The system uses the low four bits of WM_SYSCOMMAND's wParam for itself, so mask with 0xFFF0
// before comparing: 0xF012 & 0xFFF0 gives SC_MOVE.
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Puts the window in front of its siblings (of the other top-level windows).
BOOL BringWindowToTop(HWND hWnd);
BOOL GetWindowRect(HWND hWnd, LPRECT rect);
// The rectangle starts at 0,0, so right and bottom are the width and height. GetWindowRect answers
// in screen coordinates instead.
BOOL GetClientRect(HWND hWnd, LPRECT rect);
BOOL ClientToScreen(HWND hWnd, LPPOINT point);
BOOL ScreenToClient(HWND hWnd, LPPOINT point);
// A null from or to stands for the screen. To map a RECT, pass it as two points with a count of 2.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND GetWindow(HWND hWnd, UINT cmd);
HWND GetTopWindow(HWND hWnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hWnd);
HWND SetParent(HWND child, HWND newParent);
BOOL IsChild(HWND parent, HWND hWnd);
HWND GetDesktopWindow();
LONG GetWindowLong(HWND hWnd, int index);
LONG SetWindowLong(HWND hWnd, int index, LONG value);
// For values that may hold a pointer, such as GWL_USERDATA or GWL_WNDPROC: a LONG would cut off
// the upper half where pointers have 64 bits.
LONG_PTR GetWindowLongPtr(HWND hWnd, int index);
LONG_PTR SetWindowLongPtr(HWND hWnd, int index, LONG_PTR value);
int GetClassName(HWND hWnd, LPWSTR name, int max);
// Takes screen coordinates, while ChildWindowFromPoint expects the parent's client coordinates.
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
// The high bit means the key is down, so test for a negative result; the low bit is the toggle
// state. This follows the messages taken from the queue, while GetAsyncKeyState looks at the key
// now.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// The cursor shape (<platform/icon.h> loads them); the display shows it.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// A null rect means the whole client area. The area is just added to what needs painting; WM_PAINT
// follows later, or at once through UpdateWindow.
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hWnd, const RECT* rect);
BOOL InvalidateRgn(HWND hWnd, HRGN region, BOOL erase);
BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* rect, HRGN region, UINT flags);
// Belongs to WM_PAINT alone. It marks the update area as done; a handler that skips it leaves the
// area invalid and WM_PAINT keeps coming.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* paint);
// Each DC from here or from GetWindowDC has to go back through ReleaseDC with the same window.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC dc);
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags);
BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip);

int GetSystemMetrics(int index);

// The display mode record of the instrument's system (192 bytes; the
// orientation ends it).
struct DEVMODEW {
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    // The DM_ bits here say which of the other fields count; a field whose bit is missing is
    // ignored when the mode is set.
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    WCHAR dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmDisplayOrientation;
};
// The sum with 2-byte WCHARs: name 64, four WORDs 8, dmFields 4, thirteen shorts 26, form name 64,
// dmLogPixels 2, which makes 168. Five DWORDs bring it to 188, where the orientation takes the
// last 4. A field added or resized stops the build here.
static_assert(sizeof(DEVMODEW) == 192);
static_assert(offsetof(DEVMODEW, dmDisplayOrientation) == 188);
using DEVMODE = DEVMODEW;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;
constexpr DWORD DM_DISPLAYQUERYORIENTATION = 0x01000000;
constexpr DWORD DMDO_0 = 0;
constexpr DWORD DMDO_90 = 1;
constexpr DWORD DMDO_180 = 2;
// The value is 4, not 3, so an angle cannot be had by multiplying by 90; map the constants one by
// one.
constexpr DWORD DMDO_270 = 4;
constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001;
constexpr DWORD CDS_TEST = 0x00000002;
constexpr DWORD CDS_RESET = 0x40000000;
// Success is 0 and the failures are negative, so compare with this constant rather than testing
// the result as a truth value.
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_BADPARAM = -5;
// Rotation turns the screen (0 and 180 degrees landscape, 90 and 270
// portrait): its size is swapped, the windows are repainted and hear
// WM_DISPLAYCHANGE. The orientation query answers every orientation.
LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND hWnd, DWORD flags, LPVOID param);
LONG ChangeDisplaySettings(DEVMODEW* mode, DWORD flags);
// The type behind value depends on action: SPI_GETWORKAREA writes a RECT, SPI_GETWHEELSCROLLLINES
// a UINT. Being a PVOID, a wrong one is not caught by the compiler.
BOOL SystemParametersInfo(UINT action, UINT param, PVOID value, UINT winIni);
BOOL MessageBeepUI(UINT type);

namespace q5 {
// The layer's own DefWindowProc: painting, erasing, fonts and the frame,
// then the kernel's handling. ::DefWindowProc ends up here too.
LRESULT UiDefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
} // namespace q5
