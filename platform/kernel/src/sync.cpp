// Events, mutexes, semaphores, the wait functions and critical sections.
#include "threads_internal.h"

#include <algorithm>

using namespace q5::detail;

namespace {

// An event whose state is read and changed under the lock from LockState. A set event is seen
// through signalled; a pulse leaves signalled false and is seen only through the generation that
// each waiter noted when it began.
class EventObject : public q5::KernelObject {
public:
    EventObject(bool manual, bool initial) : KernelObject(q5::ObjectKind::Event), manual(manual), signalled(initial) {}
    bool IsWaitable() const override { return true; }
    // With consume false this only looks, which the wait for all objects needs for its first pass.
    // Taking an auto-reset event clears it, so one set lets one wait through; a manual one stays
    // set until ResetEvent or PulseEvent.
    bool TryWait(bool consume) override {
        if (!signalled)
            return false;
        if (consume && !manual)
            signalled = false;
        return true;
    }
    // A pulse that reached a waiter which began before it.
    bool TakePulse(std::uint64_t& seen) {
        // The same generation means no pulse came since this wait began, or that the wait has
        // looked at it already.
        if (pulseGen == seen)
            return false;
        // Noted before the tokens are looked at, so a waiter that came too late does not try the
        // same pulse again. With two waiters on an auto-reset event, a pulse leaves one token: the
        // first takes it, the second finds 0 and sleeps on.
        seen = pulseGen;
        if (manual)
            return true;
        if (pulseTokens == 0)
            return false;
        --pulseTokens;
        return true;
    }

    const bool manual;
    bool signalled;
    // Counted per place in a handle list, by WaitImpl; PulseEvent reads it to tell whether anybody
    // is there to release.
    int waiters = 0;
    std::uint64_t pulseGen = 0;
    int pulseTokens = 0;
};

// The count stays between 0 and maximum: CreateSemaphore checks the start, ReleaseSemaphore the
// upper end, and TryWait takes nothing at 0.
class SemaphoreObject : public q5::KernelObject {
public:
    SemaphoreObject(LONG count, LONG maximum)
        : KernelObject(q5::ObjectKind::Semaphore), count(count), maximum(maximum) {}
    bool IsWaitable() const override { return true; }
    bool TryWait(bool consume) override {
        if (count <= 0)
            return false;
        if (consume)
            --count;
        return true;
    }
    LONG count;
    const LONG maximum;
};

// The shared pointer keeps the object alive for the length of the call, even when another thread
// closes the handle meanwhile. On null the last error is set already, so callers just return
// FALSE.
template <class T>
std::shared_ptr<T> ObjectOf(HANDLE h, q5::ObjectKind kind) {
    auto obj = q5::HandleTable::Get<T>(h, kind);
    if (!obj)
        SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

// Creates or opens a named object; sets ERROR_ALREADY_EXISTS as Windows does
// and refuses a name held by an object of another kind.
HANDLE CreateNamed(LPCTSTR name, q5::ObjectKind kind, const std::function<std::shared_ptr<q5::KernelObject>()>& make) {
    bool existed = false;
    auto obj = q5::FindOrCreateNamed(name ? std::u16string(name) : std::u16string(), make, existed);
    if (!obj) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Kinds share one set of names, so a mutex asked for under the name of an event ends here,
    // before a handle is made.
    if (existed && obj->GetKind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE h = q5::HandleTable::Add(obj);
    // Set on success too: a caller tells a new object from an opened one by the last error, and a
    // stale value would mislead it.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// The one wait behind the three public wait functions. It resolves the handles first, then loops
// under the state lock: look at the objects, the message queue and the deadline, in this order,
// and sleep until something changes. The objects come before the deadline, so a wait whose time is
// up still takes one that is ready.
DWORD WaitImpl(DWORD n, const HANDLE* handles, bool waitAll, DWORD ms, bool msgWait, DWORD wakeMask) {
    // An empty list is accepted only when messages can end the wait.
    if (n > MAXIMUM_WAIT_OBJECTS || (n > 0 && !handles) || (n == 0 && !msgWait)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references hold the objects for the whole wait; the plain pointers in events lean on
    // them.
    std::vector<std::shared_ptr<q5::KernelObject>> objects(n);
    std::vector<EventObject*> events(n, nullptr);
    for (DWORD i = 0; i < n; ++i) {
        objects[i] = q5::HandleTable::Get(handles[i]);
        if (!objects[i] || !objects[i]->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (objects[i]->GetKind() == q5::ObjectKind::Event)
            events[i] = static_cast<EventObject*>(objects[i].get());
    }
    Lock lock = LockState();
    ThreadState& self = SelfLocked();
    std::vector<std::uint64_t> seen(n, 0);
    for (DWORD i = 0; i < n; ++i)
        if (events[i]) {
            // Generation and waiter count are taken under one hold of the lock, so a pulse is
            // either wholly before this wait and ignored, or after it and seen.
            seen[i] = events[i]->pulseGen;
            ++events[i]->waiters;
        }
    // Takes the counts back on whatever way the function is left. It is declared after lock and so
    // destroyed first, while the lock is still held.
    struct Leave {
        std::vector<EventObject*>& events;
        ~Leave() {
            for (EventObject* e : events)
                if (e)
                    --e->waiters;
        }
    } leave{events};

    // Called once the object has been taken. The abandoned mark is cleared here, so only the first
    // to gain the mutex hears of it.
    auto result = [&](DWORD i) -> DWORD {
        if (objects[i]->GetKind() == q5::ObjectKind::Mutex) {
            auto* m = static_cast<MutexObject*>(objects[i].get());
            if (m->abandoned) {
                m->abandoned = false;
                return WAIT_ABANDONED_0 + i;
            }
        }
        return WAIT_OBJECT_0 + i;
    };
    const std::uint64_t deadline = DeadlineAfter(ms);
    for (;;) {
        CheckTerminateLocked(self);
        // Looks at all the objects first and takes them only when all are ready, under the same
        // lock. With one event set and another not, the set one keeps its state while the wait
        // goes on.
        if (waitAll && n > 0) {
            bool ready = true;
            for (DWORD i = 0; i < n && ready; ++i)
                ready = objects[i]->TryWait(false);
            if (ready) {
                DWORD r = WAIT_OBJECT_0;
                for (DWORD i = 0; i < n; ++i) {
                    objects[i]->TryWait(true);
                    // One abandoned mutex changes the result of the whole wait, without an index;
                    // the loop still goes on to take the remaining objects.
                    if (result(i) != WAIT_OBJECT_0 + i)
                        r = WAIT_ABANDONED_0;
                }
                return r;
            }
        } else {
            // The lowest index wins: with objects 0 and 2 ready, 0 is taken and 2 is left
            // untouched.
            for (DWORD i = 0; i < n; ++i) {
                if (objects[i]->TryWait(true))
                    return result(i);
                if (events[i] && events[i]->TakePulse(seen[i]))
                    return WAIT_OBJECT_0 + i;
            }
        }
        // The index just past the last object stands for messages; with 2 handles that is
        // WAIT_OBJECT_0 + 2.
        if (msgWait && (QueueStatusLocked(self) & wakeMask))
            return WAIT_OBJECT_0 + n;
        if (deadline != kNoDeadline && NowMs() >= deadline)
            return WAIT_TIMEOUT;
        std::uint64_t until = deadline;
        // A timer comes due by time alone, so the sleep must end for it: with the deadline at 500
        // and a timer due at 120, it lasts until 120 and the queue is looked at again.
        if (msgWait && (wakeMask & QS_TIMER))
            until = std::min(until, NextTimerDueLocked(self));
        // A wake may concern some other object, hence the full look from the top of the loop.
        WaitLocked(lock, until);
    }
}

} // namespace

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCTSTR lpName) {
    (void)lpEventAttributes;
    return CreateNamed(lpName, q5::ObjectKind::Event,
                       [&] { return std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE); });
}

HANDLE OpenEvent(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCTSTR lpName) {
    (void)dwDesiredAccess;
    (void)bInheritHandle;
    auto obj = lpName ? q5::FindNamed(lpName) : nullptr;
    // A name held by another kind counts as not found here, unlike in CreateNamed.
    if (!obj || obj->GetKind() != q5::ObjectKind::Event) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return q5::HandleTable::Add(obj);
}

// Sets do not add up: an auto-reset event set twice before a wait lets one wait through.
BOOL SetEvent(HANDLE hEvent) {
    auto ev = ObjectOf<EventObject>(hEvent, q5::ObjectKind::Event);
    if (!ev)
        return FALSE;
    Lock lock = LockState();
    ev->signalled = true;
    q5::NotifyObjectStateChanged();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
    auto ev = ObjectOf<EventObject>(hEvent, q5::ObjectKind::Event);
    if (!ev)
        return FALSE;
    Lock lock = LockState();
    ev->signalled = false;
    return TRUE;
}

// Releases those waiting now and leaves the event unset. With 3 waiters a manual event lets all 3
// go, an auto-reset one a single waiter. Without waiters no generation is counted, so the pulse
// leaves no trace for later waits.
BOOL PulseEvent(HANDLE hEvent) {
    auto ev = ObjectOf<EventObject>(hEvent, q5::ObjectKind::Event);
    if (!ev)
        return FALSE;
    Lock lock = LockState();
    ev->signalled = false;
    if (ev->waiters > 0) {
        ++ev->pulseGen;
        ev->pulseTokens = ev->manual ? ev->waiters : 1;
        q5::NotifyObjectStateChanged();
    }
    return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCTSTR lpName) {
    (void)lpMutexAttributes;
    bool created = false;
    // The flag is raised only when the maker runs, so bInitialOwner has no effect on a mutex that
    // existed before.
    HANDLE h = CreateNamed(lpName, q5::ObjectKind::Mutex, [&] {
        created = true;
        return std::make_shared<MutexObject>();
    });
    if (h && created && bInitialOwner) {
        // The caller must find the error CreateNamed left, whatever the wait in between does to
        // it.
        const DWORD error = GetLastError();
        WaitForSingleObject(h, 0);
        SetLastError(error);
    }
    return h;
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto m = ObjectOf<MutexObject>(hMutex, q5::ObjectKind::Mutex);
    if (!m)
        return FALSE;
    Lock lock = LockState();
    if (m->owner != SelfLocked().id) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Each release undoes one lock by the owner; at a recursion of 3 the first two calls keep the
    // mutex held and only the third wakes the waiters.
    if (--m->recursion == 0) {
        m->owner = 0;
        q5::NotifyObjectStateChanged();
    }
    return TRUE;
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                       LPCTSTR lpName) {
    (void)lpSemaphoreAttributes;
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed(lpName, q5::ObjectKind::Semaphore,
                       [&] { return std::make_shared<SemaphoreObject>(lInitialCount, lMaximumCount); });
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    auto s = ObjectOf<SemaphoreObject>(hSemaphore, q5::ObjectKind::Semaphore);
    if (!s)
        return FALSE;
    Lock lock = LockState();
    // Written as a subtraction so that the sum cannot overflow a LONG. With a maximum of 10 and a
    // count of 8, releasing 3 fails since 8 > 7; the count and lpPreviousCount are then left
    // alone.
    if (lReleaseCount <= 0 || s->count > s->maximum - lReleaseCount) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (lpPreviousCount)
        *lpPreviousCount = s->count;
    s->count += lReleaseCount;
    q5::NotifyObjectStateChanged();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitImpl(1, &hHandle, false, dwMilliseconds, false, 0);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    return WaitImpl(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds, false, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
    return WaitImpl(nCount, pHandles, fWaitAll != FALSE, dwMilliseconds, true, dwWakeMask);
}

// Critical sections.

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete cs->impl;
    cs->impl = nullptr;
}

// The mutex is recursive: a thread may enter again while inside, and must leave as many times as
// it entered.
void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->unlock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->impl->try_lock() ? TRUE : FALSE; }

// The class library's objects.

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)

CSyncObject::CSyncObject(LPCTSTR pstrName) { (void)pstrName; }

// The derived constructors fill m_hObject; a failed create leaves it null and there is nothing to
// close.
CSyncObject::~CSyncObject() {
    if (m_hObject)
        CloseHandle(m_hObject);
}

// An abandoned mutex has been gained all the same, so it counts as locked; a time-out and a failed
// wait both give FALSE.
BOOL CSyncObject::Lock(DWORD dwTimeout) {
    const DWORD r = WaitForSingleObject(m_hObject, dwTimeout);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0 ? TRUE : FALSE;
}

BOOL CSyncObject::Unlock(LONG lCount, LPLONG lpPrevCount) {
    (void)lCount;
    (void)lpPrevCount;
    return TRUE;
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName) {
    // For an event, bInitiallyOwn means that it starts out set.
    m_hObject = ::CreateEvent(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
// Leaves the event as it is; TRUE lets CSingleLock count itself as released.
BOOL CEvent::Unlock() { return TRUE; }

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) : CSyncObject(lpszName) {
    m_hObject = ::CreateMutex(lpsaAttribute, bInitiallyOwn, lpszName);
}

BOOL CMutex::Unlock() { return ::ReleaseMutex(m_hObject); }

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCTSTR pstrName, LPSECURITY_ATTRIBUTES lpsaAttributes)
    : CSyncObject(pstrName) {
    m_hObject = ::CreateSemaphore(lpsaAttributes, lInitialCount, lMaxCount, pstrName);
}

BOOL CSemaphore::Unlock() { return Unlock(1, nullptr); }
BOOL CSemaphore::Unlock(LONG lCount, LPLONG lprevCount) { return ::ReleaseSemaphore(m_hObject, lCount, lprevCount); }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock() {
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD dwTimeout) {
    (void)dwTimeout; // a critical section waits without a time-out
    return Lock();
}

BOOL CCriticalSection::Unlock() {
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject) {
    if (bInitialLock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeOut) {
    // A second Lock while held does not reach the object, so a single Unlock is enough to balance
    // it.
    if (!m_pObject || m_bAcquired)
        return m_bAcquired;
    m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
    // When the object refuses the release, the lock still counts as held and the result is FALSE.
    // With nothing held the result is TRUE and the object is not called, which lets the destructor
    // call this after an explicit Unlock.
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG lCount, LPLONG lPrevCount) {
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(lCount, lPrevCount);
    return !m_bAcquired;
}
