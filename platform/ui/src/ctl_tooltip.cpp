// Tool tips ("tooltips_class32"). The program relays its mouse messages; a
// move onto a tool starts the initial delay (the reshow delay when a tip was
// just showing), a timer on the layer's clock then shows the tip below the
// pointer, and the pop delay, a button, leaving the tool or deactivation
// hide it. The tool's window hears TTN_SHOW and TTN_POP, and is asked for
// the text by TTN_GETDISPINFO when the tool has none of its own.
#include "ctl_common.h"

#include <platform/commctrl.h>
#include <platform/kernel.h>

#include <algorithm>

namespace q5::ui {
namespace {

// A tool is identified by the pair of hwnd and id. hwnd is the window that hears the
// notifications. With TTF_IDISHWND set, id holds the handle of the window that acts as the tool,
// and rect plays no part in hit testing.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    bool callback = false;
    std::u16string text;
    LPARAM param = 0;
};

// The state of one tip window. current and shown are separate on purpose: a tip that was popped or
// timed out leaves current on its tool, and that keeps the tip from reappearing while the pointer
// stays there. The three delays are in milliseconds.
struct Tip {
    std::vector<Tool> tools;
    bool active = true;
    int initial = 500;
    int reshow = 100;
    int autopop = 5000;
    // An index into tools, -1 for none. Removing a tool shifts the indices behind it, so
    // TTM_DELTOOLW has to adjust this value.
    int current = -1; // the tool under the pointer
    bool shown = false;
    POINT at{}; // the pointer on the screen at the last move
    COLORREF back = CLR_INVALID;
    COLORREF fore = CLR_INVALID;
    int maxWidth = -1;
    std::u16string text; // the text shown
};

// Pointers taken from here must be fetched again after anything that sends a message, because the
// receiver may destroy the tip window and its state with it.
ctl::States<Tip>& TipStates() {
    static ctl::States<Tip> s;
    return s;
}

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
constexpr int kBelowPointer = 20;

// MAKEINTRESOURCE puts a 16-bit id in the pointer itself, so id 120 arrives as the address 120.
// Null passes this test as well, so callers check for null before they rely on the answer.
bool IsResourceId(LPCWSTR text) {
    return reinterpret_cast<ULONG_PTR>(text) < 0x10000;
}

void SetText(Tool& t, LPCWSTR text) {
    // The callback marker is a special pointer value, not a string, so it is recognised before
    // anything could read through it. A null text leaves the tool with no text and no callback,
    // and Show then shows nothing for it.
    t.callback = text == LPSTR_TEXTCALLBACKW;
    t.text.clear();
    if (t.callback || !text) return;
    if (IsResourceId(text)) {
        CString s;
        if (s.LoadString(UINT(reinterpret_cast<ULONG_PTR>(text)))) t.text = s.GetString();
        return;
    }
    t.text = text;
}

int FindTool(const Tip& tip, HWND hwnd, UINT_PTR id) {
    // Tools are not checked for duplicates when added, so with two equal pairs the one added first
    // is found.
    for (std::size_t i = 0; i < tip.tools.size(); ++i)
        if (tip.tools[i].hwnd == hwnd && tip.tools[i].id == id) return int(i);
    return -1;
}

int FindTool(const Tip& tip, const TOOLINFOW* info) {
    return info ? FindTool(tip, info->hwnd, info->uId) : -1;
}

// The tool under a point of a window (client coordinates).
int ToolAt(const Tip& tip, HWND wnd, POINT client) {
    // Tools are tried in the order they were added, so where rectangles overlap the earliest one
    // wins.
    for (std::size_t i = 0; i < tip.tools.size(); ++i) {
        const Tool& t = tip.tools[i];
        if (t.flags & TTF_IDISHWND) {
            const HWND tool = reinterpret_cast<HWND>(t.id);
            // A move over a child of the tool window counts as a move over the tool, so the tip
            // also works for windows made of several controls.
            if (wnd == tool || IsChild(tool, wnd)) return int(i);
        } else if (t.hwnd == wnd && PtInRect(&t.rect, client)) {
            return int(i);
        }
    }
    return -1;
}

void Tell(HWND h, const Tool& tool, UINT code) {
    if (!tool.hwnd) return;
    NMHDR nm{h, tool.id, code};
    SendMessage(tool.hwnd, WM_NOTIFY, WPARAM(tool.id), reinterpret_cast<LPARAM>(&nm));
}

// Clearing shown before the window is hidden and the tool is told means that a nested call returns
// early, so one shown tip gives one TTN_POP. current must still name the old tool here, which is
// why callers change it after this call.
void Hide(HWND h) {
    KillTimer(h, kPopTimer);
    Tip* tip = TipStates().Get(h);
    if (!tip || !tip->shown) return;
    tip->shown = false;
    ShowWindow(h, SW_HIDE);
    if (tip->current >= 0 && tip->current < int(tip->tools.size()))
        Tell(h, tip->tools[std::size_t(tip->current)], TTN_POP);
}

// The text of a tool: its own, or what its window answers to TTN_GETDISPINFO.
std::u16string ToolText(HWND h, const Tool& tool) {
    if (!tool.callback) return tool.text;
    NMTTDISPINFOW nm{};
    nm.hdr = NMHDR{h, tool.id, TTN_GETDISPINFOW};
    nm.uFlags = tool.flags;
    nm.lParam = tool.param;
    if (tool.hwnd) SendMessage(tool.hwnd, WM_NOTIFY, WPARAM(tool.id), reinterpret_cast<LPARAM>(&nm));
    // A handler may answer by filling szText and leaving lpszText null, or by setting lpszText.
    // The first case ends here. Answering with the callback marker again also falls back to
    // szText, which prevents reading through the marker.
    if (!nm.lpszText || nm.lpszText == LPSTR_TEXTCALLBACKW) {
        // szText has 80 characters and the handler may have filled them all, so the last one is
        // forced to be the terminator.
        nm.szText[79] = 0;
        return nm.szText;
    }
    if (IsResourceId(nm.lpszText)) {
        CString s;
        s.LoadString(UINT(reinterpret_cast<ULONG_PTR>(nm.lpszText)));
        return s.GetString();
    }
    return nm.lpszText;
}

std::vector<std::u16string> TipLines(const std::u16string& text) {
    // Starting with one element means that even an empty text has a line. "a\r\nb" gives two
    // lines, since the carriage return is dropped, and a trailing newline adds an empty last line.
    std::vector<std::u16string> out(1);
    for (char16_t c : text) {
        if (c == u'\n')
            out.emplace_back();
        else if (c != u'\r')
            out.back() += c;
    }
    return out;
}

void Show(HWND h) {
    // Timers repeat until they are killed, so the show timer is stopped first to fire once per
    // tool.
    KillTimer(h, kShowTimer);
    Tip* tip = TipStates().Get(h);
    if (!tip || !tip->active || tip->current < 0 || tip->current >= int(tip->tools.size())) return;
    // A copy, because ToolText and Tell send messages whose handlers may add or delete tools and
    // so move or free the element in the vector.
    const Tool tool = tip->tools[std::size_t(tip->current)];
    std::u16string text = ToolText(h, tool);
    // The window asked for the text may have destroyed the tip meanwhile, so the state is looked
    // up again before it is written.
    tip = TipStates().Get(h);
    if (!tip || text.empty()) return;
    tip->text = std::move(text);
    // Size the window to the text and put it below the pointer, inside the screen.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ctl::Font(h));
    int width = 0;
    const auto lines = TipLines(tip->text);
    for (const auto& l : lines)
        width = std::max(width, ctl::TextWidth(dc, l));
    SelectObject(dc, old);
    DeleteDC(dc);
    // PaintTip starts its text at the same margins and steps by the same line height, so the two
    // must change together. Two lines of height 16 give a window 2 * 16 + 2 * 2 = 36 high.
    const int w = width + 2 * kMarginX;
    const int hgt = int(lines.size()) * ctl::LineHeight(ctl::Font(h)) + 2 * kMarginY;
    const SIZE screen = q5::GetScreenSize();
    // The inner max keeps the upper bound from going below zero when the text is wider than the
    // screen. On a screen 1920 wide, a tip 200 wide with the pointer at 1850 moves left to 1720.
    const int x = std::clamp(int(tip->at.x), 0, std::max(0, int(screen.cx) - w));
    int y = tip->at.y + kBelowPointer;
    // When there is no room below, the tip goes above the pointer. With a screen height of 1080,
    // the pointer at 1050 and a tip 40 high, 1070 + 40 is too far down, so y becomes 1050 - 40 - 2
    // = 1008.
    if (y + hgt > screen.cy) y = std::max(0, int(tip->at.y) - hgt - 2);
    tip->shown = true;
    SetWindowPos(h, HWND_TOPMOST, x, y, w, hgt, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
    Tell(h, tool, TTN_SHOW);
    // The state is looked up once more because a TTN_SHOW handler may have destroyed the tip.
    // Setting the timer again under the same id restarts the pop delay, so a text update on a
    // shown tip gives it the full time anew.
    if ((tip = TipStates().Get(h))) SetTimer(h, kPopTimer, UINT(tip->autopop), nullptr);
}

void Relay(HWND h, const MSG* m) {
    Tip* tip = TipStates().Get(h);
    if (!tip || !m || !tip->active) return;
    switch (m->message) {
    case WM_MOUSEMOVE: {
        const POINT client{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        POINT screen = client;
        ClientToScreen(m->hwnd, &screen);
        // Stored before the test for an unchanged tool, so the tip appears where the pointer is
        // when the delay ends and not where it entered the tool.
        tip->at = screen;
        const int found = ToolAt(*tip, m->hwnd, client);
        // Further moves on the same tool do not restart the delay. This also keeps a tip hidden
        // after a button press or the pop delay, since current still names the tool.
        if (found == tip->current) return;
        // Read before Hide, which clears shown. With the default delays, going straight from a
        // tool with a visible tip to another waits 100 ms instead of 500.
        const bool wasShown = tip->shown;
        Hide(h);
        KillTimer(h, kShowTimer);
        if (!(tip = TipStates().Get(h))) return;
        // Assigned after Hide, so that TTN_POP goes to the tool just left and not to the new one.
        tip->current = found;
        if (found >= 0) SetTimer(h, kShowTimer, UINT(wasShown ? tip->reshow : tip->initial), nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        // A press ends the tip; it comes back only on another tool.
        KillTimer(h, kShowTimer);
        Hide(h);
        return;
    default:
        return;
    }
}

void PaintTip(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Tip* tip = TipStates().Get(h);
    // Without state nothing is drawn, but EndPaint below must still run, because it is what closes
    // the paint cycle begun above.
    if (dc && tip) {
        RECT c{};
        GetClientRect(h, &c);
        ctl::FillSolid(dc, c, tip->back != CLR_INVALID ? tip->back : GetSysColor(COLOR_INFOBK));
        ctl::Frame(dc, c, GetSysColor(COLOR_WINDOWFRAME));
        HGDIOBJ old = SelectObject(dc, ctl::Font(h));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, tip->fore != CLR_INVALID ? tip->fore : GetSysColor(COLOR_INFOTEXT));
        const int lh = ctl::LineHeight(ctl::Font(h));
        int y = kMarginY;
        for (const auto& l : TipLines(tip->text)) {
            TextOut(dc, kMarginX, y, l.c_str(), int(l.size()));
            y += lh;
        }
        SelectObject(dc, old);
    }
    EndPaint(h, &ps);
}

// room counts the terminator: a text of 100 characters with room for 80 is cut to 79. For a
// callback tool the caller's pointer is replaced by the marker and its buffer stays untouched.
void FillToolInfo(const Tool& t, TOOLINFOW& info, std::size_t room) {
    info.uFlags = t.flags;
    info.hwnd = t.hwnd;
    info.uId = t.id;
    info.rect = t.rect;
    info.hinst = t.hinst;
    info.lParam = t.param;
    if (t.callback) {
        info.lpszText = LPSTR_TEXTCALLBACKW;
    } else if (info.lpszText && !IsResourceId(info.lpszText) && room > 0) {
        const std::size_t n = std::min(t.text.size(), room - 1);
        std::copy_n(t.text.data(), n, info.lpszText);
        info.lpszText[n] = 0;
    }
}

// SetText copies or loads the text, so the caller's string need not outlive the message.
Tool Make(const TOOLINFOW& info) {
    Tool t;
    t.flags = info.uFlags;
    t.hwnd = info.hwnd;
    t.id = info.uId;
    t.rect = info.rect;
    t.hinst = info.hinst;
    t.param = info.lParam;
    SetText(t, info.lpszText);
    return t;
}

// State is created at WM_NCCREATE and erased at WM_NCDESTROY. Messages outside that span go to the
// default handling, so the cases below can use tip without a null check until they call something
// that sends messages.
LRESULT CALLBACK TipProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) TipStates().Make(h);
    Tip* tip = TipStates().Get(h);
    if (!tip || msg == WM_NCDESTROY) {
        TipStates().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    }
    const auto* info = reinterpret_cast<const TOOLINFOW*>(l);
    switch (msg) {
    case WM_PAINT:
        PaintTip(h);
        return 0;
    case WM_ERASEBKGND:
        // PaintTip fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_NCHITTEST:
        // The tip lets the pointer through to what lies beneath, so it does not take mouse
        // messages away from the tool it describes.
        return HTTRANSPARENT;
    case WM_TIMER:
        if (w == kShowTimer) Show(h);
        if (w == kPopTimer) Hide(h);
        return 0;
    case TTM_RELAYEVENT:
        Relay(h, reinterpret_cast<const MSG*>(l));
        return 0;
    case TTM_ACTIVATE:
        tip->active = w != 0;
        if (!tip->active) {
            KillTimer(h, kShowTimer);
            Hide(h);
            // Forgetting the tool makes the next move after reactivation count as entering it,
            // which starts the delay again.
            if ((tip = TipStates().Get(h))) tip->current = -1;
        }
        return 0;
    case TTM_ADDTOOLW:
        if (!info) return FALSE;
        tip->tools.push_back(Make(*info));
        return TRUE;
    case TTM_DELTOOLW: {
        const int i = FindTool(*tip, info);
        if (i < 0) return 0;
        if (i == tip->current) {
            KillTimer(h, kShowTimer);
            Hide(h);
            if (!(tip = TipStates().Get(h))) return 0;
            tip->current = -1;
        } else if (i < tip->current) {
            // The tools behind the deleted one move down by one. With current at 3, deleting tool
            // 1 makes it 2, the same tool as before.
            --tip->current;
        }
        tip->tools.erase(tip->tools.begin() + i);
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        const int i = FindTool(*tip, info);
        // info can be used here because FindTool gives -1 for a null pointer.
        if (i >= 0) tip->tools[std::size_t(i)].rect = info->rect;
        return 0;
    }
    case TTM_GETTOOLINFOW: {
        const int i = FindTool(*tip, info);
        if (i < 0) return FALSE;
        // The same structure carries the question in and the answer out, hence the cast. A caller
        // that passes a text buffer must give it at least 80 characters.
        FillToolInfo(tip->tools[std::size_t(i)], *const_cast<TOOLINFOW*>(info), 80);
        return TRUE;
    }
    case TTM_SETTOOLINFOW: {
        const int i = FindTool(*tip, info);
        if (i >= 0) tip->tools[std::size_t(i)] = Make(*info);
        return 0;
    }
    case TTM_GETTEXTW: {
        auto* out = const_cast<TOOLINFOW*>(info);
        const int i = FindTool(*tip, info);
        if (!out || !out->lpszText || IsResourceId(out->lpszText)) return 0;
        // The buffer is emptied first, so the caller gets a valid empty string even when the tool
        // is unknown.
        out->lpszText[0] = 0;
        if (i < 0) return 0;
        // w is the buffer size in characters including the terminator, and 0 stands for 80. That
        // also keeps room - 1 from wrapping around.
        const std::size_t room = w ? std::size_t(w) : 80;
        const std::u16string text = ToolText(h, tip->tools[std::size_t(i)]);
        const std::size_t n = std::min(text.size(), room - 1);
        std::copy_n(text.data(), n, out->lpszText);
        out->lpszText[n] = 0;
        return LRESULT(n);
    }
    case TTM_UPDATETIPTEXTW: {
        const int i = FindTool(*tip, info);
        if (i < 0) return 0;
        SetText(tip->tools[std::size_t(i)], info->lpszText);
        if (i == tip->current && tip->shown) Show(h); // resized to the new text
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return LRESULT(tip->tools.size());
    case TTM_GETCURRENTTOOLW: {
        const bool has = tip->shown && tip->current >= 0;
        if (has && l) FillToolInfo(tip->tools[std::size_t(tip->current)], *const_cast<TOOLINFOW*>(info), 80);
        return has;
    }
    case TTM_SETDELAYTIME: {
        // Only the low 16 bits are used, as a signed number, and a negative one restores the
        // default. So -1 means the default, and so does 40000, which reads as -25536.
        const int ms = int(SHORT(LOWORD(DWORD(l))));
        switch (w) {
        // One base value sets all three delays in the ratio of the defaults: 1000 gives 1000
        // initial, 200 reshow and 10000 pop.
        case TTDT_AUTOMATIC: {
            const int base = ms < 0 ? 500 : ms;
            tip->initial = base;
            tip->reshow = base / 5;
            tip->autopop = base * 10;
            break;
        }
        case TTDT_INITIAL:
            tip->initial = ms < 0 ? 500 : ms;
            break;
        case TTDT_RESHOW:
            tip->reshow = ms < 0 ? 100 : ms;
            break;
        case TTDT_AUTOPOP:
            tip->autopop = ms < 0 ? 5000 : ms;
            break;
        default:
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (w) {
        case TTDT_RESHOW:
            return tip->reshow;
        case TTDT_AUTOPOP:
            return tip->autopop;
        default:
            return tip->initial;
        }
    case TTM_SETMAXTIPWIDTH: {
        const int old = tip->maxWidth;
        tip->maxWidth = int(l);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return tip->maxWidth;
    case TTM_SETTIPBKCOLOR:
    case TTM_SETTIPTEXTCOLOR:
        (msg == TTM_SETTIPBKCOLOR ? tip->back : tip->fore) = COLORREF(w);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_GETTIPBKCOLOR:
        return tip->back != CLR_INVALID ? tip->back : GetSysColor(COLOR_INFOBK);
    case TTM_GETTIPTEXTCOLOR:
        return tip->fore != CLR_INVALID ? tip->fore : GetSysColor(COLOR_INFOTEXT);
    case TTM_POP:
        // Hide does not touch the show timer, so a tip still waiting for its delay has to be
        // cancelled separately.
        KillTimer(h, kShowTimer);
        Hide(h);
        return 0;
    case TTM_UPDATE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// The initializer registers the window class during static initialization, so no other code has to
// call it before a tip is created.
const bool s_tooltipRegistered = [] {
    ctl::RegisterControl(TOOLTIPS_CLASS, &TipProc);
    return true;
}();

} // namespace
} // namespace q5::ui

// ---- CToolTipCtrl ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // Created with no size, because Show computes size and position each time from the text and
    // the pointer.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                    parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

// Each method that names a tool builds its key here, so adding and later lookups agree. With id 0
// the key includes the parent at the time of the call, so a window given a new parent in between
// no longer matches its tool.
void CToolTipCtrl::Describe(TOOLINFO& info, CWnd* wnd, UINT_PTR id) {
    info = TOOLINFO{};
    info.cbSize = sizeof(TOOLINFO);
    const HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (id == 0) {
        // The whole window is the tool; its parent hears the notifications.
        info.uFlags = TTF_IDISHWND;
        info.hwnd = ::GetParent(hwnd) ? ::GetParent(hwnd) : hwnd;
        info.uId = reinterpret_cast<UINT_PTR>(hwnd);
    } else {
        info.hwnd = hwnd;
        info.uId = id;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
    if (!wnd) return FALSE;
    TOOLINFO info;
    Describe(info, wnd, id);
    // Without a rect and with a nonzero id the tool keeps an empty rectangle, which contains no
    // point, so it shows nothing until SetToolRect gives it an area.
    if (rect) info.rect = *rect;
    info.lpszText = const_cast<LPWSTR>(text);
    return BOOL(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR id) {
    // The id travels as a pointer value and SetText loads the string when the tool is added.
    return AddTool(wnd, MAKEINTRESOURCE(textId), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
    TOOLINFO info;
    Describe(info, wnd, id);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id) {
    TOOLINFO info;
    Describe(info, wnd, id);
    info.lpszText = const_cast<LPWSTR>(text);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(UINT textId, CWnd* wnd, UINT_PTR id) {
    UpdateTipText(MAKEINTRESOURCE(textId), wnd, id);
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR id) const {
    TOOLINFO info;
    Describe(info, wnd, id);
    // Room for 1023 characters and the terminator. The zero fill leaves an empty string if nothing
    // is written.
    std::vector<WCHAR> buffer(1024, 0);
    info.lpszText = buffer.data();
    SendMessage(TTM_GETTEXT, WPARAM(buffer.size()), reinterpret_cast<LPARAM>(&info));
    text = buffer.data();
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR id) const {
    // Describe overwrites the whole structure, so wnd and id alone choose the tool and earlier
    // contents of info are lost.
    Describe(info, wnd, id);
    return BOOL(SendMessage(TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect) {
    TOOLINFO info;
    Describe(info, wnd, id);
    // A null rect sends an empty rectangle, which turns off hit testing for a tool that is defined
    // by its area.
    if (rect) info.rect = *rect;
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
}
