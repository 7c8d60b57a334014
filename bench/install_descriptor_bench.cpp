// The update descriptor read: a descriptor of 1 MiB (the largest the update
// takes), its keys among thousands of other lines, read whole into the
// three lists; beside it the same keys looked up one by one with the key
// search of the key/value files (301 searches of the whole text).
#include "Update.h"

#include <KeyValue.h>

#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_DescriptorKeyByKey1MiB(benchmark::State& state) {
    const std::string text = LargeDescriptor();
    for (auto _ : state) {
        std::string value;
        int found = keyvalue::FindKeyValue(text, "NewVersion", value, keyvalue::UpperCase::Cp1251);
        char key[32];
        for (const char* family : {"ExcludeFolder", "ExcludeFile", "CopyFolder"})
            for (int n = 0; n <= 99; ++n) {
                std::snprintf(key, sizeof key, "%s%.2d", family, n);
                found += keyvalue::FindKeyValue(text, key, value, keyvalue::UpperCase::Cp1251);
            }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_ParseDescriptor1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescriptorKeyByKey1MiB)->Unit(benchmark::kMillisecond)->Iterations(1);
