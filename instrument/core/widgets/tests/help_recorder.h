// A stand-in of the help viewer: a window of the viewer's title that records
// the topics the program asks it to show.
#pragma once

#include <platform/hwnd.h>
#include <platform/winuser.h>

#include <string>
#include <vector>

namespace widget_test {

class HelpRecorder {
public:
    HelpRecorder() : m_viewer(q5::CreateWindowHandle(&Proc, u"Help")) { Current() = this; }
    ~HelpRecorder() {
        Current() = nullptr;
        ::DestroyWindow(m_viewer);
    }
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;
    std::vector<std::u16string> topics;

private:
    static HelpRecorder*& Current() {
        static HelpRecorder* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_COPYDATA && Current()) {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            Current()->topics.emplace_back(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
            return TRUE;
        }
        return ::DefWindowProc(h, m, w, l);
    }
    HWND m_viewer;
};

} // namespace widget_test
