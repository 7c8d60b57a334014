// The stand-in as a user runs it, with the storage card as it really behaves:
// a full card, a killed program, unusable roots and a bad command line. The
// program runs as a child process of the test (its own roots, its own limits).
#include "../HostProgram.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;    // exit code, or -signal
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts zentor-q5 with the arguments, standard output and error to files in
// the temporary root; fileLimit: RLIMIT_FSIZE in bytes (0: none), with
// SIGXFSZ ignored, as a full card.
pid_t Start(const q5::test::TempRoots& roots, const std::vector<std::string>& args, rlim_t fileLimit = 0) {
    const std::string program = std::string(Q5_BIN_DIR) + "/zentor-q5";
    std::vector<std::string> all = {program, "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = roots.Root() + "/out.txt", err = roots.Root() + "/err.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe after fork, then exec.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (fileLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    return pid;
}

Outcome Finish(const q5::test::TempRoots& roots, pid_t pid) {
    Outcome r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.out = ReadAll(roots.Root() + "/out.txt");
    r.err = ReadAll(roots.Root() + "/err.txt");
    return r;
}

Outcome RunHost(const q5::test::TempRoots& roots, const std::vector<std::string>& args, rlim_t fileLimit = 0) {
    return Finish(roots, Start(roots, args, fileLimit));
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

} // namespace

// A card that fills up during the recording: the program ends the recording,
// prints the cause and the seconds stored and asked, exits 3, and the session
// loads with every second up to the failure.
TEST(HostFailure, AFullCardEndsTheRecordingWithItsCause) {
    q5::test::TempRoots roots;
    const std::string card = roots.CreateCard();
    const Outcome r = RunHost(roots, {"--seconds", "86400"}, 100 * 1024);
    EXPECT_EQ(r.code, 3) << r.err;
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
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

// SIGTERM, SIGINT (Ctrl-C) and SIGHUP in the middle of a recording on the
// real clock, with and without windows: the recording ends as its stop ends
// it. The program exits 0 and prints the seconds and the totals, the files
// are cut to their records, the session loads with those seconds, and the
// program's socket is gone.
TEST(HostFailure, EndSignalsStopTheRecordingAsItsStopDoes) {
    struct Case {
        int signal;
        bool windows;
    };
    const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},
                          {SIGTERM, true},  {SIGINT, true},  {SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << (c.windows ? " with windows" : ""));
        q5::test::TempRoots roots;
        const std::string card = roots.CreateCard();
        std::vector<std::string> args = {"--clock", "real", "--seconds", "100000"};
        if (c.windows)
            args.push_back("--windows");
        const pid_t pid = Start(roots, args);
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
        ::kill(pid, c.signal);
        // Bounded: a program that goes on after the signal is killed and fails the case.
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
            ADD_FAILURE() << "the program went on after the signal";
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

// Each kind of unusable storage or root says what it is; a bad command line
// says what is missing.
TEST(HostFailure, MessagesNameTheCause) {
    struct Case {
        const char* name;
        std::function<void(const q5::test::TempRoots&)> spoil;
        std::vector<std::string> args;
        int code;
        const char* says;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q5::test::TempRoots roots;
        if (std::string(c.name) != "instrument root a file")
            roots.CreateCard();
        c.spoil(roots);
        const Outcome r = RunHost(roots, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}
