// The commander's session loading: a stored 24-hour imitation session of
// both channels, recorded by the instrument stand-in, loaded into the main
// window as the archive browser asks (WM_SESSION_SELECTED, mode 4, load code
// 0, channels A and B) with the refresh of its buttons and texts; against a
// plain mmap and munmap of the same files in the same run. The "read" counter
// is the bytes the process read through read calls per load: the files are
// mapped, not read.
#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "MainResources.h"
#include "MainSource.h"
#include "VN4App.h"
#include "VN4DlgV.h"

#include <platform/codepage.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDaySeconds = 86400;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stand-in's 24-hour session, recorded once per build of the stand-in
// into the build folder (about a minute on its fast clock). Returns the Linux
// path of the session folder, empty on failure.
std::string RecordedDay() {
    const std::string bin = Q5_BIN_DIR;
    const std::string program = bin + "/zentor-q5";
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0)
        return {};
    const std::string options = "--seconds " + std::to_string(kDaySeconds);
    const std::string stamp = std::to_string(st.st_mtime) + " " + options;
    const std::string cache = bin + "/commander-bench-sessions/day";
    fs::create_directories(cache);
    const int lock = ::open((cache + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    auto find = [&]() -> std::string {
        std::error_code e;
        for (auto& month : fs::directory_iterator(cache + "/instrument/SD_CARD/Korvane/E1/DATA", e))
            for (auto& day : fs::directory_iterator(month.path(), e))
                for (auto& time : fs::directory_iterator(day.path(), e))
                    if (time.is_directory())
                        return time.path().string();
        return {};
    };
    std::string found = ReadText(cache + "/done") == stamp ? find() : std::string();
    if (found.empty()) {
        fs::remove_all(cache + "/instrument");
        for (const char* d : {"/instrument/SD_CARD", "/registry", "/run"})
            fs::create_directories(cache + d);
        const std::string line = "Q5_INSTRUMENT_ROOT='" + cache + "/instrument' Q5_REGISTRY_ROOT='" + cache +
                                 "/registry' Q5_RUNTIME_DIR='" + cache + "/run' Q5_AUDIO=null Q5_DISPLAY=headless '" +
                                 program + "' --quiet " + options + " > '" + cache + "/out.txt' 2>&1";
        if (std::system(line.c_str()) == 0) {
            found = find();
            if (!found.empty())
                std::ofstream(cache + "/done", std::ios::binary) << stamp;
        }
    }
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    return found;
}

// Bytes this process has read through read calls so far.
std::uint64_t ReadCallBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// The commander on fresh drives, as "C:\Korvane\Q5Cmd\Q5_Cmd.exe", with the
// recorded day placed in its local archive as the import places it, and its
// main window open without its modal loop.
struct Commander {
    q5::test::TempRoots roots;
    std::string linuxSession;
    CString session;
    std::unique_ptr<CVN4DlgV> dlg;

    explicit Commander(const std::string& recorded) {
        q5::SetScreenSize(1280, 1024);
        CAddress::SetModulePath(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe");
        vn4::RegisterMainResources();
        const std::string c = roots.Drive('C');
        fs::create_directories(c + "/Korvane/Q5Cmd");
        const std::string instrument = c + "/Korvane/Q5Archive/Q5#0151201";
        linuxSession = instrument + "/2026_11/2026_11_02/10_00_00";
        fs::create_directories(linuxSession);
        fs::copy(recorded, linuxSession, fs::copy_options::recursive);
        const fs::path identity = fs::path(recorded).parent_path().parent_path().parent_path().parent_path() / "MetReg.ini";
        std::error_code e;
        fs::copy_file(identity, instrument + "/MetReg.ini", e);
        session = u"C:\\Korvane\\Q5Archive\\Q5#0151201\\2026_11\\2026_11_02\\10_00_00\\";
        dlg = std::make_unique<CVN4DlgV>(nullptr, CVN4DlgV::IDD, CVN4DlgV::kMenu, CVN4DlgV::kToolbar, nullptr);
        dlg->GenReg() = vn4::ReadGeneralReg();
        dlg->Create(CVN4DlgV::IDD);
    }
    ~Commander() {
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
        CAddress::SetModulePath(CString());
    }
    Commander(const Commander&) = delete;
    Commander& operator=(const Commander&) = delete;

    bool Load() {
        dlg->Globals()->m_SessionFolder = session;
        dlg->SendMessage(WM_SESSION_SELECTED, 3, 0);
        return dlg->SecondsA() == kDaySeconds && dlg->SecondsB() == kDaySeconds;
    }
};

const std::string& Day() {
    static const std::string day = RecordedDay();
    return day;
}

void BM_LoadDaySession(benchmark::State& state) {
    if (Day().empty()) {
        state.SkipWithError("the stand-in recorded no session");
        return;
    }
    Commander commander(Day());
    if (!commander.Load()) {
        state.SkipWithError("the session did not load its 24 hours on both channels");
        return;
    }
    std::uint64_t read = 0;
    for (auto _ : state) {
        const std::uint64_t before = ReadCallBytes();
        const bool loaded = commander.Load();
        state.PauseTiming();
        read += ReadCallBytes() - before;
        state.ResumeTiming();
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["read"] = benchmark::Counter(double(read) / double(state.iterations()));
}
BENCHMARK(BM_LoadDaySession)->Unit(benchmark::kMillisecond);

// The peer: every file of the session folder opened, mapped and released.
void BM_MapDaySessionFiles(benchmark::State& state) {
    if (Day().empty()) {
        state.SkipWithError("the stand-in recorded no session");
        return;
    }
    Commander commander(Day());
    std::vector<std::string> files;
    std::uint64_t total = 0;
    for (auto& f : fs::directory_iterator(commander.linuxSession))
        if (f.is_regular_file()) {
            files.push_back(f.path().string());
            total += f.file_size();
        }
    for (auto _ : state) {
        std::vector<std::pair<void*, std::size_t>> maps;
        for (const std::string& f : files) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
            ::close(fd);
            if (p != MAP_FAILED)
                maps.emplace_back(p, std::size_t(st.st_size));
        }
        benchmark::DoNotOptimize(maps.data());
        for (auto& [p, n] : maps)
            ::munmap(p, n);
    }
    state.counters["files"] = double(files.size());
    state.counters["bytes"] = double(total);
}
BENCHMARK(BM_MapDaySessionFiles)->Unit(benchmark::kMillisecond);

} // namespace
