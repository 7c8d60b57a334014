// The display thread gives the user's input from a thread of its own. On the
// stepped clock it must not count among the program's threads once it has
// handed a click on: it never waits in a wait of the layer, so the clock
// would stand still from the first click on a control (the "Меню" button of
// a measurement window) to the end of the program.
#include "control_fixture.h"

#include <platform/clock_driver.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using q5::test::ControlTest;

class DisplayThreadClock : public ControlTest {};

TEST_F(DisplayThreadClock, ThreadThatInjectsInputIsNoThreadOfTheProgram) {
    // A control: a click on it is hit-tested by a message sent to its window.
    HWND button = Make(u"BUTTON", u"Меню", BS_PUSHBUTTON, 10, 10, 60, 20, 32771);
    ASSERT_NE(button, nullptr);
    const std::size_t before = q5::QueryThreads().threads;

    std::mutex lock;
    std::condition_variable changed;
    bool injected = false, leave = false;
    std::atomic<HWND> target{nullptr};
    const DWORD mainThread = GetCurrentThreadId();
    // Stays alive after its input, as the display thread does between frames.
    std::thread display([&] {
        target = q5::ui::InjectMouse(WM_MOUSEMOVE, 30, 20);
        {
            std::lock_guard<std::mutex> g(lock);
            injected = true;
        }
        PostThreadMessage(mainThread, WM_NULL, 0, 0);
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return leave; });
    });
    // The hit test is answered here, in the window's own thread.
    for (;;) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (injected) break;
        }
        MSG m;
        if (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    }
    EXPECT_EQ(target.load(), button);
    // The display thread, still alive, is not one that the clock waits for.
    EXPECT_EQ(q5::QueryThreads().threads, before);
    {
        std::lock_guard<std::mutex> g(lock);
        leave = true;
    }
    changed.notify_all();
    display.join();
}

} // namespace
