// What the control procedures share: per-window state, notifications to the
// parent, colours from the parent, the font, and the class registration.
#pragma once

#include <platform/controls.h>
#include <platform/menu.h>

#include "wm.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace q5::ui::ctl {

// The state of each window of a control class; made at WM_NCCREATE, dropped
// at WM_NCDESTROY. A control's state is only touched by its own thread.
template <class T>
class States {
public:
    T* Get(HWND h) {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_map.find(h);
        return it == m_map.end() ? nullptr : it->second.get();
    }
    T* Make(HWND h) {
        std::lock_guard<std::mutex> g(m_lock);
        auto& slot = m_map[h];
        if (!slot) slot = std::make_unique<T>();
        return slot.get();
    }
    void Erase(HWND h) {
        std::unique_ptr<T> gone;
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_map.find(h);
        if (it == m_map.end()) return;
        gone = std::move(it->second);
        m_map.erase(it);
    }

private:
    std::mutex m_lock;
    std::map<HWND, std::unique_ptr<T>> m_map;
};

inline DWORD Style(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
inline std::u16string Text(HWND h) { return q5::GetWindowTitle(h); }
inline bool Enabled(HWND h) { return IsWindowEnabled(h) != FALSE; }

// WM_COMMAND with a notification code to the parent (or owner of a popup).
inline void Notify(HWND h, UINT code) {
    HWND parent = GetParent(h);
    if (!parent) parent = GetWindow(h, GW_OWNER);
    if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Asks the parent for the colours and brush (WM_CTLCOLOR...); the layer's
// defaults when nobody answers.
inline HBRUSH CtlColor(HWND h, HDC dc, UINT msg) {
    HWND parent = GetParent(h);
    if (!parent) parent = GetWindow(h, GW_OWNER);
    LRESULT r = parent ? SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)) : 0;
    if (!r) r = q5::UiDefWindowProc(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h));
    return reinterpret_cast<HBRUSH>(r);
}

inline HFONT Font(HWND h) {
    HFONT f = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
    return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Height of a text line in a font.
inline int LineHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    DeleteDC(dc);
    return std::max(1, int(tm.tmHeight));
}

inline int TextWidth(HDC dc, const std::u16string& s) {
    SIZE sz{};
    GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &sz);
    return sz.cx;
}

inline bool Inside(HWND h, LPARAM l) {
    RECT r{};
    GetClientRect(h, &r);
    const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

inline void RegisterControl(const char16_t* name, WNDPROC proc, UINT style = 0) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

inline void FillSolid(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

inline void Frame(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right) centred in r.
void Arrow(HDC dc, const RECT& r, int direction, COLORREF c);

// Case-insensitive comparison of two texts, as list boxes sort.
int CompareNoCase(const std::u16string& a, const std::u16string& b);
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix);

// Runs a mouse-tracking loop until the left button goes up: every mouse
// message of the thread is taken out of the queue and given to track with
// its screen position; other messages are dispatched. Scroll bars and menus
// use it, as Windows does.
void TrackMouse(HWND capture, const std::function<void(UINT msg, POINT screen)>& track);

// Items of a list box; the list box and the combo box's drop-down use them.
struct ListItem {
    std::u16string text;
    ULONG_PTR data = 0;
};

// The combo box's drop-down list (class "ComboLBox", owned by the combo):
// the user chose an item (accept) or dismissed the list.
void ComboListDone(HWND combo, bool accept);

} // namespace q5::ui::ctl
