// The "BUTTON" class: push, default push, check boxes (two and three
// states, manual and automatic), radio buttons, group boxes and owner-drawn
// buttons.
#include "ctl_common.h"

#include <algorithm>

namespace q5::ui::ctl {
namespace {

// One record per button window, looked up by its handle. ButtonProc makes it on WM_NCCREATE and
// erases it on WM_NCDESTROY, so a lookup after any call that runs other handlers can return null.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focus = false;
    // True while a mouse press holds the capture. A press by the space bar sets pushed but not
    // this, and the focus and capture handlers rely on that difference.
    bool tracking = false;
    // Kept as the caller gave it and not deleted here; BM_SETIMAGE hands the previous handle back.
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};
States<ButtonState>& ButtonStates() {
    static States<ButtonState> s;
    return s;
}

// Read from the window style each time, so a type changed by BM_SETSTYLE counts from the next
// message on.
DWORD Type(HWND h) { return Style(h) & BS_TYPEMASK; }
bool IsCheckType(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The other automatic radio buttons of h's group (WS_GROUP starts a group).
void UncheckRadioGroup(HWND h) {
    std::vector<HWND> siblings;
    for (HWND s = GetWindow(h, GW_HWNDFIRST); s; s = GetWindow(s, GW_HWNDNEXT)) siblings.push_back(s);
    const auto me = std::find(siblings.begin(), siblings.end(), h);
    if (me == siblings.end()) return;
    // Both walks start at h. If h itself carries WS_GROUP the first one stops at once, and the
    // second begins after h so that h's own flag does not end the group. With A(group) B C
    // D(group) and h = C, the range is A, B, C.
    auto first = me;
    while (first != siblings.begin() && !(Style(*first) & WS_GROUP)) --first;
    auto last = me + 1;
    while (last != siblings.end() && !(Style(*last) & WS_GROUP)) ++last;
    for (auto it = first; it != last; ++it) {
        // h was checked just before and must stay so. Windows of other classes are skipped because
        // their style bits and message numbers can mean something else.
        if (*it == h || q5::GetWindowClassName(*it) != u"BUTTON") continue;
        if ((Style(*it) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessage(*it, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a click does: the automatic kinds change their state, then the parent hears BN_CLICKED.
void ClickButton(HWND h) {
    const DWORD t = Type(h);
    ButtonState* b = ButtonStates().Get(h);
    if (!b) return;
    // The change goes through BM_SETCHECK, which stores the state and asks for the repaint.
    if (t == BS_AUTOCHECKBOX) SendMessage(h, BM_SETCHECK, b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate.
    if (t == BS_AUTO3STATE) SendMessage(h, BM_SETCHECK, (b->check + 1) % 3, 0);
    if (t == BS_AUTORADIOBUTTON) {
        SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
        UncheckRadioGroup(h);
    }
    // Comes last so that a parent asking for BM_GETCHECK in its handler sees the new state. The
    // handler may also destroy the button, so b must not be used after this.
    Notify(h, BN_CLICKED);
}

void DrawText(HDC dc, HWND h, RECT r, UINT format) {
    const std::u16string text = Text(h);
    // Overrides whatever text colour the caller selected, so disabled text is grey in every
    // painter that uses this helper.
    if (!Enabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    ::DrawText(dc, text.c_str(), int(text.size()), &r, format);
}

// BS_CENTER is BS_LEFT and BS_RIGHT together, so it also serves as the mask. With neither bit set
// the caller's fallback applies: centred for push buttons, left for check boxes and radio buttons.
UINT HorizontalFormat(DWORD style, UINT fallback) {
    switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
    }
}

void DrawButtonImage(HDC dc, const ButtonState& b, const RECT& r) {
    if (!b.image || b.imageType != IMAGE_BITMAP) return;
    BITMAP bm{};
    if (!GetObject(b.image, sizeof(bm), &bm)) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b.image);
    // Centres the image: 16 pixels in a width of 40 start 12 from the left. An image larger than
    // the rectangle gets a negative offset and sticks out evenly on both sides.
    BitBlt(dc, r.left + (r.right - r.left - bm.bmWidth) / 2, r.top + (r.bottom - r.top - bm.bmHeight) / 2, bm.bmWidth,
           bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before that is deleted, since a bitmap can be selected
    // into one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// pushed is separate from b.pushed because a push-like check box or radio button also looks
// pressed while it is checked.
void PaintPush(HWND h, HDC dc, const ButtonState& b, RECT r, bool pushed) {
    const DWORD style = Style(h);
    CtlColor(h, dc, WM_CTLCOLORBTN);
    FillSolid(dc, r, GetSysColor(pushed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    // The default button gets a second frame one pixel further in, which makes its border two
    // pixels thick.
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        Frame(dc, inner, GetSysColor(COLOR_WINDOWFRAME));
    }
    RECT text = r;
    // The label moves with the pressed face; the frame and the focus rectangle stay in place.
    if (pushed) OffsetRect(&text, 1, 1);
    // Set after CtlColor, so the system colour wins over one chosen there.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (style & (BS_BITMAP | BS_ICON))
        DrawButtonImage(dc, b, text);
    else
        DrawText(dc, h, text, HorizontalFormat(style, DT_CENTER) | DT_VCENTER |
                                  ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
    if (b.focus) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}

// Draws the mark at one end of r and the label in what remains. The text colour is left as
// CtlColor set it, unless the button is disabled.
void PaintCheck(HWND h, HDC dc, const ButtonState& b, RECT r) {
    const DWORD style = Style(h);
    const DWORD type = style & BS_TYPEMASK;
    HBRUSH brush = CtlColor(h, dc, WM_CTLCOLORSTATIC);
    if (brush) FillRect(dc, &r, brush);
    const int box = 13;
    const bool right = style & BS_LEFTTEXT;
    // Centres the 13-pixel box: in a client height of 20 it runs from 3 to 16.
    const int top = (r.top + r.bottom - box) / 2;
    RECT mark{right ? r.right - box : r.left, top, right ? r.right : r.left + box, top + box};
    const COLORREF ink = GetSysColor(Enabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (IsRadioType(type)) {
        HBRUSH white = CreateSolidBrush(GetSysColor(b.pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ ob = SelectObject(dc, white), op = SelectObject(dc, pen);
        Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
        if (b.check == BST_CHECKED) {
            HBRUSH dot = CreateSolidBrush(ink);
            SelectObject(dc, dot);
            // An inset of 4 on each side leaves a dot 5 pixels across in the 13-pixel circle.
            Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
            // The dot brush must be out of the DC before it is deleted; the same goes for the
            // brush and pen below.
            SelectObject(dc, white);
            DeleteObject(dot);
        }
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(white);
        DeleteObject(pen);
    } else {
        FillSolid(dc, mark, GetSysColor(b.pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        Frame(dc, mark, ink);
        if (b.check == BST_CHECKED) {
            HPEN pen = CreatePen(PS_SOLID, 2, ink);
            HGDIOBJ op = SelectObject(dc, pen);
            // The tick is a short stroke down from (3,6) to (5,9) and a long one up to (10,3),
            // measured from the box corner.
            MoveToEx(dc, mark.left + 3, mark.top + 6, nullptr);
            LineTo(dc, mark.left + 5, mark.top + 9);
            LineTo(dc, mark.left + 10, mark.top + 3);
            SelectObject(dc, op);
            DeleteObject(pen);
        } else if (b.check == BST_INDETERMINATE) {
            RECT in = mark;
            // Leaves a grey square of 7 pixels inside the box for the third state.
            InflateRect(&in, -3, -3);
            FillSolid(dc, in, GetSysColor(COLOR_GRAYTEXT));
        }
    }
    RECT text = r;
    if (right)
        text.right = mark.left - 4;
    else
        text.left = mark.right + 4;
    DrawText(dc, h, text, HorizontalFormat(style, DT_LEFT) | DT_VCENTER |
                              ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
    if (b.focus) {
        RECT f = text;
        DrawFocusRect(dc, &f);
    }
}

void PaintGroup(HWND h, HDC dc, RECT r) {
    HBRUSH brush = CtlColor(h, dc, WM_CTLCOLORSTATIC);
    // The frame starts half a line down so that its top edge runs through the middle of the
    // caption. With a line height of 16 the edge is at 8 and the caption spans 0 to 16.
    const int half = LineHeight(Font(h)) / 2;
    RECT frame{r.left, r.top + half, r.right, r.bottom};
    Frame(dc, frame, GetSysColor(COLOR_BTNSHADOW));
    const std::u16string text = Text(h);
    if (text.empty()) return;
    // Painted over the finished frame, which cuts the gap for the caption. The 4 extra pixels give
    // 2 on each side of the text.
    RECT label{r.left + 8, r.top, r.left + 8 + TextWidth(dc, text) + 4, r.top + 2 * half};
    if (brush) FillRect(dc, &label, brush);
    label.left += 2;
    DrawText(dc, h, label, DT_LEFT | DT_SINGLELINE | DT_TOP);
}

void PaintOwnerDrawn(HWND h, HDC dc, const ButtonState& b, const RECT& r) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetDlgCtrlID(h));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (b.pushed ? ODS_SELECTED : 0) | (b.focus ? ODS_FOCUS : 0) | (Enabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = r;
    // The structure lives on this stack frame, which is enough because SendMessage returns after
    // the parent has drawn. Without a parent nothing is painted.
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void PaintButton(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    ButtonState* b = ButtonStates().Get(h);
    if (dc && b) {
        RECT r{};
        GetClientRect(h, &r);
        // Selected before any painter runs, because PaintGroup measures its caption with this DC.
        SelectObject(dc, Font(h));
        const DWORD style = Style(h);
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_OWNERDRAW)
            PaintOwnerDrawn(h, dc, *b, r);
        else if (type == BS_GROUPBOX)
            PaintGroup(h, dc, r);
        else if ((IsCheckType(type) || IsRadioType(type)) && (style & BS_PUSHLIKE))
            PaintPush(h, dc, *b, r, b->pushed || b->check == BST_CHECKED);
        else if (IsCheckType(type) || IsRadioType(type))
            PaintCheck(h, dc, *b, r);
        else
            PaintPush(h, dc, *b, r, b->pushed);
    }
    // Runs even without a state record, since BeginPaint and EndPaint must be paired.
    EndPaint(h, &ps);
}

void SetPushed(HWND h, ButtonState& b, bool pushed) {
    // Repeated calls with the same value, as from mouse moves or key repeat, cause no repaint.
    if (b.pushed == pushed) return;
    b.pushed = pushed;
    InvalidateRect(h, nullptr, FALSE);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) ButtonStates().Make(h);
    ButtonState* b = ButtonStates().Get(h);
    // Messages that arrive without a record go to the default handling. On WM_NCDESTROY the record
    // goes first, so nothing below can use it.
    if (!b || msg == WM_NCDESTROY) {
        ButtonStates().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    }
    const DWORD type = Type(h);
    switch (msg) {
    case WM_PAINT: PaintButton(h); return 0;
    // Claims the background is done, which avoids flicker; the painters fill what they need.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE:
        switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
        case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    // A group box lets the mouse through to the controls it surrounds.
    case WM_NCHITTEST: return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        SetFocus(h);
        // With the capture, moves and the release still arrive when the pointer is outside the
        // button.
        SetCapture(h);
        b->tracking = true;
        SetPushed(h, *b, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button lets it pop up and dragging back presses it again; the press
        // stays armed meanwhile.
        if (b->tracking) SetPushed(h, *b, Inside(h, l));
        return 0;
    case WM_LBUTTONUP: {
        if (!b->tracking) return 0;
        const bool inside = Inside(h, l);
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that handler would
        // otherwise treat the release as a cancelled press.
        b->tracking = false;
        ReleaseCapture();
        // Looked up again because handlers run by ReleaseCapture may have destroyed the button.
        if (ButtonStates().Get(h)) SetPushed(h, *b, false);
        if (inside) ClickButton(h);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture: the press ends without a click.
        if (b->tracking) {
            b->tracking = false;
            SetPushed(h, *b, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (w == VK_SPACE && type != BS_GROUPBOX) SetPushed(h, *b, true);
        return 0;
    case WM_KEYUP:
        // Requires the press to have begun here, so a space released after focus moved in does not
        // click.
        if (w == VK_SPACE && b->pushed) {
            SetPushed(h, *b, false);
            ClickButton(h);
        }
        return 0;
    case WM_SETFOCUS:
        b->focus = true;
        InvalidateRect(h, nullptr, FALSE);
        if (Style(h) & BS_NOTIFY) Notify(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focus = false;
        // Losing focus drops a press made by the space bar. A mouse press is left to the capture
        // handling.
        if (!b->tracking) b->pushed = false;
        InvalidateRect(h, nullptr, FALSE);
        if (Style(h) & BS_NOTIFY) Notify(h, BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK: return IsCheckType(type) || IsRadioType(type) ? b->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        UINT next = UINT(w) & 3;
        // Two-state kinds have no indeterminate state, so that request checks them instead.
        if (next == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) next = BST_CHECKED;
        // Other button types ignore the message. The parent is not notified; only ClickButton
        // sends BN_CLICKED.
        if ((IsCheckType(type) || IsRadioType(type)) && b->check != next) {
            b->check = next;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The check value sits in the low two bits beside the flags: checked (1) with focus (8)
        // gives 9.
        return (IsCheckType(type) || IsRadioType(type) ? b->check : 0) | (b->pushed ? BST_PUSHED : 0) |
               (b->focus ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(h, *b, w != 0); return 0;
    case BM_SETSTYLE:
        // Only the low word, which holds the BS_ bits, is replaced. The high word keeps
        // WS_VISIBLE, WS_CHILD and the like: 0x50010000 with w = 1 becomes 0x50010001.
        SetWindowLong(h, GWL_STYLE, LONG((Style(h) & 0xFFFF0000u) | (DWORD(w) & 0xFFFFu)));
        if (l) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        // Clicks at once, without showing the button pressed.
        if (Enabled(h)) ClickButton(h);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = b->image;
        b->image = reinterpret_cast<HANDLE>(l);
        b->imageType = UINT(w);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(b->image);
    case WM_SETTEXT: {
        // The default handling stores the text first, so the repaint shows the new one.
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// The initializer registers the class during static initialization. CS_DBLCLKS turns the second
// press of a fast pair into WM_LBUTTONDBLCLK, so ButtonProc treats that message like a normal
// press.
const bool s_buttonRegistered = [] {
    RegisterControl(u"BUTTON", &ButtonProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui::ctl

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND b = GetDlgItem(dialog, id);
    if (!b) return FALSE;
    SendMessage(b, BM_SETCHECK, check, 0);
    return TRUE;
}

// Checks one id in first..last and clears the others, skipping ids that have no control. If check
// lies outside the range, all the buttons found are cleared and the result is FALSE.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    BOOL found = FALSE;
    for (int id = first; id <= last; ++id) {
        HWND b = GetDlgItem(dialog, id);
        if (!b) continue;
        SendMessage(b, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        found = found || id == check;
    }
    return found;
}
