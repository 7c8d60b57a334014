/*
 * Maps handle values to reference-counted kernel objects, and names to objects that are still
 * alive. The handle table holds strong references, so an object lives at least as long as a handle
 * to it is open. The name table holds weak ones and keeps nothing alive. Each table has its own
 * mutex, separate from the object state mutex, which is created here on first use together with
 * the two condition variables for waiting threads.
 */
#include <platform/errors.h>
#include <platform/handles.h>

#include "threads_internal.h"

#include <unordered_map>

namespace q5 {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handle values grow by 4 from 0x100 as on Windows and are never reused,
    // so a stale handle fails instead of reaching another object.
    std::uintptr_t next = 0x100;
};

Table& GetTable() {
    static Table* table = new Table; // never destroyed: handles may be closed during exit
    return *table;
}

struct Names {
    std::mutex lock;
    std::unordered_map<std::u16string, std::weak_ptr<KernelObject>> objects;
};

Names& GetNames() {
    static Names* names = new Names;
    return *names;
}

} // namespace

std::mutex& ObjectStateMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::condition_variable& ObjectStateChanged() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

// Ends in WakeAllWaitersLocked, so call it with the state lock held, as the message functions do.
void NotifyObjectStateChanged() {
    ObjectStateChanged().notify_all();
    detail::TimedWaitChanged().notify_all();
    detail::WakeAllWaitersLocked();
}

namespace detail {
std::condition_variable& TimedWaitChanged() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}
} // namespace detail

HANDLE HandleTable::Add(std::shared_ptr<KernelObject> obj) {
    if (!obj)
        return nullptr;
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    // The first object gets 0x100, the next 0x104.
    std::uintptr_t key = t.next;
    t.next += 4;
    t.objects.emplace(key, std::move(obj));
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<KernelObject> HandleTable::Get(HANDLE h) {
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.objects.end() ? nullptr : it->second;
}

bool HandleTable::Remove(HANDLE h) {
    // Declared before the guard and so destroyed after it: if this was the last reference, the
    // object's destructor can use the table again without deadlocking.
    std::shared_ptr<KernelObject> last; // released outside the lock
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.objects.end())
        return false;
    last = std::move(it->second);
    t.objects.erase(it);
    return true;
}

std::size_t HandleTable::Count() {
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.objects.size();
}

std::shared_ptr<KernelObject> FindOrCreateNamed(const std::u16string& name,
                                                const std::function<std::shared_ptr<KernelObject>()>& make,
                                                bool& existed) {
    existed = false;
    if (name.empty())
        return make();
    Names& n = GetNames();
    // Held while make() runs, so two threads asking for one name cannot both create it. For the
    // same reason make() must not look up names itself.
    std::lock_guard<std::mutex> guard(n.lock);
    auto it = n.objects.find(name);
    if (it != n.objects.end()) {
        // An entry whose object has died counts as absent and is replaced below.
        if (auto obj = it->second.lock()) {
            existed = true;
            return obj;
        }
    }
    auto obj = make();
    if (obj)
        n.objects[name] = obj;
    // Drop names of objects that died meanwhile.
    for (auto i = n.objects.begin(); i != n.objects.end();)
        i = i->second.expired() ? n.objects.erase(i) : std::next(i);
    return obj;
}

std::shared_ptr<KernelObject> FindNamed(const std::u16string& name) {
    if (name.empty())
        return nullptr;
    Names& n = GetNames();
    std::lock_guard<std::mutex> guard(n.lock);
    auto it = n.objects.find(name);
    return it == n.objects.end() ? nullptr : it->second.lock();
}

} // namespace q5

// Closing a handle twice fails the second time, because its value is not given out again.
BOOL CloseHandle(HANDLE hObject) {
    if (!q5::HandleTable::Remove(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
