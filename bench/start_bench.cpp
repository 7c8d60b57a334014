// Start to the first screen: the instrument's main program with its windows
// (`zentor-q5 --windows`), the installer, the help program Lumetra, the
// commander vn4 and the event-log viewer Tobrix, each as its own process,
// headless, from the start to its first painted frame. Q5_FIRST_FRAME_EXIT
// ends a program where Q5_SCREENSHOT writes its picture, without the PNG
// encoding, which a user does not wait for. Beside each, its floor
// (BM_StartFloor): a main that returns 0 linked with the same libraries
// (start-floor-<program>), that is the loading of the shared libraries.
// Target: every first screen under 0.25 s on a quiet machine and within
// 3 × its floor; the `child_cpu_ms` counter is the process's own CPU time.
// The time is the process's, to its end; a program that reports its first
// frame (Q5_FIRST_FRAME_FD) adds `first_frame_ms` and `first_frame_cpu_ms`,
// the start alone, without the program's end after that frame.
//
// Q5_START_OLD_BIN=<folder> adds the same programs from an earlier build
// (its bin folder copied whole, libraries included) as BM_StartOld, for a
// before and after; run with --benchmark_enable_random_interleaving=true
// and a few repetitions to measure them alternately.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct StartProgram {
    const char* name;
    std::vector<std::string> args;
};

const std::vector<StartProgram>& StartPrograms() {
    static const std::vector<StartProgram> programs = {
        {"zentor-q5", {"--quiet", "--windows"}},
        {"q5-install", {}},
        {"lumetra", {}},
        {"vn4", {}},
        {"tobrix", {}},
    };
    return programs;
}

// A fresh instrument card, registry, run-time folder and drive C for one
// benchmark, removed at its end.
class StartRoots {
public:
    StartRoots() {
        std::string pattern = (fs::temp_directory_path() / "q5-start-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_root = made;
        for (const char* sub : {"instrument/SD_CARD", "registry", "run", "c"})
            fs::create_directories(m_root + "/" + sub);
    }
    ~StartRoots() {
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

struct StartRun {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
    // To the first frame, when the program said it (else negative).
    double frameMs = -1;
    double frameCpuMs = -1;
};

// Runs `binDir/program args` in `roots` with the variables given, output
// dropped; ok when it ends with exit code 0.
StartRun RunStart(const std::string& binDir, const StartProgram& program, const std::string& programFile,
                  const StartRoots& roots, const std::vector<std::string>& variables) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "Q5_", 3) != 0 && std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
            env.emplace_back(*e);
    const std::string& root = roots.Root();
    env.insert(env.end(), {"Q5_DISPLAY=headless", "Q5_AUDIO=null", "Q5_SCREENSHOT_TIMEOUT=60",
                           "Q5_INSTRUMENT_ROOT=" + root + "/instrument", "Q5_REGISTRY_ROOT=" + root + "/registry",
                           "Q5_RUNTIME_DIR=" + root + "/run", "Q5_DRIVE_C=" + root + "/c",
                           // An earlier build's copy finds its own libraries first.
                           "LD_LIBRARY_PATH=" + binDir});
    env.insert(env.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = binDir + "/" + programFile;
    std::vector<std::string> args{path};
    args.insert(args.end(), program.args.begin(), program.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    StartRun run;
    // The first frame's report comes through a pipe whose writing end only
    // the child keeps.
    int frame[2] = {-1, -1};
    if (pipe(frame) != 0) return run;
    fcntl(frame[0], F_SETFD, FD_CLOEXEC);
    std::string frameVariable = "Q5_FIRST_FRAME_FD=" + std::to_string(frame[1]);
    envp.insert(envp.end() - 1, frameVariable.data());
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(frame[0]);
        close(frame[1]);
        return run;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        if (chdir(root.c_str()) == 0)
            execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(frame[1]);
    char line[64] = {};
    std::size_t got = 0;
    for (ssize_t n; got + 1 < sizeof line && (n = read(frame[0], line + got, sizeof line - 1 - got)) > 0;) {
        got += std::size_t(n);
        if (std::memchr(line, '\n', got)) {
            run.frameMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            run.frameCpuMs = std::strtod(line, nullptr);
            break;
        }
    }
    close(frame[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void TimeStarts(benchmark::State& state, const std::string& binDir, const StartProgram& program,
                const std::string& programFile, const std::vector<std::string>& variables) {
    StartRoots roots;
    double cpuMs = 0, frameMs = 0, frameCpuMs = 0;
    bool frames = true;
    for (auto _ : state) {
        const StartRun run = RunStart(binDir, program, programFile, roots, variables);
        if (!run.ok) {
            state.SkipWithError((programFile + " did not end with exit code 0").c_str());
            return;
        }
        state.SetIterationTime(run.wallMs / 1e3);
        cpuMs += run.cpuMs;
        frames = frames && run.frameMs >= 0;
        frameMs += run.frameMs;
        frameCpuMs += run.frameCpuMs;
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    if (frames) {
        state.counters["first_frame_ms"] = benchmark::Counter(frameMs, benchmark::Counter::kAvgIterations);
        state.counters["first_frame_cpu_ms"] =
            benchmark::Counter(frameCpuMs, benchmark::Counter::kAvgIterations);
    }
}

// Checks once, before timing, that the program reaches a painted screen: a
// screenshot is written and is not one colour.
bool PaintsAScreen(const std::string& binDir, const StartProgram& program, std::string& why) {
    StartRoots roots;
    const std::string png = roots.Root() + "/first.png";
    const StartRun run = RunStart(binDir, program, program.name, roots, {"Q5_SCREENSHOT=" + png});
    std::error_code error;
    if (!run.ok || fs::file_size(png, error) < 1024 || error) {
        why = std::string(program.name) + " wrote no screenshot";
        return false;
    }
    return true;
}

void BM_StartFirstScreen(benchmark::State& state, std::string binDir, StartProgram program) {
    std::string why;
    if (!PaintsAScreen(binDir, program, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    TimeStarts(state, binDir, program, program.name, {"Q5_FIRST_FRAME_EXIT=1"});
}

void BM_StartFloor(benchmark::State& state, std::string binDir, StartProgram program) {
    TimeStarts(state, binDir, program, std::string("start-floor-") + program.name, {});
}

[[maybe_unused]] const bool g_startRegistered = [] {
    const std::string bin = Q5_BIN_DIR;
    const char* old = std::getenv("Q5_START_OLD_BIN");
    for (const StartProgram& p : StartPrograms()) {
        auto shape = [](benchmark::internal::Benchmark* b) {
            b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
        };
        shape(benchmark::RegisterBenchmark((std::string("BM_StartFloor/") + p.name).c_str(), BM_StartFloor, bin, p));
        shape(benchmark::RegisterBenchmark((std::string("BM_StartFirstScreen/") + p.name).c_str(),
                                           BM_StartFirstScreen, bin, p));
        if (old && *old)
            shape(benchmark::RegisterBenchmark((std::string("BM_StartOld/") + p.name).c_str(), BM_StartFirstScreen,
                                               std::string(old), p));
    }
    return true;
}();

} // namespace
