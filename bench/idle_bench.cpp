// A program that waits for its user costs no CPU: each program with its
// windows in an SDL window of an X server of the benchmark's own (Xvfb,
// 1366x768, software rendering), measured from /proc/PID/stat over 30 s of
// real time once its window shows and a few seconds have settled it: the
// commander vn4, the installer, the help program Lumetra, Tobrix and the
// instrument stand-in's main screen waiting before a recording (`--idle`).
// Beside them the stand-in's real-clock recording with its main screen, and
// with its result tables open, which cost what their screens' changes cost.
// Target: each idle program under 1 % of a core (`cpu_percent`);
// `wakeups_per_s` counts the context switches of all its threads.
//
// Q5_IDLE_SECONDS=<s> measures that long instead of 30 s. Q5_IDLE_OLD_BIN=
// <folder> adds the same runs from an earlier build (its bin folder whole)
// as BM_IdleOld, for a before and after.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct IdleProgram {
    const char* label;
    const char* file;  // in the bin folder
    std::vector<std::string> args;
};

const std::vector<IdleProgram>& IdlePrograms() {
    static const std::vector<IdleProgram> programs = {
        {"vn4", "vn4", {}},
        {"q5-install", "q5-install", {}},
        {"lumetra", "lumetra", {}},
        {"tobrix", "tobrix", {}},
        {"zentor-q5-idle", "zentor-q5", {"--quiet", "--idle", "--clock", "real"}},
        {"zentor-q5-recording", "zentor-q5", {"--quiet", "--windows", "--clock", "real", "--seconds", "3600"}},
        {"zentor-q5-recording-tables", "zentor-q5",
         {"--quiet", "--windows", "--clock", "real", "--seconds", "3600", "--open", "tables"}},
    };
    return programs;
}

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// An X server of the benchmark's own; it picks a free display number.
class IdleXServer {
public:
    IdleXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   "1366x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~IdleXServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// The CPU time (clock ticks) and context switches of a process, all its threads.
struct Spent {
    long long ticks = 0;
    long long switches = 0;
};

Spent SpentBy(pid_t pid) {
    Spent s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command's closing parenthesis: utime is the 12th, stime the 13th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 1; i <= 13 && rest >> field; ++i)
        if (i == 12 || i == 13) s.ticks += std::stoll(field);
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        for (std::string l; std::getline(status, l);)
            if (l.rfind("voluntary_ctxt_switches:", 0) == 0 || l.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                s.switches += std::stoll(l.substr(l.find(':') + 1));
    }
    return s;
}

// The program's window on the X server: a window of its process is shown.
bool WindowShown(const std::string& display, pid_t pid) {
    const std::string ids = Run("DISPLAY=" + display + " xwininfo -root -children 2>/dev/null | sed -n "
                                "'s/^ *\\(0x[0-9a-f]*\\) \"[^\"]*\".*/\\1/p'");
    std::istringstream in(ids);
    for (std::string id; in >> id;)
        if (Run("DISPLAY=" + display + " xprop -id " + id + " _NET_WM_PID 2>/dev/null").find(
                "= " + std::to_string(pid)) != std::string::npos)
            return true;
    return false;
}

void BM_Idle(benchmark::State& state, std::string binDir, IdleProgram program) {
    IdleXServer x;
    if (x.Display().empty()) {
        state.SkipWithError("no Xvfb (scripts/setup.sh installs xvfb)");
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "q5-idle-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = made;
    for (const char* sub : {"instrument/SD_CARD", "registry", "run", "c/Korvane/Q5Cmd"})
        fs::create_directories(root + "/" + sub);
    std::string path = binDir + "/" + program.file;
    // The commander and Lumetra keep their files beside their program file.
    if (std::strcmp(program.file, "vn4") == 0) {
        path = root + "/c/Korvane/Q5Cmd/Q5_Cmd.exe";
        fs::copy_file(binDir + "/vn4", path);
    } else if (std::strcmp(program.file, "lumetra") == 0) {
        path = root + "/c/Korvane/Q5Cmd/Lumetra.exe";
        fs::copy_file(binDir + "/lumetra", path);
        fs::copy(binDir + "/Lumetra", root + "/c/Korvane/Q5Cmd/Lumetra", fs::copy_options::recursive);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "Q5_", 3) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0 &&
            std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 && std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
            env.emplace_back(*e);
    env.insert(env.end(), {"DISPLAY=" + x.Display(), "Q5_DISPLAY=sdl", "Q5_AUDIO=null",
                           "Q5_INSTRUMENT_ROOT=" + root + "/instrument", "Q5_REGISTRY_ROOT=" + root + "/registry",
                           "Q5_RUNTIME_DIR=" + root + "/run", "Q5_DRIVE_C=" + root + "/c",
                           "LD_LIBRARY_PATH=" + binDir});
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{path};
    args.insert(args.end(), program.args.begin(), program.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const char* seconds = std::getenv("Q5_IDLE_SECONDS");
    const double measured = seconds && *seconds ? std::strtod(seconds, nullptr) : 30.0;
    double percent = 0, wakeups = 0;
    bool shown = false;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(root.c_str()) == 0) execve(path.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(shown = WindowShown(x.Display(), pid)) && std::chrono::steady_clock::now() < end &&
               waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (shown) {
            // The first pictures drawn and sent.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const Spent before = SpentBy(pid);
            const auto begin = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(measured));
            const Spent after = SpentBy(pid);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            state.SetIterationTime(wall);
            percent = 100.0 * double(after.ticks - before.ticks) / double(sysconf(_SC_CLK_TCK)) / wall;
            wakeups = double(after.switches - before.switches) / wall;
            shown = WindowShown(x.Display(), pid);
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (!shown) {
        state.SkipWithError((std::string(program.label) + " showed no window (or not to the end)").c_str());
        return;
    }
    state.counters["cpu_percent"] = percent;
    state.counters["wakeups_per_s"] = wakeups;
}

[[maybe_unused]] const bool g_idleRegistered = [] {
    const std::string bin = Q5_BIN_DIR;
    const char* old = std::getenv("Q5_IDLE_OLD_BIN");
    for (const IdleProgram& p : IdlePrograms()) {
        auto shape = [](benchmark::internal::Benchmark* b) {
            b->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
        };
        shape(benchmark::RegisterBenchmark((std::string("BM_Idle/") + p.label).c_str(), BM_Idle, bin, p));
        if (old && *old)
            shape(benchmark::RegisterBenchmark((std::string("BM_IdleOld/") + p.label).c_str(), BM_Idle,
                                               std::string(old), p));
    }
    return true;
}();

} // namespace
