// The tree control ("SysTreeView32"). Items form linked lists of siblings
// under a hidden root; the rows on screen are the items whose ancestors are
// all expanded, rebuilt after a change. The parent hears of selection,
// expansion and deletion by WM_NOTIFY (NMTREEVIEW), and may change the tree
// from inside those notifications, so every step after one checks again that
// the window and the items still exist.
#include "ctl_common.h"

#include <platform/commctrl.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace q5 {

// Keeps one Tree of state per window, looked up again from the window handle, and lets TreeProc
// turn messages into changes of the item lists, notifications and repaints. An item's handle is
// its address, so handles from outside are checked against the set of live items before they are
// followed. Changes to the structure go through TreeChanged, which marks the flat row list and the
// scroll bars as stale; readers rebuild the rows on demand, and painting sets the bars. Deletion
// unlinks and marks items first, reports them next and frees them last. The CTreeCtrl methods at
// the end pack their arguments into the control's structures and pass them on.
struct TreeItem {
    std::u16string text;
    int image = 0;
    int selectedImage = 0;
    // The application's own value; the tree hands it back in notifications and does not interpret
    // it.
    LPARAM param = 0;
    // TVIS_ flags. TVIS_SELECTED mirrors Tree::selected and is changed in SelectTreeItem alone, so
    // that the two agree.
    UINT state = 0;
    int children = 0; // the cChildren given: 1 or I_CHILDRENCALLBACK show a button without children
    int width = -1;   // of the text in the tree's font, measured when first needed
    // Set once Delete has unlinked the item. The memory stays until the notifications are over,
    // but ValidTreeItem already refuses the handle.
    bool dying = false;
    // Top-level items point to Tree::root here, so the root is the one node with a null parent,
    // and loops that walk upwards stop on that.
    TreeItem* parent = nullptr;
    TreeItem* first = nullptr;
    TreeItem* last = nullptr;
    TreeItem* prev = nullptr;
    TreeItem* next = nullptr;
};

} // namespace q5

namespace q5::ui {
namespace {

using q5::TreeItem;

constexpr UINT kVkAdd = 0x6B;
constexpr UINT kVkSubtract = 0x6D;
constexpr int kButton = 9; // side of the expand button
// Marks a colour that was not set; PaintTree then takes the system colour at each paint and so
// follows changes of the scheme.
constexpr COLORREF kDefaultColor = CLR_NONE;

// One line of the flattened tree; level 0 is a top-level item. The pointer is good only until the
// next structural change, after which Rebuild must run before rows are read.
struct Row {
    TreeItem* item;
    int level;
};

struct Tree {
    // Embedded, not allocated, and absent from live: it has no row, cannot be reached as a valid
    // handle and must not be passed to delete.
    TreeItem root;
    // Owns the items. An item stays in here while it is dying, so that it is still freed if the
    // window goes during its delete notification.
    std::unordered_set<TreeItem*> live;
    TreeItem* selected = nullptr;
    TreeItem* dropTarget = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    int indent = 19;
    int itemHeight = 0; // 0: from the font and the images
    COLORREF back = kDefaultColor;
    COLORREF fore = kDefaultColor;
    bool redraw = true;
    bool focus = false;
    // True while UpdateBars runs. Showing or hiding a bar resizes the client area, and the WM_SIZE
    // handler calls UpdateBars again.
    bool inBars = false;
    int top = 0;           // first row shown
    int xOffset = 0;       // pixels scrolled to the left
    bool dirty = true;     // the rows must be rebuilt
    bool barsDirty = true; // the scroll bars must be set again (before the next paint)
    std::vector<Row> rows;

    // Frees by way of the set, not the links, because items that Delete has already unlinked can
    // no longer be reached from the root.
    ~Tree() {
        for (TreeItem* i : live)
            delete i;
    }
};

// A local static is built on the first call, so its use does not depend on the order in which
// global objects are initialised.
ctl::States<Tree>& TreeStates() {
    static ctl::States<Tree> s;
    return s;
}

// Gives null once the window's state is erased. A Tree pointer obtained before a notification may
// dangle after it, so callers ask again here.
Tree* Of(HWND h) {
    return TreeStates().Get(h);
}

// Looks the address up in the set before reading through it: a stale handle, or a special value
// such as TVI_ROOT, is refused without being dereferenced. Returns null for these, for null and
// for dying items.
TreeItem* ValidTreeItem(Tree& t, HTREEITEM item) {
    return item && t.live.count(item) && !item->dying ? item : nullptr;
}

// Null counts as the root as well, so a caller that leaves the parent empty works at the top
// level.
bool IsRootHandle(HTREEITEM item) {
    return item == nullptr || item == TVI_ROOT;
}

// ---- structure ------------------------------------------------------------------

void Unlink(TreeItem* i) {
    // The item must be linked: its parent is dereferenced when it has no neighbour on one side.
    // The parent pointer and the item's own children are left as they are, so a removed branch
    // still holds together.
    TreeItem* p = i->parent;
    (i->prev ? i->prev->next : p->first) = i->next;
    (i->next ? i->next->prev : p->last) = i->prev;
    i->prev = i->next = nullptr;
}

// Links i under p after a (null: first).
void LinkAfter(TreeItem* p, TreeItem* a, TreeItem* i) {
    // Any links the item had before are overwritten, not undone, so an item that is in a list must
    // be taken out first. The successor is read before the neighbours are changed, since the last
    // statement overwrites the field it comes from.
    i->parent = p;
    i->prev = a;
    i->next = a ? a->next : p->first;
    (i->next ? i->next->prev : p->last) = i;
    (a ? a->next : p->first) = i;
}

// Strict: an item is not its own ancestor. A null second argument gives false, so callers can pass
// a selection that may be empty.
bool IsAncestor(const TreeItem* a, const TreeItem* i) {
    for (const TreeItem* p = i ? i->parent : nullptr; p; p = p->parent)
        if (p == a) return true;
    return false;
}

bool Expanded(const TreeItem* i) {
    return i->state & TVIS_EXPANDED;
}

// Walks the tree in display order with an explicit stack, going down only into expanded items.
// Does nothing while the rows are current, so readers can call it freely.
void Rebuild(Tree& t) {
    if (!t.dirty) return;
    t.rows.clear();
    std::vector<Row> stack;
    // Siblings are pushed last to first so that the first is popped first. With A (expanded,
    // children B and C) and D, the stack holds D, A; popping A adds C, B; the rows come out as A,
    // B, C, D.
    for (TreeItem* i = t.root.last; i; i = i->prev)
        stack.push_back({i, 0});
    while (!stack.empty()) {
        const Row r = stack.back();
        stack.pop_back();
        t.rows.push_back(r);
        if (Expanded(r.item))
            for (TreeItem* c = r.item->last; c; c = c->prev)
                stack.push_back({c, r.level + 1});
    }
    t.dirty = false;
}

// Searches linearly and returns -1 for an item under a collapsed ancestor. The index holds only
// until the next change of the tree.
int RowOf(Tree& t, const TreeItem* i) {
    Rebuild(t);
    for (std::size_t n = 0; n < t.rows.size(); ++n)
        if (t.rows[n].item == i) return int(n);
    return -1;
}

// ---- geometry -------------------------------------------------------------------

SIZE ImageSize(const Tree& t) {
    int cx = 0, cy = 0;
    // A size of 0 by 0 stands for having no images; MeasureRow then starts the label where the
    // image would have been.
    if (!t.images || !ImageList_GetIconSize(t.images, &cx, &cy)) return SIZE{0, 0};
    return SIZE{cx, cy};
}

// A height set by the program wins; otherwise the taller of text and image counts, plus 2 pixels.
// A line of 13 and images of 16 give 18.
int TreeItemHeight(HWND h, const Tree& t) {
    if (t.itemHeight > 0) return t.itemHeight;
    return std::max(ctl::LineHeight(ctl::Font(h)) + 2, int(ImageSize(t).cy) + 2);
}

int PageRows(HWND h, const Tree& t) {
    RECT c{};
    GetClientRect(h, &c);
    // Counts whole rows: 100 pixels at 18 per row make 5. At least 1 is returned, so paging still
    // moves in a window lower than one row.
    return std::max(1, int(c.bottom) / TreeItemHeight(h, t));
}

// Tells whether top-level items get a column of their own for lines and buttons. TVS_LINESATROOT
// alone is not enough; there must be lines or buttons to put into it.
bool RootLines(HWND h) {
    return (ctl::Style(h) & TVS_LINESATROOT) && (ctl::Style(h) & (TVS_HASLINES | TVS_HASBUTTONS));
}

// Without root lines, level 0 has no column to hold a button. A nonzero children value shows one
// before any child exists, which lets the parent add the children during TVN_ITEMEXPANDING.
bool HasButton(HWND h, const Row& r) {
    if (!(ctl::Style(h) & TVS_HASBUTTONS) || (r.level == 0 && !RootLines(h))) return false;
    return r.item->first || r.item->children != 0;
}

// The areas of a row, in client coordinates.
struct RowBox {
    RECT row{};
    RECT button{}; // empty without a button
    // Where the indent ends and the image begins, or the label when there are no images.
    int indentRight = 0;
    RECT image{};
    RECT label{};
};

// Places the parts of one row for painting, hit testing and the scroll range alike, so that these
// agree. The rows must be current and the index within them. The device context may be null; a
// temporary one is then made if the text has to be measured.
RowBox MeasureRow(HWND h, Tree& t, HDC dc, int rowIndex) {
    RowBox b;
    const Row& r = t.rows[std::size_t(rowIndex)];
    const int ih = TreeItemHeight(h, t);
    RECT c{};
    GetClientRect(h, &c);
    const int y = (rowIndex - t.top) * ih;
    b.row = RECT{0, y, c.right, y + ih};
    // Each level takes one indent, plus one for the root column. With an indent of 19, level 1
    // with root lines and no scrolling starts at 38.
    const int x = (r.level + (RootLines(h) ? 1 : 0)) * t.indent - t.xOffset;
    b.indentRight = x;
    if (HasButton(h, r)) {
        // Centres the button in the last indent column. With x at 38 the centre is 38 - 9 = 29,
        // and the 9-pixel box runs from 25 up to, not including, 34.
        const int cx = x - t.indent / 2, cy = y + ih / 2;
        b.button =
            RECT{cx - kButton / 2, cy - kButton / 2, cx - kButton / 2 + kButton, cy - kButton / 2 + kButton};
    }
    const SIZE img = ImageSize(t);
    b.image = RECT{x, y + (ih - img.cy) / 2, x + img.cx, y + (ih - img.cy) / 2 + img.cy};
    // Leaves 3 pixels between image and text. From x = 38 with 16-pixel images the label starts at
    // 57.
    const int lx = img.cx ? x + img.cx + 3 : x;
    // The width is kept in the item, so text is measured once until SetItem or WM_SETFONT resets
    // it to -1.
    if (r.item->width < 0) {
        HDC use = dc ? dc : CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(use, ctl::Font(h));
        r.item->width = ctl::TextWidth(use, r.item->text);
        SelectObject(use, old);
        if (!dc) DeleteDC(use);
    }
    // The extra 6 pixels leave 3 on either side of the text, which PaintTree draws centred in this
    // box.
    b.label = RECT{lx, y, lx + r.item->width + 6, y + ih};
    return b;
}

// ---- notifications --------------------------------------------------------------

TVITEMW Describe(const TreeItem* i) {
    // A null item yields a zeroed structure, so the parent sees a null hItem where there is no old
    // or no new item. The text is not included.
    TVITEMW v{};
    if (!i) return v;
    v.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    v.hItem = const_cast<TreeItem*>(i);
    v.state = i->state;
    v.stateMask = 0xFFFF;
    v.lParam = i->param;
    return v;
}

// Returns the parent's answer, in which callers take nonzero as a refusal. Without a parent the
// answer is 0, so nothing is refused. On return the window or the items may be gone.
LRESULT SendTree(HWND h, UINT code, UINT action, const TreeItem* oldItem, const TreeItem* newItem) {
    HWND parent = GetParent(h);
    if (!parent) return 0;
    NMTREEVIEWW nm{};
    nm.hdr = NMHDR{h, UINT_PTR(GetDlgCtrlID(h)), code};
    nm.action = action;
    nm.itemOld = Describe(oldItem);
    nm.itemNew = Describe(newItem);
    GetCursorPos(&nm.ptDrag);
    return SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm));
}

LRESULT SendSimple(HWND h, UINT code) {
    HWND parent = GetParent(h);
    if (!parent) return 0;
    NMHDR nm{h, UINT_PTR(GetDlgCtrlID(h)), code};
    return SendMessage(parent, WM_NOTIFY, WPARAM(nm.idFrom), reinterpret_cast<LPARAM>(&nm));
}

// ---- scrolling and repainting ---------------------------------------------------

void UpdateBars(HWND h, Tree& t) {
    // With redraw off, barsDirty stays set, so the layout is still owed when drawing resumes.
    if (!t.redraw || t.inBars) return;
    t.barsDirty = false;
    if (ctl::Style(h) & TVS_NOSCROLL) return;
    t.inBars = true;
    Rebuild(t);
    const int page = PageRows(h, t);
    // Keeps the last page full: with 10 rows and 5 to a page, top can be 5 at most. This also
    // pulls top back after rows have disappeared.
    t.top = std::clamp(t.top, 0, std::max(0, int(t.rows.size()) - page));
    // The range ends at the last row index. A bar's greatest position is its maximum minus the
    // page plus 1, here 9 - 5 + 1 = 5, the same limit as the clamp above.
    SCROLLINFO v{sizeof(SCROLLINFO),
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, int(t.rows.size()) - 1),
                 UINT(page),
                 t.top,
                 0};
    SetScrollInfo(h, SB_VERT, &v, TRUE);
    int width = 0;
    // One context serves the whole loop; otherwise MeasureRow would create one for every item not
    // yet measured.
    HDC dc = CreateCompatibleDC(nullptr);
    for (int n = 0; n < int(t.rows.size()); ++n)
        width = std::max(width, int(MeasureRow(h, t, dc, n).label.right));
    DeleteDC(dc);
    // The rows were measured already shifted left by the offset, so it is added back: a widest
    // label ending at 170 with an offset of 30 means 200 pixels of content.
    width += t.xOffset;
    RECT c{};
    // Read after the vertical bar was set, because a bar that has just appeared leaves less width.
    GetClientRect(h, &c);
    t.xOffset = std::clamp(t.xOffset, 0, std::max(0, width - int(c.right)));
    SCROLLINFO hz{sizeof(SCROLLINFO),
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, width - 1),
                  UINT(c.right),
                  t.xOffset,
                  0};
    SetScrollInfo(h, SB_HORZ, &hz, TRUE);
    t.inBars = false;
}

// The bars follow before the next paint, so that many changes in a row cost one layout.
void TreeChanged(HWND h, Tree& t) {
    t.dirty = true;
    t.barsDirty = true;
    if (t.redraw) InvalidateRect(h, nullptr, TRUE);
}

// Limits the wanted row to the range from 0 to the last full page, so callers may pass values
// outside it. Nothing is repainted when the position stays the same.
void SetTreeTop(HWND h, Tree& t, int top) {
    Rebuild(t);
    top = std::clamp(top, 0, std::max(0, int(t.rows.size()) - PageRows(h, t)));
    if (top == t.top) return;
    t.top = top;
    if (t.redraw) {
        InvalidateRect(h, nullptr, TRUE);
        UpdateBars(h, t);
    }
}

// Scrolls no further than needed: a row above the view becomes the first, a row below it the last
// whole one. With 5 rows to a page, row 12 puts top at 12 - 5 + 1 = 8. A row of -1 from RowOf is
// ignored.
void ScrollTo(HWND h, Tree& t, int row) {
    if (row < 0) return;
    const int page = PageRows(h, t);
    if (row < t.top)
        SetTreeTop(h, t, row);
    else if (row >= t.top + page)
        SetTreeTop(h, t, row - page + 1);
}

// ---- expansion, selection, deletion ----------------------------------------------

bool SelectTreeItem(HWND h, TreeItem* item, UINT action);

// Expands or collapses an item. The program's requests notify the parent
// only until the item was first expanded (a collapse with reset starts that
// again); the user's always do. False when nothing changed or the parent
// refused.
bool Expand(HWND h, TreeItem* item, UINT code, bool byUser) {
    Tree* t = Of(h);
    if (!t || !ValidTreeItem(*t, item)) return false;
    // The low two bits select collapse, expand or toggle; the rest are flags such as
    // TVE_COLLAPSERESET.
    const UINT kind = code & 0x3;
    const bool expand = kind == TVE_TOGGLE ? !Expanded(item) : kind == TVE_EXPAND;
    const bool reset = !expand && (code & TVE_COLLAPSERESET);
    if (kind == 0) return false;
    // An item with neither children nor a claim to have some cannot be expanded.
    if (expand && !item->first && item->children == 0) return false;
    const bool change = expand != Expanded(item);
    // A reset goes on even for an item that is already collapsed, since its children may still
    // have to be removed.
    if (!change && !reset) return false;
    // If the program expands an item twice with a collapse between, the parent hears of the first
    // expansion only: by then TVIS_EXPANDEDONCE is set. A click or key notifies each time the
    // state changes.
    const bool notify = change && (byUser || !(item->state & TVIS_EXPANDEDONCE));
    const UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    if (notify) {
        // Sent before the state changes, so that the parent can refuse or insert children first.
        // It may also delete the item or the window, hence the new lookup.
        if (SendTree(h, TVN_ITEMEXPANDING, action, nullptr, item)) return false;
        t = Of(h);
        if (!t || !ValidTreeItem(*t, item)) return false;
    }
    if (expand) {
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item->state &= ~TVIS_EXPANDED;
    }
    TreeChanged(h, *t);
    if (!expand && IsAncestor(item, t->selected)) {
        // The selection hidden by the collapse moves to the collapsed item.
        if (!SelectTreeItem(h, item, TVC_UNKNOWN)) return false;
        t = Of(h);
        if (!t || !ValidTreeItem(*t, item)) return false;
    }
    if (notify) {
        SendTree(h, TVN_ITEMEXPANDED, action, nullptr, item);
        t = Of(h);
        if (!t || !ValidTreeItem(*t, item)) return true;
    }
    if (reset) {
        while (item->first)
            SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item->first));
        t = Of(h);
        // Clearing TVIS_EXPANDEDONCE makes the next expansion by the program notify again, which
        // gives the parent the chance to supply the children anew.
        if (t && ValidTreeItem(*t, item)) item->state &= ~(TVIS_EXPANDEDONCE | TVIS_EXPANDED);
    }
    return true;
}

// Expands the ancestors of an item and scrolls it into view.
void EnsureTreeItemVisible(HWND h, TreeItem* item) {
    std::vector<TreeItem*> up;
    // Stops below the hidden root, which is never expanded itself. The list runs from the nearest
    // ancestor outwards.
    for (TreeItem* p = item->parent; p && p->parent; p = p->parent)
        up.push_back(p);
    // Goes from the outermost ancestor inwards, so each item is already visible under its parents
    // when it expands.
    for (auto it = up.rbegin(); it != up.rend(); ++it)
        if (!Expanded(*it)) Expand(h, *it, TVE_EXPAND, false);
    // Expanding may have notified the parent, so the item is checked again before its row is
    // looked up.
    Tree* t = Of(h);
    if (t && ValidTreeItem(*t, item)) ScrollTo(h, *t, RowOf(*t, item));
}

// Moves the selection; a null item clears it. Returns false if the parent refuses or the new item
// does not survive TVN_SELCHANGING. Selecting the current item again sends no selection
// notification but still brings it into view.
bool SelectTreeItem(HWND h, TreeItem* item, UINT action) {
    Tree* t = Of(h);
    if (!t) return false;
    TreeItem* old = t->selected;
    if (old == item) {
        if (item) EnsureTreeItemVisible(h, item);
        return true;
    }
    if (SendTree(h, TVN_SELCHANGING, action, old, item)) return false;
    t = Of(h);
    if (!t || (item && !ValidTreeItem(*t, item))) return false;
    if (t->selected) t->selected->state &= ~TVIS_SELECTED;
    // Read again because a handler of TVN_SELCHANGING may itself have moved the selection; the
    // item that loses it now is the one to report.
    old = t->selected;
    t->selected = item;
    if (item) item->state |= TVIS_SELECTED;
    if (t->redraw) InvalidateRect(h, nullptr, TRUE);
    if (item) EnsureTreeItemVisible(h, item);
    t = Of(h);
    if (!t) return true;
    // Expanding ancestors can run the parent's code, which may select something else. The change
    // is reported only if it still stands.
    if (t->selected == item) SendTree(h, TVN_SELCHANGED, action, old, item);
    return true;
}

// Appends children before their parent, which gives the order of the delete notifications. The
// recursion is as deep as the branch.
void Collect(TreeItem* i, std::vector<TreeItem*>& out) {
    for (TreeItem* c = i->first; c; c = c->next)
        Collect(c, out);
    out.push_back(i);
}

// Deletes an item and its descendants (the whole tree for the root); each
// gone item is reported by TVN_DELETEITEM, children first.
bool Delete(HWND h, HTREEITEM handle, bool moveSelection) {
    Tree* t = Of(h);
    if (!t) return false;
    std::vector<TreeItem*> gone;
    TreeItem* successor = nullptr;
    bool lostSelection = false;
    if (IsRootHandle(handle)) {
        // All branches are collected while the links are whole; only then are the top-level items
        // detached.
        for (TreeItem* c = t->root.first; c; c = c->next)
            Collect(c, gone);
        while (t->root.first)
            Unlink(t->root.first);
        lostSelection = t->selected != nullptr;
        t->top = 0;
    } else {
        TreeItem* item = ValidTreeItem(*t, handle);
        if (!item) return false;
        // The selection is lost too when it lies anywhere inside the removed branch, not just on
        // the item itself.
        if (t->selected == item || IsAncestor(item, t->selected)) {
            lostSelection = true;
            // Chosen before Unlink clears the sibling links: the next sibling, else the previous
            // one, else the parent. Deleting B from A, B, C selects C; deleting C selects B.
            successor = item->next ? item->next : item->prev ? item->prev : item->parent;
            if (successor == &t->root) successor = nullptr;
        }
        Collect(item, gone);
        Unlink(item);
    }
    // Marked before the first notification, so a handler that uses one of these handles, or
    // deletes it again, is refused.
    for (TreeItem* i : gone)
        i->dying = true;
    if (lostSelection) t->selected = nullptr;
    // The drop target must not outlive its item; the dying marks tell whether it was in the
    // branch.
    if (t->dropTarget && t->dropTarget->dying) t->dropTarget = nullptr;
    TreeChanged(h, *t);
    for (TreeItem* i : gone) {
        HWND parent = GetParent(h);
        // If a handler destroys the window, the state and with it the collected items are freed;
        // this check keeps the loop from reading them.
        if (parent && IsWindow(h)) {
            NMTREEVIEWW nm{};
            nm.hdr = NMHDR{h, UINT_PTR(GetDlgCtrlID(h)), TVN_DELETEITEM};
            nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
            nm.itemOld.hItem = i;
            nm.itemOld.lParam = i->param;
            SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm));
        }
    }
    t = Of(h);
    if (!t) return true; // the window went meanwhile; its state freed the items
    // Erased from the set before being freed, so that ~Tree does not free the item a second time.
    for (TreeItem* i : gone) {
        t->live.erase(i);
        delete i;
    }
    // The successor may have been deleted by a handler, so it is validated first. With
    // moveSelection false the tree is left without a selection.
    if (lostSelection && moveSelection && successor && ValidTreeItem(*t, successor))
        SelectTreeItem(h, successor, TVC_UNKNOWN);
    return true;
}

HTREEITEM InsertTreeItem(HWND h, Tree& t, const TVINSERTSTRUCTW* is) {
    if (!is) return nullptr;
    // The parent is settled before anything is allocated, so a bad handle leaves nothing to clean
    // up.
    TreeItem* parent = IsRootHandle(is->hParent) ? &t.root : ValidTreeItem(t, is->hParent);
    if (!parent) return nullptr;
    const TVITEMW& v = is->item;
    auto* i = new TreeItem;
    // A pointer with all bits set asks for text by callback and points to no string, so it must
    // not be read; the text stays empty.
    if ((v.mask & TVIF_TEXT) && v.pszText && reinterpret_cast<ULONG_PTR>(v.pszText) != ~ULONG_PTR(0))
        i->text = v.pszText;
    if (v.mask & TVIF_IMAGE) i->image = v.iImage;
    if (v.mask & TVIF_SELECTEDIMAGE) i->selectedImage = v.iSelectedImage;
    if (v.mask & TVIF_PARAM) i->param = v.lParam;
    // The selected flag is dropped because setting it here would leave Tree::selected pointing
    // elsewhere.
    if (v.mask & TVIF_STATE) i->state = v.state & v.stateMask & ~UINT(TVIS_SELECTED);
    if (v.mask & TVIF_CHILDREN) i->children = v.cChildren;
    // The default is the end of the list; an unknown hInsertAfter, or one under another parent,
    // falls back to it.
    TreeItem* after = parent->last;
    if (is->hInsertAfter == TVI_FIRST) {
        after = nullptr;
    } else if (is->hInsertAfter == TVI_SORT) {
        after = nullptr;
        // Expects the siblings to be in order already and stops at the first greater one.
        // Inserting b into a, c stops at c and links after a; equal texts keep the order of
        // insertion.
        for (TreeItem* c = parent->first; c && ctl::CompareNoCase(c->text, i->text) <= 0; c = c->next)
            after = c;
    } else if (is->hInsertAfter != TVI_LAST && ValidTreeItem(t, is->hInsertAfter) &&
               is->hInsertAfter->parent == parent) {
        after = is->hInsertAfter;
    }
    LinkAfter(parent, after, i);
    // From here on the handle is accepted by ValidTreeItem and the tree owns the item.
    t.live.insert(i);
    // Under a collapsed parent the rows stay the same, so filling closed branches costs no
    // rebuild.
    if (parent == &t.root || Expanded(parent))
        TreeChanged(h, t);
    else if (t.redraw && parent->first == i && parent->last == i)
        InvalidateRect(h, nullptr, TRUE); // its first child: the button appears
    return i;
}

// Relinks the children in text order, ignoring case; equal texts keep their order. The rows are
// not marked stale here, so the caller must call TreeChanged afterwards.
void SortChildren(TreeItem* p, bool recurse) {
    std::vector<TreeItem*> kids;
    for (TreeItem* c = p->first; c; c = c->next)
        kids.push_back(c);
    std::stable_sort(kids.begin(), kids.end(), [](const TreeItem* a, const TreeItem* b) {
        return ctl::CompareNoCase(a->text, b->text) < 0;
    });
    // The list is emptied and built up again from the copy; LinkAfter rewrites the links of each
    // child on the way.
    p->first = p->last = nullptr;
    for (TreeItem* c : kids) {
        c->next = nullptr;
        LinkAfter(p, p->last, c);
        if (recurse) SortChildren(c, true);
    }
}

bool GetItem(Tree& t, TVITEMW* v) {
    TreeItem* i = v ? ValidTreeItem(t, v->hItem) : nullptr;
    if (!i) return false;
    if ((v->mask & TVIF_TEXT) && v->pszText && v->cchTextMax > 0) {
        // Leaves room for the terminator: a buffer of 256 takes at most 255 characters, and longer
        // text is cut.
        const std::size_t n = std::min(i->text.size(), std::size_t(v->cchTextMax - 1));
        std::copy_n(i->text.data(), n, v->pszText);
        v->pszText[n] = 0;
    }
    if (v->mask & TVIF_IMAGE) v->iImage = i->image;
    if (v->mask & TVIF_SELECTEDIMAGE) v->iSelectedImage = i->selectedImage;
    if (v->mask & TVIF_PARAM) v->lParam = i->param;
    if (v->mask & TVIF_STATE) v->state = i->state & v->stateMask;
    // The value that was set has priority, so I_CHILDRENCALLBACK comes back as it is; only with 0
    // do the real children decide, as 1 or 0.
    if (v->mask & TVIF_CHILDREN) v->cChildren = i->children != 0 ? i->children : (i->first ? 1 : 0);
    return true;
}

bool SetItem(HWND h, Tree& t, const TVITEMW* v) {
    TreeItem* i = v ? ValidTreeItem(t, v->hItem) : nullptr;
    if (!i) return false;
    if (v->mask & TVIF_TEXT) {
        // A null pointer clears the text. The cached width belongs to the old text and is dropped
        // with it.
        i->text = v->pszText ? v->pszText : u"";
        i->width = -1;
    }
    if (v->mask & TVIF_IMAGE) i->image = v->iImage;
    if (v->mask & TVIF_SELECTEDIMAGE) i->selectedImage = v->iSelectedImage;
    if (v->mask & TVIF_PARAM) i->param = v->lParam;
    if (v->mask & TVIF_CHILDREN) i->children = v->cChildren;
    if (v->mask & TVIF_STATE) {
        // Selection goes through the caret only.
        const UINT mask = v->stateMask & ~UINT(TVIS_SELECTED);
        // Bits outside the mask keep their value: state 0x30 with mask 0x10 and value 0 becomes
        // 0x20, which removes bold and leaves the item expanded.
        i->state = (i->state & ~mask) | (v->state & mask);
    }
    TreeChanged(h, t);
    return true;
}

// Answers TVM_GETNEXTITEM. The codes handled first do not look at the handle. The visible codes
// mean rows under expanded ancestors, whether or not they are scrolled into view.
TreeItem* Next(Tree& t, UINT code, HTREEITEM handle) {
    if (code == TVGN_ROOT) return t.root.first;
    if (code == TVGN_CARET) return t.selected;
    if (code == TVGN_DROPHILITE) return t.dropTarget;
    Rebuild(t);
    // After a deletion top can lie past the end until UpdateBars pulls it back, hence the test.
    if (code == TVGN_FIRSTVISIBLE)
        return t.top < int(t.rows.size()) ? t.rows[std::size_t(t.top)].item : nullptr;
    if (code == TVGN_LASTVISIBLE) return t.rows.empty() ? nullptr : t.rows.back().item;
    if (code == TVGN_CHILD && IsRootHandle(handle)) return t.root.first;
    TreeItem* i = ValidTreeItem(t, handle);
    if (!i) return nullptr;
    switch (code) {
    case TVGN_NEXT:
        return i->next;
    case TVGN_PREVIOUS:
        return i->prev;
    case TVGN_PARENT:
        // The hidden root must not leak out as a handle, so a top-level item has no parent for the
        // caller.
        return i->parent == &t.root ? nullptr : i->parent;
    case TVGN_CHILD:
        return i->first;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        const int row = RowOf(t, i);
        // An item inside a collapsed branch has no row and therefore no visible neighbours.
        if (row < 0) return nullptr;
        const int to = row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
        return to >= 0 && to < int(t.rows.size()) ? t.rows[std::size_t(to)].item : nullptr;
    }
    default:
        return nullptr;
    }
}

// Finds the row from the height and then the part of the row. An item is returned even for a point
// in its indent or to the right of its label, so callers must look at the flags to know whether it
// was really hit.
TreeItem* HitTest(HWND h, Tree& t, TVHITTESTINFO* info) {
    if (!info) return nullptr;
    info->hItem = nullptr;
    RECT c{};
    GetClientRect(h, &c);
    const POINT p = info->pt;
    UINT flags = 0;
    if (p.y < 0) flags |= TVHT_ABOVE;
    if (p.y >= c.bottom) flags |= TVHT_BELOW;
    if (p.x < 0) flags |= TVHT_TOLEFT;
    if (p.x >= c.right) flags |= TVHT_TORIGHT;
    // Outside the client area the flags can combine, such as above and to the left, and no row is
    // looked up.
    if (flags) {
        info->flags = flags;
        return nullptr;
    }
    Rebuild(t);
    const int row = t.top + p.y / TreeItemHeight(h, t);
    if (row < 0 || row >= int(t.rows.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    const RowBox b = MeasureRow(h, t, nullptr, row);
    // The button lies within the indent, so it is tested first. The others go from left to right
    // and need only their right edge; the gap between image and label counts as label.
    if (PtInRect(&b.button, p))
        flags = TVHT_ONITEMBUTTON;
    else if (p.x < b.indentRight)
        flags = TVHT_ONITEMINDENT;
    else if (p.x < b.image.right)
        flags = TVHT_ONITEMICON;
    else if (p.x < b.label.right)
        flags = TVHT_ONITEMLABEL;
    else
        flags = TVHT_ONITEMRIGHT;
    info->flags = flags;
    info->hItem = t.rows[std::size_t(row)].item;
    return info->hItem;
}

// ---- painting ------------------------------------------------------------------

void PaintTree(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Tree* t = Of(h);
    // BeginPaint and EndPaint run even when nothing is drawn; otherwise the region would stay
    // invalid and WM_PAINT would keep coming.
    if (!dc || !t || !t->redraw) {
        EndPaint(h, &ps);
        return;
    }
    Rebuild(*t);
    RECT c{};
    GetClientRect(h, &c);
    const COLORREF back = t->back != kDefaultColor ? t->back : GetSysColor(COLOR_WINDOW);
    // Fills the whole client area, which is why WM_ERASEBKGND leaves the background alone.
    ctl::FillSolid(dc, c, back);
    const DWORD style = ctl::Style(h);
    const bool enabled = ctl::Enabled(h);
    const COLORREF text = !enabled                   ? GetSysColor(COLOR_GRAYTEXT)
                          : t->fore != kDefaultColor ? t->fore
                                                     : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF line = GetSysColor(COLOR_BTNSHADOW);
    HGDIOBJ oldFont = SelectObject(dc, ctl::Font(h));
    SetBkMode(dc, TRANSPARENT);
    const int ih = TreeItemHeight(h, *t);
    // One row more than fits whole, for the one cut off at the bottom: 100 pixels at 18 per row
    // draw up to 6 rows.
    const int last = std::min(int(t->rows.size()), t->top + int(c.bottom) / ih + 1);
    for (int n = t->top; n < last; ++n) {
        const Row& r = t->rows[std::size_t(n)];
        const RowBox b = MeasureRow(h, *t, dc, n);
        const int mid = (b.row.top + b.row.bottom) / 2;
        const int column = b.indentRight - t->indent / 2;
        if ((style & TVS_HASLINES) && (r.level > 0 || RootLines(h))) {
            // The branch to this item, and the trunks of the ancestors that go on below.
            ctl::FillSolid(dc, RECT{column, mid, b.indentRight - 1, mid + 1}, line);
            // A first top-level item has nothing above it to connect to, so its trunk starts at
            // mid-row. Likewise the trunk ends there for an item without a next sibling.
            const bool above = r.level > 0 || r.item->prev;
            ctl::FillSolid(
                dc, RECT{column, above ? b.row.top : mid, column + 1, r.item->next ? b.row.bottom : mid + 1},
                line);
            // Steps one column left for each ancestor. A trunk passes through this row only where
            // the ancestor has a later sibling, and the top-level column exists only with root
            // lines.
            int x = column - t->indent;
            for (const TreeItem* a = r.item->parent; a && a->parent; a = a->parent, x -= t->indent)
                if (a->next && (a->parent->parent || RootLines(h)))
                    ctl::FillSolid(dc, RECT{x, b.row.top, x + 1, b.row.bottom}, line);
        }
        // Drawn after the lines so that the box covers them. The horizontal stroke is common to
        // both states; a collapsed item gets the vertical one too, making a plus.
        if (b.button.right > b.button.left) {
            ctl::FillSolid(dc, b.button, GetSysColor(COLOR_WINDOW));
            ctl::Frame(dc, b.button, line);
            const int bx = (b.button.left + b.button.right) / 2, by = (b.button.top + b.button.bottom) / 2;
            ctl::FillSolid(dc, RECT{b.button.left + 2, by, b.button.right - 2, by + 1}, text);
            if (!Expanded(r.item))
                ctl::FillSolid(dc, RECT{bx, b.button.top + 2, bx + 1, b.button.bottom - 2}, text);
        }
        const bool selected = r.item == t->selected;
        if (t->images) {
            const int index = selected ? r.item->selectedImage : r.item->image;
            ImageList_Draw(t->images, index, dc, b.image.left, b.image.top, ILD_TRANSPARENT);
        }
        COLORREF ink = text;
        // Without focus the selection is shown only under TVS_SHOWSELALWAYS, and then in the
        // duller face colour.
        if (selected && (t->focus || (style & TVS_SHOWSELALWAYS))) {
            const bool active = t->focus && enabled;
            ctl::FillSolid(dc, b.label, GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            if (active) ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        SetTextColor(dc, ink);
        RECT lr = b.label;
        DrawText(dc, r.item->text.c_str(), int(r.item->text.size()), &lr,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Bold is imitated by drawing the text again one pixel to the right, so the measured width
        // still holds and the label's margin takes the extra pixel.
        if (r.item->state & TVIS_BOLD) {
            OffsetRect(&lr, 1, 0);
            DrawText(dc, r.item->text.c_str(), int(r.item->text.size()), &lr,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

// ---- input ---------------------------------------------------------------------

void TreeMouse(HWND h, UINT msg, LPARAM l) {
    Tree* t = Of(h);
    if (!t) return;
    if (msg != WM_RBUTTONDOWN) SetFocus(h);
    // Taking the focus sends NM_SETFOCUS to the parent, which may destroy this window.
    t = Of(h);
    if (!t) return;
    TVHITTESTINFO hit{POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, 0, nullptr};
    TreeItem* item = HitTest(h, *t, &hit);
    // A right click only notifies; focus and selection stay as they were.
    if (msg == WM_RBUTTONDOWN) {
        SendSimple(h, NM_RCLICK);
        return;
    }
    // Comes before the double-click case, so the second of two quick clicks on a button toggles it
    // again. No click notification follows.
    if (item && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(h, item, TVE_TOGGLE, true);
        return;
    }
    // The indent and the space right of the label count as the item only with TVS_FULLROWSELECT.
    const bool onItem = item && ((hit.flags & TVHT_ONITEM) || (ctl::Style(h) & TVS_FULLROWSELECT));
    if (msg == WM_LBUTTONDBLCLK) {
        // A nonzero answer means that the parent has dealt with the double click, so the item is
        // not toggled.
        if (SendSimple(h, NM_DBLCLK)) return;
        t = Of(h);
        if (onItem && t && ValidTreeItem(*t, item)) Expand(h, item, TVE_TOGGLE, true);
        return;
    }
    if (onItem) SelectTreeItem(h, item, TVC_BYMOUSE);
    if (IsWindow(h)) SendSimple(h, NM_CLICK);
}

void TreeKey(HWND h, WPARAM vk) {
    {
        HWND parent = GetParent(h);
        if (parent) {
            NMTVKEYDOWN nm{};
            nm.hdr = NMHDR{h, UINT_PTR(GetDlgCtrlID(h)), TVN_KEYDOWN};
            nm.wVKey = WORD(vk);
            // The parent hears of the key first and its answer is not used. It may change the
            // tree, so state and rows are fetched afterwards.
            SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm));
        }
    }
    Tree* t = Of(h);
    if (!t) return;
    Rebuild(*t);
    if (t->rows.empty()) return;
    TreeItem* cur = t->selected;
    // -1 without a selection; the arrow keys then start at the first row.
    const int row = cur ? RowOf(*t, cur) : -1;
    const int count = int(t->rows.size());
    // Clamps to the rows that exist, so moving past either end selects the end row. The rows must
    // not be empty, or the upper limit would be -1.
    auto at = [&](int n) { return t->rows[std::size_t(std::clamp(n, 0, count - 1))].item; };
    const int page = PageRows(h, *t);
    switch (vk) {
    case VK_UP:
        SelectTreeItem(h, row < 0 ? at(0) : at(row - 1), TVC_BYKEYBOARD);
        break;
    case VK_DOWN:
        SelectTreeItem(h, row < 0 ? at(0) : at(row + 1), TVC_BYKEYBOARD);
        break;
    case VK_HOME:
        SelectTreeItem(h, at(0), TVC_BYKEYBOARD);
        break;
    case VK_END:
        SelectTreeItem(h, at(count - 1), TVC_BYKEYBOARD);
        break;
    case VK_PRIOR:
        // Moves by one row less than a page, so that one row of context remains: with 5 to a page,
        // row 12 goes up to 8 and down to 16.
        SelectTreeItem(h, at(std::max(row, 0) - page + 1), TVC_BYKEYBOARD);
        break;
    case VK_NEXT:
        SelectTreeItem(h, at(std::max(row, 0) + page - 1), TVC_BYKEYBOARD);
        break;
    case VK_LEFT:
    case VK_BACK:
        if (!cur) break;
        // Left first closes an open item and goes to the parent on the next press; Backspace goes
        // to the parent at once.
        if (vk == VK_LEFT && Expanded(cur))
            Expand(h, cur, TVE_COLLAPSE, true);
        else if (cur->parent && cur->parent != &t->root)
            SelectTreeItem(h, cur->parent, TVC_BYKEYBOARD);
        break;
    // Opens a closed item first; pressed again on an open one, it moves to the first child.
    case VK_RIGHT:
        if (!cur) break;
        if (!Expanded(cur))
            Expand(h, cur, TVE_EXPAND, true);
        else if (cur->first)
            SelectTreeItem(h, cur->first, TVC_BYKEYBOARD);
        break;
    case kVkAdd:
        if (cur && !Expanded(cur)) Expand(h, cur, TVE_EXPAND, true);
        break;
    case kVkSubtract:
        if (cur && Expanded(cur)) Expand(h, cur, TVE_COLLAPSE, true);
        break;
    case VK_RETURN:
        SendSimple(h, NM_RETURN);
        break;
    default:
        break;
    }
}

void Scroll(HWND h, Tree& t, UINT msg, WPARAM w) {
    const bool vertical = msg == WM_VSCROLL;
    RECT c{};
    GetClientRect(h, &c);
    // Positions are rows vertically but pixels horizontally, where one line step is one indent.
    const int line = vertical ? 1 : t.indent;
    const int page = vertical ? PageRows(h, t) : int(c.right);
    int pos = vertical ? t.top : t.xOffset;
    switch (LOWORD(w)) {
    case SB_LINEUP:
        pos -= line;
        break;
    case SB_LINEDOWN:
        pos += line;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        pos = 1 << 30;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = int(SHORT(HIWORD(w)));
        break;
    default:
        return;
    }
    if (vertical) {
        SetTreeTop(h, t, pos);
    } else {
        // Only the left limit is applied here; UpdateBars measures the rows and applies the right
        // one.
        t.xOffset = std::max(0, pos);
        UpdateBars(h, t);
        InvalidateRect(h, nullptr, TRUE);
    }
}

LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) TreeStates().Make(h);
    Tree* t = Of(h);
    // Messages before WM_NCCREATE find no state, and WM_NCDESTROY ends it; both go to the default
    // handling.
    if (!t || msg == WM_NCDESTROY) {
        TreeStates().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    }
    switch (msg) {
    case WM_CREATE:
        UpdateBars(h, *t);
        return 0;
    case WM_DESTROY:
        // Done while the window still has its handle and state, so the parent gets TVN_DELETEITEM
        // for each item and can release what param refers to.
        Delete(h, TVI_ROOT, false);
        return 0;
    case WM_PAINT:
        if (t->barsDirty) {
            // A bar that comes or goes changes the frame, and the screen
            // beneath it (the parent too) is to be painted again. Painting
            // now would leave the parent to paint over the rows afterwards:
            // the update stays, and the tree paints after its parent.
            const DWORD bars = ctl::Style(h) & (WS_VSCROLL | WS_HSCROLL);
            UpdateBars(h, *t);
            // Returning without BeginPaint keeps the region invalid, so WM_PAINT comes again.
            // UpdateBars has cleared barsDirty by then, so the next round goes on to paint.
            if ((t = Of(h)) && (ctl::Style(h) & (WS_VSCROLL | WS_HSCROLL)) != bars) return 0;
            if (!t) return 0;
        }
        PaintTree(h);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        UpdateBars(h, *t);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFONT: {
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, l);
        if ((t = Of(h))) {
            for (TreeItem* i : t->live)
                i->width = -1;
            TreeChanged(h, *t);
        }
        return r;
    }
    case WM_SETREDRAW: {
        // The window layer keeps the flag too; the tree lays out again when it comes back on.
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, l);
        if ((t = Of(h))) {
            t->redraw = w != 0;
            // Changes made while redraw was off asked for no repaint, so everything is marked and
            // invalidated once now.
            if (t->redraw) TreeChanged(h, *t);
        }
        return r;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        t->focus = msg == WM_SETFOCUS;
        if (t->redraw) InvalidateRect(h, nullptr, TRUE);
        SendSimple(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        TreeMouse(h, msg, l);
        return 0;
    case WM_KEYDOWN:
        TreeKey(h, w);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        Scroll(h, *t, msg, w);
        return 0;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // Multiplies before dividing so that small movements still count: a delta of 120 with 3
        // lines moves 3 rows, and one of 40 moves 1. A positive delta scrolls up.
        SetTreeTop(h, *t, t->top - GET_WHEEL_DELTA_WPARAM(w) * int(lines) / WHEEL_DELTA);
        return 0;
    }
    case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(InsertTreeItem(h, *t, reinterpret_cast<TVINSERTSTRUCTW*>(l)));
    case TVM_DELETEITEM:
        return Delete(h, reinterpret_cast<HTREEITEM>(l), true);
    case TVM_EXPAND:
        return Expand(h, ValidTreeItem(*t, reinterpret_cast<HTREEITEM>(l)), UINT(w), false);
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(*t, UINT(w), reinterpret_cast<HTREEITEM>(l)));
    case TVM_SELECTITEM: {
        auto* item = reinterpret_cast<HTREEITEM>(l);
        // Null passes, since it clears the selection or the drop target; any other handle must be
        // valid.
        if (item && !ValidTreeItem(*t, item)) return FALSE;
        if (w == TVGN_CARET) return SelectTreeItem(h, item, TVC_UNKNOWN);
        if (w == TVGN_DROPHILITE) {
            t->dropTarget = item;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        if (w == TVGN_FIRSTVISIBLE && item) {
            EnsureTreeItemVisible(h, item);
            if ((t = Of(h)) && ValidTreeItem(*t, item)) SetTreeTop(h, *t, RowOf(*t, item));
            return TRUE;
        }
        return FALSE;
    }
    case TVM_ENSUREVISIBLE: {
        TreeItem* item = ValidTreeItem(*t, reinterpret_cast<HTREEITEM>(l));
        if (!item) return FALSE;
        EnsureTreeItemVisible(h, item);
        return TRUE;
    }
    case TVM_GETITEMW:
        return GetItem(*t, reinterpret_cast<TVITEMW*>(l));
    case TVM_SETITEMW:
        return SetItem(h, *t, reinterpret_cast<TVITEMW*>(l));
    case TVM_GETITEMSTATE: {
        TreeItem* item = ValidTreeItem(*t, reinterpret_cast<HTREEITEM>(w));
        return item ? LRESULT(item->state & UINT(l)) : 0;
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(l);
        if (!r) return FALSE;
        HTREEITEM handle = nullptr;
        // By the message's convention the caller puts the item's handle into the first bytes of
        // the rectangle that receives the result. It is copied out before the rectangle is
        // written.
        std::memcpy(&handle, r, sizeof handle);
        TreeItem* item = ValidTreeItem(*t, handle);
        const int row = item ? RowOf(*t, item) : -1;
        if (row < 0) return FALSE;
        const RowBox b = MeasureRow(h, *t, nullptr, row);
        *r = w ? b.label : b.row;
        return TRUE;
    }
    case TVM_GETCOUNT:
        return LRESULT(t->live.size());
    case TVM_GETVISIBLECOUNT: {
        RECT c{};
        GetClientRect(h, &c);
        return c.bottom / TreeItemHeight(h, *t);
    }
    case TVM_GETINDENT:
        return t->indent;
    case TVM_SETINDENT:
        t->indent = std::max(int(w), 4);
        TreeChanged(h, *t);
        return 0;
    case TVM_GETITEMHEIGHT:
        return TreeItemHeight(h, *t);
    case TVM_SETITEMHEIGHT: {
        const int old = TreeItemHeight(h, *t);
        // Zero or a negative height returns to the automatic one taken from font and images.
        t->itemHeight = int(SHORT(w)) > 0 ? int(SHORT(w)) : 0;
        TreeChanged(h, *t);
        return old;
    }
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(w == TVSIL_STATE ? t->stateImages : t->images);
    // The tree keeps just the handle and does not destroy lists, so the old one goes back to the
    // caller. New images may change the row height, hence the full layout.
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = w == TVSIL_STATE ? t->stateImages : t->images;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(l);
        TreeChanged(h, *t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_SORTCHILDREN: {
        auto* item = reinterpret_cast<HTREEITEM>(l);
        TreeItem* p = IsRootHandle(item) ? &t->root : ValidTreeItem(*t, item);
        if (!p) return FALSE;
        SortChildren(p, w != 0);
        TreeChanged(h, *t);
        return TRUE;
    }
    case TVM_HITTEST:
        return reinterpret_cast<LRESULT>(HitTest(h, *t, reinterpret_cast<TVHITTESTINFO*>(l)));
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
        COLORREF& slot = msg == TVM_SETBKCOLOR ? t->back : t->fore;
        const COLORREF old = slot;
        // Passing CLR_NONE goes back to the system colour.
        slot = COLORREF(l);
        InvalidateRect(h, nullptr, TRUE);
        return LRESULT(old == kDefaultColor ? COLORREF(-1) : old);
    }
    case TVM_GETBKCOLOR:
        return LRESULT(t->back);
    case TVM_GETTEXTCOLOR:
        return LRESULT(t->fore);
    case TVM_GETEDITCONTROL:
        return 0;
    default:
        return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// Registers the window class while globals are initialised; the variable exists only to make the
// lambda run.
const bool s_treeRegistered = [] {
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK; without it a second click would arrive as another
    // WM_LBUTTONDOWN.
    ctl::RegisterControl(WC_TREEVIEW, &TreeProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui

// ---- CTreeCtrl -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state,
                                UINT stateMask, LPARAM param, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    // The mask decides which of the fields filled in below are read.
    is.item.mask = mask;
    is.item.pszText = const_cast<LPTSTR>(text);
    is.item.iImage = image;
    is.item.iSelectedImage = selectedImage;
    is.item.state = state;
    is.item.stateMask = stateMask;
    is.item.lParam = param;
    return InsertItem(&is);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    TVITEM v{};
    v.mask = TVIF_HANDLE | TVIF_CHILDREN;
    v.hItem = item;
    // May be a nonzero value other than 1, since I_CHILDRENCALLBACK is passed through; test it for
    // nonzero, not against TRUE.
    return GetItem(&v) ? BOOL(v.cChildren) : FALSE;
}

// Values whose bit is missing from the mask are ignored. With TVIF_TEXT set, a null text empties
// the item's text.
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM param) {
    TVITEM v{};
    v.mask = mask;
    v.hItem = item;
    v.pszText = const_cast<LPTSTR>(text);
    v.iImage = image;
    v.iSelectedImage = selectedImage;
    v.state = state;
    v.stateMask = stateMask;
    v.lParam = param;
    return SetItem(&v);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    // Grows the buffer until the whole text fits.
    for (int size = 256;; size *= 4) {
        std::vector<WCHAR> buffer(std::size_t(size), 0);
        TVITEM v{};
        v.mask = TVIF_HANDLE | TVIF_TEXT;
        v.hItem = item;
        v.pszText = buffer.data();
        v.cchTextMax = size;
        if (!GetItem(&v)) return CString();
        // A full buffer may hold cut text, so 255 characters in a buffer of 256 lead to another
        // try with 1024. Past 1 << 20 the result is taken as it is, which ends the loop.
        if (std::char_traits<WCHAR>::length(buffer.data()) < std::size_t(size - 1) || size > (1 << 20))
            return CString(buffer.data());
    }
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEM v{};
    v.mask = TVIF_HANDLE | TVIF_PARAM;
    v.hItem = item;
    // 0 also stands for an invalid item, so a stored 0 cannot be told from a failure.
    return GetItem(&v) ? DWORD_PTR(v.lParam) : 0;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    TVITEM v{};
    v.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    v.hItem = item;
    // On failure both output arguments keep the values they had.
    if (!GetItem(&v)) return FALSE;
    image = v.iImage;
    selectedImage = v.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    if (!rect) return FALSE;
    // The rectangle carries the handle in, as TVM_GETITEMRECT expects, so its former content is
    // lost even when the call fails.
    std::memcpy(rect, &item, sizeof item);
    return BOOL(SendMessage(TVM_GETITEMRECT, WPARAM(textOnly), reinterpret_cast<LPARAM>(rect)));
}

// A null list removes the current images. The return value stands for the list that was set
// before.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
    auto old = reinterpret_cast<HIMAGELIST>(SendMessage(
        TVM_SETIMAGELIST, WPARAM(kind), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr)));
    return CImageList::FromHandle(old);
}

HTREEITEM CTreeCtrl::HitTest(CPoint p, UINT* flags) const {
    TVHITTESTINFO info{p, 0, nullptr};
    HTREEITEM item = HitTest(&info);
    // The flags may be left out, but only they tell a hit on the label from one elsewhere in the
    // row.
    if (flags) *flags = info.flags;
    return item;
}
