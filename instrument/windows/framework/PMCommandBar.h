// CPMCommandBar: the command bar at the top of every measurement window. It
// knows which of its buttons are check buttons and reports the button under
// the pointer to its parent (WM_CHILD_HOVER). CMyToolTip: the one-line tip
// that names that button and hides itself 1.5 to 2 s after its last change.
#pragma once

#include <platform/ui.h>

#include <vector>

// One button of the bar as the hover hit test sees it.
struct HoverButton {
    int id = 0;           // command id, 0 = separator
    bool hidden = false;  // TBSTATE_HIDDEN
    int width = 0;        // TB_GETRECT width
};

// The button under x (toolbar client coordinates): its id (-1 for none and
// for a separator) and the x of its centre. Hidden buttons take no width;
// the first visible button starts at firstLeft.
struct HoverHit {
    int id = -1;
    int centre = 0;
};
HoverHit HitTestButtons(const std::vector<HoverButton>& buttons, int firstLeft, int x);

class CPMCommandBar : public CCommandBar {
    DECLARE_DYNAMIC(CPMCommandBar)
public:
    static constexpr int kMaxCheckButtons = 8;
    static constexpr int kSeparatorWidth = 6;

    CPMCommandBar() = default;

    void SetCheckButtons(int count, const UINT* ids);
    bool IsCheckButton(UINT id) const;
    // Buttons from the type-241 resource of the id, then its bitmap.
    bool LoadToolBar(UINT id);
    // Adds one button per id (0 = separator, check list = check button);
    // null ids give count blank buttons.
    bool SetButtons(const UINT* ids, int count);
    BOOL PreTranslateMessage(MSG* msg) override;

    // The buttons as the hit test sees them.
    std::vector<HoverButton> HoverButtons() const;

    // From now on the bar is at least `width` wide and grows, whenever a
    // button is shown or hidden, to the right edge of its last visible
    // button: a button shown is never cut off by the bar's edge.
    void FitToButtons(int width);
    // The right edge of the last visible button (bar client coordinates).
    int ButtonsRight() const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void Fit();

    int m_nMinWidth = 0;
    int m_nCheckCount = 0;
    UINT m_CheckIds[kMaxCheckButtons]{};
    LPARAM m_LastPos = 2147483647;
    DECLARE_MESSAGE_MAP()
};

class CMyToolTip : public CWnd {
public:
    static constexpr UINT kWindowId = 0x7000;
    static constexpr UINT kTimerId = 0x7005;
    static constexpr UINT kTimerMs = 500;
    static constexpr DWORD kHideAfterMs = 1500;

    void SetFont(CFont* font);
    void ShowMyToolTip(int id, const CString& text, int x, int y);
    void HideMyToolTip();

    int CurrentId() const { return m_nCurrentId; }
    const CString& Text() const { return m_Text; }
    DWORD ShownAt() const { return m_ShownAt; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);

private:
    int m_nCurrentId = -1;
    DWORD m_ShownAt = 0;
    CString m_Text;
    CFont* m_pFont = nullptr;
    UINT_PTR m_nTimer = 0;
    // The position of the last show request, shared by all tips.
    static int s_LastX;
    static int s_LastY;
    DECLARE_MESSAGE_MAP()
};
