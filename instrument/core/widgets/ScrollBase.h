// CScrollWnd: a plain child window that behaves as a scrolling view: a
// scrollable area larger than the window, bars shown only when needed,
// scrolling by line, page, thumb and wheel. CScrollBase is the container of
// the settings pages: it sizes the area from its children, moves them when it
// scrolls, passes scroll, command and hover messages to its parent, hands the
// release of a press and its closing to the numeric-entry controls inside it,
// and gives its children back to its parent when it goes.
#pragma once

#include <platform/ui.h>

// The framework's private messages: initial update of a view, and the
// question to the parent for the client rectangle left to a view.
constexpr UINT WM_SCROLLVIEW_INITIALUPDATE = 0x0364;
constexpr UINT WM_SCROLLVIEW_RECALCPARENT = 0x0368;

class CScrollWnd : public CWnd {
    DECLARE_DYNAMIC(CScrollWnd)
public:
    CScrollWnd();
    ~CScrollWnd() override = default;

    // Negative heights are made positive; a zero page becomes total / 10 and
    // a zero line page / 10.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = SIZE{0, 0}, const SIZE& line = SIZE{0, 0});
    // Public entry for the wheel messages a hosted page receives.
    BOOL OnMouseWheel(UINT keys, short delta, CPoint point);
    void ScrollToPosition(POINT p);
    CPoint GetScrollPosition() const;

    virtual void UpdateContent() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN); }
    virtual void PrepareDC(CDC*) {}
    virtual void OnInitialUpdate() { UpdateContent(); }
    virtual BOOL OnScroll(int bar, UINT code, UINT position, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(SIZE size, BOOL doScroll = TRUE);
    virtual void OnDraw(CDC*) {}

    void UpdateBars();
    // The bar sizes this view counts with: the system's plus 4 pixels, or
    // exactly the system's with a border.
    SIZE GetScrollBarSizes() const;
    // Lines a wheel notch scrolls (2; the desktop asks the system setting);
    // a negative value means a whole page per notch.
    static int WheelLinesPerNotch();

    COLORREF m_clrBk;
    int m_nMapMode = 0;
    SIZE m_sizeTotalLog{0, 0};
    SIZE m_sizeTotal{0, 0};
    SIZE m_sizePage{0, 0};
    SIZE m_sizeLine{0, 0};
    BOOL m_bInsideUpdate = FALSE;

protected:
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // Client size with the shown bars counted in; false when the bars would
    // not fit at all.
    bool GetTrueClientSize(SIZE& client, SIZE& bars);
    void ScrollToDevicePosition(POINT p);
    bool ScrollableNow(int bar) const;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnPaint();
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    DECLARE_MESSAGE_MAP()

private:
    void OnScrollMessage(int bar, UINT code, UINT pos, CScrollBar* control);
};

class CScrollBase : public CScrollWnd {
    DECLARE_DYNCREATE(CScrollBase)
public:
    CScrollBase();
    ~CScrollBase() override;

    // Scrollable height from the children: the lowest bottom edge + 2.
    void SetScrollWndSizes();

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    void OnInitialUpdate() override { UpdateContent(); }
    void OnDraw(CDC*) override {}

protected:
    // Gives every direct child to this window's parent.
    void HandChildrenToParent(int checkNumber);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
