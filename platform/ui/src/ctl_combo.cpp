// The "COMBOBOX" class: a selection field (a drawn field for
// CBS_DROPDOWNLIST, an edit child for CBS_DROPDOWN) over a drop-down list
// window. The height given at creation is the dropped height, as in Windows;
// the control itself keeps the height of its field.
#include "ctl_common.h"

#include <algorithm>

namespace q5::ui::ctl {
namespace {

constexpr int kEditId = 1001;

// State of one combo. The items and the selection live in the list window; this record holds what
// is needed to lay out the field and to decide which changes the parent still has to hear about.
struct Combo {
    HWND list = nullptr;
    HWND edit = nullptr;
    // Field and list together, measured from the top of the field.
    int droppedHeight = 100;
    int droppedWidth = 0;
    int fieldHeight = 20;
    bool dropped = false;
    bool focus = false;
    // Set while LayoutCombo resizes the window, so that WM_SIZE does not take the field height for
    // a new dropped height.
    bool sizing = false;
    // Set while the combo itself writes to the edit, so that the resulting EN_CHANGE is not passed
    // on as typing by the user.
    bool settingText = false;
    // The row to go back to when the drop-down is cancelled; -1 restores an empty selection.
    int selAtDrop = -1;
    int reported = -1;  // the selection the parent last heard of
};
States<Combo>& Combos() {
    static States<Combo> s;
    return s;
}

int DropButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Gives -1 (LB_ERR) when nothing is selected.
int Cur(const Combo& c) { return int(SendMessage(c.list, LB_GETCURSEL, 0, 0)); }

std::u16string ItemText(const Combo& c, int i) {
    const LRESULT n = SendMessage(c.list, LB_GETTEXTLEN, WPARAM(i), 0);
    // A negative length means there is no such row.
    if (n < 0) return u"";
    // LB_GETTEXT also writes a terminator, so there is room for one more character, which is cut
    // off again afterwards.
    std::u16string s(std::size_t(n) + 1, u'\0');
    SendMessage(c.list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(std::size_t(n));
    return s;
}

// The field shows the selection: the edit's text, and the title follows.
void ShowSelection(HWND h, Combo& c) {
    const int cur = Cur(c);
    const std::u16string text = cur >= 0 ? ItemText(c, cur) : u"";
    if (c.edit) {
        c.settingText = true;
        SetWindowText(c.edit, text.c_str());
        SendMessage(c.edit, EM_SETSEL, 0, -1);
        c.settingText = false;
    }
    // Goes straight to the default handling. Sending WM_SETTEXT to h would end up in ComboProc,
    // which searches the list and calls this function again.
    q5::UiDefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(h, nullptr, FALSE);
}

void LayoutCombo(HWND h, Combo& c) {
    RECT r{};
    GetWindowRect(h, &r);
    const int width = r.right - r.left;
    if (r.bottom - r.top != c.fieldHeight) {
        c.sizing = true;
        SetWindowPos(h, nullptr, 0, 0, width, c.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        c.sizing = false;
    }
    // Leaves one pixel for the frame. With a width of 100 and a button of 17 the edit is 81 wide;
    // the clamp keeps a very narrow combo from giving a negative width.
    if (c.edit) MoveWindow(c.edit, 1, 1, std::max(0, width - DropButtonWidth() - 2), c.fieldHeight - 2, TRUE);
}

void PaintCombo(HWND h, Combo& c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    RECT r{};
    GetClientRect(h, &r);
    SelectObject(dc, Font(h));
    HBRUSH brush = CtlColor(h, dc, WM_CTLCOLOREDIT);
    RECT field{r.left, r.top, r.right - DropButtonWidth(), r.bottom};
    if (brush) FillRect(dc, &field, brush);
    // With an edit child the text is its own to draw; here the selected item is painted instead.
    if (!c.edit) {
        const int cur = Cur(c);
        RECT text = field;
        InflateRect(&text, -2, -2);
        // While the list is open the highlight is left to it.
        if (c.focus && !c.dropped) {
            FillSolid(dc, text, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        if (!Enabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        if (cur >= 0) {
            const std::u16string s = ItemText(c, cur);
            RECT t = text;
            t.left += 1;
            // DT_NOPREFIX shows an ampersand in an item as it is.
            DrawText(dc, s.c_str(), int(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (c.focus && !c.dropped) DrawFocusRect(dc, &text);
    }
    RECT button{r.right - DropButtonWidth(), r.top, r.right, r.bottom};
    FillSolid(dc, button, GetSysColor(c.dropped ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    Frame(dc, button, GetSysColor(COLOR_BTNSHADOW));
    Arrow(dc, button, 1, GetSysColor(Enabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    EndPaint(h, &ps);
}

void Drop(HWND h) {
    Combo* c = Combos().Get(h);
    if (!c || c->dropped) return;
    Notify(h, CBN_DROPDOWN);  // the parent may fill the list now
    // The handler may have destroyed the combo, so the old pointer cannot be used.
    c = Combos().Get(h);
    if (!c) return;
    RECT r{};
    GetWindowRect(h, &r);
    const int count = int(SendMessage(c->list, LB_GETCOUNT, 0, 0));
    const int ih = int(SendMessage(c->list, LB_GETITEMHEIGHT, 0, 0));
    const int width = std::max<int>(r.right - r.left, c->droppedWidth);
    const int room = std::max(ih + 2, c->droppedHeight - c->fieldHeight);
    // Fits the list to its rows, within the dropped height and with space for at least one row.
    // With a dropped height of 100, a field of 20 and rows of 16, three rows give 50, ten are cut
    // to 80, and an empty list gets 18.
    const int height = std::max(ih + 2, std::min(room, std::max(1, count) * ih + 2));
    const SIZE screen = q5::GetScreenSize();
    int y = r.bottom;
    // Opens upwards only if the list would pass the bottom of the screen and fits above the field.
    if (y + height > screen.cy && r.top - height >= 0) y = r.top - height;
    // Read after CBN_DROPDOWN, since the parent may have refilled the list.
    c->selAtDrop = c->reported = Cur(*c);
    c->dropped = true;
    // Shown without activation, so the focus stays with the field.
    SetWindowPos(c->list, HWND_TOP, r.left, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (c->selAtDrop >= 0) SendMessage(c->list, LB_SETCARETINDEX, WPARAM(c->selAtDrop), 0);
    // With the capture, the list also gets clicks made outside it.
    SetCapture(c->list);
    InvalidateRect(h, nullptr, FALSE);
}

void Close(HWND h, bool accept) {
    Combo* c = Combos().Get(h);
    if (!c || !c->dropped) return;
    // Cleared first, so a nested Close, for instance from a focus change in a handler, returns at
    // once.
    c->dropped = false;
    if (GetCapture() == c->list) ReleaseCapture();
    ShowWindow(c->list, SW_HIDE);
    if (!accept) SendMessage(c->list, LB_SETCURSEL, WPARAM(c->selAtDrop), 0);
    // Compared with what the parent last heard, not with selAtDrop. If the list opens on row 2,
    // Down moves to 3 and reports it, and Escape then goes back to 2, the parent must be told
    // again.
    const bool changed = Cur(*c) != c->reported;
    ShowSelection(h, *c);
    if (changed) {
        c->reported = Cur(*c);
        Notify(h, CBN_SELCHANGE);
    }
    // Each notification may destroy the combo, so h is tested before the next one and c is no
    // longer used.
    if (!IsWindow(h)) return;
    Notify(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (IsWindow(h)) Notify(h, CBN_CLOSEUP);
}

// The selection moved by keys (or the wheel): the parent hears at once.
void MoveComboSelection(HWND h, Combo& c, int to) {
    const int count = int(SendMessage(c.list, LB_GETCOUNT, 0, 0));
    if (!count) return;
    // Callers may pass any row: -5 becomes the first and a value past the end the last.
    to = std::clamp(to, 0, count - 1);
    if (to == Cur(c)) return;
    SendMessage(c.list, LB_SETCURSEL, WPARAM(to), 0);
    ShowSelection(h, c);
    // Recorded before the parent is told, so a Close from its handler does not report the same row
    // twice.
    c.reported = to;
    Notify(h, CBN_SELCHANGE);
}

void ComboKeyDown(HWND h, Combo& c, WPARAM key) {
    const bool alt = GetKeyState(VK_MENU) < 0;
    // F4 toggles the list, and so does Alt+Down. Alt+Up can close it but not open it.
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (c.dropped)
            Close(h, true);
        else if (key != VK_UP)
            Drop(h);
        return;
    }
    if (c.dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        Close(h, key == VK_RETURN);
        // Close may have run handlers that destroyed the combo, so c is not touched again.
        return;
    }
    const int cur = Cur(c);
    const int count = int(SendMessage(c.list, LB_GETCOUNT, 0, 0));
    switch (key) {
    // Without a selection Up picks the first row. Down gets there as well, since -1 + 1 is 0.
    case VK_UP: MoveComboSelection(h, c, cur < 0 ? 0 : cur - 1); break;
    case VK_DOWN: MoveComboSelection(h, c, cur + 1); break;
    case VK_PRIOR: MoveComboSelection(h, c, cur - 8); break;
    case VK_NEXT: MoveComboSelection(h, c, cur + 8); break;
    case VK_HOME:
        // With an edit, Home and End do not change the selection.
        if (!c.edit) MoveComboSelection(h, c, 0);
        break;
    case VK_END:
        if (!c.edit) MoveComboSelection(h, c, count - 1);
        break;
    default: break;
    }
}

LRESULT Forward(const Combo& c, UINT msg, WPARAM w, LPARAM l) { return SendMessage(c.list, msg, w, l); }

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) Combos().Make(h);
    Combo* c = Combos().Get(h);
    // Without a record there is no list to forward to, so the default handling takes the message.
    if (!c || msg == WM_NCDESTROY) {
        Combos().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    }
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
        const DWORD style = DWORD(cs->style);
        // Saved before LayoutCombo shrinks the window to its field.
        c->droppedHeight = cs->cy;
        // Scroll-bar styles belong to the list, not to the field.
        if (style & (WS_VSCROLL | WS_HSCROLL)) SetWindowLong(h, GWL_STYLE, LONG(style & ~(WS_VSCROLL | WS_HSCROLL)));
        c->list = CreateWindowEx(WS_EX_TOOLWINDOW, u"ComboLBox", nullptr,
                                 WS_POPUP | WS_BORDER | WS_VSCROLL | ((style & CBS_SORT) ? LBS_SORT : 0), 0, 0, 10, 10,
                                 h, nullptr, nullptr, nullptr);
        // Creating a window runs other code, so the record is looked up again; the same follows
        // the creation of the edit.
        c = Combos().Get(h);
        // Returning -1 from WM_CREATE makes the creation fail.
        if (!c || !c->list) return -1;
        // The low two bits hold the kind. CBS_SIMPLE gets an edit too.
        if ((style & 3) == CBS_DROPDOWN || (style & 3) == CBS_SIMPLE) {
            c->edit = CreateWindowEx(0, u"EDIT", cs->lpszName, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, h,
                                     reinterpret_cast<HMENU>(std::uintptr_t(kEditId)), nullptr, nullptr);
            c = Combos().Get(h);
            if (!c) return -1;
        }
        c->fieldHeight = LineHeight(Font(h)) + 6;
        LayoutCombo(h, *c);
        return 0;
    }
    case WM_DESTROY:
        if (c->list && IsWindow(c->list)) {
            // The list is an owned popup, not a child, and is destroyed here. The field is cleared
            // first, so nothing reached during the destruction finds a dying window in it.
            HWND list = c->list;
            c->list = nullptr;
            if (GetCapture() == list) ReleaseCapture();
            DestroyWindow(list);
        }
        return 0;
    case WM_SIZE:
        if (!c->sizing) {
            RECT r{};
            GetWindowRect(h, &r);
            // A size set from outside gives the dropped height: 150 is remembered, then the window
            // goes back to its field height.
            if (r.bottom - r.top != c->fieldHeight) c->droppedHeight = r.bottom - r.top;
            LayoutCombo(h, *c);
        }
        return 0;
    case WM_SETFONT: {
        // The default handling must store the font first, because the field height is measured
        // with it below.
        q5::UiDefWindowProc(h, msg, w, l);
        SendMessage(c->list, WM_SETFONT, w, 0);
        if (c->edit) SendMessage(c->edit, WM_SETFONT, w, 0);
        c->fieldHeight = LineHeight(Font(h)) + 6;
        LayoutCombo(h, *c);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_PAINT: PaintCombo(h, *c); return 0;
    case WM_ERASEBKGND: return 1;
    // While the list is open all keys are wanted; otherwise a dialog would take Enter and Escape
    // for its own buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        if (c->edit) {
            // The focus belongs to the edit. The flag and CBN_SETFOCUS follow when its EN_SETFOCUS
            // arrives in WM_COMMAND.
            SetFocus(c->edit);
            SendMessage(c->edit, EM_SETSEL, 0, -1);
            return 0;
        }
        c->focus = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (c->edit) return 0;  // the edit reports focus changes
        c->focus = false;
        // Leaving the combo cancels an open list and restores the earlier selection.
        Close(h, false);
        if (IsWindow(h)) {
            InvalidateRect(h, nullptr, FALSE);
            Notify(h, CBN_KILLFOCUS);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        HWND focusTarget = c->edit ? c->edit : h;
        // Skipped if the focus is already there; setting it again would select the whole text of
        // the edit.
        if (GetFocus() != focusTarget) SetFocus(h);
        c = Combos().Get(h);
        if (!c) return 0;
        RECT r{};
        GetClientRect(h, &r);
        const bool onButton = GET_X_LPARAM(l) >= r.right - DropButtonWidth();
        // With an edit, only the arrow button opens the list.
        if (!c->edit || onButton) {
            if (c->dropped)
                Close(h, true);
            else
                Drop(h);
        }
        return 0;
    }
    case WM_KEYDOWN: ComboKeyDown(h, *c, w); return 0;
    case WM_CHAR:
        if (!c->edit && w >= 0x20) {
            // The search starts after the current row, so typing a letter again moves to the next
            // item that begins with it. Control characters, below 0x20, are ignored.
            const int i = int(Forward(*c, LB_FINDSTRING, WPARAM(Cur(*c)), reinterpret_cast<LPARAM>(std::u16string(1, char16_t(w)).c_str())));
            if (i >= 0) MoveComboSelection(h, *c, i);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (c->dropped)
            Forward(*c, msg, w, l);
        else
            MoveComboSelection(h, *c, Cur(*c) + (GET_WHEEL_DELTA_WPARAM(w) > 0 ? -1 : 1));
        return 0;
    case WM_COMMAND:
        // From the edit of a CBS_DROPDOWN.
        if (c->edit && reinterpret_cast<HWND>(l) == c->edit) {
            const UINT code = HIWORD(w);
            if (code == EN_CHANGE || code == EN_UPDATE) {
                const std::u16string text = Text(c->edit);
                // Keeps the combo's own title equal to the edit's text, also when the combo wrote
                // that text itself.
                q5::UiDefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
                if (!c->settingText) Notify(h, code == EN_CHANGE ? CBN_EDITCHANGE : CBN_EDITUPDATE);
            } else if (code == EN_SETFOCUS) {
                c->focus = true;
                Notify(h, CBN_SETFOCUS);
            } else if (code == EN_KILLFOCUS) {
                c->focus = false;
                Close(h, false);
                if (IsWindow(h)) Notify(h, CBN_KILLFOCUS);
            }
        }
        return 0;
    case WM_SETTEXT:
        if (c->edit) {
            c->settingText = true;
            SetWindowText(c->edit, l ? reinterpret_cast<LPCTSTR>(l) : u"");
            c->settingText = false;
            return q5::UiDefWindowProc(h, msg, w, l);
        } else {
            // Without an edit the field can show only items, so the text must match one exactly;
            // otherwise nothing changes and the result is CB_ERR.
            const int i = int(Forward(*c, LB_FINDSTRINGEXACT, WPARAM(-1), l));
            if (i < 0) return CB_ERR;
            Forward(*c, LB_SETCURSEL, WPARAM(i), 0);
            ShowSelection(h, *c);
            return TRUE;
        }
    case CB_ADDSTRING: return Forward(*c, LB_ADDSTRING, w, l);
    case CB_INSERTSTRING: return Forward(*c, LB_INSERTSTRING, w, l);
    case CB_DELETESTRING: {
        const int before = Cur(*c);
        const LRESULT r = Forward(*c, LB_DELETESTRING, w, l);
        // Only the loss of the selected row changes the field's text. Deleting another row leaves
        // the text as it is.
        if (r >= 0 && before == int(w)) ShowSelection(h, *c);
        InvalidateRect(h, nullptr, FALSE);
        return r;
    }
    case CB_RESETCONTENT:
        Forward(*c, LB_RESETCONTENT, 0, 0);
        ShowSelection(h, *c);
        return CB_OKAY;
    case CB_GETCOUNT: return Forward(*c, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return Cur(*c);
    case CB_SETCURSEL: {
        const LRESULT r = Forward(*c, LB_SETCURSEL, w, 0);
        // A selection made by the program counts as known to the parent, so a later Close does not
        // report it.
        c->reported = Cur(*c);
        ShowSelection(h, *c);
        return r;
    }
    case CB_GETLBTEXT: return Forward(*c, LB_GETTEXT, w, l);
    case CB_GETLBTEXTLEN: return Forward(*c, LB_GETTEXTLEN, w, l);
    case CB_FINDSTRING: return Forward(*c, LB_FINDSTRING, w, l);
    case CB_FINDSTRINGEXACT: return Forward(*c, LB_FINDSTRINGEXACT, w, l);
    case CB_SELECTSTRING: {
        const LRESULT r = Forward(*c, LB_SELECTSTRING, w, l);
        if (r >= 0) {
            c->reported = int(r);
            ShowSelection(h, *c);
        }
        return r;
    }
    case CB_GETITEMDATA: return Forward(*c, LB_GETITEMDATA, w, l);
    case CB_SETITEMDATA: return Forward(*c, LB_SETITEMDATA, w, l);
    case CB_GETTOPINDEX: return Forward(*c, LB_GETTOPINDEX, w, l);
    case CB_SETTOPINDEX: return Forward(*c, LB_SETTOPINDEX, w, l);
    // Index -1 means the field; any other index gives the common row height of the list.
    case CB_GETITEMHEIGHT: return int(w) == -1 ? c->fieldHeight : Forward(*c, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT:
        if (int(w) == -1) {
            c->fieldHeight = std::max(1, int(l));
            LayoutCombo(h, *c);
            return 0;
        }
        return Forward(*c, LB_SETITEMHEIGHT, 0, l);
    case CB_SHOWDROPDOWN:
        if (w)
            Drop(h);
        else
            Close(h, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_SETDROPPEDWIDTH:
        c->droppedWidth = int(w);
        return std::max<LRESULT>(LRESULT(w), 0);
    case CB_GETDROPPEDWIDTH: {
        RECT r{};
        GetWindowRect(h, &r);
        // A dropped width below the field's has no effect; Drop applies the same rule.
        return std::max<int>(c->droppedWidth, r.right - r.left);
    }
    case CB_GETDROPPEDCONTROLRECT: {
        auto* out = reinterpret_cast<RECT*>(l);
        if (!out) return CB_ERR;
        GetWindowRect(h, out);
        // Covers the field and the list together, whether or not the list is open.
        out->bottom = out->top + c->droppedHeight;
        return TRUE;
    }
    case CB_LIMITTEXT:
        if (c->edit) SendMessage(c->edit, EM_LIMITTEXT, w, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!c->edit) return CB_ERR;
        return SendMessage(c->edit, EM_GETSEL, w, l);
    case CB_SETEDITSEL:
        if (!c->edit) return CB_ERR;
        // The casts through short keep the sign: a high word of 0xFFFF becomes -1, which selects
        // to the end of the text.
        SendMessage(c->edit, EM_SETSEL, WPARAM(short(LOWORD(l))), LPARAM(short(HIWORD(l))));
        return TRUE;
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

const bool s_comboRegistered = [] {
    RegisterControl(u"COMBOBOX", &ComboProc, CS_DBLCLKS);
    return true;
}();

} // namespace

// Close is local to this file; this makes it reachable from outside, with the same notifications
// and the same restore on cancel.
void ComboListDone(HWND combo, bool accept) { Close(combo, accept); }

} // namespace q5::ui::ctl
