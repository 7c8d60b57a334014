// The tool bar ("ToolbarWindow32"): a row of buttons with images and texts.
// A press with the mouse sends WM_COMMAND (id, BN_CLICKED) to the parent;
// check buttons toggle and group buttons check one of their group. Without
// CCS_NORESIZE the bar keeps itself a strip as wide as its parent and as
// high as its rows of buttons.
#include "ctl_common.h"

#include <platform/toolbar.h>

#include <algorithm>
#include <vector>

namespace q5::ui {
namespace {

constexpr int kToolbarPad = 2;         // above and below the rows of buttons
constexpr int kToolbarSeparator = 8;   // width of a separator that names none
constexpr int kTextPad = 6;     // each side of a button's text
constexpr COLORREF kMaskColour = RGB(192, 192, 192);  // bitmap pixels that show the face

// TBBUTTON extended with the menu handles. Both stay null for ordinary buttons; ButtonDown tests
// menu to decide between opening a popup and starting a press.
struct Item {
    TBBUTTON b{};
    HMENU menu = nullptr;  // a menu-bar button opens this popup
    HMENU top = nullptr;   // ... of this menu bar
};

// Where images added from bitmaps came from, for TB_REPLACEBITMAP.
struct Source {
    HINSTANCE inst;
    UINT_PTR id;
    int first;
    int count;
};

struct Toolbar {
    std::vector<Item> items;
    // Entries are appended and never removed, because buttons refer to them by index through
    // iString.
    std::vector<std::u16string> strings;
    SIZE bitmap{16, 15};
    SIZE button{24, 22};
    int indent = 0;
    HWND notify = nullptr;
    HIMAGELIST imageList = nullptr, disabledList = nullptr, hotList = nullptr;
    // Kept apart from imageList so that WM_NCDESTROY destroys the list the bar made itself and
    // leaves lists given by the program alone.
    HIMAGELIST ownList = nullptr;  // made for TB_ADDBITMAP when none was set
    std::vector<Source> sources;
    int tracking = -1;  // index of the button held down with the mouse
    bool inside = false;
    // Set while Relayout resizes the window, so that the WM_SIZE this causes does not start
    // another layout.
    bool sizing = false;
    // Has one entry per item, rebuilt by LayoutToolbar. Code that adds or removes items must call
    // Relayout before these are read by index.
    std::vector<RECT> rects;  // per item, client coordinates; empty when hidden
    int rows = 1;
    // Destroyed with the bar at WM_NCDESTROY.
    std::vector<HMENU> ownedMenus;
};

ctl::States<Toolbar>& ToolbarStates() {
    static ctl::States<Toolbar> s;
    return s;
}

// Commands go to the window set by TB_SETPARENT if there is one, then to the parent, then to the
// owner. The result may be null, which ButtonUp checks.
HWND Target(HWND h, const Toolbar& t) {
    if (t.notify) return t.notify;
    HWND p = GetParent(h);
    return p ? p : GetWindow(h, GW_OWNER);
}

bool SelfSizing(HWND h) { return !(ctl::Style(h) & CCS_NORESIZE); }

// 0 means the first string, not "no text"; a negative number or one past the end gives the empty
// text.
std::u16string ToolbarText(const Toolbar& t, const Item& it) {
    const INT_PTR s = it.b.iString;
    if (s >= 0 && std::size_t(s) < t.strings.size()) return t.strings[std::size_t(s)];
    return {};
}

// A separator has no image, so its iBitmap holds its width. Other buttons take the common width
// unless they are sized by their text. An auto-sized button with a text 30 wide and a 16-pixel
// image needs 30 + 12 + 16 + 6 = 64; one with I_IMAGENONE needs 42.
int ItemWidth(HWND h, const Toolbar& t, const Item& it) {
    if (it.b.fsStyle & TBSTYLE_SEP) return it.b.iBitmap > 0 ? it.b.iBitmap : kToolbarSeparator;
    const std::u16string text = ToolbarText(t, it);
    const bool textSized = (it.b.fsStyle & TBSTYLE_AUTOSIZE) || it.b.iBitmap == I_IMAGENONE;
    if (text.empty() || !textSized) return t.button.cx;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, ctl::Font(h));
    int w = ctl::TextWidth(dc, text) + 2 * kTextPad;
    DeleteDC(dc);
    if (it.b.iBitmap >= 0) w += t.bitmap.cx + kTextPad;
    // A button without an image may be narrower than the common width, so short menu titles stay
    // narrow; one with an image may not.
    return std::max(w, it.b.iBitmap == I_IMAGENONE ? 0 : int(t.button.cx));
}

// Places the buttons in rows for a client width; hidden ones get no room.
void LayoutToolbar(HWND h, Toolbar& t, int width) {
    const bool wrap = ctl::Style(h) & TBSTYLE_WRAPABLE;
    // Hidden buttons keep this empty rectangle. PtInRect never hits it and PaintToolbar skips it,
    // so indexes still match items.
    t.rects.assign(t.items.size(), RECT{0, 0, 0, 0});
    int x = t.indent, y = kToolbarPad;
    t.rows = 1;
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const Item& it = t.items[i];
        if (it.b.fsState & TBSTATE_HIDDEN) continue;
        const int w = ItemWidth(h, t, it);
        // x > t.indent keeps a button wider than the bar from starting a row when it is already
        // first in one. With width 60 and buttons 24 wide, two fit; the third would end at 72, so
        // it starts the next row at y = 2 + 22 = 24. A separator does not start a row.
        if (wrap && x > t.indent && x + w > width && !(it.b.fsStyle & TBSTYLE_SEP)) {
            x = t.indent;
            y += t.button.cy;
            ++t.rows;
        }
        t.rects[i] = RECT{x, y, x + w, y + t.button.cy};
        x += w;
        // TBSTATE_WRAP breaks the row after this button. The last item is left out, since a break
        // there would add an empty row to the height.
        if ((it.b.fsState & TBSTATE_WRAP) && i + 1 < t.items.size()) {
            x = t.indent;
            y += t.button.cy;
            ++t.rows;
        }
    }
}

// Relies on t.rows from the latest LayoutToolbar. With buttons 22 high, one row gives 4 + 22 = 26
// and two give 48.
int WantedHeight(const Toolbar& t) { return 2 * kToolbarPad + t.rows * t.button.cy; }

// Lays the buttons out again and, for a self-sizing bar, fits the window.
void Relayout(HWND h) {
    Toolbar* t = ToolbarStates().Get(h);
    if (!t) return;
    RECT c{};
    GetClientRect(h, &c);
    int width = c.right;
    const DWORD style = ctl::Style(h);
    HWND parent = GetParent(h);
    // A bar aligned to its parent is laid out for the parent's width, not its current one, so the
    // row count already fits the size it is about to get.
    if (SelfSizing(h) && parent && !(style & CCS_NOPARENTALIGN)) {
        RECT pc{};
        GetClientRect(parent, &pc);
        width = pc.right;
    }
    LayoutToolbar(h, *t, width);
    InvalidateRect(h, nullptr, TRUE);
    // During the bar's own resize the layout above is enough; going on would call SetWindowPos
    // again from inside itself.
    if (!SelfSizing(h) || t->sizing) return;
    const int height = WantedHeight(*t);
    RECT w{};
    GetWindowRect(h, &w);
    // The difference between window and client size is what borders take. It is added back below
    // because SetWindowPos expects the outer size.
    const int frameX = (w.right - w.left) - c.right, frameY = (w.bottom - w.top) - c.bottom;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    POINT at{w.left, w.top};
    if (parent) ScreenToClient(parent, &at);
    int x = 0, y = 0;
    if (!parent || (style & CCS_NOPARENTALIGN)) {
        flags |= SWP_NOMOVE;
        x = at.x;
        y = at.y;
    } else {
        RECT pc{};
        GetClientRect(parent, &pc);
        if ((style & CCS_BOTTOM) == CCS_BOTTOM) y = pc.bottom - height - frameY;
        if (style & CCS_NOMOVEY) y = at.y;
    }
    // Nothing to do when it already stands where it belongs.
    if (at.x == x && at.y == y && width + frameX == w.right - w.left && height + frameY == w.bottom - w.top) return;
    t->sizing = true;
    SetWindowPos(h, nullptr, x, y, width + frameX, height + frameY, flags);
    // SetWindowPos sends messages that can run other code, so the record is looked up again
    // instead of trusting t.
    if (Toolbar* again = ToolbarStates().Get(h)) again->sizing = false;
}

// The first button with the id wins when several share one. Separators take part too if their
// idCommand matches.
int IndexOf(const Toolbar& t, WPARAM id) {
    for (std::size_t i = 0; i < t.items.size(); ++i)
        if (t.items[i].b.idCommand == int(id)) return int(i);
    return -1;
}

// Returns separators and disabled buttons as well; callers sort those out. A hidden button cannot
// be found because its rectangle is empty.
int HitIndex(const Toolbar& t, POINT p) {
    for (std::size_t i = 0; i < t.rects.size(); ++i)
        if (PtInRect(&t.rects[i], p)) return int(i);
    return -1;
}

// ---- images ------------------------------------------------------------------

const Raster* RasterOf(HINSTANCE inst, UINT_PTR id) {
    if (!inst) return CBitmap::FromHandle(reinterpret_cast<HBITMAP>(id))->GetRaster();
    return q5::FindBitmapResource(UINT(id));
}

// Image i of a bitmap strip as a bitmap of its own.
HBITMAP CutToolbarImage(const Raster& src, int i, SIZE size) {
    Raster one(std::max<int>(1, size.cx), std::max<int>(1, size.cy), q5::PixelFromColor(kMaskColour));
    for (int y = 0; y < one.Height() && y < src.Height(); ++y)
        for (int x = 0; x < one.Width() && i * one.Width() + x < src.Width(); ++x)
            one.Set(x, y, src.Get(i * one.Width() + x, y));
    return CreateBitmapFromRaster(one);
}

// Adds to the bar's image list (made on first use); light grey shows the face.
LRESULT AddBitmap(Toolbar& t, int count, const TBADDBITMAP* add) {
    if (!add) return -1;
    const Raster* r = RasterOf(add->hInst, add->nID);
    if (!r || r->IsEmpty()) return -1;
    // The strip's width decides how many images there are: 64 pixels at 16 each make 4. A count of
    // zero or less, or one that is too large, becomes that number.
    const int available = r->Width() / std::max<int>(1, t.bitmap.cx);
    if (count <= 0 || count > available) count = available;
    if (count <= 0) return -1;
    if (!t.imageList) {
        t.ownList = ImageList_Create(t.bitmap.cx, t.bitmap.cy, ILC_COLOR24 | ILC_MASK, count, 4);
        t.imageList = t.ownList;
    }
    if (!t.imageList) return -1;
    // New images go after those already in the list, and the number returned is what buttons add
    // their position in the strip to. With 5 images present, the third new one is image 7.
    const int first = ImageList_GetImageCount(t.imageList);
    for (int i = 0; i < count; ++i) {
        HBITMAP one = CutToolbarImage(*r, i, t.bitmap);
        const int at = ImageList_AddMasked(t.imageList, one, kMaskColour);
        // The list holds its own copy of the pixels, so the cut-out bitmap is deleted at once.
        DeleteObject(one);
        if (at < 0) return -1;
    }
    t.sources.push_back({add->hInst, add->nID, first, count});
    return first;
}

BOOL ReplaceBitmap(Toolbar& t, const TBREPLACEBITMAP* rb) {
    if (!rb || !t.imageList) return FALSE;
    // The old bitmap is recognised by the same instance and id pair it was added with. Its images
    // are overwritten in place, so the buttons' image numbers stay valid.
    for (Source& s : t.sources) {
        if (s.inst != rb->hInstOld || s.id != rb->nIDOld) continue;
        const Raster* r = RasterOf(rb->hInstNew, rb->nIDNew);
        if (!r) return FALSE;
        // Never goes beyond the images this source added, which would overwrite those of the next
        // one.
        const int n = rb->nButtons > 0 ? std::min(rb->nButtons, s.count) : s.count;
        for (int i = 0; i < n; ++i) {
            HBITMAP one = CutToolbarImage(*r, i, t.bitmap);
            HBITMAP mask = nullptr;
            ImageList_Replace(t.imageList, s.first + i, one, mask);
            DeleteObject(one);
        }
        s.inst = rb->hInstNew;
        s.id = rb->nIDNew;
        return TRUE;
    }
    return FALSE;
}

// Disabled buttons take the disabled list's image, or a washed-out copy.
void DrawToolbarImage(HDC dc, const Toolbar& t, int index, int x, int y, bool enabled) {
    // An index past the end of the disabled list falls through to the normal list, so a shorter
    // disabled list still works.
    if (!enabled && t.disabledList && index < ImageList_GetImageCount(t.disabledList)) {
        ImageList_Draw(t.disabledList, index, dc, x, y, ILD_TRANSPARENT);
        return;
    }
    if (!t.imageList || index >= ImageList_GetImageCount(t.imageList)) return;
    if (enabled) ImageList_Draw(t.imageList, index, dc, x, y, ILD_TRANSPARENT);
    else ImageList_DrawEx(t.imageList, index, dc, x, y, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE), ILD_TRANSPARENT | ILD_BLEND50);
}

// ---- painting ----------------------------------------------------------------

void PaintToolbar(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Toolbar* t = ToolbarStates().Get(h);
    if (dc && t) {
        RECT c{};
        GetClientRect(h, &c);
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
        const bool flat = ctl::Style(h) & TBSTYLE_FLAT;
        const bool barEnabled = ctl::Enabled(h);
        HGDIOBJ oldFont = SelectObject(dc, ctl::Font(h));
        SetBkMode(dc, TRANSPARENT);
        for (std::size_t i = 0; i < t->items.size() && i < t->rects.size(); ++i) {
            const Item& it = t->items[i];
            const RECT r = t->rects[i];
            // Hidden buttons have an empty rectangle and stop here.
            if (r.right <= r.left) continue;
            if (it.b.fsStyle & TBSTYLE_SEP) {
                if (flat) {
                    const int mx = (r.left + r.right) / 2;
                    ctl::FillSolid(dc, RECT{mx, r.top + 2, mx + 1, r.bottom - 2}, GetSysColor(COLOR_BTNSHADOW));
                }
                continue;
            }
            const BYTE s = it.b.fsState;
            const bool enabled = barEnabled && (s & TBSTATE_ENABLED);
            // A held button looks pressed just while the mouse is over it; TBSTATE_PRESSED, set by
            // TB_PRESSBUTTON or an open menu, holds it down regardless.
            const bool down = (s & TBSTATE_PRESSED) || (int(i) == t->tracking && t->inside);
            const bool checked = s & TBSTATE_CHECKED;
            if (checked) ctl::FillSolid(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_3DLIGHT));
            if (down || checked || !flat) ctl::Frame(dc, r, GetSysColor(down || checked ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
            const int shift = down || checked ? 1 : 0;
            const std::u16string text = ToolbarText(*t, it);
            int textLeft = r.left, textTop = r.top;
            if (it.b.iBitmap >= 0) {
                // In list form the text stands to the right of the image; otherwise it goes below,
                // with the image 3 pixels under the top edge. An image without text is centred: 16
                // wide in a button of 24 starts at 4.
                const bool list = !text.empty() && ((ctl::Style(h) & TBSTYLE_LIST) || (it.b.fsStyle & TBSTYLE_AUTOSIZE));
                const int x = list ? r.left + kTextPad : r.left + (r.right - r.left - t->bitmap.cx) / 2;
                const int y = text.empty() || list ? r.top + (r.bottom - r.top - t->bitmap.cy) / 2 : r.top + 3;
                DrawToolbarImage(dc, *t, it.b.iBitmap, x + shift, y + shift, enabled);
                if (list) textLeft = x + t->bitmap.cx;
                else textTop = y + t->bitmap.cy;
            }
            if (!text.empty()) {
                RECT tr{textLeft + shift, textTop + shift, r.right + shift, r.bottom + shift};
                SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
                DrawText(dc, text.c_str(), int(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
        }
        // The old font goes back before EndPaint, leaving the bar's font selected nowhere.
        SelectObject(dc, oldFont);
    }
    EndPaint(h, &ps);
}

// ---- buttons -------------------------------------------------------------------

Item Adopt(Toolbar& t, const TBBUTTON& b) {
    Item it;
    it.b = b;
    // A text given by pointer is kept as one of the bar's own strings.
    if (b.iString >= 0x10000) {
        t.strings.emplace_back(reinterpret_cast<const char16_t*>(b.iString));
        it.b.iString = INT_PTR(t.strings.size() - 1);
    }
    return it;
}

// The buttons of the check group around index (TBSTYLE_GROUP neighbours).
void UncheckToolbarGroup(Toolbar& t, int index) {
    auto grouped = [&](int i) {
        return i >= 0 && i < int(t.items.size()) && (t.items[i].b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
    };
    for (int i = index - 1; grouped(i); --i) t.items[i].b.fsState &= BYTE(~TBSTATE_CHECKED);
    for (int i = index + 1; grouped(i); ++i) t.items[i].b.fsState &= BYTE(~TBSTATE_CHECKED);
}

// index must be valid; it is not checked. Neighbours are cleared only when a group button is
// switched on, so switching one off can leave the group with none checked.
void SetCheck(Toolbar& t, int index, bool on) {
    Item& it = t.items[std::size_t(index)];
    if (on && (it.b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) UncheckToolbarGroup(t, index);
    if (on) it.b.fsState |= TBSTATE_CHECKED;
    else it.b.fsState &= BYTE(~TBSTATE_CHECKED);
}

// Sets or clears one state bit of the button with a command id.
LRESULT ChangeState(HWND h, Toolbar& t, WPARAM id, BYTE bit, bool on) {
    const int i = IndexOf(t, id);
    if (i < 0) return FALSE;
    const BYTE before = t.items[std::size_t(i)].b.fsState;
    if (bit == TBSTATE_CHECKED) {
        SetCheck(t, i, on);
    } else if (on) {
        t.items[std::size_t(i)].b.fsState |= bit;
    } else {
        t.items[std::size_t(i)].b.fsState &= BYTE(~bit);
    }
    const BYTE after = t.items[std::size_t(i)].b.fsState;
    if (before == after) return TRUE;
    // Hiding and row breaks move other buttons and may change the height, so they need a new
    // layout; other bits change just the look.
    if ((before ^ after) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) Relayout(h);
    else InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

// TrackPopupMenu returns after the popup has closed. Until then the button is marked pressed, and
// the repaint asked for before the call shows it that way.
void OpenMenu(HWND h, Toolbar& t, int index) {
    HMENU menu = t.items[std::size_t(index)].menu;
    RECT r = t.rects[std::size_t(index)];
    POINT p{r.left, r.bottom};
    ClientToScreen(h, &p);
    t.items[std::size_t(index)].b.fsState |= TBSTATE_PRESSED;
    InvalidateRect(h, nullptr, TRUE);
    HWND target = Target(h, t);
    TrackPopupMenu(menu, 0, p.x, p.y, 0, target, nullptr);
    // While the menu was open, its commands may have destroyed the bar or changed its items, so
    // both the record and the index are checked again.
    if (Toolbar* again = ToolbarStates().Get(h)) {
        if (std::size_t(index) < again->items.size()) again->items[std::size_t(index)].b.fsState &= BYTE(~TBSTATE_PRESSED);
        InvalidateRect(h, nullptr, TRUE);
    }
}

void ButtonDown(HWND h, Toolbar& t, LPARAM l) {
    const int i = HitIndex(t, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    if (i < 0 || !ctl::Enabled(h)) return;
    const Item& it = t.items[std::size_t(i)];
    if ((it.b.fsStyle & TBSTYLE_SEP) || !(it.b.fsState & TBSTATE_ENABLED)) return;
    // A menu button acts on the press, with no capture and no WM_COMMAND of its own; other buttons
    // wait for ButtonUp.
    if (it.menu) {
        OpenMenu(h, t, i);
        return;
    }
    t.tracking = i;
    t.inside = true;
    // Capture brings the mouse messages here even outside the bar, so the release is not missed.
    SetCapture(h);
    InvalidateRect(h, nullptr, TRUE);
}

void ButtonUp(HWND h, Toolbar& t, LPARAM l) {
    if (t.tracking < 0) return;
    const int i = t.tracking;
    const bool inside = HitIndex(t, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}) == i;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight away; that case then
    // finds no press to cancel.
    t.tracking = -1;
    t.inside = false;
    if (GetCapture() == h) ReleaseCapture();
    InvalidateRect(h, nullptr, TRUE);
    if (!inside || std::size_t(i) >= t.items.size()) return;
    Item& it = t.items[std::size_t(i)];
    if (!(it.b.fsState & TBSTATE_ENABLED)) return;
    if (it.b.fsStyle & TBSTYLE_CHECK) {
        const bool group = (it.b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
        // A group button is always switched on, so clicking the checked one leaves it checked; a
        // plain check button toggles.
        SetCheck(t, i, group || !(it.b.fsState & TBSTATE_CHECKED));
    }
    const int id = it.b.idCommand;
    // Sent after the check state is stored, so a parent that asks for it in the handler sees the
    // new one. WM_COMMAND has 16 bits for the id: 0x18001 arrives as 0x8001.
    if (HWND target = Target(h, t))
        SendMessage(target, WM_COMMAND, MAKEWPARAM(unsigned(id) & 0xFFFF, BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

// A nonzero w means l is a string resource number. Otherwise l points to zero-ended texts in a
// row, closed by an empty one: "Open" and "Save" added to 3 strings become 3 and 4, and 3 is
// returned.
LRESULT AddStrings(Toolbar& t, WPARAM w, LPARAM l) {
    const int first = int(t.strings.size());
    if (w) {
        CString s;
        if (!s.LoadString(UINT(l))) return -1;
        t.strings.emplace_back(s.GetString());
        return first;
    }
    const auto* p = reinterpret_cast<const char16_t*>(l);
    if (!p) return -1;
    while (*p) {
        std::u16string s(p);
        // Steps over the text and its closing zero; the loop ends when the next text is empty.
        p += s.size() + 1;
        t.strings.push_back(std::move(s));
    }
    return first;
}

LRESULT CALLBACK ToolbarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) ToolbarStates().Make(h);
    Toolbar* t = ToolbarStates().Get(h);
    if (!t) return q5::UiDefWindowProc(h, msg, w, l);
    switch (msg) {
    case WM_CREATE: Relayout(h); return 0;
    case WM_NCDESTROY:
        // What the record owns is freed before Erase; t is not used after that.
        if (t->ownList) ImageList_Destroy(t->ownList);
        for (HMENU m : t->ownedMenus) DestroyMenu(m);
        ToolbarStates().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    case WM_PAINT: PaintToolbar(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        // A size change from outside lays the bar out again, and a self-sizing bar then returns to
        // its own size.
        if (!t->sizing) Relayout(h);
        return 0;
    case WM_SETFONT:
        q5::UiDefWindowProc(h, msg, w, l);
        Relayout(h);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: ButtonDown(h, *t, l); return 0;
    case WM_MOUSEMOVE:
        if (t->tracking >= 0) {
            const bool in = HitIndex(*t, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}) == t->tracking;
            // Repaints just when the pointer crosses the button's edge, not on every move.
            if (in != t->inside) {
                t->inside = in;
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP: ButtonUp(h, *t, l); return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse during a press, so the press is dropped without sending a
        // command.
        if (t->tracking >= 0 && reinterpret_cast<HWND>(l) != h) {
            t->tracking = -1;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSA:
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONA:
    case TB_INSERTBUTTONW: {
        const bool insert = msg == TB_INSERTBUTTONA || msg == TB_INSERTBUTTONW;
        const auto* b = reinterpret_cast<const TBBUTTON*>(l);
        const std::size_t n = insert ? 1 : std::size_t(w);
        if (!b || n == 0) return FALSE;
        std::size_t at = t->items.size();
        // An insert position that is negative or past the end appends; TB_ADDBUTTONS, where w is a
        // count, always does.
        if (insert && int(w) >= 0 && std::size_t(w) < at) at = std::size_t(w);
        std::vector<Item> added;
        for (std::size_t i = 0; i < n; ++i) added.push_back(Adopt(*t, b[i]));
        t->items.insert(t->items.begin() + std::ptrdiff_t(at), added.begin(), added.end());
        Relayout(h);
        return TRUE;
    }
    case TB_DELETEBUTTON: {
        if (w >= t->items.size()) return FALSE;
        t->items.erase(t->items.begin() + std::ptrdiff_t(w));
        // Deleting shifts later indexes, so a press in progress is given up, not moved to another
        // button.
        if (t->tracking >= 0) t->tracking = -1;
        Relayout(h);
        return TRUE;
    }
    case TB_GETBUTTON: {
        auto* b = reinterpret_cast<TBBUTTON*>(l);
        if (!b || w >= t->items.size()) return FALSE;
        *b = t->items[w].b;
        return TRUE;
    }
    case TB_BUTTONCOUNT: return LRESULT(t->items.size());
    case TB_COMMANDTOINDEX: return IndexOf(*t, w);
    case TB_ENABLEBUTTON: return ChangeState(h, *t, w, TBSTATE_ENABLED, LOWORD(l) != 0);
    case TB_CHECKBUTTON: return ChangeState(h, *t, w, TBSTATE_CHECKED, LOWORD(l) != 0);
    case TB_PRESSBUTTON: return ChangeState(h, *t, w, TBSTATE_PRESSED, LOWORD(l) != 0);
    case TB_HIDEBUTTON: return ChangeState(h, *t, w, TBSTATE_HIDDEN, LOWORD(l) != 0);
    case TB_INDETERMINATE: return ChangeState(h, *t, w, TBSTATE_INDETERMINATE, LOWORD(l) != 0);
    case TB_MARKBUTTON: return ChangeState(h, *t, w, TBSTATE_MARKED, LOWORD(l) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: {
        static constexpr BYTE kBits[] = {TBSTATE_ENABLED, TBSTATE_CHECKED, TBSTATE_PRESSED, TBSTATE_HIDDEN,
                                         TBSTATE_INDETERMINATE};
        const int i = IndexOf(*t, w);
        // Needs the five messages to be numbered in a row in the order of kBits. The result is the
        // bit itself, not 1, so callers should test for nonzero.
        return i < 0 ? 0 : t->items[std::size_t(i)].b.fsState & kBits[msg - TB_ISBUTTONENABLED];
    }
    case TB_SETSTATE: {
        const int i = IndexOf(*t, w);
        if (i < 0) return FALSE;
        const BYTE before = t->items[std::size_t(i)].b.fsState;
        const BYTE after = BYTE(LOWORD(l));
        if (before == after) return TRUE;
        // Replaces the whole state byte, so bits the caller leaves out are cleared. Unlike
        // TB_CHECKBUTTON, it does not uncheck the rest of a group.
        t->items[std::size_t(i)].b.fsState = after;
        if ((before ^ after) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) Relayout(h);
        else InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TB_GETSTATE: {
        const int i = IndexOf(*t, w);
        return i < 0 ? -1 : t->items[std::size_t(i)].b.fsState;
    }
    case TB_ADDBITMAP: {
        const LRESULT r = AddBitmap(*t, int(w), reinterpret_cast<const TBADDBITMAP*>(l));
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case TB_REPLACEBITMAP: {
        const BOOL r = ReplaceBitmap(*t, reinterpret_cast<const TBREPLACEBITMAP*>(l));
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case TB_ADDSTRINGA:
    case TB_ADDSTRINGW: return AddStrings(*t, w, l);
    case TB_GETITEMRECT:
    case TB_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(l);
        // TB_GETRECT names a button by command id, TB_GETITEMRECT by index.
        const int i = msg == TB_GETRECT ? IndexOf(*t, w) : (w < t->items.size() ? int(w) : -1);
        if (!r || i < 0 || (t->items[std::size_t(i)].b.fsState & TBSTATE_HIDDEN)) return FALSE;
        *r = t->rects[std::size_t(i)];
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        t->button = SIZE{std::max(1, int(LOWORD(l))), std::max(1, int(HIWORD(l)))};
        Relayout(h);
        return TRUE;
    case TB_SETBITMAPSIZE:
        t->bitmap = SIZE{int(LOWORD(l)), int(HIWORD(l))};
        // A button is never smaller than its image and the frame around it.
        t->button.cx = std::max<LONG>(t->button.cx, t->bitmap.cx + 7);
        t->button.cy = std::max<LONG>(t->button.cy, t->bitmap.cy + 6);
        Relayout(h);
        return TRUE;
    case TB_GETBUTTONSIZE: return MAKELONG(t->button.cx, t->button.cy);
    case TB_AUTOSIZE: Relayout(h); return 0;
    case TB_SETPARENT: {
        HWND old = Target(h, *t);
        t->notify = reinterpret_cast<HWND>(w);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETROWS: return 0;
    case TB_GETROWS: return t->rows;
    case TB_SETCMDID:
        if (w >= t->items.size()) return FALSE;
        t->items[w].b.idCommand = int(l);
        return TRUE;
    case TB_CHANGEBITMAP: {
        const int i = IndexOf(*t, w);
        if (i < 0) return FALSE;
        t->items[std::size_t(i)].b.iBitmap = int(l);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TB_GETBITMAP: {
        const int i = IndexOf(*t, w);
        return i < 0 ? -1 : t->items[std::size_t(i)].b.iBitmap;
    }
    case TB_SETINDENT:
        t->indent = int(w);
        Relayout(h);
        return TRUE;
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
        // Binding a reference to the chosen member lets one piece of code swap any of the three
        // lists. The previous list is returned, not destroyed.
        HIMAGELIST& slot = msg == TB_SETIMAGELIST ? t->imageList : msg == TB_SETHOTIMAGELIST ? t->hotList : t->disabledList;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(l);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->imageList);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(t->hotList);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(t->disabledList);
    case TB_SETSTYLE:
        SetWindowLong(h, GWL_STYLE, LONG(l));
        Relayout(h);
        return 0;
    case TB_GETSTYLE: return LRESULT(ctl::Style(h));
    case TB_HITTEST: {
        const auto* p = reinterpret_cast<const POINT*>(l);
        const int i = p ? HitIndex(*t, *p) : -1;
        if (i < 0) return -1;
        return (t->items[std::size_t(i)].b.fsStyle & TBSTYLE_SEP) ? -i : i;
    }
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// Runs while globals are initialised, which registers the class without a call from elsewhere.
const bool s_toolbarRegistered = [] {
    ctl::RegisterControl(TOOLBARCLASSNAME, &ToolbarProc, CS_DBLCLKS);
    return true;
}();

} // namespace

namespace toolbar_detail {
// A menu-bar button: its text is the popup's title; the bar owns the menu.
bool AddMenuButton(HWND bar, int index, const std::u16string& text, HMENU popup, HMENU top, bool owned) {
    Toolbar* t = ToolbarStates().Get(bar);
    if (!t) return false;
    if (owned) t->ownedMenus.push_back(top);
    TBBUTTON b{};
    // No image plus TBSTYLE_AUTOSIZE makes ItemWidth use the title's width alone.
    b.iBitmap = I_IMAGENONE;
    b.idCommand = 0;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = TBSTYLE_AUTOSIZE;
    t->strings.push_back(text);
    b.iString = INT_PTR(t->strings.size() - 1);
    Item it;
    it.b = b;
    it.menu = popup;
    it.top = top;
    std::size_t at = t->items.size();
    if (index >= 0 && std::size_t(index) < at) at = std::size_t(index);
    t->items.insert(t->items.begin() + std::ptrdiff_t(at), it);
    Relayout(bar);
    return true;
}

// Gives the menu bar the button belongs to, not its popup. The result is null for an ordinary
// button, a bad index or a window without a toolbar record.
HMENU MenuOf(HWND bar, int index) {
    Toolbar* t = ToolbarStates().Get(bar);
    if (!t || index < 0 || std::size_t(index) >= t->items.size()) return nullptr;
    return t->items[std::size_t(index)].top;
}

} // namespace toolbar_detail

} // namespace q5::ui

IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

int CToolBarCtrl::AddBitmap(int count, UINT bitmapId) {
    // A non-null instance tells RasterOf that the second field is a resource number.
    TBADDBITMAP add{GetModuleHandle(nullptr), bitmapId};
    return int(SendMessage(TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&add)));
}

int CToolBarCtrl::AddBitmap(int count, CBitmap* bitmap) {
    if (!bitmap) return -1;
    // The null instance marks the second field as a bitmap handle. The pixels are copied into the
    // image list during the message.
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(static_cast<HBITMAP>(*bitmap))};
    return int(SendMessage(TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&add)));
}

int CToolBarCtrl::AddString(UINT stringId) {
    // The module handle makes w nonzero, which is how AddStrings knows that l is a resource number
    // and not a pointer.
    return int(SendMessage(TB_ADDSTRING, reinterpret_cast<WPARAM>(GetModuleHandle(nullptr)), LPARAM(stringId)));
}
