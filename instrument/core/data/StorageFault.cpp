/*
 * Keeps one process-wide listener and its owner under a mutex; a report copies the listener under
 * the lock and runs the copy outside it.
 */
#include "StorageFault.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;
const void* g_owner = nullptr;
CStorageFault::Listener g_listener;

} // namespace

void CStorageFault::Listen(const void* owner, Listener listener) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_owner = owner;
    g_listener = std::move(listener);
}

void CStorageFault::StopListening(const void* owner) {
    std::lock_guard<std::mutex> guard(g_lock);
    // A late stop from a replaced owner leaves the newer owner's listener in place.
    if (g_owner != owner)
        return;
    g_owner = nullptr;
    g_listener = nullptr;
}

bool CStorageFault::Report(DWORD error) {
    Listener listener;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        listener = g_listener;
    }
    // Called without the lock: the listener may post, log or listen anew.
    if (!listener)
        return false;
    listener(error);
    return true;
}
