// Test support: fresh roots for every path the kernel layer maps.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace q5::test {

// Sets the time zone (TZ) for its lifetime, so that local times are known,
// then restores the zone before it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone = "UTC") {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// Points every root (instrument, drives A..Y, registry, runtime, cards) at a
// fresh temporary folder for its lifetime, then removes the folder and
// restores the environment. Not for use from several threads at once.
class TempRoots {
public:
    TempRoots();
    ~TempRoots();
    TempRoots(const TempRoots&) = delete;
    TempRoots& operator=(const TempRoots&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Instrument() const { return m_root + "/instrument"; }
    // The folder of a drive A..Y (Z: is left as the whole Linux file system).
    std::string Drive(char letter) const;
    std::string Registry() const { return m_root + "/registry"; }
    std::string Runtime() const { return m_root + "/run"; }
    // Creates a storage card folder in the instrument root and returns it.
    std::string CreateCard(const std::string& name = "SD_CARD") const;

private:
    std::string m_root;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved; // name, (was set, value)
};

// Waits until `done()` holds, asking it again every few milliseconds, for at
// most `bound` of real time; true once it held. For what another thread or
// program does in its own time: the bound is generous (a loaded machine must
// pass), it only ends a test that went wrong.
template <class Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// An X server of the test's own (Xvfb, 1280x1024 by default, 24 bits) for
// its lifetime, named by DISPLAY meanwhile: a test that shows windows uses
// neither the caller's desktop nor the X servers the machine runs. The server
// picks a free display number itself and never resets, so that a program
// connecting while another leaves is not refused. Ended, and DISPLAY
// restored, at the end. Given a display number, it takes that one and leaves
// DISPLAY to the caller; given a screen ("1366x768x24"), it has that one.
class PrivateXServer {
public:
    explicit PrivateXServer(int number = -1, const std::string& screen = "1280x1024x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // False when no server could be started (Xvfb missing); Error() says why.
    bool Running() const { return m_pid > 0; }
    const std::string& Error() const { return m_error; }
    const std::string& Display() const { return m_display; }
    // The server's process (a test that takes the server away ends it).
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_display, m_error;
    bool m_ownDisplay = true;
    bool m_hadDisplay = false;
    std::string m_oldDisplay;
};

// The end signals (SIGTERM, SIGINT, SIGHUP) given one action while it
// lives, then as they were.
class EndSignalsGiven {
public:
    explicit EndSignalsGiven(void (*action)(int)) {
        struct sigaction given {};
        given.sa_handler = action;
        sigemptyset(&given.sa_mask);
        for (int i = 0; i < 3; ++i) ::sigaction(kEnds[i], &given, &m_before[i]);
    }
    ~EndSignalsGiven() {
        for (int i = 0; i < 3; ++i) ::sigaction(kEnds[i], &m_before[i], nullptr);
    }
    EndSignalsGiven(const EndSignalsGiven&) = delete;
    EndSignalsGiven& operator=(const EndSignalsGiven&) = delete;

private:
    static constexpr int kEnds[3] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction m_before[3] {};
};

// The end signals at their default action while it lives, as a plain start
// from a terminal has them: a run under nohup or in a script's background
// inherits SIGHUP or SIGINT ignored, which the layer rightly keeps and the
// test main leaves. A test that raises one sets them so in its own child (a
// death test's), or for its own time in this program before the layer's
// handlers are armed (which then take a hang-up that comes meanwhile).
class EndSignalsAtDefault : public EndSignalsGiven {
public:
    EndSignalsAtDefault() : EndSignalsGiven(SIG_DFL) {}
};

// While it lives, the programs this one starts take the end signals by their
// default action, whatever this one inherited (a run under nohup has SIGHUP
// ignored): a test that ends a started program by such a signal holds one
// around the start. This program catches them meanwhile with a handler that
// does nothing (a start resets a caught signal to its default), so a hang-up
// still passes it by.
class StartedProgramsTakeEndSignals : public EndSignalsGiven {
public:
    StartedProgramsTakeEndSignals() : EndSignalsGiven([](int) {}) {}
};

// True where the set-up provides what the tests need from the machine (X
// servers, a window manager; scripts/test.sh sets Q5_TEST_SKIPS_FAIL=1):
// there a test that cannot start it fails instead of being skipped.
inline bool SkipsFail() {
    const char* value = std::getenv("Q5_TEST_SKIPS_FAIL");
    return value && value[0] == '1' && value[1] == '\0';
}

} // namespace q5::test

// Ends a test that cannot start what the set-up provides (its X server, a
// window manager), with the reason streamed after it: a skip, named in
// gtest's summary, when the program runs alone; a failure where the set-up
// provides it (q5::test::SkipsFail), so that such a run never passes having
// run nothing.
#define Q5_SKIP_WITHOUT_SETUP()                                                                   \
    return GTEST_MESSAGE_(::q5::test::SkipsFail()                                                 \
                              ? "Failed: not skipped, as the set-up provides what it needs (Q5_TEST_SKIPS_FAIL=1)" \
                              : "Skipped",                                                        \
                          ::q5::test::SkipsFail() ? ::testing::TestPartResult::kFatalFailure      \
                                                  : ::testing::TestPartResult::kSkip)
