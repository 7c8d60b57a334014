// The update descriptor read: a descriptor of 1 MiB (the largest the update
// takes), its keys among thousands of other lines, read whole into the
// three lists.
#include "Update.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string LargeDescriptor() {
    std::string text = "NewVersion=1.0.0.5\r\nExcludeFolder00=AutoCopy\r\nExcludeFile00=MetReg.ini\r\n";
    for (int i = 0; text.size() < (1u << 20) - 200; ++i)
        text += "Comment" + std::to_string(i) + "=" + std::string(60, 'c') + "\r\n";
    text += "CopyFolder99=OLD:NEW\r\n";
    return text;
}

void BM_ParseDescriptor1MiB(benchmark::State& state) {
    const std::string text = LargeDescriptor();
    for (auto _ : state) {
        UpdateDescriptor d;
        ParseDescriptor(text, d);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_ParseDescriptor1MiB)->Unit(benchmark::kMillisecond);
