// The stand-in as a user runs it, with the storage card as it really behaves:
// a full card, a killed program, unusable roots and a bad command line. The
// program runs as a child process of the test (its own roots, its own limits).
#include "../HostProgram.h"
#include "TestFiles.h"

#include <platform/files.h>
#include <platform/mapping.h>
#include <platform/mmsystem.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;    // exit code, or -signal
    std::string out, err;
};

// An unprivileged user for the program, where the test runs as root (who
// writes into read-only folders).
constexpr uid_t kUnprivileged = 65534;

// Real seconds after which a started program is ended by SIGALRM (0: never):
// a test of a program that must end by itself fails instead of hanging.
unsigned g_childAlarmSeconds = 0;

// False: the program is started without --quiet, and says what it does.
bool g_childQuiet = true;

// Starts zentor-q5 with the arguments, standard output and error to files in
// the temporary root (named after tag); fileLimit: RLIMIT_FSIZE in bytes (0:
// none), with SIGXFSZ ignored (as a full card) unless the program is left to
// its own handling of it (as under ulimit -f); unprivileged: as a user who
// cannot write into read-only folders.
pid_t Start(const q5::test::TempRoots& roots, const std::vector<std::string>& args, rlim_t fileLimit = 0,
            const std::string& tag = "", bool unprivileged = false, bool ignoreSigxfsz = true,
            const std::vector<int>& inheritedIgnored = {}) {
    const std::string program = std::string(Q5_BIN_DIR) + "/zentor-q5";
    std::vector<std::string> all = {program};
    if (g_childQuiet)
        all.push_back("--quiet");
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = roots.Root() + "/out" + tag + ".txt", err = roots.Root() + "/err" + tag + ".txt";
    const bool drop = unprivileged && ::geteuid() == 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe after fork, then exec.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (fileLimit) {
            ::signal(SIGXFSZ, ignoreSigxfsz ? SIG_IGN : SIG_DFL);
            rlimit lim{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (g_childAlarmSeconds)
            ::alarm(g_childAlarmSeconds); // kept across exec
        if (drop && (::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0))
            ::_exit(126);
        // The end signals and SIGPIPE as a plain start has them (the layer
        // ignores SIGPIPE in the test program), then those the case's caller
        // ignores: a background job of a script ("bash -c 'zentor-q5 &'")
        // starts with SIGINT and SIGQUIT ignored, nohup ignores SIGHUP.
        for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE})
            ::signal(signal, SIG_DFL);
        for (int signal : inheritedIgnored)
            ::signal(signal, SIG_IGN);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    return pid;
}

Outcome Finish(const q5::test::TempRoots& roots, pid_t pid, const std::string& tag = "") {
    Outcome r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.out = q5test::ReadAllText(roots.Root() + "/out" + tag + ".txt");
    r.err = q5test::ReadAllText(roots.Root() + "/err" + tag + ".txt");
    return r;
}

// Sends the signal and waits (bounded, yielding) for the program's end; one
// that goes on is killed and fails the test with `wentOn`.
Outcome SignalAndFinish(const q5::test::TempRoots& roots, pid_t pid, int signal, const char* wentOn) {
    ::kill(pid, signal);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    if (ended == 0)
        ::kill(pid, SIGKILL);
    Outcome r = Finish(roots, ended == 0 ? pid : 0);
    if (ended == pid)
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    else
        ADD_FAILURE() << wentOn;
    return r;
}

Outcome RunHost(const q5::test::TempRoots& roots, const std::vector<std::string>& args, rlim_t fileLimit = 0,
                bool unprivileged = false, bool ignoreSigxfsz = true) {
    return Finish(roots, Start(roots, args, fileLimit, "", unprivileged, ignoreSigxfsz));
}

// The Linux folder a run printed as its session folder (empty: none).
std::string PrintedFolder(const Outcome& r) {
    const std::string key = "           at: ";
    const std::size_t at = r.out.find(key);
    if (at == std::string::npos)
        return {};
    return r.out.substr(at + key.size(), r.out.find('\n', at) - at - key.size());
}

// Opens the temporary roots to the unprivileged user (a test as root only).
void OpenToEveryone(const q5::test::TempRoots& roots) {
    if (::geteuid() != 0)
        return;
    const auto all = fs::perms::all;
    fs::permissions(roots.Root(), all);
    for (const auto& e : fs::recursive_directory_iterator(roots.Root()))
        fs::permissions(e.path(), all);
}

// The session folders under the card, oldest first.
std::vector<std::string> Sessions(const std::string& card) {
    std::vector<std::string> found;
    const fs::path data = fs::path(card) / "Korvane/E1/DATA";
    if (!fs::exists(data))
        return found;
    for (const auto& e : fs::recursive_directory_iterator(data))
        if (e.is_regular_file() && e.path().filename() == "SysTime.ini")
            found.push_back(e.path().parent_path().string());
    std::sort(found.begin(), found.end());
    return found;
}

CString WindowsFolder(const std::string& linux) {
    return CString((q5::UnmapPath(linux) + u"\\").c_str());
}

// A stored session loads with exactly the seconds its second files hold, and
// every second record of them is the session's own. Gives port A's seconds:
// each port's session record bounds its own load, and port A's is written
// first, so a program killed between the two records leaves port B's
// counting one second fewer.
UINT ExpectConsistent(const std::string& folder) {
    UINT seconds[2] = {};
    for (int port = 0; port < 2; ++port) {
        CMainSource source;
        BYTE mode = 4;
        source.m_pMode = &mode;
        int level = 0;
        seconds[port] = source.LoadSavedFile(WindowsFolder(folder), port, 0, level);
        const UINT held = source.GetRecCount(port, E1_LEVEL_SEC);
        EXPECT_EQ(seconds[port], held) << folder << " port " << port;
        const BYTE* view = source.GetSavedView(port, E1_LEVEL_SEC);
        for (UINT i = 0; i < held; ++i) {
            std::uint32_t word4 = 0;
            std::memcpy(&word4, view + std::size_t(i) * 28 + 16, 4);
            if ((word4 >> 10) != i + 1) {
                ADD_FAILURE() << folder << " port " << port << " second " << i;
                break;
            }
        }
        tagErrorsStampMax full{};
        if (const BYTE* f = source.GetSavedView(port, E1_LEVEL_FULL))
            std::memcpy(&full, f, sizeof full);
        EXPECT_GE(held, full.uCnt[0]) << folder << " port " << port;
        source.UnloadSavedFile(port);
    }
    // Killed between the ports' writes, port A may hold one second more.
    EXPECT_LE(seconds[1], seconds[0]) << folder;
    EXPECT_LE(seconds[0], seconds[1] + 1) << folder;
    return seconds[0];
}

const std::u16string kCardMessage = u"SD_Card отсутствует или мало памяти. Сохранение невозможно.";

// A recording of the in-process stand-in that the card ended: the cause
// (never "Memory problem"), the card's message once, and one session that
// loads with the seconds stored, its files cut to them. Gives the session.
std::string ExpectEndedByTheCard(const q5host::HostResult& r, const q5::test::MessageBoxRecorder& boxes,
                                 const std::string& card) {
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.storageFailed);
    EXPECT_EQ(q5host::Utf8(r.error), "storage failed: There is not enough space on the disk.");
    const std::vector<std::u16string> texts = boxes.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kCardMessage), 1);
    const std::vector<std::string> sessions = Sessions(card);
    EXPECT_EQ(sessions.size(), 1u);
    if (sessions.empty())
        return {};
    EXPECT_EQ(ExpectConsistent(sessions[0]), UINT(r.secondsStored));
    EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "A_SEC.dat"), std::uint64_t(r.secondsStored) * 28);
    return sessions[0];
}

} // namespace

// A card that fills up during the recording: the program ends the recording,
// prints the cause and the seconds stored and asked, exits 7, and the session
// loads with every second up to the failure. A file-size limit (ulimit -f)
// ends it the same way, the program not dying of the signal it raises.
TEST(HostFailure, AFullCardEndsTheRecordingWithItsCause) {
    for (const bool sigxfszIgnoredByTheCaller : {true, false}) {
        SCOPED_TRACE(sigxfszIgnoredByTheCaller ? "full card" : "file-size limit");
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        const Outcome r = RunHost(roots, {"--seconds", "86400"}, 100 * 1024, false, sigxfszIgnoredByTheCaller);
        EXPECT_EQ(r.code, 7) << r.err;
        EXPECT_NE(r.err.find("storage failed: There is not enough space on the disk."), std::string::npos) << r.err;
        // The card's own message, as UTF-8.
        EXPECT_NE(r.err.find("SD_Card отсутствует или мало памяти. Сохранение невозможно."), std::string::npos) << r.err;
        const std::vector<std::string> sessions = Sessions(card);
        ASSERT_EQ(sessions.size(), 1u);
        const UINT seconds = ExpectConsistent(sessions[0]);
        EXPECT_GT(seconds, 1000u);
        EXPECT_NE(r.out.find("Seconds recorded: " + std::to_string(seconds) + " of 86400 (storage failed: "),
                  std::string::npos)
            << r.out;
        // The files end at the seconds stored.
        EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "A_SEC.dat"), std::uint64_t(seconds) * 28);
        EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "J_SEC.dat"), std::uint64_t(seconds) * 8);
    }
}

// A voice-channel recording on a card that fills up one second in: the
// snapshot store cannot grow. The recording ends as on any full card, and the
// snapshot file holds the whole records it had.
TEST(HostFailure, AVoiceRecordingOnACardThatFillsUp) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const std::string card = roots.CreateCard();
    q5::SetWaveDeviceSetting("null");
    q5host::HostOptions options = q5host::SteppedOptions(70);
    options.voice = true;
    options.onSecond = [card](int second) {
        if (second != 1)
            return;
        q5::SetSpaceClaimHook([card](const std::string& path, unsigned long long from, unsigned long long to) -> DWORD {
            return path.starts_with(card + "/") && to > from ? ERROR_DISK_FULL : 0;
        });
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult r = host.Run();
    q5::SetSpaceClaimHook({});
    q5::ClearWaveDeviceSetting();
    const std::string folder = ExpectEndedByTheCard(r, boxes, card);
    ASSERT_FALSE(folder.empty());
    EXPECT_GE(r.secondsStored, 2);
    const std::string snapshots = q5test::ReadAllText(folder + "/SpectrSgn.dat");
    ASSERT_GE(snapshots.size(), 4u);
    std::uint32_t count = 0;
    std::memcpy(&count, snapshots.data(), 4);
    EXPECT_EQ(snapshots.size(), 4 + std::size_t(count) * sizeof(tagSpectrSgnStruct));
}

// An E1 recording on a card whose inodes run out as it starts: the session
// folder and the data thread's files are made, the shot files cannot be.
// The recording ends before its first second with the card's message, and
// leaves no session.
TEST(HostFailure, AnE1RecordingOnACardWithoutAFreeInode) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const std::string card = roots.CreateCard();
    q5::SetCreateHook([card](const std::string& path) -> DWORD {
        return path.starts_with(card + "/") && fs::exists(fs::path(path).parent_path() / "J_SEC.dat") ? ERROR_DISK_FULL
                                                                                                      : 0;
    });
    q5host::CHostProgram host(q5host::SteppedOptions(70));
    const q5host::HostResult r = host.Run();
    q5::SetCreateHook({});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.storageFailed);
    EXPECT_EQ(q5host::Utf8(r.error), "storage failed: There is not enough space on the disk.");
    const std::vector<std::u16string> texts = boxes.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kCardMessage), 1);
    EXPECT_EQ(r.secondsStored, 0);
    EXPECT_TRUE(r.noSecond);
    EXPECT_TRUE(r.folder.IsEmpty());
    EXPECT_TRUE(Sessions(card).empty());
}

// Killed at many moments of a recording: every session left loads and counts
// only the seconds it holds; the next recording in the same root works and
// removes the dead program's socket.
TEST(HostFailure, KilledAtAnyMomentLeavesLoadableSessions) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const std::uint32_t targets[] = {0, 3, 9, 60, 61, 300, 901, 1169, 1170, 1500};
    std::unique_ptr<q5::test::TempRoots> roots;
    std::string card;
    pid_t last = 0;
    for (std::uint32_t target : targets) {
        if (std::chrono::steady_clock::now() > deadline)
            break;
        SCOPED_TRACE(testing::Message() << "killed after second " << target);
        // Roots of its own: session folders are named by the second they start.
        roots.reset();
        roots = std::make_unique<q5::test::TempRoots>();
        card = roots->CreateCard();
        const pid_t pid = Start(*roots, {"--seconds", "100000"});
        ASSERT_GT(pid, 0);
        // Wait (yielding, bounded) until the session record counts the
        // target second, then kill the program wherever it is. What the
        // session record counted last must be held by the files after the
        // kill, however far a slow build got.
        std::uint32_t counted = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until) {
            const std::vector<std::string> now = Sessions(card);
            if (!now.empty()) {
                std::ifstream in(now.back() + "/A_FULL.dat", std::ios::binary);
                std::uint32_t words[2] = {};
                in.read(reinterpret_cast<char*>(words), sizeof words);
                if (in)
                    counted = words[1];
                if (in && words[1] >= target)
                    break;
            }
            std::this_thread::yield();
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        last = pid;
        const std::vector<std::string> now = Sessions(card);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_GE(ExpectConsistent(now.back()), counted);
    }
    ASSERT_TRUE(roots);
    EXPECT_TRUE(fs::exists(q5::RuntimeDir() + "/q5-" + std::to_string(last) + ".sock"));
    const Outcome next = RunHost(*roots, {"--seconds", "70"});
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(ExpectConsistent(Sessions(card).back()), 70u);
    EXPECT_FALSE(fs::exists(q5::RuntimeDir() + "/q5-" + std::to_string(last) + ".sock"));
}

// What a stuck close cuts before the program is ended. A recording killed
// while it runs (E1, and cable A_D) leaves its files at their grown length;
// the cut brings each to the whole records of the seconds its second file
// proves, as the data thread's own end does: the session loads the same
// seconds as before the cut and opens. A second cut changes nothing.
TEST(HostFailure, TheStuckCloseCutLeavesTheFilesAsTheDataThreadsEnd) {
    for (const int cable : {0, 8}) {
        SCOPED_TRACE(cable ? "cable A_D" : "E1");
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        std::vector<std::string> args = {"--seconds", "100000"};
        if (cable)
            args.insert(args.end(), {"--cable", "A_D"});
        const std::uint32_t size0 = cable ? std::uint32_t(CDataA::ARecordSize0(cable)) : 28;
        const std::uint32_t sizeN = cable ? std::uint32_t(CDataA::ARecordSizeN(cable)) : 0;
        // Second 61 written: its record carries its number.
        auto secondNumber = [&](const std::string& folder, std::uint32_t second) {
            std::ifstream in(folder + "/A_SEC.dat", std::ios::binary);
            in.seekg(std::streamoff(second - 1) * size0 + (cable ? 0 : 16));
            std::uint32_t word = 0;
            in.read(reinterpret_cast<char*>(&word), 4);
            return in ? (cable ? word : word >> 10) : 0u;
        };
        const pid_t pid = Start(roots, args);
        ASSERT_GT(pid, 0);
        bool recorded = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!recorded && std::chrono::steady_clock::now() < until) {
            const std::vector<std::string> now = Sessions(card);
            recorded = !now.empty() && secondNumber(now.back(), 61) == 61;
            std::this_thread::yield();
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(recorded);
        const std::vector<std::string> sessions = Sessions(card);
        ASSERT_EQ(sessions.size(), 1u);
        const std::string folder = sessions[0];
        const fs::path sec = fs::path(folder) / "A_SEC.dat";
        const std::uint64_t grown = fs::file_size(sec);
        const UINT loaded = cable ? 0 : ExpectConsistent(folder);
        const q5host::CSessionCut cut(WindowsFolder(folder), 3, cable);
        for (int pass = 0; pass < 2; ++pass) {
            cut.Cut();
            const std::uint64_t seconds = fs::file_size(sec) / size0;
            EXPECT_EQ(fs::file_size(sec) % size0, 0u);
            EXPECT_LT(fs::file_size(sec), grown);
            EXPECT_GE(seconds, 61u);
            EXPECT_EQ(secondNumber(folder, UINT(seconds)), seconds);
            const char* levels[] = {"A_MIN.dat", "A_MIN15.dat", "A_HOUR.dat", "A_DAY.dat"};
            const std::uint32_t spans[] = {60, 900, 3600, 86400};
            const std::uint32_t sizes[] = {108, 184, 184, 300};
            for (int level = 0; level < 4; ++level) {
                const fs::path file = fs::path(folder) / levels[level];
                if (!fs::exists(file))
                    continue;
                EXPECT_EQ(fs::file_size(file), (seconds + spans[level] - 1) / spans[level] * (cable ? sizeN : sizes[level]))
                    << levels[level];
            }
            if (cable)
                continue;
            EXPECT_EQ(seconds, loaded);
            EXPECT_EQ(ExpectConsistent(folder), loaded);
            EXPECT_EQ(fs::file_size(fs::path(folder) / "B_SEC.dat"), seconds * 28);
            EXPECT_EQ(fs::file_size(fs::path(folder) / "J_SEC.dat"), seconds * 8);
            int ports = 0;
            EXPECT_GE(E1Data::GetMainData(WindowsFolder(folder), &ports), 0);
            EXPECT_EQ(ports, 3);
        }
    }
}

// The SDL display copies the screen while the program paints it, which
// ThreadSanitizer reports as a race of its own; the cases shown by it run in
// the other builds.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// SIGTERM, SIGINT (Ctrl-C) and SIGHUP in the middle of a recording on the
// real clock, with and without windows: the recording ends as its stop ends
// it. The program exits 0 and prints the seconds and the totals, the files
// are cut to their records, the session loads with those seconds, and the
// program's socket is gone. Also shown by the SDL display (a driver without
// a screen here), and with a dialog open over the main screen.
TEST(HostFailure, EndSignalsStopTheRecordingAsItsStopDoes) {
    struct Case {
        int signal;
        bool windows, sdl = false;
        const char* open = nullptr;
    };
    const Case cases[] = {{SIGTERM, false}, {SIGINT, false},      {SIGHUP, false},
                          {SIGTERM, true},  {SIGINT, true},       {SIGHUP, true},
                          {SIGTERM, true, true}, {SIGINT, true, false, "line"}, {SIGHUP, true, true, "line"}};
    for (const Case& c : cases) {
        if (c.sdl && kThreadSanitizer)
            continue;
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << (c.windows ? " with windows" : "")
                                        << (c.sdl ? ", SDL" : "") << (c.open ? ", a dialog open" : ""));
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        std::vector<std::string> args = {"--clock", "real", "--seconds", "100000"};
        if (c.windows)
            args.push_back("--windows");
        if (c.open)
            args.insert(args.end(), {"--open", c.open});
        // The child takes the variables at its start.
        if (c.sdl) {
            ::setenv("Q5_DISPLAY", "sdl", 1);
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        const pid_t pid = Start(roots, args);
        ::unsetenv("Q5_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ASSERT_GT(pid, 0);
        // Bounded wait (yielding) until the session record counts two seconds.
        bool recording = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!recording && std::chrono::steady_clock::now() < until) {
            const std::vector<std::string> now = Sessions(card);
            std::uint32_t words[2] = {};
            if (!now.empty()) {
                std::ifstream in(now.back() + "/A_FULL.dat", std::ios::binary);
                recording = in.read(reinterpret_cast<char*>(words), sizeof words) && words[1] >= 2;
            }
            std::this_thread::yield();
        }
        Outcome r = SignalAndFinish(roots, pid, c.signal, "the program went on after the signal");
        ASSERT_TRUE(recording) << r.err;
        EXPECT_EQ(r.code, 0) << r.err;
        const std::vector<std::string> sessions = Sessions(card);
        ASSERT_EQ(sessions.size(), 1u);
        const UINT seconds = ExpectConsistent(sessions[0]);
        EXPECT_GE(seconds, 2u);
        EXPECT_NE(r.out.find("Seconds recorded: " + std::to_string(seconds) + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Port A: errored seconds "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Port B: errored seconds "), std::string::npos) << r.out;
        EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "A_SEC.dat"), std::uint64_t(seconds) * 28);
        EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "B_SEC.dat"), std::uint64_t(seconds) * 28);
        EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "J_SEC.dat"), std::uint64_t(seconds) * 8);
        EXPECT_FALSE(fs::exists(q5::RuntimeDir() + "/q5-" + std::to_string(pid) + ".sock"));
    }
}

namespace {

// A's session record's seconds count and its second file's length (-1: none yet).
std::pair<std::int64_t, std::int64_t> CountAndSecondFile(const std::string& folder) {
    std::ifstream in(folder + "/A_FULL.dat", std::ios::binary);
    std::uint32_t words[2] = {};
    if (!in.read(reinterpret_cast<char*>(words), sizeof words))
        return {-1, -1};
    std::error_code ec;
    const auto size = fs::file_size(fs::path(folder) / "A_SEC.dat", ec);
    return {words[1], ec ? -1 : std::int64_t(size)};
}

} // namespace

// Stop signals in a row, of one kind or of several, at once or while the
// close runs (its second files already cut): the first stops the recording,
// the others leave the close alone, which ends as after one signal: the
// totals printed, exit 0, the files cut to the seconds, and the session
// opens as the browsers open it.
TEST(HostFailure, RepeatedEndSignalsLeaveTheCloseToFinish) {
    struct Case {
        const char* name;
        std::vector<int> atOnce;     // sent one after the other
        std::vector<int> inTheClose; // sent once the close cut the second files
        bool windows = false;
    };
    const Case cases[] = {
        {"SIGTERM twice", {SIGTERM, SIGTERM}, {}},
        {"Ctrl-C three times", {SIGINT, SIGINT, SIGINT}, {}},
        {"SIGTERM, then three more in the close", {SIGTERM}, {SIGTERM, SIGINT, SIGHUP}},
        {"Ctrl-C, then Ctrl-C in the close", {SIGINT}, {SIGINT}},
        {"Ctrl-C twice, a dialog over the main screen", {SIGINT, SIGINT}, {SIGINT}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        // The fast clock: a session the browsers open (60 s and more) in little real time.
        std::vector<std::string> args = {"--seconds", "100000"};
        if (c.windows)
            args.insert(args.end(), {"--windows", "--open", "line"});
        const pid_t pid = Start(roots, args);
        ASSERT_GT(pid, 0);
        std::string folder;
        bool recording = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!recording && std::chrono::steady_clock::now() < until) {
            const std::vector<std::string> now = Sessions(card);
            if (!now.empty()) {
                folder = now.back();
                recording = CountAndSecondFile(folder).first >= 61;
            }
            std::this_thread::yield();
        }
        for (int signal : c.atOnce)
            ::kill(pid, signal);
        if (!c.inTheClose.empty()) {
            // Bounded, yielding: the second file is cut to the seconds counted.
            bool cut = false;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            auto running = [pid] {
                siginfo_t info{};
                return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
            };
            while (!cut && std::chrono::steady_clock::now() < limit && running()) {
                const auto [count, length] = CountAndSecondFile(folder);
                cut = count > 0 && length == count * 28;
                std::this_thread::yield();
            }
            for (int signal : c.inTheClose)
                ::kill(pid, signal);
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        if (ended == 0)
            ::kill(pid, SIGKILL);
        Outcome r = Finish(roots, ended == 0 ? pid : 0);
        if (ended == pid)
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        ASSERT_TRUE(recording) << r.err;
        EXPECT_EQ(r.code, 0) << r.err;
        const std::vector<std::string> sessions = Sessions(card);
        ASSERT_EQ(sessions.size(), 1u);
        const UINT seconds = ExpectConsistent(sessions[0]);
        EXPECT_GE(seconds, 61u);
        EXPECT_NE(r.out.find("Seconds recorded: " + std::to_string(seconds) + "\n"), std::string::npos) << r.out;
        for (const char* file : {"A_SEC.dat", "B_SEC.dat"})
            EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / file), std::uint64_t(seconds) * 28) << file;
        EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "J_SEC.dat"), std::uint64_t(seconds) * 8);
        EXPECT_EQ(fs::file_size(fs::path(sessions[0]) / "A_MIN.dat"), std::uint64_t((seconds + 59) / 60) * 108);
        int ports = 0;
        EXPECT_GE(E1Data::GetMainData(WindowsFolder(sessions[0]), &ports), 0);
        EXPECT_EQ(ports, 3);
    }
}

namespace {

// A set of signals from a process's status in /proc ("SigCgt:" caught,
// "SigIgn:" ignored, "SigBlk:" held; 0: none yet, or gone).
std::uint64_t StatusSignals(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(key.size()), nullptr, 16);
    return 0;
}
std::uint64_t CaughtSignals(pid_t pid) { return StatusSignals(pid, "SigCgt:"); }
std::uint64_t IgnoredSignals(pid_t pid) { return StatusSignals(pid, "SigIgn:"); }
std::uint64_t HeldSignals(pid_t pid) { return StatusSignals(pid, "SigBlk:"); }

// Waits (bounded, yielding) until the program has recorded `more` seconds
// past those its session held at the call; false when it ended first.
bool GoesOnRecording(pid_t pid, const std::string& card, std::int64_t more) {
    auto counted = [&] {
        const std::vector<std::string> now = Sessions(card);
        return now.empty() ? std::int64_t(0) : std::max<std::int64_t>(CountAndSecondFile(now.back()).first, 0);
    };
    const std::int64_t from = counted();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
            return false;
        if (counted() >= from + more)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// A program stopped in its first moments ended as its stop ends it: exit 0,
// either before it recorded (no session kept) or with the seconds its
// session holds, and its socket gone.
void ExpectEndedAsItsStop(const Outcome& r, const std::string& card, pid_t pid) {
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> sessions = Sessions(card);
    if (sessions.empty()) {
        EXPECT_TRUE(r.out.find("No recording was started\n") != std::string::npos ||
                    r.out.find("No second was recorded: no session was kept\n") != std::string::npos)
            << r.out;
    } else {
        ASSERT_EQ(sessions.size(), 1u);
        const UINT seconds = ExpectConsistent(sessions[0]);
        EXPECT_NE(r.out.find("Seconds recorded: " + std::to_string(seconds) + "\n"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(q5::RuntimeDir() + "/q5-" + std::to_string(pid) + ".sock"));
}

} // namespace

// A stop signal in the program's first moments, on the real clock: the moment
// its end signals are caught (before the recording starts), or the moment its
// session folder appears. Neither is lost nor kills the program: it ends at
// once as its stop ends it (exit 0, the files cut, the socket gone), never
// recording its whole length. A hang-up or Ctrl-C that the caller set to be
// ignored (nohup, a background job of a script) stays ignored: the
// recording goes on, and SIGTERM ends it as its stop.
TEST(HostFailure, AStopSignalInTheFirstMomentsEndsTheProgramAsItsStop) {
    struct Case {
        const char* name;
        int signal;
        bool atFolder;                  // sent when the session folder appears, else when SIGTERM is caught
        std::vector<int> ignored = {};  // what the caller set to be ignored
    };
    const Case cases[] = {
        {"SIGTERM at the start", SIGTERM, false},
        {"SIGHUP at the start", SIGHUP, false},
        {"Ctrl-C at the start", SIGINT, false},
        {"SIGTERM as the session folder appears", SIGTERM, true},
        {"Ctrl-C as the session folder appears", SIGINT, true},
        {"Ctrl-C to a background job at the start", SIGINT, false, {SIGINT, SIGQUIT}},
        {"Ctrl-C to a background job as the session folder appears", SIGINT, true, {SIGINT, SIGQUIT}},
        {"a hang-up under nohup at the start", SIGHUP, false, {SIGHUP}},
        {"a hang-up under nohup as the session folder appears", SIGHUP, true, {SIGHUP}},
        {"SIGTERM ignored by the caller, as the session folder appears", SIGTERM, true, {SIGTERM}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        const pid_t pid = Start(roots, {"--clock", "real", "--seconds", "100000"}, 0, "", false, true, c.ignored);
        ASSERT_GT(pid, 0);
        // Bounded, yielding: the moment of the case (SIGTERM, always taken,
        // is caught once the handlers exist).
        const std::uint64_t term = std::uint64_t(1) << (SIGTERM - 1);
        bool ready = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready && std::chrono::steady_clock::now() < until) {
            ready = c.atFolder ? !Sessions(card).empty() : (CaughtSignals(pid) & term) != 0;
            if (!ready)
                std::this_thread::yield();
        }
        const std::uint64_t bit = std::uint64_t(1) << (c.signal - 1);
        const bool keptIgnored = c.signal != SIGTERM && std::count(c.ignored.begin(), c.ignored.end(), c.signal) > 0;
        if (keptIgnored) {
            EXPECT_NE(IgnoredSignals(pid) & bit, 0u) << "the inherited ignore was replaced";
            ::kill(pid, c.signal);
            EXPECT_TRUE(GoesOnRecording(pid, card, 2)) << "the ignored signal ended the recording";
        }
        Outcome r = SignalAndFinish(roots, pid, keptIgnored ? SIGTERM : c.signal,
                                    "the signal was lost: the program went on recording");
        ASSERT_TRUE(ready) << r.err;
        ExpectEndedAsItsStop(r, card, pid);
        if (keptIgnored) {
            ASSERT_EQ(Sessions(card).size(), 1u);
            EXPECT_GE(ExpectConsistent(Sessions(card)[0]), 2u);
        }
    }
}

// A stop signal sent as the stand-in starts, before any of its code runs: at
// once when the exec of zentor-q5-main has begun, and a few milliseconds
// later, while its shared libraries load. zentor-q5 holds the signals across
// that exec, and the stand-in's handlers take them: the signal neither kills
// it (143) nor is lost (a recording of its whole length). A hang-up or
// Ctrl-C the caller set to be ignored, sent then, is dropped: the recording
// goes on until SIGTERM.
TEST(HostFailure, AStopSignalAsTheStandInStartsEndsItAsItsStop) {
    struct Case {
        const char* name;
        int signal;
        std::vector<int> ignored = {};
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM},
        {"Ctrl-C", SIGINT},
        {"Ctrl-C to a background job", SIGINT, {SIGINT, SIGQUIT}},
        {"a hang-up under nohup", SIGHUP, {SIGHUP}},
    };
    for (const Case& c : cases)
        for (int delayMs : {0, 1, 5, 20}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(delayMs) + " ms after the exec");
            q5::test::TempRoots roots;
            const std::string card = roots.CreateCard();
            const pid_t pid = Start(roots, {"--clock", "real", "--seconds", "100000"}, 0, "", false, true, c.ignored);
            ASSERT_GT(pid, 0);
            // Bounded, yielding: the stand-in's exec has begun (its loader
            // runs), then the moment of the case, the signal's.
            const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
            bool begun = false;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!begun && std::chrono::steady_clock::now() < until) {
                std::error_code e;
                begun = fs::read_symlink(exe, e).filename() == "zentor-q5-main";
                if (!begun)
                    std::this_thread::yield();
            }
            const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
            while (std::chrono::steady_clock::now() < at)
                std::this_thread::yield();
            const bool keptIgnored = !c.ignored.empty();
            if (keptIgnored) {
                ::kill(pid, c.signal);
                EXPECT_TRUE(GoesOnRecording(pid, card, 2)) << "the ignored signal ended the recording";
            }
            const Outcome r = SignalAndFinish(roots, pid, keptIgnored ? SIGTERM : c.signal,
                                              "the signal was lost: the program went on recording");
            ASSERT_TRUE(begun) << r.err;
            ExpectEndedAsItsStop(r, card, pid);
        }
}

// SIGTERM that the caller set to be ignored is taken from zentor-q5's first
// instruction on, which holds it: sent the moment it is seen held, when the
// exec of zentor-q5-main has begun, while that program's libraries load and
// once its handlers exist, it ends the program as its stop, never leaving a
// recording to run its whole length. (One sent before that instruction, while
// the system is still starting the program for its caller, finds it ignored
// and unheld: the system drops it, as the caller asked.)
TEST(HostFailure, ASIGTERMTheCallerIgnoredIsTakenFromTheFirstInstructionOn) {
    struct Moment {
        const char* name;
        enum { kHeld, kExec, kCaught } from;
        int delayUs = 0;
    };
    const Moment moments[] = {
        {"as it is seen held", Moment::kHeld},
        {"as zentor-q5-main's exec has begun", Moment::kExec},
        {"0.1 ms after that exec", Moment::kExec, 100},
        {"0.3 ms after that exec", Moment::kExec, 300},
        {"1 ms after that exec", Moment::kExec, 1000},
        {"3 ms after that exec", Moment::kExec, 3000},
        {"10 ms after that exec", Moment::kExec, 10000},
        {"once the handlers exist", Moment::kCaught},
    };
    const std::uint64_t term = std::uint64_t(1) << (SIGTERM - 1);
    for (int round = 0; round < 2 && !HasFailure(); ++round)
        for (const Moment& m : moments) {
            SCOPED_TRACE(m.name);
            q5::test::TempRoots roots;
            const std::string card = roots.CreateCard();
            const pid_t pid =
                Start(roots, {"--clock", "real", "--seconds", "100000"}, 0, "", false, true, {SIGTERM});
            ASSERT_GT(pid, 0);
            // Bounded, yielding: the moment.
            const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
            bool at = false;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!at && std::chrono::steady_clock::now() < until) {
                std::error_code e;
                at = m.from == Moment::kHeld   ? (HeldSignals(pid) & term) != 0
                     : m.from == Moment::kExec ? fs::read_symlink(exe, e).filename() == "zentor-q5-main"
                                               : (CaughtSignals(pid) & term) != 0;
                if (!at)
                    std::this_thread::yield();
            }
            const auto send = std::chrono::steady_clock::now() + std::chrono::microseconds(m.delayUs);
            while (std::chrono::steady_clock::now() < send)
                std::this_thread::yield();
            const Outcome r = SignalAndFinish(roots, pid, SIGTERM, "the signal was lost: the program went on recording");
            ASSERT_TRUE(at) << r.err;
            ExpectEndedAsItsStop(r, card, pid);
            if (HasFailure())
                break;
        }
}

// zentor-q5 is static: no loader runs before its first instruction, which
// holds the signals (a dynamic one would leave them open for milliseconds).
TEST(HostFailure, TheLauncherRunsWithoutALoader) {
    std::ifstream in(std::string(Q5_BIN_DIR) + "/zentor-q5", std::ios::binary);
    Elf64_Ehdr header{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof header));
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
    int loads = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(std::streamoff(header.e_phoff + std::uint64_t(i) * header.e_phentsize));
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(&segment), sizeof segment));
        EXPECT_NE(segment.p_type, std::uint32_t(PT_INTERP)) << "zentor-q5 names a loader";
        EXPECT_NE(segment.p_type, std::uint32_t(PT_DYNAMIC)) << "zentor-q5 links shared libraries";
        loads += segment.p_type == PT_LOAD;
    }
    EXPECT_GT(loads, 0);
}

// zentor-q5 without the stand-in beside it, or with one that is no program
// (an update's copy not yet marked executable), says so and ends with 127.
TEST(HostFailure, TheLauncherSaysWhyTheStandInDidNotStart) {
    struct Case {
        const char* name;
        bool present;
        const char* why;
    };
    const Case cases[] = {
        {"missing", false, "No such file or directory"},
        {"not a program", true, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q5::test::TempRoots roots;
        const std::string folder = roots.Root() + "/E1";
        fs::create_directories(folder);
        fs::copy_file(std::string(Q5_BIN_DIR) + "/zentor-q5", folder + "/zentor-q5");
        if (c.present)
            std::ofstream(folder + "/zentor-q5-main") << "#!/bin/sh\necho started\n";
        const std::string out = roots.Root() + "/out.txt";
        const int status = std::system(("'" + folder + "/zentor-q5' --quiet > '" + out + "' 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 127);
        EXPECT_EQ(q5test::ReadAllText(out),
                  "zentor-q5: cannot start " + folder + "/zentor-q5-main: " + c.why + "\n");
    }
}

// A screenshot without a time is taken at the first idle moment, which ends
// the recording before its first second: no session is kept, neither its
// folder nor the day and month folders made for it.
TEST(HostFailure, ARecordingEndedBeforeItsFirstSecondLeavesNoFolder) {
    q5::test::TempRoots roots;
    const std::string card = roots.CreateCard();
    const std::string shot = roots.Root() + "/shot.png";
    ::setenv("Q5_SCREENSHOT", shot.c_str(), 1);
    const pid_t pid = Start(roots, {"--windows"});
    ::unsetenv("Q5_SCREENSHOT");
    const Outcome r = Finish(roots, pid);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_NE(r.out.find("No second was recorded: no session was kept\n"), std::string::npos) << r.out;
    EXPECT_TRUE(Sessions(card).empty());
    const fs::path data = fs::path(card) / "Korvane/E1/DATA";
    if (fs::exists(data))
        for (const auto& e : fs::recursive_directory_iterator(data))
            ADD_FAILURE() << "left in the archive: " << e.path();
}

// Said on standard output as the user reads it: a recording is announced
// only once it holds its first second, so that a first window the session
// does not offer, which records nothing, says nothing of recording (nor of a
// run); the summary counts one measurement in the singular.
TEST(HostFailure, TheProgramSpeaksOfARecordingOnlyWhenItRecords) {
    g_childQuiet = false;
    struct Restore {
        ~Restore() { g_childQuiet = true; }
    } restore;
    q5::test::TempRoots roots;
    const std::string card = roots.CreateCard();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--seconds", "5", "--open", "cable-afc"},
                                                 std::vector<std::string>{"--mtj", "A", "--open", "refl"}}) {
        SCOPED_TRACE(args[0]);
        const Outcome r = RunHost(roots, args);
        EXPECT_EQ(r.code, q5host::kExitWindowRefused) << r.err;
        EXPECT_EQ(r.out.find("Recording"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Running"), std::string::npos) << r.out;
        EXPECT_TRUE(Sessions(card).empty());
    }
    // The imitation's pulse shots come first: its first jitter measurement
    // is made in the sixth second.
    const Outcome r = RunHost(roots, {"--seconds", "6"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Recording an imitation E1 session of 6 s (fast clock)...\nSession folder: ", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("\nJitter: 1 measurement (last "), std::string::npos) << r.out;
}

// Sets a variable (null: unsets it) for the test's scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// A main screen that waits for its user (--idle, with or without --windows,
// or --session) cannot be used headless with nothing that shows or drives
// it: the program says so and ends with 6 at once, also when Q5_DISPLAY=sdl
// finds no display to open. A hang ends by the alarm and fails.
TEST(HostFailure, AWaitingMainScreenWithoutADisplayEndsAtOnce) {
    struct Case {
        std::vector<std::string> args;
        const char* display; // Q5_DISPLAY
    };
    const Case cases[] = {
        {{"--idle"}, nullptr},
        {{"--idle", "--windows"}, nullptr},
        {{"--session", "\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\2026_01_01\\00_00_00\\"}, nullptr},
        {{"--idle"}, "sdl"},
        {{"--mtj", "A", "--idle"}, "sdl"},
    };
    const ScopedVariable noX("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr);
    const ScopedVariable noShot("Q5_SCREENSHOT", nullptr), noScript("Q5_INPUT_SCRIPT", nullptr);
    g_childAlarmSeconds = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.display ? " with Q5_DISPLAY=sdl" : ""));
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        const ScopedVariable display("Q5_DISPLAY", c.display);
        const Outcome r = RunHost(roots, c.args);
        EXPECT_EQ(r.code, 6) << r.err;
        EXPECT_NE(r.err.find("zentor-q5: no display: "), std::string::npos) << r.err;
        EXPECT_TRUE(Sessions(card).empty());
    }
    g_childAlarmSeconds = 0;
}

// Each kind of unusable storage or root says what it is; a bad command line
// says what is missing.
TEST(HostFailure, MessagesNameTheCause) {
    struct Case {
        const char* name;
        std::function<void(const q5::test::TempRoots&)> spoil;
        std::vector<std::string> args;
        int code;
        const char* says;
        bool unprivileged = false; // as a user who cannot write into read-only folders
    };
    const Case cases[] = {
        {"option without its value", [](const q5::test::TempRoots&) {}, {"--seconds"}, 2, "--seconds needs a value"},
        {"instrument root a file",
         [](const q5::test::TempRoots& r) {
             fs::remove_all(r.Instrument());
             std::ofstream(r.Instrument()) << "x";
         },
         {}, 1, "is not a folder"},
        {"runtime root a file",
         [](const q5::test::TempRoots& r) {
             fs::remove_all(r.Runtime());
             std::ofstream(r.Runtime()) << "x";
         },
         {}, 1, "the runtime folder (Q5_RUNTIME_DIR)"},
        {"registry root a file",
         [](const q5::test::TempRoots& r) {
             r.CreateCard();
             fs::remove_all(r.Registry());
             std::ofstream(r.Registry()) << "x";
         },
         {}, 1, "the registry folder (Q5_REGISTRY_ROOT)"},
        {"registry root below folders not there yet (a fresh home)",
         [](const q5::test::TempRoots& r) {
             fs::remove_all(r.Registry());
             ::setenv("Q5_REGISTRY_ROOT", (r.Registry() + "/share/zentor-q5/registry").c_str(), 1);
         },
         {"--seconds", "2"}, 0, ""},
        {"Q5_CARDS names no usable card",
         [](const q5::test::TempRoots&) { ::setenv("Q5_CARDS", "USB_DISK", 1); },
         {}, 1, "is no storage card: Q5_CARDS names only \"USB_DISK\""},
        {"Q5_CARDS names no card at all",
         [](const q5::test::TempRoots&) { ::setenv("Q5_CARDS", "", 1); },
         {}, 1, "is no storage card: Q5_CARDS names no card"},
        {"a fresh read-only card",
         [](const q5::test::TempRoots& r) {
             OpenToEveryone(r);
             fs::permissions(r.Instrument() + "/SD_CARD", fs::perms::owner_read | fs::perms::owner_exec |
                                                              fs::perms::group_read | fs::perms::group_exec |
                                                              fs::perms::others_read | fs::perms::others_exec);
         },
         {}, 1, "/SD_CARD is read-only", true},
        {"no session folder can be made on the card",
         [](const q5::test::TempRoots& r) {
             fs::create_directories(r.Instrument() + "/SD_CARD/Korvane/E1");
             std::ofstream(r.Instrument() + "/SD_CARD/Korvane/E1/DATA") << "a file where the folder belongs";
         },
         {}, 1, "/SD_CARD/Korvane/E1/DATA/"},
        {"a first window the session does not offer", [](const q5::test::TempRoots&) {},
         {"--windows", "--seconds", "5", "--open", "cable-afc"}, 4,
         "zentor-q5: --open cable-afc: the window \"АЧХ кабеля\" is not offered in this session\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q5::test::TempRoots roots;
        if (std::string(c.name) != "instrument root a file")
            roots.CreateCard();
        c.spoil(roots);
        const Outcome r = RunHost(roots, c.args, 0, c.unprivileged);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refusal names its cause, never the want of one.
        EXPECT_EQ(r.err.find("no error code was given"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(" is full"), std::string::npos) << r.err;
    }
}

// A stored session that the archive browsers do not open says why, with
// --open too (not only that the window is not offered), and ends with 1:
// one stopped before its first minute, one cut before its first second, the
// JTF registration that --kind 5 records (it makes no JTF run, so it holds
// no point), and a folder that is not there.
TEST(HostFailure, AStoredSessionThatCannotBeOpenedSaysWhy) {
    q5::test::TempRoots roots;
    const std::string card = roots.CreateCard();
    g_childAlarmSeconds = 120;
    const Outcome short59 = RunHost(roots, {"--seconds", "59"});
    ASSERT_EQ(short59.code, 0) << short59.err;
    const std::string fiftyNine = PrintedFolder(short59);
    ASSERT_FALSE(fiftyNine.empty()) << short59.out;
    // The same session as a recording cut before its first second leaves it:
    // its set-ups, and its record files empty.
    const int second = std::stoi(fiftyNine.substr(fiftyNine.size() - 2));
    const std::string none = fiftyNine.substr(0, fiftyNine.size() - 2) + std::to_string(10 + (second + 30) % 50);
    fs::copy(fiftyNine, none);
    for (const auto& e : fs::directory_iterator(none)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".dat")
            fs::resize_file(e.path(), 0);
    }
    const Outcome jtf = RunHost(roots, {"--kind", "5", "--seconds", "70"});
    ASSERT_EQ(jtf.code, 0) << jtf.err;
    const std::string jtfFolder = PrintedFolder(jtf);
    ASSERT_FALSE(jtfFolder.empty()) << jtf.out;
    auto windows = [](const std::string& linux) { return q5::ToUtf8(WindowsFolder(linux).GetString()); };
    const std::string longer =
        "shorter than the 60 s a stored session needs to open (a recording stopped that early is kept on the "
        "card, but it is not opened)";
    struct Case {
        const char* name;
        std::string folder;
        std::string says;
    };
    const Case cases[] = {
        {"59 s", windows(fiftyNine), "it holds 59 s of data, " + longer},
        {"cut before its first second", windows(none), "it holds 0 s of data, " + longer},
        {"a JTF registration without a JTF run", windows(jtfFolder),
         "it is a JTF session (registration kind 5) without a measured point in AJTF.dat or BJTF.dat, which is "
         "all such a session shows (a JTF registration recorded with --kind 5 makes no JTF run: it never has "
         "one)"},
        {"no such folder", "\\SD_CARD\\Korvane\\E1\\DATA\\2026_01\\2026_01_01\\00_00_00\\",
         "there is no folder " + card + "/Korvane/E1/DATA/2026_01/2026_01_01/00_00_00"},
    };
    const ScopedVariable shot("Q5_SCREENSHOT", (roots.Root() + "/shot.png").c_str());
    for (const Case& c : cases)
        for (const bool open : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (open ? " with --open tables" : ""));
            std::vector<std::string> args = {"--session", c.folder};
            if (open)
                args.insert(args.end(), {"--open", "tables"});
            const Outcome r = RunHost(roots, args);
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_EQ(r.err, "zentor-q5: the stored session could not be opened: " + c.says + "\n");
        }
    g_childAlarmSeconds = 0;
}

// Q5_SCREENSHOT and Q5_INPUT_SCRIPT act on windows: without them the stand-in
// says so and ends before it records, instead of recording and ending with 0
// without a picture or a script's step.
TEST(HostFailure, APictureOrAScriptWithoutWindowsIsRefusedBeforeRecording) {
    struct Case {
        const char* variable;
        const char* does;
        int code;
    };
    const Case cases[] = {{"Q5_SCREENSHOT", "write", 3}, {"Q5_INPUT_SCRIPT", "drive", 5}};
    g_childAlarmSeconds = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        const std::string file = roots.Root() + "/given";
        if (std::string(c.variable) == "Q5_INPUT_SCRIPT")
            std::ofstream(file) << "wait \"Имитация\"\n";
        const ScopedVariable given(c.variable, file.c_str());
        const Outcome r = RunHost(roots, {"--seconds", "5"});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.err, std::string("zentor-q5: ") + c.variable +
                             " is set, but without --windows (or --open, --idle, --session) the stand-in shows no "
                             "window to " + c.does + ": nothing was recorded\n");
        EXPECT_TRUE(Sessions(card).empty());
        EXPECT_EQ(r.out, "");
    }
    g_childAlarmSeconds = 0;
}

namespace {

// Every file below a folder with its content.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().string()] = q5test::ReadAllText(e.path().string());
    return files;
}

// The session's start as written matches its folder's name.
void ExpectStartOfName(const CString& folder) {
    tagTIME_VERS written{};
    SYSTEMTIME named{};
    ASSERT_TRUE(CL::ReadIniFileFullFN(folder + u"SysTime.ini", &written, sizeof written));
    ASSERT_TRUE(CL::PMReadSystemTimeFromPath(&folder, named));
    EXPECT_EQ(std::tie(written.st.wYear, written.st.wMonth, written.st.wDay, written.st.wHour, written.st.wMinute,
                       written.st.wSecond),
              std::tie(named.wYear, named.wMonth, named.wDay, named.wHour, named.wMinute, named.wSecond));
}

} // namespace

// Short recordings back to back, each starting in the same second of the
// fast clock: each takes a folder of its own, and no later one changes an
// earlier one's files.
TEST(HostSessionFolders, BackToBackRecordingsKeepTheirOwnFolders) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    std::map<std::string, std::map<std::string, std::string>> kept;
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        q5host::CHostProgram host(q5host::SteppedOptions(2));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
        const std::string folder = q5::MapPath(std::u16string_view(r.folder.GetString()));
        EXPECT_FALSE(kept.count(folder)) << folder << " was taken again";
        ExpectStartOfName(r.folder);
        kept[folder] = FilesOf(folder);
    }
    EXPECT_EQ(kept.size(), 10u);
    for (const auto& [folder, files] : kept) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(ExpectConsistent(folder), 2u);
        EXPECT_TRUE(FilesOf(folder) == files);
    }
}

// Two recorders started together on one card: each records into a folder
// of its own, and each session loads whole. The folders of the coming
// seconds exist (empty), so that both reach for the same first free name;
// they stay empty.
TEST(HostSessionFolders, TwoRecordersAtOnceOnOneCardKeepTheirOwnFolders) {
    q5::test::TempRoots roots;
    const std::string card = roots.CreateCard();
    // The imitation's inputs first, so that the two do not both write them.
    ASSERT_EQ(RunHost(roots, {"--seconds", "1"}).code, 0);
    std::vector<std::string> taken;
    const std::time_t now = std::time(nullptr);
    for (int k = 0; k < 40; ++k) {
        const std::time_t t = now + k;
        std::tm local{};
        ::localtime_r(&t, &local);
        char name[40];
        std::strftime(name, sizeof name, "%Y_%m/%Y_%m_%d/%H_%M_%S", &local);
        const std::string folder = card + "/Korvane/E1/DATA/" + name;
        if (fs::create_directories(folder))
            taken.push_back(folder);
    }
    // On the real clock: both programs' seconds are the wall clock's.
    const pid_t a = Start(roots, {"--clock", "real", "--seconds", "3"}, 0, "a");
    const pid_t b = Start(roots, {"--clock", "real", "--seconds", "3"}, 0, "b");
    const Outcome ra = Finish(roots, a, "a"), rb = Finish(roots, b, "b");
    ASSERT_EQ(ra.code, 0) << ra.err;
    ASSERT_EQ(rb.code, 0) << rb.err;
    const std::string fa = PrintedFolder(ra), fb = PrintedFolder(rb);
    ASSERT_FALSE(fa.empty());
    EXPECT_NE(fa, fb);
    EXPECT_EQ(ExpectConsistent(fa), 3u);
    EXPECT_EQ(ExpectConsistent(fb), 3u);
    for (const std::string& folder : taken)
        EXPECT_TRUE(fs::is_empty(folder)) << folder;
}

// An archived, write-protected session at the start second's name: the
// recording takes another name and leaves it byte for byte.
TEST(HostSessionFolders, AnArchivedSessionAtTheStartSecondIsLeftUntouched) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    // Where a recording of the fast clock's start second goes, made by one.
    CString first;
    {
        q5host::CHostProgram host(q5host::SteppedOptions(3));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
        first = r.folder;
    }
    const std::string archived = q5::MapPath(std::u16string_view(first.GetString()));
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const auto& e : fs::directory_iterator(archived))
        fs::permissions(e.path(), readOnly);
    fs::permissions(archived, readOnly | fs::perms::owner_exec);
    const auto before = FilesOf(archived);
    const fs::perms folderBefore = fs::status(archived).permissions();
    q5host::CHostProgram host(q5host::SteppedOptions(3));
    const q5host::HostResult r = host.Run();
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    // It started in the same second of the fast clock and took the next one.
    SYSTEMTIME a{}, b{};
    ASSERT_TRUE(CL::PMReadSystemTimeFromPath(&first, a));
    ASSERT_TRUE(CL::PMReadSystemTimeFromPath(&r.folder, b));
    EXPECT_EQ((b.wHour * 60 + b.wMinute) * 60 + b.wSecond, (a.wHour * 60 + a.wMinute) * 60 + a.wSecond + 1);
    ExpectStartOfName(r.folder);
    EXPECT_TRUE(FilesOf(archived) == before);
    EXPECT_EQ(fs::status(archived).permissions(), folderBefore);
    for (const auto& e : fs::directory_iterator(archived))
        EXPECT_EQ(e.status().permissions(), readOnly) << e.path();
    EXPECT_EQ(ExpectConsistent(archived), 3u);
}
