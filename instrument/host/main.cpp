// zentor-q5-main: stand-in of the instrument's main program, which the user
// starts as zentor-q5 (launcher/main.c). Records one imitation session onto
// the instrument's storage card and prints where it went and each port's
// totals; with --cable a cable-analysis session and its summary,
// with --voice a voice-channel session, its snapshots and P.862 results;
// with --mtj an MTJ session against an imitated device under test and its
// results, with --jtf a JTF session likewise.
#include "HostProgram.h"
#include "HostWindowedRun.h"

#include <platform/paths.h>
#include <platform/program.h>
#include <platform/signals_ui.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The end signals are held from before the libraries start until their
// handlers exist (CloseOnEndSignals releases them there), so that one that
// comes meanwhile waits for them instead of killing the program. zentor-q5
// holds them already, from before the libraries load; this serves a start
// without it. It runs before any library is initialised, the sanitizers'
// runtimes included: only the system call itself.
void HoldEndSignals(int, char**, char**) {
    const std::uint64_t held = (std::uint64_t(1) << (SIGTERM - 1)) | (std::uint64_t(1) << (SIGINT - 1)) |
                               (std::uint64_t(1) << (SIGHUP - 1));
    ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &held, nullptr, sizeof held);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*s_holdEndSignals)(int, char**, char**) = HoldEndSignals;

// The word for a count of things: one, or the plural.
const char* Counted(long long n, const char* one, const char* many) { return n == 1 ? one : many; }

int RunHost(int argc, char** argv) {
    // Ctrl-C, SIGTERM and SIGHUP end a recording as its stop does; taken
    // from the first moment on, so that none is lost or kills the program
    // while it starts. A hang-up or Ctrl-C the caller set to be ignored
    // (nohup, a background job of a script) stays ignored: SIGTERM ends
    // such a recording.
    q5::ui::CloseOnEndSignals();
    // A file-size limit (ulimit -f) must not kill the recorder: the write
    // past it fails with its error instead and ends the recording as a full
    // card does, with the files cut to what they hold.
    std::signal(SIGXFSZ, SIG_IGN);
    q5host::HostOptions options;
    std::string message;
    if (!q5host::ParseHostOptions(argc, argv, options, message)) {
        if (message == "help") {
            std::fputs(q5host::HostUsage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "zentor-q5: %s\n%s", message.c_str(), q5host::HostUsage());
        return 2;
    }
    // The layer's picture and input script look at and drive windows:
    // without --windows the stand-in shows none, and the picture would never
    // be written nor the script run. Said before anything is recorded.
    struct WindowVariable {
        const char* name;
        const char* does;
        int code;
    };
    if (!options.windows)
        for (const WindowVariable& v : {WindowVariable{"Q5_SCREENSHOT", "write", q5::ui::kExitScreenshotTimeout},
                                        WindowVariable{"Q5_INPUT_SCRIPT", "drive", q5::ui::kExitInputScriptFailed}})
            if (const char* value = std::getenv(v.name); value && *value) {
                std::fprintf(stderr,
                             "zentor-q5: %s is set, but without --windows (or --open, --idle, --session) the "
                             "stand-in shows no window to %s: nothing was recorded\n",
                             v.name, v.does);
                return v.code;
            }
    // With --idle (or --session) the main screen waits for its user: headless
    // with nothing that looks at it or drives it, it would wait for ever.
    const char* display = std::getenv("Q5_DISPLAY");
    const bool sdl = display && std::strcmp(display, "sdl") == 0;
    if (options.windows && !options.recordAtStart && !sdl && q5::ui::SayNoDisplay("zentor-q5", false))
        return q5::ui::kExitNoDisplay;
    if (!options.quiet && !options.session.IsEmpty())
        std::printf("Opening the stored session %s on the main screen; nothing is recorded unless its "
                    "\"Начать запись\" starts a recording...\n",
                    q5host::Utf8(options.session).c_str());
    else if (!options.quiet && !options.recordAtStart)
        std::printf("Waiting for the main screen's \"Начать запись\", which records %s...\n",
                    options.mtjPort >= 0   ? "the MTJ measurement"
                    : options.jtfPort >= 0 ? "the JTF measurement"
                    : options.voice        ? "an imitation voice-channel session"
                    : options.cable        ? "an imitation cable session"
                                           : "an imitation E1 session");
    else if (!options.quiet)
        // Said once the recording holds its first second: a run refused
        // before it (a first window not offered, a card that fails) records
        // nothing and says nothing of recording.
        options.onRecording = [&options] {
            if (options.mtjPort >= 0)
                std::printf("Running an MTJ measurement on port %c against an imitated device under test (%s "
                            "clock)...\n",
                            options.mtjPort == 0 ? 'A' : 'B', options.fast ? "fast" : "real-time");
            else if (options.jtfPort >= 0)
                std::printf("Running a JTF measurement on port %c against an imitated device under test (%s "
                            "clock)...\n",
                            options.jtfPort == 0 ? 'A' : 'B', options.fast ? "fast" : "real-time");
            else if (options.voice && !options.cable)
                std::printf("Recording an imitation voice-channel session (%s clock)...\n",
                            options.fast ? "fast" : "real-time");
            else
                std::printf("Recording an imitation %s session of %d s (%s clock)...\n",
                            options.cable ? q5host::CableKindName(options.cable) : "E1", options.seconds,
                            options.fast ? "fast" : "real-time");
            std::fflush(stdout);
        };
    q5host::CHostProgram host(options);
    const q5host::HostResult result = options.windows ? q5host::RunWindowed(options) : host.Run();
    if (result.noDisplay)
        return q5::ui::kExitNoDisplay;
    // A stored session that could not be opened offers no window: its cause
    // is the one said, with exit code 1.
    const bool sessionFailed = !result.ok && !options.session.IsEmpty();
    if (!result.refusedWindow.empty() && !sessionFailed) {
        std::fprintf(stderr, "zentor-q5: --open %s: the window \"%s\" is not offered in this session\n",
                     options.firstWindowName.c_str(), q5::ToUtf8(result.refusedWindow).c_str());
        return q5host::kExitWindowRefused;
    }
    if (result.voiceRun) {
        if (!result.voice.deviceNote.empty())
            std::printf("Sound: %s\n", result.voice.deviceNote.c_str());
        std::printf("Received channel plays on: %s\n", result.voice.device.c_str());
    }
    if (result.inputsWritten > 0 && !options.quiet)
        std::printf(result.mtjPort >= 0 || result.jtfPort >= 0 ? "Wrote %d missing firmware %s of the virtual module into %s\n"
                                        : "Wrote %d missing imitation input %s into %s\n",
                    result.inputsWritten, Counted(result.inputsWritten, "file", "files"),
                    q5::MapPath(std::u16string_view(result.inputsFolder)).c_str());
    if (!result.ok) {
        std::fprintf(stderr, "zentor-q5: %s\n", q5host::Utf8(result.error).c_str());
        if (!result.folder.IsEmpty()) {
            std::fprintf(stderr, "partial session: %s\n", q5::MapPath(std::u16string_view(result.folder)).c_str());
            std::printf("Seconds recorded: %d of %d (%s)\n", result.secondsStored, result.secondsAsked,
                        q5host::Utf8(result.error).c_str());
        }
        return result.storageFailed ? q5host::kExitStorageFailed : q5host::kExitFailed;
    }
    if (result.noSecond) {
        std::printf("No second was recorded: no session was kept\n");
        return 0;
    }
    if (result.folder.IsEmpty()) {
        // The windowed run without a recording at start ended before one.
        std::printf("No recording was started\n");
        return 0;
    }
    std::printf("Session folder: %s\n", q5host::Utf8(result.folder).c_str());
    std::printf("           at: %s\n", q5::MapPath(std::u16string_view(result.folder)).c_str());
    std::printf("Seconds recorded: %d\n", result.secondsStored);
    if (result.cableKind) {
        const q5host::CableSummary c = q5host::LoadCableSession(result.folder, result.cableKind);
        if (!c.loaded) {
            std::printf("Cable session %s: the session files could not be read\n", q5host::CableKindName(c.kind));
            return 1;
        }
        std::printf("Kind: %s (%d)\n", q5host::CableKindName(c.kind), c.kind);
        std::printf("Second records: %u\n", c.records);
        std::printf("Snapshots kept: %d\n", result.shots.cableSnapshots);
        if (c.kind > 8) // the frequency response and the reflectogram keep snapshots only
            return 0;
        std::printf("%s: minimum %.2f dB%s, maximum %.2f dB%s\n", c.kind == 8 ? "Attenuation" : "Level", c.min,
                    c.kind == 8 ? "" : "m", c.max, c.kind == 8 ? "" : "m");
        return 0;
    }
    if (result.mtjPort >= 0) {
        const char port = result.mtjPort == 0 ? 'A' : 'B';
        std::printf("MTJ on port %c: %zu %s measured (%cMTJ.dat)\n", port, result.mtjPoints.size(),
                    Counted(static_cast<long long>(result.mtjPoints.size()), "frequency", "frequencies"), port);
        for (const tagDATA_MTJ& p : result.mtjPoints) {
            std::uint32_t passes = 0;
            for (const q5host::CMTJDevice::Threshold& t : result.mtjThresholds)
                if (t.freqHz == p.uFreq)
                    passes = t.ampHundredths;
            std::printf("%8u Hz: %6.2f UI tolerated (start %6.2f UI; the device passes %6.2f UI)", unsigned(p.uFreq),
                        p.uMTJ / 100.0, p.uStart / 100.0, passes / 100.0);
            if (p.sES != mtj::kNotEvaluated)
                std::printf(", %d errored %s", int(p.sES), Counted(p.sES, "second", "seconds"));
            std::printf("\n");
        }
        return 0;
    }
    if (result.jtfPort >= 0) {
        const char port = result.jtfPort == 0 ? 'A' : 'B';
        std::printf("JTF on port %c: %zu %s measured (%cJTF.dat)\n", port, result.jtfPoints.size(),
                    Counted(static_cast<long long>(result.jtfPoints.size()), "frequency", "frequencies"), port);
        for (const tagDATA_JTF& p : result.jtfPoints)
            std::printf("%8u Hz: gain %7.2f dB (generator %5.2f UI; the device returns %5.3f UI)\n",
                        unsigned(p.uFreq), p.dGain, p.uUI / 100.0, q5host::JTFDeviceJitter(p.uUI, p.uFreq));
        return 0;
    }
    if (result.voiceRun) {
        for (const q5host::VoiceSnapshot& s : result.voice.snapshots)
            std::printf("Snapshot at second %d: %s\n", s.second, s.text.c_str());
        for (const q5host::VoiceP862& r : result.voice.results)
            std::printf("P.862 result at second %d: LQ %.3f, MOS %.3f, delay range %.1f ms, deviation %.1f ms\n",
                        r.second, double(r.lq), double(r.mos), double(r.delayRange), double(r.delayStd));
        if (result.voice.multiToneFrom > 0)
            std::printf("Multi-tone signal from second %d on\n", result.voice.multiToneFrom);
        if (result.voice.multiTone.second > 0)
            std::printf("Multi-tone snapshot at second %d: %s\n", result.voice.multiTone.second,
                        result.voice.multiTone.text.c_str());
        std::printf("Kept in SpectrSgn.dat and P862.dat of the session folder\n");
        return 0;
    }
    for (int port = 0; port < 2; ++port) {
        if (!result.portOn[port])
            continue;
        tagErrorsStampMax stored{};
        const bool loaded = q5host::LoadSessionTotals(result.folder, port, stored);
        const q5host::PortTotals t = q5host::TotalsOf(stored, true);
        if (!loaded) {
            std::printf("Port %c: the session file could not be read\n", port == 0 ? 'A' : 'B');
            continue;
        }
        std::printf("Port %c: errored seconds %u, severely errored seconds %u, unavailable seconds %u "
                    "(of %u)\n",
                    port == 0 ? 'A' : 'B', t.errored, t.severe, t.unavailable, t.seconds);
    }
    const q5host::ShotCounts& shots = result.shots;
    std::printf("Pulse shots kept: %d (PULSE.dat)\n", shots.pulseKept);
    std::printf("Jitter: %d %s (last %.3f UI), %d kept (JITTER.dat)\n", shots.jitterShots,
                Counted(shots.jitterShots, "measurement", "measurements"), shots.lastJitterUi, shots.jitterKept);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A failed input script ends the program with its own code.
    return q5::ui::ProgramExitCode(RunHost(argc, argv));
}
