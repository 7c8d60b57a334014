// The tree control ("SysTreeView32"): items in a hierarchy with texts, images
// from an image list and item data, expanded and collapsed by the user or the
// program, one selected item. Messages, notifications and structures at the
// Windows values, and the CTreeCtrl wrapper.
#pragma once

#include <platform/imagelist.h>
#include <platform/wnd.h>

namespace q5 {
// Declared but never defined here, so code that holds an HTREEITEM can store, compare and pass it
// but cannot look inside. That also lets the TVI_ markers share the pointer type although no item
// stands behind them.
struct TreeItem;
} // namespace q5

using HTREEITEM = q5::TreeItem*;

#define WC_TREEVIEW u"SysTreeView32"

// The TVS_ bits lie in the low 16 bits of the window style, the half that Windows leaves to the
// control class, so they can be or'ed with WS_ bits such as WS_CHILD in the style given to Create.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOSCROLL = 0x2000;

// Places of an insertion and the root.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(~ULONG_PTR(0x10000) + 1);
// ~x + 1 is two's-complement negation, so this is -0xFFFF: 0xFFFF0001 with 32-bit pointers, and
// the same with the upper half all ones with 64-bit ones. TVI_ROOT ends in 0000, TVI_LAST in 0002
// and TVI_SORT in 0003. They are markers and must never be dereferenced. TVI_ROOT stands for a
// parent, the other three for a place among its children. They are inline const, not constexpr,
// because a constant expression may not contain reinterpret_cast.
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(~ULONG_PTR(0x0FFFF) + 1);
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(~ULONG_PTR(0x0FFFE) + 1);
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(~ULONG_PTR(0x0FFFD) + 1);

// Bits of the mask field: each names a part of the item structure that counts in a call. A field
// whose bit is absent is not part of the request, which is why the wrappers can pass 0 or null for
// it.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIF_INTEGRAL = 0x0080;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_EXPANDPARTIAL = 0x0080;
// This mask and the next cover multi-bit numbers, not flags. The overlay image index sits in bits
// 8 to 11 and the state image index in bits 12 to 15, so state image 2 is 2 << 12 = 0x2000. Pass
// the whole mask as stateMask when setting one, or bits of the old index stay mixed in.
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT TVIS_USERMASK = 0xF000;

// A special value for cChildren, so that field must not be read as a plain count without checking
// for it.
constexpr int I_CHILDRENCALLBACK = -1;

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
// Repeats the fields of TVITEMW in the same order and adds iIntegral at the end, which counts with
// TVIF_INTEGRAL. Keep the shared part identical: TVINSERTSTRUCTW overlays the two.
struct TVITEMEXW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
};
using TVITEM = TVITEMW;
using TVITEMEX = TVITEMEXW;
using LPTVITEMW = TVITEMW*;
using LPTVITEM = TVITEMW*;
using TV_ITEM = TVITEMW;

// hParent is an item or TVI_ROOT; hInsertAfter is a sibling or one of TVI_FIRST, TVI_LAST and
// TVI_SORT.
struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    // Both members begin with the same fields, so the common part can be read through either one.
    // A sender that fills only item leaves iIntegral unset, hence it may be read only when the
    // mask has TVIF_INTEGRAL.
    union {
        TVITEMEXW itemex;
        TVITEMW item;
    };
};
using TVINSERTSTRUCT = TVINSERTSTRUCTW;
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;
using LPTVINSERTSTRUCT = TVINSERTSTRUCTW*;
using TV_INSERTSTRUCT = TVINSERTSTRUCTW;

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
// Texts are UTF-16: the wide forms are the only ones.
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;
constexpr UINT TVM_INSERTITEM = TVM_INSERTITEMW;
constexpr UINT TVM_GETITEM = TVM_GETITEMW;
constexpr UINT TVM_SETITEM = TVM_SETITEMW;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND (1 | 2 = 3), so testing a code with & TVE_EXPAND also matches a
// toggle; compare the two low bits as a whole instead.
constexpr UINT TVE_TOGGLE = 0x0003;
// This flag and the next are modifiers: the first goes with TVE_EXPAND, the second with
// TVE_COLLAPSE, where it also drops the child items.
constexpr UINT TVE_EXPANDPARTIAL = 0x4000;
constexpr UINT TVE_COLLAPSERESET = 0x8000;

// Shared by two messages: TVM_GETNEXTITEM takes a relation to walk along, while TVM_SELECTITEM
// takes the caret, drop highlight or first visible code to say which role the item gets.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// Works out to 0x02 | 0x04 | 0x40 = 0x46. The indent, the expand button and the space right of the
// label are left out, so a hit on the button (0x10) gives 0 when tested against this mask.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

// How a selection changed (action of the selection notifications).
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// Notification codes count down from zero in unsigned arithmetic, where wrapping is well defined:
// TVN_FIRST is 4294966896 and TVN_SELCHANGEDW, 51 lower, is 4294966845. Compare them as UINT, as a
// signed code would read -451.
constexpr UINT TVN_FIRST = UINT(0) - 400;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGW;
constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDW;
constexpr UINT TVN_ITEMEXPANDING = TVN_ITEMEXPANDINGW;
constexpr UINT TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDW;
constexpr UINT TVN_DELETEITEM = TVN_DELETEITEMW;
constexpr UINT NM_RETURN = UINT(0) - 4;

// The selection, expansion and deletion notifications.
struct NMTREEVIEWW {
    // Stays first, so that the NMHDR pointer a WM_NOTIFY handler receives can be cast to the whole
    // structure.
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
using NMTREEVIEW = NMTREEVIEWW;
using LPNMTREEVIEWW = NMTREEVIEWW*;
using LPNMTREEVIEW = NMTREEVIEWW*;
using NM_TREEVIEW = NMTREEVIEWW;

#pragma pack(push, 1)
// Packed to single bytes, so flags follows the 16-bit key code without padding and may be
// misaligned. Read it by value through the structure; do not bind a UINT pointer or reference to
// it.
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
#pragma pack(pop)
using LPNMTVKEYDOWN = NMTVKEYDOWN*;

// Holds no state of its own: the inline methods turn their arguments into a message and cast the
// reply, so the window must exist before they are called. An HTREEITEM goes stale once its item is
// deleted.
class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TREEVIEW, nullptr, style, rect, parent, id);
    }
    HTREEITEM InsertItem(LPTVINSERTSTRUCT insert) {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(insert)));
    }
    // The general form: mask names the arguments that count. The two text overloads below end here
    // and pass 0 for what their masks leave out.
    HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM param, HTREEITEM parent, HTREEITEM after);
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
        return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
    }
    // A call such as InsertItem(text, 0, 0) picks this overload, since a literal 0 matches int
    // better than a pointer. To name a parent without images, pass a real HTREEITEM.
    HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST) {
        return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0,
                          parent, after);
    }
    BOOL DeleteItem(HTREEITEM item) {
        return BOOL(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    // TVI_ROOT as the item to delete stands for the whole tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL Expand(HTREEITEM item, UINT code) {
        return BOOL(SendMessage(TVM_EXPAND, WPARAM(code), reinterpret_cast<LPARAM>(item)));
    }

    // The relation travels in WPARAM and the item in LPARAM. The shortcuts below pass null where
    // the answer does not depend on a starting item, as for the root, the selection and the first
    // visible item.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_GETNEXTITEM, WPARAM(code), reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    BOOL ItemHasChildren(HTREEITEM item) const;

    // One message serves three jobs, chosen by code: selecting, scrolling an item to the top and
    // marking a drop target. Only TVGN_CARET changes what GetSelectedItem reports.
    BOOL Select(HTREEITEM item, UINT code) {
        return BOOL(SendMessage(TVM_SELECTITEM, WPARAM(code), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    BOOL EnsureVisible(HTREEITEM item) {
        return BOOL(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }

    // The caller sets hItem and mask first; for TVIF_TEXT it also supplies the buffer in pszText
    // and its size in characters in cchTextMax.
    BOOL GetItem(TVITEM* item) const {
        return BOOL(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(TVITEM* item) { return BOOL(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state,
                 UINT stateMask, LPARAM param);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCTSTR text) { return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0); }
    DWORD_PTR GetItemData(HTREEITEM item) const;
    // The mask holds TVIF_PARAM alone, so the null text and the zeros are fillers and do not clear
    // the item's text, images or state.
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data) {
        return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, LPARAM(data));
    }
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage) {
        return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
    }
    // Unlike the other item messages here, this one carries the item in WPARAM, because LPARAM is
    // taken by the mask.
    UINT GetItemState(HTREEITEM item, UINT mask) const {
        return UINT(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), LPARAM(mask)));
    }
    // mask says which bits to change and state gives their new values: (TVIS_BOLD, TVIS_BOLD)
    // makes an item bold, (0, TVIS_BOLD) makes it plain again, and the other bits stay.
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask) {
        return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
    }
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;

    UINT GetCount() const { return UINT(SendMessage(TVM_GETCOUNT)); }
    UINT GetVisibleCount() const { return UINT(SendMessage(TVM_GETVISIBLECOUNT)); }
    UINT GetIndent() const { return UINT(SendMessage(TVM_GETINDENT)); }
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, WPARAM(indent)); }
    SHORT GetItemHeight() const { return SHORT(SendMessage(TVM_GETITEMHEIGHT)); }
    SHORT SetItemHeight(SHORT height) { return SHORT(SendMessage(TVM_SETITEMHEIGHT, WPARAM(height))); }
    COLORREF SetBkColor(COLORREF color) { return COLORREF(SendMessage(TVM_SETBKCOLOR, 0, LPARAM(color))); }
    COLORREF GetBkColor() const { return COLORREF(SendMessage(TVM_GETBKCOLOR)); }
    COLORREF SetTextColor(COLORREF color) {
        return COLORREF(SendMessage(TVM_SETTEXTCOLOR, 0, LPARAM(color)));
    }
    COLORREF GetTextColor() const { return COLORREF(SendMessage(TVM_GETTEXTCOLOR)); }

    // kind is TVSIL_NORMAL for the item pictures or TVSIL_STATE for the state images; the two
    // lists are separate.
    CImageList* GetImageList(int kind) const {
        return CImageList::FromHandle(
            reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, WPARAM(kind))));
    }
    // Returns the list used before; the control never destroys a list.
    CImageList* SetImageList(CImageList* list, int kind);

    // flags may be null when the caller wants only the item; otherwise it receives TVHT_ bits.
    HTREEITEM HitTest(CPoint p, UINT* flags = nullptr) const;
    // info works both ways: the caller sets pt, in client coordinates, and the control fills in
    // flags and hItem.
    HTREEITEM HitTest(TVHITTESTINFO* info) const {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    BOOL SortChildren(HTREEITEM item) {
        return BOOL(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item)));
    }
};
