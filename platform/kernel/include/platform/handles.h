// Kernel objects behind HANDLE values.
//
// Every kernel object (file, mapping, event, mutex, semaphore, thread,
// process, find search) is a reference-counted KernelObject. A HANDLE is a key
// of the process-wide HandleTable that holds one reference; CloseHandle drops
// that reference, so an object lives while a handle, a mapped view or a
// running thread still holds it.
//
// Waits: waitable objects keep their state under the one ObjectStateMutex()
// and announce every change through NotifyObjectStateChanged(). A waiter locks
// the mutex, tests TryWait() of its objects and, when none is signalled,
// waits on ObjectStateChanged() and tests again.
#pragma once

#include <platform/wintypes.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace q5 {

enum class ObjectKind { File, Mapping, Event, Mutex, Semaphore, Thread, Process, FindFile, Other };

class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : m_kind(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    ObjectKind GetKind() const { return m_kind; }

    // True for objects a wait function accepts.
    virtual bool IsWaitable() const { return false; }
    // Called with ObjectStateMutex() held. True when a wait on the object is
    // satisfied now; when consume is true the wait takes its effect (an
    // auto-reset event resets, a semaphore count is taken, a mutex is owned).
    virtual bool TryWait(bool consume) {
        (void)consume;
        return false;
    }

private:
    ObjectKind m_kind;
};

// The one lock over the state of every waitable object, and the condition a
// waiter sleeps on. Whoever changes a waitable object's state does it under
// the lock and then calls NotifyObjectStateChanged().
std::mutex& ObjectStateMutex();
std::condition_variable& ObjectStateChanged();
void NotifyObjectStateChanged();

class HandleTable {
public:
    // A new handle referring to obj (never NULL nor INVALID_HANDLE_VALUE).
    static HANDLE Add(std::shared_ptr<KernelObject> obj);
    // The object behind h, or null for an unknown or closed handle.
    static std::shared_ptr<KernelObject> Get(HANDLE h);
    // The object behind h when it is of the given kind, else null.
    template <class T>
    static std::shared_ptr<T> Get(HANDLE h, ObjectKind kind) {
        auto obj = Get(h);
        if (!obj || obj->GetKind() != kind)
            return nullptr;
        return std::static_pointer_cast<T>(obj);
    }
    // Drops the handle's reference; false for an unknown handle.
    static bool Remove(HANDLE h);
    // Number of open handles (for tests of leaks).
    static std::size_t Count();
};

// Named objects share one namespace within the process, as on Windows
// (names are case-sensitive). Returns the live object of that name, or the
// one make() creates; existed tells which. An empty name is never shared.
std::shared_ptr<KernelObject> FindOrCreateNamed(const std::u16string& name,
                                                const std::function<std::shared_ptr<KernelObject>()>& make,
                                                bool& existed);
// The live object of that name, or null.
std::shared_ptr<KernelObject> FindNamed(const std::u16string& name);

} // namespace q5

// Closes a handle of any kind (ERROR_INVALID_HANDLE for an unknown one).
BOOL CloseHandle(HANDLE hObject);
