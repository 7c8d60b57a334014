// Menus: handles and items, popup menus tracked in popup windows drawn by
// the layer (with cascading sub-menus), menu bars of top-level windows,
// menus registered by id, and CMenu.
#include "ctl_common.h"

#include <algorithm>

namespace q5::ui {
namespace {

// Whether sub is set decides how an item behaves. With a sub-menu, id just repeats the handle as a
// number; without one, id is the command reported when the item is chosen.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::u16string text;
    HMENU sub = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// One mutex guards the menu table, the registered resources, the tracking hook and the CMenu maps.
// Message sends and the tracking hook run outside it, so window procedures are free to call the
// menu functions.
std::recursive_mutex& MenuLock() {
    static std::recursive_mutex m;
    return m;
}
// Allocated once and not freed, so the table still exists when static objects such as a global
// CMenu are destroyed at exit. Map nodes do not move, so a Menu pointer survives the insertion of
// other menus and dies when its own entry is erased.
std::map<HMENU, Menu>& Menus() {
    static auto* m = new std::map<HMENU, Menu>;
    return *m;
}
using MenuGuard = std::lock_guard<std::recursive_mutex>;

// The result points into the table, so a caller holds MenuLock for as long as it uses the pointer.
// An unknown or destroyed handle gives null.
Menu* FindMenu(HMENU h) {
    auto it = Menus().find(h);
    return it == Menus().end() ? nullptr : &it->second;
}

// Handles are numbers counted up in steps of 4 (0x4D000, 0x4D004, ...) and not handed out again,
// so a stale handle finds nothing instead of someone else's menu.
HMENU NewMenu(bool popup) {
    static std::uintptr_t next = 0x4D000;
    MenuGuard g(MenuLock());
    HMENU h = reinterpret_cast<HMENU>(next);
    next += 4;
    Menus()[h].popup = popup;
    return h;
}

// The item that position/flags name: by position in this menu, or by
// command id anywhere in it and its sub-menus.
bool Locate(HMENU menu, UINT item, UINT flags, Menu** owner, std::size_t* index) {
    Menu* m = FindMenu(menu);
    if (!m) return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *owner = m;
        *index = item;
        return true;
    }
    // The search goes depth first in item order, so among duplicate ids the first one met wins. An
    // item with a sub-menu is searched, not compared, which means it can be addressed only by
    // position. The owner returned may therefore be a nested menu, and callers must edit that one.
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.sub) {
            if (Locate(it.sub, item, flags, owner, index)) return true;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            *owner = m;
            *index = i;
            return true;
        }
    }
    return false;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuItem it;
    // MF_BYPOSITION says how the caller names an item and is no state of the item, so it is not
    // stored.
    it.flags = flags & ~(MF_BYPOSITION);
    if (flags & MF_POPUP) {
        it.sub = reinterpret_cast<HMENU>(idOrPopup);
        it.id = idOrPopup;
    } else {
        it.id = idOrPopup;
    }
    // For separators, bitmaps and owner-drawn items the argument need not point to a string, so it
    // is not read as one.
    if (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) it.text = text;
    return it;
}

// Erases the menu before descending: the handles are copied out first because erase frees the
// items, and a menu that contains itself still ends the recursion since its second lookup fails.
// The caller holds MenuLock.
void Destroy(HMENU h) {
    Menu* m = FindMenu(h);
    if (!m) return;
    std::vector<HMENU> subs;
    for (const MenuItem& it : m->items)
        if (it.sub) subs.push_back(it.sub);
    Menus().erase(h);
    for (HMENU s : subs) Destroy(s);
}

// ---- drawing and geometry of a popup ---------------------------------------

constexpr int kCheckArea = 18;
constexpr int kMenuSeparator = 7;

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
int MenuItemHeight() { return ctl::LineHeight(MenuFont()) + 6; }

// Lays the items out top to bottom in client coordinates, all with the width of the widest one. A
// text 100 wide gives 100 + 2 * 18 + 16 = 152, and 60 is the minimum. With items 20 high, an item,
// a separator and an item start at 0, 20 and 27 and end at 47.
std::vector<RECT> PopupRects(const Menu& m, int* width) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, MenuFont());
    int w = 60;
    for (const MenuItem& it : m.items) {
        std::u16string t = it.text;
        // The tab only divides the label from the right-hand text when drawn, so it is measured as
        // a space.
        std::replace(t.begin(), t.end(), u'\t', u' ');
        w = std::max(w, ctl::TextWidth(dc, t) + 2 * kCheckArea + 16);
    }
    DeleteDC(dc);
    std::vector<RECT> rects;
    int y = 0;
    for (const MenuItem& it : m.items) {
        const int h = (it.flags & MF_SEPARATOR) ? kMenuSeparator : MenuItemHeight();
        rects.push_back(RECT{0, y, w, y + h});
        y += h;
    }
    *width = w;
    return rects;
}

// One open popup window. The rectangles are computed once, when it opens, so code that pairs them
// with the items checks both counts in case the menu has changed since. A hot of -1 means that
// nothing is highlighted.
struct Level {
    HMENU menu = nullptr;
    HWND wnd = nullptr;
    int hot = -1;
    std::vector<RECT> rects;
};

// State of one modal menu loop, living on the stack of Track. levels runs from the root popup at
// the front to the deepest sub-menu at the back.
struct Tracking {
    std::vector<Level> levels;
    HWND owner = nullptr;
    UINT flags = 0;
    bool done = false;
    UINT chosen = 0;
};
// The innermost loop running on this thread, or null. The popup window procedure and the public
// queries reach the open levels through it, so they see just the menus of their own thread.
thread_local Tracking* t_tracking = nullptr;

MenuHook& MenuTrackingHook() {
    static MenuHook h;
    return h;
}

void DrawItem(HDC dc, const MenuItem& it, RECT r, bool hot, bool bar) {
    if (it.flags & MF_SEPARATOR) {
        const int y = (r.top + r.bottom) / 2;
        RECT line{r.left + 2, y, r.right - 2, y + 1};
        ctl::FillSolid(dc, line, GetSysColor(COLOR_BTNSHADOW));
        return;
    }
    const bool grayed = it.flags & (MF_GRAYED | MF_DISABLED);
    if (hot) ctl::FillSolid(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    // Gray wins over the highlight: a disabled item under the pointer gets the highlight
    // background but keeps its gray text.
    SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const COLORREF ink = GetTextColor(dc);
    // Bar items show their whole text centred, with no check mark, right-hand text or arrow.
    if (bar) {
        DrawText(dc, it.text.c_str(), int(it.text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        return;
    }
    if (it.flags & MF_CHECKED) {
        // A square of 6 by 6 inside the left check area: for a row from 0 to 20 at left 0 it
        // covers x 5 to 11 and y 7 to 13.
        RECT mark{r.left + 5, (r.top + r.bottom) / 2 - 3, r.left + 11, (r.top + r.bottom) / 2 + 3};
        ctl::FillSolid(dc, mark, ink);
    }
    RECT text{r.left + kCheckArea, r.top, r.right - kCheckArea, r.bottom};
    const auto tab = it.text.find(u'\t');
    // Without a tab, find returns npos and substr yields the whole text, so the same line serves
    // both cases.
    const std::u16string left = it.text.substr(0, tab);
    DrawText(dc, left.c_str(), int(left.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (tab != std::u16string::npos) {
        const std::u16string right = it.text.substr(tab + 1);
        DrawText(dc, right.c_str(), int(right.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    if (it.sub) ctl::Arrow(dc, RECT{r.right - kCheckArea, r.top, r.right, r.bottom}, 3, ink);
}

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // WM_PAINT fills the whole client area itself, so erasing first would only cause flicker.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return q5::UiDefWindowProc(h, msg, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client{};
    GetClientRect(h, &client);
    ctl::FillSolid(dc, client, GetSysColor(COLOR_MENU));
    SelectObject(dc, MenuFont());
    // A window not yet listed in levels, as while it is being created, gets just the background.
    if (Tracking* t = t_tracking) {
        for (const Level& lv : t->levels) {
            if (lv.wnd != h) continue;
            MenuGuard g(MenuLock());
            const Menu* m = FindMenu(lv.menu);
            for (std::size_t i = 0; m && i < m->items.size() && i < lv.rects.size(); ++i)
                DrawItem(dc, m->items[i], lv.rects[i], int(i) == lv.hot, false);
        }
    }
    EndPaint(h, &ps);
    return 0;
}

// Initialising this constant registers the popup window class during static initialisation, before
// a menu can be opened from running code.
const bool s_popupClass = [] {
    ctl::RegisterControl(u"#32768", &PopupProc, 0);
    return true;
}();

// Opens a level of the menu with its top-left (or aligned corner) at a screen point.
void OpenLevel(Tracking& t, HMENU menu, POINT at, UINT flags) {
    // Sent before the menu is measured, so that items the owner adds, removes or changes in its
    // handler are reflected in the size. MenuLock must not be held here, as the handler may call
    // back into the menu functions.
    if (!(t.flags & TPM_NONOTIFY) && t.owner)
        SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(t.levels.size(), 0));
    Level lv;
    lv.menu = menu;
    int width = 0;
    {
        MenuGuard g(MenuLock());
        const Menu* m = FindMenu(menu);
        // The owner's handler may have destroyed the menu; then no level is added.
        if (!m) return;
        lv.rects = PopupRects(*m, &width);
    }
    // An empty menu still opens, one item high.
    const int height = lv.rects.empty() ? MenuItemHeight() : int(lv.rects.back().bottom);
    int x = at.x, y = at.y;
    const int cx = width + 2, cy = height + 2;  // with the border
    // Alignment moves the corner by the outer size: a menu 152 wide has cx 154, so right alignment
    // at x 500 puts the left edge at 346.
    if (flags & TPM_CENTERALIGN) x -= cx / 2;
    if (flags & TPM_RIGHTALIGN) x -= cx;
    if (flags & TPM_VCENTERALIGN) y -= cy / 2;
    if (flags & TPM_BOTTOMALIGN) y -= cy;
    const SIZE screen = q5::GetScreenSize();
    // The inner max keeps the upper bound from going below 0 when the popup is larger than the
    // screen, since std::clamp needs ordered bounds. On a screen 1024 wide, a cx of 154 limits x
    // to 870.
    x = std::clamp(x, 0, std::max(0, int(screen.cx) - cx));
    y = std::clamp(y, 0, std::max(0, int(screen.cy) - cy));
    lv.wnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"#32768", nullptr, WS_POPUP | WS_BORDER, x, y, cx, cy,
                            t.owner, nullptr, nullptr, nullptr);
    // On failure levels stays as it was. For the root that leaves it empty, which Track takes as
    // the sign to give up.
    if (!lv.wnd) return;
    t.levels.push_back(lv);
    ShowWindow(lv.wnd, SW_SHOW);
    // The root window holds the capture for all levels, so clicks beside the menu arrive too.
    // Which level was hit is worked out from screen coordinates in ItemAt.
    SetCapture(t.levels.front().wnd);
}

// Closes from the deepest level upwards until keep levels remain; 0 closes them all. The capture
// is set again because destroying windows may have disturbed it.
void CloseLevelsAfter(Tracking& t, std::size_t keep) {
    while (t.levels.size() > keep) {
        DestroyWindow(t.levels.back().wnd);
        t.levels.pop_back();
    }
    if (!t.levels.empty()) SetCapture(t.levels.front().wnd);
}

bool ItemAt(const Tracking& t, POINT screen, std::size_t* level, int* index) {
    // Deepest level first, because a sub-menu overlaps its parent and lies on top. The index stays
    // -1 when the point is on the window but on no row, for instance on its border.
    for (std::size_t k = t.levels.size(); k-- > 0;) {
        POINT p = screen;
        ScreenToClient(t.levels[k].wnd, &p);
        RECT wr{};
        GetWindowRect(t.levels[k].wnd, &wr);
        if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom) continue;
        *level = k;
        *index = -1;
        for (std::size_t i = 0; i < t.levels[k].rects.size(); ++i) {
            const RECT& r = t.levels[k].rects[i];
            // Testing y is enough: the window test above has settled x, and each row spans the
            // full width.
            if (p.y >= r.top && p.y < r.bottom) *index = int(i);
        }
        return true;
    }
    return false;
}

void SetHot(Tracking& t, std::size_t level, int index) {
    Level& lv = t.levels[level];
    // Mouse moves within one row arrive in numbers; this avoids a repaint for each.
    if (lv.hot == index) return;
    lv.hot = index;
    InvalidateRect(lv.wnd, nullptr, FALSE);
}

// The user activates an item: a sub-menu opens, a command ends the tracking.
void Activate(Tracking& t, std::size_t level, int index) {
    MenuItem it;
    {
        MenuGuard g(MenuLock());
        const Menu* m = FindMenu(t.levels[level].menu);
        if (!m || index < 0 || index >= int(m->items.size())) return;
        // The item is copied so that the lock is gone before windows are created and messages sent
        // below.
        it = m->items[std::size_t(index)];
    }
    // Such items do nothing when activated, and the menu stays open.
    if (it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) return;
    if (it.sub) {
        // Removes any sub-menu opened from this level earlier, so that one chain of popups is open
        // at a time.
        CloseLevelsAfter(t, level + 1);
        RECT wr{};
        GetWindowRect(t.levels[level].wnd, &wr);
        // The sub-menu starts level with its row and overlaps the parent by 2 pixels: a right edge
        // at 200 gives x 198.
        OpenLevel(t, it.sub, POINT{wr.right - 2, wr.top + t.levels[level].rects[std::size_t(index)].top}, 0);
        return;
    }
    // Callers read 0 as no choice, so an item with id 0 closes the menu without a WM_COMMAND.
    t.chosen = UINT(it.id);
    t.done = true;
}

void MenuMouse(Tracking& t, UINT msg, POINT screen) {
    std::size_t level = 0;
    int index = -1;
    const bool over = ItemAt(t, screen, &level, &index);
    if (msg == WM_MOUSEMOVE) {
        // Over a border the index is -1 and clears the highlight; off all the popups the last
        // highlight stays.
        if (over) SetHot(t, level, index);
        return;
    }
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
        if (!over) t.done = true;  // a click outside dismisses the menu
        return;
    }
    // Choice happens on release, not on press, and a release over no item is ignored.
    if ((msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) && over && index >= 0) {
        SetHot(t, level, index);
        Activate(t, level, index);
    }
}

void MenuKey(Tracking& t, WPARAM key) {
    // Keys act on the deepest level. This reference goes bad once Activate or CloseLevelsAfter
    // changes the vector, so it must not be used after either call.
    Level& lv = t.levels.back();
    const std::size_t level = t.levels.size() - 1;
    std::vector<MenuItem> items;
    {
        MenuGuard g(MenuLock());
        if (const Menu* m = FindMenu(lv.menu)) items = m->items;
    }
    const int n = int(items.size());
    // Finds the next item in direction dir, wrapping at the ends and skipping separators but not
    // grayed items. With 4 items, item 1 a separator and hot 0, down passes 1 and returns 2, while
    // up gives (0 - 1 + 4) % 4 = 3. With nothing highlighted, down begins at the first item and up
    // at the last. If all are separators, hot is unchanged.
    auto step = [&](int dir) {
        int i = lv.hot < 0 ? (dir > 0 ? -1 : n) : lv.hot;
        for (int k = 0; k < n; ++k) {
            i = (i + dir + n) % n;
            if (!(items[std::size_t(i)].flags & MF_SEPARATOR)) return i;
        }
        return lv.hot;
    };
    switch (key) {
    // Escape backs out one level at a time and ends the loop only at the root; Left does the same
    // but does nothing at the root.
    case VK_ESCAPE:
        if (t.levels.size() > 1)
            CloseLevelsAfter(t, t.levels.size() - 1);
        else
            t.done = true;
        break;
    case VK_LEFT:
        if (t.levels.size() > 1) CloseLevelsAfter(t, t.levels.size() - 1);
        break;
    case VK_UP:
        if (n) SetHot(t, level, step(-1));
        break;
    case VK_DOWN:
        if (n) SetHot(t, level, step(1));
        break;
    case VK_RIGHT:
        if (lv.hot >= 0 && items[std::size_t(lv.hot)].sub) Activate(t, level, lv.hot);
        break;
    case VK_RETURN:
        if (lv.hot >= 0) Activate(t, level, lv.hot);
        break;
    default: break;
    }
}

// Runs the menu as a modal loop on the calling thread and returns the chosen id, or 0 if it was
// dismissed, could not open or the handle is unknown. It does not post WM_COMMAND; that is left to
// the callers.
UINT Track(HMENU menu, UINT flags, POINT at, HWND owner) {
    {
        MenuGuard g(MenuLock());
        if (!FindMenu(menu)) return 0;
    }
    Tracking t;
    t.owner = owner;
    t.flags = flags;
    // A handler run from this loop can open another menu, so the outer state is saved and must be
    // restored on each way out.
    Tracking* outer = t_tracking;
    t_tracking = &t;
    OpenLevel(t, menu, at, flags);
    if (t.levels.empty()) {
        t_tracking = outer;
        return 0;
    }
    // The hook is copied under the lock and called without it, so it may use the menu functions or
    // replace itself. It runs once the root popup is shown and before the loop waits for its first
    // message.
    MenuHook hook;
    {
        MenuGuard g(MenuLock());
        hook = MenuTrackingHook();
    }
    if (hook) hook(t.levels.front().wnd, menu);
    while (!t.done) {
        MSG m{};
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // GetMessage has taken WM_QUIT off the queue; posting it again lets the enclosing
            // message loop end as well.
            PostQuitMessage(int(m.wParam));
            break;
        }
        const bool client = m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK;
        const bool nonClient = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK;
        if (client || nonClient) {
            POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            // Client mouse messages carry coordinates relative to their window, non-client ones
            // are already in screen coordinates.
            if (client) ClientToScreen(m.hwnd, &p);
            // Both message ranges have the same order, so shifting by the start maps one to the
            // other: WM_NCLBUTTONDOWN 0xA1 - 0xA0 + 0x200 = 0x201, WM_LBUTTONDOWN. Mouse messages
            // are consumed here and do not reach the windows below.
            MenuMouse(t, client ? m.message : m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE, p);
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            MenuKey(t, m.wParam);
        } else if (m.message != WM_CHAR) {
            // Painting, timers and the rest go on while the menu is open. WM_CHAR is dropped so
            // that typing does not reach the window behind.
            DispatchMessage(&m);
        }
    }
    // The root level is still present, since neither keys nor activation close level 0; that makes
    // front() valid here.
    if (GetCapture() == t.levels.front().wnd) ReleaseCapture();
    CloseLevelsAfter(t, 0);
    t_tracking = outer;
    // When this menu was opened from inside another one, the mouse goes back to that one's root
    // popup.
    if (GetCapture() == nullptr && outer && !outer->levels.empty()) SetCapture(outer->levels.front().wnd);
    if (owner && !(flags & TPM_NONOTIFY)) SendMessage(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    return t.chosen;
}

// ---- menu bars ---------------------------------------------------------------

std::vector<RECT> BarRects(HMENU menu, const RECT& bar) {
    std::vector<RECT> rects;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, MenuFont());
    int x = bar.left;
    MenuGuard g(MenuLock());
    if (const Menu* m = FindMenu(menu))
        for (const MenuItem& it : m->items) {
            const int w = ctl::TextWidth(dc, it.text) + 16;
            rects.push_back(RECT{x, bar.top, x + w, bar.bottom});
            x += w;
        }
    DeleteDC(dc);
    return rects;
}

// Gaining or losing a menu bar changes the client area, so the window is repainted and told its
// client size through WM_SIZE. The window lock is released before the message is sent.
void MenuFrameChanged(HWND h) {
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return;
        if (Visible(*w)) InvalidateScreen(ScreenRect(*w));
    }
    RECT c{};
    GetClientRect(h, &c);
    SendMessage(h, WM_SIZE, 0, MAKELPARAM(unsigned(c.right), unsigned(c.bottom)));
}

// Screen rectangle of a window's menu bar.
bool MenuBarOnScreen(HWND h, HMENU* menu, RECT* bar) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w || !w->menu) return false;
    *menu = w->menu;
    *bar = MenuBarRect(*w);
    // MenuBarRect is relative to the window, so the window's screen position is added. An empty
    // bar counts as no bar.
    const RECT wr = ScreenRect(*w);
    OffsetRect(bar, wr.left, wr.top);
    return bar->right > bar->left;
}

} // namespace

// Reports the deepest open popup of the calling thread. On null, the window argument is left
// untouched.
HMENU TrackedPopupMenu(HWND* window) {
    const Tracking* t = t_tracking;
    if (!t || t->levels.empty()) return nullptr;
    if (window) *window = t->levels.back().wnd;
    return t->levels.back().menu;
}

// Track copies the hook as it starts, so a change applies from the next tracking on.
void SetMenuHook(MenuHook hook) {
    MenuGuard g(MenuLock());
    MenuTrackingHook() = std::move(hook);
}

void DrawMenuBarItems(HWND h, HDC dc, const RECT& bar) {
    HMENU menu = nullptr;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return;
        menu = w->menu;
    }
    ctl::FillSolid(dc, bar, GetSysColor(COLOR_MENU));
    SelectObject(dc, MenuFont());
    const std::vector<RECT> rects = BarRects(menu, bar);
    MenuGuard g(MenuLock());
    const Menu* m = FindMenu(menu);
    // Both counts are checked because the lock is free between measuring and drawing, and the menu
    // may change in that gap.
    for (std::size_t i = 0; m && i < m->items.size() && i < rects.size(); ++i) DrawItem(dc, m->items[i], rects[i], false, true);
}

void TrackMenuBar(HWND h, POINT screen) {
    HMENU menu = nullptr;
    RECT bar{};
    if (!MenuBarOnScreen(h, &menu, &bar)) return;
    const std::vector<RECT> rects = BarRects(menu, bar);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        // Only x is tested; that the point lies on the bar vertically is for the caller to know.
        if (screen.x < r.left || screen.x >= r.right) continue;
        MenuItem it;
        {
            MenuGuard g(MenuLock());
            const Menu* m = FindMenu(menu);
            if (!m || i >= m->items.size()) return;
            // A copy, because the menu may change or vanish while messages are sent and the popup
            // is tracked.
            it = m->items[i];
        }
        if (it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) return;
        if (!it.sub) {
            PostMessage(h, WM_COMMAND, MAKEWPARAM(unsigned(it.id), 0), 0);
            return;
        }
        // The click that opened the menu ends on the bar: its release is not a choice.
        SendMessage(h, WM_ENTERMENULOOP, FALSE, 0);
        const UINT id = Track(it.sub, TPM_RETURNCMD, POINT{r.left, r.bottom}, h);
        SendMessage(h, WM_EXITMENULOOP, FALSE, 0);
        // Posted rather than sent, so the command is handled after the menu loop has fully ended.
        if (id) PostMessage(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return;
    }
}

} // namespace q5::ui

using namespace q5::ui;

namespace {
std::map<UINT, std::vector<MenuResourceItem>>& MenuResources() {
    static auto* m = new std::map<UINT, std::vector<MenuResourceItem>>;
    return *m;
}

// Each sub-menu is filled before it is appended, and from then on it is destroyed along with its
// parent.
void BuildMenu(HMENU into, const std::vector<MenuResourceItem>& items) {
    for (const MenuResourceItem& it : items) {
        // Children alone make an entry a sub-menu, and MF_POPUP alone makes one even with no
        // children.
        if (!it.items.empty() || (it.flags & MF_POPUP)) {
            HMENU sub = CreatePopupMenu();
            BuildMenu(sub, it.items);
            // MF_SEPARATOR is cleared because MakeItem would otherwise drop the text and the entry
            // could not be opened.
            AppendMenu(into, (it.flags | MF_POPUP) & ~MF_SEPARATOR, reinterpret_cast<UINT_PTR>(sub), it.text.c_str());
        } else {
            AppendMenu(into, it.flags, it.id, it.text.c_str());
        }
    }
}
} // namespace

// Registering an id again replaces its items; menus already loaded from it are separate and keep
// theirs.
void q5::ui::RegisterMenuResource(UINT id, std::vector<MenuResourceItem> items) {
    MenuGuard g(MenuLock());
    MenuResources()[id] = std::move(items);
}

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Takes all nested sub-menus along, so their handles become invalid too.
BOOL DestroyMenu(HMENU menu) {
    MenuGuard g(MenuLock());
    if (!FindMenu(menu)) return FALSE;
    Destroy(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    MenuGuard g(MenuLock());
    return FindMenu(menu) ? TRUE : FALSE;
}

// With MF_POPUP the handle is stored without a check, and destroying this menu later destroys that
// one as well.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuGuard g(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m) return FALSE;
    m->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuGuard g(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m) return FALSE;
    // A position at or past the end, including -1, appends instead of failing.
    if ((flags & MF_BYPOSITION) && (position == UINT(-1) || position >= m->items.size())) {
        m->items.push_back(MakeItem(flags, idOrPopup, text));
        return TRUE;
    }
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, flags, &owner, &index)) return FALSE;
    // The new item goes before the one found, which by command id may sit in a nested menu.
    owner->items.insert(owner->items.begin() + std::ptrdiff_t(index), MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuGuard g(MenuLock());
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, flags, &owner, &index)) return FALSE;
    // The whole item is replaced, so a check mark or gray state that is not repeated in flags is
    // lost.
    owner->items[index] = MakeItem(flags, idOrPopup, text);
    return TRUE;
}

// A sub-menu of the removed item stays alive under its handle, for the caller to reuse or destroy;
// DeleteMenu destroys it instead.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    MenuGuard g(MenuLock());
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, flags, &owner, &index)) return FALSE;
    owner->items.erase(owner->items.begin() + std::ptrdiff_t(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    MenuGuard g(MenuLock());
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, flags, &owner, &index)) return FALSE;
    // Read before erase, which destroys the item.
    HMENU sub = owner->items[index].sub;
    owner->items.erase(owner->items.begin() + std::ptrdiff_t(index));
    if (sub) Destroy(sub);
    return TRUE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuGuard g(MenuLock());
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, enable, &owner, &index)) return UINT(-1);
    UINT& f = owner->items[index].flags;
    const UINT old = f & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is 0, so passing it just clears both bits. An item that is checked and grayed
    // (0x9) becomes 0x8, and the call returns the old 0x1.
    f = (f & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuGuard g(MenuLock());
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, check, &owner, &index)) return DWORD(-1);
    UINT& f = owner->items[index].flags;
    const UINT old = f & MF_CHECKED;
    // MF_UNCHECKED is 0 and so clears the mark; other state bits are kept.
    f = (f & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

int GetMenuItemCount(HMENU menu) {
    MenuGuard g(MenuLock());
    const Menu* m = FindMenu(menu);
    return m ? int(m->items.size()) : -1;
}

// Gives -1 for a bad position or an item with a sub-menu, and 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position) {
    MenuGuard g(MenuLock());
    const Menu* m = FindMenu(menu);
    if (!m || position < 0 || position >= int(m->items.size())) return UINT(-1);
    const MenuItem& it = m->items[std::size_t(position)];
    if (it.sub) return UINT(-1);
    return (it.flags & MF_SEPARATOR) ? 0 : UINT(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuGuard g(MenuLock());
    const Menu* m = FindMenu(menu);
    if (!m || position < 0 || position >= int(m->items.size())) return nullptr;
    return m->items[std::size_t(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuGuard g(MenuLock());
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, flags, &owner, &index)) return UINT(-1);
    const MenuItem& it = owner->items[index];
    // Reached just by position, as a search by command does not return items with sub-menus. The
    // item count goes above the low byte: 3 items with flags 0x10 give 0x310.
    if (it.sub) {
        const Menu* sub = FindMenu(it.sub);
        return (UINT(sub ? sub->items.size() : 0) << 8) | (it.flags & 0xFF) | MF_POPUP;
    }
    return it.flags & 0xFFFF;
}

int GetMenuString(HMENU menu, UINT item, LPTSTR text, int max, UINT flags) {
    MenuGuard g(MenuLock());
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, flags, &owner, &index)) return 0;
    const std::u16string& s = owner->items[index].text;
    // Without a buffer the call returns the full length, not counting the terminator, so a caller
    // can size one.
    if (!text || max <= 0) return int(s.size());
    // One place is kept for the terminator: "Open" with max 3 is cut to "Op" and returns 2.
    const int n = std::min(int(s.size()), max - 1);
    std::copy_n(s.begin(), n, text);
    text[n] = 0;
    return n;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    if (!IsMenu(menu)) return FALSE;
    // The owner hears that a menu loop runs (wParam TRUE: a popup menu).
    if (owner) SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    const UINT id = Track(menu, flags, POINT{x, y}, owner);
    if (owner) SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD the result is the chosen id, 0 when dismissed, and nothing is posted.
    // Otherwise the result is TRUE even if nothing was chosen.
    if (flags & TPM_RETURNCMD) return BOOL(id);
    if (id && owner) PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
}

// Ends the innermost menu loop of the calling thread. No item is recorded as chosen, so unless one
// already was, the loop returns 0.
BOOL EndMenu() {
    Tracking* t = t_tracking;
    if (!t || t->levels.empty()) return FALSE;
    t->done = true;
    // The menu's loop waits for a message before it looks again.
    PostMessage(t->levels.front().wnd, WM_NULL, 0, 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL GetMenuItemRect(HWND h, HMENU menu, UINT position, LPRECT rect) {
    if (!rect) return FALSE;
    if (Tracking* t = t_tracking) {
        for (const Level& lv : t->levels) {
            if (lv.menu != menu || position >= lv.rects.size()) continue;
            *rect = lv.rects[position];
            // The stored rectangle is in client coordinates; it is converted as two points, first
            // the top-left and then the bottom-right corner.
            ClientToScreen(lv.wnd, reinterpret_cast<LPPOINT>(rect));
            ClientToScreen(lv.wnd, reinterpret_cast<LPPOINT>(rect) + 1);
            return TRUE;
        }
    }
    HMENU barMenu = nullptr;
    RECT bar{};
    // The menu is not open as a popup, so it can still be the bar of the window given.
    if (h && MenuBarOnScreen(h, &barMenu, &bar) && barMenu == menu) {
        const std::vector<RECT> rects = BarRects(menu, bar);
        if (position >= rects.size()) return FALSE;
        *rect = rects[position];
        return TRUE;
    }
    return FALSE;
}

// A child window is refused. A null menu takes the bar away, and the previous menu is not
// destroyed, so its handle stays with the caller.
BOOL SetMenu(HWND h, HMENU menu) {
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w || (w->style & WS_CHILD)) return FALSE;
        w->menu = menu;
    }
    MenuFrameChanged(h);
    return TRUE;
}

HMENU GetMenu(HWND h) {
    Guard g(Lock());
    Window* w = Find(h);
    return w ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND h) {
    DrawFrame(h);
    return TRUE;
}

HMENU LoadMenu(HINSTANCE, LPCTSTR name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    // Menus are registered by number, so name must be a number in pointer form, as MAKEINTRESOURCE
    // makes it. Anything above 0xFFFF is a real string pointer and finds nothing.
    if (id > 0xFFFF) return nullptr;
    std::vector<MenuResourceItem> items;
    {
        MenuGuard g(MenuLock());
        auto it = MenuResources().find(UINT(id));
        if (it == MenuResources().end()) return nullptr;
        // Copied so that the menu is built without relying on the table, where the entry could be
        // replaced meanwhile.
        items = it->second;
    }
    HMENU menu = CreateMenu();
    BuildMenu(menu, items);
    return menu;
}

// ---- CMenu -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {
// Wrappers attached by their owners; the map only points to them. Those in TemporaryMenus belong
// to the map itself.
std::map<HMENU, CMenu*>& PermanentMenus() {
    static auto* m = new std::map<HMENU, CMenu*>;
    return *m;
}
std::map<HMENU, std::unique_ptr<CMenu>>& TemporaryMenus() {
    static auto* m = new std::map<HMENU, std::unique_ptr<CMenu>>;
    return *m;
}
} // namespace

// Destroys the attached menu as well; call Detach first to keep it.
CMenu::~CMenu() { DestroyMenu(); }

// Repeated calls for one handle yield the same object: the attached wrapper if there is one, else
// a temporary made on first use. The temporary lasts until an owning CMenu destroys the menu, so
// the pointer must not be kept beyond that.
CMenu* CMenu::FromHandle(HMENU menu) {
    if (!menu) return nullptr;
    MenuGuard g(MenuLock());
    auto p = PermanentMenus().find(menu);
    if (p != PermanentMenus().end()) return p->second;
    auto& slot = TemporaryMenus()[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}

BOOL CMenu::Attach(HMENU menu) {
    // An object that already holds a menu must Detach it first, or that handle would be lost.
    if (!menu || m_hMenu) return FALSE;
    MenuGuard g(MenuLock());
    m_hMenu = menu;
    PermanentMenus()[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    MenuGuard g(MenuLock());
    if (h) {
        auto it = PermanentMenus().find(h);
        // Another CMenu may have attached the same handle later and taken over the entry, which
        // must then stay.
        if (it != PermanentMenus().end() && it->second == this) PermanentMenus().erase(it);
    }
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    // A wrapper from FromHandle does not own the menu.
    {
        MenuGuard g(MenuLock());
        auto it = TemporaryMenus().find(m_hMenu);
        if (it != TemporaryMenus().end() && it->second.get() == this) return FALSE;
    }
    // Detaching first clears m_hMenu, so a second call, or the destructor, finds nothing left to
    // destroy.
    HMENU h = Detach();
    ::DestroyMenu(h);
    std::unique_ptr<CMenu> stale;  // a wrapper from FromHandle would outlive its menu
    {
        MenuGuard g(MenuLock());
        auto it = TemporaryMenus().find(h);
        if (it != TemporaryMenus().end()) {
            stale = std::move(it->second);
            TemporaryMenus().erase(it);
        }
    }
    // Clearing the handle makes the wrapper's destructor do nothing when stale goes out of scope.
    if (stale) stale->m_hMenu = nullptr;
    return TRUE;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    // The first call only asks for the length; the second copies into n + 1 places, leaving room
    // for the terminator. An item that is not found gives 0 and an empty string.
    const int n = ::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    LPTSTR buffer = text.GetBuffer(n + 1);
    ::GetMenuString(m_hMenu, item, buffer, n + 1, flags);
    text.ReleaseBuffer(n);
    return n;
}
