// The tree control driven by the program and by injected input: the item
// structure and its walks, expansion and selection with their notifications
// (also reflected to a CTreeCtrl that re-lists an opened item, as lazy
// folder trees do), hit testing, scrolling and painting.
#include "control_fixture.h"

#include <platform/ui.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using q5::test::Pump;

// One WM_NOTIFY flattened to plain values, because the notification structure is only good during
// the call. The handles may name items deleted since, so tests compare them and never look inside.
struct TreeEvent {
    UINT code;
    UINT action;
    HTREEITEM oldItem;
    HTREEITEM newItem;
    UINT newState;
};

// Kept in order of arrival. Make and Fill clear it at their end, so a test starts without the
// events of creating and filling the tree.
std::vector<TreeEvent> g_treeHeard;
UINT g_refuse = 0; // a notification code the parent answers TRUE

// Logs every notification sent to the parent and answers it. The entry is made before the answer,
// so a step the parent refuses is still in the log.
LRESULT CALLBACK TreeParent(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NOTIFY) {
        const auto* n = reinterpret_cast<const NMHDR*>(l);
        TreeEvent e{n->code, 0, nullptr, nullptr, 0};
        // Only codes that carry an NMTREEVIEW may be cast to it; the others come with smaller
        // structures, and reading tree fields from them would run past their end.
        if (n->code == TVN_SELCHANGING || n->code == TVN_SELCHANGED || n->code == TVN_ITEMEXPANDING ||
            n->code == TVN_ITEMEXPANDED || n->code == TVN_DELETEITEM) {
            const auto* tv = reinterpret_cast<const NMTREEVIEW*>(l);
            e = TreeEvent{n->code, tv->action, tv->itemOld.hItem, tv->itemNew.hItem, tv->itemNew.state};
        }
        g_treeHeard.push_back(e);
        // TRUE to TVN_ITEMEXPANDING or TVN_SELCHANGING forbids the step. Only one code can be
        // refused at a time.
        return n->code == g_refuse ? TRUE : 0;
    }
    return DefWindowProc(h, msg, w, l);
}

// Notification codes heard, without focus and click chatter.
std::vector<UINT> Codes() {
    // NM_DBLCLK is deliberately let through, since the double click test checks its place among
    // the other codes.
    std::vector<UINT> out;
    for (const TreeEvent& e : g_treeHeard)
        if (e.code != NM_SETFOCUS && e.code != NM_KILLFOCUS && e.code != NM_CLICK && e.code != TVN_KEYDOWN)
            out.push_back(e.code);
    return out;
}

// Searches from the newest event back and gives null when the code was not heard. The pointer goes
// into g_treeHeard, so the next event or clear() makes it invalid.
const TreeEvent* Last(UINT code) {
    for (auto it = g_treeHeard.rbegin(); it != g_treeHeard.rend(); ++it)
        if (it->code == code) return &*it;
    return nullptr;
}

// The parent is a borderless popup at 0,0, so its client coordinates are screen coordinates and a
// point of the tree is on the screen at kX + x, kY + y.
constexpr int kX = 10, kY = 10; // the tree's place on the screen
// Row n starts at n * kRow and its middle is 9 pixels lower: 9, 27, 45 for the first three rows.
constexpr int kRow = 18;        // 16-pixel test font + 2
// TVS_LINESATROOT matters here: without it root items have no indent and no button to click.
constexpr DWORD kStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;

// SetUp makes only the parent and the font. A test calls Make with the style and height it needs,
// then Fill if it wants the standard four items; Make has to come first.
class TreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TreeParent;
        wc.lpszClassName = u"Q5TreeParent";
        RegisterClass(&wc);
    }
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        g_treeHeard.clear();
        g_refuse = 0;
        m_font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        m_parent = CreateWindowEx(0, u"Q5TreeParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(m_parent);
    }
    void TearDown() override {
        // A test that works with a tree of its own never creates m_tree. The font is deleted last,
        // after the windows that were told to draw with it.
        if (m_tree.m_hWnd) m_tree.DestroyWindow();
        DestroyWindow(m_parent);
        Pump();
        DeleteObject(m_font);
    }
    // A failed ASSERT_TRUE in here leaves only Make, not the calling test. The default height of
    // 200 holds eleven whole rows.
    void Make(DWORD style = kStyle, int height = 200) {
        ASSERT_TRUE(m_tree.Create(WS_CHILD | WS_VISIBLE | style, CRect(kX, kY, kX + 200, kY + height),
                                  CWnd::FromHandle(m_parent), 5));
        m_tree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        Pump();
        g_treeHeard.clear();
    }
    // Root "A" (children "A1", "A2") and root "B".
    void Fill() {
        // Items are appended in call order and A stays closed, so the visible rows are A and B.
        // With A open they are A, A1, A2, B on rows 0 to 3.
        a = m_tree.InsertItem(u"A");
        a1 = m_tree.InsertItem(u"A1", a);
        a2 = m_tree.InsertItem(u"A2", a);
        b = m_tree.InsertItem(u"B");
        g_treeHeard.clear();
    }
    // Clicks at client coordinates of the tree.
    void ClickAt(int x, int y, bool twice = false) {
        // A double click arrives as a full single click, then WM_LBUTTONDBLCLK in place of the
        // second press, then a release. The first click therefore takes effect before the double
        // click is seen.
        q5::ui::InjectClick(kX + x, kY + y);
        if (twice) {
            q5::ui::InjectMouse(WM_LBUTTONDBLCLK, kX + x, kY + y, MK_LBUTTON);
            q5::ui::InjectMouse(WM_LBUTTONUP, kX + x, kY + y);
        }
        Pump();
    }
    // Keys go to the window with the focus, so the tree must have been clicked or given the focus
    // before.
    void Key(UINT vk) {
        q5::ui::InjectKey(vk, true);
        q5::ui::InjectKey(vk, false);
        Pump();
    }
    std::u16string Text(HTREEITEM i) { return std::u16string(m_tree.GetItemText(i).GetString()); }

    HWND m_parent = nullptr;
    HFONT m_font = nullptr;
    CTreeCtrl m_tree;
    HTREEITEM a = nullptr, a1 = nullptr, a2 = nullptr, b = nullptr;
};

TEST_F(TreeTest, InsertWalkItemFieldsAndDelete) {
    Make();
    // Image 3, selected image 4, no state, item data 77; each is read back below.
    HTREEITEM c = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, u"c", 3, 4, 0,
                                    0, 77, TVI_ROOT, TVI_LAST);
    // Goes in front of c, and "after" is then put directly behind it, which gives first, after, c.
    HTREEITEM first = m_tree.InsertItem(u"first", TVI_ROOT, TVI_FIRST);
    HTREEITEM after = m_tree.InsertItem(u"after", TVI_ROOT, first);
    // The sort ignores case: by character code Beta and Gamma would come before alpha.
    for (const char16_t* s : {u"delta", u"Beta", u"alpha", u"Gamma"})
        m_tree.InsertItem(s, c, TVI_SORT);
    std::vector<std::u16string> roots, kids;
    for (HTREEITEM i = m_tree.GetRootItem(); i; i = m_tree.GetNextSiblingItem(i))
        roots.push_back(Text(i));
    for (HTREEITEM i = m_tree.GetChildItem(c); i; i = m_tree.GetNextSiblingItem(i)) {
        kids.push_back(Text(i));
        EXPECT_EQ(m_tree.GetParentItem(i), c);
    }
    EXPECT_EQ(roots, (std::vector<std::u16string>{u"first", u"after", u"c"}));
    EXPECT_EQ(kids, (std::vector<std::u16string>{u"alpha", u"Beta", u"delta", u"Gamma"}));
    EXPECT_EQ(m_tree.GetParentItem(c), nullptr);
    EXPECT_EQ(m_tree.GetPrevSiblingItem(after), first);
    EXPECT_EQ(m_tree.GetChildItem(TVI_ROOT), first);
    // Three roots and four children.
    EXPECT_EQ(m_tree.GetCount(), 7u);
    EXPECT_TRUE(m_tree.ItemHasChildren(c));
    EXPECT_FALSE(m_tree.ItemHasChildren(first));

    int image = -1, selected = -1;
    ASSERT_TRUE(m_tree.GetItemImage(c, image, selected));
    EXPECT_EQ(image, 3);
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(m_tree.GetItemData(c), 77u);
    EXPECT_TRUE(m_tree.SetItemData(c, 78));
    EXPECT_EQ(m_tree.GetItemData(c), 78u);
    EXPECT_TRUE(m_tree.SetItemText(c, u"renamed"));
    EXPECT_EQ(Text(c), u"renamed");
    const std::u16string longText(600, u'x'); // longer than one read buffer
    m_tree.SetItemText(first, longText.c_str());
    EXPECT_EQ(Text(first), longText);

    // A subtree goes with every item reported; its handles are then refused.
    g_treeHeard.clear();
    // Taken before the delete, to have a handle that is stale afterwards.
    HTREEITEM gone = m_tree.GetChildItem(c);
    EXPECT_TRUE(m_tree.DeleteItem(c));
    // c and its four children, and nothing else: no item was selected, so no selection change is
    // mixed in.
    EXPECT_EQ(Codes(), std::vector<UINT>(5, TVN_DELETEITEM));
    EXPECT_EQ(m_tree.GetCount(), 2u);
    // A stale handle must be turned down by each kind of call: FALSE here, then an empty text,
    // then no new item.
    EXPECT_FALSE(m_tree.DeleteItem(gone));
    EXPECT_EQ(m_tree.GetItemText(gone), CString());
    EXPECT_EQ(m_tree.InsertItem(u"orphan", gone), nullptr);
    EXPECT_TRUE(m_tree.DeleteAllItems());
    EXPECT_EQ(m_tree.GetCount(), 0u);
    EXPECT_EQ(m_tree.GetRootItem(), nullptr);
}

TEST_F(TreeTest, HitTestFindsTheAreasOfARow) {
    Make();
    CImageList images;
    // No picture is ever added; the 16-pixel width of the list is enough to open the icon column
    // in each row.
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1));
    m_tree.SetImageList(&images, TVSIL_NORMAL);
    Fill();
    // Root rows: indent 19, the button centred at x 10, the image at 19..35, the label from 38.
    struct Case {
        // A null item means that the point hits no row. B has no children, so x 10 is button on A
        // but indent on B. The two rows end at y 36: y 54 is empty space inside the tree, y 250 is
        // below its 200 pixels.
        int x, y;
        UINT flags;
        HTREEITEM* item;
    } cases[] = {
        {10, 9, TVHT_ONITEMBUTTON, &a},        {2, 9, TVHT_ONITEMINDENT, &a},
        {20, 9, TVHT_ONITEMICON, &a},          {40, kRow + 9, TVHT_ONITEMLABEL, &b},
        {190, 9, TVHT_ONITEMRIGHT, &a},        {10, kRow + 9, TVHT_ONITEMINDENT, &b},
        {10, 3 * kRow, TVHT_NOWHERE, nullptr}, {-1, 9, TVHT_TOLEFT, nullptr},
        {10, 250, TVHT_BELOW, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        UINT flags = 0;
        EXPECT_EQ(m_tree.HitTest(CPoint(c.x, c.y), &flags), c.item ? *c.item : nullptr);
        // Compared whole, not by bit, so a point must report exactly one area.
        EXPECT_EQ(flags, c.flags);
    }
    RECT r{};
    // TRUE asks for the label alone, so the left edge is 19 indent + 16 image + 3 gap = 38 and not
    // the start of the row.
    ASSERT_TRUE(m_tree.GetItemRect(b, &r, TRUE));
    EXPECT_EQ(r.left, 38);
    EXPECT_EQ(r.top, kRow);
    EXPECT_FALSE(m_tree.GetItemRect(a1, &r, TRUE)); // inside a collapsed item
    // m_tree outlives the local image list, so it has to let go of it before the test returns.
    m_tree.SetImageList(nullptr, TVSIL_NORMAL);
}

TEST_F(TreeTest, UserExpandsAndCollapsesWithClicksAndKeys) {
    Make();
    Fill();
    ClickAt(10, 9); // the button of A
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
    // Points into the log, so it may be used only until the clear() further down.
    const TreeEvent* e = Last(TVN_ITEMEXPANDED);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->newItem, a);
    EXPECT_EQ(e->action, TVE_EXPAND);
    EXPECT_TRUE(e->newState & TVIS_EXPANDED);
    EXPECT_EQ(m_tree.GetNextVisibleItem(a), a1);
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr); // the button does not select

    // Select A2, then collapse A: the selection moves up to A.
    ClickAt(45, 2 * kRow + 9);
    // A2 is on row 2, so its middle is y 2 * 18 + 9 = 45; x 45 is past the two indents of 19.
    EXPECT_EQ(m_tree.GetSelectedItem(), a2);
    g_treeHeard.clear();
    ClickAt(10, 9);
    // The selection moves between the two expansion codes: A2 is about to be hidden, and the
    // closing is reported as done only once A is selected.
    EXPECT_EQ(Codes(),
              (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDED}));
    EXPECT_EQ(m_tree.GetSelectedItem(), a);
    EXPECT_EQ(m_tree.GetItemState(a, TVIS_EXPANDED), 0u);
    EXPECT_EQ(m_tree.GetNextVisibleItem(a), b);

    // Keys: right opens, right again goes to the first child, left goes up, left closes, + and - too.
    struct Step {
        // The rows form one sequence: each key acts on the state the row before it left, so they
        // can't be reordered. "expanded" is the state of A, whichever item is selected.
        UINT vk;
        HTREEITEM* selected;
        bool expanded;
        std::vector<UINT> codes;
    } steps[] = {
        {VK_RIGHT, &a, true, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {VK_RIGHT, &a1, true, {TVN_SELCHANGING, TVN_SELCHANGED}},
        {VK_DOWN, &a2, true, {TVN_SELCHANGING, TVN_SELCHANGED}},
        {VK_LEFT, &a, true, {TVN_SELCHANGING, TVN_SELCHANGED}},
        {VK_LEFT, &a, false, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {0x6B /* + */, &a, true, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {0x6D /* - */, &a, false, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {VK_END, &b, false, {TVN_SELCHANGING, TVN_SELCHANGED}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.vk);
        g_treeHeard.clear();
        Key(s.vk);
        EXPECT_EQ(m_tree.GetSelectedItem(), *s.selected);
        EXPECT_EQ(m_tree.GetItemState(a, TVIS_EXPANDED) != 0, s.expanded);
        EXPECT_EQ(Codes(), s.codes);
        // The log was cleared for this step, so a change found here belongs to this key; steps
        // that only open or close have none.
        if (const TreeEvent* sel = Last(TVN_SELCHANGED)) {
            EXPECT_EQ(sel->action, TVC_BYKEYBOARD);
        }
    }

    // A double click on a label opens the item and selects it.
    g_treeHeard.clear();
    // The last key left the selection on B, so the first click of the pair selects A. That is why
    // the selection codes come before NM_DBLCLK and the expansion after it.
    ClickAt(25, 9, true);
    EXPECT_EQ(m_tree.GetSelectedItem(), a);
    EXPECT_TRUE(m_tree.GetItemState(a, TVIS_EXPANDED));
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED, NM_DBLCLK, TVN_ITEMEXPANDING,
                                          TVN_ITEMEXPANDED}));
    EXPECT_EQ(Last(TVN_SELCHANGED)->action, TVC_BYMOUSE);
}

TEST_F(TreeTest, ProgramExpandNotifiesUntilExpandedOnceAndResetStartsAgain) {
    Make();
    Fill();
    // Also one sequence on A. "result" tells whether the call changed anything, so opening an open
    // item gives FALSE.
    struct Step {
        UINT code;
        BOOL result;
        bool expanded;
        std::vector<UINT> heard;
    } steps[] = {
        {TVE_EXPAND, TRUE, true, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {TVE_EXPAND, FALSE, true, {}},   // already open
        {TVE_COLLAPSE, TRUE, false, {}}, // opened once: no more notifications
        {TVE_TOGGLE, TRUE, true, {}},
        {TVE_COLLAPSE | TVE_COLLAPSERESET, TRUE, false, {TVN_DELETEITEM, TVN_DELETEITEM}},
        {TVE_EXPAND, FALSE, false, {}}, // no children left
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        g_treeHeard.clear();
        EXPECT_EQ(m_tree.Expand(a, s.code), s.result);
        EXPECT_EQ(m_tree.GetItemState(a, TVIS_EXPANDED) != 0, s.expanded);
        // The reset row hears two deletions, A1 and A2, but no expansion codes, because A had been
        // opened before.
        EXPECT_EQ(Codes(), s.heard);
    }
    EXPECT_EQ(m_tree.GetChildItem(a), nullptr);
    // An item without children can't be opened, so A needs a new one before the next check.
    m_tree.InsertItem(u"again", a);
    g_treeHeard.clear();
    EXPECT_TRUE(m_tree.Expand(a, TVE_EXPAND)); // the reset cleared "expanded once"
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));

    // The parent may refuse an expansion, and a selection change.
    m_tree.InsertItem(u"B1", b);
    // B was just given a child, so the refusal is the only thing that can stop it from opening.
    g_refuse = TVN_ITEMEXPANDING;
    EXPECT_FALSE(m_tree.Expand(b, TVE_EXPAND));
    EXPECT_EQ(m_tree.GetItemState(b, TVIS_EXPANDED), 0u);
    // This replaces the refusal of the expansion. Nothing was selected before, so a refused
    // selection leaves null.
    g_refuse = TVN_SELCHANGING;
    EXPECT_FALSE(m_tree.SelectItem(b));
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
    EXPECT_FALSE(m_tree.Expand(nullptr, TVE_EXPAND));
}

TEST_F(TreeTest, SelectingAHiddenItemOpensItsParentsAndDeletingTheSelectionMovesIt) {
    Make();
    Fill();
    // A is still closed after Fill, so A2 can only be shown selected if its parent is opened too.
    EXPECT_TRUE(m_tree.SelectItem(a2));
    EXPECT_TRUE(m_tree.GetItemState(a, TVIS_EXPANDED));
    EXPECT_EQ(m_tree.GetItemState(a2, TVIS_SELECTED), TVIS_SELECTED);
    const TreeEvent* sel = Last(TVN_SELCHANGED);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->newItem, a2);
    // TVC_UNKNOWN marks a change made by the program, as against TVC_BYMOUSE and TVC_BYKEYBOARD.
    EXPECT_EQ(sel->action, TVC_UNKNOWN);
    struct Case {
        // Each row deletes the item the row before moved the selection to: A2 leaves A1, A1 was
        // the last child and leaves A, and A has only B beside it.
        HTREEITEM* gone;
        HTREEITEM* next;
    } cases[] = {{&a2, &a1}, {&a1, &a}, {&a, &b}}; // previous sibling, parent, next sibling
    for (const Case& c : cases) {
        if (c.gone == &a) m_tree.SelectItem(a);
        // Cleared so that the change found below was caused by this deletion.
        g_treeHeard.clear();
        EXPECT_TRUE(m_tree.DeleteItem(*c.gone));
        EXPECT_EQ(m_tree.GetSelectedItem(), *c.next);
        ASSERT_NE(Last(TVN_SELCHANGED), nullptr);
        EXPECT_EQ(Last(TVN_SELCHANGED)->newItem, *c.next);
    }
}

// A tree that re-lists an opened item from inside the reflected notification,
// with drawing stopped meanwhile, and empties a closed one, as lazy folder trees do.
class CLazyTree : public CTreeCtrl {
public:
    // Item data that marks a folder with nothing in it. Listed children get 0 to 2, so they can't
    // be mistaken for one.
    static constexpr LPARAM kEmptyFolder = 99;
    int listings = 0;
    std::vector<HTREEITEM> selections;
    // Runs while the control is still in the middle of opening or closing the item, so the control
    // must cope with children, or the item itself, being gone on return.
    void OnExpanded(NMHDR* n, LRESULT* r) {
        const auto* tv = reinterpret_cast<NMTREEVIEW*>(n);
        HTREEITEM item = tv->itemNew.hItem;
        *r = 0;
        // This way out comes before SetRedraw(FALSE), so drawing is never left turned off.
        if (tv->itemNew.lParam == kEmptyFolder) {
            DeleteItem(item); // nothing to list: the item itself goes
            return;
        }
        SetRedraw(FALSE);
        for (HTREEITEM c = GetChildItem(item); c;) {
            // Fetched before the delete, since a deleted item can't be asked for its sibling.
            HTREEITEM next = GetNextSiblingItem(c);
            DeleteItem(c);
            c = next;
        }
        // The same code reports opening and closing, and only the state tells them apart. The
        // children are already gone in both cases, so listings never pile up.
        if (tv->itemNew.state & TVIS_EXPANDED) {
            ++listings;
            for (int i = 0; i < 3; ++i)
                InsertItem(TVIF_TEXT | TVIF_PARAM, u"sub", 0, 0, 0, 0, i, item, TVI_LAST);
        } else {
            InsertItem(u"", item); // a placeholder keeps the button
        }
        SetRedraw(TRUE);
    }
    void OnSelChanged(NMHDR* n, LRESULT* r) {
        selections.push_back(reinterpret_cast<NMTREEVIEW*>(n)->itemNew.hItem);
        *r = 0;
    }
    DECLARE_MESSAGE_MAP()
};
// Sends the notifications that the parent gets back to the tree's own handlers.
BEGIN_MESSAGE_MAP(CLazyTree, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, &CLazyTree::OnExpanded)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, &CLazyTree::OnSelChanged)
END_MESSAGE_MAP()

TEST_F(TreeTest, ReflectedNotificationsRelistAnOpenedItem) {
    CWnd host; // reflection is the work of the parent's window object
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    CLazyTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | kStyle, CRect(kX, kY, kX + 200, kY + 200), &host, 6));
    tree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    HTREEITEM root = tree.InsertItem(u"root");
    // An empty child gives root a button, so it can be clicked open before anything is listed.
    tree.InsertItem(u"", root);
    Pump();
    // Unlike opening by the program, opening by a click is notified every time, so the second
    // round must list again.
    for (int round = 1; round <= 2; ++round) {
        q5::ui::InjectClick(kX + 10, kY + 9); // open
        Pump();
        EXPECT_EQ(tree.listings, round);
        EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED));
        int count = 0;
        // Data 0, 1, 2 in order shows that these are the new children, with no placeholder or
        // older listing left.
        for (HTREEITEM c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c))
            EXPECT_EQ(tree.GetItemData(c), DWORD_PTR(count++));
        EXPECT_EQ(count, 3);
        EXPECT_EQ(tree.GetNextVisibleItem(root), tree.GetChildItem(root));
        q5::ui::InjectClick(kX + 10, kY + 9); // close: one placeholder again
        Pump();
        EXPECT_EQ(tree.GetCount(), 2u);
    }
    q5::ui::InjectClick(kX + 25, kY + 9);
    Pump();
    // One entry only: the four clicks on the button and the re-listing did not touch the
    // selection.
    EXPECT_EQ(tree.selections, std::vector<HTREEITEM>{root});

    // A selected item that deletes itself when opened: the selection moves on.
    HTREEITEM empty = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, u"empty", 0, 0, 0, 0, CLazyTree::kEmptyFolder,
                                      TVI_ROOT, TVI_LAST);
    // Again a placeholder, so that the item has a button.
    tree.InsertItem(u"", empty);
    tree.SelectItem(empty);
    Pump();
    // Root is closed, so "empty" is on row 1, at y 18 + 9 = 27. Opening it makes OnExpanded delete
    // it with its placeholder, which leaves root and root's placeholder.
    q5::ui::InjectClick(kX + 10, kY + kRow + 9);
    Pump();
    EXPECT_EQ(tree.GetCount(), 2u);
    EXPECT_EQ(tree.GetSelectedItem(), root);
    EXPECT_EQ(tree.selections.back(), root);
    // Takes the tree's window with it while both window objects still exist.
    host.DestroyWindow();
}

TEST_F(TreeTest, ManyItemsScrollToKeepTheSelectionInView) {
    Make(kStyle, 100); // five whole rows
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 30; ++i) {
        CString text;
        text.Format(u"item %d", i);
        items.push_back(m_tree.InsertItem(text));
    }
    Pump();
    EXPECT_EQ(m_tree.GetVisibleCount(), 5u);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(m_tree.m_hWnd, SB_VERT, &si));
    // Positions count items from 0, so 30 items end at 29. With a page of 5 the highest first row
    // is 29 - 5 + 1 = 25.
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(si.nPage, 5u);
    EXPECT_TRUE(m_tree.GetStyle() & WS_VSCROLL);

    m_tree.SetFocus();
    Key(VK_END);
    EXPECT_EQ(m_tree.GetSelectedItem(), items.back());
    // Item 29 is on the last whole row, so the view is 25 to 29.
    EXPECT_EQ(m_tree.GetFirstVisibleItem(), items[25]);
    Key(VK_HOME);
    EXPECT_EQ(m_tree.GetFirstVisibleItem(), items[0]);
    EXPECT_TRUE(m_tree.EnsureVisible(items[12]));
    // Scrolls no further than needed: the view was 0 to 4, and item 12 comes in on the bottom row,
    // so the top is 12 - 4 = 8.
    EXPECT_EQ(m_tree.GetFirstVisibleItem(), items[8]);
    m_tree.SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(m_tree.GetFirstVisibleItem(), items[7]);
    m_tree.SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(m_tree.GetFirstVisibleItem(), items[25]);
    UINT flags = 0;
    // The top row of the window is now item 25, so hit testing has to add the scroll position.
    EXPECT_EQ(m_tree.HitTest(CPoint(60, 9), &flags), items[25]);

    // Without redraw nothing is laid out; turning it back on catches up.
    m_tree.SetRedraw(FALSE);
    m_tree.DeleteAllItems();
    for (int i = 0; i < 3; ++i)
        m_tree.InsertItem(u"x");
    m_tree.SetRedraw(TRUE);
    Pump();
    // Three items fit into five rows, so the bar goes, and the old position of 25 must not
    // survive.
    EXPECT_FALSE(m_tree.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(m_tree.GetFirstVisibleItem(), m_tree.GetRootItem());
}

TEST_F(TreeTest, PaintsImagesButtonsAndTheSelection) {
    // Without TVS_SHOWSELALWAYS the selection would not be drawn once the focus is gone, and the
    // last colour check needs it.
    Make(kStyle | TVS_SHOWSELALWAYS);
    // Two 16-pixel images side by side: red on the left is image 0, blue on the right is image 1.
    q5::Raster strip(32, 16, q5::PixelFromColor(RGB(200, 0, 0)));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            strip.Set(x, y, q5::PixelFromColor(RGB(0, 0, 200)));
    HBITMAP bm = CreateBitmapFromRaster(strip);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1));
    // The return value is the index of the first image added. The mask colour does not occur in
    // the strip, so no pixel turns transparent.
    ASSERT_EQ(ImageList_AddMasked(images, bm, RGB(255, 0, 255)), 0);
    // The image list keeps its own copy of the pixels, so the bitmap can go at once.
    DeleteObject(bm);
    EXPECT_EQ(m_tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
    EXPECT_EQ(m_tree.GetImageList(TVSIL_NORMAL)->GetSafeHandle(), images.GetSafeHandle());
    HTREEITEM x = m_tree.InsertItem(u"xx", 0, 1);
    // Gives x a button. x stays closed, so y is on row 1.
    m_tree.InsertItem(u"child", 0, 1, x);
    HTREEITEM y = m_tree.InsertItem(u"yy", 0, 1);
    m_tree.SelectItem(y);
    m_tree.SetFocus();
    Pump();
    auto screen = q5::ui::GetScreen();
    // Takes tree coordinates and drops the top byte of the pixel before comparing. The same screen
    // object is read again after the focus moves, so it has to show later painting too.
    auto at = [&](int px, int py) { return q5::ColorFromPixel(screen->Get(kX + px, kY + py) & 0xFFFFFF); };
    EXPECT_EQ(at(25, 8), RGB(200, 0, 0));        // image of the unselected row
    EXPECT_EQ(at(25, kRow + 8), RGB(0, 0, 200)); // selected image of the selected row
    // One pixel inside the label, which starts at x 38, and near the top of the row, so it hits
    // the background and not a letter.
    EXPECT_EQ(at(39, kRow + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(at(10, 9), GetSysColor(COLOR_WINDOWTEXT)); // the plus of x: its bar crosses the centre
    // One pixel above the centre: only the upright stroke reaches it, which tells a plus from a
    // minus.
    EXPECT_EQ(at(10, 8), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(at(10, kRow + 9), GetSysColor(COLOR_BTNSHADOW)); // y has no button: the line ends there
    SetFocus(m_parent);
    Pump();
    EXPECT_EQ(at(39, kRow + 1), GetSysColor(COLOR_BTNFACE)); // kept, dimmed, without focus
    // As in the hit test, the tree lives longer than the local image list.
    m_tree.SetImageList(nullptr, TVSIL_NORMAL);
}

} // namespace
