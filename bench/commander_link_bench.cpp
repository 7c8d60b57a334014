// Import of a 24-hour session tree over the link: RemoteCopyFolder through
// librapi.so in 64 KB blocks, beside std::filesystem::copy of the same tree,
// both between temporary folders on a warm page cache.
#include "RemoteFolders.h"
#include "RemoteLink.h"

#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The files of a 24-hour E1 session, sized as the stand-in writes them
// (48 bytes a second per port, jitter seconds, the summaries, the shots).
struct SessionFile {
    const char* name;
    std::size_t bytes;
};
constexpr int kDay = 86400;
const std::vector<SessionFile> kSession = {
    {"TwoCanalSetup.ini", 88},  {"ACanalSetup.ini", 148},  {"BCanalSetup.ini", 148},
    {"Setup92.ini", 212},       {"SysTime.ini", 32},       {"A_SEC.dat", 48u * kDay},
    {"B_SEC.dat", 48u * kDay},  {"J_SEC.dat", 16u * kDay}, {"A_MIN.dat", 108u * 1440},
    {"B_MIN.dat", 108u * 1440}, {"A_MIN15.dat", 96u * 96}, {"B_MIN15.dat", 96u * 96},
    {"A_HOUR.dat", 96u * 24},   {"B_HOUR.dat", 96u * 24},  {"A_DAY.dat", 300},
    {"B_DAY.dat", 300},         {"A_FULL.dat", 1800},      {"B_FULL.dat", 1800},
    {"JITTER.dat", 214372},     {"PULSE.dat", 9756},
};

std::size_t WriteSession(const std::string& folder) {
    fs::create_directories(folder);
    std::size_t total = 0;
    for (const auto& f : kSession) {
        std::string bytes(f.bytes, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + f.bytes);
        std::ofstream(folder + "/" + f.name, std::ios::binary) << bytes;
        total += f.bytes;
    }
    return total;
}

struct Setup {
    q5::test::TempRoots roots;
    std::string device, source;
    std::size_t bytes = 0;
    Setup() {
        device = roots.Root() + "/device";
        source = device + "/SD_Card/Korvane/E1/DATA/2026_12";
        bytes = WriteSession(source + "/2026_12_15/00_00_00");
        ::setenv("Q5_RAPI_ROOT", device.c_str(), 1);
        const std::string system = roots.Drive('C') + "/Windows/System32";
        fs::create_directories(system);
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", system + "/rapi.dll");
    }
    ~Setup() { ::unsetenv("Q5_RAPI_ROOT"); }
};

void BM_RemoteCopyFolder(benchmark::State& state) {
    Setup s;
    if (!OpenConnection()) {
        state.SkipWithError("no link");
        return;
    }
    CStringArray none;
    int n = 0;
    for (auto _ : state) {
        const CString to = CString(u"C:\\Import\\") + CString(std::to_string(++n).c_str());
        const int copied = RemoteCopyFolder(u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12", to, CREATE_ALWAYS, 0, none,
                                            0xFFFFFFFF);
        if (copied != int(s.bytes))
            state.SkipWithError("incomplete copy");
        state.PauseTiming();
        fs::remove_all(s.roots.Drive('C') + "/Import");
        state.ResumeTiming();
    }
    CloseConnection();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(s.bytes));
}
BENCHMARK(BM_RemoteCopyFolder)->Unit(benchmark::kMillisecond);

void BM_FilesystemCopy(benchmark::State& state) {
    Setup s;
    const std::string to = s.roots.Root() + "/plain";
    for (auto _ : state) {
        fs::copy(s.source, to, fs::copy_options::recursive);
        state.PauseTiming();
        fs::remove_all(to);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(s.bytes));
}
BENCHMARK(BM_FilesystemCopy)->Unit(benchmark::kMillisecond);

} // namespace
