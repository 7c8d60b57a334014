// CButton, CStatic, CEdit, CListBox, CComboBox and CScrollBar: thin CWnd
// wrappers that send the controls' messages (see controls.h).
#pragma once

#include <platform/controls.h>

class CButton : public CWnd {
    // Adds the run-time class information, which needs a matching IMPLEMENT_DYNAMIC(CButton, CWnd)
    // in one source file.
    DECLARE_DYNAMIC(CButton)
public:
    using CWnd::Create;  // the window's own Create stays callable
    // Hides the general Create by name and fixes the window class. The style goes through
    // unchanged, so WS_CHILD, WS_VISIBLE and the BS_ kind have to come from the caller.
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(u"BUTTON", caption, style, rect, parent, id);
    }
    int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
    // Unlike GetCheck, the result can combine several BST_ bits: 0x0009 is a checked button
    // (0x0001) that has the focus (0x0008). Mask it before comparing.
    UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, WPARAM(highlight)); }
    // The low 16 bits of a window style belong to the control class and the high 16 to the WS_
    // flags. The mask therefore keeps the BS_ bits up to BS_FLAT (0x8000) and drops WS_CHILD and
    // the like.
    UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Returns the handle that was set before. By the Win32 contract the button does not own its
    // bitmap, so the caller keeps the new one alive while it is shown and deletes the old one.
    HBITMAP SetBitmap(HBITMAP bitmap) {
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
    // Owner-drawn buttons: called through the parent's WM_DRAWITEM.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

protected:
    // Needs a matching BEGIN_MESSAGE_MAP block in a source file, even when it has no entries.
    DECLARE_MESSAGE_MAP()
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    using CWnd::Create;  // the window's own Create stays callable
    // The default id 0xFFFF is the customary one for labels that are never looked up by id. A
    // static that is to be found or to send notifications needs an id of its own.
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
        return CWnd::Create(u"STATIC", text, style, rect, parent, id);
    }
    HBITMAP SetBitmap(HBITMAP bitmap) {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
    // STM_SETICON takes the handle in WPARAM, while STM_SETIMAGE in SetBitmap takes the image type
    // there and the handle in LPARAM. The two argument layouts are not interchangeable.
    HICON SetIcon(HICON icon) {
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    using CWnd::Create;  // the window's own Create stays callable
    // The null caption creates the edit without initial text; set it afterwards.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(u"EDIT", nullptr, style, rect, parent, id);
    }
    // Packs the start into the low word and the end into the high word, so positions above 65535
    // do not fit. Use the two-argument overload for long texts.
    DWORD GetSel() const { return DWORD(SendMessage(EM_GETSEL)); }
    void GetSel(int& start, int& end) const {
        // The message writes 32-bit values through both pointers. Starting from zero gives an
        // empty selection at 0 if nothing is written.
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = int(s);
        end = int(e);
    }
    // Splits the layout that the packed GetSel returns: 0x00050002 selects from 2 up to 5. Each
    // half is unsigned, so this form covers positions 0 to 65535.
    void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(int(LOWORD(selection)), int(HIWORD(selection)), noScroll); }
    // A start of 0 with an end of -1 selects the whole text, and a start of -1 removes the
    // selection. The casts keep -1 as all bits set, which is what the message looks for.
    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
        // Setting the selection does not bring the caret into view by itself, hence the second
        // message. Pass noScroll to keep the visible part where it is.
        if (!noScroll) SendMessage(EM_SCROLLCARET);
    }
    // With the default canUndo the replacement cannot be undone by the user. When nothing is
    // selected, the text is inserted at the caret.
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE) {
        SendMessage(EM_REPLACESEL, WPARAM(canUndo), reinterpret_cast<LPARAM>(text));
    }
    // Sends the same message as SetLimitText, so whichever is called last wins. Zero asks for the
    // control's largest limit, not for an edit that accepts nothing.
    void LimitText(int chars = 0) { SendMessage(EM_LIMITTEXT, WPARAM(chars)); }
    void SetLimitText(UINT chars) { SendMessage(EM_LIMITTEXT, chars); }
    UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
    BOOL Undo() { return BOOL(SendMessage(EM_UNDO)); }
    BOOL CanUndo() const { return BOOL(SendMessage(EM_CANUNDO)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
    int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
    // The buffer's first WORD gives its size in characters; no terminator is added.
    int GetLine(int line, LPTSTR buffer) const {
        return int(SendMessage(EM_GETLINE, WPARAM(line), reinterpret_cast<LPARAM>(buffer)));
    }
    int GetLine(int line, LPTSTR buffer, int max) const {
        // Returns before touching the buffer, so a size of zero may come with a null pointer.
        if (max <= 0) return 0;
        // A single element has room only for the terminator, so the line is not requested at all.
        if (max == 1) {
            buffer[0] = 0;
            return 0;
        }
        // The size travels in the buffer's own first element, which the text then overwrites. It
        // is stored as one TCHAR, so max has to fit in that type.
        buffer[0] = TCHAR(max);
        const int n = GetLine(line, buffer);
        // For max 80 and a line of 12 characters, n is 12 and buffer[12] becomes the terminator.
        // With n of 0 this also wipes the size stored above. When n equals max there is no room
        // for a terminator, so the caller must go by the returned length.
        if (n < max) buffer[n] = 0;
        return n;
    }
    // The default -1 means the line that holds the caret.
    int LineIndex(int line = -1) const { return int(SendMessage(EM_LINEINDEX, WPARAM(line))); }
    int LineLength(int charIndex = -1) const { return int(SendMessage(EM_LINELENGTH, WPARAM(charIndex))); }
    int LineFromChar(int charIndex = -1) const { return int(SendMessage(EM_LINEFROMCHAR, WPARAM(charIndex))); }
    int GetFirstVisibleLine() const { return int(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, WPARAM(readOnly))); }
    BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, WPARAM(modified)); }
    void SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, WPARAM(ch)); }
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(u"LISTBOX", nullptr, style, rect, parent, id);
    }
    // Returns the new item's index, or LB_ERR or LB_ERRSPACE. With LBS_SORT the item need not be
    // the last, so use the returned index for SetItemData.
    int AddString(LPCTSTR text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    // An index of -1 appends. Unlike AddString, this does not sort, even with LBS_SORT.
    int InsertString(int index, LPCTSTR text) {
        return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
    }
    // Later items move down by one, so delete several items from the highest index to the lowest.
    int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
    // -1 clears the selection, and the message then returns LB_ERR although nothing failed.
    int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
    int GetSel(int index) const { return int(SendMessage(LB_GETSEL, WPARAM(index))); }
    // The buffer's size is not passed on, so it must hold GetTextLen(index) + 1 characters.
    int GetText(int index, LPTSTR buffer) const {
        return int(SendMessage(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
    }
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index))); }
    // Matches a prefix, while FindStringExact needs the whole text. The search begins after
    // startAfter and wraps around; -1 starts at the first item.
    int FindString(int startAfter, LPCTSTR text) const {
        return int(SendMessage(LB_FINDSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    int FindStringExact(int startAfter, LPCTSTR text) const {
        return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int startAfter, LPCTSTR text) {
        return int(SendMessage(LB_SELECTSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
    DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index))); }
    // Stores only the pointer value. The object stays with the caller, who must release it before
    // the item is deleted or the list is reset.
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    // A bad index gives LB_ERR cast to a pointer, that is all bits set and not null.
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }
    int GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
    int GetItemHeight(int index) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(index))); }
    int SetItemHeight(int index, UINT height) { return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(index), height)); }
    int GetItemRect(int index, LPRECT rect) const {
        return int(SendMessage(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
    }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(u"COMBOBOX", nullptr, style, rect, parent, id);
    }
    int AddString(LPCTSTR text) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, LPCTSTR text) {
        return int(SendMessage(CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
    // As with list boxes, the buffer must hold GetLBTextLen(index) + 1 characters.
    int GetLBText(int index, LPTSTR buffer) const {
        return int(SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
    }
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index))); }
    int FindString(int startAfter, LPCTSTR text) const {
        return int(SendMessage(CB_FINDSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    int FindStringExact(int startAfter, LPCTSTR text) const {
        return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int startAfter, LPCTSTR text) {
        return int(SendMessage(CB_SELECTSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
    DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(index))); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetTopIndex(int index) { return int(SendMessage(CB_SETTOPINDEX, WPARAM(index))); }
    int GetTopIndex() const { return int(SendMessage(CB_GETTOPINDEX)); }
    int SetDroppedWidth(UINT width) { return int(SendMessage(CB_SETDROPPEDWIDTH, width)); }
    int GetDroppedWidth() const { return int(SendMessage(CB_GETDROPPEDWIDTH)); }
    BOOL GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE)); }
    // Fills the rectangle in screen coordinates.
    void GetDroppedControlRect(LPRECT rect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, WPARAM(show)); }
    BOOL LimitText(int chars) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(chars))); }
    DWORD GetEditSel() const { return DWORD(SendMessage(CB_GETEDITSEL)); }
    // Both ends share one LPARAM, start low and end high: 2 and 5 give 0x00050002. The masks keep
    // a negative value inside its half, so an end of -1 becomes 0xFFFF and leaves the start
    // intact.
    BOOL SetEditSel(int start, int end) { return BOOL(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(unsigned(start) & 0xFFFF, unsigned(end) & 0xFFFF))); }
    int GetItemHeight(int index) const { return int(SendMessage(CB_GETITEMHEIGHT, WPARAM(index))); }
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(u"SCROLLBAR", nullptr, style, rect, parent, id);
    }
    // The leading :: is needed in these methods: inside the class the plain name finds the member,
    // which hides the free function. SB_CTL says that m_hWnd is the scroll bar itself.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void GetScrollRange(LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw); }
    // The caller fills cbSize and fMask here, unlike in GetScrollInfo. The result is the scroll
    // position, so 0 is an ordinary value.
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw); }
    // Overwrites the size and mask, so callers may pass a fresh structure. Only the fields chosen
    // by mask are filled in.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) {
        info->cbSize = sizeof(SCROLLINFO);
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, SB_CTL, info);
    }
    int GetScrollLimit();
    void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
};
