// The exchange block between the P.862 thread and the speech-quality engine
// Halbrik, and the engine's three entry points.
//
// The block is a 208-byte header followed by its areas, one directly after
// the other in a fixed order. The header's pointer fields are 32-bit
// placeholders: both sides reach every area through HalbrikLayout, which
// computes the areas' offsets from the block's base and its capacities.
// The module writes each area's offset into its placeholder; the engine
// never dereferences a placeholder.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct tagP862_DLL_INFO {
  uint32_t uZero;          // 0: always 0
  uint32_t pRef;           // 4: reference samples (float), from element 2400
  int32_t iRefPoints;      // 8: NR = reference length + 7360
  uint32_t pDeg;           // 12: degraded samples (float), from element 2400
  int32_t iDegPoints;      // 16: ND = degraded length + 7360
  int32_t iSampleRate;     // 20: 8000
  float fToneHz;           // 24: 1020.0
  uint8_t reserved28[8];   // 28
  float fLQ;               // 36
  float fMOS;              // 40
  float fDelayRange;       // 44: ms
  float fDelayStd;         // 48: ms
  int32_t iCapFreq;        // 52: 128
  int32_t iCountFreq;      // 56
  uint32_t pFreq;          // 60: frequency response, dB per 31.25 Hz bin
  uint32_t pFreqHz;        // 64: the bins' frequencies, Hz
  int32_t iCapFrame;       // 68: ((reference length + 4800) / 256) * 2
  int32_t iCountFrame;     // 72
  uint32_t pFrameDelay;    // 76: delay per 16 ms frame, ms
  uint32_t pFrameDist;     // 80: disturbance per 16 ms frame
  int32_t iCapHist;        // 84: 251
  int32_t iCountHist;      // 88
  uint32_t pHist;          // 92: delay histogram, %
  uint32_t pHistAxis;      // 96: the histogram's delay axis, ms
  uint32_t reserved100;    // 100
  int32_t iCapRef32;       // 104: NR / 32
  uint32_t reserved108;    // 108
  uint32_t pRef32;         // 112
  int32_t iCapDeg32;       // 116: ND / 32
  uint32_t reserved120;    // 120
  uint32_t pDeg32;         // 124
  int32_t iCapRefLevel;    // 128: NR / 32
  int32_t iCountRefLevel;  // 132
  uint32_t pRefLevel;      // 136: reference level per 32 ms, dB
  uint32_t pRefLevelTime;  // 140
  int32_t iCapDegLevel;    // 144: ND / 32
  int32_t iCountDegLevel;  // 148
  uint32_t pDegLevel;      // 152: received level per 32 ms, dB
  uint32_t pDegLevelTime;  // 156
  float fOverallDelay;     // 160: overall delay, ms; copied as is into the result
  int32_t iCapMarks;       // 164: (max(NR, ND) - 4800) / 128
  int32_t iCountMarks;     // 168
  uint32_t pErrorMarks;    // 172: bytes, one per 16 ms frame
  uint32_t pErrorExtra;    // 176
  float fErrors;           // 180
  int32_t iCapMarks2;      // 184: equal to 164
  uint32_t reserved188;    // 188
  uint32_t pLossMarks;     // 192: bytes, one per 16 ms frame
  uint32_t pLossExtra;     // 196
  float fLosses;           // 200
  uint32_t pTail;          // 204: the 80 bytes after the header
};
#pragma pack(pop)

static_assert(sizeof(tagP862_DLL_INFO) == 208);
static_assert(offsetof(tagP862_DLL_INFO, iDegPoints) == 16);
static_assert(offsetof(tagP862_DLL_INFO, fLQ) == 36);
static_assert(offsetof(tagP862_DLL_INFO, iCapFreq) == 52);
static_assert(offsetof(tagP862_DLL_INFO, iCapFrame) == 68);
static_assert(offsetof(tagP862_DLL_INFO, iCapHist) == 84);
static_assert(offsetof(tagP862_DLL_INFO, iCapRef32) == 104);
static_assert(offsetof(tagP862_DLL_INFO, iCapDeg32) == 116);
static_assert(offsetof(tagP862_DLL_INFO, iCapRefLevel) == 128);
static_assert(offsetof(tagP862_DLL_INFO, iCapDegLevel) == 144);
static_assert(offsetof(tagP862_DLL_INFO, fOverallDelay) == 160);
static_assert(offsetof(tagP862_DLL_INFO, iCapMarks) == 164);
static_assert(offsetof(tagP862_DLL_INFO, fErrors) == 180);
static_assert(offsetof(tagP862_DLL_INFO, iCapMarks2) == 184);
static_assert(offsetof(tagP862_DLL_INFO, fLosses) == 200);
static_assert(offsetof(tagP862_DLL_INFO, pTail) == 204);

namespace halbrik {

inline constexpr int kSampleRate = 8000;
inline constexpr int kPadding = 7360;      // added to each signal length
inline constexpr int kSignalStart = 2400;  // first element of the samples
inline constexpr int kFreqBins = 128;      // 31.25 Hz each
inline constexpr int kHistBins = 251;      // centred on bin 125
inline constexpr uint32_t kHeaderSize = 208;
inline constexpr uint32_t kTailSize = 80;
inline constexpr uint32_t kMappingSize = 2918560;
inline constexpr float kMissing = -1e8f;

// Offsets of the areas from the block's base, in their order in the block.
struct HalbrikLayout {
  uint32_t tail = 0, hist = 0, freq = 0, errorMarks = 0, frameDelay = 0, frameDist = 0;
  uint32_t refLevel = 0, degLevel = 0, refLevelTime = 0, degLevelTime = 0;
  uint32_t freqHz = 0, histAxis = 0, errorExtra = 0, lossMarks = 0, lossExtra = 0;
  uint32_t ref32 = 0, deg32 = 0, ref = 0, deg = 0;
  uint32_t total = 0;  // bytes of the whole block
};

inline constexpr uint32_t RoundUp4(uint32_t n) { return (n + 3u) & ~3u; }

// The capacities of a header as the module writes them for the two lengths.
inline void SetHalbrikCapacities(tagP862_DLL_INFO& b, int degradedLength, int referenceLength) {
  b.iDegPoints = degradedLength + kPadding;
  b.iRefPoints = referenceLength + kPadding;
  const int most = b.iRefPoints > b.iDegPoints ? b.iRefPoints : b.iDegPoints;
  b.iCapFreq = kFreqBins;
  b.iCapFrame = ((referenceLength + 4800) / 256) * 2;
  b.iCapHist = kHistBins;
  b.iCapRef32 = b.iCapRefLevel = b.iRefPoints / 32;
  b.iCapDeg32 = b.iCapDegLevel = b.iDegPoints / 32;
  b.iCapMarks = b.iCapMarks2 = (most - 4800) / 128;
}

// The layout of a block from its capacities; false when a capacity is
// negative or the block would not fit into `limit` bytes.
inline bool ComputeHalbrikLayout(const tagP862_DLL_INFO& b, HalbrikLayout& out,
                                 uint64_t limit = kMappingSize) {
  const int32_t caps[] = {b.iRefPoints, b.iDegPoints, b.iCapFreq, b.iCapFrame, b.iCapHist,
                          b.iCapRef32,  b.iCapDeg32,  b.iCapRefLevel, b.iCapDegLevel,
                          b.iCapMarks,  b.iCapMarks2};
  for (int32_t c : caps)
    if (c < 0) return false;
  const uint64_t samples = static_cast<uint64_t>(b.iRefPoints > b.iDegPoints ? b.iRefPoints : b.iDegPoints);
  uint64_t at = kHeaderSize;
  bool fits = true;
  auto take = [&](uint32_t& field, uint64_t bytes) {
    field = static_cast<uint32_t>(at <= UINT32_MAX ? at : 0);
    at += bytes;
    if (at > limit) fits = false;
  };
  HalbrikLayout l;
  take(l.tail, kTailSize);
  take(l.hist, 4ull * static_cast<uint32_t>(b.iCapHist));
  take(l.freq, 4ull * static_cast<uint32_t>(b.iCapFreq));
  take(l.errorMarks, RoundUp4(static_cast<uint32_t>(b.iCapMarks)));
  take(l.frameDelay, 4ull * static_cast<uint32_t>(b.iCapFrame));
  take(l.frameDist, 4ull * static_cast<uint32_t>(b.iCapFrame));
  take(l.refLevel, 4ull * static_cast<uint32_t>(b.iCapRefLevel));
  take(l.degLevel, 4ull * static_cast<uint32_t>(b.iCapDegLevel));
  take(l.refLevelTime, 4ull * static_cast<uint32_t>(b.iCapRefLevel));
  take(l.degLevelTime, 4ull * static_cast<uint32_t>(b.iCapDegLevel));
  take(l.freqHz, 4ull * static_cast<uint32_t>(b.iCapFreq));
  take(l.histAxis, 4ull * static_cast<uint32_t>(b.iCapHist));
  take(l.errorExtra, 4ull * static_cast<uint32_t>(b.iCapMarks));
  take(l.lossMarks, RoundUp4(static_cast<uint32_t>(b.iCapMarks2)));
  take(l.lossExtra, 4ull * static_cast<uint32_t>(b.iCapMarks2));
  take(l.ref32, 4ull * static_cast<uint32_t>(b.iCapRef32));
  take(l.deg32, 4ull * static_cast<uint32_t>(b.iCapDeg32));
  take(l.ref, 4ull * samples);
  take(l.deg, 4ull * samples);
  if (!fits) return false;
  l.total = static_cast<uint32_t>(at);
  out = l;
  return true;
}

// Writes each area's offset into its placeholder.
inline void SetHalbrikPlaceholders(tagP862_DLL_INFO& b, const HalbrikLayout& l) {
  b.pTail = l.tail;
  b.pHist = l.hist;
  b.pFreq = l.freq;
  b.pErrorMarks = l.errorMarks;
  b.pFrameDelay = l.frameDelay;
  b.pFrameDist = l.frameDist;
  b.pRefLevel = l.refLevel;
  b.pDegLevel = l.degLevel;
  b.pRefLevelTime = l.refLevelTime;
  b.pDegLevelTime = l.degLevelTime;
  b.pFreqHz = l.freqHz;
  b.pHistAxis = l.histAxis;
  b.pErrorExtra = l.errorExtra;
  b.pLossMarks = l.lossMarks;
  b.pLossExtra = l.lossExtra;
  b.pRef32 = l.ref32;
  b.pDeg32 = l.deg32;
  b.pRef = l.ref;
  b.pDeg = l.deg;
}

// A zeroed header for the two lengths with its capacities and placeholders,
// and its layout; false when the block would not fit into `limit` bytes.
inline bool PrepareHalbrikHeader(tagP862_DLL_INFO& b, HalbrikLayout& layout, int degradedLength,
                                 int referenceLength, uint64_t limit = kMappingSize) {
  b = tagP862_DLL_INFO{};
  SetHalbrikCapacities(b, degradedLength, referenceLength);
  if (!ComputeHalbrikLayout(b, layout, limit)) return false;
  SetHalbrikPlaceholders(b, layout);
  return true;
}

}  // namespace halbrik

// The engine's entry points, looked up by these names. The start returns 0
// when the scoring ran to its end, 1 when it was aborted and -1 when the
// block was unusable; callers need not look at it.
using HalbrikStartFn = int (*)(tagP862_DLL_INFO* block);
using HalbrikStatesFn = int (*)(int32_t* percent);
using HalbrikExitFn = int (*)(int32_t request);
inline constexpr const char* kHalbrikStartName = "start_pesq_buff_struct";
inline constexpr const char* kHalbrikStatesName = "get_States";
inline constexpr const char* kHalbrikExitName = "set_Exites";
