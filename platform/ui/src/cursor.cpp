// The cursor shape and the wait cursor. Headless the shape is only kept;
// the SDL display shows the system's cursor of the same kind.
#include "wm.h"

#include <platform/wnd.h>

#include <atomic>
#include <mutex>

namespace q5::ui {
namespace {

std::mutex& CursorLock() {
    static std::mutex m;
    return m;
}
HCURSOR g_currentCursor = nullptr;
int g_waitCount = 0;
HCURSOR g_beforeWait = nullptr;

} // namespace

void DoWaitCursor(int code) {
    HCURSOR show = nullptr;
    {
        std::lock_guard<std::mutex> g(CursorLock());
        const int before = g_waitCount;
        g_waitCount += code > 0 ? 1 : code < 0 ? -1 : 0;
        if (g_waitCount < 0) g_waitCount = 0;  // an end without a begin does nothing
        if (g_waitCount > 0) {
            if (before == 0) g_beforeWait = g_currentCursor;
            show = LoadCursor(nullptr, IDC_WAIT);
        } else if (before > 0) {
            show = g_beforeWait ? g_beforeWait : LoadCursor(nullptr, IDC_ARROW);
        } else {
            return;
        }
    }
    SetCursor(show);
}

int WaitCursorCount() {
    std::lock_guard<std::mutex> g(CursorLock());
    return g_waitCount;
}

} // namespace q5::ui

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old;
    {
        std::lock_guard<std::mutex> g(q5::ui::CursorLock());
        old = q5::ui::g_currentCursor;
        q5::ui::g_currentCursor = cursor;
    }
    // The display shows the new shape.
    if (old != cursor) q5::ui::WakeDisplay();
    return old;
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> g(q5::ui::CursorLock());
    return q5::ui::g_currentCursor;
}

CWaitCursor::CWaitCursor() { q5::ui::DoWaitCursor(1); }
CWaitCursor::~CWaitCursor() { q5::ui::DoWaitCursor(-1); }
void CWaitCursor::Restore() { q5::ui::DoWaitCursor(0); }
