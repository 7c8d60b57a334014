// Q5_SCREENSHOT: any program that shows windows can be looked at headless.
// With Q5_SCREENSHOT=<file.png> set, the screen is written to that file and
// the program ends through its normal end (WM_CLOSE to the main window, then
// the quit message):
// - Q5_SCREENSHOT_AFTER=<ms>: once that much of the layer's clock has passed
//   since the program started (across a clock installed later, such as a
//   fast clock);
// - otherwise the first time the main thread has nothing left to do after a
//   window of it was shown (a modal dialog's loop counts).
// With an input script (Q5_INPUT_SCRIPT) the screenshot also waits for the
// script's end.
// Q5_SCREENSHOT_TIMEOUT=<seconds> of real time (default 60) ends a program
// that never gets there, or does not end within that time after it, with a
// message and exit code 3, whatever its threads are blocked on; with an input script the time counts from the script's last
// move (a wait counts with its bound, and one still under way when the time
// is up fails as its bound would have it, with its line), and after a failed
// script the code is the script's (5).
// Q5_FIRST_FRAME_EXIT=1 without Q5_SCREENSHOT ends the program at the same
// point without writing a picture: the start-up benchmark stops at the first
// painted frame, which the user waits for, not at the PNG encoding. With
// Q5_FIRST_FRAME_FD=<descriptor> as well, the process's CPU time in ms up to
// that frame is written there as a line, before the program's end, so that
// the benchmark can tell the start from the end.
#include "idle.h"

#include <platform/clock.h>
#include <platform/input_script.h>
#include <platform/hwnd.h>
#include <platform/program.h>
#include <platform/screen.h>
#include <platform/timers.h>
#include <platform/ui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <cerrno>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutExitCode = 3;

class Screenshot {
public:
    static Screenshot* Instance() { return s_instance; }

    // Set up from the environment at load; null when neither Q5_SCREENSHOT
    // nor Q5_FIRST_FRAME_EXIT is set.
    static void Install() {
        const char* file = std::getenv("Q5_SCREENSHOT");
        if (!file || !*file) {
            const char* exit = std::getenv("Q5_FIRST_FRAME_EXIT");
            if (!exit || !*exit || *exit == '0')
                return;
            file = "";
        }
        // Never destroyed: the watchdog may outlive the statics.
        s_instance = new Screenshot(file);
        s_instance->Start();
    }

private:
    explicit Screenshot(std::string file) : m_file(std::move(file)) {
        if (const char* after = std::getenv("Q5_SCREENSHOT_AFTER"); after && *after)
            m_afterMs = std::strtoll(after, nullptr, 10);
        if (const char* timeout = std::getenv("Q5_SCREENSHOT_TIMEOUT"); timeout && *timeout)
            m_timeoutS = std::strtod(timeout, nullptr);
        if (!(m_timeoutS > 0))
            m_timeoutS = 60;
        if (const char* fd = std::getenv("Q5_FIRST_FRAME_FD"); fd && *fd && m_file.empty())
            m_frameFd = int(std::strtol(fd, nullptr, 10));
        m_mainThread = GetCurrentThreadId();
        m_clock = &q5::GetClock();
        m_base = m_clock->TickMs();
    }

    void Start() {
        q5::AddClockListener([] { s_instance->ClockChanged(); });
        q5::ui::SetIdleWork(q5::ui::IdleWork::Screenshot, &Screenshot::OnIdle);
        std::thread([this] { Watch(); }).detach();
    }

    // Time of the layer's clock since the start; a newly installed clock
    // continues from what the old one had counted.
    std::int64_t ElapsedLocked() {
        const std::uint64_t now = m_clock->TickMs();
        if (now > m_base) {
            m_elapsed += std::int64_t(now - m_base);
            m_base = now;
        }
        return m_elapsed;
    }

    void ClockChanged() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (&q5::GetClock() == m_clock)
            return;
        m_clock = &q5::GetClock();
        m_base = m_clock->TickMs();
    }

    static void OnIdle() {
        Screenshot* self = s_instance;
        if (self && GetCurrentThreadId() == self->m_mainThread)
            self->Idle();
    }

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (s_instance)
            s_instance->Idle();
    }

    void Idle() {
        // The script's end is an idle turn of its own, run just before this one.
        if (m_done || q5::ui::InputScriptRunning())
            return;
        if (m_afterMs < 0) {
            if (AWindowIsShown())
                Capture();
            return;
        }
        std::int64_t remaining;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            remaining = m_afterMs - ElapsedLocked();
        }
        if (remaining <= 0) {
            Capture();
            return;
        }
        // Wakes the main thread when the time is due (re-armed at every idle:
        // a clock installed meanwhile counts from its own start).
        if (m_timer)
            KillTimer(nullptr, m_timer);
        m_timer = SetTimer(nullptr, 0, UINT(std::min<std::int64_t>(remaining, 0x7FFFFFFF)), &Screenshot::OnTimer);
    }

    bool AWindowIsShown() const {
        for (HWND h : q5::GetWindows(true))
            if (GetWindowThreadProcessId(h, nullptr) == m_mainThread && IsWindowVisible(h))
                return true;
        return false;
    }

    void Capture() {
        m_done = true;
        if (m_timer)
            KillTimer(nullptr, m_timer);
        m_timer = 0;
        // From here the program has the time-out again to write the picture
        // and end.
        {
            std::lock_guard<std::mutex> guard(m_watchLock);
            m_capturedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        }
        m_watchWake.notify_all();
        if (m_frameFd > 2) SayFirstFrame();
        if (!m_file.empty() && !q5::ui::SaveScreenPng(m_file))
            std::fprintf(stderr, "Q5_SCREENSHOT: cannot write %s\n", m_file.c_str());
        m_written = true;
        if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
            main->PostMessage(WM_CLOSE);
        PostQuitMessage(0);
    }

    void SayFirstFrame() {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        char line[32];
        const int n =
            std::snprintf(line, sizeof line, "%.3f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        if (n > 0 && ::write(m_frameFd, line, std::size_t(n)) < 0)
            std::fprintf(stderr, "Q5_FIRST_FRAME_FD: cannot write to %d\n", m_frameFd);
        ::close(m_frameFd);
        m_frameFd = -1;
    }

    // Real time: a program that never gets to its screenshot, or does not
    // end after it, does not hang, whatever its threads are blocked on. This
    // thread takes none of the program's locks (the layer's, standard
    // error's; only its own with the picture's start), says why with a plain write and ends the process with _exit.
    // An input script holds the picture back for as long as it moves (its
    // waits have bounds of their own), so the time counts from its last
    // move: a wait still under way then outlasted its bound and ends as the
    // bound ends it, the script failed at its line, and the program has the
    // time again to end as after any failed script. Once the picture is
    // begun, the program has the time again to write it and end.
    void Watch() {
        using std::chrono::steady_clock;
        const auto timeout = std::chrono::duration_cast<steady_clock::duration>(
            std::chrono::duration<double>(m_timeoutS));
        const auto start = steady_clock::now();
        for (;;) {
            const steady_clock::rep captured = m_capturedAt;
            const auto from = captured ? steady_clock::time_point(steady_clock::duration(captured))
                                       : std::max(start, q5::ui::InputScriptBusyUntil());
            if (steady_clock::now() < from + timeout) {
                // Woken early by the picture's start; the lock is the
                // picture's and this thread's alone, and dropped at once.
                std::unique_lock<std::mutex> lock(m_watchLock);
                m_watchWake.wait_until(lock, from + timeout, [&] { return m_capturedAt != captured; });
                continue;
            }
            if (captured)
                break;
            const std::string waitEnded = q5::ui::EndInputScriptWait();
            if (waitEnded.empty())
                break;
            Say(waitEnded + "\n");
        }
        const bool scriptFailed = q5::ui::EnvironmentScriptFailed();
        char line[256];
        if (m_capturedAt)
            std::snprintf(line, sizeof line,
                          "Q5_SCREENSHOT: the program did not end within %g s of real time after its screenshot "
                          "(%s); the program is ended\n",
                          m_timeoutS, m_written ? "written" : "not written");
        else
            std::snprintf(line, sizeof line,
                          "Q5_SCREENSHOT: no screenshot within %g s of real time (%s); the program is ended\n",
                          m_timeoutS,
                          q5::ui::InputScriptRunning() ? "the input script did not end"
                          : scriptFailed ? "the program did not end after its input script failed"
                          : m_afterMs < 0 ? "the main thread never had a shown window and nothing left to do"
                                          : "the program's clock did not reach Q5_SCREENSHOT_AFTER");
        Say(line);
        ::_exit(scriptFailed ? q5::ui::kExitInputScriptFailed : kTimeoutExitCode);
    }

    // Standard error without its lock; a reader that takes nothing more
    // within a second does not hold the end back.
    static void Say(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            pollfd out{2, POLLOUT, 0};
            if (::poll(&out, 1, 1000) <= 0 || !(out.revents & POLLOUT))
                return;
            const ssize_t n = ::write(2, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += std::size_t(n);
        }
    }

    static inline Screenshot* s_instance = nullptr;
    const std::string m_file;
    std::int64_t m_afterMs = -1;
    double m_timeoutS = 60;
    DWORD m_mainThread = 0;
    bool m_done = false;
    int m_frameFd = -1;
    UINT_PTR m_timer = 0;
    std::mutex m_lock; // the clock's count
    std::mutex m_watchLock;
    std::condition_variable m_watchWake;
    std::atomic<std::chrono::steady_clock::rep> m_capturedAt{0}; // when the picture was begun
    std::atomic<bool> m_written{false};
    q5::Clock* m_clock = nullptr;
    std::uint64_t m_base = 0;
    std::int64_t m_elapsed = 0;
};

[[maybe_unused]] const bool g_installed = (Screenshot::Install(), true);

} // namespace
