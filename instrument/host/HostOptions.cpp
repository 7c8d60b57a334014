/*
 * Turns the command line into a HostOptions and keeps the name tables and help text that go with
 * it. ParseHostOptions fills the caller's structure argument by argument, looking names up through
 * WindowCommandOf and FrameStructureOf, and checks combinations and picks default run lengths only
 * once all arguments are read. One window table feeds the name lookup, the list in the --open
 * refusal and the help, so a new entry shows up in all three. CHostProgram then reads the filled
 * structure to decide what to set up, record and show. SteppedOptions fills such a structure
 * without a command line.
 */
#include "HostOptions.h"

#include "HostCable.h"
#include "HostCommands.h"
#include "HostSessions.h"
#include "QentisMessages.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/program.h>

#include <algorithm>
#include <cstdlib>

namespace q5host {

HostOptions SteppedOptions(int seconds, int cable) {
    HostOptions o;
    o.seconds = seconds;
    o.fast = true;
    o.quiet = true;
    o.cable = cable;
    // A start date other than 0 makes CHostProgram::Run start its clock driver there instead of at
    // the real time, so each run gets the same session dates.
    o.startUtcMs = q5::ManualClock::kDefaultUtcMs;
    return o;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and the name pointers in it.
const std::vector<HostWindowName>& HostWindowNames() {
    // The order here is the order in which --help and the --open refusal list the names. A command
    // must not be 0, because WindowCommandOf returns 0 for an unknown name and
    // HostOptions::firstWindow uses it for no window.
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

// Compares the whole name, case included: "mtj" gives 32996, while "MTJ" gives 0, which
// ParseHostOptions answers with the list of names.
UINT WindowCommandOf(const std::string& name) {
    for (const HostWindowName& n : HostWindowNames())
        if (name == n.name)
            return n.command;
    return 0;
}

// The position in the arrays is the structure number itself, so both must keep the same order:
// "PCM30" and "ИКМ30" both stand at index 3. The number goes on into usCycleStr of each port's
// set-up.
int FrameStructureOf(const std::string& name) {
    static const char* const kAscii[] = {"NONE", "PCM31", "PCM31C", "PCM30", "PCM30C"};
    static const char* const kOwn[] = {"НЕСТР", "ИКМ31", "ИКМ31С", "ИКМ30", "ИКМ30С"};
    for (int i = 0; i < 5; ++i)
        if (name == kAscii[i] || name == kOwn[i])
            return i;
    // Not 0, since 0 is the valid answer for NONE.
    return -1;
}

// Writes all 32 entries whatever the structure, so a structure without CAS clears what the array
// held before. For structure 3, entries 1 to 15 and 17 to 31 become 0x0D (binary 1101) and entries
// 0 and 16 become 0; for structure 2 all become 0.
void SetTransmittedCAS(int structure, std::uint8_t (&abcd)[32]) {
    for (int ts = 0; ts < 32; ++ts)
        abcd[ts] = (structure == 3 || structure == 4) && ts != 0 && ts != 16 ? 0x0D : 0;
}

// Writes into out while it reads, so after a false return out may hold the options that came
// before the bad one. Fields no option touches keep the caller's values, and a repeated option
// overwrites its earlier value.
bool ParseHostOptions(int argc, char** argv, HostOptions& out, std::string& message) {
    // Tells an explicit "--seconds 70" from the default of 70, which the MTJ and JTF run lengths
    // at the end depend on.
    bool secondsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool missing = false;
        // Matches an option that takes a value, as "--seconds=90" or as "--seconds 90". The second
        // form moves i on to the value, so the loop does not read it again as an option. The value
        // is taken as it stands, even when it looks like an option: "--clock --voice" tries
        // "--voice" as the clock and is refused.
        auto value = [&](const std::string& name, std::string& v) {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            // "--seconds=" matches too and gives an empty value, which is left to the option's own
            // check.
            if (a.rfind(name + "=", 0) == 0) {
                v = a.substr(name.size() + 1);
                return true;
            }
            if (a == name) {
                // As the last argument the name has no value. The lambda then returns false like a
                // mismatch, and the flag carries the difference down the chain to the "needs a
                // value" branch.
                missing = i + 1 >= argc;
                if (!missing)
                    v = argv[++i];
                return !missing;
            }
            return false;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            // Help also returns false; only the message "help" sets it apart from a refusal.
            // Arguments after it are not looked at, but a bad one before it is reported first.
            message = "help";
            return false;
        } else if (value("--seconds", v)) {
            char* end = nullptr;
            // The end pointer must reach the end of the text, so "90s" is refused. A number too
            // large for long comes back as LONG_MAX and fails the upper limit of 400 days,
            // 34560000 seconds, which also keeps the later conversion to int within range.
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
            // Kind 0 means no cable session in HostOptions, so it can serve here as the answer for
            // an unknown name.
            if (out.cable == 0) {
                message = "--cable takes A_N, A_E, A_D, A_F or A_R";
                return false;
            }
        } else if (value("--kind", v)) {
            // The E1 kinds the imitation's seconds can stand for: errors,
            // delay, delay imitation, operational errors, JTF.
            if (v != "0" && v != "1" && v != "2" && v != "3" && v != "5") {
                message = "--kind takes 0, 1, 2, 3 or 5";
                return false;
            }
            // The check above leaves a single digit, so subtracting '0' gives the kind: "5"
            // becomes 5.
            out.kind = v[0] - '0';
        } else if (a == "--windows") {
            out.windows = true;
        } else if (a == "--idle") {
            // Only the main screen starts a recording: without it nothing
            // ever would.
            out.windows = true;
            // No option sets this back to true, so --idle works the same wherever it stands on the
            // command line.
            out.recordAtStart = false;
        } else if (a == "--portrait") {
            out.portrait = true;
        } else if (value("--open", v)) {
            // A window is opened from the main screen: it comes with it.
            out.windows = true;
            // The typed name is kept beside the command, and the command is checked only after
            // both are stored.
            out.firstWindow = WindowCommandOf(v);
            out.firstWindowName = v;
            if (out.firstWindow == 0) {
                message = "--open takes";
                // Joins the names with commas and puts " or " before the last, as in "--open takes
                // insertion, cas, ... voice or afc".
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
            // From the command line a stored session therefore opens before any recording. A
            // session looked at while recording, which CHostProgram::Record also handles, needs
            // HostOptions filled in by code.
            out.recordAtStart = false;
        } else if (a == "--voice") {
            out.voice = true;
        } else if (const bool mtj = value("--mtj", v); mtj || value("--jtf", v)) {
            // An MTJ or a JTF run on a port.
            if (v != "A" && v != "B") {
                // The flag from the if statement's initialiser is still in scope in this branch
                // and tells which of the two options matched, for the message here and the port
                // field below.
                message = std::string(mtj ? "--mtj" : "--jtf") + " takes A or B";
                return false;
            }
            (mtj ? out.mtjPort : out.jtfPort) = v == "A" ? 0 : 1;
            out.windows = true; // the main screen drives the run
        } else if (a == "--quiet") {
            out.quiet = true;
        } else if (a == "--calibration-report") {
            out.calibrationReport = true;
        } else if (a == "--log") {
            out.log = true;
        } else if (missing) {
            // Must stay behind every test that calls value, since those calls set the flag. A name
            // without its value matches none of them and arrives here.
            message = a + " needs a value";
            return false;
        } else {
            // Switches are compared whole, so one written with a value, such as "--quiet=1", ends
            // here as well.
            message = "unknown option " + a;
            return false;
        }
    }
    // The combinations are checked after the loop, so the order of the options does not matter. An
    // explicit "--structure PCM31C" equals the default and passes with --cable or --voice.
    if (out.frameStructure != kImitationStructure && (out.cable || out.voice)) {
        message = "--structure sets the E1 line: it cannot go with --cable or --voice";
        return false;
    }
    // Ports and kinds are compared with 0 because 0 is a real choice (port A, kind 0) and -1 means
    // not given. The cable kind is the exception, with 0 for none.
    if (out.jtfPort >= 0 && (out.cable || out.voice || out.mtjPort >= 0 || out.kind >= 0)) {
        message = "--jtf records a JTF session: it cannot go with --cable, --voice, --mtj or --kind";
        return false;
    }
    // --jtf need not be named here: together with --kind it was refused above.
    if (out.kind >= 0 && (out.cable || out.voice || out.mtjPort >= 0)) {
        message = "--kind records an E1 session: it cannot go with --cable, --voice or --mtj";
        return false;
    }
    // A clash with --jtf or --kind has already returned, which leaves these two. --cable with
    // --voice is not refused, and CHostProgram::Start then sets up the cable session alone.
    if (out.mtjPort >= 0 && (out.cable || out.voice)) {
        message = "--mtj records an E1 session: it cannot go with --cable or --voice";
        return false;
    }
    // An MTJ run records until its search ends, a day at most; a JTF run
    // until its last point.
    if (out.mtjPort >= 0 && !secondsGiven)
        out.seconds = kMTJMaxSeconds;
    // Left at 70, CHostProgram::Done would end the run after 70 stored seconds, long before a
    // longer search or sweep is through. An explicit --seconds still wins: "--jtf A --seconds 600"
    // stops at 600 if the last point has not come earlier.
    if (out.jtfPort >= 0 && !secondsGiven)
        out.seconds = kJTFMaxSeconds;
    return true;
}

const char* HostUsage() {
    // Built once, on the first call, because parts of it come from the window table and from the
    // layer's help functions and cannot be one literal.
    static const std::string text = [] {
        std::string u = "usage: zentor-q5 [--seconds N] [--clock fast|real] [--cable A_N|A_E|A_D|A_F|A_R] [--voice] [--mtj A|B]\n"
               "                 [--structure NONE|PCM31|PCM31C|PCM30|PCM30C] [--quiet]\n"
               "                 [--calibration-report] [--log]\n"
               "                 [--windows [--portrait]] [--open NAME] [--idle]\n"
               "                 [--session FOLDER]\n"
               "                 [--kind 0|1|2|3|5]\n"
               "                 [--jtf A|B]\n"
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
               "  --jtf A|B     run a JTF measurement (registration kind 5) on port A or B\n"
               "                instead: the generator steps over the set-up's frequencies\n"
               "                and an imitated device under test on a virtual measuring\n"
               "                module returns each one's jitter through a first-order low\n"
               "                pass of 1 kHz, 1.05 times the generator's amplitude below it;\n"
               "                the set-up is INI_JTF\\JTSetup.ini of the instrument folder\n"
               "                (without it: list 0 from its first frequency); with the main\n"
               "                screen (--open jtf shows the run); it ends with the last point\n"
               "                (or after --seconds) and prints each frequency's gain; missing\n"
               "                firmware files of the virtual module are written first\n"
               "  --calibration-report  also write the imitated module's calibration report\n"
               "  --structure S the E1 line's frame structure on both ports: NONE (НЕСТР),\n"
               "                PCM31 (ИКМ31), PCM31C (ИКМ31С, the default), PCM30 (ИКМ30) or\n"
               "                PCM30C (ИКМ30С); PCM30 and PCM30C carry CAS, for the CAS test\n"
               "  --windows     show the main screen while recording (headless unless\n"
               "                Q5_DISPLAY=sdl; Q5_SCREENSHOT and Q5_INPUT_SCRIPT act on it:\n"
               "                without it, or an option that implies it, they end the\n"
               "                program before it records, with code 3 and 5); --idle: the\n"
               "                recording starts from the main screen (implies --windows;\n"
               "                headless it needs Q5_SCREENSHOT or Q5_INPUT_SCRIPT, else it\n"
               "                ends with code 6); --portrait: the screen starts turned to\n"
               "                portrait (480 x 640); --open NAME\n"
               "                (implies --windows) opens a window or dialog first (one that\n"
               "                the session does not offer ends the program with code 4):\n";
        // Taken from the table --open is checked against, so the help cannot list a name that the
        // parser refuses.
        for (const HostWindowName& n : HostWindowNames()) {
            std::string line = "                " + std::string(n.name);
            // Pads the name so that the descriptions start at column 32: "cas" fills 19 characters
            // with its indent and gets 13 spaces. A name too long for that still gets one space.
            line.resize(std::max<size_t>(line.size() + 1, 32), ' ');
            u += line + n.what + "\n";
        }
        u +=
               "  --session FOLDER  open the stored session (its Windows path, as\n"
               "                \\SD_CARD\\Korvane\\E1\\DATA\\...) as the archive browser does,\n"
               "                on the main screen (implies --windows --idle): nothing is\n"
               "                recorded unless the main screen starts a recording; one the\n"
               "                browsers do not open (under 60 s of data, a JTF or MTJ run\n"
               "                without a point, no session) ends the program with code 1\n"
               "                and says why, also with --open; over a stored JTF or MTJ\n"
               "                run the JTF/MTJ set-up shows INI_JTF\\JTSetup.ini or\n"
               "                INI_MTJ\\JTSetup.ini, as such a run takes it\n"
               "  --log         write the binary event log (\"error.log\", \"error.dat\") for\n"
               "                this run: the recording's start and stop, the windows'\n"
               "                entries and exits, and the faults the library logs\n"
               "  --kind K      record the imitation's E1 session under registration kind K\n"
               "                in its set-up and session instead of 11: 0 errors, 1 delay,\n"
               "                2 delay imitation, 3 operational errors, 5 JTF (the main\n"
               "                screen and the windows of that kind; no JTF run is made, so\n"
               "                a --kind 5 session holds no JTF point and can never be opened\n"
               "                stored: --jtf records one that can)\n"
               "Environment:\n"
               "  Q5_AUDIO             the sound device: alsa, alsa:NAME, file:PLAY.wav[,CAPTURE.wav]\n"
               "                       or null (default alsa; without a sound card: null)\n";
        // Continues the "Environment:" list opened above, so it has to follow Q5_AUDIO directly.
        u += q5::ui::LayerEnvironmentHelp();
        u += "Exit codes:\n"
             "  0  recorded (or, with --idle or --session, ended as asked)\n"
             "  1  failed\n";
        // The layer's codes go between this program's 1 and 4, so the list as a whole is not in
        // numerical order.
        u += q5::ui::LayerExitCodesHelp();
        // These numbers are typed out, not taken from the kExit constants in HostOptions.h; a
        // change there has to be repeated here.
        u += "  4  the window asked for with --open is not offered in this session\n"
             "  7  the storage card failed during the recording (the seconds stored up\n"
             "     to it are kept)\n"
             "  8  memory problem\n"
             "127  zentor-q5-main beside zentor-q5 could not be started (why is printed)\n";
        return u;
    }();
    // The pointer stays valid until the program ends, because the string behind it is static and
    // never changed.
    return text.c_str();
}

} // namespace q5host
