// The end signals' close for a program with windows.
#include <platform/signals_ui.h>

#include <platform/hwnd.h>
#include <platform/signals.h>
#include <platform/wnd.h>

#include "display.h"

#include <algorithm>
#include <vector>

namespace {

// The top-level window a window belongs to.
HWND TopLevel(HWND h) {
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    return h;
}

// The dialog running modally over `h`'s owner, or null: an owner is disabled
// while a modal dialog (or a message box) runs over it.
HWND ModalOwner(HWND h) {
    const HWND owner = TopLevel(::GetWindow(h, GW_OWNER));
    return owner && ::IsWindow(owner) && !::IsWindowEnabled(owner) ? owner : nullptr;
}

} // namespace

bool q5::ui::CloseOnEndSignals() {
    // Runs on the main thread, where AfxGetMainWnd is the program's own.
    return q5::CloseOnEndSignals([](int) {
        // A message box up now takes the close as the program's end, with
        // the answer that changes nothing, even one without Cancel.
        q5::ui::MarkShownMessageBoxesEnding();
        CWnd* main = AfxGetMainWnd();
        const HWND mainWnd = main && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
        // Modal dialogs over the main window are closed first, the innermost
        // first, as the user would close them: each one's loop must end before
        // the loop below it takes its close. The closes are queued in order.
        std::vector<HWND> closed;
        HWND w = TopLevel(::GetActiveWindow());
        for (int depth = 0; w && w != mainWnd && depth < 64; ++depth) {
            const HWND owner = ModalOwner(w);
            if (!owner)
                break;
            ::PostMessage(w, WM_CLOSE, 0, 0);
            closed.push_back(w);
            w = owner;
        }
        // A box shown without a parent belongs to the main window, not to
        // the dialog it covers: the other windows shown over the main window
        // (that dialog among them) take their close too, or a loop of theirs
        // would hold the program after the main window closed.
        if (!closed.empty())
            for (HWND other : q5::GetWindows(true))
                if (other != mainWnd && ::IsWindowVisible(other) &&
                    std::find(closed.begin(), closed.end(), other) == closed.end())
                    ::PostMessage(other, WM_CLOSE, 0, 0);
        if (mainWnd)
            main->PostMessage(WM_CLOSE);
        else
            ::PostQuitMessage(0);
    });
}
