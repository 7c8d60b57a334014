// CSliderCtrl, CProgressCtrl and CTabCtrl: thin CWnd wrappers that send the
// common controls' messages (see commctrl.h).
#pragma once

#include <platform/commctrl.h>

// Gives typed methods to three common controls by turning each call into a window message and
// casting the result back. The classes declare no data members of their own: range, position and
// items live in the control, so getters ask it afresh each time. Create passes a fixed window
// class name to CWnd::Create, and the window must exist before the other methods are of use.
// Structures and rectangles travel as pointers in lParam, so they must stay valid until
// SendMessage returns.
class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(TRACKBAR_CLASS, nullptr, style, rect, parent, id);
    }
    int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
    // Sends two separate messages, so the pair is not one snapshot if the range changes in
    // between.
    void GetRange(int& minPos, int& maxPos) const {
        minPos = GetRangeMin();
        maxPos = GetRangeMax();
    }
    void SetRangeMin(int minPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, WPARAM(redraw), LPARAM(minPos)); }
    void SetRangeMax(int maxPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, WPARAM(redraw), LPARAM(maxPos)); }
    // The minimum is always sent without a redraw and only the maximum carries the caller's
    // choice, so one call asks for at most one repaint, after both ends are set.
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE) {
        SetRangeMin(minPos, FALSE);
        SetRangeMax(maxPos, redraw);
    }
    int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
    // Passes TRUE as the redraw flag, unlike the range setters, whose default is FALSE.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(pos)); }
    int GetPageSize() const { return int(SendMessage(TBM_GETPAGESIZE)); }
    int SetPageSize(int size) { return int(SendMessage(TBM_SETPAGESIZE, 0, LPARAM(size))); }
    int GetLineSize() const { return int(SendMessage(TBM_GETLINESIZE)); }
    int SetLineSize(int size) { return int(SendMessage(TBM_SETLINESIZE, 0, LPARAM(size))); }
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, WPARAM(freq)); }
    void GetThumbRect(LPRECT r) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(r)); }
    void GetChannelRect(LPRECT r) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(r)); }
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(PROGRESS_CLASS, nullptr, style, rect, parent, id);
    }
    // A negative short sign-extends when made unsigned, so each end is masked to its own 16 bits:
    // -10 becomes 0xFFF6, and with an upper end of 100 the packed value is 0x0064FFF6. Limits
    // beyond a short need SetRange32.
    void SetRange(short lower, short upper) {
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(unsigned(lower) & 0xFFFF, unsigned(upper) & 0xFFFF));
    }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }
    void GetRange(int& lower, int& upper) const {
        // Starts at zero so that both outputs have defined values even if the control fills
        // nothing in. The message's own result is ignored because the structure carries both ends.
        PBRANGE r{0, 0};
        SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
        lower = r.iLow;
        upper = r.iHigh;
    }
    int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
    int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
    // A negative delta passes through the unsigned WPARAM by wrapping and is a negative number
    // again once narrowed to int, so -5 moves the position back.
    int OffsetPos(int delta) { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
    int SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
    int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TABCONTROL, nullptr, style, rect, parent, id);
    }
    int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
    // The caller sets info->mask first to choose the fields wanted and, for text, supplies pszText
    // and cchTextMax.
    BOOL GetItem(int item, TCITEM* info) const {
        return BOOL(SendMessage(TCM_GETITEM, WPARAM(item), reinterpret_cast<LPARAM>(info)));
    }
    BOOL SetItem(int item, TCITEM* info) {
        return BOOL(SendMessage(TCM_SETITEM, WPARAM(item), reinterpret_cast<LPARAM>(info)));
    }
    LONG InsertItem(int item, TCITEM* info) {
        return LONG(SendMessage(TCM_INSERTITEM, WPARAM(item), reinterpret_cast<LPARAM>(info)));
    }
    // The image and parameter zeros are only fillers: the mask names TCIF_TEXT alone.
    LONG InsertItem(int item, LPCTSTR text) { return InsertItem(TCIF_TEXT, item, text, 0, 0); }
    LONG InsertItem(UINT mask, int item, LPCTSTR text, int image, LPARAM param) {
        // The const_cast is needed because TCITEM uses one non-const pointer for both setting and
        // reading text. The buffer size stays 0 as text is only handed in, and the local structure
        // is enough since SendMessage returns after the message is handled.
        TCITEM t{mask, 0, 0, const_cast<LPTSTR>(text), 0, image, param};
        return InsertItem(item, &t);
    }
    BOOL DeleteItem(int item) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(item))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
    int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
    int SetCurSel(int item) { return int(SendMessage(TCM_SETCURSEL, WPARAM(item))); }
    int GetCurFocus() const { return int(SendMessage(TCM_GETCURFOCUS)); }
    void SetCurFocus(int item) { SendMessage(TCM_SETCURFOCUS, WPARAM(item)); }
    BOOL GetItemRect(int item, LPRECT r) const {
        return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(r)));
    }
    // Changes the rectangle in place: TRUE turns a display area into the window rectangle that
    // encloses it, FALSE goes the other way.
    void AdjustRect(BOOL larger, LPRECT r) { SendMessage(TCM_ADJUSTRECT, WPARAM(larger), reinterpret_cast<LPARAM>(r)); }
    // The caller fills info->pt; the result is the tab's index or -1, and info->flags receives the
    // TCHT_ bits.
    int HitTest(TCHITTESTINFO* info) const { return int(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
};
