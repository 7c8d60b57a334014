#pragma once
// Test helpers of the window layer.

#include <platform/ui.h>

namespace q5::test {

// Runs the queued messages as a program's loop does: the windows from the
// target up may take a message first (PreTranslateMessage), then it is
// translated and dispatched.
inline void Pump() {
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        bool taken = false;
        for (HWND h = m.hwnd; h && !taken; h = ::GetParent(h))
            if (CWnd* wnd = CWnd::FromHandlePermanent(h))
                taken = wnd->PreTranslateMessage(&m);
        if (taken)
            continue;
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
}

} // namespace q5::test
