// The end signals' close for a program with windows.
#include <platform/signals_ui.h>

#include <platform/signals.h>
#include <platform/wnd.h>

bool q5::ui::CloseOnEndSignals() {
    // Runs on the main thread, where AfxGetMainWnd is the program's own.
    return q5::CloseOnEndSignals([](int) {
        CWnd* main = AfxGetMainWnd();
        if (main && ::IsWindow(main->m_hWnd))
            main->PostMessage(WM_CLOSE);
        else
            ::PostQuitMessage(0);
    });
}
