// The stand-in's command line: its options, their parsing and its usage
// text, and the constants the options and the recording run share.
#pragma once

#include <platform/ui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGlobals;

namespace q5host {

// Registration kind of an imitated session.
constexpr BYTE kRegImitation = 11;
// Registration kind of an MTJ session.
constexpr BYTE kRegMTJ = 4;
// Registration kind of a JTF session.
constexpr BYTE kRegJTF = 5;
// The instrument's storage card.
constexpr const char16_t* kCard = u"\\SD_CARD";
// Host timer: the watchdog of a recording that stopped delivering seconds.
constexpr UINT_PTR kWatchdogTimer = 1;
constexpr UINT kWatchdogPeriodMs = 1000;
constexpr DWORD kNoDataLimitMs = 20000;
// How long the end waits for the data thread to finish its files.
constexpr DWORD kDataThreadEndMs = 10000;
// A voice-channel session that has not kept its results by then fails.
constexpr int kVoiceMaxSeconds = 300;
// A voice-channel session goes on at least this long: a shorter one holds
// no usable statistics and the archive browsers refuse to open it.
constexpr int kVoiceMinSeconds = 60;
// An MTJ session without --seconds ends with its run, or after a day.
constexpr int kMTJMaxSeconds = 86400;
// A JTF session likewise.
constexpr int kJTFMaxSeconds = kMTJMaxSeconds;

// The stand-in's own exit codes; --help lists them with the layer's (2 bad
// command line, 3 no screenshot in time, 5 input script failed, 6 no display).
constexpr int kExitFailed = 1;
constexpr int kExitWindowRefused = 4;  // --open names a window the session does not offer
constexpr int kExitStorageFailed = 7;  // the card failed while recording
constexpr int kExitMemory = 8;         // the library's memory problem ends the program

// The imitation's frame structure unless --structure gives another: PCM31C.
constexpr int kImitationStructure = 2;

struct HostOptions {
    int seconds = 70;  // session seconds to record (70 gives a whole minute record)
    bool fast = true;  // run the clock as fast as the threads allow
    bool quiet = false;
    bool calibrationReport = false; // also write the module's calibration report
    bool log = false;  // binary event log on for this run, windows log entry and exit
    int cable = 0;     // cable registration kind 6..8 to record instead of the E1 session (0: none)
    bool voice = false; // record a voice-channel session instead (HostVoice.h)
    // An MTJ registration on port 0 (A) or 1 (B) instead, measured against
    // the device under test on the virtual measuring module; its main screen
    // drives the run (-1: none).
    int mtjPort = -1;
    // A JTF registration on port 0 (A) or 1 (B) instead, answered by an
    // imitated device under test on the virtual measuring module; its main
    // screen drives the run (-1: none).
    int jtfPort = -1;
    // An E1 session recorded as the imitation records it, under another
    // registration kind in its set-up and session (0, 1, 2, 3 or 5; -1: the
    // imitation's own kind).
    int kind = -1;
    // The E1 line's frame structure on both ports (0 unframed .. 4 PCM30C).
    int frameStructure = kImitationStructure;
    std::int64_t startUtcMs = 0; // fast clock: the date it starts at (0: now)
    std::function<void(int)> onSecond; // called with each stored second (benchmarks)
    // Called once, as the recording's first second comes in: never for one
    // that ends before it (a failure, a first window not offered).
    std::function<void()> onRecording;
    // The windowed run (HostWindowedRun.h): the main screen, and the window it opens first (0: none).
    bool windows = false;
    UINT firstWindow = 0;
    std::string firstWindowName; // its name on the command line
    bool portrait = false;       // the screen turned to portrait before the main screen shows
    // False: the windowed run starts without a recording, and its main screen starts one.
    bool recordAtStart = true;
    // A stored session opened as the archive browser opens it (empty: none):
    // before the main screen's loop without a recording at start, else once
    // the recording runs (a stored session looked at while recording).
    CString session;
    // Makes the main window instead of a window handle without a picture.
    std::function<HWND(q5::WindowHandler& host, CGlobals& g)> mainWindow;
};

// A quiet recording on the fast clock from 2026-01-01 00:00:00 (tests).
HostOptions SteppedOptions(int seconds, int cable = 0);

// The windows and dialogs the windowed run can open first, by name: their
// window-switch or main-screen commands, and what each is for --help.
struct HostWindowName {
    const char* name;
    UINT command;
    const char* what;
};
const std::vector<HostWindowName>& HostWindowNames();

// The command of a window's name (0: no such name).
UINT WindowCommandOf(const std::string& name);

// The frame structures the imitation can run with, in the set-up's order.
int FrameStructureOf(const std::string& name);

// The CAS the stand-in's set-up transmits: with the multiframes that carry
// it (PCM30, PCM30C) every channel's time slot sends the idle ABCD 1101, so
// that the imitation's monitor frames show signalling; time slots 0 and 16
// carry no channel and stay 0000 (the multiframe's alignment).
void SetTransmittedCAS(int structure, std::uint8_t (&abcd)[32]);

// Parses the command line; false with a message for a bad one.
bool ParseHostOptions(int argc, char** argv, HostOptions& out, std::string& message);

const char* HostUsage();

} // namespace q5host
