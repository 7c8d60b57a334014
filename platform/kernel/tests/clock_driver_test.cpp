#include <platform/clock_driver.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr UINT kWork = WM_USER + 1;
constexpr int kTicks = 300;

struct Road {
    std::atomic<DWORD> workerId{0};
    std::vector<DWORD> tickTimes;      // ticker: GetTickCount at each WM_TIMER
    std::vector<DWORD> workStart, workEnd; // worker: clock around real work
};

// Receives a message per tick and works on it for real time.
DWORD Worker(LPVOID param) {
    auto& road = *static_cast<Road*>(param);
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists before the id is published
    road.workerId = GetCurrentThreadId();
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (msg.message != kWork)
            continue;
        road.workStart.push_back(GetTickCount());
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
        while (std::chrono::steady_clock::now() < until) {
        }
        road.workEnd.push_back(GetTickCount());
    }
    return 0;
}

// Ticks every 93 ms like a timer-driven exchange, sleeps 50 ms every tenth
// tick and hands each tick to the worker.
DWORD Ticker(LPVOID param) {
    auto& road = *static_cast<Road*>(param);
    while (road.workerId == 0)
        Sleep(1);
    SetTimer(nullptr, 1, 93, nullptr);
    MSG msg;
    while (int(road.tickTimes.size()) < kTicks && GetMessage(&msg, nullptr, 0, 0)) {
        if (msg.message != WM_TIMER)
            continue;
        road.tickTimes.push_back(GetTickCount());
        PostThreadMessage(road.workerId, kWork, 0, 0);
        if (road.tickTimes.size() % 10 == 0)
            Sleep(50);
    }
    PostThreadMessage(road.workerId, WM_QUIT, 0, 0);
    return 0;
}

TEST(ClockDriver, StepsToEachDeadlineAndStandsStillWhileAThreadWorks) {
    Road road;
    std::uint64_t start = 0;
    {
        q5::ClockDriver driver(q5::ManualClock::kDefaultUtcMs);
        start = driver.Clock().TickMs();
        HANDLE threads[2] = {CreateThread(nullptr, 0, &Worker, &road, 0, nullptr),
                             CreateThread(nullptr, 0, &Ticker, &road, 0, nullptr)};
        ASSERT_NE(threads[0], nullptr);
        ASSERT_NE(threads[1], nullptr);
        // A layer wait: this thread counts as blocked meanwhile.
        EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), WAIT_OBJECT_0);
        CloseHandle(threads[0]);
        CloseHandle(threads[1]);
        EXPECT_GE(driver.Steps(), std::uint64_t(kTicks));
        EXPECT_EQ(driver.Clock().UtcMs() - q5::ManualClock::kDefaultUtcMs,
                  std::int64_t(driver.Clock().TickMs() - start));
    }
    EXPECT_NE(dynamic_cast<q5::RealClock*>(&q5::GetClock()), nullptr);

    ASSERT_EQ(road.tickTimes.size(), std::size_t(kTicks));
    // The first tick at 93 ms; every gap exactly one period, sleeps included.
    EXPECT_GE(road.tickTimes[0] - DWORD(start), 93u);
    for (int i = 1; i < kTicks; ++i)
        ASSERT_EQ(road.tickTimes[i] - road.tickTimes[i - 1], 93u) << "tick " << i;
    ASSERT_EQ(road.workStart.size(), std::size_t(kTicks));
    for (int i = 0; i < kTicks; ++i) {
        ASSERT_EQ(road.workStart[i], road.workEnd[i]) << "time moved during work " << i;
        ASSERT_EQ(road.workStart[i], road.tickTimes[i]) << "work " << i;
    }
}

TEST(ClockDriver, QueryCountsOnlyThreadsBlockedInLayerWaits) {
    q5::ManualClock clock;
    q5::SetClock(&clock);
    std::atomic<bool> release{false};
    std::atomic<bool> spinning{false};
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    struct Ctx {
        HANDLE event;
        std::atomic<bool>* release;
        std::atomic<bool>* spinning;
    } ctx{event, &release, &spinning};
    // One thread spins outside the layer, then one waits for the event with a deadline.
    HANDLE spinner = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto& c = *static_cast<Ctx*>(p);
            *c.spinning = true;
            while (!c.release->load())
                std::this_thread::yield();
            return 0;
        },
        &ctx, 0, nullptr);
    while (!spinning)
        std::this_thread::yield();
    HANDLE waiter = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<Ctx*>(p)->event, 700); },
        &ctx, 0, nullptr);
    clock.WaitForWaiters(1);
    std::thread probe([&] {
        q5::ThreadsState st = q5::QueryThreads();
        EXPECT_GE(st.threads, 2u);
        EXPECT_GE(st.settled, 1u);
        EXPECT_FALSE(st.AllSettled());
        EXPECT_EQ(st.nextDeadline, clock.TickMs() + 700);
    });
    probe.join();
    release = true;
    SetEvent(event);
    WaitForSingleObject(spinner, INFINITE);
    WaitForSingleObject(waiter, INFINITE);
    CloseHandle(spinner);
    CloseHandle(waiter);
    CloseHandle(event);
    q5::SetClock(nullptr);
}

DWORD SetFlag(LPVOID param) {
    static_cast<std::atomic<bool>*>(param)->store(true);
    return 0;
}

// A thread created suspended is blocked until it is resumed: its creator's
// sleep before resuming it moves the clock (the engine opens its module so).
TEST(ClockDriver, AThreadCreatedSuspendedDoesNotHoldTheClock) {
    std::atomic<bool> ran{false};
    q5::ClockDriver driver(q5::ManualClock::kDefaultUtcMs);
    const std::uint64_t start = driver.Clock().TickMs();
    HANDLE thread = CreateThread(nullptr, 0, &SetFlag, &ran, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    Sleep(200);
    EXPECT_GE(driver.Clock().TickMs() - start, 200u);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    CloseHandle(thread);
}

// A thread the layer does not know (the display thread handing on a click,
// whose hit test is a message sent to the window) is known only while it
// sends: afterwards it never waits in a wait of the layer, and as a known
// thread it would hold the stepped clock still for good.
TEST(ClockDriver, AThreadOutsideTheLayerThatSentAMessageDoesNotHoldTheClock) {
    q5::ClockDriver driver(q5::ManualClock::kDefaultUtcMs);
    const HWND window = q5::CreateWindowHandle(
        [](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m == kWork ? 1 : 0; }, u"Screen",
        u"ClockDriverTest");
    ASSERT_NE(window, nullptr);
    std::atomic<bool> sent{false};
    std::atomic<LRESULT> answer{0};
    std::mutex lock;
    std::condition_variable changed;
    bool leave = false;
    const DWORD self = GetCurrentThreadId();
    std::thread display([&] {
        answer = SendMessage(window, kWork, 0, 0);
        sent = true;
        PostThreadMessage(self, WM_NULL, 0, 0);
        // Alive, outside the layer, as between two frames.
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return leave; });
    });
    // The hit test is answered here, in the window's thread.
    MSG msg;
    while (!sent && GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    EXPECT_EQ(answer.load(), LRESULT(1));
    std::size_t threads = 0;
    std::thread probe([&] { threads = q5::QueryThreads().threads; });
    probe.join();
    EXPECT_EQ(threads, 1u); // this thread only
    if (threads == 1) {
        // The clock steps while this thread sleeps.
        const std::uint64_t start = driver.Clock().TickMs();
        Sleep(200);
        EXPECT_GE(driver.Clock().TickMs() - start, 200u);
    }
    {
        std::lock_guard<std::mutex> g(lock);
        leave = true;
    }
    changed.notify_all();
    display.join();
    DestroyWindow(window);
}

} // namespace
