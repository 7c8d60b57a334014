// What DefWindowProc does for windows of this layer.
#include "wm.h"

#include <platform/caption_buttons.h>
#include <platform/controls.h>
#include <platform/menu.h>
#include <platform/wnd.h>

namespace q5::ui {

namespace {

// Default answers for window messages: state such as the font, icons and redraw flag goes into the
// Window record, and mouse clicks on the frame become commands. A click passes through several
// messages: the hit-test code arrives in wParam, becomes a WM_SYSCOMMAND, and that becomes
// WM_CLOSE, a ShowWindow call or a move. Each step is sent to the window, so its own procedure can
// step in before this default. Find may return null, so every case that reads the record checks
// for it, and calls that draw or send run after the Guard's scope has closed.
LRESULT UiDefault(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the pair marks the update region as painted; without it WM_PAINT
        // would keep coming back.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush;
        RECT client;
        {
            Guard g(Lock());
            Window* w = Find(h);
            // Zero tells the sender that the background was not erased.
            if (!w || !w->background) return 0;
            brush = w->background;
            client = ClientRect(*w);
        }
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_SETFONT: {
        {
            Guard g(Lock());
            // Only the handle is stored. The font stays the sender's: a dialog deletes its own
            // after WM_NCDESTROY has passed through here.
            if (Window* w = Find(h)) w->font = reinterpret_cast<HFONT>(wParam);
        }
        if (LOWORD(DWORD_PTR(lParam))) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT: {
        Guard g(Lock());
        Window* w = Find(h);
        return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_SETREDRAW: {
        Guard g(Lock());
        if (Window* w = Find(h)) w->noRedraw = wParam == FALSE;
        return 0;
    }
    case WM_SETICON:
    case WM_GETICON: {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return 0;
        // Any wParam other than ICON_BIG selects the small icon. Both messages return the icon
        // held before the call, so a setter gets the replaced one back.
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        const HICON old = slot;
        if (msg == WM_SETICON) slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETCURSOR:
        // A wait cursor stays while it runs; else the class cursor in the client area.
        if (WaitCursorCount() > 0) {
            SetCursor(LoadCursor(nullptr, IDC_WAIT));
            return TRUE;
        }
        if (LOWORD(DWORD_PTR(lParam)) == HTCLIENT) {
            HCURSOR cursor = nullptr;
            {
                Guard g(Lock());
                Window* w = Find(h);
                if (!w) return FALSE;
                if (const WindowClass* c = FindClass(w->className)) cursor = c->wc.hCursor;
            }
            if (cursor) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        // On the frame, or with no class cursor, the shape stays as it was.
        return FALSE;
    case WM_NCRBUTTONUP: {
        // The caption's context menu is the system menu.
        bool sysMenu;
        {
            Guard g(Lock());
            Window* w = Find(h);
            sysMenu = w && (w->style & WS_SYSMENU) && wParam == WPARAM(HTCAPTION);
        }
        if (!sysMenu) return 0;
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, so
        // the command has to be sent here.
        const UINT cmd = UINT(TrackPopupMenu(GetSystemMenu(h, FALSE), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, h, nullptr));
        if (cmd) SendMessage(h, WM_SYSCOMMAND, cmd, MAKELPARAM(x, y));
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits may carry a hit-test code: a caption drag sends SC_MOVE | HTCAPTION,
        // 0xF012, which masks to 0xF010, SC_MOVE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
        case SC_MOVE: TrackWindowMove(h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
        default: break;
        }
        return 0;
    case WM_NCDESTROY: {
        HMENU systemMenu;
        {
            Guard g(Lock());
            Window* w = Find(h);
            systemMenu = w ? w->systemMenu : nullptr;
            // The handle is cleared under the lock before the menu is destroyed, so the record
            // never holds a dead menu. Forget comes after this, as the lookup needs the record.
            if (w) w->systemMenu = nullptr;
        }
        if (systemMenu) DestroyMenu(systemMenu);
        Forget(h);
        return 0;
    }
    case WM_NCHITTEST: return NonClientHitTest(h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A press on a caption button does nothing here; those act on release, in WM_NCLBUTTONUP.
        if (wParam == WPARAM(HTVSCROLL) || wParam == WPARAM(HTHSCROLL))
            TrackScrollBar(h, wParam == WPARAM(HTVSCROLL) ? SB_VERT : SB_HORZ, p);
        else if (wParam == WPARAM(HTMENU))
            TrackMenuBar(h, p);
        else if (wParam == WPARAM(HTCAPTION))
            SendMessage(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);  // a drag by the caption
        return 0;
    }
    case WM_NCLBUTTONUP:
        // The caption's OK button answers IDOK, its close box closes the
        // window; the help button asks for help.
        if (wParam == WPARAM(HTOKBUTTON)) {
            SendMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (wParam == WPARAM(HTCLOSE)) {
            SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, lParam);
        } else if (wParam == WPARAM(HTMINBUTTON)) {
            SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
        } else if (wParam == WPARAM(HTMAXBUTTON)) {
            SendMessage(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        } else if (wParam == WPARAM(HTHELP)) {
            // Posted, as the instrument's system delivers it: the window's
            // message filter (PreTranslateMessage) sees it before its
            // procedure does. The help information stays until the thread's
            // next click on a help button.
            thread_local HELPINFO info{};
            // The posted message carries only a pointer and is read after this call returns, so
            // the data cannot be an ordinary local.
            info = HELPINFO{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(h), h, 0,
                            POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}};
            PostMessage(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
        return 0;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Text background and returned brush share one colour, so the text leaves no visible box
        // on the control.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_HELP:
    case WM_MOUSEWHEEL: {
        // A child passes these on to its parent.
        HWND parent;
        {
            Guard g(Lock());
            Window* w = Find(h);
            // Each SendMessage climbs one level, until a procedure answers or a window without
            // WS_CHILD ends the climb with 0.
            parent = w && (w->style & WS_CHILD) ? w->parent : nullptr;
        }
        return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
    }
    default: return 0;
    }
}

// The initializer runs for its side effect, installing the hook during static initialization; the
// value itself is always true.
const bool s_hookInstalled = [] {
    SetDefWindowProcHook(&UiDefault);
    return true;
}();

} // namespace

} // namespace q5::ui

// Calls the general ::DefWindowProc, for which UiDefault is installed as the hook, instead of
// calling UiDefault directly.
LRESULT q5::UiDefWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)ui::s_hookInstalled;
    return ::DefWindowProc(h, msg, wParam, lParam);
}
