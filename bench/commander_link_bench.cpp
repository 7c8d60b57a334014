// Import of a 24-hour session in full, in two passes (the data, then each
// session's set-up file), from both sources: over the link (RemoteCopyFolder
// through librapi.so, which moves each file inside the kernel in blocks of
// up to 4 MB without a progress window) and from a card folder
// (CDataD::CopyFolder). Beside them std::filesystem::copy of the same tree;
// all between temporary folders on a warm page cache, timed by the clock.
// The CPU time is the whole process's, for the three alike, so that work the
// link's library might do on other threads counts. Each checks once, before
// timing, that its copy holds the source's files byte for byte.
#include "RemoteFolders.h"
#include "RemoteLink.h"

#include "DataD.h"

#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The files of a 24-hour E1 session as the stand-in records it: 28 bytes a
// second per port and 8 of jitter, 108 a minute, 184 a quarter and an hour,
// one day record, the summaries, the jitter and pulse shots, the set-ups.
struct SessionFile {
    const char* name;
    std::size_t bytes;
};
constexpr std::size_t kDay = 86400;
const std::vector<SessionFile> kSession = {
    {"TwoCanalSetup.ini", 88},    {"ACanalSetup.ini", 148},     {"BCanalSetup.ini", 148},
    {"Setup92.ini", 212},         {"SysTime.ini", 32},          {"A_SEC.dat", 28 * kDay},
    {"B_SEC.dat", 28 * kDay},     {"J_SEC.dat", 8 * kDay},      {"A_MIN.dat", 108 * 1440},
    {"B_MIN.dat", 108 * 1440},    {"A_MIN15.dat", 184 * 96},    {"B_MIN15.dat", 184 * 96},
    {"A_HOUR.dat", 184 * 24},     {"B_HOUR.dat", 184 * 24},     {"A_DAY.dat", 300},
    {"B_DAY.dat", 300},           {"A_FULL.dat", 1800},         {"B_FULL.dat", 1800},
    {"JITTER.dat", 214372},       {"PULSE.dat", 9756},
};

void WriteSession(const std::string& folder) {
    fs::create_directories(folder);
    for (const auto& f : kSession) {
        std::string bytes(f.bytes, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + f.bytes);
        std::ofstream(folder + "/" + f.name, std::ios::binary) << bytes;
    }
}

// Bytes of the regular files below a folder.
std::size_t TreeBytes(const std::string& folder) {
    std::size_t total = 0;
    std::error_code e;
    for (const auto& entry : fs::recursive_directory_iterator(folder, e))
        if (entry.is_regular_file())
            total += std::size_t(entry.file_size());
    return total;
}

// The regular files below a folder by their relative paths, with their bytes.
std::map<std::string, std::string> TreeFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code e;
    for (const auto& entry : fs::recursive_directory_iterator(folder, e))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), folder).string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return files;
}

// False (and the benchmark skipped) when the copy does not hold the source's files.
bool SameTree(benchmark::State& state, const std::string& source, const std::string& copy) {
    if (TreeFiles(source).size() < kSession.size() || TreeFiles(source) != TreeFiles(copy)) {
        state.SkipWithError("the copy does not hold the source's files");
        return false;
    }
    return true;
}

// The instrument's storage on drive D: (the link's device root as well), its
// archive with the caches the instrument's archive browser writes, and the
// month folder the import selects.
struct Setup {
    q5::test::TempRoots roots;
    std::string month;     // Linux path of the selected month folder
    std::size_t bytes = 0; // its files, caches included
    Setup() {
        const std::string device = roots.Drive('D');
        month = device + "/SD_Card/Korvane/E1/DATA/2026_12";
        WriteSession(month + "/2026_12_15/00_00_00");
        tagFolderParam totals{};
        totals.uMaxKind = FOLDER_PARAM_KINDS - 1;
        CDataD::GetFoldersParam(u"D:\\SD_Card\\Korvane\\E1\\DATA\\", &totals, false, 0, nullptr);
        bytes = TreeBytes(month);
        ::setenv("Q5_RAPI_ROOT", device.c_str(), 1);
        const std::string system = roots.Drive('C') + "/Windows/System32";
        fs::create_directories(system);
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", system + "/rapi.dll");
    }
    ~Setup() { ::unsetenv("Q5_RAPI_ROOT"); }
};

constexpr const char16_t* kRemoteMonth = u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12";
constexpr const char16_t* kCardMonth = u"D:\\SD_Card\\Korvane\\E1\\DATA\\2026_12";

void BM_ImportOverLink(benchmark::State& state) {
    Setup s;
    if (!OpenConnection()) {
        state.SkipWithError("no link");
        return;
    }
    CStringArray setup;
    setup.Add(u"TWOCANALSETUP.INI");
    // Once before timing: both passes together deliver the tree.
    RemoteCopyFolder(kRemoteMonth, u"C:\\Check", CREATE_ALWAYS, 1, setup, 0xFFFFFFFF);
    RemoteCopyFolder(kRemoteMonth, u"C:\\Check", CREATE_ALWAYS, -1, setup, 0xFFFFFFFF);
    if (!SameTree(state, s.month, s.roots.Drive('C') + "/Check")) {
        CloseConnection();
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const CString to = CString(u"C:\\Import\\") + CString(std::to_string(++n).c_str());
        const int data = RemoteCopyFolder(kRemoteMonth, to, CREATE_ALWAYS, 1, setup, 0xFFFFFFFF);
        const int setups = RemoteCopyFolder(kRemoteMonth, to, CREATE_ALWAYS, -1, setup, 0xFFFFFFFF);
        state.PauseTiming();
        if (data <= 0 || setups <= 0 || std::size_t(data) + std::size_t(setups) != s.bytes)
            state.SkipWithError("incomplete copy");
        fs::remove_all(s.roots.Drive('C') + "/Import");
        state.ResumeTiming();
    }
    CloseConnection();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(s.bytes));
}
BENCHMARK(BM_ImportOverLink)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ImportFromCard(benchmark::State& state) {
    Setup s;
    // Both cases of the set-up file's name, so that the passes split the
    // files whichever case the copy compares names in.
    CStringArray setup;
    setup.Add(u"twocanalsetup.ini");
    setup.Add(u"TWOCANALSETUP.INI");
    CDataD::CopyFolder(kCardMonth, u"C:\\Check", 2, setup, 0xFFFFFFFF, nullptr);
    CDataD::CopyFolder(kCardMonth, u"C:\\Check", -2, setup, 0xFFFFFFFF, nullptr);
    if (!SameTree(state, s.month, s.roots.Drive('C') + "/Check"))
        return;
    int n = 0;
    for (auto _ : state) {
        const std::string number = std::to_string(++n);
        const CString to = CString(u"C:\\Card\\") + CString(number.c_str());
        const int data = CDataD::CopyFolder(kCardMonth, to, 2, setup, 0xFFFFFFFF, nullptr);
        const int setups = CDataD::CopyFolder(kCardMonth, to, -2, setup, 0xFFFFFFFF, nullptr);
        state.PauseTiming();
        if (data != 1 || setups != 1 || TreeBytes(s.roots.Drive('C') + "/Card/" + number) != s.bytes)
            state.SkipWithError("incomplete copy");
        fs::remove_all(s.roots.Drive('C') + "/Card");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(s.bytes));
}
BENCHMARK(BM_ImportFromCard)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_FilesystemCopy(benchmark::State& state) {
    Setup s;
    const std::string to = s.roots.Root() + "/plain";
    fs::copy(s.month, to, fs::copy_options::recursive);
    if (!SameTree(state, s.month, to))
        return;
    fs::remove_all(to);
    for (auto _ : state) {
        fs::copy(s.month, to, fs::copy_options::recursive);
        state.PauseTiming();
        fs::remove_all(to);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(s.bytes));
}
BENCHMARK(BM_FilesystemCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
