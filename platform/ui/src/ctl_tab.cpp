// The tab control ("SysTabControl32"): a row of tabs over a display area.
// A click or the left/right keys choose a tab; the parent hears
// TCN_SELCHANGING (and may refuse) and then TCN_SELCHANGE by WM_NOTIFY.
#include "ctl_common.h"

#include <platform/commctrl.h>

#include <algorithm>
#include <vector>

namespace q5::ui {
namespace {

// What the control keeps for one tab. The text is a copy, so the caller's buffer may go away after
// an insert or set; param is the caller's own value, stored and given back untouched.
struct TabItem {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
};

// Both numbers are indexes into items, with -1 for none. Code that inserts or removes items has to
// shift them in the same step, or they point at another tab. They move together except under
// TCS_BUTTONS, where TCM_SETCURFOCUS moves focus alone.
struct Tabs {
    std::vector<TabItem> items;
    int sel = -1;
    int focus = -1;
};

// A static inside the function is built at first use, so it does not depend on the order in which
// globals are initialised.
ctl::States<Tabs>& TabStates() {
    static ctl::States<Tabs> s;
    return s;
}

constexpr int kTabPad = 6;     // text to tab side
constexpr int kTabMargin = 2;  // tab row to the control's edge

// PaintTabs, ItemRects and TCM_ADJUSTRECT all take the height from here, which keeps the tabs, the
// frame below them and the reported display area in line.
int RowHeight(HWND h) { return ctl::LineHeight(ctl::Font(h)) + 6; }

// Tab rectangles in client coordinates, one row from the left.
std::vector<RECT> ItemRects(HWND h, const Tabs& t) {
    std::vector<RECT> out;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, ctl::Font(h));
    const int height = RowHeight(h);
    int x = kTabMargin;
    for (const TabItem& it : t.items) {
        const int width = ctl::TextWidth(dc, it.text) + 2 * kTabPad;
        out.push_back(RECT{x, kTabMargin, x + width, kTabMargin + height});
        x += width;
    }
    DeleteDC(dc);
    return out;
}

HWND TabParent(HWND h) {
    HWND p = GetParent(h);
    return p ? p : GetWindow(h, GW_OWNER);
}

// With nobody to ask the answer is 0, which Choose reads as consent to TCN_SELCHANGING. The header
// lives on the stack, so the receiver may use it just during the call.
LRESULT Notify(HWND h, UINT code) {
    HWND parent = TabParent(h);
    if (!parent) return 0;
    NMHDR n{h, UINT_PTR(GetDlgCtrlID(h)), code};
    return SendMessage(parent, WM_NOTIFY, WPARAM(n.idFrom), reinterpret_cast<LPARAM>(&n));
}

// A user's choice of a tab: asks the parent, then moves the selection and tells it.
void Choose(HWND h, int index) {
    Tabs* t = TabStates().Get(h);
    // Choosing the tab that is already selected ends here, so it sends no notifications. An index
    // of -1, as from a right arrow on an empty control, is refused here as well.
    if (!t || index < 0 || index >= int(t->items.size()) || index == t->sel) return;
    if (Notify(h, TCN_SELCHANGING)) return;
    t = TabStates().Get(h);  // the parent may have changed the items meanwhile
    if (!t || index >= int(t->items.size())) return;
    t->sel = index;
    t->focus = index;
    InvalidateRect(h, nullptr, FALSE);
    // Comes last, after the state is stored: a parent that asks for TCM_GETCURSEL while handling
    // it gets the new tab, and nothing here touches t afterwards.
    Notify(h, TCN_SELCHANGE);
}

void PaintTabs(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // Paints from a copy. Without a record the copy has no items, and just the background and the
    // empty body are drawn.
    Tabs t;
    if (Tabs* s = TabStates().Get(h)) t = *s;
    if (dc) {
        RECT client{};
        GetClientRect(h, &client);
        ctl::FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
        const std::vector<RECT> rects = ItemRects(h, t);
        RECT body = client;
        body.top = kTabMargin + RowHeight(h);
        ctl::Frame(dc, body, GetSysColor(COLOR_BTNSHADOW));
        SelectObject(dc, ctl::Font(h));
        SetBkMode(dc, TRANSPARENT);
        const bool focused = GetFocus() == h;
        for (size_t i = 0; i < rects.size(); ++i) {
            RECT r = rects[i];
            const bool selected = int(i) == t.sel;
            if (selected) {  // the chosen tab stands out and joins the body
                // Raises the chosen tab's top edge from kTabMargin to 0, the control's upper edge.
                r.top -= kTabMargin;
                r.bottom += 1;
            }
            ctl::FillSolid(dc, r, GetSysColor(selected ? COLOR_WINDOW : COLOR_BTNFACE));
            ctl::Frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
            SetTextColor(dc, GetSysColor(ctl::Enabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            RECT text = r;
            DrawText(dc, t.items[i].text.c_str(), int(t.items[i].text.size()), &text,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            if (focused && int(i) == t.focus) {
                InflateRect(&r, -2, -2);
                ctl::Frame(dc, r, GetSysColor(COLOR_BTNTEXT));
            }
        }
    }
    EndPaint(h, &ps);
}

// Fills just the fields named in the mask and leaves the rest of the caller's structure as it was.
void FillTabItem(const TabItem& it, TCITEMW& out) {
    if (out.mask & TCIF_TEXT) {
        if (out.pszText && out.cchTextMax > 0) {
            // One place is kept for the closing zero. "General" with cchTextMax 5 gives n = min(7,
            // 4) = 4, so the caller receives "Gene".
            const size_t n = std::min(it.text.size(), size_t(out.cchTextMax - 1));
            std::copy_n(it.text.data(), n, out.pszText);
            out.pszText[n] = 0;
        }
    }
    if (out.mask & TCIF_IMAGE) out.iImage = it.image;
    if (out.mask & TCIF_PARAM) out.lParam = it.param;
}

// Fields missing from the mask keep their old values. That serves TCM_SETITEMW, and it leaves a
// fresh TabItem with its defaults, such as image -1, on an insert.
void ApplyTabItem(const TCITEMW& in, TabItem& it) {
    if ((in.mask & TCIF_TEXT) && in.pszText) it.text = in.pszText;
    if (in.mask & TCIF_IMAGE) it.image = in.iImage;
    if (in.mask & TCIF_PARAM) it.param = in.lParam;
}

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) TabStates().Make(h);
    Tabs* t = TabStates().Get(h);
    // w is read as an index for every message, though just some carry one; those cases check it
    // against count before use.
    const int count = t ? int(t->items.size()) : 0;
    const int index = int(w);
    switch (msg) {
    case WM_NCDESTROY: TabStates().Erase(h); return q5::UiDefWindowProc(h, msg, w, l);
    case WM_PAINT: PaintTabs(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
    case WM_SETFONT: {
        // The default procedure goes first, then the whole control is redrawn, since focus frame,
        // text colour, sizes and font all show in the tabs. No erasing is needed because PaintTabs
        // fills the client area.
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, l);
        InvalidateRect(h, nullptr, FALSE);
        return r;
    }
    // Asks a dialog to leave the arrow keys to this control; otherwise they would move the focus
    // between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!t || !ctl::Enabled(h)) return 0;
        const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        const std::vector<RECT> rects = ItemRects(h, *t);
        for (size_t i = 0; i < rects.size(); ++i) {
            if (!PtInRect(&rects[i], p)) continue;
            // SetFocus and Choose can both run the parent's code, so t is not used after this
            // point; Choose fetches the record again.
            if (!(ctl::Style(h) & TCS_FOCUSNEVER)) SetFocus(h);
            Choose(h, int(i));
            break;
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (!t) return 0;
        // The limits stop the keys at either end instead of wrapping round. From focus -1 both
        // keys lead to tab 0 if there is one: max(0, -2) = 0 on the left, min(count - 1, 0) = 0 on
        // the right.
        if (w == VK_LEFT) Choose(h, std::max(0, t->focus - 1));
        if (w == VK_RIGHT) Choose(h, std::min(count - 1, t->focus + 1));
        return 0;
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const TCITEMW*>(l);
        if (!t || !in || index < 0) return -1;
        // An index past the end appends. An insert at or before the chosen tab moves its number up
        // so that the same tab stays chosen: with sel 1, an insert at 0 makes it 2.
        const int at = std::min(index, count);
        TabItem it;
        ApplyTabItem(*in, it);
        t->items.insert(t->items.begin() + at, std::move(it));
        if (t->sel < 0) t->sel = 0;  // the first tab is chosen
        else if (at <= t->sel) ++t->sel;
        if (t->focus < 0) t->focus = t->sel;
        else if (at <= t->focus) ++t->focus;
        InvalidateRect(h, nullptr, FALSE);
        return at;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
        auto* io = reinterpret_cast<TCITEMW*>(l);
        if (!t || !io || index < 0 || index >= count) return FALSE;
        if (msg == TCM_GETITEMW) {
            FillTabItem(t->items[size_t(index)], *io);
        } else {
            ApplyTabItem(*io, t->items[size_t(index)]);
            InvalidateRect(h, nullptr, FALSE);
        }
        return TRUE;
    }
    case TCM_DELETEITEM: {
        if (!t || index < 0 || index >= count) return FALSE;
        t->items.erase(t->items.begin() + index);
        // A removed choice leaves none; later ones move down.
        for (int* v : {&t->sel, &t->focus}) {
            // With sel 2, deleting tab 1 makes it 1, still the same tab; deleting tab 2 itself
            // makes it -1. The parent is not notified of either.
            if (*v == index) *v = -1;
            else if (*v > index) --*v;
        }
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        if (!t) return FALSE;
        t->items.clear();
        t->sel = t->focus = -1;
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case TCM_GETCURSEL: return t ? t->sel : -1;
    case TCM_SETCURSEL: {
        if (!t || index < 0 || index >= count) return -1;
        // Unlike Choose, this sends no notifications, so a program that sets the tab itself must
        // also switch the page itself.
        const int old = t->sel;
        t->sel = t->focus = index;
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case TCM_GETCURFOCUS: return t ? t->focus : -1;
    case TCM_SETCURFOCUS:
        if (!t || index < 0 || index >= count) return 0;
        if (ctl::Style(h) & TCS_BUTTONS) {
            t->focus = index;
            InvalidateRect(h, nullptr, FALSE);
        } else {
            Choose(h, index);  // tabs: the focus is the selection
        }
        return 0;
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(l);
        if (!t || !r || index < 0 || index >= count) return FALSE;
        *r = ItemRects(h, *t)[size_t(index)];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(l);
        if (!t || !info) return -1;
        const std::vector<RECT> rects = ItemRects(h, *t);
        for (size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], info->pt)) {
                info->flags = TCHT_ONITEMLABEL;
                return LRESULT(i);
            }
        info->flags = TCHT_NOWHERE;
        return -1;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(l);
        if (!r) return 0;
        // The display area lies inside the frame, below the tab row.
        const int top = kTabMargin + RowHeight(h) + 2, side = 2;
        // A nonzero w turns a display area into the control's rectangle, zero does the reverse.
        // With a line height of 16, top is 2 + 22 + 2 = 26, so (0, 0, 200, 100) becomes (2, 26,
        // 198, 98), and a nonzero w turns that back.
        if (w) {
            r->left -= side, r->top -= top, r->right += side, r->bottom += side;
        } else {
            r->left += side, r->top += top, r->right -= side, r->bottom -= side;
        }
        return 0;
    }
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// Registers the window class while the program's globals are initialised.
const bool s_tabRegistered = [] {
    ctl::RegisterControl(WC_TABCONTROL, &TabProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
