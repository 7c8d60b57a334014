// A-law of one second of voice channel (8000 samples) each way, as the
// acquisition thread converts every received and captured second; the peer
// is memcpy of the same 16,000 bytes. Target: under 0.1 ms each way.
#include "E1Data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<std::int16_t> SpeechLevelSecond() {
    std::vector<std::int16_t> s(8000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(9000 * std::sin(0.8 * double(i)) + 3000 * std::sin(0.05 * double(i)));
    return s;
}

void BM_AlawEncodeSecond(benchmark::State& state) {
    const auto samples = SpeechLevelSecond();
    std::vector<std::uint8_t> codes(8000);
    for (auto _ : state) {
        for (std::size_t i = 0; i < codes.size(); ++i)
            codes[i] = E1Data::alaw_compressB(samples[i]);
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_AlawEncodeSecond);

void BM_AlawDecodeSecond(benchmark::State& state) {
    const auto samples = SpeechLevelSecond();
    std::vector<std::uint8_t> codes(8000);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = E1Data::alaw_compressB(samples[i]);
    std::vector<std::int16_t> out(8000);
    for (auto _ : state) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = E1Data::alaw_expandB(codes[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_AlawDecodeSecond);

// The peer: copying the second's 16,000 bytes.
void BM_MemcpySecond(benchmark::State& state) {
    const auto samples = SpeechLevelSecond();
    std::vector<std::int16_t> out(8000);
    for (auto _ : state) {
        std::memcpy(out.data(), samples.data(), 16000);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_MemcpySecond);

} // namespace
