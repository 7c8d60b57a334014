// A parent window that records what its controls tell it, controls made in
// it with the fixed-metric test font (8 x 16 pixels a character), and the
// message pump.
#pragma once

#include <platform/ui.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace q5::test {

// One message as the parent got it. What id and code mean depends on msg, so a reader tests msg
// first, as Codes() does: a scroll code stored in id could equal a control's id. WM_HELP and
// WM_CLOSE leave both at zero.
struct Heard {
    UINT msg;
    UINT id;    // control id (WM_COMMAND) or scroll code
    UINT code;  // notification code or scroll position
};

// The static lives across tests, so SetUp() empties it. Being inline, the function gives one
// shared vector however many files include it.
inline std::vector<Heard>& Log() {
    static std::vector<Heard> log;
    return log;
}

// Scroll messages move the control's position as a program would.
inline LRESULT CALLBACK RecordingParent(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    // The control's handle in l is not kept, so two controls with the same id cannot be told apart
    // in the log.
    case WM_COMMAND: Log().push_back({msg, LOWORD(w), HIWORD(w)}); return 0;
    case WM_HELP: Log().push_back({msg, 0, 0}); return TRUE;
    case WM_CLOSE: Log().push_back({msg, 0, 0}); return 0;  // heard, the window stays
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const UINT code = LOWORD(w);
        // Logged before the switch, so codes that move nothing are recorded as well.
        Log().push_back({msg, code, HIWORD(w)});
        HWND bar = reinterpret_cast<HWND>(l);
        // A scroll bar control sends its own handle in l; a window's built-in bar sends null, and
        // then the window itself holds the position.
        const int which = bar ? SB_CTL : (msg == WM_VSCROLL ? SB_VERT : SB_HORZ);
        HWND target = bar ? bar : h;
        int pos = GetScrollPos(target, which);
        switch (code) {
        case SB_LINEUP: --pos; break;
        case SB_LINEDOWN: ++pos; break;
        case SB_PAGEUP: pos -= 10; break;
        case SB_PAGEDOWN: pos += 10; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = int(HIWORD(w)); break;
        default: return 0;
        }
        // No range check is made above: a page up at position 3 asks for -7, and the limits are
        // left to SetScrollPos.
        SetScrollPos(target, which, pos, TRUE);
        return 0;
    }
    default: return DefWindowProc(h, msg, w, l);
    }
}

// Runs until the queue is empty and never waits, so messages posted while dispatching are handled
// too. TranslateMessage is not called, which is why tests inject characters apart from keys.
inline void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

inline std::vector<UINT> Codes(UINT id) {
    std::vector<UINT> out;
    for (const Heard& h : Log())
        if (h.msg == WM_COMMAND && h.id == id) out.push_back(h.code);
    return out;
}

// A wrapper object bound to an existing control for the test's length.
template <class T>
struct Wrap : T {
    // T is a dependent base, so Attach is only found through this->.
    explicit Wrap(HWND h) { this->Attach(h); }
};

// Each test gets a fresh fixture object: SetUp() builds an empty log, a font and a parent window,
// the test makes controls and injects input, and TearDown() removes the windows. The input helpers
// pump before they return, so results can be checked at once.
class ControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingParent;
        wc.lpszClassName = u"Q5RecordingParent";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // Runs once for each suite derived from this class, asking for the same name again; the
        // result is ignored on purpose.
        RegisterClass(&wc);
    }
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        Log().clear();
        m_font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        // A popup without a frame at 0,0 makes client and screen coordinates the same.
        m_parent = CreateWindowEx(0, u"Q5RecordingParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        SetActiveWindow(m_parent);
    }
    void TearDown() override {
        // A capture left by an unfinished press would draw the next test's mouse input.
        if (GetCapture()) ReleaseCapture();
        for (HWND h : m_top)
            if (IsWindow(h)) DestroyWindow(h);
        if (IsWindow(m_parent)) DestroyWindow(m_parent);
        // Empties the queue so that nothing posted here reaches the next test; the font goes last,
        // after the windows that use it.
        Pump();
        DeleteObject(m_font);
    }
    // A child of the parent, at parent (= screen) coordinates.
    HWND Make(const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, UINT id,
              HWND parent = nullptr) {
        HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent ? parent : m_parent,
                                reinterpret_cast<HMENU>(std::uintptr_t(id)), nullptr, nullptr);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_NE(c, nullptr);
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        return c;
    }
    HWND MakeTop(DWORD style, DWORD exStyle, int x, int y, int w, int h) {
        HWND t = CreateWindowEx(exStyle, u"Q5RecordingParent", u"Top", style, x, y, w, h, nullptr, nullptr, nullptr,
                                nullptr);
        // Remembered so that TearDown() can destroy it; a test may also do so earlier, since the
        // handle is checked with IsWindow first.
        m_top.push_back(t);
        return t;
    }
    static std::u16string TextOf(HWND h) {
        CString s;
        CWnd::FromHandle(h)->GetWindowText(s);
        return std::u16string(s.GetString());
    }
    static POINT Centre(HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void Click(HWND h) {
        // Injected clicks go to a screen point, not to a handle, so a window lying in front can
        // take the click meant for h.
        const POINT p = Centre(h);
        q5::ui::InjectClick(p.x, p.y);
        Pump();
    }
    static void Key(UINT vk) {
        // Press and release are both queued before the pump. To hold a modifier, inject its press
        // and release directly around calls to Key().
        q5::ui::InjectKey(vk, true);
        q5::ui::InjectKey(vk, false);
        Pump();
    }
    static void Chars(const std::u16string& s) {
        q5::ui::InjectChars(s);
        Pump();
    }
    HWND m_parent = nullptr;
    HFONT m_font = nullptr;
    std::vector<HWND> m_top;
};

} // namespace q5::test
