// The stand-in of the instrument's main program, headless: it owns the main
// window and the objects of the core library, records one session and ends.
// Start: data source, central state, stores, event log, power share, the main
// window registered as the acquisition owner. Per recording: the E1 data
// thread, the acquisition thread (imitation when no measuring module is
// attached), the data thread attached to it. While recording: the live tanks
// fed from every frame, the second counters kept current, the texts and
// notices of the library handled. End: both threads stopped, everything
// released in the reverse order. With the cable option the recording is a
// cable-analysis session instead: the cable data thread, and the cable
// windows' steps of HostCable.h on each cable block.
//
// Kept in a header so that the tests and the benchmarks run the same code as
// the program.
#pragma once

#include "BaseDataThread.h"
#include "CL.h"
#include "CommonFTDI.h"
#include "DTMF.h"
#include "DataD.h"
#include "DataThread.h"
#include "EngineMessages.h"
#include "ErrorsTank.h"
#include "GeneralReg.h"
#include "Globals.h"
#include "JTF.h"
#include "JitterResult.h"
#include "LF.h"
#include "MainSource.h"
#include "PowerTank.h"
#include "Profiles.h"
#include "SpAnalog.h"
#include "VoiceCableMessages.h"
#include "VoiceStore.h"
#include "StopFrame.h"
#include "Wait.h"
#include "HostCable.h"
#include "HostCommands.h"
#include "HostIdentity.h"
#include "HostMTJ.h"
#include "HostMTJDevice.h"
#include "HostShots.h"
#include "HostVoice.h"
#include "HostSessions.h"

#include "Address.h"

#include "ArchiveFiles.h"
#include "HostResources.h"

#include <platform/clock_driver.h>
#include <platform/codepage.h>
#include <platform/ftdi_virtual.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/ui.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace q5host {

// Registration kind of an imitated session.
constexpr BYTE kRegImitation = 11;
// Registration kind of an MTJ session.
constexpr BYTE kRegMTJ = 4;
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
    // The E1 line's frame structure on both ports (0 unframed .. 4 PCM30C).
    int frameStructure = kImitationStructure;
    std::int64_t startUtcMs = 0; // fast clock: the date it starts at (0: now)
    std::function<void(int)> onSecond; // called with each stored second (benchmarks)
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
inline HostOptions SteppedOptions(int seconds, int cable = 0) {
    HostOptions o;
    o.seconds = seconds;
    o.fast = true;
    o.quiet = true;
    o.cable = cable;
    o.startUtcMs = q5::ManualClock::kDefaultUtcMs;
    return o;
}

// Totals of one port for the summary: G.821 errored, severely errored and
// unavailable seconds, and the seconds of the record.
struct PortTotals {
    bool on = false;
    std::uint32_t seconds = 0;
    std::uint32_t errored = 0;
    std::uint32_t severe = 0;
    std::uint32_t unavailable = 0;
};

// What a recording left behind.
struct HostResult {
    bool ok = false;
    // The window asked for with --open that the session does not offer (its
    // title; empty: none).
    std::u16string refusedWindow;
    CString error;             // why it failed
    bool storageFailed = false; // the card failed while the session was recorded
    int secondsAsked = 0;
    CString folder;            // session folder, Windows form, with its backslash
    int secondsStored = 0;     // seconds the data thread reported
    int framesToTank = 0;      // seconds fed into the live tanks
    tagErrorsStampMax tank[2]{}; // the live tanks' totals at the end
    bool portOn[2]{};
    int logLines = 0, messageBoxes = 0, warnings = 0, powerFrames = 0;
    std::uint64_t clockSteps = 0; // steps of the fast clock
    // A cable session: its kind, the imitation inputs written into the
    // instrument folder (and where), the blocks the measurement refused, and
    // the live tank's level (A_D: attenuation) extremes at the end.
    int cableKind = 0;
    int inputsWritten = 0;
    CString inputsFolder;
    int blocksRefused = 0;
    float cableTankMin = 0, cableTankMax = 0;
    // The shots and snapshots the recording kept (HostShots.h).
    ShotCounts shots;
    // A voice-channel session: its device, snapshots and P.862 results.
    bool voiceRun = false;
    VoiceCounts voice;
    // An MTJ session: the port, the points of its file and what the device
    // under test passes.
    int mtjPort = -1;
    std::vector<tagDATA_MTJ> mtjPoints;
    std::vector<CMTJDevice::Threshold> mtjThresholds;
};

// Positions of the G.821 counters in a day or session record.
constexpr int kCntSeconds = 0;
constexpr int kCntG821Available = 15;
constexpr int kCntG821Errored = 16;
constexpr int kCntG821Severe = 17;

inline PortTotals TotalsOf(const tagErrorsStampMax& r, bool on) {
    PortTotals t;
    t.on = on;
    t.seconds = r.uCnt[kCntSeconds];
    t.errored = r.uCnt[kCntG821Errored];
    t.severe = r.uCnt[kCntG821Severe];
    const std::uint32_t avail = r.uCnt[kCntG821Available];
    t.unavailable = t.seconds > avail ? t.seconds - avail : 0;
    return t;
}

// Reads the whole-session record of a stored session's port (null: none).
inline bool LoadSessionTotals(const CString& folder, int port, tagErrorsStampMax& out, UINT* seconds = nullptr) {
    CMainSource source;
    BYTE mode = 4;
    source.m_pMode = &mode;
    int level = 0;
    const UINT length = source.LoadSavedFile(folder, port, 0, level);
    if (seconds)
        *seconds = length;
    const BYTE* view = source.GetSavedView(port, 5);
    const bool ok = view && source.GetRecCount(port, 5) > 0;
    if (ok)
        std::memcpy(&out, view, sizeof out);
    source.UnloadSavedFile(port);
    return ok;
}

// Text of the platform for the terminal (UTF-8, whatever code page it was kept in).
inline std::string Utf8(const CString& text) { return q5::ToUtf8(std::u16string(text.GetString())); }

// The layer's text of an error code, without its line end.
inline CString ErrorText(DWORD code) {
    if (code == 0)
        return CString(u"no error code was given");
    std::u16string text = q5::ErrorMessageText(code);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    return CString(text.c_str());
}

// Why a folder of the layer's roots cannot be used (empty: it can).
inline std::string FolderProblem(const std::string& what, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return what + " " + path + " cannot be used: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return what + " " + path + " is not a folder";
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return what + " " + path + " cannot be written: " + std::strerror(errno);
    return {};
}

// The runtime folder and the registry must be usable before anything starts.
inline std::string RootsProblem() {
    std::string why = FolderProblem("the runtime folder (Q5_RUNTIME_DIR)", q5::RuntimeDir());
    if (why.empty()) {
        const std::string registry = q5::RegistryRoot();
        ::mkdir(registry.c_str(), 0755);
        why = FolderProblem("the registry folder (Q5_REGISTRY_ROOT)", registry);
    }
    return why;
}

// What is wrong with the storage card, in its own words: a root that is no
// folder, a missing card, a folder that Q5_CARDS does not name as a card, a
// read-only card, or one with less free space than kbNeeded (empty: none of
// these).
inline std::string StorageProblem(const char16_t* card, int kbNeeded) {
    const std::string root = q5::InstrumentRoot();
    struct stat st;
    if (::stat(root.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return "the instrument root (Q5_INSTRUMENT_ROOT) " + root + " is not a folder";
    const std::string path = q5::MapPath(std::u16string_view(card));
    if (::stat(path.c_str(), &st) != 0)
        return "the storage card is missing: " + path + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "the storage card " + path + " is not a folder";
    if (!q5::IsStorageCard(path)) {
        const char* cards = std::getenv("Q5_CARDS");
        return "the folder " + path + " is no storage card: Q5_CARDS names " +
               (cards && *cards ? "only \"" + std::string(cards) + "\"" : std::string("no card"));
    }
    struct statvfs vfs;
    if (::access(path.c_str(), W_OK) != 0 || (::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)))
        return "the storage card " + path + " is read-only";
    const CString name(card);
    int freeKB = 0;
    if (CL::GetFreeSpaceOnDrive(&name, freeKB) && freeKB <= kbNeeded)
        return "the storage card " + path + " is full: " + std::to_string(freeKB) + " KB free, more than " +
               std::to_string(kbNeeded) + " KB needed";
    return {};
}

// The windows and dialogs the windowed run can open first, by name: their
// window-switch or main-screen commands, and what each is for --help.
struct HostWindowName {
    const char* name;
    UINT command;
    const char* what;
};
inline const std::vector<HostWindowName>& HostWindowNames() {
    static const std::vector<HostWindowName> names = {
        {"insertion", 32822, "error and defect insertion"},
        {"cas", 32844, "the CAS test (--structure PCM30 or PCM30C)"},
        {"sisa", 32846, "the Si/Sa test"},
        {"frames", 32773, "the frame view"},
        {"distortion", 1196, "the impairment window"},
        {"line", 32991, "the line settings"},
        {"pattern", 32992, "the test pattern"},
        {"profiles", 32993, "the profiles"},
        {"setup", 32786, "the general settings"},
        {"archive", ID_HOST_ARCHIVE, "the archive browser"},
        {"tables", 32774, "the result tables"},
        {"norms", ID_HOST_NORMS, "the norms dialog, over the result tables"},
        {"analysis", 32772, "the error analysis (A_N, A_E, A_D: time series)"},
        {"intervals", ID_HOST_INTERVALS, "the interval table"},
        {"jitter", 1503, "the jitter window (cable sessions: spectrum)"},
        {"pulse", 264, "the pulse window (A_F: cable frequency response)"},
        {"jtf", 32994, "the JTF window"},
        {"jt-setup", 32995, "the JTF/MTJ set-up"},
        {"mtj", 32996, "the MTJ window (also a stored \"MTJ.dat\")"},
        {"cable-setup", ID_HOST_CABLE_SETUP, "the cable set-up (stored: the session's norms)"},
        {"cable-spectrum", ID_HOST_CABLE_SPECTRUM, "the cable spectrum (A_N, A_E, A_D, A_F)"},
        {"cable-afc", ID_HOST_CABLE_AFC, "the cable frequency response (A_F)"},
        {"refl", 33010, "the reflectogram (A_R)"},
        {"voice", ID_SINMICDYN_WND, "the voice-channel spectrum (--voice)"},
        {"afc", 112, "the voice-channel frequency response (--voice)"},
    };
    return names;
}

// The command of a window's name (0: no such name).
inline UINT WindowCommandOf(const std::string& name) {
    for (const HostWindowName& n : HostWindowNames())
        if (name == n.name)
            return n.command;
    return 0;
}

// The frame structures the imitation can run with, in the set-up's order.
inline int FrameStructureOf(const std::string& name) {
    static const char* const kAscii[] = {"NONE", "PCM31", "PCM31C", "PCM30", "PCM30C"};
    static const char* const kOwn[] = {"НЕСТР", "ИКМ31", "ИКМ31С", "ИКМ30", "ИКМ30С"};
    for (int i = 0; i < 5; ++i)
        if (name == kAscii[i] || name == kOwn[i])
            return i;
    return -1;
}

// The CAS the stand-in's set-up transmits: with the multiframes that carry
// it (PCM30, PCM30C) every channel's time slot sends the idle ABCD 1101, so
// that the imitation's monitor frames show signalling; time slots 0 and 16
// carry no channel and stay 0000 (the multiframe's alignment).
inline void SetTransmittedCAS(int structure, std::uint8_t (&abcd)[32]) {
    for (int ts = 0; ts < 32; ++ts)
        abcd[ts] = (structure == 3 || structure == 4) && ts != 0 && ts != 16 ? 0x0D : 0;
}

// Parses the command line; false with a message for a bad one.
inline bool ParseHostOptions(int argc, char** argv, HostOptions& out, std::string& message) {
    bool secondsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool missing = false;
        auto value = [&](const std::string& name, std::string& v) {
            if (a.rfind(name + "=", 0) == 0) {
                v = a.substr(name.size() + 1);
                return true;
            }
            if (a == name) {
                missing = i + 1 >= argc;
                if (!missing)
                    v = argv[++i];
                return !missing;
            }
            return false;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            message = "help";
            return false;
        } else if (value("--seconds", v)) {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != 0 || n < 1 || n > 400L * 86400L) {
                message = "--seconds takes a number of session seconds from 1 to 34560000";
                return false;
            }
            out.seconds = int(n);
            secondsGiven = true;
        } else if (value("--clock", v)) {
            if (v == "fast")
                out.fast = true;
            else if (v == "real")
                out.fast = false;
            else {
                message = "--clock takes fast or real";
                return false;
            }
        } else if (value("--cable", v)) {
            out.cable = CableKindOf(v);
            if (out.cable == 0) {
                message = "--cable takes A_N, A_E, A_D, A_F or A_R";
                return false;
            }
        } else if (a == "--windows") {
            out.windows = true;
        } else if (a == "--idle") {
            out.recordAtStart = false;
        } else if (a == "--portrait") {
            out.portrait = true;
        } else if (value("--open", v)) {
            out.firstWindow = WindowCommandOf(v);
            out.firstWindowName = v;
            if (out.firstWindow == 0) {
                message = "--open takes";
                const std::vector<HostWindowName>& names = HostWindowNames();
                for (size_t n = 0; n < names.size(); ++n)
                    message += std::string(n == 0 ? " " : n + 1 == names.size() ? " or " : ", ") + names[n].name;
                return false;
            }
        } else if (value("--structure", v)) {
            out.frameStructure = FrameStructureOf(v);
            if (out.frameStructure < 0) {
                message = "--structure takes NONE, PCM31, PCM31C, PCM30 or PCM30C";
                return false;
            }
        } else if (value("--session", v)) {
            // The stored session shows on the main screen; nothing is
            // recorded unless the main screen starts a recording.
            out.session = CString(q5::FromUtf8(v).c_str());
            out.windows = true;
            out.recordAtStart = false;
        } else if (a == "--voice") {
            out.voice = true;
        } else if (value("--mtj", v)) {
            if (v != "A" && v != "B") {
                message = "--mtj takes A or B";
                return false;
            }
            out.mtjPort = v == "A" ? 0 : 1;
            out.windows = true; // the main screen drives the run
        } else if (a == "--quiet") {
            out.quiet = true;
        } else if (a == "--calibration-report") {
            out.calibrationReport = true;
        } else if (a == "--log") {
            out.log = true;
        } else if (missing) {
            message = a + " needs a value";
            return false;
        } else {
            message = "unknown option " + a;
            return false;
        }
    }
    if (out.frameStructure != kImitationStructure && (out.cable || out.voice)) {
        message = "--structure sets the E1 line: it cannot go with --cable or --voice";
        return false;
    }
    if (out.mtjPort >= 0 && (out.cable || out.voice)) {
        message = "--mtj records an E1 session: it cannot go with --cable or --voice";
        return false;
    }
    // An MTJ run records until its search ends, a day at most.
    if (out.mtjPort >= 0 && !secondsGiven)
        out.seconds = kMTJMaxSeconds;
    return true;
}

inline const char* HostUsage() {
    static const std::string text = [] {
        std::string u = "usage: zentor-q5 [--seconds N] [--clock fast|real] [--cable A_N|A_E|A_D|A_F|A_R] [--voice] [--mtj A|B]\n"
               "                 [--structure NONE|PCM31|PCM31C|PCM30|PCM30C] [--quiet]\n"
               "                 [--calibration-report] [--log]\n"
               "                 [--windows [--idle] [--portrait] [--open NAME]]\n"
               "                 [--session FOLDER]\n"
               "Records an imitation session of N session seconds (default 70) onto the\n"
               "instrument's storage card and prints the session folder and each port's\n"
               "totals of errored, severely errored and unavailable seconds.\n"
               "  --clock fast  run the clock as fast as the program allows (default)\n"
               "  --clock real  run in real time\n"
               "  --cable A_N|A_E|A_D|A_F|A_R  record a cable-analysis session instead\n"
               "                (noise level, E1 signal level, attenuation, frequency response\n"
               "                or reflectometer) and print its number of second records, its\n"
               "                snapshots and (A_N, A_E, A_D) the minimum and maximum of the\n"
               "                level (A_D: of the attenuation); missing imitation inputs are\n"
               "                written first\n"
               "  --voice       record a voice-channel session instead: a 1020 Hz test signal\n"
               "                on channel A, time slot 1, kept as snapshots with their\n"
               "                evaluation, then P.862 tests until two results are kept; the\n"
               "                received channel plays on the device Q5_AUDIO chooses (with\n"
               "                --clock fast the null device instead of ALSA); it records\n"
               "                at least 60 seconds, the shortest session that opens;\n"
               "                --seconds is ignored\n"
               "  --mtj A|B     run an MTJ measurement (registration kind 4) on port A or B\n"
               "                instead, against an imitated device under test on a virtual\n"
               "                measuring module that passes half of each frequency's start\n"
               "                amplitude; the set-up is INI_MTJ\\JTSetup.ini of the instrument\n"
               "                folder (without it: list 0 from its first frequency, full\n"
               "                search, 10-second steps); with the main screen (--open mtj\n"
               "                shows the run); it ends with the search (or after --seconds)\n"
               "                and prints each frequency's result; missing firmware files of\n"
               "                the virtual module are written first\n"
               "  --calibration-report  also write the imitated module's calibration report\n"
               "  --structure S the E1 line's frame structure on both ports: NONE (НЕСТР),\n"
               "                PCM31 (ИКМ31), PCM31C (ИКМ31С, the default), PCM30 (ИКМ30) or\n"
               "                PCM30C (ИКМ30С); PCM30 and PCM30C carry CAS, for the CAS test\n"
               "  --windows     show the main screen while recording (headless unless\n"
               "                Q5_DISPLAY=sdl); --idle: the recording starts from the main\n"
               "                screen; --portrait: the screen starts turned to portrait (480 x\n"
            "                640); --open NAME opens a window or dialog first (one that\n"
               "                the session does not offer ends the program with code 4):\n";
        for (const HostWindowName& n : HostWindowNames()) {
            std::string line = "                " + std::string(n.name);
            line.resize(std::max<size_t>(line.size() + 1, 32), ' ');
            u += line + n.what + "\n";
        }
        u +=
               "  --session FOLDER  open the stored session (its Windows path, as\n"
               "                \\SD_CARD\\Korvane\\E1\\DATA\\...) as the archive browser does,\n"
               "                on the main screen (implies --windows --idle): nothing is\n"
               "                recorded unless the main screen starts a recording\n"
               "  --log         write the binary event log (\"error.log\", \"error.dat\") for\n"
               "                this run: the recording's start and stop, the windows'\n"
               "                entries and exits, and the faults the library logs\n"
               "Exit codes: 0 recorded, 1 failed, 2 bad command line, 3 the storage card\n"
               "failed during the recording (the seconds stored up to it are kept), 4 the\n"
               "window asked for with --open is not offered in this session.\n";
        return u;
    }();
    return text.c_str();
}

class CHostProgram : public q5::WindowHandler {
public:
    explicit CHostProgram(const HostOptions& options) : m_Options(options) {}
    CHostProgram(const CHostProgram&) = delete;
    CHostProgram& operator=(const CHostProgram&) = delete;
    ~CHostProgram() override { End(); }

    // Start, one recording, end. Runs on the calling thread, which becomes
    // the program's user-interface thread.
    HostResult Run() {
        if (m_Options.fast && !m_pDriver)
            m_pDriver = std::make_unique<q5::ClockDriver>(m_Options.startUtcMs ? m_Options.startUtcMs
                                                                                : q5::ClockDriver::RealUtcMs());
        m_Result.secondsAsked = m_Options.seconds;
        const std::string roots = RootsProblem();
        if (!roots.empty()) {
            m_Result.error = CString(q5::FromUtf8(roots).c_str());
            return m_Result;
        }
        Start();
        if (!m_Options.recordAtStart && !m_Options.session.IsEmpty() && !m_pSessions->OpenFolder(m_Options.session))
            Fail(u"the stored session could not be opened");
        else if (m_Options.recordAtStart || WaitForStart())
            Record();
        else
            m_Result.ok = true; // the program ended before any recording
        End();
        if (m_pDriver)
            m_Result.clockSteps = m_pDriver->Steps();
        m_pDriver.reset();
        return m_Result;
    }

    const HostResult& Result() const { return m_Result; }

private:
    // ---- Start -----------------------------------------------------------
    void Start() {
        m_pSource = new CMainSource;
        m_pGlobals = new CGlobals(m_pSource);
        m_pSource->m_pMode = &m_pGlobals->m_Mode;
        m_pSource->m_pSavingFolder = &m_pGlobals->m_LiveFolder;

        CDataD::SetDefGeneralReg(m_GeneralReg);
        m_GeneralReg.bRegKind = SessionKind();
        std::memset(&m_HostState, 0, sizeof m_HostState);
        m_HostState.bCanals = 3; // both ports with their own set-ups
        SetGeneralDataCard(m_HostState, CString(kCard));

        CGlobals& g = *m_pGlobals;
        g.m_pGeneralReg = &m_GeneralReg;
        g.m_pHostState = &m_HostState;
        g.m_pStopFrame = m_pStopFrame = new CStopFrame;
        g.m_pMeasStart = &m_MeasStart;
        g.m_pLiveStart = &m_LiveStart;
        g.m_pStoredStart = &m_StoredStart;
        g.m_pDistortionOut = &m_Distortion;
        g.m_pJTSetup = &m_JTSetup;
        g.m_pIndicators = &m_Indicators;
        g.m_pJitterControl = &m_JitterControl;
        g.m_pASetup = &m_ASetup;
        // The P.862 result lies in the stop frame's signal area, behind the
        // 28-byte head of a voice-channel record (16,000 bytes, the record
        // needs at most 15,256).
        g.m_pP862Result = m_pStopFrame->GetSignalPtr0();
        static_assert(SF_SIGNAL_SAMPLES * 2 >= CPM_pesq::P862BufSize());
        g.m_pKeepPulseView = &m_KeepPulseView;
        g.SetGeneralSetupData(&m_GeneralReg);
        g.GetCurrentVersion();
        g.m_pSpectrSgn = m_pSpectrSgn = new CSpectrSgn;
        g.m_pSpAnalog = m_pSpAnalog = new CSpAnalog;
        m_pSpAnalog->SetFFT(g.m_pFFT);
        m_pSpAnalog->m_pMode = &g.m_Mode; // the cable windows read its records live and stored
        SetDTMFLengthMS();
        if (m_Options.cable) {
            m_pCable = std::make_unique<CHostCable>(m_Options.cable, g);
            m_pCable->Prepare();
            m_Result.cableKind = m_Options.cable;
        }
        m_pShots = std::make_unique<CHostShots>(g, *m_pStopFrame);
        if (m_Options.voice && !m_Options.cable) {
            m_pVoice = std::make_unique<CHostVoice>(g, *m_pStopFrame, *m_pSource);
            m_Result.voiceRun = true;
        }
        if (Mtj()) {
            m_Result.mtjPort = m_Options.mtjPort;
            if (!CL::ReadIniFile(CString(CDataD::thINI_FOLDERS(kRegMTJ)) + u"JTSetup.ini", &m_JTSetup,
                                 sizeof m_JTSetup))
                m_JTSetup = tagJTSetup{0, 0, 0, 0, 10, 0, 0};
        }

        CLF::LoadIniData();
        if (m_Options.log) {
            CLF::AddFileKinds(LF_KIND_BINARY);
            g.m_LogWindows = 1;
        }
        CLF::SetLogType(LF_TYPE_FILES_OPEN);
        // On the instrument the power manager keeps the shared block for its
        // whole life; the stand-in plays that part, so the library finds the
        // block instead of looking for it again on every exchange.
        m_hPowerManagerShare = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                   power_share::kSize, _T("PowerControlMap"));
        FirstOpenPowerShare();
        // The main program's resources that the libraries load by id.
        q5host::RegisterHostResources();
        m_hMain = m_Options.mainWindow ? m_Options.mainWindow(*this, g)
                                       : q5::CreateWindowHandle(this, u"Zentor Q-5", u"ZentorQ5Main");
        q5::SetMainWindow(m_hMain);
        CommonFTDI::SetFTDIProgRegistry(m_hMain);
        m_Identity.Install(g, kCard);
        g.m_pQ5Data = &m_Identity.Data();
        m_pSessions = std::make_unique<CHostSessions>(g, *m_pSource);
        if (m_Options.calibrationReport)
            m_Identity.WriteReport();
        m_bStarted = true;
        SetLiveSetup();
    }

    // The main screen's loop before the recording, until it asks for one;
    // false when the program ended first.
    bool WaitForStart() {
        MSG msg;
        while (!m_bStartAsked && !m_bStop && GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        return m_bStartAsked;
    }

    // The live set-up of an imitated session: both ports on, terminal mode,
    // HDB3, 31 channels with CRC-4, no sound channel, nothing inserted.
    void SetLiveSetup() {
        for (int port = 0; port < 2; ++port) {
            tagCanalData& cd = m_pSource->m_CanalData[port];
            std::memset(&cd, 0, sizeof cd);
            // Nothing inserted: each error type keeps the pair (1, 3) the
            // insertion window writes for a type not inserted, so that the
            // window opens unchanged.
            ResetInsertionPart(cd);
            cd.usON = 1;
            cd.usCycleStr = std::uint16_t(m_pCable || m_pVoice ? kImitationStructure : m_Options.frameStructure);
            // The imitation measures bit errors, so an E1 session carries the
            // payload test that measures them: 2^15-1 in time slots 1..31.
            if (!m_pCable && !m_pVoice) {
                cd.usMPType = 3;
                cd.uMPTrTS = cd.uMPRcTS = 0xFFFFFFFEu;
                SetTransmittedCAS(cd.usCycleStr, cd.cc.bABCD);
            }
        }
        tagTwoCanalData& tcd = m_pSource->m_TwoCanalData;
        std::memset(&tcd, 0, sizeof tcd);
        // The session's own kind; the acquisition thread imitates it (kind 11).
        tcd.bReg = SessionKind();
        tcd.dist.usReg = SessionKind();
        // The data version of what this program writes: its stored JTF and
        // MTJ runs are read back by it in the current layout.
        static_assert(mtj::kCurrentLayoutVersion == jtf::kCurrentLayoutVersion);
        tcd.bVers = mtj::kCurrentLayoutVersion;
        tcd.snd.sRcTS = 255;
        tcd.snd.cSignal = -1;
        if (m_pVoice)
            m_pVoice->SetLiveSetup(tcd);
        if (m_pCable)
            m_pCable->SetLiveSetup(tcd);
        m_pSource->m_bCanals = m_HostState.bCanals;
    }

    // ---- Per recording ---------------------------------------------------
    void Record() {
        CGlobals& g = *m_pGlobals;
        // A missing, unusable, read-only or full card: nothing starts (the
        // library tells the user of a missing or full one).
        const std::string problem = StorageProblem(kCard, g.StorageNeededKB());
        if (g.CheckStorageMemory() || !problem.empty())
            return Fail(q5::FromUtf8(problem.empty() ? "the storage card cannot be used" : problem).c_str());
        if (m_pCable) {
            // The imitation's cable inputs, made here when the folder lacks them.
            const CString folder = CAddress::KORVANE_FOLDER();
            m_Result.inputsFolder = folder;
            m_Result.inputsWritten = q5imit::WriteMissingInputs(folder);
            if (m_Result.inputsWritten < 0)
                return Fail(u"the imitation's input files could not be written into the instrument folder");
        } else if (m_pVoice) {
            if (!m_pVoice->Prepare(m_Options.fast))
                return Fail(u"the references of the P.862 test could not be written into the instrument folder");
        } else if (Mtj()) {
            if (!WriteMissingFirmware())
                return Fail(u"the virtual module's firmware files could not be written into the instrument folder");
        } else if (!m_pShots->PrepareE1()) {
            return Fail(u"the imitation's jitter and pulse inputs could not be written into the instrument folder");
        }
        g.m_Recording = 1;
        g.RestartErrorsTank();
        GetLocalTime(&m_MeasStart);
        m_LiveStart = m_MeasStart;

        auto* thread = static_cast<CBaseDataThread*>(
            AfxBeginThread(m_pCable ? RUNTIME_CLASS(CDataThreadA) : RUNTIME_CLASS(CDataThread)));
        if (!thread)
            return Fail(u"the data thread could not start");
        m_pDataThread = thread;
        m_pRecorder = thread;
        m_DataThreadId = thread->m_nThreadID;
        m_hDataThread = OpenThread(SYNCHRONIZE, FALSE, m_DataThreadId);
        thread->SetDataSource(m_pSource);
        thread->InitData(m_HostState.bCanals);
        tagToSaveData toSave{};
        std::u16string card(kCard);
        card.copy(reinterpret_cast<char16_t*>(toSave.szRoot), card.size());
        tagTIME_VERS tv{};
        tv.st = m_LiveStart;
        tv.iProductVers = g.m_ProductVersion;
        tv.iFileVers = g.m_FileVersion;
        tv.usFirmware[0] = g.m_PowerTank.US_DSPVers();
        tv.usFirmware[1] = g.m_PowerTank.US_MCUVers();
        tv.usFirmware[2] = g.m_PowerTank.US_FPGAVers();
        tv.usMark = TIME_VERS_MARK;
        unsigned mask = 0;
        for (int port = 0; port < 2; ++port) {
            m_Result.portOn[port] = !m_pCable && m_pSource->m_CanalData[port].usON != 0;
            if (m_Result.portOn[port])
                mask |= 1u << port;
        }
        // A cable session keeps channel A only, sized by its set-up.
        if (m_pCable) {
            m_pCable->BeforeSaving(*static_cast<CDataThreadA*>(thread));
            mask = 1;
        }
        thread->InitSaving(mask, &toSave, tv, true);
        m_Result.folder = thread->GetSavingFolderName();
        if (m_Result.folder.IsEmpty()) {
            // Refused at the start: nothing was recorded, so no storage failure during the recording.
            m_pRecorder = nullptr;
            return Fail(StartRefusal(thread->StorageError()).c_str());
        }
        // The session starts at its folder's name: a later second's when the
        // start second's folder was taken.
        tagTIME_VERS stored{};
        if (CL::ReadIniFileFullFN(m_Result.folder + u"SysTime.ini", &stored, sizeof stored))
            m_LiveStart = stored.st;
        g.m_LiveFolder = m_Result.folder;
        g.m_LiveSec = 0;
        if (m_pCable)
            m_pCable->AfterSaving(m_Result.folder);
        m_pShots->AfterSaving(m_Result.folder);
        if (m_pVoice)
            m_pVoice->AfterSaving(m_Result.folder);
        // The two-channel history starts with the set-up in force; the port
        // histories continue the records the data thread wrote.
        m_pSource->AddSTCD(SessionKind(), true, 0);
        for (int port = 0; port < 2; ++port) {
            CString path = m_Result.folder + CString(port == 0 ? u"A" : u"B") + CString(u"CanalSetup.ini");
            m_pSource->LoadCanalData(port, path, 1);
        }

        tagOpenFTDIStruct open{};
        open.iReg = Mtj() ? kRegMTJ : kRegImitation;
        open.usADCRate = g.m_ADCRate;
        open.tcd = m_pSource->m_TwoCanalData;
        open.cd[0] = m_pSource->m_CanalData[0];
        open.cd[1] = m_pSource->m_CanalData[1];
        open.jc = m_JitterControl;
        open.dist = m_Distortion;
        open.ic = m_Indicators;
        open.bOk = 1;
        open.pJitter = reinterpret_cast<tagJitterResult*>(m_JitterRecords.data());
        open.pP862Result = g.m_pP862Result;
        open.pLock = &g.m_Lock;
        const std::uint32_t wanted[] = {WM_FTDI_STATE,   WM_FTDI_WARNING,     WM_FTDI_POWER,
                                        WM_FTDI_STOPPED, WM_FTDI_POWER_FRAME, WM_FATAL_ERROR,
                                        WM_DATATHREAD_FRAME, WM_LOG_LINE,     WM_MESSAGE_BOX,
                                        WM_FTDI_PULSE_DATA,  WM_FTDI_JITTER_SHOT, WM_FTDI_SOUND_BLOCK,
                                        WM_FTDI_P862_SPECTRUM, WM_FTDI_P862_PROGRESS};
        // The monitor frames and captures are asked for by the main screen
        // while a window that shows them runs.
        static_assert(sizeof wanted <= sizeof open.uMess);
        std::memcpy(open.uMess, wanted, sizeof wanted);
        if (Mtj())
            AttachDeviceUnderTest(open);
        if (!g.OpenFTDIThread(&open) || !open.bOk)
            return Fail(u"the acquisition thread could not be opened");
        g.m_FTDIOpen = 1;
        if (m_pCable)
            m_pCable->AfterOpen();
        else if (!CommonFTDI::PostToFTDIThread(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(thread)))
            return Fail(u"the data thread could not be attached");
        else if (m_pVoice)
            m_pVoice->AfterOpen();
        else if (Mtj())
            // Before the first window opens: the MTJ window takes the run's points as it opens.
            ::SendMessage(m_hMain, WM_HOST_START_MTJ, WPARAM(m_Options.mtjPort), 0);
        else
            m_pShots->AfterOpenE1();
        g.m_Recording = 2;
        LogRecording(true);
        if (m_Options.recordAtStart && !m_Options.session.IsEmpty() && !m_pSessions->OpenFolder(m_Options.session))
            return Fail(u"the stored session could not be opened");
        m_LastProgress = GetTickCount();
        SetTimer(m_hMain, kWatchdogTimer, kWatchdogPeriodMs, nullptr);

        MSG msg;
        while (!m_bStop && GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        KillTimer(m_hMain, kWatchdogTimer);
        m_Result.ok = m_Result.error.IsEmpty();
    }

    // With --log the stand-in logs the recording's start and stop, as the
    // instrument's main program logs its measurement modes: START with the
    // program's version, STOP with the seconds stored (the imitation keeps
    // no timer counts: 0). Imitation 1008/1011; cable noise, E1 level and
    // attenuation 1046, 1048, 1050, each stopping with the number after it.
    void LogRecording(bool start) {
        if (!m_Options.log || m_bRunLogged == start || !m_pGlobals)
            return;
        m_bRunLogged = start;
        const short first = m_Options.cable ? short(1046 + 2 * (m_Options.cable - 6))
                            : Mtj()         ? short(1044)
                                            : short(1008);
        if (start)
            CLF::LFMessage1(nullptr, first, LF_NO_SOURCE, 2, m_pGlobals->m_ProductVersion,
                            m_pGlobals->m_FileVersion);
        else
            CLF::LFMessage1(nullptr, short(m_Options.cable || Mtj() ? first + 1 : 1011), LF_NO_SOURCE, 4,
                            m_Result.secondsStored, 0, 0, 0);
    }

    // Why the data thread made no session folder, from the layer's error.
    std::u16string StartRefusal(DWORD error) const {
        CString sub;
        CL::SysTimeToPath(m_LiveStart, sub);
        const CString path = CString(kCard) + CAddress::COMMON_SAVING_FOLDER() + sub;
        const std::string folder = q5::MapPath(std::u16string_view(path.GetString()));
        if (error == ERROR_ALREADY_EXISTS)
            return u"no session folder: the folders of the start second, " + q5::FromUtf8(folder) + u", and of the " +
                   q5::FromUtf8(std::to_string(DT_SESSION_NAMES - 1)) + u" seconds after it exist already";
        std::string why = StorageProblem(kCard, 0);
        if (why.empty())
            why = "the session folder " + folder + " could not be made";
        if (error != 0)
            why += ": " + Utf8(ErrorText(error));
        return u"no session folder: " + q5::FromUtf8(why);
    }

    void Fail(const char16_t* why) {
        if (m_Result.error.IsEmpty())
            m_Result.error = why;
        Stop();
    }

    // Ends the recording's loop. With the main screen, a window or dialog
    // may hold the thread in its modal loop: the quit message ends that loop
    // too (the window closes and logs its exit), as the main screen's stop does.
    void Stop() {
        if (!m_bStop && m_Options.mainWindow && !m_bClosing)
            ::PostQuitMessage(0);
        m_bStop = true;
    }

    // A data thread whose card failed has ended the session: the recording
    // stops with the cause and the seconds the files hold.
    void CheckRecorder() {
        if (!m_pRecorder || !m_pRecorder->StorageFailed() || m_Result.storageFailed)
            return;
        m_Result.storageFailed = true;
        m_Result.secondsStored = m_pRecorder->GetCurrentSec();
        const std::u16string why =
            u"storage failed: " + std::u16string(ErrorText(m_pRecorder->StorageError()).GetString());
        Fail(why.c_str());
    }

    bool Done() const {
        if (m_pVoice)
            return m_pVoice->Done() && m_Result.secondsStored >= kVoiceMinSeconds;
        if (m_bMTJOver)
            return true;
        return m_Result.secondsStored >= m_Options.seconds &&
               (m_pCable || m_Result.framesToTank >= m_Options.seconds);
    }

    // Registration kind of the session: the cable kind, MTJ, or the imitation's.
    BYTE SessionKind() const {
        return m_Options.cable ? BYTE(m_Options.cable) : Mtj() ? kRegMTJ : kRegImitation;
    }
    bool Mtj() const { return m_Options.mtjPort >= 0 && !m_Options.cable && !m_Options.voice; }

    // The firmware files the virtual module is loaded with: placeholders
    // where the instrument folder has none (the module takes any image).
    bool WriteMissingFirmware() {
        m_Result.inputsFolder = CAddress::KORVANE_FOLDER();
        const std::vector<BYTE> image(512, 0xFF);
        for (const CString& path : {CDataD::thDSP_FILENAME(0), CDataD::thFPGA_FILENAME()}) {
            if (::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
                continue;
            const int slash = path.ReverseFind(u'\\');
            if (!CL::MyCreateDirectory(path.Left(slash + 1)) ||
                !CL::SaveIniFileFullFN(path, image.data(), UINT(image.size())))
                return false;
            ++m_Result.inputsWritten;
        }
        return true;
    }

    // The MTJ run's module: the virtual measuring module, answered by a
    // device under test that passes half of each start amplitude of the
    // set-up's frequency list, and builds its frames from the session's
    // set-up.
    void AttachDeviceUnderTest(const tagOpenFTDIStruct& open) {
        const tagJTSetup setup = MendJTSetup(m_JTSetup);
        unsigned freqs[jtlists::kMaxPoints], amps[jtlists::kMaxPoints];
        const unsigned n = CMTJ::ArrayFreq(unsigned(setup.iArray), freqs);
        CMTJ::ArrayUI(unsigned(setup.iArray), amps, setup.iSpeed > 1);
        m_Result.mtjThresholds.clear();
        for (unsigned i = 0; i < n; ++i)
            m_Result.mtjThresholds.push_back({freqs[i], std::max(amps[i] / 2, mtj::kLowBound)});
        tagExchangeSetup frames{};
        frames.cd[0] = open.cd[0];
        frames.cd[1] = open.cd[1];
        frames.iReg = kRegMTJ;
        auto device = std::make_shared<CMTJDevice>(m_Options.mtjPort, m_Result.mtjThresholds, frames);
        m_pModule = std::make_shared<q5::ftdi::VirtualModule>();
        m_pModule->SetBlockSource([device](const std::uint8_t* out, std::uint32_t e, std::uint8_t* in) {
            device->Answer(out, e, in);
        });
        q5::ftdi::SetBackend(m_pModule);
    }

    // ---- While recording: the main window's messages ----------------------
    LRESULT HandleWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (m_pSessions && m_pSessions->Handle(message, wParam, lParam))
            return 0;
        switch (message) {
        case WM_HOST_START_RECORDING:
            m_bStartAsked = true;
            return 0;
        case WM_CLOSE:
            // The program's close without the main screen (an end signal):
            // the recording ends as at its last second.
            Stop();
            return 0;
        case WM_MTJ_FINISHED:
            // The main screen's MTJ run ended (all points, or the loss of signal).
            if (Mtj()) {
                m_bMTJOver = true;
                Stop();
            }
            return 0;
        case WM_DATATHREAD_SECOND:
            m_Result.secondsStored = int(wParam) + 1;
            m_LastProgress = GetTickCount();
            if (m_pGlobals) {
                m_pSource->SetMSCurrentSec(int(wParam));
                m_pGlobals->m_LiveSec = int(wParam) + 1;
            }
            if (m_Options.onSecond)
                m_Options.onSecond(int(wParam));
            if (m_pVoice && !m_bClosing && !m_bStop)
                m_pVoice->OnSecond();
            if (m_pVoice && int(wParam) >= kVoiceMaxSeconds)
                Fail(u"the voice-channel session kept too few P.862 results");
            if (Done())
                Stop();
            return 0;
        case WM_DATATHREAD_FRAME:
            // Only while the acquisition thread runs: the frames point into its ring.
            if (lParam && m_pGlobals && m_pGlobals->m_FTDIOpen) {
                const auto* frames = reinterpret_cast<const tagErrorsFrame*>(lParam);
                if (m_pCable) {
                    m_pCable->OnFrame(frames[0]);
                    return 0;
                }
                for (int port = 0; port < 2; ++port)
                    if (m_Result.portOn[port])
                        m_pGlobals->m_pErrorsTank[port]->AddErrorsFrame(&frames[port]);
                ++m_Result.framesToTank;
                if (Done())
                    Stop();
            }
            return 0;
        case WM_FTDI_PULSE_DATA:
            // The cable block lies in the acquisition thread's buffer until its next block.
            if (m_pCable && lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && m_pRecorder &&
                !m_bStop) {
                if (m_pCable->OnBlock(reinterpret_cast<const short*>(lParam), m_DataThreadId)) {
                    m_pShots->OnCableResult(m_pSpAnalog);
                    return kNewCableResult;
                }
            } else if (!m_pCable && lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing) {
                m_pShots->OnPulseBlock(reinterpret_cast<const WORD*>(lParam));
            }
            return 0;
        case WM_FTDI_SOUND_BLOCK:
            // The second lies in the acquisition thread's buffer until its next second.
            if (m_pVoice && lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && !m_bStop)
                m_pVoice->OnSoundBlock(reinterpret_cast<const short*>(lParam));
            return 0;
        case WM_FTDI_P862_PROGRESS:
            if (m_pVoice && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && !m_bStop)
                m_pVoice->OnP862Progress(wParam);
            return 0;
        case WM_FTDI_JITTER_SHOT:
            // The record stays in the acquisition side's area, read under the lock.
            if (lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && m_pRecorder)
                m_pShots->OnJitterShot(reinterpret_cast<const tagJitterResult*>(lParam), m_DataThreadId);
            return 0;
        case WM_MESSAGE_BOX: {
            auto* text = reinterpret_cast<TCHAR*>(lParam);
            if (text) {
                ++m_Result.messageBoxes;
                MessageBox(hWnd, text, u"Zentor Q-5", UINT(wParam));
                delete[] text;
            }
            CheckRecorder();
            return 0;
        }
        case WM_LOG_LINE: {
            auto* text = reinterpret_cast<TCHAR*>(lParam);
            if (text) {
                ++m_Result.logLines;
                if (!m_Options.quiet)
                    std::fprintf(stderr, "log: %s\n", Utf8(CString(text)).c_str());
                delete[] text;
            }
            CheckRecorder();
            return 0;
        }
        case WM_FATAL_ERROR:
            Fail(u"the library reported a fatal error");
            return 0;
        case WM_FTDI_WARNING:
            ++m_Result.warnings;
            if (!m_Options.quiet)
                std::fprintf(stderr, "warning %u from the measurement\n", unsigned(wParam));
            return 0;
        case WM_FTDI_STATE:
            if (wParam == 0 && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing)
                Fail(u"the acquisition thread stopped");
            return 0;
        case WM_FTDI_POWER:
            // The battery messages (1038..1041; the tank's charging states are
            // no messages). Those of the power share carry their reason or
            // alarm code and are shown (kind 3); the others are logged.
            if (m_pGlobals && wParam >= 1038 && wParam <= 1041)
                m_pGlobals->BatteryMessageAll(DWORD(wParam), lParam ? 3 : 0, int(lParam));
            return 0;
        case WM_FTDI_POWER_FRAME:
            // The frame lies in the acquisition thread's data, as the frames above.
            if (lParam && m_pGlobals && m_pGlobals->m_FTDIOpen) {
                ++m_Result.powerFrames;
                m_pGlobals->m_PowerTank.AddPowerFrame(reinterpret_cast<const tagPowerFrame*>(lParam));
            }
            return 0;
        case WM_FTDI_PARENT_RECORD: {
            auto* record = reinterpret_cast<tagFTDIParentRecord*>(lParam);
            if (record) {
                CommonFTDI::SendToParentsE(record->uMessage, record, reinterpret_cast<HWND>(wParam));
                CommonFTDI::FreeParentRecord(record);
            }
            return 0;
        }
        case WM_DATATHREAD_EXIT:
            m_bDataThreadExited = true;
            if (!m_bClosing)
                Fail(u"the data thread ended");
            return 0;
        case WM_TIMER:
            CheckRecorder();
            if (wParam == kWatchdogTimer && GetTickCount() - m_LastProgress > kNoDataLimitMs)
                Fail(u"no measured second arrived for 20 s");
            return 0;
        default:
            return DefWindowProc(hWnd, message, wParam, lParam);
        }
    }

    // ---- End -------------------------------------------------------------
    void End() {
        if (!m_bStarted)
            return;
        m_bStarted = false;
        m_bClosing = true;
        CGlobals& g = *m_pGlobals;
        // The main screen ends its runs while the acquisition thread still takes commands.
        ::SendMessage(m_hMain, WM_HOST_RECORDING_ENDS, 0, 0);
        if (g.m_FTDIOpen || CommonFTDI::IsOpen())
            g.CloseFTDI_Thread();
        g.m_FTDIOpen = 0;
        if (m_pModule) {
            q5::ftdi::SetBackend(nullptr);
            m_pModule.reset();
        }
        // Frames still queued point into the ended thread's data: dropped.
        if (m_pDataThread) {
            CheckRecorder();
            PostThreadMessage(m_DataThreadId, WM_DATATHREAD_DESTROY, 0, 0);
            m_pDataThread = nullptr; // deletes itself
            m_pRecorder = nullptr;
            const DWORD until = GetTickCount() + kDataThreadEndMs;
            MSG msg;
            while (!m_bDataThreadExited && GetTickCount() < until) {
                if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessage(&msg);
                else
                    MsgWaitForMultipleObjects(1, &m_hDataThread, FALSE, 100, QS_ALLINPUT);
                if (m_hDataThread && WaitForSingleObject(m_hDataThread, 0) == WAIT_OBJECT_0)
                    break;
            }
        }
        if (m_hDataThread) {
            WaitForSingleObject(m_hDataThread, kDataThreadEndMs);
            CloseHandle(m_hDataThread);
            m_hDataThread = nullptr;
        }
        for (int port = 0; port < 2; ++port)
            m_Result.tank[port] = *g.m_pErrorsTank[port]->GetStampMax();
        if (Mtj() && !m_Result.folder.IsEmpty())
            m_Result.mtjPoints = StoredMTJPoints(m_Result.folder, m_Options.mtjPort);
        if (m_pShots) {
            m_Result.shots = m_pShots->Counts();
            m_pShots.reset();
        }
        if (m_pVoice) {
            m_Result.voice = m_pVoice->Finish();
            m_pVoice.reset();
            if (!m_Result.voice.deviceNote.empty())
                q5::ClearWaveDeviceSetting();
        }
        if (m_pCable) {
            m_pCable->TankMinMax(m_Result.cableTankMin, m_Result.cableTankMax);
            m_Result.blocksRefused = m_pCable->BlocksRefused();
            m_pCable.reset();
        }
        g.m_Recording = 0;
        g.m_LiveFolder.Empty();
        LogRecording(false);
        // Texts posted while ending are still freed.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);

        CLF::SetLogType(0);
        FinalClosePowerShare(false);
        if (m_hPowerManagerShare) {
            ::CloseHandle(m_hPowerManagerShare);
            m_hPowerManagerShare = nullptr;
        }
        CDataD::CloseWait();
        // The browser's kept trees are children of the main window.
        m_pSessions.reset();
        CViewDir::DestroyDirTree();
        m_pSource->UnloadCD(1);
        g.m_pSpectrSgn = nullptr;
        g.m_pSpAnalog = nullptr;
        g.m_pStopFrame = nullptr;
        m_Identity.Uninstall(g);
        delete m_pGlobals;
        m_pGlobals = nullptr;
        delete m_pSource;
        m_pSource = nullptr;
        delete m_pSpectrSgn;
        m_pSpectrSgn = nullptr;
        delete m_pSpAnalog;
        m_pSpAnalog = nullptr;
        delete m_pStopFrame;
        m_pStopFrame = nullptr;
        q5::SetMainWindow(nullptr);
        DestroyWindow(m_hMain);
        m_hMain = nullptr;
    }

    HostOptions m_Options;
    HostResult m_Result;
    std::unique_ptr<q5::ClockDriver> m_pDriver;
    CMainSource* m_pSource = nullptr;
    CGlobals* m_pGlobals = nullptr;
    CHostIdentity m_Identity; // the imitated module's identity
    CStopFrame* m_pStopFrame = nullptr;
    CSpectrSgn* m_pSpectrSgn = nullptr;
    CSpAnalog* m_pSpAnalog = nullptr;
    std::unique_ptr<CHostCable> m_pCable; // the cable windows' steps (cable sessions only)
    std::unique_ptr<CHostShots> m_pShots; // the pulse, jitter and cable windows' shots
    std::unique_ptr<CHostVoice> m_pVoice; // the voice-channel windows' steps (voice sessions only)
    std::unique_ptr<CHostSessions> m_pSessions; // the stored session the browser chose
    CWinThread* m_pDataThread = nullptr;
    CBaseDataThread* m_pRecorder = nullptr;  // the same thread, for its storage state
    DWORD m_DataThreadId = 0;
    HANDLE m_hDataThread = nullptr;
    HWND m_hMain = nullptr;
    HANDLE m_hPowerManagerShare = nullptr;  // the block the power manager would keep
    bool m_bStarted = false;
    bool m_bStop = false;
    bool m_bStartAsked = false;
    bool m_bClosing = false;
    bool m_bDataThreadExited = false;
    bool m_bRunLogged = false; // the recording's start is in the event log
    bool m_bMTJOver = false;   // the MTJ run of an MTJ session ended
    std::shared_ptr<q5::ftdi::VirtualModule> m_pModule; // the MTJ session's module
    DWORD m_LastProgress = 0;

    // Records the host owns and hands to the central state.
    GeneralReg m_GeneralReg{};
    tagHostState m_HostState{};
    SYSTEMTIME m_MeasStart{}, m_LiveStart{}, m_StoredStart{};
    tagDistortionStructOut m_Distortion{};
    tagJTSetup m_JTSetup{};
    tagIndicatorsControl m_Indicators{};
    tagJitterControl m_JitterControl{};
    tagASetupStruct m_ASetup{};
    BYTE m_KeepPulseView = 0;
    std::vector<BYTE> m_JitterRecords = std::vector<BYTE>(2 * 71456);
};

} // namespace q5host
