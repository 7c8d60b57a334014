// The installer's file copy onto the instrument: LocalFileToRemote of a
// 64 MB file in 4 MB blocks through librapi.so onto the folder-backed
// device, beside std::filesystem::copy_file of the same file between the
// same folders; both overwrite their target, on a warm page cache. The CPU
// time is the whole process's, so that work on the link's other threads counts.
#include "RemoteLink.h"
#include "RemoteOps.h"

#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBytes = std::size_t(64) << 20;

// The PC's drive C: with "rapi.dll" and the 64 MB file, and the device.
struct Setup {
    q5::test::TempRoots roots;
    std::string source, device;
    Setup() {
        source = roots.Drive('C') + "/Delivery/Zavovid/big.bin";
        fs::create_directories(fs::path(source).parent_path());
        std::string bytes(kBytes, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 + i / 65536);
        std::ofstream(source, std::ios::binary) << bytes;
        device = roots.Root() + "/device";
        fs::create_directories(device + "/SD_Card/Korvane/E1");
        ::setenv("Q5_RAPI_ROOT", device.c_str(), 1);
        const std::string system = roots.Drive('C') + "/Windows/System32";
        fs::create_directories(system);
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", system + "/rapi.dll");
    }
    ~Setup() { ::unsetenv("Q5_RAPI_ROOT"); }
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto size = fs::file_size(path, error);
    std::string bytes(error ? 0 : std::size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return in ? bytes : std::string();
}

bool SameBytes(const std::string& a, const std::string& b) {
    const std::string left = FileBytes(a);
    return !left.empty() && left == FileBytes(b);
}

void BM_LocalFileToRemote64MB(benchmark::State& state) {
    Setup s;
    if (!OpenConnection()) {
        state.SkipWithError("no link");
        return;
    }
    // One copy first: the device's file must hold the source's bytes.
    const std::string target = s.device + "/SD_Card/Korvane/E1/big.bin";
    if (LocalFileToRemote(u"C:\\Delivery\\Zavovid\\big.bin", u"\\SD_Card\\Korvane\\E1\\big.bin", CREATE_ALWAYS) !=
            std::int64_t(kBytes) ||
        !SameBytes(s.source, target)) {
        CloseConnection();
        state.SkipWithError("the copy does not arrive whole");
        return;
    }
    fs::remove(target);
    for (auto _ : state) {
        const std::int64_t copied = LocalFileToRemote(u"C:\\Delivery\\Zavovid\\big.bin",
                                                      u"\\SD_Card\\Korvane\\E1\\big.bin", CREATE_ALWAYS);
        if (copied != std::int64_t(kBytes))
            state.SkipWithError("incomplete copy");
    }
    CloseConnection();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_LocalFileToRemote64MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_FilesystemCopyFile64MB(benchmark::State& state) {
    Setup s;
    const std::string to = s.device + "/SD_Card/Korvane/E1/big.bin";
    for (auto _ : state)
        fs::copy_file(s.source, to, fs::copy_options::overwrite_existing);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_FilesystemCopyFile64MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
