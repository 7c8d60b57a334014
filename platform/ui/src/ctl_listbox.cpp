// The "LISTBOX" class (single selection, strings with item data, sorted on
// request, scrolled by its bar, keys and the wheel), and the combo box's
// drop-down list "ComboLBox", which is the same list in a popup window.
#include "ctl_common.h"

#include <algorithm>
#include <new>

namespace q5::ui::ctl {
namespace {

// Keeps the items, selection and scroll position of each list window and changes them in answer to
// messages. ListProc fetches the record and leaves the work to helpers: SelectListItem moves the
// selection and scrolls to it, SetListTop keeps the first row within range and UpdateBar passes
// the state to the scroll bar. The helpers for selecting do not notify; the mouse and key handlers
// call NotifySelChange, so selections made by a program stay silent. A drop-down list runs the
// same code but reports to its combo box through ComboListDone.
struct List {
    std::vector<ListItem> items;
    // -1 when nothing is selected; otherwise an index that has to be adjusted when items are
    // inserted or removed before it.
    int cur = -1;
    // Index of the first visible item, kept by SetListTop between 0 and the item count less the
    // visible rows.
    int top = 0;
    int itemHeight = 0;  // 0: the font's line height
    bool focus = false;
    bool tracking = false;
    bool wantsBar = false;
    // The selection when the button went down, compared on release to decide whether to notify.
    int selAtDown = -1;
};
States<List>& ListStates() {
    static States<List> s;
    return s;
}

bool InCombo(HWND h) { return q5::GetWindowClassName(h) == u"ComboLBox"; }
// The drop-down is a popup window, so its combo box is its owner.
HWND ComboOf(HWND h) { return GetWindow(h, GW_OWNER); }

int ListItemHeight(HWND h, const List& l) { return l.itemHeight ? l.itemHeight : LineHeight(Font(h)); }

// Counts whole rows, at least 1: a height of 100 with items 16 high gives 6.
int Rows(HWND h, const List& l) {
    RECT r{};
    GetClientRect(h, &r);
    return std::max(1, int(r.bottom - r.top) / ListItemHeight(h, l));
}

int Count(const List& l) { return int(l.items.size()); }

// With the range ending at the last index and the page set to the visible rows, the bar stops
// where the last page is full: 20 items and 6 rows allow positions up to 14. Call it whenever the
// number of items or rows changes.
void UpdateBar(HWND h, List& l) {
    if (!l.wantsBar) return;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(l) - 1),
                  UINT(Rows(h, l)), l.top, 0};
    if (Style(h) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Clamps any value it is given. It leaves early when the position stays the same, so callers that
// changed the item count must still call UpdateBar.
void SetListTop(HWND h, List& l, int top) {
    top = std::clamp(top, 0, std::max(0, Count(l) - Rows(h, l)));
    if (top == l.top) return;
    l.top = top;
    InvalidateRect(h, nullptr, TRUE);
    UpdateBar(h, l);
}

// Scrolls as little as possible: with 6 rows from 0, index 8 moves the top to 3. A negative index,
// meaning no selection, is ignored.
void EnsureListItemVisible(HWND h, List& l, int index) {
    if (index < 0) return;
    if (index < l.top)
        SetListTop(h, l, index);
    else if (index >= l.top + Rows(h, l))
        SetListTop(h, l, index - Rows(h, l) + 1);
}

// An index of -1 clears the selection. Callers check other values beforehand. Nothing happens, not
// even scrolling, when the item is already selected.
void SelectListItem(HWND h, List& l, int index) {
    if (index == l.cur) return;
    l.cur = index;
    EnsureListItemVisible(h, l, index);
    InvalidateRect(h, nullptr, TRUE);
}

void NotifySelChange(HWND h) {
    if (!InCombo(h) && (Style(h) & LBS_NOTIFY)) Notify(h, LBN_SELCHANGE);
}

// May return an index past the last item, which callers have to check. A negative y is tested
// apart, because division would round a small one to row 0.
int IndexAt(HWND h, const List& l, int y) { return y < 0 ? -1 : l.top + y / ListItemHeight(h, l); }

// Goes once round the list, starting after startAfter and looking at that item last: with 5 items
// and startAfter 3 the order is 4, 0, 1, 2, 3. A startAfter out of range begins at item 0.
int FindListString(const List& l, int startAfter, const std::u16string& text, bool exact) {
    const int n = Count(l);
    if (n == 0) return int(LB_ERR);
    const int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const std::u16string& t = l.items[std::size_t(i)].text;
        if (exact ? CompareNoCase(t, text) == 0 : StartsWithNoCase(t, text)) return i;
    }
    return int(LB_ERR);
}

int InsertListItem(HWND h, List& l, int index, const std::u16string& text, bool sorted) {
    if (sorted) {
        // Puts the text after any equal ones, so they keep their order of arrival. The search
        // assumes that the items are already sorted.
        auto it = std::upper_bound(l.items.begin(), l.items.end(), text,
                                   [](const std::u16string& t, const ListItem& item) { return CompareNoCase(t, item.text) < 0; });
        index = int(it - l.items.begin());
    } else if (index == -1) {
        index = Count(l);
    } else if (index < 0 || index > Count(l)) {
        return int(LB_ERR);
    }
    try {
        l.items.insert(l.items.begin() + index, ListItem{text, 0});
    } catch (const std::bad_alloc&) {
        if (!InCombo(h) && (Style(h) & LBS_NOTIFY)) Notify(h, LBN_ERRSPACE);
        return int(LB_ERRSPACE);
    }
    // Keeps the same item selected when the new one goes in at or before it: with item 2 selected,
    // an insertion at 2 makes it 3.
    if (l.cur >= index) ++l.cur;
    InvalidateRect(h, nullptr, TRUE);
    UpdateBar(h, l);
    return index;
}

void PaintList(HWND h, List& l) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    RECT client{};
    GetClientRect(h, &client);
    SelectObject(dc, Font(h));
    // For a drop-down the colours are asked for on behalf of the combo box instead of the list.
    HBRUSH brush = CtlColor(InCombo(h) ? ComboOf(h) : h, dc, WM_CTLCOLORLISTBOX);
    if (brush) FillRect(dc, &client, brush);
    // Read after CtlColor, which may have set the text colour, and kept because selected rows
    // change it in the loop.
    const COLORREF text = Enabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    const int ih = ListItemHeight(h, l);
    for (int i = l.top; i < Count(l); ++i) {
        const int y = (i - l.top) * ih;
        // Goes on until a row starts below the window, so a partly visible last row is drawn.
        if (y >= client.bottom) break;
        RECT row{client.left, y, client.right, y + ih};
        const bool selected = i == l.cur;
        if (selected) FillSolid(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        RECT t = row;
        t.left += 2;
        const std::u16string& s = l.items[std::size_t(i)].text;
        DrawText(dc, s.c_str(), int(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                                                      ((Style(h) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
        if (selected && l.focus) DrawFocusRect(dc, &row);
    }
    EndPaint(h, &ps);
}

// Keys that move the selection; the index it moves to, or -2 for other keys.
int KeyTarget(HWND h, const List& l, WPARAM key) {
    const int n = Count(l);
    if (n == 0) return -2;
    const int rows = Rows(h, l);
    const int cur = l.cur;
    switch (key) {
    case VK_UP: return std::max(0, cur < 0 ? 0 : cur - 1);
    case VK_DOWN: return std::min(n - 1, cur + 1);
    // A page is one row less than is visible, so one row stays in view: from item 10 with 6 rows
    // it goes to 5.
    case VK_PRIOR: return std::max(0, (cur < 0 ? 0 : cur) - (rows - 1));
    case VK_NEXT: return std::min(n - 1, (cur < 0 ? 0 : cur) + (rows - 1));
    case VK_HOME: return 0;
    case VK_END: return n - 1;
    default: return -2;
    }
}

// A drop-down selects as the pointer moves and tells the combo box when it is done. A plain list
// selects on press and drag, and notifies once on release.
LRESULT ListMouse(HWND h, List& l, UINT msg, WPARAM, LPARAM lp) {
    const int y = GET_Y_LPARAM(lp);
    const int index = IndexAt(h, l, y);
    const bool inside = Inside(h, lp);
    if (InCombo(h)) {
        // The drop-down list holds the capture: a click outside dismisses it,
        // a release on an item chooses it, the highlight follows the pointer.
        if (msg == WM_LBUTTONDOWN && !inside) {
            // Closes the list without choosing; the release further down passes true instead.
            ComboListDone(ComboOf(h), false);
        } else if ((msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN) && inside && index < Count(l)) {
            SelectListItem(h, l, index);
        } else if (msg == WM_LBUTTONUP && inside && index < Count(l)) {
            SelectListItem(h, l, index);
            ComboListDone(ComboOf(h), true);
        }
        return 0;
    }
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (GetFocus() != h) SetFocus(h);
        l.selAtDown = l.cur;
        if (index >= 0 && index < Count(l)) SelectListItem(h, l, index);
        l.tracking = true;
        SetCapture(h);
        break;
    case WM_MOUSEMOVE:
        // Dragging stays within the visible rows, so a pointer above the list selects the top one.
        // The clamp needs at least one item to have a valid range.
        if (l.tracking && Count(l))
            SelectListItem(h, l, std::clamp(index, l.top, std::min(Count(l) - 1, l.top + Rows(h, l) - 1)));
        break;
    case WM_LBUTTONUP:
        if (!l.tracking) break;
        l.tracking = false;
        ReleaseCapture();
        // Dragging away and back to the first selection counts as no change.
        if (l.cur != l.selAtDown) NotifySelChange(h);
        break;
    case WM_LBUTTONDBLCLK:
        if (index >= 0 && index < Count(l) && (Style(h) & LBS_NOTIFY)) Notify(h, LBN_DBLCLK);
        break;
    default: break;
    }
    return 0;
}

// WM_NCCREATE makes the record and WM_NCDESTROY removes it; both still reach the default handler,
// as do messages that find no record.
LRESULT CALLBACK ListProc(HWND h, UINT msg, WPARAM w, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        List* made = ListStates().Make(h);
        made->wantsBar = Style(h) & WS_VSCROLL;
    }
    List* l = ListStates().Get(h);
    if (!l || msg == WM_NCDESTROY) {
        ListStates().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, lp);
    }
    auto text = [&](LPARAM p) { return std::u16string(p ? reinterpret_cast<LPCTSTR>(p) : u""); };
    // The conversion to int turns the -1 that callers pass for "none" into a negative number,
    // which is refused.
    auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < Count(*l); };
    switch (msg) {
    case WM_CREATE: UpdateBar(h, *l); return 0;
    case WM_PAINT: PaintList(h, *l); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        // A taller window shows more rows, so the old top may now be too far down. The bar is
        // updated separately because its page changes even when the top does not.
        SetListTop(h, *l, l->top);
        UpdateBar(h, *l);
        return 0;
    case WM_SETFONT: {
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, lp);
        UpdateBar(h, *l);
        return r;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        l->focus = true;
        InvalidateRect(h, nullptr, FALSE);
        if (Style(h) & LBS_NOTIFY) Notify(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        l->focus = false;
        InvalidateRect(h, nullptr, FALSE);
        if (Style(h) & LBS_NOTIFY) Notify(h, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK: return ListMouse(h, *l, msg, w, lp);
    // Another window took the capture: the drag ends and a later release sends no notification.
    case WM_CAPTURECHANGED: l->tracking = false; return 0;
    case WM_MOUSEWHEEL: {
        // Used if the system setting cannot be read.
        UINT lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        SetListTop(h, *l, l->top - GET_WHEEL_DELTA_WPARAM(w) * int(lines) / WHEEL_DELTA);
        return 0;
    }
    case WM_VSCROLL: {
        const int rows = Rows(h, *l);
        switch (LOWORD(w)) {
        case SB_LINEUP: SetListTop(h, *l, l->top - 1); break;
        case SB_LINEDOWN: SetListTop(h, *l, l->top + 1); break;
        case SB_PAGEUP: SetListTop(h, *l, l->top - rows); break;
        case SB_PAGEDOWN: SetListTop(h, *l, l->top + rows); break;
        case SB_TOP: SetListTop(h, *l, 0); break;
        case SB_BOTTOM: SetListTop(h, *l, Count(*l)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetListTop(h, *l, int(short(HIWORD(w)))); break;
        default: break;
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const int to = KeyTarget(h, *l, w);
        if (to == -2) return 0;
        const int before = l->cur;
        SelectListItem(h, *l, to);
        // SelectListItem does nothing when the target is already selected, yet the wheel may have
        // scrolled that item out of sight.
        EnsureListItemVisible(h, *l, to);
        if (l->cur != before) NotifySelChange(h);
        return 0;
    }
    case WM_CHAR: {
        if (w < 0x20) return 0;
        // The search starts after the current item, so typing the same letter again steps through
        // the items beginning with it.
        const int to = FindListString(*l, l->cur, std::u16string(1, char16_t(w)), false);
        if (to >= 0 && to != l->cur) {
            SelectListItem(h, *l, to);
            NotifySelChange(h);
        }
        return 0;
    }
    case LB_ADDSTRING: return InsertListItem(h, *l, -1, text(lp), Style(h) & LBS_SORT);
    // Inserts at the given place even with LBS_SORT, or at the end for -1.
    case LB_INSERTSTRING: return InsertListItem(h, *l, int(w), text(lp), false);
    case LB_DELETESTRING: {
        if (!valid(w)) return LB_ERR;
        l->items.erase(l->items.begin() + int(w));
        // Removing the selected item leaves nothing selected; removing an earlier one shifts the
        // index, so 4 becomes 3 when item 2 goes.
        if (l->cur == int(w))
            l->cur = -1;
        else if (l->cur > int(w))
            --l->cur;
        // Looks like no move, but clamps the old top to the shortened list.
        SetListTop(h, *l, l->top);
        InvalidateRect(h, nullptr, TRUE);
        UpdateBar(h, *l);
        return Count(*l);
    }
    case LB_RESETCONTENT:
        l->items.clear();
        l->cur = -1;
        l->top = 0;
        InvalidateRect(h, nullptr, TRUE);
        UpdateBar(h, *l);
        return 0;
    case LB_GETCOUNT: return Count(*l);
    case LB_GETCURSEL: return l->cur;
    case LB_SETCURSEL:
        // -1 clears the selection (and answers LB_ERR, as Windows does).
        SelectListItem(h, *l, valid(w) ? int(w) : -1);
        return valid(w) ? LRESULT(w) : LB_ERR;
    case LB_GETSEL: return valid(w) ? LRESULT(int(w) == l->cur) : LB_ERR;
    case LB_SETSEL:
        if (int(lp) == -1 || !valid(WPARAM(lp))) return LB_ERR;
        // Only one item can be selected: a nonzero w selects it, and zero clears the selection if
        // this item holds it and otherwise changes nothing.
        SelectListItem(h, *l, w ? int(lp) : (l->cur == int(lp) ? -1 : l->cur));
        return 0;
    case LB_GETTEXT: {
        if (!valid(w)) return LB_ERR;
        const std::u16string& s = l->items[w].text;
        // The buffer needs room for the text and a terminator, one more than LB_GETTEXTLEN
        // answers. The returned length leaves the terminator out.
        if (auto* out = reinterpret_cast<LPTSTR>(lp)) {
            std::copy(s.begin(), s.end(), out);
            out[s.size()] = 0;
        }
        return LRESULT(s.size());
    }
    case LB_GETTEXTLEN: return valid(w) ? LRESULT(l->items[w].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return valid(w) ? LRESULT(l->items[w].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(w)) return LB_ERR;
        l->items[w].data = ULONG_PTR(lp);
        return 0;
    case LB_FINDSTRING: return FindListString(*l, int(w), text(lp), false);
    case LB_FINDSTRINGEXACT: return FindListString(*l, int(w), text(lp), true);
    case LB_SELECTSTRING: {
        const int i = FindListString(*l, int(w), text(lp), false);
        if (i >= 0) SelectListItem(h, *l, i);
        return i;
    }
    case LB_GETTOPINDEX: return l->top;
    case LB_SETTOPINDEX:
        // An empty list accepts any index, and SetListTop then brings it to 0.
        if (Count(*l) && !valid(w)) return LB_ERR;
        SetListTop(h, *l, int(w));
        return 0;
    case LB_GETCARETINDEX: return l->cur;
    case LB_SETCARETINDEX:
        if (!valid(w)) return LB_ERR;
        // The caret is not kept apart from the selection, so setting it just scrolls the item into
        // view.
        EnsureListItemVisible(h, *l, int(w));
        return 0;
    case LB_GETITEMHEIGHT: return ListItemHeight(h, *l);
    case LB_SETITEMHEIGHT:
        // Zero is refused because in itemHeight it means the height of the font.
        if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
        l->itemHeight = LOWORD(lp);
        InvalidateRect(h, nullptr, TRUE);
        UpdateBar(h, *l);
        return 0;
    case LB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        // Index 0 is allowed in an empty list, which lets a caller learn the size of a row. Items
        // scrolled out of sight get coordinates outside the window.
        if (!r || (!valid(w) && !(w == 0 && Count(*l) == 0))) return LB_ERR;
        RECT c{};
        GetClientRect(h, &c);
        const int ih = ListItemHeight(h, *l);
        *r = RECT{c.left, (int(w) - l->top) * ih, c.right, (int(w) - l->top + 1) * ih};
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        const int i = IndexAt(h, *l, GET_Y_LPARAM(lp));
        const bool outside = !Inside(h, lp) || i >= Count(*l);
        // The low word is the nearest item, 0 for an empty list; the high word is 1 when the point
        // is outside the window or below the last item.
        return MAKELONG(unsigned(std::clamp(i, 0, std::max(0, Count(*l) - 1))), outside ? 1u : 0u);
    }
    default: return q5::UiDefWindowProc(h, msg, w, lp);
    }
}

const bool s_listRegistered = [] {
    RegisterControl(u"LISTBOX", &ListProc, CS_DBLCLKS);
    // Registered without CS_DBLCLKS, so a quick second press in the drop-down arrives as an
    // ordinary WM_LBUTTONDOWN.
    RegisterControl(u"ComboLBox", &ListProc, 0);
    return true;
}();

} // namespace
} // namespace q5::ui::ctl
