// The clock in force, the real clock and the manual clock of tests.
#include <platform/clock.h>

#include <atomic>
#include <map>
#include <thread>
#include <utility>

namespace q5 {

namespace {

RealClock& TheRealClock() {
    static RealClock* clock = new RealClock; // never destroyed: used during exit
    return *clock;
}

// Null means the real clock. The pointer is not owned, so a clock set here must outlive its use by
// other threads.
std::atomic<Clock*> g_clock{nullptr};

struct Listeners {
    std::mutex lock;
    std::map<int, std::function<void()>> items;
    int next = 1;
};

// Never destroyed, like the real clock, so listeners can still be removed during exit.
Listeners& GetListeners() {
    static Listeners* listeners = new Listeners;
    return *listeners;
}

// Callbacks run with the lock held, and the mutex is not recursive: a listener must not add or
// remove listeners or set the clock. In return, once RemoveClockListener returns, no other thread
// is still running that callback.
void CallListeners() {
    Listeners& l = GetListeners();
    std::lock_guard<std::mutex> guard(l.lock);
    for (auto& [id, fn] : l.items)
        fn();
}

} // namespace

Clock& GetClock() {
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : TheRealClock();
}

void SetClock(Clock* clock) {
    // Release pairs with the acquire in GetClock, so a thread that sees the pointer also sees the
    // constructed clock. Storing comes first so that listeners calling GetClock get the new one.
    g_clock.store(clock, std::memory_order_release);
    CallListeners();
}

int AddClockListener(std::function<void()> listener) {
    Listeners& l = GetListeners();
    std::lock_guard<std::mutex> guard(l.lock);
    int id = l.next++;
    l.items.emplace(id, std::move(listener));
    return id;
}

void RemoveClockListener(int id) {
    Listeners& l = GetListeners();
    std::lock_guard<std::mutex> guard(l.lock);
    l.items.erase(id);
}

// Real clock.

std::uint64_t RealClock::TickMs() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t RealClock::UtcMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void RealClock::SleepMs(std::uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Inverse of TickMs: ticks count from the steady clock's own epoch, so a tick value converts
// directly to a time point.
std::chrono::steady_clock::time_point RealClock::SteadyDeadline(std::uint64_t tickMs) {
    using namespace std::chrono;
    return steady_clock::time_point(duration_cast<steady_clock::duration>(milliseconds(tickMs)));
}

// Manual clock.

ManualClock::ManualClock(std::uint64_t startTickMs, std::int64_t startUtcMs)
    : m_tick(startTickMs), m_utc(startUtcMs) {}

std::uint64_t ManualClock::TickMs() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tick;
}

std::int64_t ManualClock::UtcMs() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_utc;
}

void ManualClock::SleepMs(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (ms == 0)
        return;
    // Fixed under the lock: at tick 1000, SleepMs(50) returns once another thread has advanced the
    // tick to 1050.
    const std::uint64_t deadline = m_tick + ms;
    ++m_waiters;
    // Wakes WaitForWaiters, which shares this condition variable with the sleepers.
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_tick >= deadline; });
    --m_waiters;
}

void ManualClock::BeginTimedWait() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_waiters;
    m_changed.notify_all();
}

void ManualClock::EndTimedWait() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_waiters > 0)
        --m_waiters;
}

void ManualClock::Advance(std::uint64_t ms) {
    // Releases the clock's lock before the listeners run, so they can read the time without
    // deadlock.
    AdvanceQuietly(ms);
    CallListeners();
}

void ManualClock::AdvanceQuietly(std::uint64_t ms) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_tick += ms;
    m_utc += std::int64_t(ms);
    m_changed.notify_all();
}

// Moves wall time only; sleepers wait on ticks, so none needs waking.
void ManualClock::SetUtcMs(std::int64_t utcMs) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_utc = utcMs;
}

std::size_t ManualClock::Waiters() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waiters;
}

// Called before Advance, this ensures sleepers have already fixed their deadlines; one arriving
// later would count from the advanced tick and keep waiting.
void ManualClock::WaitForWaiters(std::size_t n) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_waiters >= n; });
}

} // namespace q5
