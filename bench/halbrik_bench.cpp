// The speech-quality engine stand-in, loaded by name as the P.862 thread
// loads it, on one 8-second 8 kHz pair: at most 150 ms, aim 80 ms. Its peer
// in the same run is a plain copy of the block's two sample areas.
#include "HalbrikBlock.h"
#include "SpeechLike.h"

#include <benchmark/benchmark.h>
#include <platform/module.h>

#include <cstring>
#include <vector>

namespace {

struct Pair {
  std::vector<uint64_t> mem;
  halbrik::HalbrikLayout layout;
  tagP862_DLL_INFO* Info() { return reinterpret_cast<tagP862_DLL_INFO*>(mem.data()); }
  float* Area(uint32_t offset) {
    return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(mem.data()) + offset);
  }
};

// Reference and a degraded copy: 30 samples later, slightly quieter, with
// a little deterministic noise.
Pair MakePair() {
  const std::vector<int16_t> ref = halbrik::MakeSpeechLike(11, 8.0);
  const int n = static_cast<int>(ref.size());
  Pair p;
  tagP862_DLL_INFO h;
  halbrik::PrepareHalbrikHeader(h, p.layout, n + 400, n);
  p.mem.assign(p.layout.total / 8 + 1, 0);
  std::memcpy(p.mem.data(), &h, sizeof h);
  float* r = p.Area(p.layout.ref) + halbrik::kSignalStart;
  float* d = p.Area(p.layout.deg) + halbrik::kSignalStart;
  uint32_t s = 1;
  for (int i = 0; i < n; ++i) {
    r[i] = ref[i];
    s = s * 1664525u + 1013904223u;
    d[i + 30] = 0.8f * ref[i] + static_cast<float>(static_cast<int>(s >> 24) - 128);
  }
  return p;
}

void BM_HalbrikScore8s(benchmark::State& state) {
  HMODULE lib = ::LoadLibrary(u"Halbrik.dll");
  const auto start = lib ? reinterpret_cast<HalbrikStartFn>(::GetProcAddress(lib, kHalbrikStartName)) : nullptr;
  if (!start) {
    state.SkipWithError("libHalbrik.so not found");
    return;
  }
  Pair p = MakePair();
  for (auto _ : state) {
    benchmark::DoNotOptimize(start(p.Info()));
    benchmark::ClobberMemory();
  }
  state.counters["LQ"] = p.Info()->fLQ;
}
BENCHMARK(BM_HalbrikScore8s)->Unit(benchmark::kMillisecond);

void BM_HalbrikCopySamples8s(benchmark::State& state) {
  Pair p = MakePair();
  std::vector<float> copy(2 * static_cast<size_t>(p.Info()->iDegPoints));
  for (auto _ : state) {
    std::memcpy(copy.data(), p.Area(p.layout.ref), copy.size() * sizeof(float));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HalbrikCopySamples8s)->Unit(benchmark::kMillisecond);

}  // namespace
