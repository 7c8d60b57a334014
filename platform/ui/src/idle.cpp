/*
 * Keeps one atomic function slot for each kind of idle work; the first registration installs a
 * single hook, which runs the filled slots in enum order.
 */
#include "idle.h"

#include <platform/hwnd.h>

#include <atomic>

namespace q5::ui {
namespace {

std::atomic<void (*)()> g_work[int(IdleWork::Count)] = {};

void RunIdleWork() {
    for (auto& work : g_work)
        if (void (*run)() = work.load()) run();
}

} // namespace

void SetIdleWork(IdleWork which, void (*work)()) {
    g_work[int(which)].store(work);
    static const bool installed = (q5::SetIdleHook(&RunIdleWork), true);
    (void)installed;
}

} // namespace q5::ui
